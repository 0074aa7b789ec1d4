// Reads arbitrary bytes as a ".vox" file with every chunk group, then walks,
// bounds, numbers and writes the repaired scene and reads the bytes again as a
// single-model file and as a model list. A sanitizer report, a hang or a
// repaired graph that breaks its invariants is a failure.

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
    state.loadCamera = [](int, const LRV_Dict&) {};
    state.readRenderSettings = [](const LRV_Dict&) {};
    auto scene = ReadVoxFile(in, -1, state);
    if (scene && scene->root) {
        CheckGraph(*scene);
        Check(WriteVoxFile(out, *scene, state, -1));
        QD_VoxEditorState again;
        auto back = ReadVoxFile(out, -1, again);
        Check(back && back->root);
        CheckGraph(*back);
    }

    QD_PaletteModel record;
    ReadVoxModel(record, in.c_str());
    LRV_XiffReader reader;
    if (reader.Open(in)) {
        reader.Scan();
        std::vector<std::shared_ptr<QD_ShapeModel>> models;
        ReadVoxModels(reader, models);
    }
    return 0;
}
