// The option mask and its define texts, for settings, materials and volumes.

#include <gtest/gtest.h>

#include <functional>

#include "render/pt_options.h"
#include "render/pt_scene.h"
#include "render/render_settings.h"

namespace {

// Sizes the settings' scene volume as an upload would (dense or sparse, of a
// primitive kind), which decides its cube switch.
void SizeVolume(QD_RenderSettings& s, bool sparse, int kind)
{
    // Mode and kind are set before Resize, so the sizing already works with them.
    s.scene->SetSparse(sparse);
    s.scene->kind = kind;
    // A failed ASSERT returns from this helper only, not from the calling test, and it compiles
    // only because the helper returns void.
    ASSERT_TRUE(s.scene->Resize(QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(4, 4, 4)), 16 << 20, 64));
}

// setup changes fresh settings; the three strings must then match the generated texts exactly,
// including the order of the defines and the newlines.
struct MaskCase {
    const char* name;
    std::function<void(QD_RenderSettings&)> setup;
    const char* volume;     // A
    const char* projection; // B
    const char* options;    // C
};

class OptionMask : public testing::TestWithParam<MaskCase> {};

TEST_P(OptionMask, DefineTexts)
{
    const MaskCase& c = GetParam();
    QD_RenderSettings s;
    // A dense cube volume is the starting point. It is sized before setup runs, so a case can size
    // it again with another mode or kind.
    SizeVolume(s, false, kPrimCube);
    c.setup(s);
    const uint32_t mask = ComputeOptionMask(s, *s.scene);
    // This bit has to stay clear for every case in the table.
    EXPECT_EQ(mask & 0x1000000u, 0u);
    // The mask alone is not enough for the texts; the scene is passed along as well.
    const QD_ShaderDefines d = BuildShaderDefines(mask, *s.scene);
    EXPECT_EQ(d.volume, c.volume);
    EXPECT_EQ(d.projection, c.projection);
    EXPECT_EQ(d.options, c.options);
}

const char* const kCubeGround = "#define PRIM_CUBE\n#define OPT_GROUND\n";
const char* const kPers = "#define OPT_PERS\n";
const char* const kDefaultOptions = "#define OPT_SHADOW\n#define OPT_SUN\n#define OPT_HOR\n";

// This overwrites pt_flags, pt_isun and pt_hor_et, so a case calls it first and turns on its own
// switches afterwards.
void Plain(QD_RenderSettings& s)
{
    // Neither shadows, sun nor horizon: only the switch under test remains.
    s.pt_flags = kPtGround;
    s.pt_isun = 0;
    s.pt_hor_et = 0;
}

const MaskCase kMaskCases[] = {
    {"Defaults", [](QD_RenderSettings&) {}, kCubeGround, kPers, kDefaultOptions},
    {"PanoramaWithAnOrthographicViewIsOrthographic",
     [](QD_RenderSettings& s) {
         // The orthographic view wins over the projection chosen in pt_proj, and it also removes
         // OPT_HOR from the default options.
         s.pt_proj = 2;
         s.m_viewOrtho = true;
     },
     kCubeGround, "#define OPT_ORTH\n", "#define OPT_SHADOW\n#define OPT_SUN\n"},
    {"Stereographic", [](QD_RenderSettings& s) { s.pt_proj = 1; }, kCubeGround, "#define OPT_SG\n",
     kDefaultOptions},
    {"Panorama", [](QD_RenderSettings& s) { s.pt_proj = 2; }, kCubeGround, "#define OPT_PANO\n", kDefaultOptions},
    {"Cylinder", [](QD_RenderSettings& s) { s.pt_proj = 3; }, kCubeGround, "#define OPT_CYLI\n", kDefaultOptions},
    {"SparseIsAlwaysCubes",
     [](QD_RenderSettings& s) {
         // The brick kind is ignored for a sparse volume: the text says PRIM_CUBE, where a dense
         // volume of the same kind gives PRIM_LEGO.
         SizeVolume(s, true, kPrimBrick);
         Plain(s);
     },
     "#define OPT_SPARSE\n#define PRIM_CUBE\n#define OPT_GROUND\n", kPers, ""},
    {"DensePrimitiveLine",
     [](QD_RenderSettings& s) {
         SizeVolume(s, false, kPrimMarchingCubes);
         Plain(s);
         // Clearing the flags after Plain drops the ground too, which leaves only the scale and
         // primitive defines.
         s.pt_flags = 0;
         s.pt_ws_z = 2;
     },
     "#define OPT_SCALE\n#define PRIM_MC\n", kPers, ""},
    {"AtmosphereWithoutSunIsNothing",
     [](QD_RenderSettings& s) {
         Plain(s);
         // Plain has set pt_isun to 0, so choosing the atmosphere adds no define at all.
         s.pt_env = 1;
     },
     kCubeGround, kPers, ""},
    {"AtmosphereNeedsTheSun",
     [](QD_RenderSettings& s) {
         Plain(s);
         s.pt_env = 1;
         // Any strength above 0 brings the sun back, and with it both the disk and the atmosphere
         // take effect.
         s.pt_isun = 0.5f;
         s.pt_sun_disk = 1;
     },
     kCubeGround, kPers, "#define OPT_SUN\n#define OPT_SUN_DISK\n#define OPT_ATMO\n"},
    {"BlackSunIsNoSun",
     [](QD_RenderSettings& s) {
         Plain(s);
         s.pt_isun = 1;
         // A positive strength does not help when the colour is black; OPT_SUN depends on both.
         s.pt_sun_col = LRV_RGBA8(0, 0, 0, 255);
     },
     kCubeGround, kPers, ""},
    {"ImageLightNeedsAnImage",
     [](QD_RenderSettings& s) {
         Plain(s);
         // m_envTotal is untouched here, so the image light stays off; the next case differs only
         // in giving it a total of 3.
         s.pt_env = 2;
     },
     kCubeGround, kPers, ""},
    {"ImageLight",
     [](QD_RenderSettings& s) {
         Plain(s);
         s.pt_env = 2;
         s.m_envTotal = 3;
     },
     kCubeGround, kPers, "#define OPT_IBL\n"},
    {"AlphaAndSubsurfaceOnBricksAreDropped",
     [](QD_RenderSettings& s) {
         SizeVolume(s, false, kPrimBrick);
         Plain(s);
         // All three kinds are requested, yet none reaches the options, because the volume
         // consists of bricks.
         s.m_kinds.alpha = s.m_kinds.sss = s.m_kinds.scatter = true;
     },
     "#define PRIM_LEGO\n#define OPT_GROUND\n", kPers, ""},
    {"AlphaAndSubsurfaceMarch",
     [](QD_RenderSettings& s) {
         Plain(s);
         // On cubes these kinds bring in OPT_MARCH as well, although no setting asks for it
         // directly.
         s.m_kinds.alpha = s.m_kinds.sss = true;
     },
     kCubeGround, kPers, "#define OPT_ALPHA\n#define OPT_SSS\n#define OPT_MARCH\n"},
    {"SpheresKeepTheirMedia",
     [](QD_RenderSettings& s) {
         SizeVolume(s, false, kPrimSphere);
         Plain(s);
         s.pt_flags = 0;
         // Spheres differ from bricks in keeping OPT_SCATTER, and from cubes in not adding
         // OPT_MARCH.
         s.m_kinds.scatter = true;
     },
     "#define PRIM_SPHR\n", kPers, "#define OPT_SCATTER\n"},
    {"EmittersWithAreaLights",
     [](QD_RenderSettings& s) {
         Plain(s);
         s.m_kinds.emissive = true;
         // The table is a running sum, so a constant 2.0 still ends in a positive total, which is
         // enough for OPT_AREA. The next case leaves the table alone and gets OPT_EMIT only.
         s.m_emissionTable.assign(QD_FaceBuckets, 2.0);
     },
     kCubeGround, kPers, "#define OPT_AREA\n#define OPT_EMIT\n"},
    {"EmittersWithoutFaces",
     [](QD_RenderSettings& s) {
         Plain(s);
         s.m_kinds.emissive = true;
     },
     kCubeGround, kPers, "#define OPT_EMIT\n"},
    {"LensAndTurntable",
     [](QD_RenderSettings& s) {
         Plain(s);
         s.pt_focus = 40;
         s.pt_blade_num = 5;
         // The flag is added with |= so that the ground set by Plain survives; kCubeGround expects
         // it.
         s.pt_flags |= kPtMotion;
         s.pt_spin_blur = 0.5f;
     },
     kCubeGround, kPers, "#define OPT_DOF\n#define OPT_BLADE\n#define OPT_SPIN\n"},
    {"MaterialsAndTheirSampling",
     [](QD_RenderSettings& s) {
         Plain(s);
         s.m_kinds.metal = s.m_kinds.dielectric = s.m_kinds.alpha = s.m_kinds.scatter = true;
         // The defines come out in a fixed order, whatever order the switches are set in here.
         s.pt_mis_ggx = s.pt_mis_cloud = s.pt_tr = s.pt_px = 1;
     },
     kCubeGround, kPers,
     "#define OPT_PX\n#define OPT_TR\n#define OPT_MIS_GGX\n#define OPT_MIS_MEDIA\n#define OPT_METAL\n"
     "#define OPT_DIELECTRIC\n#define OPT_ALPHA\n#define OPT_SCATTER\n#define OPT_MARCH\n"},
    {"FogHidesTheHorizon",
     [](QD_RenderSettings& s) {
         // Plain is not used, because it would zero pt_hor_et and the horizon would be gone
         // anyway. With its default kept, the missing OPT_HOR is due to the fog.
         s.pt_isun = 0;
         s.pt_flags = kPtGround;
         s.pt_fog_et = 2;
     },
     kCubeGround, kPers, "#define OPT_FOG\n"},
    {"LightEstimateBackgroundAndLines",
     [](QD_RenderSettings& s) {
         s.pt_isun = 0;
         // Zero diffuse bounces select OPT_LE. pt_hor_et keeps its default here too, yet no
         // OPT_HOR is expected next to the background colour.
         s.pt_bounce_d = 0;
         s.pt_flags = kPtGround | kPtBgColour | kPtEdge;
     },
     kCubeGround, kPers, "#define OPT_LE\n#define OPT_BG\n#define OPT_GRID\n"},
    {"EdgesAreForCubesOnly",
     [](QD_RenderSettings& s) {
         SizeVolume(s, false, kPrimCylinder);
         Plain(s);
         // On cubes this flag gives OPT_GRID; on cylinders it must leave the options empty.
         // Assigning it also drops the ground.
         s.pt_flags = kPtEdge;
     },
     "#define PRIM_CYLI\n", kPers, ""},
};

INSTANTIATE_TEST_SUITE_P(Tracer, OptionMask, testing::ValuesIn(kMaskCases),
                         [](const testing::TestParamInfo<MaskCase>& i) { return i.param.name; });

// This checks the mask itself, without the texts and without sizing the volume. Perspective has no
// bit of its own: the default mask names no projection, and OPT_PERS is the text for that case.
TEST(OptionMask, BitsOfTheDefaults)
{
    QD_RenderSettings s;
    EXPECT_EQ(ComputeOptionMask(s, *s.scene), uint32_t(kOptShadow | kOptSun | kOptHorizon | kOptGround));
    s.m_viewOrtho = true;
    // Switching the same settings to orthographic adds one bit and takes the horizon bit away.
    EXPECT_EQ(ComputeOptionMask(s, *s.scene), uint32_t(kOptOrtho | kOptShadow | kOptSun | kOptGround));
}

} // namespace
