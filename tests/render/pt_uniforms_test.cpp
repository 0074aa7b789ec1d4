// The tracer's uniforms, read back with glGetUniform from a program that
// declares and uses every one of them.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/program.h"
#include "render/pt_glsl.h"
#include "render/pt_options.h"
#include "tracer_fixture.h"

namespace {

// Each uniform has to be used as well as declared: a linker may drop an unused one, and its
// location would then be -1. That is why everything is summed into the output colour. A new
// uniform needs both a declaration and a term in the sum.
const char* const kAllUniforms = R"GLSL(
uniform vec3 world_scale; uniform vec3 vol_origin; uniform vec3 vol_bound[2]; uniform vec4 ground;
uniform float cell_sq; uniform vec2 depth_offset;
uniform vec2 light_mask_sun; uniform vec2 light_mask_sky; uniform vec2 light_mask_area;
uniform vec4 surf_mask_diffuse; uniform vec4 surf_mask_ggx; uniform vec4 surf_mask_cloud; uniform vec4 surf_mask_air;
uniform float view_fov; uniform vec3 view_origin; uniform mat3 view_rot; uniform vec3 view_focus;
uniform float view_angle;
uniform vec4 parm_grid; uniform vec3 K_grid; uniform vec3 K_edge;
uniform vec3 Le; uniform float ibl_I; uniform vec2 ibl_rot; uniform float ibl_total; uniform vec2 R_H;
uniform vec3 k_ray; uniform vec3 k_mie; uniform float g_mie; uniform vec3 k_ext; uniform vec3 air_Ks;
uniform float air_et; uniform float air_eg; uniform float hor_et;
uniform mat3 sun_rot; uniform vec3 sun_I;
uniform vec2 dof_rand; uniform vec4 dof_lens; uniform float view_rand;
uniform vec2 area_r; uniform vec3 area_p; uniform vec3 area_n; uniform float area_pdf; uniform vec3 area_L;
uniform vec4 dices[16]; uniform vec2 lobes[16];
void main(void)
{
    vec4 s = vec4(world_scale + vol_origin + vol_bound[0] + vol_bound[1], cell_sq) + ground;
    s += vec4(depth_offset, light_mask_sun) + vec4(light_mask_sky, light_mask_area);
    s += surf_mask_diffuse + surf_mask_ggx + surf_mask_cloud + surf_mask_air;
    s += vec4(view_rot * view_origin + view_focus, view_fov + view_angle) + parm_grid;
    s += vec4(K_grid + K_edge + Le + k_ray + k_mie + k_ext + air_Ks + sun_rot * sun_I,
              ibl_I + ibl_total + g_mie + air_et + air_eg + hor_et);
    s += vec4(ibl_rot, R_H) + vec4(dof_rand, view_rand, 0.0) + dof_lens + vec4(area_r, area_pdf, 0.0);
    s += vec4(area_p + area_n + area_L, 0.0);
    for (int i = 0; i < 16; ++i)
        s += dices[i] + vec4(lobes[i], 0.0, 0.0);
    gl_FragColor = s;
}
)GLSL";

// Sends the tracer's values to a small program of its own instead of the real trace shaders, so
// each setter can be checked by reading its uniforms back.
class TracerUniforms : public TracerGL {
protected:
    void SetUp() override
    {
        TracerGL::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before the tracer is used.
        if (HasFatalFailure())
            return;
        // GLSL wants the version directive ahead of the other code, so it is put in front of each
        // source.
        const std::string vertex = std::string(QD_PtVersionLine) + QD_PtVertexShader;
        const std::string fragment = std::string(QD_PtVersionLine) + kAllUniforms;
        ASSERT_TRUE(program.Build(vertex.c_str(), fragment.c_str()));
        // Cleared so that each case switches on exactly the option bits it needs.
        tracer->m_optionMask = 0;
    }
    void TearDown() override
    {
        // The program may be 0 when the setup stopped early. It is deleted before the base
        // TearDown runs, while the fixture's GL context can still be used.
        if (program.program != 0)
            GLEntryTable::glDeleteProgram(program.program);
        TracerGL::TearDown();
    }

    // Every frame-constant setter, in the trace pass's order.
    void SetFrameUniforms(bool fast = false)
    {
        const GLuint p = program.program;
        tracer->SetWorldUniforms(p);
        tracer->SetViewUniforms(p);
        tracer->SetGridUniforms(p);
        tracer->SetSunUniforms(p);
        tracer->SetEnvironmentUniforms(p);
        tracer->SetLightMasks(p, fast);
    }

    std::vector<float> Get(const char* name, int count)
    {
        const GLint l = GLEntryTable::glGetUniformLocation(program.program, name);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_GE(l, 0) << name;
        // GL writes as many floats as the uniform's type has, whatever count says. Sixteen is
        // enough for the largest type, a 4 x 4 matrix, and the odd filler shows up where nothing
        // was written.
        std::vector<float> v(16, -12345.0f);
        if (l >= 0)
            GLEntryTable::glGetUniformfv(program.program, l, v.data());
        v.resize(size_t(count));
        return v;
    }

    R_Program program;
};

// The length of expected decides how many components are compared, so it should match the
// uniform's type.
struct UniformCase {
    const char* name;
    std::function<void(QD_PathTracer&)> setup;
    const char* uniform;
    std::vector<float> expected;
};

void PrintTo(const UniformCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so the parameter comes in through the interface
// class instead of TestWithParam.
class UniformTable : public TracerUniforms, public testing::WithParamInterface<UniformCase> {};

TEST_P(UniformTable, ReadsBack)
{
    const UniformCase& c = GetParam();
    // Runs before the setters, since they work out the uniforms from the tracer's fields at the
    // moment of the call.
    c.setup(*tracer);
    SetFrameUniforms();
    const std::vector<float> got = Get(c.uniform, int(c.expected.size()));
    // The tolerance is 1e-5 for values up to 1 and grows with larger ones, to about 0.1 for the
    // 10000 of R_H.
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_NEAR(got[i], c.expected[i], 1e-5 * std::max(1.0f, std::fabs(c.expected[i])))
            << c.uniform << "[" << i << "]";
}

// Replaces the whole mask; bits set earlier do not remain.
void Mask(QD_PathTracer& t, uint32_t m) { t.m_optionMask = m; }
void None(QD_PathTracer&) {}

// The tangent of 1 degree, the smallest half angle of the view.
const float kTan1 = 0.017455065f;

// view_fov is the tangent of half the field of view: 45 degrees gives tan 22.5 = 0.414. The limits
// of 1 and 89 apply to that half, so 360 ends at tan 89 = 57.29. The stereographic view halves
// once more, tan 11.25 = 0.199. vol_bound[1] is the box extent plus a margin of 1 on both sides,
// so 10 x 6 x 4 becomes 12 x 8 x 6.
const UniformCase kUniformCases[] = {
    {"FovDefault", None, "view_fov", {0.41421356f}},
    {"FovClampedAt89", [](QD_PathTracer& t) { t.pt_fov = 360; }, "view_fov", {57.289962f}},
    {"FovClampedAt1", [](QD_PathTracer& t) { t.pt_fov = 0; }, "view_fov", {kTan1}},
    {"FovStereographic", [](QD_PathTracer& t) { Mask(t, kOptStereo); }, "view_fov", {0.19891237f}},
    {"FovPanorama", [](QD_PathTracer& t) { Mask(t, kOptPanorama); }, "view_fov", {1.5707964f}},
    {"FovOrthographicHalfHeight",
     [](QD_PathTracer& t) {
         // An orthographic view has no angle, so the half height is sent as it is and pt_fov plays
         // no part.
         Mask(t, kOptOrtho);
         t.m_viewHalf[1] = 12.5f;
     },
     "view_fov",
     {12.5f}},
    {"ViewRotationUntransposed",
     [](QD_PathTracer& t) {
         // The nine numbers must come back in the order they are stored. This rotation is not
         // symmetric, so a transposed upload would swap the 1 and the -1.
         const float r[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
         std::copy(r, r + 9, t.m_viewRot);
         t.m_viewOrigin[0] = 4;
     },
     "view_rot",
     {0, 1, 0, -1, 0, 0, 0, 0, 1}},
    {"SpinAngle",
     [](QD_PathTracer& t) {
         // The angle for one frame is 90 / 3 = 30 degrees, of which the blur of 0.5 takes 15, or
         // about 0.262 radians.
         Mask(t, kOptSpin);
         t.pt_spin_angle = 90;
         t.pt_spin_frames = 3;
         t.pt_spin_blur = 0.5f;
     },
     "view_angle",
     {0.017453292f * 90 / 3 * 0.5f}},
    {"SunOverheadTakesTheXAxis", [](QD_PathTracer& t) { t.pt_sun_p = 90; }, "sun_rot", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"SunDirection",
     [](QD_PathTracer& t) {
         // The nine values are three columns and the last one follows the sun's angles: yaw 90 at
         // pitch 0 gives the x axis. At pitch 90 that column is the z axis, and the first column
         // is then expected to be x.
         t.pt_sun_p = 0;
         t.pt_sun_y = 90;
     },
     "sun_rot",
     {0, 1, 0, 0, 0, 1, 1, 0, 0}},
    {"SunIntensity", None, "sun_I", {3.5f, 3.5f, 3.5f}},
    {"SunIntensityDoubledInTheAtmosphere", [](QD_PathTracer& t) { t.pt_env = 1; }, "sun_I", {7, 7, 7}},
    {"SunAloneTakesAllLight", [](QD_PathTracer& t) { Mask(t, kOptSun | kOptSunDisk); }, "light_mask_sun", {1, 1}},
    {"SunAndImageOfEqualPower",
     [](QD_PathTracer& t) {
         // The image's intensity is chosen so that times 4 pi it equals the sun's 3.5. Each light
         // then has half of the total, 3.5 / 7 = 0.5.
         Mask(t, kOptSun | kOptIbl);
         t.pt_ibl_i = 3.5f / 12.566370964050293f;
         t.m_envIntegral = 1;
         t.m_envTotal = 1;
     },
     "light_mask_sky",
     {0.5f, 1}},
    {"ImageLight",
     [](QD_PathTracer& t) {
         // The intensity is spread over the sphere and divided by the image's integral: 2 * 4 pi /
         // 3, about 8.38. The different m_envTotal of 40 would show if it were used by mistake.
         Mask(t, kOptIbl);
         t.pt_ibl_i = 2;
         t.m_envIntegral = 3;
         t.m_envTotal = 40;
     },
     "ibl_I",
     {float(2 * 12.566370964050293 / 3)}},
    {"AreaLightsSampled", [](QD_PathTracer& t) { Mask(t, kOptArea | kOptEmit); }, "light_mask_area", {1, 1}},
    {"FogTurnsSurfaceLightSamplingOff", [](QD_PathTracer& t) { Mask(t, kOptFog | kOptMisGgx); }, "surf_mask_ggx",
     {0, 0, 1, 1}},
    {"FogDiffuseMask", [](QD_PathTracer& t) { Mask(t, kOptFog); }, "surf_mask_diffuse", {0, 0, 1, 1}},
    {"TransmittanceSamplesInsideMedia", [](QD_PathTracer& t) { Mask(t, kOptTransmit); }, "surf_mask_cloud",
     {1, 1, 1, 1}},
    {"AirMask", None, "surf_mask_air", {1, 1, 0, 0}},
    {"CellRadiusSquared", None, "cell_sq", {0.24990001f}},
    {"HorizonExtinction", None, "hor_et", {0.00005f}},
    {"RayleighDensity", [](QD_PathTracer& t) { Mask(t, kOptAtmosphere | kOptSun); }, "k_ray",
     {45 / 255.0f * 0.14905337f, 104 / 255.0f * 0.14905337f, 0.14905337f}},
    {"MieDensity", [](QD_PathTracer& t) { Mask(t, kOptAtmosphere | kOptSun); }, "k_mie",
     {0.009936892f, 0.009936892f, 0.009936892f}},
    {"AtmosphereHeight", [](QD_PathTracer& t) { Mask(t, kOptAtmosphere | kOptSun); }, "R_H",
     {10000, float(10000 + std::log((0.14905337 + 1e-6) / 1e-6))}},
    {"Extinction",
     [](QD_PathTracer& t) {
         // pt_o3_d is 0 by default, so its term has to be switched on here. Each channel adds the
         // Rayleigh part, the pt_o3_col part and 1.1 times the Mie part; for red this is 0.0263 +
         // 0.0614 + 0.0109, about 0.0986.
         Mask(t, kOptAtmosphere | kOptSun);
         t.pt_o3_d = 0.4f;
     },
     "k_ext",
     {45 / 255.0f * 0.14905337f + 105 / 255.0f * 0.14905337f + 1.1f * 0.009936892f,
      104 / 255.0f * 0.14905337f + 0.14905337f + 1.1f * 0.009936892f,
      0.14905337f + 110 / 255.0f * 0.14905337f + 1.1f * 0.009936892f}},
    {"Fog",
     [](QD_PathTracer& t) {
         // air_Ks carries only the colour, 51 / 255 = 0.2 for green; the density of 5 must not
         // scale it.
         Mask(t, kOptFog);
         t.pt_fog_et = 5;
         t.pt_fog_col = LRV_RGBA8(255, 51, 0, 255);
     },
     "air_Ks",
     {1, 0.2f, 0}},
    {"UniformSky", None, "Le", {0.7f, 0.7f, 0.7f}},
    {"NoUniformSkyWithAnImage", [](QD_PathTracer& t) { t.pt_env = 2; }, "Le", {0, 0, 0}},
    {"GridAndEdges",
     [](QD_PathTracer& t) {
         // The first two numbers are the default widths of grid and edge, the third is the spacing
         // set here, and the last is 1 with these switches on.
         t.pt_flags |= kPtGrid | kPtEdge | kPtGroundGrid;
         t.pt_grid_spa = 4;
     },
     "parm_grid",
     {0.02f, 0.2f, 4, 1}},
    {"GridColourIsLinear",
     [](QD_PathTracer& t) {
         // Palette gamma applies to the line colour as well: (128 / 255) to the power 2.2 is
         // 0.2195.
         t.pt_grid_col = LRV_RGBA8(255, 128, 0, 255);
     },
     "K_grid",
     {1, 0.21952f, 0}},
    {"GroundSeenFromAbove", None, "ground", {0, 0, 0, 1}},
    {"GroundSeenFromBelow", [](QD_PathTracer& t) { t.m_viewOrigin[2] = -5; }, "ground", {0, 0, -0.001f, 1}},
    {"GroundBelowAnOrthographicView",
     [](QD_PathTracer& t) {
         // Without perspective the eye's position does not tell which side of the ground is seen,
         // so the view direction in m_viewRot decides, and the plane moves down by 0.001 as it
         // does for an eye below it.
         t.m_viewOrtho = true;
         t.m_viewRot[8] = -1;
     },
     "ground",
     {0, 0, -0.001f, 1}},
    {"GroundUnderTransparentVoxels", [](QD_PathTracer& t) { Mask(t, kOptAlpha); }, "ground", {0, 0, -0.001f, 1}},
    {"GroundOff", [](QD_PathTracer& t) { t.pt_flags = 0; }, "ground", {0, 0, 0, 0}},
    {"GroundUnderSpheres",
     [](QD_PathTracer& t) {
         // The kind is set before Resize so that the volume is laid out for spheres. The expected
         // lift of 0.0002 belongs to a z scale of 2.
         t.scene->kind = kPrimSphere;
         t.scene->Resize(QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(4, 4, 4)), 0, 64);
         t.pt_ws_z = 2;
     },
     "ground",
     {0, 0, 0.0002f, 1}},
    {"GroundUnderClay",
     [](QD_PathTracer& t) {
         // Clay lowers the plane by 0.005, whereas spheres raise it.
         t.scene->kind = kPrimClay;
         t.scene->Resize(QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(4, 4, 4)), 0, 64);
     },
     "ground",
     {0, 0, -0.005f, 1}},
    {"VolumeOrigin",
     [](QD_PathTracer& t) { t.scene->Resize(QD_IntBox(LRV_Vec3i(-5, 3, 0), LRV_Vec3i(5, 9, 4)), 0, 64); },
     "vol_origin",
     {-6, 2, -1}},
    {"VolumeOriginOfClayIsHalfACellOff",
     [](QD_PathTracer& t) {
         // With cubes the origin is the lower corner less the margin, so (-5, 3, 0) gives (-6, 2,
         // -1). Kinds built on corner codes have cells running from voxel centre to voxel centre,
         // which shifts the origin by another 0.5.
         t.scene->kind = kPrimMarchingCubes;
         t.scene->Resize(QD_IntBox(LRV_Vec3i(-5, 3, 0), LRV_Vec3i(5, 9, 4)), 0, 64);
     },
     "vol_origin",
     {-5.5f, 2.5f, -0.5f}},
    {"VolumeBound",
     [](QD_PathTracer& t) { t.scene->Resize(QD_IntBox(LRV_Vec3i(-5, 3, 0), LRV_Vec3i(5, 9, 4)), 0, 64); },
     "vol_bound[1]",
     {12, 8, 6}},
    {"WorldScale", [](QD_PathTracer& t) { t.pt_ws_y = 3; }, "world_scale", {1, 3, 1}},
};

INSTANTIATE_TEST_SUITE_P(Tracer, UniformTable, testing::ValuesIn(kUniformCases),
                         [](const testing::TestParamInfo<UniformCase>& i) { return i.param.name; });

TEST_F(TracerUniforms, LensSamplesFollowTheTargetsGenerator)
{
    tracer->pt_focus = 3;
    tracer->pt_dof = 0.5f;
    tracer->pt_blade_num = 6;
    tracer->pt_blade_rot = 30;
    tracer->m_optionMask = kOptSpin;
    LRV_Random r;
    tracer->SetLensSample(program.program, r);
    // A second generator with the same default start repeats the draws the setter made, so the
    // test can foretell them.
    LRV_Random expect;
    // The declarators are evaluated from left to right, which fixes the order of the three draws.
    const float o1 = expect.NextFloat(), o2 = expect.NextFloat(), o3 = expect.NextFloat();
    // The literal values pin the number series itself; comparing two generators alone would not
    // notice a change in both.
    EXPECT_NEAR(o1, 0.0041509, 1e-7);
    EXPECT_NEAR(o2, 0.0103120, 1e-7);
    EXPECT_NEAR(o3, 0.0188818, 1e-7);
    // The pair is sent swapped, with the second draw first. Equality is exact because the draws go
    // up unchanged.
    EXPECT_EQ(Get("dof_rand", 2), (std::vector<float>{o2, o1}));
    EXPECT_EQ(Get("view_rand", 1), (std::vector<float>{o3}));
    const std::vector<float> lens = Get("dof_lens", 4);
    EXPECT_FLOAT_EQ(lens[0], 0.015f);
    EXPECT_FLOAT_EQ(lens[1], 3);
    EXPECT_FLOAT_EQ(lens[2], 6);
    // The blade rotation is sent in radians and negated: 30 degrees becomes -0.5236.
    EXPECT_NEAR(lens[3], -0.5235988f, 1e-6);
    // Two lens samples from one generator differ.
    tracer->SetLensSample(program.program, r);
    EXPECT_NE(Get("dof_rand", 2), (std::vector<float>{o2, o1}));
}

TEST_F(TracerUniforms, DiceAndLobesFollowTheGenerator)
{
    // Equal seeds keep the two generators in step for as long as the test draws in the same order
    // as the setter.
    LRV_Random r(5, 6, 7, 8), expect(5, 6, 7, 8);
    tracer->SetSampleDice(program.program, r);
    // The dice take the first 64 floats, four for each entry, and the lobes the next 32. Mixing
    // the two loops would change every later value.
    for (int i = 0; i < 16; ++i) {
        float d[4];
        expect.NextFloat4(d);
        const std::string name = "dices[" + std::to_string(i) + "]";
        EXPECT_EQ(Get(name.c_str(), 4), std::vector<float>(d, d + 4)) << name;
    }
    for (int i = 0; i < 16; ++i) {
        // Drawn in two steps to fix their order; the uniform holds the second draw first.
        const float first = expect.NextFloat(), second = expect.NextFloat();
        const std::string name = "lobes[" + std::to_string(i) + "]";
        EXPECT_EQ(Get(name.c_str(), 2), (std::vector<float>{second, first})) << name;
    }
}

TEST_F(TracerUniforms, AreaLightWithoutFacesSendsNothingToSample)
{
    const GLint pdf = GLEntryTable::glGetUniformLocation(program.program, "area_pdf");
    GLEntryTable::glUseProgram(program.program);
    // A freshly linked uniform is already 0, so a 7 is stored first to prove that the setter
    // writes the 0. glUniform acts on the program in use, hence the call before it.
    GLEntryTable::glUniform1f(pdf, 7);
    // Claims emission without preparing a scene, so there is no face to choose from and the setter
    // must not index an empty list.
    tracer->m_kinds.emissive = true;
    LRV_Random r;
    tracer->SetAreaLightSample(program.program, r);
    EXPECT_EQ(Get("area_pdf", 1), std::vector<float>{0});
    EXPECT_EQ(Get("area_L", 3), (std::vector<float>{0, 0, 0}));
}

TEST_F(TracerUniforms, AreaLightPicksAnEmittingFace)
{
    // One emitting voxel: six faces, one per direction.
    SceneBuilder b;
    auto model = SolidModel(1, 1, 1, 5);
    b.Add(model, Translation(0, 0, 2));
    // Set before Prepare, which gathers the emitting faces from the materials.
    tracer->SetMaterial(5, [] {
        qd_mtl_t m = DefaultMaterial(5);
        m.type = 1;
        m.params[kMtlEmit] = 1;
        m.params[kMtlFlux] = 1;
        return m;
    }());
    Prepare(b.Get(), 16, 16);
    // Stops here when nothing emits, since the last element of the emission table is read below.
    ASSERT_TRUE(tracer->m_kinds.emissive);
    const QD_PT_Scene& s = *tracer->scene;
    const LRV_Vec3i voxel = LRV_Vec3i(0, 0, 2) + s.offset;
    // The table is a running sum, so its last entry is the total over all faces.
    const double T = tracer->m_emissionTable.back();
    LRV_Random r;
    std::vector<int> seen(6, 0);
    for (int k = 0; k < 60; ++k) {
        tracer->SetAreaLightSample(program.program, r);
        const std::vector<float> n = Get("area_n", 3), p = Get("area_p", 3), L = Get("area_L", 3);
        int dir = -1;
        // Turns the normal into the face direction, twice the axis plus 1 for the positive side:
        // -x gives 0 and +z gives 5. The assertion after the loop keeps a zero normal from
        // indexing seen with -1.
        for (int a = 0; a < 3; ++a)
            if (n[size_t(a)] != 0)
                dir = 2 * a + (n[size_t(a)] > 0 ? 1 : 0);
        ASSERT_GE(dir, 0);
        ++seen[size_t(dir)];
        // area_p is the low corner of the face. On a positive side this lies one cell further
        // along the normal; on a negative side it is the voxel's own corner.
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(p[size_t(a)], float(voxel[a]) + std::max(0.0f, n[size_t(a)])) << "dir " << dir;
        const float scale = tracer->m_emissionScale[5];
        EXPECT_FLOAT_EQ(L[0], tracer->m_paletteLinear[5][0] * scale);
        // A face is chosen in proportion to its emission, so its density is that emission divided
        // by the total.
        EXPECT_NEAR(Get("area_pdf", 1)[0], L[0] / T, 1e-6);
    }
    // With six equally likely faces, 60 draws miss a given one about twice in 100000 runs. The
    // generator starts from a fixed state, so the outcome is the same each time.
    for (int d = 0; d < 6; ++d)
        EXPECT_GT(seen[size_t(d)], 0) << d;
}

} // namespace
