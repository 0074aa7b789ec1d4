// Reads arbitrary bytes as a ".vox" file with every chunk group, then walks,
// bounds, numbers and writes the repaired scene and reads the bytes again as a
// single-model file and as a model list. A sanitizer report, a hang or a
// repaired graph that breaks its invariants is a failure; so is a read that
// met no fault but does not hold every model and node of the file (counted
// here from the bytes, apart from the reader), and a read back of the
// written scene that meets a fault or holds other counts.

#include "base/xiff.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette_model.h"
#include "scene/scene.h"
#include "scene/traversal.h"
#include "scene/vox_file.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void CheckGraph(const QD_Scene& scene)
{
    Check(scene.root && IsGroupNode(scene.root->child.get()));
    int nodes = 0, models = 0, leaves = 0;
    CountNodes(scene.root, nodes, models, leaves);
    std::vector<std::shared_ptr<QD_Node>> table(static_cast<size_t>(nodes));
    CollectNodesById(scene.root, table);
    for (const auto& n : table) {
        Check(n != nullptr);
        if (auto x = AsXformNode(n))
            Check(x->child != nullptr);
        if (auto s = AsShapeNode(n)) {
            Check(s->model != nullptr);
            for (uint32_t v : s->model->voxels)
                Check(int(v & 255) < s->model->size[0] && int(v >> 8 & 255) < s->model->size[1] &&
                      int(v >> 16 & 255) < s->model->size[2]);
            for (const auto& k : s->frames)
                Check(k.model != nullptr);
        }
    }
    Check(GetSubtreeDepth(*scene.root) <= kMaxVoxGraphDepth);
    scene.root->child->MarkBoundsDirty();
    scene.root->child->UpdateBounds(false);
}

// The models (XYZI chunks) and nodes (nTRN, nGRP, nSHP chunks) a scene file
// holds, counted from its bytes: the 8-byte header, then chunks of a 4-byte
// id, an int32 own size and an int32 children size, one after the other. A
// chunk that runs past the end ends the count (the reader meets a fault
// there).
struct FileCounts {
    int models = 0;
    int nodes = 0;
};

FileCounts CountChunks(const uint8_t* data, size_t size)
{
    FileCounts counts;
    if (size < 8 || std::memcmp(data, "VOX ", 4) != 0)
        return counts;
    for (size_t at = 8; size - at >= 12;) {
        int32_t own = 0;
        std::memcpy(&own, data + at + 4, 4);
        if (own < 0 || size_t(own) > size - at - 12)
            break;
        const char* id = reinterpret_cast<const char*>(data + at);
        if (std::memcmp(id, "XYZI", 4) == 0)
            ++counts.models;
        else if (std::memcmp(id, "nTRN", 4) == 0 || std::memcmp(id, "nGRP", 4) == 0 ||
                 std::memcmp(id, "nSHP", 4) == 0)
            ++counts.nodes;
        at += 12 + size_t(own);
    }
    return counts;
}

// The distinct models and nodes the scene's graph holds.
FileCounts CountScene(const QD_Scene& scene)
{
    FileCounts counts;
    NumberNodesAndModels(scene.root, counts.nodes, counts.models);
    return counts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TempFile inFile("vox_in"), outFile("vox_out");
    if (!inFile.Write(data, size))
        return 0;
    const std::string& in = inFile.Path();
    const std::string& out = outFile.Path();

    QuietStdout();
    QD_VoxEditorState state;
    state.loadCamera = [](int, const LRV_Dict&, std::vector<std::string>&) {};
    state.readRenderSettings = [](const LRV_Dict&, std::vector<std::string>&) {};
    QD_VoxReadReport report;
    auto scene = ReadVoxFile(in, -1, state, &report);
    if (scene && scene->root) {
        CheckGraph(*scene);
        const FileCounts held = CountScene(*scene);
        if (report.faults.Empty() && report.format.empty()) {
            // Read whole: every model of the file, and every node when it
            // holds any (without nodes the reader builds the default graph).
            const FileCounts file = CountChunks(data, size);
            Check(held.models == file.models);
            Check(file.nodes == 0 || held.nodes == file.nodes);
        }
        Check(WriteVoxFile(out, *scene, state, -1));
        QD_VoxEditorState again;
        QD_VoxReadReport backReport;
        auto back = ReadVoxFile(out, -1, again, &backReport);
        Check(back && back->root);
        CheckGraph(*back);
        Check(backReport.faults.Empty());
        const FileCounts backHeld = CountScene(*back);
        Check(backHeld.models == held.models && backHeld.nodes == held.nodes);
    }

    QD_PaletteModel record;
    ReadVoxModel(record, in.c_str());
    LRV_XiffReader reader;
    if (reader.Open(in)) {
        ScanVoxChunks(reader);
        std::vector<std::shared_ptr<QD_ShapeModel>> models;
        ReadVoxModels(reader, models);
    }
    return 0;
}
