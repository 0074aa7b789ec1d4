/*
 * Drives ReadVoxFile with scene files built in memory and pins three results at once: the scene it
 * returns, the exact text it prints, and the faults it collects in its report. A test usually
 * takes a small valid scene as a map of named chunks, replaces or adds some by key, joins them in
 * a fixed order, writes the file to a temporary path and loads it with standard output captured.
 * The loaded graph is then checked for the properties the other scene code relies on, before the
 * checks of the single case run. Chunk order, node ids and file offsets appear in the expected
 * lines, so a change to the base scene shifts many expectations.
 */
#include "base/text.h"
#include "scene/layer.h"
#include "scene/material.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/traversal.h"
#include "scene/vox_file.h"
#include "scene/vox_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <regex>

using namespace voxtest;

namespace {

// A small valid scene: root 0 over group 1 holding transform 2 over shape 3
// showing model 0 (2x2x2, one voxel), on layer 0.
std::map<std::string, Chunk> BaseParts()
{
    // The map keys are handles for the tests and are not written to the file: a test assigns to a
    // key such as "xform" to replace that chunk, or uses a new key to add one. The contents depend
    // on each other. Group 1 lists node 2, node 2 holds node 3, and node 3 shows model 0, so
    // replacing one part often leaves another unreached, which the reader then reports as a second
    // fault.
    return {
        {"size", {"SIZE", Content().I(2).I(2).I(2).b}},
        {"xyzi", {"XYZI", Content().I(1).Voxel(1, 0, 1, 7).b}},
        {"root", {"nTRN", Content().I(0).D({}).I(1).I(-1).I(-1).I(1).D({}).b}},
        {"group", {"nGRP", Content().I(1).D({}).I(1).I(2).b}},
        {"xform", {"nTRN", Content().I(2).D({{"_name", "leaf"}}).I(3).I(-1).I(0).I(1).D({{"_t", "1 2 3"}}).b}},
        {"shape", {"nSHP", Content().I(3).D({}).I(1).I(0).D({}).b}},
        {"layer", {"LAYR", Content().I(0).D({{"_name", "base"}}).I(-1).b}},
    };
}

// The order of the base chunks in the file. The map itself would sort them by key and put "group"
// first. The order is part of the expectations, as faults are compared in the order printed and
// some lines hold offsets counted through the chunks before the faulty one.
const char* const kOrder[] = {"size", "xyzi", "root", "group", "xform", "shape", "layer"};

// Turns the map into the chunk list for BuildFile. Replacing a base part keeps its place, while a
// part under a new key goes behind the layer chunk. Tests use this to decide what is read last:
// "x1" comes before "x2", and "a_xform" before "b_shape", whatever order the test wrote them in.
std::vector<Chunk> Assemble(const std::map<std::string, Chunk>& parts)
{
    std::vector<Chunk> out;
    // A base part missing from the map is passed over, so a map need not hold all seven.
    for (const char* name : kOrder)
        if (parts.count(name))
            out.push_back(parts.at(name));
    for (const auto& part : parts) // extras, in name order, after the base parts
        if (std::find_if(std::begin(kOrder), std::end(kOrder), [&](const char* n) { return part.first == n; }) ==
            std::end(kOrder))
            out.push_back(part.second);
    return out;
}

// All that one load gives, returned together so that a check can compare the scene with the text
// and the report of the same run.
struct Loaded {
    // Null when the file could not be read as a scene, so it is tested before anything is reached
    // through it.
    std::shared_ptr<QD_Scene> scene;
    // The text printed to standard output during the read, line breaks included.
    std::string out;
    QD_VoxEditorState state;
    // The same faults as the reader counted them. Tests compare its count with the lines in the
    // text, so that a fault cannot be printed without being recorded, or the other way round.
    QD_VoxReadReport report;
};

// Writes the bytes to a temporary file and reads them back through ReadVoxFile, so the reader
// meets a real file with a real length. The default flags of -1 have every bit set. The editor
// state starts fresh on each call, which lets the tests check the defaults of values that the file
// does not give.
Loaded Load(const Bytes& file, const std::string& name, int flags = -1)
{
    std::string path = TempPath(name);
    WriteFileBytes(path, file);
    // Capture starts after the file is written, so only text printed by the reader is taken.
    // GoogleTest allows one capture of standard output at a time, so it has to be ended before the
    // next load begins.
    testing::internal::CaptureStdout();
    Loaded l;
    l.scene = ReadVoxFile(path, flags, l.state, &l.report);
    // Ends the capture as well as fetching the text. Were it left out, the next call of
    // CaptureStdout would abort the test program.
    l.out = testing::internal::GetCapturedStdout();
    return l;
}

// The file offset of the first chunk with the id (after the file's header).
long long ChunkOffset(const Bytes& file, const char* id)
{
    // Starts at byte 20, behind the 8 bytes of the file header and the 12 bytes of the main
    // chunk's own header. The condition asks for 12 more bytes, so the id and both sizes can be
    // read without passing the end of the buffer.
    for (size_t at = 20; at + 12 <= file.size();) {
        if (std::memcmp(file.data() + at, id, 4) == 0)
            return static_cast<long long>(at);
        // The size is copied out with memcpy because a chunk can start at any offset, and reading
        // an int32_t through a cast pointer could be misaligned.
        int32_t own = 0;
        std::memcpy(&own, file.data() + at + 4, 4);
        // Steps over the 12 header bytes and the chunk's own content, and leaves the children size
        // aside. That suits the files built here, whose chunks follow each other flat. In the base
        // file SIZE at 20 holds 12 bytes, so XYZI is found at 20 + 12 + 12 = 44.
        at += 12 + size_t(own);
    }
    // No chunk has the id. As an offset cannot be negative, a test that puts this into an expected
    // line fails visibly.
    return -1;
}

// The group directly below the root, where the children of the scene hang. The scene is taken as
// const, yet the group comes back changeable, because constness does not pass through the
// pointers.
QD_GroupNode& RootGroup(const QD_Scene& s)
{
    // The cast is not checked, so the caller must know that the root has a group as its child.
    // ExpectUsable tests exactly that and is normally run first.
    return static_cast<QD_GroupNode&>(*s.root->child);
}

// Every reachable transform node has a child, every shape a model, every
// key a model, and the graph numbers without trouble.
void ExpectUsable(const QD_Scene& s)
{
    // An ASSERT that fails leaves only this function, not the test that called it. The two here
    // guard the casts and walks below, which would otherwise follow a null pointer.
    ASSERT_TRUE(s.root);
    ASSERT_TRUE(IsGroupNode(s.root->child.get()));
    int nodes = 0, models = 0, leaves = 0;
    // Counts first so that the table can be given its size: the next step files each node under
    // its id. A null slot found in the loop below means that the ids are not the unbroken range
    // from 0 to nodes - 1.
    CountNodes(s.root, nodes, models, leaves);
    std::vector<std::shared_ptr<QD_Node>> table(static_cast<size_t>(nodes));
    CollectNodesById(s.root, table);
    for (const auto& n : table) {
        ASSERT_TRUE(n);
        // A node is a transform, a shape or a group. Groups have no check of their own here, since
        // a group without children is allowed.
        if (auto x = AsXformNode(n)) {
            EXPECT_TRUE(x->child);
        }
        if (auto sh = AsShapeNode(n)) {
            EXPECT_TRUE(sh->model);
            for (const auto& k : sh->frames)
                EXPECT_TRUE(k.model);
            // A voxel is packed into 32 bits with x in the lowest byte, then y, then z, and the
            // colour on top. Each coordinate must be below the model's size on its axis: the value
            // 1 | 0 << 8 | 1 << 16 gives 1, 0, 1 and fits a size of 2, 2, 2.
            for (uint32_t v : sh->model->voxels)
                EXPECT_TRUE(int(v & 255) < sh->model->size[0] && int(v >> 8 & 255) < sh->model->size[1] &&
                            int(v >> 16 & 255) < sh->model->size[2]);
        }
    }
    // The reader has to cut deeper graphs to this limit. A test that expects a cut checks
    // separately that the depth is exactly the limit, since a graph cut far too early would pass
    // here too.
    EXPECT_LE(GetSubtreeDepth(*s.root), kMaxVoxGraphDepth);
}

// A case of the base file with some of its parts replaced or added.
struct PartsCase {
    const char* name;
    std::map<std::string, Chunk> changes; // replaced or added parts
    std::string expected;                 // the exact lines printed
    // Optional. It runs after the common checks and only with a scene that is not null, so it may
    // use RootGroup without testing again.
    std::function<void(const Loaded&)> check;
};

// The case's file loaded under that name: it prints exactly the expected
// lines, one fault each, gives a usable scene and passes the case's check.
// A load that gives no scene is a failure (the scene is null then).
Loaded LoadWithParts(const PartsCase& c, const std::string& name)
{
    // Each case starts from a new copy of the base parts, so the changes of one case cannot reach
    // the next.
    auto parts = BaseParts();
    for (const auto& [k, v] : c.changes)
        parts[k] = v;
    Loaded l = Load(BuildFile(Assemble(parts)), name);
    EXPECT_TRUE(l.scene) << c.name;
    // Returns early because the checks below need a scene. The failure is recorded already, and
    // since it is not a fatal one the caller can go on to its next case.
    if (!l.scene)
        return l;
    EXPECT_EQ(l.out, c.expected) << c.name;
    // The number of faults is taken from the number of line breaks in the expected text, so an
    // expected string of two lines asks for two faults. This holds up to sixteen faults; beyond
    // that the reader prints one summary line for the rest.
    EXPECT_EQ(l.report.faults.Count(), size_t(std::count(c.expected.begin(), c.expected.end(), '\n'))) << c.name;
    ExpectUsable(*l.scene);
    if (c.check)
        c.check(l);
    return l;
}

} // namespace

// The base scene must load without a word. The other tests blame a fault on the part they changed,
// which is only sound as long as this test passes.
TEST(VoxReader, ReadsTheBaseScene)
{
    Loaded l = Load(BuildFile(Assemble(BaseParts())), "base.vox");
    ASSERT_TRUE(l.scene);
    EXPECT_EQ(l.out, "");
    ExpectUsable(*l.scene);
    auto& g = RootGroup(*l.scene);
    ASSERT_EQ(g.children.size(), 1u);
    auto& x = *g.children[0];
    EXPECT_EQ(x.name, "leaf");
    EXPECT_EQ(x.layer, l.scene->layers[0]);
    EXPECT_EQ(x.transform.t[0], 1);
    EXPECT_EQ(x.transform.t[2], 3);
    // A transform chunk with a single frame that names no frame number gives its place to the node
    // itself. Nothing is animated, so the list of keys stays empty.
    EXPECT_TRUE(x.frames.empty());
    auto* shape = static_cast<QD_ShapeNode*>(x.child.get());
    ASSERT_TRUE(IsShapeNode(shape));
    EXPECT_EQ(shape->model->size, LRV_Vec3i(2, 2, 2));
    ASSERT_EQ(shape->model->voxels.Count(), 1);
    // The record 1, 0, 1, 7 of the file, packed: x in bits 0 to 7, y in 8 to 15, z in 16 to 23 and
    // the colour in 24 to 31.
    EXPECT_EQ(shape->model->voxels[0], 1u | 0u << 8 | 1u << 16 | 7u << 24);
    EXPECT_EQ(l.scene->layers[0]->name, "base");
    // The file describes only layer 0. The scene still has sixteen, so a node may name a layer
    // that the file leaves out.
    EXPECT_EQ(l.scene->layers.size(), 16u);
}

// Breaks one link, id or count of the graph at a time. In each case the reader must say what was
// wrong in exact words and still return a graph that can be used. A second line is often expected
// because cutting a link leaves the nodes below it unreached.
TEST(VoxReader, RepairsAndReportsGraphFaults)
{
    // Differs from the shared case type in that its check takes only the scene, as the cases here
    // need neither the editor state nor the report.
    struct Case {
        const char* name;
        std::map<std::string, Chunk> changes; // replaced or added parts
        std::string expected;                 // the exact lines printed
        std::function<void(const QD_Scene&)> check;
    };
    auto children = [](const QD_Scene& s) { return RootGroup(s).children.size(); };
    std::vector<Case> cases = {
        {"root transform",
         {{"root", {"nTRN", Content().I(0).D({}).I(1).I(-1).I(-1).I(1).D({{"_t", "5 0 0"}}).b}}},
         "vox error: root transform is not identity\n",
         [](const QD_Scene& s) {
             // The root has to stay the identity, so its translation is not thrown away but handed
             // down to the nodes below it. The next check shows the sum: 5 from the root and 1
             // from the node give 6, which leaves the model where the file put it.
             EXPECT_TRUE(IsIdentity(s.root->transform));
             EXPECT_EQ(RootGroup(s).children[0]->transform.t[0], 6);
         }},
        {"xform id",
         {{"extra", {"nTRN", Content().I(7).D({}).I(3).I(-1).I(0).I(1).D({}).b}}},
         "vox error: xform node: invalid xform node: 7\n", nullptr},
        {"xform content",
         {{"xform", {"nTRN", Content().I(2).D({}).I(99).I(-1).I(0).I(1).D({}).b}}},
         "vox error: xform node: invalid content: 2: 99\nvox error: node: not reached from the root: 3\n",
         [](const QD_Scene& s) {
             // The shape no transform node holds is kept, in one of its own.
             ASSERT_EQ(RootGroup(s).children.size(), 2u);
             // The transform named 99 as its content, which no node has. It gets an empty group
             // instead of a null child, so code that walks the graph does not have to test for a
             // missing one.
             EXPECT_TRUE(IsGroupNode(RootGroup(s).children[0]->child.get()));
             EXPECT_TRUE(IsShapeNode(RootGroup(s).children[1]->child.get()));
         }},
        {"xform content is a transform",
         {{"xform", {"nTRN", Content().I(2).D({}).I(0).I(-1).I(0).I(1).D({}).b}}},
         "vox error: xform node: invalid content: 2: 0\nvox error: node: not reached from the root: 3\n", nullptr},
        {"xform layer",
         {{"xform", {"nTRN", Content().I(2).D({}).I(3).I(-1).I(40).I(1).D({}).b}}},
         "vox error: xform node: invalid layer: 2: 40\n",
         [](const QD_Scene& s) { EXPECT_FALSE(RootGroup(s).children[0]->layer); }},
        // The root stands for the whole scene and is on no layer.
        {"root layer",
         {{"root", {"nTRN", Content().I(0).D({}).I(1).I(-1).I(40).I(1).D({}).b}}},
         "vox error: root node: on a layer: 40\n", nullptr},
        {"root on a layer of the file",
         {{"root", {"nTRN", Content().I(0).D({}).I(1).I(-1).I(0).I(1).D({}).b}}},
         "vox error: root node: on a layer: 0\n", [](const QD_Scene& s) { EXPECT_FALSE(s.root->layer); }},
        {"no layer is not reported",
         {{"xform", {"nTRN", Content().I(2).D({}).I(3).I(-1).I(-1).I(1).D({}).b}}}, "",
         [](const QD_Scene& s) { EXPECT_FALSE(RootGroup(s).children[0]->layer); }},
        {"xform frame count",
         {{"xform", {"nTRN", Content().I(2).D({}).I(3).I(-1).I(0).I(0).b}}},
         "vox error: xform node: invalid frame count: 2: 0\n",
         [](const QD_Scene& s) { EXPECT_TRUE(IsIdentity(RootGroup(s).children[0]->transform)); }},
        {"group id",
         {{"extra", {"nGRP", Content().I(0).D({}).I(0).b}}},
         "vox error: group node: invalid group node: 0\n", nullptr},
        {"group child",
         {{"group", {"nGRP", Content().I(1).D({}).I(2).I(3).I(2).b}}},
         "vox error: group node: invalid xform node: 1: 3\n",
         [&](const QD_Scene& s) { EXPECT_EQ(children(s), 1u); }},
        {"group duplicate",
         {{"group", {"nGRP", Content().I(1).D({}).I(2).I(2).I(2).b}}},
         "vox error: group node: duplicated xform node: 1: 2\n",
         [&](const QD_Scene& s) { EXPECT_EQ(children(s), 1u); }},
        {"group negative count",
         {{"group", {"nGRP", Content().I(1).D({}).I(-5).I(2).b}}},
         "vox error: group node: invalid child count: 1: -5\nvox error: node: not reached from the root: 2\n",
         [&](const QD_Scene& s) { EXPECT_EQ(children(s), 1u); }},
        {"group count past the chunk",
         {{"group", {"nGRP", Content().I(1).D({}).I(1000000).I(2).b}}},
         "vox error: group node: invalid child count: 1: 1000000\n",
         [&](const QD_Scene& s) { EXPECT_EQ(children(s), 1u); }},
        {"shape id",
         {{"extra", {"nSHP", Content().I(2).D({}).I(1).I(0).D({}).b}}},
         "vox error: shape node: invalid shape node: 2\n", nullptr},
        {"shape frame count",
         {{"shape", {"nSHP", Content().I(3).D({}).I(0).b}}},
         "vox error: shape node: invalid frame count: 3: 0\nvox error: model: not shown by any shape: 0\n",
         [](const QD_Scene& s) {
             // A shape with no frames names no model at all. It is given an empty one of 40 x 40 x
             // 40, because a shape must have a model.
             auto* sh = static_cast<QD_ShapeNode*>(RootGroup(s).children[0]->child.get());
             EXPECT_EQ(sh->model->size, LRV_Vec3i(40, 40, 40));
             EXPECT_EQ(sh->model->voxels.Count(), 0);
             // The model no shape shows gets a shape of its own.
             ASSERT_EQ(RootGroup(s).children.size(), 2u);
             // The cast is followed by reads through the model pointer, so the count of children
             // is asserted first. The size 2, 2, 2 tells the file's own model from the 40, 40, 40
             // stand-by in the first shape.
             auto* own = static_cast<QD_ShapeNode*>(RootGroup(s).children[1]->child.get());
             EXPECT_EQ(own->model->size, LRV_Vec3i(2, 2, 2));
         }},
        {"shape model",
         {{"shape", {"nSHP", Content().I(3).D({}).I(2).I(0).D({{"_f", "0"}}).I(5).D({{"_f", "4"}}).b}}},
         "vox error: shape node: invalid model: 3: 5\n",
         [](const QD_Scene& s) {
             // The chunk lists two keys, model 0 at frame 0 and model 5 at frame 4, but the file
             // holds one model. Only the second key is lost; one bad key does not cost the shape
             // its good ones.
             auto* sh = static_cast<QD_ShapeNode*>(RootGroup(s).children[0]->child.get());
             ASSERT_EQ(sh->frames.size(), 1u); // the key without a model is dropped
             EXPECT_EQ(sh->frames[0].frame, 0);
         }},
        // A dictionary that does not read whole: the fields after it cannot be
        // found, so the node is dropped instead of read from inside it.
        {"xform dictionary",
         {{"xform", {"nTRN", Content().I(2).I(1).S("a").I(3).b}}},
         "[Error] XIFF: chunk content does not read whole : nTRN: 132\n"
         "vox error: xform node: invalid xform node: 2\n"
         "vox error: node: not reached from the root: 3\n",
         [&](const QD_Scene& s) { EXPECT_EQ(children(s), 1u); }},
        {"group dictionary",
         {{"group", {"nGRP", Content().I(1).I(1).S("a").I(1).b}}},
         "[Error] XIFF: chunk content does not read whole : nGRP: 104\n"
         "vox error: group node: invalid group node: 1\n"
         "vox error: node: not reached from the root: 2\n",
         [&](const QD_Scene& s) { EXPECT_EQ(children(s), 1u); }},
        {"shape dictionary",
         {{"shape", {"nSHP", Content().I(3).I(1).S("a").I(4).b}}},
         "[Error] XIFF: chunk content does not read whole : nSHP: 204\n"
         "vox error: shape node: invalid shape node: 3\n"
         "vox error: model: not shown by any shape: 0\n",
         [](const QD_Scene& s) { EXPECT_TRUE(IsGroupNode(RootGroup(s).children[0]->child.get())); }},
        {"layer id",
         {{"layer", {"LAYR", Content().I(40).D({}).I(-1).b}}},
         "vox error: invalid layer: 40\n", nullptr},
        {"group holding the root",
         {{"group", {"nGRP", Content().I(1).D({}).I(2).I(2).I(0).b}}},
         "vox error: group node: cyclic xform node: 1: 0\n",
         [&](const QD_Scene& s) {
             // Node 2 is kept and the reference to node 0 is dropped. Had the root become a child
             // of its own group, any walk down the graph would run without end.
             EXPECT_EQ(children(s), 1u);
             EXPECT_EQ(s.root->parent, nullptr);
         }},
        {"transform over its own group",
         {{"xform", {"nTRN", Content().I(2).D({}).I(1).I(-1).I(0).I(1).D({}).b}}},
         "vox error: xform node: cyclic content: 2: 1\nvox error: node: not reached from the root: 3\n",
         [](const QD_Scene& s) { EXPECT_NE(RootGroup(s).children[0]->child.get(), s.root->child.get()); }},
        // A group read again: the children of the later chunk come first.
        {"group read twice",
         {{"x1", {"nTRN", Content().I(4).D({{"_name", "again"}}).I(3).I(-1).I(0).I(1).D({}).b}},
          {"x2", {"nGRP", Content().I(1).D({}).I(1).I(4).b}}},
         "",
         [](const QD_Scene& s) {
             // The base group chunk lists node 2 and the later chunk for the same id lists node 4.
             // The two lists are joined, with node 4 in front, and no fault is printed. Compare a
             // transform chunk given twice, where the later one replaces the earlier and a fault
             // is reported.
             ASSERT_EQ(RootGroup(s).children.size(), 2u);
             EXPECT_EQ(RootGroup(s).children[0]->name, "again");
             EXPECT_EQ(RootGroup(s).children[1]->name, "leaf");
             // Being pushed back in the list must not cost the earlier child its link upward.
             EXPECT_EQ(RootGroup(s).children[1]->parent, s.root->child.get());
         }},
        // Cycles two levels long: the link read last goes, whichever of the
        // two kinds it is.
        {"cycle closed by a group read last",
         {{"xform", {"nTRN", Content().I(2).D({}).I(5).I(-1).I(0).I(1).D({}).b}},
          {"x1", {"nTRN", Content().I(4).D({}).I(1).I(-1).I(0).I(1).D({}).b}},
          {"x2", {"nGRP", Content().I(5).D({}).I(1).I(4).b}}},
         // Node 4, cut from its group, holds the root's group: not kept.
         "vox error: group node: cyclic xform node: 5: 4\nvox error: node: not reached from the root: 3\n"
         "vox error: node: not reached from the root: 4\n",
         [](const QD_Scene& s) {
             // The links would run from group 1 to node 2, group 5, node 4 and back to group 1.
             // The first three are in place when group 5 is read, at the end of the file, so its
             // reference to node 4 is the one that closes the circle and is refused. That leaves
             // group 5 empty.
             auto* inner = static_cast<QD_GroupNode*>(RootGroup(s).children[0]->child.get());
             ASSERT_TRUE(IsGroupNode(inner));
             EXPECT_TRUE(inner->children.empty());
         }},
        {"cycle closed by a transform read last",
         {{"xform", {"nTRN", Content().I(2).D({}).I(4).I(-1).I(0).I(1).D({}).b}},
          {"x1", {"nGRP", Content().I(4).D({}).I(1).I(5).b}},
          {"x2", {"nTRN", Content().I(5).D({}).I(1).I(-1).I(0).I(1).D({}).b}}},
         "vox error: xform node: cyclic content: 5: 1\nvox error: node: not reached from the root: 3\n",
         [](const QD_Scene& s) {
             // The same circle with the kinds changed over: group 1, node 2, group 4, node 5 and
             // back. The last chunk is now a transform, so its content is refused instead of a
             // group's child.
             auto* inner = static_cast<QD_GroupNode*>(RootGroup(s).children[0]->child.get());
             ASSERT_TRUE(IsGroupNode(inner));
             ASSERT_EQ(inner->children.size(), 1u);
             // Node 5 stays in its group with some other content. ExpectUsable has already made
             // sure that this content is not null.
             EXPECT_NE(inner->children[0]->child.get(), s.root->child.get());
         }},
    };
    // All cases reuse one file name, so they have to run one after the other. A null scene ends
    // the whole test here, not just the case.
    for (const auto& c : cases) {
        auto parts = BaseParts();
        for (const auto& [k, v] : c.changes)
            parts[k] = v;
        Loaded l = Load(BuildFile(Assemble(parts)), "case.vox");
        ASSERT_TRUE(l.scene) << c.name;
        EXPECT_EQ(l.out, c.expected) << c.name;
        ExpectUsable(*l.scene);
        if (c.check)
            c.check(*l.scene);
    }
}

// The order of a group's children depends on the version in the file header. One list of children,
// 2, 4, 6, is written under two versions and must come out reversed for 150 and as written for
// 200. Where between the two the change lies is not tested.
TEST(VoxReader, OldFilesListChildrenLastToFirst)
{
    auto file = [](int32_t version) {
        std::vector<Chunk> chunks = {
            {"nTRN", Content().I(0).D({}).I(1).I(-1).I(-1).I(1).D({}).b},
            {"nGRP", Content().I(1).D({}).I(3).I(2).I(4).I(6).b},
        };
        // Each child transform has an even id and holds an empty group under the next odd one. An
        // empty group is a valid content, so the file needs no model.
        for (int id : {2, 4, 6}) {
            chunks.push_back({"nTRN", Content().I(id).D({{"_name", std::to_string(id)}}).I(id + 1).I(-1).I(0).I(1).D({}).b});
            chunks.push_back({"nGRP", Content().I(id + 1).D({}).I(0).b});
        }
        return BuildFile(chunks, version);
    };
    // Joins the names of the children. As each name is the node's id in digits, the string shows
    // the order at a glance, such as "246".
    auto names = [](const QD_Scene& s) {
        std::string out;
        for (const auto& c : RootGroup(s).children)
            out += c->name;
        return out;
    };
    Loaded old = Load(file(150), "v150.vox");
    Loaded now = Load(file(200), "v200.vox");
    ASSERT_TRUE(old.scene && now.scene);
    EXPECT_EQ(names(*old.scene), "642");
    EXPECT_EQ(names(*now.scene), "246");
}

// A file may hold models and no graph, or a graph whose first node cannot serve as the root. The
// reader then makes its own: a single animated shape if the PACK count equals the number of
// models, else one shape for each model.
TEST(VoxReader, FilesWithoutAUsableRootGetADefaultGraph)
{
    auto models = [](std::vector<Chunk> extra) {
        std::vector<Chunk> chunks;
        for (int i = 0; i < 3; ++i) {
            // The models are 2, 4 and 6 high. With equal heights the check of each model's z place
            // could not tell whether the right model's height was used.
            chunks.push_back({"SIZE", Content().I(4).I(4).I(2 + 2 * i).b});
            chunks.push_back({"XYZI", Content().I(1).Voxel(0, 0, 0, 1 + i).b});
        }
        chunks.insert(chunks.end(), extra.begin(), extra.end());
        return BuildFile(chunks);
    };
    // There are three models, so a PACK of 3 matches them and a PACK of 2 does not. The second
    // must be handled as if no PACK were there.
    Chunk pack3{"PACK", Content().I(3).b}, pack2{"PACK", Content().I(2).b};
    // A transform over a shape first: no root.
    Chunk shapeFirst{"nTRN", Content().I(0).D({}).I(1).I(-1).I(-1).I(1).D({}).b};
    // Completes the graph that has no usable root: node 0 holds this shape directly, where a root
    // must hold a group.
    Chunk shape{"nSHP", Content().I(1).D({}).I(1).I(0).D({}).b};

    Loaded packed = Load(models({pack3}), "pack3.vox");
    ASSERT_TRUE(packed.scene);
    ExpectUsable(*packed.scene);
    ASSERT_EQ(RootGroup(*packed.scene).children.size(), 1u);
    auto* anim = static_cast<QD_ShapeNode*>(RootGroup(*packed.scene).children[0]->child.get());
    ASSERT_EQ(anim->frames.size(), 3u);
    // Model i becomes the key at frame i, in the order of the file.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(anim->frames[i].frame, i);
    EXPECT_EQ(anim->model, anim->frames[0].model);

    // Three different reasons for having no usable graph, and one result: a PACK that does not
    // match, a first transform over a shape, and no graph chunks at all.
    for (const auto& file : {models({pack2}), models({shapeFirst, shape}), models({})}) {
        Loaded l = Load(file, "flat.vox");
        ASSERT_TRUE(l.scene);
        ExpectUsable(*l.scene);
        auto& g = RootGroup(*l.scene);
        ASSERT_EQ(g.children.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const auto& x = *g.children[i];
            EXPECT_EQ(x.layer, l.scene->layers[0]);
            EXPECT_EQ(x.transform.t[0], 0);
            EXPECT_EQ(x.transform.t[1], 0);
            // Half the model's height, so 1, 2 and 3 for heights of 2, 4 and 6. A model is placed
            // by its middle, so this puts its lowest voxels at z 0.
            EXPECT_EQ(x.transform.t[2], (2 + 2 * i) / 2);
        }
    }

    // With no models there is nothing to make shapes for. The root's group must exist all the
    // same, only without children.
    Loaded empty = Load(BuildFile({}), "empty.vox");
    ASSERT_TRUE(empty.scene);
    ExpectUsable(*empty.scene);
    EXPECT_TRUE(RootGroup(*empty.scene).children.empty());
}

// Sizes and voxel counts that do not fit are brought into range, and voxels outside the resulting
// size are left out, since a packed voxel beyond its model's size would break the rule
// ExpectUsable checks.
TEST(VoxReader, ModelsAreClippedToTheirSize)
{
    // The first pair tests the size and the single voxels, the second a count below zero. The last
    // XYZI has no SIZE before it and counts a million voxels while holding two; it still makes a
    // model of its own, number 2.
    std::vector<Chunk> chunks = {
        {"SIZE", Content().I(0).I(300).I(5).b},
        {"XYZI", Content().I(4).Voxel(0, 200, 4, 1).Voxel(1, 0, 0, 2).Voxel(0, 0, 5, 3).Voxel(0, 1, 1, 0).b},
        {"SIZE", Content().I(3).I(3).I(3).b},
        {"XYZI", Content().I(-4).Voxel(0, 0, 0, 1).b},
        {"XYZI", Content().I(1000000).Voxel(2, 2, 2, 9).Voxel(1, 1, 1, 8).b},
    };
    Loaded l = Load(BuildFile(chunks), "clip.vox");
    ASSERT_TRUE(l.scene);
    // The size is kept to 1..256, said as the file's size.
    EXPECT_EQ(l.out, "vox error: model: size out of range: 0: 0 300 5\n"
                     "vox error: model: voxels outside its size: 0: 2\n"
                     "vox error: model: negative voxel count: 1: -4\n"
                     "vox error: model: invalid voxel count: 2: 1000000\n");
    ExpectUsable(*l.scene);
    auto& g = RootGroup(*l.scene);
    ASSERT_EQ(g.children.size(), 3u);
    auto model = [&](int i) { return static_cast<QD_ShapeNode*>(g.children[i]->child.get())->model; };
    // Each axis is limited alone: 0 is raised to 1, 300 is lowered to 256 and 5 stays. The voxels
    // are then tested against this size and not the one in the file, which is why the voxel at y
    // 200 is kept.
    EXPECT_EQ(model(0)->size, LRV_Vec3i(1, 256, 5));
    ASSERT_EQ(model(0)->voxels.Count(), 1); // x 1, z 5 and colour 0 are dropped
    // The one record left of four. The printed count of 2 covers the two outside the size; the
    // record with colour 0 is dropped without being counted, as colour 0 means an empty place.
    EXPECT_EQ(model(0)->voxels[0], 0u | 200u << 8 | 4u << 16 | 1u << 24);
    EXPECT_EQ(model(1)->voxels.Count(), 0);
    // The count of a million is cut down to the two records that are there, so a false count costs
    // no voxel and asks for no memory.
    EXPECT_EQ(model(2)->voxels.Count(), 2);
}

// A scene of many small models costs what they hold: a model's voxel list
// read from a file has no spare slots (the list's steps of 128 would be 512
// bytes for a model of one voxel), and a list of one or two voxels lies
// inside the model; an edit that adds a voxel beyond those grows it by a
// step as before.
TEST(VoxReader, ModelsReadHoldTheirVoxelsExactly)
{
    // One model with a single voxel and one with three, to stand on either side of the two voxels
    // that fit inside the model.
    std::vector<Chunk> chunks = {
        {"SIZE", Content().I(3).I(3).I(3).b},
        {"XYZI", Content().I(1).Voxel(1, 1, 1, 5).b},
        {"SIZE", Content().I(3).I(3).I(3).b},
        {"XYZI", Content().I(3).Voxel(0, 0, 0, 1).Voxel(1, 0, 0, 2).Voxel(2, 0, 0, 3).b},
    };
    Loaded l = Load(BuildFile(chunks), "exact.vox");
    ASSERT_TRUE(l.scene);
    EXPECT_EQ(l.out, "");
    auto& g = RootGroup(*l.scene);
    ASSERT_EQ(g.children.size(), 2u);
    // Read: count, capacity, inline; after one more voxel: capacity, inline.
    struct Expect {
        // The count is also used further down as the index at which the added voxel must appear.
        int count, capacity;
        bool inlined;
        int grownCapacity;
        bool grownInline;
    };
    // A list of one voxel has two inline slots, so a second voxel fits without any change. A list
    // of three is read with exactly three slots; the fourth voxel does not fit and the capacity
    // goes to 128.
    const Expect counts[] = {{1, 2, true, 2, true}, {3, 3, false, 128, false}};
    for (int i = 0; i < 2; ++i) {
        auto& model = *static_cast<QD_ShapeNode*>(g.children[size_t(i)]->child.get())->model;
        EXPECT_EQ(model.voxels.Count(), counts[i].count) << i;
        EXPECT_EQ(model.voxels.capacity, counts[i].capacity) << i;
        EXPECT_EQ(model.voxels.IsInline(), counts[i].inlined) << i;
        // Changes the loaded model itself, so the values as read have to be checked before this
        // line.
        model.voxels.Push(PackVoxel(2, 2, 2, 9));
        EXPECT_EQ(model.voxels.capacity, counts[i].grownCapacity) << i;
        EXPECT_EQ(model.voxels.IsInline(), counts[i].grownInline) << i;
        EXPECT_EQ(model.voxels[counts[i].count], PackVoxel(2, 2, 2, 9)) << i;
    }
}

// Long voxel lists are read in blocks and filtered in place. The kept records must close up over
// the gaps without changing their order, also across the border between two blocks.
TEST(VoxReader, LongVoxelListsAreFilteredInOrder)
{
    // More than two read blocks of records: drops in the middle block, none in
    // the last, whose records must still move down behind the kept ones.
    const int n = 150000;
    Content xyzi;
    xyzi.I(n);
    std::vector<uint32_t> expected;
    for (int i = 0; i < n; ++i) {
        // Splitting the running number into three coordinates gives each record a position of its
        // own. The highest, 149999, has z = 149999 >> 16 = 2, so a model of height 3 holds them
        // all.
        const int x = i & 255, y = (i >> 8) & 255, z = i >> 16;
        // Drops the multiples of 997 from 70787 to 99700, thirty records in all. They are marked
        // by colour 0, which is left out without a fault, so they do not show in the printed text.
        const bool drop = i >= 70000 && i < 100000 && i % 997 == 0;
        const int colour = drop ? 0 : 1 + i % 200;
        xyzi.Voxel(x, y, z, colour);
        if (!drop)
            expected.push_back(PackVoxel(x, y, z, colour));
    }
    xyzi.Voxel(1, 1, 3, 5); // outside the size, at the very end
    // The count was written as n before the extra record was added, so it is raised by one in
    // place, lowest byte first. 150001 is 0x0249F1, which gives the bytes F1, 49 and 02; the
    // fourth byte is 0 already and needs no change.
    xyzi.b[0] = uint8_t((n + 1) & 0xff);
    xyzi.b[1] = uint8_t(((n + 1) >> 8) & 0xff);
    xyzi.b[2] = uint8_t(((n + 1) >> 16) & 0xff);
    Loaded l = Load(BuildFile({{"SIZE", Content().I(256).I(256).I(3).b}, {"XYZI", xyzi.b}}), "long.vox");
    ASSERT_TRUE(l.scene);
    EXPECT_EQ(l.out, "vox error: model: voxels outside its size: 0: 1\n");
    auto& g = RootGroup(*l.scene);
    ASSERT_EQ(g.children.size(), 1u);
    const auto& voxels = static_cast<QD_ShapeNode*>(g.children[0]->child.get())->model->voxels;
    ASSERT_EQ(voxels.Count(), int(expected.size()));
    // The sizes are compared first because this form of std::equal takes no end for the second
    // range and would read past a shorter list.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), voxels.begin()));
}

TEST(VoxReader, NamesRotationsAndKeyframes)
{
    // Six characters over the limit of 64. The blanks put around it in the chunk have to be
    // trimmed before the cut, or they would use up part of the 64.
    std::string longName(70, 'a');
    std::string wide = "\xe2\x82\xac"; // one character of three bytes
    std::string wideName;
    // Names are cut by characters, not bytes. 66 characters of three bytes are 198 bytes and have
    // to become 64 characters in 192 bytes, never ending in the middle of one.
    for (int i = 0; i < 66; ++i)
        wideName += wide;
    // The keys are written out of order, 10, 2, 10, and one frame appears twice, so that sorting
    // and the handling of duplicates are tested together. The node's current place comes from its
    // own dictionary and differs from every key.
    auto parts = BaseParts();
    parts["xform"] = {"nTRN", Content()
                                  .I(2)
                                  .D({{"_name", "  \t" + longName + " \n"}, {"_frm_r", "20"}, {"_frm_t", "1 2 3"}, {"_loop", "1"}})
                                  .I(3).I(-1).I(0).I(3)
                                  .D({{"_f", "10"}, {"_r", "0"}, {"_t", "7"}})
                                  .D({{"_f", "2"}, {"_r", "17"}})
                                  .D({{"_f", "10"}, {"_t", "9 9 9"}})
                                  .b};
    parts["layer"] = {"LAYR", Content().I(0).D({{"_name", wideName}, {"_hidden", "3"}, {"_color", "300 -5 7 9"}}).I(-1).b};
    Loaded l = Load(BuildFile(Assemble(parts)), "names.vox");
    ASSERT_TRUE(l.scene);
    // The names are trimmed and cut, the "_r" of 0 is no rotation, the
    // second key of frame 10 is not kept, the colour is clamped: each is
    // said.
    EXPECT_EQ(l.out, "vox error: xform node: name cut: 2\n"
                     "vox error: xform node: invalid rotation: 2: 0\n"
                     "vox error: xform node: keys not kept: 2: 1\n"
                     "vox error: layer: name cut: 0\n"
                     "vox error: layer: value not read as written: 0 \"" + PrintableBytes(wideName.substr(0, 64 * 3)) +
                         "\": _color: 300 -5 7 9\n");
    const auto& x = *RootGroup(*l.scene).children[0];
    EXPECT_EQ(x.name, std::string(64, 'a'));
    EXPECT_TRUE(x.loop);
    // With "_frm_r" and "_frm_t" given, the node stands where they say and not at its first key.
    EXPECT_EQ(x.transform.rotation, 20u);
    EXPECT_EQ(x.transform.t[0], 1);
    EXPECT_EQ(x.transform.t[2], 3);
    ASSERT_EQ(x.frames.size(), 2u);
    // The keys are sorted by frame, though the file gives frame 10 first. Of the two keys for
    // frame 10 the first in the file is kept, as its translation of 7 below shows; the other would
    // have given 9.
    EXPECT_EQ(x.frames[0].frame, 2);
    EXPECT_EQ(x.frames[0].transform.rotation, 17u);
    EXPECT_EQ(x.frames[1].frame, 10);
    EXPECT_EQ(x.frames[1].transform.rotation, 4u); // "_r" 0 has two equal columns
    EXPECT_EQ(x.frames[1].transform.t[1], 7);      // one number fills all three
    const QD_Layer& layer = *l.scene->layers[0];
    EXPECT_EQ(layer.name.size(), 64u * 3);
    // The flag is kept as the number written and not reduced to 0 or 1.
    EXPECT_EQ(layer.hidden, 3);
    // Each channel is limited by itself: 300 to 255 and -5 to 0, while 7 and 9 stay as they are.
    EXPECT_EQ(layer.colour, LRV_RGBA8(255, 0, 7, 9));
}

TEST(VoxReader, PaletteAndIndexMap)
{
    Bytes rgba;
    // The first entry of the chunk is colour 1, not colour 0, so entry i - 1 holds colour i. The
    // channels are chosen so that a shift by one place shows at once: colour 1 is 1, 254 and
    // colour 2 is 2, 253. The alpha of 10 is there to be replaced.
    for (int i = 1; i <= 255; ++i)
        rgba.insert(rgba.end(), {uint8_t(i), uint8_t(255 - i), 3, 10});
    // The 256th entry belongs to no colour. Its values must not turn up in the palette, and colour
    // 0 stays empty.
    rgba.insert(rgba.end(), {9, 9, 9, 9});
    Bytes swap(256);
    for (int i = 0; i < 256; ++i)
        swap[i] = uint8_t(i);
    std::swap(swap[1], swap[2]);
    Bytes bad = swap;
    bad[3] = 1; // two entries map to position 1
    // The map is kept here with an entry 0, so that it can be indexed by colour, but the chunk
    // starts at entry 1. Hence the first byte is left out when it is written.
    auto load = [&](const Bytes& imap, const char* name) {
        return Load(BuildFile({{"RGBA", rgba}, {"IMAP", Bytes(imap.begin() + 1, imap.end())}}), name);
    };
    Loaded good = load(swap, "good.vox");
    ASSERT_TRUE(good.scene && good.scene->palette);
    const QD_Palette& p = *good.scene->palette;
    EXPECT_EQ(p.colours[0], LRV_RGBA8(0, 0, 0, 0));
    EXPECT_EQ(p.colours[1], LRV_RGBA8(1, 254, 3, 255)); // alpha forced
    EXPECT_EQ(p.colours[255], LRV_RGBA8(255, 0, 3, 255));
    EXPECT_EQ(p.indexMap[1], 2);
    // The inverse map leads back: colour 1 is at position 2, so position 2 gives colour 1.
    EXPECT_EQ(p.inverseMap[2], 1);

    Loaded invalid = load(bad, "bad.vox");
    // Entries 2 and 3 both give position 1, so no inverse exists. The text is searched for one
    // line rather than compared whole.
    EXPECT_TRUE(std::regex_search(invalid.out, std::regex("palette : invalid map\n"))) << invalid.out;
    // The map is not kept: a fault of the file, so that a save asks.
    ASSERT_EQ(invalid.report.faults.Count(), 1u);
    EXPECT_EQ(invalid.report.faults.kept[0], "vox error: palette: invalid map");
    EXPECT_TRUE(good.report.faults.Empty());
    // The whole map is given up for the identity, not just the bad entry. Entry 1 shows this: it
    // was a valid part of the swap and still goes back to 1.
    EXPECT_EQ(invalid.scene->palette->indexMap[3], 3);
    EXPECT_EQ(invalid.scene->palette->indexMap[1], 1);

    // A short RGBA chunk gives the colours it holds; the rest stay defaults.
    Loaded shortRgba = Load(BuildFile({{"RGBA", Bytes(rgba.begin(), rgba.begin() + 8)}}), "short.vox");
    QD_Palette defaults;
    defaults.LoadDefault();
    // Eight bytes hold two colours, so colour 2 is the last that comes from the file and colour 3
    // the first that must equal the default.
    EXPECT_EQ(shortRgba.scene->palette->colours[2], LRV_RGBA8(2, 253, 3, 255));
    EXPECT_EQ(shortRgba.scene->palette->colours[3], defaults.colours[3]);
}

// A small file can describe a graph that is very deep, or one with a vast number of paths through
// shared nodes. Neither may exhaust the stack or the time of the code that walks it.
TEST(VoxReader, DeepAndSharedGraphsStayBounded)
{
    // A chain of 100 nested groups: cut below the depth limit.
    {
        std::vector<Chunk> chunks;
        int levels = 100;
        for (int i = 0; i < levels; ++i) {
            // Transforms take the even ids and groups the odd ones, so level i is node 2i over
            // group 2i + 1. The expected cut at group 127 is therefore level 63, and node 128 is
            // the top of the level it may not hold.
            int x = 2 * i, g = 2 * i + 1;
            chunks.push_back({"nTRN", Content().I(x).D({}).I(g).I(-1).I(-1).I(1).D({}).b});
            Content grp;
            grp.I(g).D({});
            // The innermost group is left empty, so no model is lost by the cut and a single line
            // is printed.
            if (i + 1 < levels)
                grp.I(1).I(x + 2);
            else
                grp.I(0);
            chunks.push_back({"nGRP", grp.b});
        }
        Loaded l = Load(BuildFile(chunks), "deep.vox");
        ASSERT_TRUE(l.scene);
        EXPECT_EQ(l.out, "vox error: group node: graph too deep: 127: 128\n");
        ExpectUsable(*l.scene);
        EXPECT_EQ(GetSubtreeDepth(*l.scene->root), kMaxVoxGraphDepth);
    }
    // 40 levels where each group holds two references to the next one: 2^40
    // instances. Loading, numbering and bounds stay linear in the node count.
    {
        std::vector<Chunk> chunks{{"SIZE", Content().I(1).I(1).I(1).b}, {"XYZI", Content().I(1).Voxel(0, 0, 0, 1).b}};
        int levels = 40;
        chunks.push_back({"nTRN", Content().I(0).D({}).I(1).I(-1).I(-1).I(1).D({}).b});
        for (int i = 0; i < levels; ++i) {
            // Three ids for each level: the group, then two transforms that both lead to the next
            // level. Level 0 has 1, 2 and 3, and level 1 starts at 4.
            int g = 3 * i + 1, a = g + 1, b = g + 2, next = g + 3;
            chunks.push_back({"nGRP", Content().I(g).D({}).I(2).I(a).I(b).b});
            bool last = i + 1 == levels;
            // On the last level both transforms lead to the shape, whose id 121 follows the last
            // transform's, 120.
            int content = last ? 3 * levels + 1 : next;
            chunks.push_back({"nTRN", Content().I(a).D({}).I(content).I(-1).I(0).I(1).D({}).b});
            chunks.push_back({"nTRN", Content().I(b).D({}).I(content).I(-1).I(0).I(1).D({{"_t", "1 0 0"}}).b});
        }
        chunks.push_back({"nSHP", Content().I(3 * levels + 1).D({}).I(1).I(0).D({}).b});
        Loaded l = Load(BuildFile(chunks), "diamond.vox");
        ASSERT_TRUE(l.scene);
        EXPECT_EQ(l.out, "");
        ExpectUsable(*l.scene);
        int nodes = 0, models = 0, leaves = 0;
        // Each shared node is counted once: the root, three nodes on each of 40 levels and the
        // shape make 122. The leaves are counted by path, which would give 2^40 and cannot be held
        // in an int, so the count stops at the largest one.
        CountNodes(l.scene->root, nodes, models, leaves);
        EXPECT_EQ(nodes, 3 * levels + 2);
        EXPECT_EQ(leaves, INT32_MAX); // saturated
        // Forces the bounds to be worked out again, since a box already stored would hide a walk
        // that follows each of the 2^40 paths.
        l.scene->root->child->MarkBoundsDirty();
        l.scene->root->child->UpdateBounds(false);
        EXPECT_TRUE(l.scene->root->child->sizeBox.IsValid());
    }
}

TEST(VoxReader, ChainsBeyondTheDepthLimitAreCutOnceAndKeepTheirModel)
{
    // 20,000 transform nodes over nested groups, each moving by one along x,
    // with one model at the bottom: transform node k over group k, which
    // holds transform node k + 1; the last transform node is over the shape.
    // The node chunks come in three orders (a node's id is its place among
    // them): each transform node followed by its group; all transform nodes,
    // the shape, then the groups from the top down; or from the bottom up, so
    // that each group is read with everything below it already linked.
    const int levels = 20000;
    // A plain enum, so that an order can be put into a failure message, where it appears as its
    // number.
    enum Order { kInterleaved, kGroupsTopDown, kGroupsBottomUp };
    for (Order order : {kInterleaved, kGroupsTopDown, kGroupsBottomUp}) {
        // An id must equal the place of the chunk among the node chunks, so these formulas and the
        // loops that push the chunks have to be changed together.
        auto xformId = [&](int k) { return order == kInterleaved ? 2 * k : k; };
        auto groupId = [&](int k) {
            if (order == kInterleaved)
                return 2 * k + 1;
            // The groups come behind the 20001 transforms and the shape, so the first has id
            // 20002. Read from the top down, group 63 is 20065; from the bottom up it is 20002 +
            // 19936 = 39938.
            return levels + 2 + (order == kGroupsTopDown ? k : levels - 1 - k);
        };
        const int shapeId = order == kInterleaved ? 2 * levels + 1 : levels + 1;
        auto xform = [&](int k) {
            // The root gets no translation, as it has to stay the identity and a shift would add a
            // fault of its own. The 20000 transforms below it each move by one, which puts the
            // shape at x 20000.
            Pairs frame = k == 0 ? Pairs{} : Pairs{{"_t", "1 0 0"}};
            const std::string name = k == levels ? std::string("bottom") : std::string("x").append(std::to_string(k));
            const int child = k == levels ? shapeId : groupId(k);
            return Chunk{"nTRN", Content().I(xformId(k)).D({{"_name", name}}).I(child).I(-1).I(-1).I(1).D(frame).b};
        };
        auto group = [&](int k) { return Chunk{"nGRP", Content().I(groupId(k)).D({}).I(1).I(xformId(k + 1)).b}; };
        std::vector<Chunk> chunks{{"SIZE", Content().I(2).I(2).I(2).b},
                                  {"XYZI", Content().I(1).Voxel(1, 1, 1, 5).b}};
        // The bottom transform has no group under it, so it is pushed by itself after the pairs.
        // The other branch includes it by running its loop up to and including levels.
        if (order == kInterleaved) {
            for (int k = 0; k < levels; ++k) {
                chunks.push_back(xform(k));
                chunks.push_back(group(k));
            }
            chunks.push_back(xform(levels));
        } else {
            for (int k = 0; k <= levels; ++k)
                chunks.push_back(xform(k));
        }
        chunks.push_back({"nSHP", Content().I(shapeId).D({}).I(1).I(0).D({}).b});
        if (order != kInterleaved)
            for (int j = 0; j < levels; ++j)
                chunks.push_back(group(order == kGroupsTopDown ? j : levels - 1 - j));

        Loaded l = Load(BuildFile(chunks), "chain.vox");
        ASSERT_TRUE(l.scene) << order;
        // One cut: below group 63. The shape kept from below it lands where
        // the chain put it (x = levels - 62), beyond the scene's range: the
        // groups pull it (and the chain above it) inside, each move said.
        const std::string cut = "vox error: group node: graph too deep: " + std::to_string(groupId(63)) + ": " +
                                std::to_string(xformId(64)) + "\n";
        // Only the first line is compared whole. The lines after it tell of the groups pulling
        // nodes inside the range; one of them is looked for, and the rest are checked by number
        // alone.
        EXPECT_EQ(l.out.substr(0, cut.size()), cut) << order;
        EXPECT_NE(l.out.find("vox error: xform node: moved into the scene's range: -1: " +
                             std::to_string(levels - 62) + " 0 0: "),
                  std::string::npos)
            << l.out;
        EXPECT_EQ(l.report.faults.Count(), size_t(std::count(l.out.begin(), l.out.end(), '\n'))) << order;
        ExpectUsable(*l.scene);
        EXPECT_EQ(GetSubtreeDepth(*l.scene->root), kMaxVoxGraphDepth) << order;

        // The model is kept in the group above the cut group (63 levels
        // down), placed where the chain put it.
        int nodes = 0, models = 0;
        // The ids given here are the places under which the next step files the models, so it has
        // to come first. A single model proves that the cut neither lost nor doubled it.
        NumberNodesAndModels(l.scene->root, nodes, models);
        std::vector<std::shared_ptr<QD_ShapeModel>> shown(static_cast<size_t>(models));
        CollectShapeModels(l.scene->root, shown);
        ASSERT_EQ(shown.size(), 1u) << order;
        EXPECT_EQ(shown[0]->voxels.Count(), 1);
        // The root's group is group 0 and each step goes down one level, so 62 steps end at group
        // 62. From there the kept shape is 20000 - 62 = 19938 away, the number in the expected
        // line.
        const QD_GroupNode* g = &RootGroup(*l.scene);
        for (int i = 1; i < 63; ++i)
            g = static_cast<const QD_GroupNode*>(g->children[0]->child.get());
        // The first child leads on to group 63, which was cut; the second is the transform rescued
        // from the bottom of the chain.
        ASSERT_EQ(g->children.size(), 2u) << order;
        const QD_XformNode& kept = *g->children[1];
        EXPECT_EQ(kept.name, "bottom");
        EXPECT_TRUE(IsShapeNode(kept.child.get()));
        // Only y and z are compared, because x was changed when the node was moved into the
        // scene's range.
        EXPECT_EQ(kept.transform.t[1], 0);
        EXPECT_EQ(kept.transform.t[2], 0);
    }
}

// The chunks here have correct sizes and the damage is in their content. What can be read before
// the damage is kept, and a fault names the chunk and where it starts. Numbers too large for an
// int are in the same table because they too sit in chunks that are otherwise whole.
TEST(VoxReader, DamageInsideWholeChunksIsAFault)
{
    struct Case {
        const char* name;
        std::map<std::string, Chunk> changes; // replaced or added parts
        const char* faulty;                   // the chunk of an "XIFF: " fault, or none
        std::string expected;                 // the "vox error: " lines after it
        std::function<void(const Loaded&)> check;
    };
    auto xform = [](const Loaded& l) -> const QD_XformNode& { return *RootGroup(*l.scene).children[0]; };
    const std::vector<Case> cases = {
        // The axes a SIZE does not hold are fitted to the voxels.
        {"size holding only x",
         {{"size", {"SIZE", Content().I(4).b}}, {"xyzi", {"XYZI", Content().I(1).Voxel(3, 3, 3, 7).b}}},
         "SIZE", "",
         [](const Loaded& l) {
             // SIZE gives only x. The voxel at 3, 3, 3 needs y and z of at least 3 + 1 = 4, and
             // that is what they become, so the voxel is not cut off.
             const QD_Model& m = *static_cast<QD_ShapeNode&>(*RootGroup(*l.scene).children[0]->child).model;
             EXPECT_EQ(m.size, LRV_Vec3i(4, 4, 4));
             EXPECT_EQ(m.voxels.Count(), 1);
         }},
        {"ten colours", {{"rgba", {"RGBA", Bytes(40, 9)}}}, "RGBA", "",
         [](const Loaded& l) { EXPECT_EQ(l.scene->palette->colours[10], LRV_RGBA8(9, 9, 9, 255)); }},
        {"index map of ten", {{"imap", {"IMAP", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}}, "IMAP", "", nullptr},
        {"layer dictionary cut",
         {{"layer", {"LAYR", Content().I(0).I(2).S("_name").S("base").S("_hidden").b}}}, "LAYR", "",
         [](const Loaded& l) { EXPECT_EQ(l.scene->layers[0]->name, "base"); }},
        {"meta dictionary cut", {{"meta", {"META", Content().I(1).S("_anim_range").b}}}, "META", "",
         [](const Loaded& l) { EXPECT_EQ(l.state.animLast, 30); }},
        {"second note past the chunk", {{"note", {"NOTE", Content().I(2).S("a").I(50).S("b").b}}}, "NOTE", "",
         [](const Loaded& l) { EXPECT_EQ(l.state.notes[0], "a"); }},
        {"material index cut", {{"matl", {"MATL", Bytes(2, 1)}}}, "MATL", "", nullptr},
        {"numbers beyond int",
         {{"xform", {"nTRN", Content()
                                  .I(2)
                                  .D({{"_hidden", "0x100000000"}})
                                  .I(3)
                                  .I(-1)
                                  .I(0)
                                  .I(1)
                                  .D({{"_t", "-2147483649 0 0"}})
                                  .b}},
          {"layer", {"LAYR", Content().I(0).D({{"_hidden", "-2147483649"}, {"_color", "4294967297 2 3"}}).I(-1).b}}},
         nullptr,
         "vox error: xform node: number out of range: 2: _hidden: 0x100000000\n"
         "vox error: xform node: number out of range: 2: _t: -2147483649 0 0\n"
         "vox error: layer: number out of range: 0: _hidden: -2147483649\n"
         "vox error: layer: number out of range: 0: _color: 4294967297 2 3\n",
         [&](const Loaded& l) {
             // A number that does not fit an int is refused and not wrapped around. Cut to 32
             // bits, -2147483649 would become 2147483647, 0x100000000 would become 0 and the
             // colour's 4294967297 would become a believable 1.
             EXPECT_EQ(xform(l).transform.t[0], 0);
             EXPECT_EQ(l.scene->layers[0]->hidden, 0);
             // Compared with a newly made layer 0 rather than fixed numbers, so the test still
             // holds if the default colours change.
             EXPECT_EQ(l.scene->layers[0]->colour, QD_Layer(0).colour);
         }},
    };
    for (const auto& c : cases) {
        auto parts = BaseParts();
        for (const auto& [k, v] : c.changes)
            parts[k] = v;
        const Bytes file = BuildFile(Assemble(parts));
        Loaded l = Load(file, "damage.vox");
        ASSERT_TRUE(l.scene) << c.name;
        // The offset is looked up in the built file, because the changes of a case can alter the
        // length of the chunks before the faulty one. A case without a faulty chunk expects no
        // such line.
        const std::string fault = c.faulty ? "[Error] XIFF: chunk content does not read whole : " +
                                                 std::string(c.faulty) + ": " +
                                                 std::to_string(ChunkOffset(file, c.faulty)) + "\n"
                                           : std::string();
        const std::string all = fault + c.expected;
        EXPECT_EQ(l.out, all) << c.name;
        EXPECT_EQ(l.report.faults.Count(), size_t(std::count(all.begin(), all.end(), '\n'))) << c.name;
        ExpectUsable(*l.scene);
        if (c.check)
            c.check(l);
    }
}

// Whatever part of the file the reader does not keep is a fault. What the
// scene can hold is kept all the same: a model no shape shows gets a shape
// of its own, a subtree no group lists joins the root's group.
TEST(VoxReader, PartsTheSceneDoesNotKeepAreFaults)
{
    using Case = PartsCase;
    auto group = [](const Loaded& l) -> const QD_GroupNode& { return RootGroup(*l.scene); };
    auto shapeOf = [](const QD_XformNode& x) { return static_cast<const QD_ShapeNode*>(x.child.get()); };
    Content notes;
    // Two more notes than the 32 slots. The first 32 are there only to fill them, so that the last
    // two have no place to go.
    notes.I(34);
    for (int i = 0; i < 32; ++i)
        notes.S("");
    notes.S("33rd").S("34th");
    const std::vector<Case> cases = {
        {"a model no shape shows",
         {{"xyz2", {"XYZI", Content().I(2).Voxel(0, 0, 0, 3).Voxel(1, 1, 1, 4).b}}},
         "vox error: model: not shown by any shape: 1\n",
         [&](const Loaded& l) {
             // The base shape stays first and the shape made for model 1 is added behind it. The
             // count is asserted because the lines below read the second child.
             ASSERT_EQ(group(l).children.size(), 2u);
             const QD_ShapeNode* kept = shapeOf(*group(l).children[1]);
             ASSERT_TRUE(IsShapeNode(kept));
             EXPECT_EQ(kept->model->voxels.Count(), 2);
             EXPECT_EQ(group(l).children[1]->transform.t[2], 1); // standing on the ground
         }},
        {"a transform and shape no group lists",
         {{"a_xform", {"nTRN", Content().I(4).D({{"_name", "lost"}}).I(5).I(-1).I(0).I(1).D({{"_t", "9 0 0"}}).b}},
          {"b_shape", {"nSHP", Content().I(5).D({}).I(1).I(0).D({}).b}}},
         "vox error: node: not reached from the root: 4\n",
         [&](const Loaded& l) {
             // The lost pair is linked below the root's group by its own transform, so its name
             // and its place of 9 are kept rather than replaced by defaults. The line names node 4
             // only, as node 5 is reached through it.
             ASSERT_EQ(group(l).children.size(), 2u);
             EXPECT_EQ(group(l).children[1]->name, "lost");
             EXPECT_EQ(group(l).children[1]->transform.t[0], 9);
             EXPECT_TRUE(IsShapeNode(shapeOf(*group(l).children[1])));
         }},
        {"an empty group no transform holds", {{"a_group", {"nGRP", Content().I(4).D({}).I(0).b}}},
         "vox error: node: not reached from the root: 4\n",
         [&](const Loaded& l) { EXPECT_EQ(group(l).children.size(), 1u); }},
        {"a group listing the root",
         {{"a_xform", {"nTRN", Content().I(4).D({}).I(5).I(-1).I(0).I(1).D({}).b}},
          {"b_group", {"nGRP", Content().I(5).D({}).I(1).I(0).b}}},
         "vox error: group node: lists the root: 5\nvox error: node: not reached from the root: 4\n",
         [&](const Loaded& l) { EXPECT_EQ(l.scene->root->parent, nullptr); }},
        {"no root: the nodes are not read",
         {{"root", {"nTRN", Content().I(0).D({}).I(3).I(-1).I(-1).I(1).D({}).b}}},
         "vox error: no root node: the nodes are not read\n",
         [&](const Loaded& l) { EXPECT_EQ(group(l).children.size(), 1u); }},
        {"a node described twice",
         {{"a_xform", {"nTRN", Content().I(2).D({{"_name", "again"}}).I(3).I(-1).I(0).I(1).D({}).b}}},
         "vox error: node: described twice: 2\n",
         [&](const Loaded& l) { EXPECT_EQ(group(l).children[0]->name, "again"); }},
        {"voxels at one position",
         {{"xyzi", {"XYZI", Content().I(3).Voxel(1, 0, 1, 7).Voxel(0, 0, 0, 2).Voxel(1, 0, 1, 9).b}}},
         "vox error: model: voxels at one position: 0: 1\n", nullptr},
        {"two keys without a frame",
         {{"xform", {"nTRN", Content().I(2).D({}).I(3).I(-1).I(0).I(2).D({{"_t", "1 0 0"}}).D({{"_t", "2 0 0"}}).b}}},
         "vox error: xform node: keys not kept: 2: 1\n",
         [&](const Loaded& l) {
             // Both keys count as the same frame, because neither names one. The first is kept,
             // and as a single key without a frame it becomes the node's place and leaves no list
             // of keys.
             EXPECT_EQ(group(l).children[0]->transform.t[0], 1);
             EXPECT_TRUE(group(l).children[0]->frames.empty());
         }},
        {"two shape keys of one frame",
         {{"shape", {"nSHP", Content().I(3).D({}).I(2).I(0).D({{"_f", "0"}}).I(0).D({{"_f", "0"}}).b}}},
         "vox error: shape node: keys not kept: 3: 1\n", nullptr},
        {"a key given twice",
         {{"xform", {"nTRN", Content().I(2).D({{"_name", "a"}, {"_name", "b"}}).I(3).I(-1).I(0).I(1).D({}).b}}},
         "[Error] XIFF: a dictionary gives one key two values : _name\n",
         [&](const Loaded& l) { EXPECT_EQ(group(l).children[0]->name, "b"); }},
        {"material 300", {{"matl", {"MATL", Content().I(300).D({{"_type", "_metal"}}).b}}},
         "vox error: material: invalid index: 300\n", nullptr},
        {"camera slot 12", {{"rcam", {"rCAM", Content().I(12).D({{"_mode", "pers"}}).b}}},
         "vox error: camera: invalid slot: 12\n", nullptr},
        {"notes beyond the slots", {{"note", {"NOTE", notes.b}}}, "vox error: note: beyond the 32 slots: 2\n",
         nullptr},
    };
    for (const auto& c : cases) {
        const Loaded l = LoadWithParts(c, "kept.vox");
        if (!l.scene)
            continue;
    }
}

// A count below zero reads nothing, as files are read, and is said: the
// values, voxels or notes after it are lost to the scene. So is a count
// below the voxels a chunk holds.
TEST(VoxReader, NegativeCountsReadNothingAndAreSaid)
{
    struct Case {
        const char* name;
        std::map<std::string, Chunk> changes;
        const char* chunk;   // the chunk whose offset the line names ("" none)
        std::string line;    // with %lld for that offset
        std::function<void(const Loaded&)> check;
    };
    // Returns a pointer to the model, which stays owned by the scene, so it may be used only as
    // long as that load's result is alive.
    auto model = [](const Loaded& l) {
        return static_cast<const QD_ShapeNode&>(*RootGroup(*l.scene).children[0]->child).model;
    };
    const std::vector<Case> cases = {
        {"a voxel count of -1 before two voxels",
         {{"xyzi", {"XYZI", Content().I(-1).Voxel(1, 0, 1, 7).Voxel(0, 0, 0, 2).b}}}, "",
         "vox error: model: negative voxel count: 0: -1\n",
         [&](const Loaded& l) { EXPECT_EQ(model(l)->voxels.Count(), 0); }},
        {"a voxel count of 1 before two voxels",
         {{"xyzi", {"XYZI", Content().I(1).Voxel(1, 0, 1, 7).Voxel(0, 0, 0, 2).b}}}, "",
         "vox error: model: voxels after its count: 0: 1\n",
         [&](const Loaded& l) { EXPECT_EQ(model(l)->voxels.Count(), 1); }},
        {"a pair count of -1 before the animation range",
         {{"meta", {"META", Content().I(-1).S("_anim_range").S("2 9").b}}}, "META",
         "[Error] XIFF: a dictionary gives a negative pair count : META: %lld -1\n",
         [&](const Loaded& l) {
             // No pair was read, so the range stays at its default of 0 to 30 although the chunk
             // holds "2 9".
             EXPECT_EQ(l.state.animFirst, 0);
             EXPECT_EQ(l.state.animLast, 30);
         }},
        {"a pair count of -1 before a layer's name",
         {{"layer", {"LAYR", Content().I(0).I(-1).S("_name").S("base").I(-1).b}}}, "LAYR",
         "[Error] XIFF: a dictionary gives a negative pair count : LAYR: %lld -1\n",
         [&](const Loaded& l) { EXPECT_EQ(l.scene->layers[0]->name, ""); }},
        {"a pair count of -1 before a material's type",
         {{"matl", {"MATL", Content().I(7).I(-1).S("_type").S("_metal").b}}}, "MATL",
         "[Error] XIFF: a dictionary gives a negative pair count : MATL: %lld -1\n", nullptr},
        {"a note count of -1", {{"note", {"NOTE", Content().I(-1).S("first").S("second").b}}}, "",
         "vox error: note: invalid count: -1\n",
         [&](const Loaded& l) {
             // The list has its slots even when no note is read, so the first can be looked at; it
             // must not hold "first".
             ASSERT_FALSE(l.state.notes.empty());
             EXPECT_EQ(l.state.notes[0], "");
         }},
    };
    for (const auto& c : cases) {
        auto parts = BaseParts();
        for (const auto& [k, v] : c.changes)
            parts[k] = v;
        const Bytes file = BuildFile(Assemble(parts));
        const Loaded l = Load(file, "negative.vox");
        ASSERT_TRUE(l.scene) << c.name;
        // The line goes through the formatter only when it names a chunk. The first character of
        // the name tells this: it is the closing zero if the name is empty, and the line is then
        // used as it stands.
        const std::string line = *c.chunk ? FormatString(c.line.c_str(), ChunkOffset(file, c.chunk)) : c.line;
        EXPECT_EQ(l.out, line) << c.name;
        EXPECT_EQ(l.report.faults.Count(), 1u) << c.name;
        ExpectUsable(*l.scene);
        if (c.check)
            c.check(l);
    }
}

// A count short of the values its chunk holds is read as files are read (the
// values it counts, then the chunk's next fields), and the bytes it passes
// over are said, naming what the chunk describes (by its name where it has
// one) and the chunk: each is lost to the scene and to a save. Bytes that a
// chunk's layout gives no meaning to are no such loss: the palette's last
// entry, a layer's reserved word, or a layer without it.
TEST(VoxReader, BytesAShortCountLeavesAreSaid)
{
    struct Case {
        const char* name;
        std::map<std::string, Chunk> changes;
        const char* line; // with %zu for the bytes the extra content takes
        size_t left;      // the bytes left over
        std::function<void(const Loaded&)> check;
    };
    // Node 2 of the base scene, or what a case put in its place. It has to be the first child of
    // the root's group.
    auto leaf = [](const Loaded& l) -> const QD_XformNode& { return *RootGroup(*l.scene).children[0]; };
    auto model = [&](const Loaded& l) { return static_cast<const QD_ShapeNode&>(*leaf(l).child).model; };
    // Extra content that is put behind the values a chunk counts. It is kept in variables so that
    // the expected number of bytes left over comes from its real size and need not be worked out
    // by hand.
    const Content pair = Content().S("_rough").S("0.5");
    const Content note = Content().S("second");
    const Content frame = Content().D({{"_t", "4 5 6"}});
    const Content layerPair = Content().S("_hidden").S("1");
    // Each is just over its layout: 1024 bytes are 256 colours of 4 bytes and 4 are left over,
    // while the order takes 256 bytes and leaves 1.
    std::vector<uint8_t> colours(1024 + 4, 9), order(257, 0);
    // Gives the positions 1 to 255 in order. A map with a doubled entry would be refused as
    // invalid and print a line of its own.
    for (int i = 0; i < 255; ++i)
        order[size_t(i)] = uint8_t(i + 1);
    const std::vector<Case> cases = {
        {"a voxel count of 1 before three voxels",
         {{"xyzi", {"XYZI", Content().I(1).Voxel(1, 0, 1, 7).Voxel(0, 0, 0, 2).Voxel(1, 1, 1, 3).b}}},
         "vox error: model: voxels after its count: 0: 2\n", 8,
         [&](const Loaded& l) { EXPECT_EQ(model(l)->voxels.Count(), 1); }},
        {"a voxel count of 1 before a voxel and two bytes",
         {{"xyzi", {"XYZI", Content().I(1).Voxel(1, 0, 1, 7).Raw({5, 5}).b}}},
         "vox error: model: bytes after its values: 0: %zu: XYZI\n", 2,
         [&](const Loaded& l) { EXPECT_EQ(model(l)->voxels.Count(), 1); }},
        {"a pair count of 1 before the animation range and another pair",
         {{"meta", {"META", Content().I(1).S("_anim_range").S("2 9").Raw(pair.b).b}}},
         "vox error: META: bytes after its values: %zu: META\n", pair.b.size(),
         [&](const Loaded& l) {
             // The pair that the count covers is still read, so the range changes from its default
             // even though the chunk has a fault.
             EXPECT_EQ(l.state.animFirst, 2);
             EXPECT_EQ(l.state.animLast, 9);
         }},
        {"a pair count of 1 before a layer's name and its hidden flag",
         {{"layer", {"LAYR", Content().I(0).I(1).S("_name").S("base").Raw(layerPair.b).I(-1).b}}},
         // The reserved word is read from the second pair's key length.
         "vox error: layer: bytes after its values: 0 \"base\": %zu: LAYR\n", layerPair.b.size(),
         [&](const Loaded& l) {
             // Behind the name stand the second pair and the word -1. Four of those bytes are
             // taken as the reserved word, so what is left over is again exactly as long as the
             // pair.
             EXPECT_EQ(l.scene->layers[0]->name, "base");
             EXPECT_EQ(l.scene->layers[0]->hidden, 0);
         }},
        {"a pair count of 1 before a material's type and roughness",
         {{"matl", {"MATL", Content().I(7).I(1).S("_type").S("_metal").Raw(pair.b).b}}},
         "vox error: material: bytes after its values: 7: %zu: MATL\n", pair.b.size(),
         [&](const Loaded& l) {
             // The table is indexed by the number in the chunk. The type differs from 0 because
             // the first pair was read; only the roughness behind it was passed over.
             ASSERT_TRUE(l.state.materials);
             EXPECT_NE((*l.state.materials)[7].type, 0);
         }},
        {"a pair count of 1 before a camera's two keys",
         {{"rcam", {"rCAM", Content().I(2).I(1).S("_mode").S("pers").Raw(pair.b).b}}},
         "vox error: camera: bytes after its values: 2: %zu: rCAM\n", pair.b.size(), nullptr},
        {"a pair count of 1 before a render settings block's group and a value",
         {{"robj", {"rOBJ", Content().I(1).S("_type").S("_bounce").Raw(pair.b).b}}},
         "vox error: render settings: bytes after its values: \"_bounce\": %zu: rOBJ\n", pair.b.size(), nullptr},
        {"a note count of 1 before two notes",
         {{"note", {"NOTE", Content().I(1).S("first").Raw(note.b).b}}},
         "vox error: notes: bytes after its values: %zu: NOTE\n", note.b.size(),
         [&](const Loaded& l) {
             // The second slot exists but stays empty. Its text is in the chunk, beyond the count.
             ASSERT_GE(l.state.notes.size(), 2u);
             EXPECT_EQ(l.state.notes[0], "first");
             EXPECT_EQ(l.state.notes[1], "");
         }},
        {"a frame count of 1 before two frames",
         {{"xform", {"nTRN", Content().I(2).D({{"_name", "leaf"}}).I(3).I(-1).I(0).I(1).D({{"_t", "1 2 3"}})
                                 .Raw(frame.b).b}}},
         "vox error: xform node: bytes after its values: 2 \"leaf\": %zu: nTRN\n", frame.b.size(),
         [&](const Loaded& l) { EXPECT_EQ(leaf(l).transform.t[2], 3); }},
        {"a child count of 1 before two children",
         {{"group", {"nGRP", Content().I(1).D({}).I(1).I(2).I(2).b}}},
         "vox error: group node: bytes after its values: 1: %zu: nGRP\n", 4,
         [&](const Loaded& l) { EXPECT_EQ(RootGroup(*l.scene).children.size(), 1u); }},
        {"a model count of 1 before two models",
         {{"shape", {"nSHP", Content().I(3).D({}).I(1).I(0).D({}).I(0).D({}).b}}},
         "vox error: shape node: bytes after its values: 3 \"leaf\": %zu: nSHP\n", 8,
         [&](const Loaded& l) { EXPECT_EQ(model(l)->voxels.Count(), 1); }},
        {"a size of four numbers", {{"size", {"SIZE", Content().I(2).I(2).I(2).I(2).b}}},
         "vox error: model size: bytes after its values: 0: %zu: SIZE\n", 4,
         [&](const Loaded& l) { EXPECT_EQ(model(l)->size, LRV_Vec3i(2, 2, 2)); }},
        {"a palette of 257 entries", {{"rgba", {"RGBA", colours}}},
         "vox error: palette: bytes after its values: %zu: RGBA\n", 4, nullptr},
        {"a palette order of 257 bytes", {{"imap", {"IMAP", order}}},
         "vox error: palette order: bytes after its values: %zu: IMAP\n", 1, nullptr},
        {"an animation's model count of two numbers", {{"pack", {"PACK", Content().I(1).I(1).b}}},
         "vox error: pack: bytes after its values: %zu: PACK\n", 4, nullptr},
    };
    for (const auto& c : cases) {
        // Fills the number of bytes into the line, which turns the case into one the shared loader
        // can run. The first case has no place for it, as whole voxels are reported by their
        // number, 2, and not by their 8 bytes.
        PartsCase parts{c.name, c.changes, FormatString(c.line, c.left), c.check};
        LoadWithParts(parts, "short.vox");
    }
    // What the layouts hold whole is no fault.
    std::vector<uint8_t> palette(1024, 9), identity(256, 0);
    // Sets entries 0 to 254 to 1 to 255 and leaves the last at 0, which makes a valid order of 256
    // bytes.
    for (int i = 0; i < 255; ++i)
        identity[size_t(i)] = uint8_t(i + 1);
    // The counterpart to the table above: the same kinds of chunk with counts that match. They
    // must print nothing, or ordinary files would be reported as damaged.
    const std::vector<PartsCase> whole = {
        {"a palette of 256 entries", {{"rgba", {"RGBA", palette}}}, "", nullptr},
        {"a palette order of 256 bytes", {{"imap", {"IMAP", identity}}}, "", nullptr},
        {"a layer without its reserved word", {{"layer", {"LAYR", Content().I(0).D({{"_name", "base"}}).b}}}, "",
         [](const Loaded& l) { EXPECT_EQ(l.scene->layers[0]->name, "base"); }},
        {"notes, a camera, a material, a render settings block whose counts hold",
         {{"note", {"NOTE", Content().I(2).S("first").S("second").b}},
          {"rcam", {"rCAM", Content().I(2).D({{"_mode", "pers"}, {"_fov", "30"}}).b}},
          {"matl", {"MATL", Content().I(7).D({{"_type", "_metal"}, {"_rough", "0.5"}}).b}},
          {"robj", {"rOBJ", Content().D({{"_type", "_bounce"}, {"_diffuse", "4"}}).b}}},
         "", nullptr},
    };
    for (const auto& c : whole)
        LoadWithParts(c, "whole.vox");
}

// The words of bytes left after a chunk's values name what the chunk
// describes as the user knows it, and how many bytes are not read.
TEST(VoxReader, BytesLeftOverInTheUsersWords)
{
    // Each pair is a line as the reader prints it and the sentence made from it. The name "a: b"
    // contains the mark that separates the parts of a line, so the quotes have to be respected
    // when it is split. The colours and the model size have a fixed length, so their sentences do
    // not speak of a count that is too small.
    const std::pair<const char*, const char*> cases[] = {
        {"vox error: layer: bytes after its values: 0 \"base\": 16: LAYR",
         "the layer \"base\" holds 16 bytes after its values, which are not read (a count gives fewer values than "
         "follow it)"},
        {"vox error: xform node: bytes after its values: 2 \"a: b\": 1: nTRN",
         "the node \"a: b\" holds 1 byte after its values, which are not read (a count gives fewer values than "
         "follow it)"},
        {"vox error: group node: bytes after its values: 1: 4: nGRP",
         "group 1 holds 4 bytes after its values, which are not read (a count gives fewer values than follow it)"},
        {"vox error: material: bytes after its values: 7: 2048: MATL",
         "material 7 holds 2,048 bytes after its values, which are not read (a count gives fewer values than "
         "follow it)"},
        {"vox error: META: bytes after its values: 10: META",
         "the file's settings hold 10 bytes after their values, which are not read (a count gives fewer values "
         "than follow it)"},
        {"vox error: render settings: bytes after its values: \"_bounce\": 10: rOBJ",
         "the render settings hold 10 bytes after their values, which are not read (a count gives fewer values "
         "than follow it)"},
        {"vox error: palette: bytes after its values: 4: RGBA",
         "the palette's colours hold 4 bytes after their values, which are not read"},
        {"vox error: model size: bytes after its values: 0: 4: SIZE",
         "the size of model 0 holds 4 bytes after its values, which are not read"},
    };
    for (const auto& [fault, words] : cases)
        EXPECT_EQ(VoxFaultInWords(fault), words) << fault;
}

// Whatever the reader changes of what the file holds is a fault as well: a
// part given twice (one of them is kept whole), a part of a kind it does not
// know (a save leaves it out), a size, a name, a rotation or a translation
// brought into what the scene can hold, a node placed beyond the scene's
// range (the groups pull it inside, as the editor does with every scene).
TEST(VoxReader, WhatTheReaderChangesIsAFault)
{
    using Case = PartsCase;
    auto group = [](const Loaded& l) -> const QD_GroupNode& { return RootGroup(*l.scene); };
    auto shapeModel = [](const QD_XformNode& x) { return static_cast<const QD_ShapeNode&>(*x.child).model; };
    // Builds the frame of a node placed on the x axis, for the case of the two shapes that lie far
    // outside.
    auto place = [](int x) { return Pairs{{"_t", std::to_string(x) + " 0 0"}}; };
    // 1020 bytes are 255 colours of 4 bytes. One palette is pure red and the other pure green, so
    // a single colour shows which of two chunks was kept.
    Bytes red(1020, 0), green(1020, 0);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        green[i + 1] = 255;
    }
    // Two valid maps that differ in entries 1 and 2. Entry 1 is 2 in the swapped one and 1 in the
    // identity, which tells them apart.
    Bytes swap(256), identity(256);
    for (int i = 0; i < 256; ++i)
        swap[i] = identity[i] = uint8_t(i);
    std::swap(swap[1], swap[2]);
    // Which of two chunks wins depends on the kind: notes, settings, layers and nodes keep the
    // later one, the palette's colours and its order the first. Numbers are brought to the nearest
    // the scene can hold, such as a size of 300 to 256 or a translation of -99999999 to -(1 <<
    // 24).
    const std::vector<Case> cases = {
        {"two NOTE chunks",
         {{"note_a", {"NOTE", Content().I(2).S("first").S("one").b}}, {"note_b", {"NOTE", Content().I(1).S("second").b}}},
         "vox error: chunk given twice: NOTE\n",
         [](const Loaded& l) {
             // The first chunk has two notes and the second only one. Slot 1 must not keep "one"
             // from the earlier chunk.
             EXPECT_EQ(l.state.notes[0], "second");
             EXPECT_EQ(l.state.notes[1], ""); // the later chunk is the notes, whole
         }},
        {"two META chunks",
         {{"meta_a", {"META", Content().D({{"_anim_range", "5 9"}}).b}},
          {"meta_b", {"META", Content().D({{"_anim_range", "2 3"}}).b}}},
         "vox error: chunk given twice: META\n", [](const Loaded& l) { EXPECT_EQ(l.state.animLast, 3); }},
        {"two RGBA chunks", {{"rgba_a", {"RGBA", red}}, {"rgba_b", {"RGBA", green}}},
         "vox error: chunk given twice: RGBA\n",
         [](const Loaded& l) { EXPECT_EQ(l.scene->palette->colours[1], LRV_RGBA8(255, 0, 0, 255)); }},
        {"two IMAP chunks",
         {{"imap_a", {"IMAP", Bytes(swap.begin() + 1, swap.end())}},
          {"imap_b", {"IMAP", Bytes(identity.begin() + 1, identity.end())}}},
         "vox error: chunk given twice: IMAP\n", [](const Loaded& l) { EXPECT_EQ(l.scene->palette->indexMap[1], 2); }},
        {"material 5 twice",
         {{"matl_a", {"MATL", Content().I(5).D({{"_type", "_metal"}}).b}},
          {"matl_b", {"MATL", Content().I(5).D({{"_type", "_glass"}}).b}}},
         "vox error: material: given twice: 5\n", nullptr},
        {"a layer described twice",
         {{"layer_b", {"LAYR", Content().I(0).D({{"_color", "1 2 3"}}).I(-1).b}}},
         "vox error: layer: described twice: 0\n",
         [](const Loaded& l) {
             // The later description gives only a colour. The name "base" from the first one is
             // therefore gone and not carried over.
             EXPECT_EQ(l.scene->layers[0]->name, ""); // the later description whole
             EXPECT_EQ(l.scene->layers[0]->colour, LRV_RGBA8(1, 2, 3, 255));
         }},
        {"a chunk of an unknown kind", {{"what", {"wHAT", Content().I(7).b}}}, "vox error: unknown chunk: wHAT\n",
         nullptr},
        {"a model SIZE of 300",
         {{"size", {"SIZE", Content().I(300).I(2).I(2).b}}},
         "vox error: model: size out of range: 0: 300 2 2\n",
         [&](const Loaded& l) { EXPECT_EQ(shapeModel(*group(l).children[0])->size, LRV_Vec3i(256, 2, 2)); }},
        {"a model SIZE of 0",
         {{"size", {"SIZE", Content().I(2).I(0).I(2).b}}, {"xyzi", {"XYZI", Content().I(1).Voxel(1, 0, 1, 7).b}}},
         "vox error: model: size out of range: 0: 2 0 2\n",
         [&](const Loaded& l) { EXPECT_EQ(shapeModel(*group(l).children[0])->size, LRV_Vec3i(2, 1, 2)); }},
        {"a rotation beyond seven bits",
         {{"xform", {"nTRN", Content().I(2).D({}).I(3).I(-1).I(0).I(1).D({{"_r", "132"}}).b}}},
         "vox error: xform node: invalid rotation: 2: 132\n",
         [&](const Loaded& l) { EXPECT_EQ(group(l).children[0]->transform.rotation, 4u); }},
        {"a current rotation with two equal columns",
         {{"xform",
           {"nTRN", Content().I(2).D({{"_frm_r", "5"}}).I(3).I(-1).I(0).I(2).D({{"_f", "0"}}).D({{"_f", "3"}}).b}}},
         "vox error: xform node: invalid rotation: 2: 5\n", nullptr},
        {"a key far beyond any place",
         {{"xform", {"nTRN", Content()
                                  .I(2)
                                  .D({})
                                  .I(3)
                                  .I(-1)
                                  .I(0)
                                  .I(2)
                                  .D({{"_f", "0"}})
                                  .D({{"_f", "5"}, {"_t", "0 -99999999 0"}})
                                  .b}}},
         "vox error: xform node: translation out of range: 2: 0 -99999999 0\n",
         [&](const Loaded& l) { EXPECT_EQ(group(l).children[0]->frames[1].transform.t[1], -(1 << 24)); }},
        {"shapes placed at x -30000 and +30000",
         {{"xform", {"nTRN", Content().I(2).D({}).I(3).I(-1).I(0).I(1).D(place(-30000)).b}},
          {"group", {"nGRP", Content().I(1).D({}).I(2).I(2).I(4).b}},
          {"x_far", {"nTRN", Content().I(4).D({}).I(3).I(-1).I(0).I(1).D(place(30000)).b}}},
         "vox error: xform node: moved into the scene's range: 2: -30000 0 0: -999 0 0\n"
         "vox error: xform node: moved into the scene's range: 4: 30000 0 0: 999 0 0\n",
         [&](const Loaded& l) {
             // The model is 2 wide and placed by its middle, so at -999 it reaches from -1000 to
             // -998 and just touches the end of the range. The other one does the same at 999.
             EXPECT_EQ(group(l).children[0]->transform.t[0], -999);
             EXPECT_EQ(group(l).children[1]->transform.t[0], 999);
         }},
        // Values that cannot be read as written: what could be read of
        // them is taken, else their default, and each is said once.
        {"places of two numbers, a decimal, words and four numbers",
         {{"xform", {"nTRN", Content().I(2).D({{"_frm_t", "a b c"}}).I(3).I(-1).I(0).I(3)
                                 .D({{"_f", "0"}, {"_t", "1 2"}})
                                 .D({{"_f", "1"}, {"_t", "1.5 2 3"}})
                                 .D({{"_f", "2"}, {"_t", "1 2 3 4"}})
                                 .b}}},
         "vox error: xform node: value not read as written: 2: _frm_t: a b c\n"
         "vox error: xform node: value not read as written: 2: _t: 1 2\n"
         "vox error: xform node: value not read as written: 2: _t: 1.5 2 3\n"
         "vox error: xform node: value not read as written: 2: _t: 1 2 3 4\n",
         [&](const Loaded& l) {
             const QD_XformNode& x = *group(l).children[0];
             // "_frm_t" holds no numbers, so the node falls back on its first key. That key's "1
             // 2" is one number short and is refused as a whole, which gives 0.
             EXPECT_EQ(x.transform.t[0], 0); // the first key's place, 0 0 0
             ASSERT_EQ(x.frames.size(), 3u);
             // The decimal in "1.5 2 3" makes the whole value unusable, so y is 0 and not 2.
             EXPECT_EQ(x.frames[1].transform.t[1], 0);
             // Of four numbers the first three are taken and the extra one is reported.
             EXPECT_EQ(x.frames[2].transform.t[2], 3);
         }},
        {"a rotation, a flag and a frame that are no numbers",
         {{"xform", {"nTRN", Content().I(2).D({{"_hidden", "yes"}, {"_loop", ""}}).I(3).I(-1).I(0).I(2)
                                 .D({{"_f", "0"}, {"_r", "x"}})
                                 .D({{"_f", "ten"}, {"_t", "0 0 9"}})
                                 .b}}},
         "vox error: xform node: value not read as written: 2: _hidden: yes\n"
         "vox error: xform node: value not read as written: 2: _loop: \n"
         "vox error: xform node: value not read as written: 2: _r: x\n"
         "vox error: xform node: value not read as written: 2: _f: ten\n"
         "vox error: xform node: keys not kept: 2: 1\n",
         [&](const Loaded& l) {
             // The word "ten" gives the second key no frame number of its own, so it falls on
             // frame 0 beside the first key and is not kept. This is why a line about keys follows
             // the line about the value.
             const QD_XformNode& x = *group(l).children[0];
             EXPECT_FALSE(x.hidden);
             EXPECT_FALSE(x.loop);
             EXPECT_EQ(x.transform.rotation, 4u);
         }},
        {"a shape showing a model that is not there",
         {{"shape", {"nSHP", Content().I(3).D({{"_frm_id", "9"}}).I(1).I(0).D({{"_f", "0"}}).b}}},
         "vox error: shape node: value not read as written: 3: _frm_id: 9\n",
         [&](const Loaded& l) { EXPECT_TRUE(shapeModel(*group(l).children[0])); }},
        {"layer colours of a word, beyond 255 and of one number",
         {{"layer", {"LAYR", Content().I(0).D({{"_color", "red"}, {"_hidden", "1 1"}}).I(-1).b}},
          {"layer_b", {"LAYR", Content().I(1).D({{"_color", "300 0 0"}}).I(-1).b}},
          {"layer_c", {"LAYR", Content().I(2).D({{"_color", "7"}}).I(-1).b}}},
         "vox error: layer: value not read as written: 0: _hidden: 1 1\n"
         "vox error: layer: value not read as written: 0: _color: red\n"
         "vox error: layer: value not read as written: 1: _color: 300 0 0\n"
         "vox error: layer: value not read as written: 2: _color: 7\n",
         [](const Loaded& l) {
             // Channels that cannot be read become 0 while alpha is 255, so "red" ends as black
             // and a lone 7 as 7, 0, 0. A hidden value of "1 1" gives the first of its numbers.
             EXPECT_EQ(l.scene->layers[0]->colour, LRV_RGBA8(0, 0, 0, 255));
             EXPECT_EQ(l.scene->layers[0]->hidden, 1);
             EXPECT_EQ(l.scene->layers[1]->colour, LRV_RGBA8(255, 0, 0, 255));
             EXPECT_EQ(l.scene->layers[2]->colour, LRV_RGBA8(7, 0, 0, 255));
         }},
        {"an animation range past 360, last before first",
         {{"meta", {"META", Content().D({{"_anim_range", "400 5"}, {"_source_stamp", "soon"}}).b}}},
         "vox error: META: value not read as written: _anim_range: 400 5\n"
         "vox error: META: value not read as written: _source_stamp: soon\n",
         [](const Loaded& l) {
             // 400 is lowered to 360 and the two ends are then put in order, which makes "400 5"
             // the range from 5 to 360.
             EXPECT_EQ(l.state.animFirst, 5);
             EXPECT_EQ(l.state.animLast, 360);
             EXPECT_FALSE(l.state.sourceStamp);
         }},
        {"the root described twice, on layer 0, then on none",
         {{"root", {"nTRN", Content().I(0).D({}).I(1).I(-1).I(0).I(1).D({}).b}},
          {"root_again", {"nTRN", Content().I(0).D({}).I(1).I(-1).I(-1).I(1).D({}).b}}},
         "vox error: node: described twice: 0\n", [](const Loaded& l) { EXPECT_EQ(l.scene->root->layer, nullptr); }},
        {"a node described twice, on a layer, then on none",
         {{"xform_again", {"nTRN", Content().I(2).D({}).I(3).I(-1).I(-1).I(1).D({}).b}}},
         "vox error: node: described twice: 2\n",
         [&](const Loaded& l) {
             // As with a layer, the later chunk counts alone. Layer, name and place all come from
             // it, although it sets none of them.
             EXPECT_EQ(group(l).children[0]->layer, nullptr);
             EXPECT_EQ(group(l).children[0]->name, ""); // "leaf" was the earlier one's
             EXPECT_EQ(group(l).children[0]->transform.t[0], 0);
         }},
    };
    for (const auto& c : cases) {
        // Most of the cases are about what changes on the way in; the save below shows that the
        // change is made once and for all.
        const Loaded l = LoadWithParts(c, "changed.vox");
        if (!l.scene)
            continue;
        // What was kept is what a save writes: it reads back without a fault.
        const std::string back = TempPath("changed_back.vox");
        ASSERT_TRUE(WriteVoxFile(back, *l.scene, l.state, -1)) << c.name;
        testing::internal::CaptureStdout();
        // A new state and report, so that nothing from the first load can stand in for a value the
        // second one fails to read.
        QD_VoxEditorState state;
        QD_VoxReadReport report;
        // Silence here means that the repaired values are inside the limits the reader applies. A
        // value brought only part of the way would be reported again on each load.
        EXPECT_TRUE(ReadVoxFile(back, -1, state, &report)) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_TRUE(report.faults.Empty()) << c.name;
    }
}

// A slot's camera is the last chunk given for it, whole: the keys of an
// earlier chunk of the slot are never mixed into it.
TEST(VoxReader, ACameraSlotGivenTwiceKeepsTheLaterWhole)
{
    // The first chunk has a key, "_fov", that the second lacks. If the two were merged it would
    // turn up in the result. The third chunk names slot -1, which does not exist.
    auto parts = BaseParts();
    parts["cam_a"] = {"rCAM", Content().I(3).D({{"_mode", "pers"}, {"_fov", "30"}}).b};
    parts["cam_b"] = {"rCAM", Content().I(3).D({{"_mode", "orth"}}).b};
    parts["cam_c"] = {"rCAM", Content().I(-1).D({{"_mode", "orth"}}).b};
    const std::string path = TempPath("cameras.vox");
    WriteFileBytes(path, BuildFile(Assemble(parts)));
    QD_VoxEditorState state;
    std::vector<std::pair<int, LRV_Dict>> loaded;
    // Records each call instead of setting a camera. The file is read here without the Load helper
    // because the callback has to be in the state before reading starts.
    state.loadCamera = [&](int slot, const LRV_Dict& d, std::vector<std::string>&) { loaded.emplace_back(slot, d); };
    QD_VoxReadReport report;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ReadVoxFile(path, -1, state, &report));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "vox error: camera: slot given twice: 3\nvox error: camera: invalid slot: -1\n");
    // A single call for two chunks of slot 3 shows that the cameras are handed over only when the
    // later chunk is known. The one with the invalid slot is not handed over at all.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].first, 3);
    // Compared as a whole dictionary, so a key left from the first chunk would be noticed.
    EXPECT_EQ(loaded[0].second, (LRV_Dict{{"_mode", "orth"}}));
    EXPECT_EQ(report.faults.Count(), 2u);
}

// The notice of a damaged file says what is wrong in plain words, the
// reader's text after it, and how many more faults there are.
TEST(VoxReader, FaultsInTheUsersWords)
{
    // The reader's line gives the chunk's offset and content size, then where it would end and how
    // long the file is: 83 + 12 + 32076 = 32171, more than 28000. Only the last two numbers reach
    // the user, with separators.
    EXPECT_EQ(VoxFaultInWords("XIFF: incorrect file size : XYZI: 83 32076 : 32171 > 28000"),
              "the file ends at byte 28,000 of 32,171 (cut short)");
    EXPECT_EQ(VoxFaultInWords("vox error: group node: invalid xform node: 1: 99"),
              "a group lists a child that is no node");
    EXPECT_EQ(VoxFaultInWords("vox error: model: voxels outside its size: 0: 2"),
              "a model holds voxels outside its size");
    // Text that matches no known form gets a general sentence, so a new kind of fault is never
    // shown as nothing.
    EXPECT_EQ(VoxFaultInWords("something else"), "a part of the file could not be read");
    // Each kind of number that is out of its range in its own words.
    EXPECT_EQ(VoxFaultInWords("vox error: material: invalid index: 0"), "a material has a number outside 1 to 256");
    EXPECT_EQ(VoxFaultInWords("vox error: camera: invalid slot: -1"), "a camera has a slot that is not one of the ten");
    // The notes and the palette keep different copies, the later and the first, and the two
    // sentences must say so. They go with the cases of doubled chunks in the test of what the
    // reader changes.
    EXPECT_EQ(VoxFaultInWords("vox error: chunk given twice: NOTE"),
              "the notes are given twice; only the later ones are kept");
    EXPECT_EQ(VoxFaultInWords("vox error: chunk given twice: RGBA"),
              "the palette's colours are given twice; only the first ones are kept");
    EXPECT_EQ(VoxFaultInWords("vox error: xform node: moved into the scene's range: 2: -30000 0 0: -999 0 0"),
              "a node lies beyond the scene's range of -1,000 to 1,000 and is moved inside it");
    // What the main chunk says of the file, and sizes that lie.
    EXPECT_EQ(VoxFaultInWords("vox error: main chunk: zero bytes after it: 25860 < 268461316"),
              "the file holds 268,435,456 zero bytes after its scene (an unfinished save?)");
    EXPECT_EQ(VoxFaultInWords("vox error: main chunk: bytes after it: 20 < 25860"),
              "the file's main chunk ends at byte 20 of 25,860 (the chunks after it are read)");
    EXPECT_EQ(VoxFaultInWords("vox error: main chunk: past the end of the file: 25860 > 1000"),
              "the file ends at byte 1,000 of 25,860 (cut short)");
    EXPECT_EQ(VoxFaultInWords("vox error: main chunk: chunks in its own content: 25840"),
              "the file's main chunk holds its chunks as its own content (its two sizes swapped?); they are read");
    EXPECT_EQ(VoxFaultInWords("vox error: main chunk: own content not read: 10 of 25840"),
              "the file's main chunk holds 10 bytes of its own that are no chunks, which are not read");
    EXPECT_EQ(VoxFaultInWords("vox error: main chunk: ends inside a chunk: RGBA: 578 : 1000"),
              "the file's main chunk ends inside one of its chunks (its size is wrong); the chunks are read to the "
              "end of the file");
    EXPECT_EQ(VoxFaultInWords("vox error: chunk: children past the end: SIZE: 20 100000 : 100044 > 285"),
              "a chunk says it holds more than there is");
    EXPECT_EQ(VoxFaultInWords("vox error: file: holds no chunk"), "the file holds nothing after its header");
    EXPECT_EQ(VoxFaultInWords("vox error: model: negative voxel count: 0: -1"),
              "a model gives a negative number of voxels (none are read)");
    EXPECT_EQ(VoxFaultInWords("XIFF: a dictionary gives a negative pair count : META: 20 -1"),
              "a chunk gives its values a negative count (they are not read)");
    // A value not taken names its owner as the user knows it: by its name
    // where it has one, else by its id.
    const std::pair<const char*, const char*> values[] = {
        {"vox error: layer: value not read as written: 0: _color: red", "layer 0 has a value"},
        {"vox error: layer: value not read as written: 0 \"walls\": _color: red", "the layer \"walls\" has a value"},
        {"vox error: xform node: value not read as written: 2 \"chimney\": _t: 1 2",
         "the node \"chimney\" has a value"},
        {"vox error: xform node: value not read as written: 12: _t: 1 2", "node 12 has a value"},
        {"vox error: xform node: value not read as written: 2 \"a: b\\x22 c\": _t: 1 2",
         "the node \"a: b\" c\" has a value"},
        {"vox error: layer: value not read as written: 1 \"\\xE2\\x82\\xAC\\x01\": _color: red",
         "the layer \"\\xE2\\x82\\xAC\\x01\" has a value"},
        {"vox error: layer: value not read as written: 1 \"caf\\xC3\\xA9 \\xE2\\x82\\xAC\": _color: red",
         "the layer \"caf\xC3\xA9 \xE2\x82\xAC\" has a value"},
        {"vox error: layer: value not read as written: 1 \"\\xC3\": _color: red", "the layer \"\\xC3\" has a value"},
        {"vox error: shape node: value not read as written: 3: _frm_id: 9", "the shape of node 3 has a value"},
        {"vox error: META: value not read as written: _anim_range: 400 5", "the file's settings hold a value"},
        {"vox error: material: value not read as written: 7: _rough: abc", "material 7 has a value"},
        {"vox error: camera: value not read as written: 0: _mode: bogus", "camera 0 has a value"},
        {"vox error: render settings: value not read as written: \"_bounce\": _diffuse: x7",
         "the render settings hold a value"},
    };
    // Names arrive with their special bytes escaped. An escaped quote and bytes that form proper
    // characters are turned back, as in "caf\xC3\xA9". A name with a control byte or a broken
    // sequence is left escaped as a whole, so the notice can always be displayed.
    for (const auto& [fault, words] : values)
        EXPECT_EQ(VoxFaultInWords(fault),
                  std::string(words) + " that cannot be read as written (it takes what could be read, or its default)");
    EXPECT_EQ(VoxFaultInWords("vox error: xform node: number out of range: 4 \"door\": _hidden: 0x100000000"),
              "the node \"door\" has a number too large to be read (it takes its default)");
    EXPECT_EQ(VoxFaultInWords("vox error: layer: number out of range: 1: _hidden: -2147483649"),
              "layer 1 has a number too large to be read (it takes its default)");
    // No faults give an empty text, not a sentence saying that all is well.
    LRV_FaultList faults;
    EXPECT_EQ(VoxFaultsInWords(faults), "");
    faults.Add("vox error: model: not shown by any shape: 1");
    EXPECT_EQ(VoxFaultsInWords(faults),
              "a model is shown by no shape: \"vox error: model: not shown by any shape: 1\"");
    faults.Add("vox error: node: described twice: 2");
    EXPECT_EQ(VoxFaultsInWords(faults),
              "a model is shown by no shape: \"vox error: model: not shown by any shape: 1\", and 1 more fault");
    // Faults that were counted but not kept are added to those kept beyond the first: 1233 and the
    // one already in the list make 1,234.
    faults.more = 1233;
    EXPECT_EQ(VoxFaultsInWords(faults), "a model is shown by no shape: \"vox error: model: not shown by any shape: 1\", "
                                        "and 1,234 more faults");
    // What the main chunk says of the file leads: it explains the others.
    LRV_FaultList tail;
    // The fault of the main chunk is added second and must still be the one quoted. The bytes are
    // again a difference, 1084 - 60 = 1024.
    tail.Add("XIFF: failed to read chunk info");
    tail.Add("vox error: main chunk: zero bytes after it: 60 < 1084");
    EXPECT_EQ(VoxFaultsInWords(tail), "the file holds 1,024 zero bytes after its scene (an unfinished save?): "
                                      "\"vox error: main chunk: zero bytes after it: 60 < 1084\", and 1 more fault");
}

// A badly damaged file could give a fault for every node. Only the first sixteen are kept and
// printed, the others are counted, and both the count and the last printed line must be right.
TEST(VoxReader, FaultsBeyondTheFirstSixteenAreCounted)
{
    // A group listing 40 children that are no nodes: 40 faults, 16 of them
    // kept and printed.
    auto parts = BaseParts();
    Content group;
    // The count of 41 covers the good child 2 and the 40 ids that follow it. With a lower count
    // the rest would be reported as bytes left over instead.
    group.I(1).D({}).I(41).I(2);
    for (int id = 100; id < 140; ++id)
        group.I(id);
    parts["group"] = {"nGRP", group.b};
    Loaded l = Load(BuildFile(Assemble(parts)), "faults.vox");
    ASSERT_TRUE(l.scene);
    std::string expected;
    for (int id = 100; id < 116; ++id)
        expected += "vox error: group node: invalid xform node: 1: " + std::to_string(id) + "\n";
    // 40 faults less the 16 printed leave 24 for the closing line. That line is not a fault
    // itself, so the total stays at 40.
    EXPECT_EQ(l.out, expected + "[Error] and 24 more faults\n");
    EXPECT_EQ(l.report.faults.Count(), 40u);
    EXPECT_EQ(l.report.faults.kept.back(), "vox error: group node: invalid xform node: 1: 115");
    // The good child was listed first and survives the forty bad ones.
    EXPECT_EQ(RootGroup(*l.scene).children.size(), 1u);
}

// The scene is what the main chunk holds, as other programs read it: what
// follows it (zeros a save cut short left, a chunk of a model) is one
// fault and is not read; a children size that reaches past the end is one
// fault, however many chunks give one; the scene is read whole either way.
// The chunk list holds every chunk to the end of the file; what it lets
// through that a scene file is not is said, each once, and the scene is read
// as far as the chunks hold it: the main chunk's own content when that is
// chunks, what follows the main chunk, zeros, sizes that lie.
TEST(VoxReader, WhatTheChunkListLetsThroughIsSaid)
{
    // The intact file from which the damaged ones are made. Its length appears in many expected
    // lines, so it is measured here and not written as a number.
    const Bytes base = BuildFile(Assemble(BaseParts()));
    const long long end = static_cast<long long>(base.size());
    const std::string e = std::to_string(end);
    // Adds bytes without touching the main chunk's sizes, so they lie outside what the main chunk
    // claims.
    auto withTail = [&](const Bytes& tail) {
        Bytes f = base;
        f.insert(f.end(), tail.begin(), tail.end());
        return f;
    };
    // Replaces both sizes of the main chunk. They stand at bytes 12 and 16, behind the 8 bytes of
    // the file header and the 4 of the chunk's id. The rest of the file is left alone.
    auto withMain = [&](int32_t own, int32_t children) {
        Bytes f = base;
        std::memcpy(f.data() + 12, &own, 4);
        std::memcpy(f.data() + 16, &children, 4);
        return f;
    };
    Bytes model; // a second model's SIZE and XYZI, as chunks
    for (const Chunk& c : {Chunk{"SIZE", Content().I(2).I(2).I(2).b}, Chunk{"XYZI", Content().I(1).Voxel(0, 0, 0, 5).b}}) {
        Content h;
        // Writes a chunk by hand: id, own size, a children size of 0, then the content. BuildFile
        // cannot be used, as it makes a whole file with its own header.
        h.Raw(Bytes(c.id.begin(), c.id.end())).I(int32_t(c.content.size())).I(0).Raw(c.content);
        model.insert(model.end(), h.b.begin(), h.b.end());
    }
    // Every chunk of the base file claims 100,000 bytes of children.
    Bytes lying = base;
    // Moves on by the own size only, since the children size has just been made false. Following
    // it would lead out of the buffer after the first chunk.
    for (size_t at = 20; at + 12 <= lying.size();) {
        const int32_t children = 100000;
        std::memcpy(lying.data() + at + 8, &children, 4);
        int32_t own = 0;
        std::memcpy(&own, lying.data() + at + 4, 4);
        at += 12 + size_t(own);
    }
    // Ten bytes of the main chunk's own content that are no chunk.
    Bytes ownBytes = withMain(10, int32_t(end - 20));
    // The ten bytes go to byte 20, where the main chunk's own content begins, and its own size
    // says 10 to match. All the scene's chunks move up by ten.
    ownBytes.insert(ownBytes.begin() + 20, 10, 0xff);
    // Two zero chunks inside the scene, after the first SIZE.
    Bytes zerosInside = withMain(0, int32_t(end - 20 + 24));
    // Byte 44 is the end of the first SIZE chunk: 20 + 12 + 12. The 24 bytes are two empty chunk
    // headers of 12, and the children size was raised by the same amount so that the main chunk
    // still ends with the file.
    zerosInside.insert(zerosInside.begin() + 44, 24, 0);
    // Taken from the untouched file, for the case in which the main chunk ends 8 bytes early and
    // so in the middle of the layer chunk.
    const long long layr = ChunkOffset(base, "LAYR");
    struct Case {
        const char* name;
        Bytes file;
        std::string expected;
        // Two for the file with a second model, none for the bare header and one elsewhere. It
        // guards against losing the scene as well as against reading it twice.
        size_t shapes; // below the root
    };
    // Zeros read as chunks of 12 bytes. 16 MiB leave 4 bytes over at the end, which gives the
    // extra line about chunk info, while 1200 are exactly 100 chunks and give none. In the file of
    // false children sizes the reported end is 20 + 12 + 12 + 100000 = 100044, and only the first
    // chunk is named.
    const std::vector<Case> cases = {
        {"16 MiB of zeros after the scene", withTail(Bytes(16 << 20, 0)),
         "[Error] XIFF: failed to read chunk info\nvox error: main chunk: zero bytes after it: " + e + " < " +
             std::to_string(end + (16 << 20)) + "\n",
         1},
        {"zeros of whole chunks after the scene", withTail(Bytes(1200, 0)),
         "vox error: main chunk: zero bytes after it: " + e + " < " + std::to_string(end + 1200) + "\n", 1},
        {"a model after the scene", withTail(model),
         "vox error: main chunk: bytes after it: " + e + " < " + std::to_string(end + static_cast<long long>(model.size())) +
             "\nvox error: model: not shown by any shape: 1\n",
         2},
        {"every chunk claiming children past the end", lying,
         "vox error: chunk: children past the end: SIZE: 20 100000 : 100044 > " + e + "\n", 1},
        {"the main chunk's two sizes swapped", withMain(int32_t(end - 20), 0),
         "vox error: main chunk: chunks in its own content: " + std::to_string(end - 20) + "\n", 1},
        {"the main chunk's own size past the end", withMain(0x7fffffff, 0),
         "[Error] XIFF: incorrect file size : MAIN: 8 2147483647 : 2147483667 > " + e +
             "\n\nvox error: main chunk: chunks in its own content: 2147483647\n",
         1},
        {"the main chunk's two sizes 0", withMain(0, 0), "vox error: main chunk: bytes after it: 20 < " + e + "\n", 1},
        {"the main chunk's own bytes", ownBytes, "vox error: main chunk: own content not read: 10 of 10\n", 1},
        {"a negative main chunk", withMain(0, -1), "vox error: main chunk: invalid children size: -1\n", 1},
        {"a main chunk past the end", withMain(0, int32_t(end - 20 + 100)),
         "vox error: main chunk: past the end of the file: " + std::to_string(end + 100) + " > " + e + "\n", 1},
        {"a main chunk ending inside a chunk", withMain(0, int32_t(end - 20 - 8)),
         "vox error: main chunk: ends inside a chunk: LAYR: " + std::to_string(layr) + " : " + std::to_string(end - 8) +
             "\n",
         1},
        {"zeros inside the scene", zerosInside, "vox error: zero bytes where a chunk begins: 44\n", 1},
        {"the header alone", Bytes(base.begin(), base.begin() + 8), "vox error: file: holds no chunk\n", 0},
    };
    for (const auto& c : cases) {
        const Loaded l = Load(c.file, "followed.vox");
        ASSERT_TRUE(l.scene) << c.name;
        EXPECT_EQ(l.out, c.expected) << c.name;
        // One fault a line (the cut chunk's line is followed by an empty one).
        size_t lines = 0;
        // Counts a line break only if some text stands before it. The text for an own size past
        // the end has three breaks but two faults, because its first line is followed by an empty
        // one.
        for (size_t at = 0; at < c.expected.size(); ++at)
            lines += c.expected[at] == '\n' && at > 0 && c.expected[at - 1] != '\n';
        EXPECT_EQ(l.report.faults.Count(), lines) << c.name;
        ExpectUsable(*l.scene);
        ASSERT_EQ(RootGroup(*l.scene).children.size(), c.shapes) << c.name;
        // The bare header has no scene to compare, and reading its first child would go past the
        // end of an empty list.
        if (c.shapes > 0) {
            // The base scene whole.
            EXPECT_EQ(RootGroup(*l.scene).children[0]->name, "leaf") << c.name;
            EXPECT_EQ(l.scene->layers[0]->name, "base") << c.name;
        }
    }
}

// However a scene file is cut or whatever its counts claim, loading gives a usable scene. Only a
// file that is not a scene at all gives none.
TEST(VoxReader, TruncatedAndLyingFilesNeverFail)
{
    Bytes file = BuildFile(Assemble(BaseParts()));
    // Every truncation of a valid file loads into a usable scene.
    for (size_t n = 8; n < file.size(); ++n) {
        // Starts at 8 bytes, the bare header, and goes up to one byte short of the whole, so that
        // the cut falls at every place inside headers, counts, strings and values. What is printed
        // differs with the place and is not compared.
        Loaded l = Load(Bytes(file.begin(), file.begin() + static_cast<long>(n)), "cut.vox");
        ASSERT_TRUE(l.scene) << n;
        ExpectUsable(*l.scene);
    }
    // Counts and lengths that claim more than the chunk holds.
    auto parts = BaseParts();
    // The frame count is the largest int while one frame follows. Trusting it would mean a huge
    // allocation or reading beyond the chunk; the one frame has to be read and the count reported.
    parts["xform"] = {"nTRN", Content().I(2).D({}).I(3).I(-1).I(0).I(0x7fffffff).D({{"_t", "1 1 1"}}).b};
    parts["shape"] = {"nSHP", Content().I(3).D({}).I(0x7fffffff).I(0).D({}).b};
    // Both the number of pairs and the length of the value are far larger than the chunk. The key
    // "_name" is whole but its value is not, so the layer must end with no name rather than a part
    // of one.
    parts["layer"] = {"LAYR", Content().I(0).I(0x40000000).S("_name").I(0x7ffffff0).b};
    const Bytes lying = BuildFile(Assemble(parts));
    Loaded l = Load(lying, "lying.vox");
    ASSERT_TRUE(l.scene);
    EXPECT_EQ(l.out, "vox error: xform node: invalid frame count: 2: 2147483647\n"
                     "vox error: shape node: invalid frame count: 3: 2147483647\n"
                     "[Error] XIFF: chunk content does not read whole : LAYR: " +
                         std::to_string(ChunkOffset(lying, "LAYR")) + "\n");
    ExpectUsable(*l.scene);
    // Shows that the false count did not cost the frame behind it: its translation of 1 1 1 was
    // used.
    EXPECT_EQ(RootGroup(*l.scene).children[0]->transform.t[1], 1); // the frame that was there
    EXPECT_EQ(l.scene->layers[0]->name, "");

    // Not a scene file at all, and no raw volume either.
    Loaded junk = Load(Bytes{'J', 'U', 'N', 'K', 1, 2, 3, 4, 5}, "junk.vox");
    EXPECT_FALSE(junk.scene);
}

// Values of the editor's chunks that their readers do not take (a material,
// a camera, a render settings block) are faults of the file as a node's are:
// each said once, naming its owner and the key.
TEST(VoxReader, ValuesOfMaterialsCamerasAndRenderSettingsNotTakenAreSaid)
{
    // The three materials cover a bad number, a bad type beside a good number, and a value with a
    // hexadecimal number and a comment behind it, which is accepted. The third must not be
    // reported.
    auto parts = BaseParts();
    parts["matl_7"] = {"MATL", Content().I(7).D({{"_rough", "abc"}}).b};
    parts["matl_8"] = {"MATL", Content().I(8).D({{"_type", "_bogus"}, {"_rough", "0.5"}}).b};
    parts["matl_9"] = {"MATL", Content().I(9).D({{"_type", "_metal"}, {"_rough", "0x1 // one"}}).b};
    parts["robj"] = {"rOBJ", Content().D({{"_type", "_bounce"}, {"_diffuse", "x7"}}).b};
    parts["rcam"] = {"rCAM", Content().I(2).D({{"_mode", "bogus"}, {"_radius", "abc"}}).b};
    const std::string path = TempPath("extras.vox");
    WriteFileBytes(path, BuildFile(Assemble(parts)));
    QD_VoxEditorState state;
    // Cameras are read by the owner of the state, so the reader cannot know which values were
    // usable. The callback hands back the keys it did not take, and the reader makes the lines
    // from them by adding the slot and the value.
    state.loadCamera = [](int, const LRV_Dict& d, std::vector<std::string>& notTaken) {
        for (const auto& [key, value] : d)
            if (value == "bogus" || value == "abc")
                notTaken.push_back(key);
    };
    // Names one key without looking at the dictionary. That is enough to show that the reader
    // finds the value "x7" itself and names the block by its type.
    state.readRenderSettings = [](const LRV_Dict&, std::vector<std::string>& notTaken) {
        notTaken.push_back("_diffuse");
    };
    QD_VoxReadReport report;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ReadVoxFile(path, -1, state, &report));
    const std::string out = testing::internal::GetCapturedStdout();
    // Each line is looked for on its own, so the order among materials, cameras and settings is
    // left open. The count of 5 below makes sure that no further fault was recorded.
    for (const char* line : {"vox error: material: value not read as written: 7: _rough: abc\n",
                             "vox error: material: value not read as written: 8: _type: _bogus\n",
                             "vox error: render settings: value not read as written: \"_bounce\": _diffuse: x7\n",
                             "vox error: camera: value not read as written: 2: _mode: bogus\n",
                             "vox error: camera: value not read as written: 2: _radius: abc\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    EXPECT_EQ(out.find("material: value not read as written: 9"), std::string::npos) << out;
    EXPECT_EQ(report.faults.Count(), 5u) << out;
    ASSERT_TRUE(state.materials);
    // The unknown type falls back to 0, while the roughness of the same material is still taken.
    // One bad value does not spoil the others.
    EXPECT_EQ((*state.materials)[8].type, 0);
    EXPECT_EQ((*state.materials)[8].params[kMtlRough], 0.5f);
    // "0x1 // one" is read as 1: the hexadecimal form is understood and the text behind it is
    // passed over.
    EXPECT_EQ((*state.materials)[9].params[kMtlRough], 1.0f);
}
