/*
 * Checks key frame evaluation on bare nodes, then the document that keeps a scene, the path of
 * open nodes and the current frame. In the document tests a scene is opened first, then nodes are
 * often edited directly and NotifyChanged is told what kind of change it was; that call widens the
 * flags, repairs the path if the structure changed, and broadcasts. An event log created after the
 * opening sees just the events of the step under test.
 */
#include "editor/scene_document.h"

#include "editor/keyframe_eval.h"
#include "editor_fixture.h"
#include "scene/layer.h"
#include "scene/palette.h"

#include <gtest/gtest.h>

namespace {

TEST(DocChange, Widening)
{
    // Widening keeps the given bits and adds the ones they imply: 0x20 gains 0x14 and becomes
    // 0x34, 0x80 gains 0x10 and becomes 0x90. No change stays no change.
    const struct {
        int in, out;
    } cases[] = {{0x100, 0x1fd}, {0x1, 0x3d}, {0x20, 0x34}, {0x80, 0x90}, {0x8, 0x18}, {0x4, 0x14}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(QD_DocChange::Widen(c.in), c.out) << std::hex << c.in;
}

QD_XformKey Key(int frame, int x, uint32_t rotation = QD_PackedTransform::kIdentityRotation)
{
    QD_XformKey k;
    k.frame = frame;
    k.transform.t[0] = x;
    k.transform.rotation = rotation;
    return k;
}

TEST(KeyframeEval, TransformKeys)
{
    QD_XformNode node;
    // Position is interpolated, but rotation holds the earlier key's value until the next key is
    // reached: frame 9 gives x 9 with rotation 4, the identity. Without looping, frame 15 stays at
    // the last key. With looping the span counts both end frames, 10 - 0 + 1 = 11, so frame 15
    // becomes 4 and frame -1 becomes 10.
    node.frames = {Key(0, 0), Key(10, 10, 5)};
    const struct {
        int frame;
        bool loop;
        int x;
        uint32_t rotation;
    } cases[] = {
        {5, false, 5, 4},   {3, false, 3, 4},  {0, false, 0, 4},  {15, false, 10, 5},
        {10, false, 10, 5}, {15, true, 4, 4},  {-1, true, 10, 5}, {9, false, 9, 4},
    };
    for (const auto& c : cases) {
        node.loop = c.loop;
        QD_PackedTransform v;
        ASSERT_TRUE(EvaluateXformKeys(node, c.frame, &v));
        EXPECT_EQ(v.t[0], c.x) << c.frame << (c.loop ? " loop" : "");
        EXPECT_EQ(v.rotation, c.rotation) << c.frame;
    }
    node.frames = {Key(5, 2), Key(10, 7)};
    node.loop = false;
    QD_PackedTransform v;
    ASSERT_TRUE(EvaluateXformKeys(node, 2, &v));
    EXPECT_EQ(v.t[0], 2); // before the first key: the first key

    node.frames.clear();
    EXPECT_FALSE(EvaluateXformKeys(node, 2, &v));
}

TEST(KeyframeEval, RoundsHalfUp)
{
    // Halves go upwards on both sides of zero, as floor(x + 0.5) does; rounding away from zero
    // would give -1 in the second case.
    QD_XformNode node;
    node.frames = {Key(0, 0), Key(4, 1)};
    QD_PackedTransform v;
    ASSERT_TRUE(EvaluateXformKeys(node, 2, &v));
    EXPECT_EQ(v.t[0], 1); // 0.5 rounds up
    node.frames = {Key(0, 0), Key(4, -1)};
    ASSERT_TRUE(EvaluateXformKeys(node, 2, &v));
    EXPECT_EQ(v.t[0], 0); // -0.5 rounds up to 0
}

TEST(KeyframeEval, TwoKeysOnOneFrameGiveTheEarlierKey)
{
    // A damaged file can carry two keys for one frame; no division by zero.
    QD_XformNode node;
    // Frame 2 lies before all keys, so the first one listed for frame 3 answers with 0, not its
    // twin with 50.
    node.frames = {Key(3, 0), Key(3, 50), Key(10, 70)};
    QD_PackedTransform v;
    ASSERT_TRUE(EvaluateXformKeys(node, 2, &v));
    EXPECT_EQ(v.t[0], 0);
}

TEST(KeyframeEval, ShapeKeys)
{
    QD_ShapeNode shape;
    auto a = MakeModel(LRV_Vec3i(1, 1, 1), {});
    auto b = MakeModel(LRV_Vec3i(1, 1, 1), {});
    shape.frames.resize(2);
    shape.frames[0].frame = 2;
    shape.frames[0].model = a;
    shape.frames[1].frame = 6;
    shape.frames[1].model = b;
    // Models are not blended: each key holds until the next one's frame, so frame 5 still gives a.
    // The comparison is by pointer, which tells the two empty models apart.
    EXPECT_EQ(EvaluateShapeKeys(shape, 0), a);
    EXPECT_EQ(EvaluateShapeKeys(shape, 5), a);
    EXPECT_EQ(EvaluateShapeKeys(shape, 6), b);
    EXPECT_EQ(EvaluateShapeKeys(shape, 100), b);
    shape.loop = true; // span 5: frame 7 is frame 2
    EXPECT_EQ(EvaluateShapeKeys(shape, 7), a);
}

class DocumentTest : public EditorTest {};

TEST_F(DocumentTest, NotifyWithNothingStillBroadcasts)
{
    EventLog log;
    Doc().NotifyChanged(0);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0], std::make_pair(int(QD_EventKind::Node), 0));
}

TEST_F(DocumentTest, NewSceneBroadcastsInOrder)
{
    EventLog log;
    Doc().NotifyChanged(QD_DocChange::NewScene);
    // The whole log is compared, so an extra, missing or reordered event fails. The Node event
    // comes last and carries the widened flags.
    const std::vector<std::pair<int, int>> expected = {
        {QD_EventKind::Model, 0x41}, {QD_EventKind::Palette, -1}, {QD_EventKind::Palette, -3},
        {QD_EventKind::PathTrace, 1}, {QD_EventKind::Node, 0x1fd}};
    EXPECT_EQ(log.events, expected);
}

TEST_F(DocumentTest, SetSceneOpensALoneModel)
{
    auto shape = MakeShape(MakeModel(LRV_Vec3i(3, 3, 3), {LRV_Vec3i(1, 1, 1)}));
    auto scene = MakeScene({shape});
    // Moved off the origin so that the reset of the root's transform on opening can be seen.
    scene->root->transform.t[0] = 9;
    Open(scene);
    EXPECT_TRUE(scene->palette);
    EXPECT_TRUE(IsIdentity(scene->root->transform));
    ASSERT_EQ(Doc().m_path.size(), 2u);
    EXPECT_EQ(Doc().m_path[1], shape);
    EXPECT_TRUE(shape->selected);
    EXPECT_TRUE(Editor().IsOpen());
    EXPECT_EQ(Doc().m_layer, scene->layers.front());
    EXPECT_EQ(Doc().m_frame, 0);
}

TEST_F(DocumentTest, SetSceneWithoutRootGetsAnEmptyOne)
{
    auto scene = std::make_shared<QD_Scene>();
    Open(scene);
    ASSERT_TRUE(scene->root);
    ASSERT_EQ(Doc().m_path.size(), 1u);
    EXPECT_TRUE(IsGroupNode(scene->root->child.get()));
}

TEST_F(DocumentTest, StructureChangeCutsThePath)
{
    auto inner = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {LRV_Vec3i(0, 0, 0)}));
    auto group = MakeGroup({inner});
    auto other = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {}));
    Open(MakeScene({group, other}));
    Doc().SetPath({Doc().m_path[0], group, inner});
    ASSERT_TRUE(Editor().IsOpen());

    // The group leaves the root: the path ends at the root again.
    GroupOf(Doc().m_path[0]).SetChildren({other});
    // Changing the children does not touch the path; this call finds that the group is no longer
    // under the root and cuts the path there, which also closes the model editor.
    Doc().NotifyChanged(QD_DocChange::Structure);
    ASSERT_EQ(Doc().m_path.size(), 1u);
    EXPECT_FALSE(Editor().IsOpen());
}

TEST_F(DocumentTest, VisibilityChangeDoesNotRepairThePath)
{
    auto inner = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {}));
    auto group = MakeGroup({inner});
    Open(MakeScene({group, MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {}))}));
    Doc().SetPath({Doc().m_path[0], group});
    // This leaves the same kind of stale path as in the test above, but a visibility change must
    // not cut it, so both entries remain.
    GroupOf(Doc().m_path[0]).SetChildren({});
    EventLog log;
    Doc().NotifyChanged(QD_DocChange::Visibility);
    EXPECT_EQ(Doc().m_path.size(), 2u);
    EXPECT_EQ(log.Count(QD_EventKind::Node, 0x34), 1);
}

TEST_F(DocumentTest, SharedGroupIsRecordedOnce)
{
    auto a = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {}));
    auto b = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {}));
    auto shared = NewGroupNode();
    shared->SetChildren({a, b});
    auto x1 = MakeXformNode(QD_Transform(), shared);
    auto x2 = MakeXformNode(QD_Transform(), shared);
    // Both transforms lead to one group, so a walk without a check for visited nodes would record
    // a and b twice, giving 7 entries instead of 5. Saving also leaves each node's id equal to its
    // index in m_xforms.
    Open(MakeScene({x1, x2}));
    QD_DocumentState s;
    Doc().SaveState(s);
    // root, x1, x2, a, b
    EXPECT_EQ(s.m_xforms.size(), 5u);
    EXPECT_EQ(s.m_models.size(), 2u);
    for (size_t i = 0; i < s.m_xforms.size(); ++i)
        EXPECT_EQ(s.m_xforms[i].node->id, int(i));
}

TEST_F(DocumentTest, RestoreElsewhereReportsFalseButRestoresEverything)
{
    auto n = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {}));
    auto m = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {}));
    Open(MakeScene({n, m}));
    QD_DocumentState s;
    Doc().SaveState(s);
    EXPECT_TRUE(s.SameTarget(s));

    n->transform.t[2] = 12;
    n->selected = true;
    Doc().SetFrame(7, false);
    // The result says whether the document already stood at the saved target, not whether
    // restoring worked. That is why the second call, made after everything is back, returns true.
    EXPECT_FALSE(Doc().RestoreState(s));
    EXPECT_EQ(Doc().m_frame, 0);
    EXPECT_EQ(n->transform.t[2], 0);
    EXPECT_FALSE(n->selected);
    EXPECT_TRUE(Doc().RestoreState(s));
}

TEST_F(DocumentTest, FrameChangeEvaluatesKeysAndMarksStructure)
{
    auto n = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {}));
    n->frames = {Key(0, 0), Key(10, 10)};
    auto m = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {}));
    Open(MakeScene({n, m}));
    EventLog log;
    Doc().SetFrame(5, false);
    EXPECT_EQ(n->transform.t[0], 5);
    EXPECT_EQ(log.Count(QD_EventKind::Node, QD_DocChange::Widen(0x81)), 1);

    log.Clear();
    Doc().SetFrame(5, false); // unchanged, not forced: nothing at all
    EXPECT_TRUE(log.events.empty());
    // Frames past the end are clamped: 400 becomes 360.
    Doc().SetFrame(400, false);
    EXPECT_EQ(Doc().m_frame, 360);
}

TEST_F(DocumentTest, UnrecordedFrames)
{
    auto child = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {}));
    child->frames = {Key(0, 0), Key(10, 10)};
    auto group = MakeGroup({child});
    auto other = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {}));
    Open(MakeScene({group, other}));
    EXPECT_FALSE(Doc().HasUnrecordedFrames());

    child->transform.t[0] = 3; // edited away from its keys
    EXPECT_TRUE(Doc().HasUnrecordedFrames());

    // Without global animation only nodes below the open node count, and the
    // open node never counts for its own transform.
    g_editorGlobals.m_globalAnimation = 0;
    // The edited child is below the open root here, then below the open group, then open itself,
    // and last in a branch that is not open: true, true, false, false.
    EXPECT_TRUE(Doc().HasUnrecordedFrames());
    Doc().SetPath({Doc().m_path[0], group});
    EXPECT_TRUE(Doc().HasUnrecordedFrames());
    Doc().SetPath({Doc().m_path[0], group, child});
    EXPECT_FALSE(Doc().HasUnrecordedFrames());
    EXPECT_EQ(child->transform.t[0], 3); // unrecorded edits survive the path changes
    Doc().SetPath({Doc().m_path[0], other});
    EXPECT_FALSE(Doc().HasUnrecordedFrames());
}

TEST_F(DocumentTest, GoDownAndUp)
{
    auto a = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {}));
    auto b = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {}));
    Open(MakeScene({a, b}));
    b->selected = true;
    Doc().NotifyChanged(QD_DocChange::Path);
    // The answer depends on the path: with the root open it is the selected b, and once b is open
    // it is the node beneath b.
    EXPECT_EQ(Doc().GetShapeNode(), b);
    Doc().GoDown(nullptr);
    ASSERT_EQ(Doc().m_path.size(), 2u);
    EXPECT_EQ(Doc().m_path[1], b);
    EXPECT_EQ(Doc().GetShapeNode(), b->child);
    Doc().GoDown(nullptr); // a shape is open: nothing below
    EXPECT_EQ(Doc().m_path.size(), 2u);
    Doc().GoUp();
    // The path is already down to the root, so this second step up must leave it there and not
    // empty it.
    Doc().GoUp();
    EXPECT_EQ(Doc().m_path.size(), 1u);
}

TEST_F(DocumentTest, SetFileNameBroadcastsTheNameAndLists)
{
    EventLog log;
    Doc().SetFileName("/tmp/a.vox");
    EXPECT_EQ(Doc().m_scene->name, "/tmp/a.vox");
    // Renaming sends the same Model value that a new scene sends first.
    EXPECT_EQ(log.Count(QD_EventKind::Model, 0x41), 1);
}

} // namespace
