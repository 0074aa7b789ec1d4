// Palette, camera and material commands in the running program. Fixture
// scenes written by our scene writer are opened, console lines change the
// palette, the camera or the materials, "saveas" (answered by the script)
// writes the result, and the saved files are read back: palette colours
// (RGBA) and display order (IMAP), the exported palette picture, render
// settings (rOBJ), camera slots (rCAM) and materials (MATL).

#include "e2e_run.h"
#include "ordered_output.h"

#include "base/dict.h"
#include "base/image.h"
#include "base/png.h"
#include "scene/material.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/vox_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

QD_Palette DefaultPalette()
{
    QD_Palette p;
    p.LoadDefault();
    return p;
}

// A scene of models (voxels as {x, y, z, colour}) named in order, under the
// built-in palette.
void WriteFixture(const fs::path& path, const std::vector<std::vector<std::array<int, 4>>>& models,
                  const std::vector<std::string>& names = {})
{
    std::vector<std::shared_ptr<QD_ShapeModel>> list;
    for (const auto& cells : models) {
        auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(4, 4, 4));
        for (const auto& c : cells)
            m->voxels.Push(PackVoxel(c[0], c[1], c[2], c[3]));
        list.push_back(m);
    }
    QD_Scene scene;
    scene.BuildFromModels(list);
    auto& children = static_cast<QD_GroupNode&>(*scene.root->child).children;
    for (size_t i = 0; i < names.size() && i < children.size(); ++i)
        children[i]->name = names[i];
    scene.palette = std::make_shared<QD_Palette>(DefaultPalette());
    ASSERT_TRUE(WriteVoxFile(path.string(), scene, QD_VoxEditorState(), kVoxScene | kVoxPalette)) << path;
}

struct Saved {
    std::shared_ptr<QD_Scene> scene;
    QD_VoxEditorState state;
    std::map<int, LRV_Dict> cameras;
    std::vector<LRV_Dict> renderSettings;
};

Saved ReadSaved(const std::string& path)
{
    Saved s;
    s.state.loadCamera = [&s](int slot, const LRV_Dict& d, std::vector<std::string>&) { s.cameras[slot] = d; };
    s.state.readRenderSettings = [&s](const LRV_Dict& d, std::vector<std::string>&) { s.renderSettings.push_back(d); };
    s.scene = ReadVoxFile(path, kVoxScene | kVoxPalette | kVoxMaterials | kVoxCameras | kVoxRender, s.state);
    return s;
}

// The value of a render setting in whichever block holds it.
std::string RenderSetting(const Saved& s, const std::string& key)
{
    for (const LRV_Dict& d : s.renderSettings)
        if (d.count(key))
            return d.at(key);
    return std::string();
}

// Every stored material record (1..256) equal to record 1.
void ExpectOneMaterial(const Saved& s, int type, float roughness)
{
    ASSERT_TRUE(s.state.materials);
    const QD_Material& m = *s.state.materials;
    for (int i = 2; i <= 256; ++i)
        ASSERT_EQ(std::memcmp(&m[i], &m[1], sizeof(qd_mtl_t)), 0) << "record " << i;
    EXPECT_EQ(m[1].type, type);
    EXPECT_FLOAT_EQ(m[1].params[kMtlRough], roughness);
}

QD_Palette PaletteOf(const Saved& s)
{
    return s.scene && s.scene->palette ? *s.scene->palette : QD_Palette();
}

// The colour shown at each display position.
std::vector<LRV_RGBA8> DisplayOrder(const QD_Palette& p)
{
    std::vector<LRV_RGBA8> out(256);
    for (int pos = 0; pos < 256; ++pos)
        out[size_t(pos)] = p.colours[size_t(p.ColourAt(pos))];
    return out;
}

bool SameRgb(const LRV_RGBA8& a, const LRV_RGBA8& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Colour indices whose colour differs from the built-in palette's.
std::vector<int> ChangedColours(const QD_Palette& p)
{
    const QD_Palette d = DefaultPalette();
    std::vector<int> out;
    for (int c = 1; c < 256; ++c)
        if (!SameRgb(p.colours[size_t(c)], d.colours[size_t(c)]))
            out.push_back(c);
    return out;
}

std::vector<int> MovedPositions(const QD_Palette& p)
{
    std::vector<int> out;
    for (int c = 0; c < 256; ++c)
        if (p.PositionOf(c) != c)
            out.push_back(c);
    return out;
}

int Hue(const LRV_RGBA8& c)
{
    const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    if (hi == lo || hi == 0)
        return 359;
    int h = hi == c.r ? 60 * (c.g - c.b) / (hi - lo) : hi == c.g ? 60 * (c.b - c.r) / (hi - lo) + 120
                                                                 : 60 * (c.r - c.g) / (hi - lo) + 240;
    return h < 0 ? h + 360 : h;
}

class PaletteCommandsE2E : public testing::Test {
protected:
    E2E_Outcome Run(const std::string& name, const std::string& script)
    {
        m_name = name;
        const fs::path file = m_dir / "case.txt";
        std::ofstream(file) << script;
        m_outcome = RunE2ECase(name, file.string());
        return m_outcome;
    }
    ~PaletteCommandsE2E() override
    {
        if (HasFailure())
            std::cout << "---- output of " << m_name << " ----\n" << m_outcome.output;
    }

    static std::string CopyLine(const fs::path& file, const std::string& target)
    {
        return "setup copy " + file.string() + " " + target + "\n";
    }

    // One folder per test: ctest runs the tests side by side.
    const fs::path m_dir =
        FreshTestDir(std::string("palette_commands_e2e_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string m_name;
    E2E_Outcome m_outcome;
};

TEST_F(PaletteCommandsE2E, SavedPalettesHoldTheEdits)
{
    // One model using colours 1 and 2 (opened into the model editor), and a
    // group of two named models.
    WriteFixture(m_dir / "model.vox", {{{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 2}}});
    WriteFixture(m_dir / "pair.vox", {{{0, 0, 0, 3}}, {{0, 0, 0, 4}}}, {"alpha", "beta"});
    LRV_Image grey;
    grey.Reset(16, 16, LRV_IMAGE_GREY8);
    ASSERT_TRUE(WritePNG((m_dir / "grey.png").c_str(), grey));

    std::string s = CopyLine(m_dir / "model.vox", "vox/model.vox") + CopyLine(m_dir / "pair.vox", "vox/pair.vox") +
                    CopyLine(m_dir / "grey.png", "palette/grey.png");
    // Answers in the order the questions come.
    for (const char* file : {"vox/rgb.vox", "vox/add.vox", "vox/add_undone.vox", "vox/mul_twice.vox",
                             "vox/mul_once.vox", "vox/swap.vox", "vox/sort.vox", "vox/refused.vox",
                             "palette/strip.png", "vox/before_bw.vox", "vox/restored.vox", "vox/pasted.vox"})
        s += std::string("answer file ") + file + "\n";
    s += R"(args vox/pair.vox
run info group
select 1
run info group
run open [[vox/model.vox]]
run index 100
run rgb 255 0 0
run saveas
run open [[vox/model.vox]]
run index 100
run pal_add r 10
run pal_add r 10
run saveas
run cmd undo
run saveas
run open [[vox/model.vox]]
run index 100
run pal_mul rgb 0.5
run pal_mul rgb 0.5
run saveas
run open [[vox/model.vox]]
run index 100
run pal_mul rgb 0.25
run saveas
run open [[vox/model.vox]]
run pal_sel flag
run pal swap 8 32 1 2
run saveas
run open [[vox/model.vox]]
run pal_sel none
run pal sort -h v
run saveas
run open [[vox/model.vox]]
run index 0
run pal_mul rgb 1
run pal grad 0 4 1 2 0 0 0 255 255 255
run pal grad 4 0 1 2 0 0 0 255 255 255
run index 1
run pal_set r 255
run i_pal x [[palette/grey.png]]
run saveas
run open [[vox/model.vox]]
run pal_sel flag
run pal swap 8 32 1 2
run index 100
run rgb 1 2 3
run o_pal
run saveas
run pal bw
run i_pal x [[palette/strip.png]]
run saveas
run open [[vox/model.vox]]
run index 100
run pal_sel copy
run index 7
run pal paste
run saveas
)";
    const E2E_Outcome out = Run("palette_commands", s);
    ASSERT_EQ(out.status, 0);
    const QD_Palette d = DefaultPalette();
    auto saved = [&](const char* file) { return ReadSaved(out.folder + file); };

    // info group: the open group's children, then the selection (empty, then
    // the second child).
    ExpectLinesInOrder(out.output, {"==== Group ====", "alpha", "beta", "==== Selection ====", "e2e: run ok: info group",
                                    "e2e: select 1", "==== Group ====", "alpha", "beta", "==== Selection ====", "beta",
                                    "e2e: run ok: info group"});

    // rgb changes the current colour only.
    {
        const Saved r = saved("vox/rgb.vox");
        EXPECT_EQ(ChangedColours(PaletteOf(r)), std::vector<int>{100});
        EXPECT_TRUE(SameRgb(PaletteOf(r).colours[100], LRV_RGBA8(255, 0, 0)));
    }
    // Two pal_add r 10 add 20 and are one undo step.
    {
        const QD_Palette add = PaletteOf(saved("vox/add.vox"));
        EXPECT_EQ(ChangedColours(add), std::vector<int>{100});
        EXPECT_EQ(add.colours[100].r, d.colours[100].r + 20);
        EXPECT_TRUE(ChangedColours(PaletteOf(saved("vox/add_undone.vox"))).empty());
    }
    // pal_mul rgb 0.5 twice equals 0.25 once.
    {
        const QD_Palette twice = PaletteOf(saved("vox/mul_twice.vox"));
        const QD_Palette once = PaletteOf(saved("vox/mul_once.vox"));
        EXPECT_EQ(ChangedColours(twice), std::vector<int>{100});
        EXPECT_TRUE(twice.Equals(once));
        EXPECT_EQ(once.colours[100].r, d.colours[100].r / 4);
    }
    // pal swap moves the two selected colours one cell on: only the display
    // order (IMAP) changes.
    {
        const QD_Palette swap = PaletteOf(saved("vox/swap.vox"));
        EXPECT_TRUE(ChangedColours(swap).empty());
        EXPECT_EQ(MovedPositions(swap), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(swap.PositionOf(1), 2);
        EXPECT_EQ(swap.PositionOf(2), 3);
        EXPECT_EQ(swap.PositionOf(3), 1);
    }
    // pal sort -h v: value ascending first, equal values by hue descending.
    {
        const QD_Palette sort = PaletteOf(saved("vox/sort.vox"));
        EXPECT_TRUE(ChangedColours(sort).empty());
        const std::vector<LRV_RGBA8> shown = DisplayOrder(sort);
        for (int p = 1; p < 255; ++p) {
            const LRV_RGBA8 a = shown[size_t(p)], b = shown[size_t(p + 1)];
            const int va = std::max({a.r, a.g, a.b}), vb = std::max({b.r, b.g, b.b});
            ASSERT_LE(va, vb) << "position " << p;
            if (va == vb) {
                ASSERT_GE(Hue(a), Hue(b)) << "position " << p;
            }
        }
    }
    // Refused lines change nothing.
    for (const char* line : {"index 0", "pal_mul rgb 1", "pal grad 0 4 1 2 0 0 0 255 255 255",
                             "pal grad 4 0 1 2 0 0 0 255 255 255", "pal_set r 255", "i_pal x [[palette/grey.png]]"})
        EXPECT_NE(out.output.find(std::string("e2e: run failed: ") + line + "\n"), std::string::npos) << line;
    EXPECT_NE(out.output.find("[Error] failed to import image : palette/grey.png\n"), std::string::npos);
    EXPECT_TRUE(PaletteOf(saved("vox/refused.vox")).Equals(d));

    // o_pal proposes the scene's name in the palette folder and writes 256 x 1
    // RGBA: pixel i is display position i + 1, the last pixel empty.
    EXPECT_NE(out.output.find("palette/model.png\n"), std::string::npos);
    const QD_Palette before = PaletteOf(saved("vox/before_bw.vox"));
    EXPECT_EQ(ChangedColours(before), std::vector<int>{100});
    EXPECT_EQ(MovedPositions(before), (std::vector<int>{1, 2, 3}));
    LRV_Image strip;
    ASSERT_TRUE(ReadPNG((out.folder + "palette/strip.png").c_str(), &strip));
    ASSERT_EQ(strip.width, 256);
    ASSERT_EQ(strip.height, 1);
    ASSERT_EQ(strip.format, LRV_IMAGE_RGBA8);
    const std::vector<LRV_RGBA8> shown = DisplayOrder(before);
    for (int i = 0; i < 255; ++i) {
        const uint8_t* px = strip.pixels + 4 * i;
        ASSERT_TRUE(SameRgb(LRV_RGBA8(px[0], px[1], px[2]), shown[size_t(i + 1)])) << "pixel " << i;
        ASSERT_EQ(px[3], 255) << "pixel " << i;
    }
    const uint8_t* last = strip.pixels + 4 * 255;
    EXPECT_EQ(LRV_RGBA8(last[0], last[1], last[2], last[3]), LRV_RGBA8(0, 0, 0, 0));
    // i_pal of that picture after pal bw restores positions 1..255.
    EXPECT_TRUE(PaletteOf(saved("vox/restored.vox")).Equals(before));

    // pal_sel copy puts the current colour on the system clipboard as text;
    // pal paste gives it to the current colour.
    const QD_Palette pasted = PaletteOf(saved("vox/pasted.vox"));
    EXPECT_EQ(ChangedColours(pasted), std::vector<int>{7});
    EXPECT_TRUE(SameRgb(pasted.colours[7], d.colours[100]));
}

// cam fov holds the field of view to 90 and stores it as the render setting;
// slot 3 keeps the camera across a turn, load brings the view back (a smooth
// transition) and slot 4 then holds the same camera. mtl_paste needs a copy
// first; with pt_mod on it writes every material; mtl_reset then turns them
// all diffuse with their other values kept.
TEST_F(PaletteCommandsE2E, CameraAndMaterialsReachTheSavedScene)
{
    const E2E_Outcome out = Run("camera_materials", R"(answer file vox/pasted.vox
answer file vox/reset.vox
run mtl_paste
run cam fov 120
run set cam_slot 3
run cam save
run cam rx 40
run cam ry 30
run cam load
wait 90
run set cam_slot 4
run cam save
run set pt_rough 0.4
run set pt_mtl_t 3
run mtl_copy
run set pt_mod 1
run mtl_paste
run saveas
run mtl_reset
run saveas
)");
    ASSERT_EQ(out.status, 0);
    EXPECT_NE(out.output.find("e2e: run failed: mtl_paste\n"), std::string::npos);
    ExpectLinesInOrder(out.output, {"e2e: run ok: cam load", "e2e: run ok: mtl_paste", "e2e: run ok: saveas",
                                    "e2e: run ok: mtl_reset", "e2e: run ok: saveas"});
    const Saved pasted = ReadSaved(out.folder + "vox/pasted.vox");
    ASSERT_TRUE(pasted.scene);
    EXPECT_EQ(RenderSetting(pasted, "_fov"), "90");
    ASSERT_TRUE(pasted.cameras.count(3) && pasted.cameras.count(4));
    EXPECT_EQ(pasted.cameras.at(3), pasted.cameras.at(4));
    EXPECT_EQ(GetDictValue(pasted.cameras.at(3), "_fov"), "90");
    ExpectOneMaterial(pasted, 3, 0.4f);
    ExpectOneMaterial(ReadSaved(out.folder + "vox/reset.vox"), 0, 0.4f);
}

} // namespace
