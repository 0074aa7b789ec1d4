/*
 * Prints facts about the open scene as plain text. "info" checks its word while parsing and picks
 * one of the print helpers in Execute, while "log" walks the nodes below the open one, adds up
 * voxels per colour index and lists them by display position. Both read the scene document through
 * the environment, whose open path runs from the outermost node at the front to the open one at
 * the back.
 */
#include "commands/voxel/scene_report.h"

#include "base/text.h"
#include "commands/voxel/colour_usage.h"
#include "commands/voxel/palette_edit.h"
#include "editor/env.h"
#include "render/path_tracer.h"
#include "render/scene_renderer.h"
#include "scene/node.h"
#include "scene/node_iterator.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/traversal.h"

#include <cstdio>
#include <unordered_map>

const LRV_ClassInfo QD_CMD_Info::classInfo{"QD_CMD_Info", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_Log::classInfo{"QD_CMD_Log", &QD_CMD::classInfo};

namespace {

void PrintBox(const char* label, const QD_IntBox& b)
{
    std::printf("%s(%d %d %d) (%d %d %d)\n", label, b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2]);
}

// A null argument counts as empty text, so callers need no check of their own.
std::string TrimmedText(const char* args)
{
    std::string text = args ? args : "";
    TrimString(&text);
    return text;
}

// Null entries are skipped, so fewer names than nodes may appear.
void PrintNames(const char* heading, const std::vector<std::shared_ptr<QD_XformNode>>& nodes)
{
    std::printf("%s", heading);
    for (const std::shared_ptr<QD_XformNode>& x : nodes)
        if (x)
            std::printf("%s\n", x->name.c_str());
}

void PrintSummary(const QD_Env& env)
{
    const QD_SceneDocument& doc = env.m_document;
    // Without a scene the root is null and the four figures are printed as 0.
    const std::shared_ptr<QD_XformNode> root = doc.m_scene ? doc.m_scene->root : nullptr;
    int nodes = 0, models = 0, instances = 0, level = 0;
    if (root) {
        CountNodes(root, nodes, models, instances);
        level = GetSubtreeDepth(*root);
    }
    std::printf("\n==== Info ====\n");
    std::printf("count nodes : %d\n", nodes);
    std::printf("count models : %d\n", models);
    std::printf("count instances : %d\n", instances);
    std::printf("level : %d\n", level);
    // Takes the content of the first node on the path, not of the open one. An empty path, a null
    // first node or a missing child leads to the default box being printed.
    const QD_ContentNode* content = doc.m_path.empty() || !doc.m_path[0] ? nullptr : doc.m_path[0]->child.get();
    const QD_IntBox none;
    PrintBox("bound : ", content ? content->sizeBox : none);
    PrintBox("content : ", content ? content->contentBox : none);
    const QD_SceneRenderer* renderer = env.m_sceneRenderer.get();
    // The first number is the size of the instance list, the second that of the slot list; both
    // are 0 without a renderer.
    std::printf("draw : %d : %d\n", renderer ? int(renderer->m_instances.size()) : 0,
                renderer ? int(renderer->m_slots.size()) : 0);
    std::printf("\n");
}

void PrintGroup(const QD_Env& env)
{
    const QD_SceneDocument& doc = env.m_document;
    // The last path entry is the open node. When its content is no group, nothing is printed, not
    // even the selection.
    const QD_Node* open = doc.m_path.empty() || !doc.m_path.back() ? nullptr : doc.m_path.back()->child.get();
    if (!IsGroupNode(open))
        return;
    PrintNames("\n==== Group ====\n", static_cast<const QD_GroupNode*>(open)->children);
    PrintNames("\n==== Selection ====\n", doc.m_selection.selection);
}

void PrintTracerKinds(const QD_Env& env)
{
    std::printf("\n==== PT ====\n");
    std::string kinds;
    // Without a path tracer the "mtl" line still appears, with no kinds after it.
    if (const QD_PathTracer* tracer = env.m_pathTracer.get()) {
        const QD_MaterialKinds& k = tracer->m_kinds;
        kinds += k.metal ? "metal " : "";
        kinds += k.dielectric ? "diel " : "";
        kinds += k.alpha ? "alpha " : "";
        kinds += k.scatter ? "scatter " : "";
        kinds += k.emissive ? "emit" : "";
    }
    std::printf("mtl : %s\n", kinds.c_str());
    std::printf("\n");
}

} // namespace

bool QD_CMD_Info::ParseArgs(const char* args)
{
    m_word = TrimmedText(args);
    // The word is kept as typed, so Execute must compare without regard to case too. Line breaks
    // are escaped to keep the refusal on one line.
    if (!m_word.empty() && !EqualsNoCaseASCII(m_word, "group") && !EqualsNoCaseASCII(m_word, "alloc") &&
        !EqualsNoCaseASCII(m_word, "pt"))
        return Refuse("word must be group, alloc or pt (or nothing), not " + EscapeLineBreaks(m_word));
    return true;
}

bool QD_CMD_Info::Execute()
{
    if (m_word.empty())
        PrintSummary(*m_env);
    else if (EqualsNoCaseASCII(m_word, "group"))
        PrintGroup(*m_env);
    else if (EqualsNoCaseASCII(m_word, "alloc"))
        std::printf("\n==== Alloc ====\n\n");
    else if (EqualsNoCaseASCII(m_word, "pt"))
        PrintTracerKinds(*m_env);
    // Standard output may be buffered, so the flush makes the report appear now and not with some
    // later output.
    std::fflush(stdout);
    return true;
}

bool QD_CMD_Log::ParseArgs(const char* args)
{
    m_args = TrimmedText(args);
    return true;
}

bool QD_CMD_Log::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    // Runs before the argument is looked at, so "log" with text commits the pending edit as well,
    // although it then prints only an empty line.
    doc.CommitEditor();
    if (!m_args.empty()) {
        std::printf("\n");
        std::fflush(stdout);
        return true;
    }
    const std::shared_ptr<QD_XformNode> start = doc.m_path.empty() ? nullptr : doc.m_path.back();
    int models = 0;
    QD_ColourCounts counts{};
    // Each model is counted once; its instances add its counts again.
    std::unordered_map<const QD_Model*, QD_ColourCounts> perModel;
    // start is tested before the iterator is asked, so an empty path skips the walk and leaves the
    // counts at 0.
    for (QD_NodeIterator it(start); start && !it.Done(); it.Next()) {
        const QD_Node* child = it.Current()->child.get();
        if (!IsShapeNode(child))
            continue;
        // Counts shape nodes, not distinct models: three instances of one model count as 3, and a
        // shape without a model counts too.
        ++models;
        const QD_ShapeModel* model = static_cast<const QD_ShapeNode*>(child)->model.get();
        if (!model)
            continue;
        // Only the first meeting with a model creates an entry and scans its voxels. A model with
        // 100 voxels of one colour placed three times is scanned once but adds 300.
        auto [entry, fresh] = perModel.try_emplace(model);
        if (fresh) {
            entry->second.fill(0);
            AddColourCounts(*model, entry->second);
        }
        for (size_t c = 0; c < counts.size(); ++c)
            counts[c] += entry->second[c];
    }
    std::printf("[Log] model count : %d\n", models);
    // The sizes are differences of the box corners: an extent from 10 to 50 prints 40. An empty
    // box gets its own line, since its corners yield no meaningful size.
    const QD_IntBox box = start && start->child ? start->child->contentBox : QD_IntBox();
    if (box.IsEmpty())
        std::printf("[Log] scene size  : 0 0 0\n");
    else
        std::printf("[Log] scene size  : %d %d %d\n", box.max[0] - box.min[0], box.max[1] - box.min[1],
                    box.max[2] - box.min[2]);
    std::printf("[Log] scene level : %d\n", start ? GetSubtreeDepth(*start) : 0);

    const std::shared_ptr<QD_Palette> palette = GetScenePalette(*m_env);
    long long total = 0;
    std::printf("[Log] color\n");
    std::printf("id  : rgb         : count\n");
    // Counts are held by colour index but listed by display position, so each position is
    // translated first. The number printed in front is the position.
    for (int p = 1; p < 256; ++p) {
        const int c = ColourAtPosition(palette.get(), p);
        const long long n = counts[size_t(c)];
        total += n;
        if (n <= 0)
            continue;
        // A colour that the model uses but the palette lacks is still listed, with the default
        // LRV_RGBA8 value.
        const LRV_RGBA8 rgb = palette && size_t(c) < palette->colours.size() ? palette->colours[size_t(c)] : LRV_RGBA8();
        std::printf("%-3d : %-3d %-3d %-3d : %lld\n", p, rgb.r, rgb.g, rgb.b, n);
    }
    std::printf("#                 : %lld\n", total);
    std::printf("\n");
    std::fflush(stdout);
    return true;
}
