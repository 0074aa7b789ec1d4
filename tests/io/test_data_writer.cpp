// Writes, with our own scene writer, the scene files the end-to-end cases of
// the file commands copy in (tests/e2e/data) and the seeds of the pattern
// file fuzz target (fuzz/corpus/pattern_file). Not part of a normal run:
//   QD_E2E_DATA_OUT=<folder> test_io --gtest_also_run_disabled_tests \
//       --gtest_filter='E2EData.*'
//   QD_FUZZ_SEEDS_OUT=<folder> test_io --gtest_also_run_disabled_tests \
//       --gtest_filter='FuzzSeeds.*'

#include "editor/editor_fixture.h"
#include "scene/palette.h"
#include "scene/palette_model.h"
#include "scene/vox_file.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::shared_ptr<QD_Scene> WithDefaultPalette(std::shared_ptr<QD_Scene> scene)
{
    scene->palette = std::make_shared<QD_Palette>();
    scene->palette->LoadDefault();
    return scene;
}

TEST(E2EData, DISABLED_WriteScenes)
{
    const char* out = std::getenv("QD_E2E_DATA_OUT");
    ASSERT_NE(out, nullptr) << "set QD_E2E_DATA_OUT";
    const std::string folder = std::string(out) + "/";

    // three.vox: 32 layers; shape "x" (4 x 3 x 2, moved) on layer 20, an
    // unnamed 2 x 2 x 2 shape on layer 0 and an unnamed 3 x 3 x 3 shape on
    // layer 1.
    {
        auto x = MakeShape(MakeModel(LRV_Vec3i(4, 3, 2), {{0, 0, 0}, {3, 2, 1}, {1, 1, 0}}, 10), Translate(10, 0, 1));
        x->name = "x";
        auto b = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{1, 1, 1}}, 20), Translate(-4, 0, 1));
        auto c = MakeShape(MakeModel(LRV_Vec3i(3, 3, 3), {{0, 0, 0}, {2, 2, 2}}, 30), Translate(0, 6, 1));
        auto scene = WithDefaultPalette(MakeScene({x, b, c}));
        scene->ResetLayers(32);
        x->layer = scene->layers[20];
        b->layer = scene->layers[0];
        c->layer = scene->layers[1];
        ASSERT_TRUE(WriteVoxFile(folder + "three.vox", *scene, QD_VoxEditorState(), -1));
    }
    // shared.vox: nodes "p" and "q" over two shape nodes that show one model,
    // and "r" over a model of its own.
    {
        auto model = MakeModel(LRV_Vec3i(3, 3, 3), {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 40);
        auto p = MakeShape(model, Translate(-5, 0, 1));
        auto q = MakeShape(model, Translate(5, 0, 1));
        auto r = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 1, 0}}, 50), Translate(0, 5, 1));
        p->name = "p";
        q->name = "q";
        r->name = "r";
        auto scene = WithDefaultPalette(MakeScene({p, q, r}));
        ASSERT_TRUE(WriteVoxFile(folder + "shared.vox", *scene, QD_VoxEditorState(), -1));
    }
}

TEST(FuzzSeeds, DISABLED_WritePatternFiles)
{
    const char* out = std::getenv("QD_FUZZ_SEEDS_OUT");
    ASSERT_NE(out, nullptr) << "set QD_FUZZ_SEEDS_OUT";
    const std::string folder = std::string(out) + "/";
    // Three models, colours and display order (IMAP) of their own.
    auto scene = WithDefaultPalette(MakeScene({MakeShape(MakeModel(LRV_Vec3i(3, 2, 1), {{0, 0, 0}, {2, 1, 0}}, 5)),
                                               MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0}}, 9)),
                                               MakeShape(MakeModel(LRV_Vec3i(4, 4, 4), {{3, 3, 3}}, 200))}));
    std::swap(scene->palette->indexMap[5], scene->palette->indexMap[9]);
    scene->palette->ValidateMap();
    ASSERT_TRUE(WriteVoxFile(folder + "three_models.vox", *scene, QD_VoxEditorState(), -1));
    // The same without the palette chunks.
    ASSERT_TRUE(WriteVoxFile(folder + "no_palette.vox", *scene, QD_VoxEditorState(), kVoxScene));
    // A single-model file.
    QD_PaletteModel one;
    one.model.Reset(LRV_Vec3i(2, 2, 2));
    one.model.voxels.Push(PackVoxel(1, 0, 1, 3));
    one.palette.LoadDefault();
    ASSERT_TRUE(WriteVoxModel(one, (folder + "single.vox").c_str()));
}

} // namespace
