// The path tracer as the scene file's render settings: a save writes its
// fifteen dictionaries and its materials, a load into a fresh editor brings
// every carried setting back.

#include "settings_fixture.h"

#include "editor/scene_file.h"
#include "scene/material.h"
#include "test_files.h"
#include "tracer_fixture.h"

#include <cstdio>

namespace {

// Saves a configured tracer to a temporary scene file and checks the result twice: as raw
// dictionaries, collected by a reader callback, and by loading the file into a second editor.
// WriteSettings is the yardstick both times, so the file and the reloaded tracer are each compared
// with what the saving tracer reports. The last test needs no file and swaps material tables on a
// bare tracer.
class SceneFileSettings : public SettingsTest {
protected:
    SceneFileSettings()
    {
        env->m_renderFile = env->m_pathTracer;
        Register();
        SceneBuilder b;
        b.Add(SolidModel(2, 2, 2, 7), Translation(0, 0, 1));
        env->m_document.SetScene(b.scene);
        path = TestTempPath("", "scene.vox");
    }
    ~SceneFileSettings() override { std::remove(path.c_str()); }

    // The dictionaries of the file's rOBJ chunks, in file order.
    std::vector<LRV_Dict> RenderChunks()
    {
        std::vector<LRV_Dict> blocks;
        QD_VoxEditorState state;
        // The callback fills the local list by reference, so state must not be used after this
        // method returns.
        state.readRenderSettings = [&](const LRV_Dict& d, std::vector<std::string>&) { blocks.push_back(d); };
        EXPECT_TRUE(ReadVoxFile(path, kVoxRender, state));
        return blocks;
    }

    std::string path;
};

TEST_F(SceneFileSettings, SavedSettingsComeBackInAFreshEditor)
{
    // Values go in as text; 500 for pt_fov is out of range on purpose and must reach the file as
    // 360.
    for (const auto& [key, text] : std::vector<std::pair<const char*, const char*>>{
             {"pt_bounce_d", "6"}, {"pt_env", "1"},          {"pt_sun_p", "-30"},     {"pt_isky", "2"},
             {"pt_ibl_i", "3"},    {"pt_mie_g", "-0.5"},     {"pt_fog_et", "40"},     {"pt_fov", "500"},
             {"pt_expo", "2"},     {"pt_bloom_thr", "7"},    {"pt_gd_col", "9 8 7"}, {"pt_bg_col", "1 2 3"},
             {"pt_edge_w", "2"},   {"pt_grid_spa", "8"},     {"pt_b_sw", "0"},       {"pt_ws_y", "3"},
             {"pt_mod", "1"},      {"pt_rough", "0.75"},     {"pt_gamma", "1.5"}}) {
        Set(key, text);
    }
    // The folder is there to be dropped: only sky.hdr may appear in the file and after the load.
    Tracer().SetLightName("/somewhere/ibl/sky.hdr");
    // -1 sets every flag bit, kVoxRender among them.
    ASSERT_TRUE(SaveVoxScene(*env, path, -1));

    const std::vector<LRV_Dict> chunks = RenderChunks();
    std::vector<QD_VoxPairs> written;
    Tracer().WriteSettings(written);
    // Stops the test on a wrong count, since chunks 4 and 7 are indexed below.
    ASSERT_EQ(chunks.size(), 15u);
    for (size_t i = 0; i < chunks.size(); ++i)
        EXPECT_EQ(chunks[i], LRV_Dict(written[i].begin(), written[i].end())) << i;
    EXPECT_EQ(chunks[7].at("_fov"), "360") << "the stray value was clamped by its setting";
    EXPECT_EQ(chunks[4].at("_path"), "sky.hdr");

    // A fresh editor with a fresh tracer loads the file.
    auto other = std::make_unique<QD_Env>();
    auto tracer = std::make_shared<QD_PathTracer>();
    other->m_pathTracer = tracer;
    other->m_renderFile = tracer;
    ASSERT_TRUE(LoadVoxScene(*other, path, -1));
    std::vector<QD_VoxPairs> again;
    tracer->WriteSettings(again);
    EXPECT_EQ(again, written);
    EXPECT_EQ(tracer->GetLightName(), "sky.hdr");
    EXPECT_EQ(tracer->pt_flags & kPtShadow, 0);
    // Record 0 is not checked; 0.75 is exact in binary, so plain equality holds.
    for (int i = 1; i <= QD_GroundEntry; ++i)
        ASSERT_EQ(tracer->m_materials->records[size_t(i)].params[kMtlRough], 0.75f) << i;
}

TEST_F(SceneFileSettings, WithoutTheRenderFlagNothingIsWrittenOrRead)
{
    ASSERT_TRUE(SaveVoxScene(*env, path, kVoxScene | kVoxPalette));
    // RenderChunks also expects the read to succeed, so an empty list cannot come from an
    // unreadable file.
    EXPECT_TRUE(RenderChunks().empty());
}

TEST(TracerFileSettings, AMaterialTableOfAnotherSizeIsRefused)
{
    QD_PathTracer t;
    // Holding the old table lets the comparison below be one of identity, not of contents.
    const std::shared_ptr<QD_Material> before = t.GetMaterials();
    auto wrong = std::make_shared<QD_Material>();
    wrong->records.resize(3);
    t.SetMaterials(wrong);
    t.SetMaterials(nullptr);
    EXPECT_EQ(t.GetMaterials(), before);
    // A table as constructed has the accepted size, unlike the three records above.
    auto right = std::make_shared<QD_Material>();
    t.SetMaterials(right);
    EXPECT_EQ(t.GetMaterials(), right);
}

} // namespace
