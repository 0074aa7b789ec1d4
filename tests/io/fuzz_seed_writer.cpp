// Writes, with our own scene writer, the seeds of the pattern file fuzz
// target (fuzz/corpus/pattern_file). Not part of a normal run:
//   QD_FUZZ_SEEDS_OUT=<folder> test_io --gtest_also_run_disabled_tests
//       --gtest_filter='FuzzSeeds.*'
// (one command line).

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
