// Programs for every primitive and for the option switches compile, link and
// trace finite pictures on llvmpipe.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "base/image.h"
#include "render/pt_options.h"
#include "tracer_fixture.h"

namespace {

// A row of kVariants switches on a group of features through its setup function, and the single
// parameterised test renders the same three blocks with it. The test first sets storage, primitive
// and a default view, then runs the setup, which may override them, and only then prepares and
// traces. A variant passes when nothing is printed, GL reports no error, the expected option bits
// are set and the picture is finite and not black. Material builds the records the setups use,
// from the default of colour 20 with a type and an edit on top.
qd_mtl_t Material(int type, std::function<void(qd_mtl_t&)> edit)
{
    qd_mtl_t m = DefaultMaterial(20);
    m.type = type;
    edit(m);
    return m;
}

struct Variant {
    const char* name;
    int kind;
    bool sparse;
    // Kept as a function because the table is built before any fixture exists; it runs once the
    // test has its tracer.
    std::function<void(QD_PathTracer&)> setup;
    uint32_t bits; // option bits the variant must reach
};

// Googletest finds this overload by argument type. Without it a failing parameter would be printed
// as raw bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class ProgramVariants : public TracerGL, public testing::WithParamInterface<Variant> {};

TEST_P(ProgramVariants, CompileAndTrace)
{
    const Variant& v = GetParam();
    tracer->SetSparse(v.sparse);
    tracer->SetPrimitive(v.kind);
    tracer->SetView(LookAt(LRV_Vec3f(14, -16, 12), LRV_Vec3f(0, 0, 3)));
    // Runs after the defaults so that it can replace them, as the orthographic variant does with
    // the view, and before Prepare so that its settings reach the programs.
    v.setup(*tracer);
    SceneBuilder b;
    // The setups give new materials to colours 20 and 30 only. Colour 10 keeps the fixture's, so
    // an ordinary surface is in the scene beside the special ones.
    b.Add(SolidModel(4, 4, 4, 10), Translation(-3, 0, 2));
    b.Add(SolidModel(3, 3, 5, 20), Translation(3, 0, 3));
    b.Add(SolidModel(2, 6, 2, 30), Translation(0, 4, 1));
    testing::internal::CaptureStdout();
    Prepare(b.Get(), 12, 8);
    Trace(tracer->m_accum, 2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Only the bits asked for are compared; a variant may set others as well. This catches a setup
    // that no longer reaches the code it is meant to cover.
    EXPECT_EQ(tracer->m_optionMask & v.bits, v.bits) << std::hex << tracer->m_optionMask;
    const std::vector<float> px = Read(tracer->m_accum);
    double sum = 0;
    for (float p : px) {
        // Stops at the first NaN or infinity, which would otherwise spread into the sum.
        ASSERT_TRUE(std::isfinite(p));
        sum += p;
    }
    EXPECT_GT(sum, 0);
}

const Variant kVariants[] = {
    {"SphereGlassFogOrthographic", kPrimSphere, false,
     [](QD_PathTracer& t) {
         t.SetMaterial(20, Material(4, [](qd_mtl_t& m) {
                           m.params[kMtlTrans] = 1;
                           m.params[kMtlRi] = 1.5f;
                       }));
         t.pt_fog_et = 30;
         // Same eye and target as the default view, now orthographic.
         R_View v = LookAt(LRV_Vec3f(14, -16, 12), LRV_Vec3f(0, 0, 3), true, 8);
         t.SetView(v);
     },
     kOptDielectric | kOptAlpha | kOptFog | kOptOrtho},
    {"CylinderSubsurfacePanoramaDepthOfField", kPrimCylinder, false,
     [](QD_PathTracer& t) {
         t.SetMaterial(20, Material(2, [](qd_mtl_t& m) {
                           m.params[kMtlTrans] = 0.8f;
                           m.mediaType = 3;
                           m.params[kMtlD] = 2;
                       }));
         // pt_proj chooses the projection: 2 has to give the panorama bit here, and further down 1
         // gives the stereographic and 3 the cylinder bit.
         t.pt_proj = 2;
         t.pt_focus = 20;
     },
     kOptSss | kOptScatter | kOptPanorama | kOptDof},
    {"BricksMetalStereographicTurntable", kPrimBrick, false,
     [](QD_PathTracer& t) {
         t.SetMaterial(20, Material(3, [](qd_mtl_t& m) {
                           m.params[kMtlMetal] = 1;
                           m.params[kMtlRough] = 0.5f;
                       }));
         t.pt_mis_ggx = 1;
         t.pt_proj = 1;
         // The spin bit is expected with this flag and a blur above zero set together.
         t.pt_flags |= kPtMotion;
         t.pt_spin_blur = 0.5f;
     },
     kOptMetal | kOptMisGgx | kOptStereo | kOptSpin},
    {"ClayAtmosphereCylinderProjection", kPrimClay, false,
     [](QD_PathTracer& t) {
         t.pt_env = 1;
         t.pt_sun_disk = 1;
         t.pt_proj = 3;
     },
     kOptAtmosphere | kOptSunDisk | kOptCylinder},
    {"MarchingCubesLinesTransparentBackground", kPrimMarchingCubes, false,
     [](QD_PathTracer& t) { t.pt_flags |= kPtGrid | kPtBgColour | kPtBgAlpha; },
     kOptGridLines | kOptBackground},
    {"SparseEmittersMediaBladesLightEstimate", kPrimCube, true,
     [](QD_PathTracer& t) {
         t.SetMaterial(20, Material(1, [](qd_mtl_t& m) {
                           m.params[kMtlEmit] = 1;
                           m.params[kMtlFlux] = 1;
                       }));
         t.SetMaterial(30, Material(5, [](qd_mtl_t& m) {
                           m.mediaType = 1;
                           m.params[kMtlD] = 3;
                       }));
         t.pt_tr = t.pt_mis_cloud = t.pt_px = 1;
         t.pt_blade_num = 6;
         t.pt_focus = 20;
         t.pt_bounce_d = 0;
     },
     kOptArea | kOptEmit | kOptTransmit | kOptMisMedia | kOptScatter | kOptAlpha | kOptPixel | kOptLightEstimate |
         kOptDof | kOptBlade | kOptSparse},
    {"ImageLightEdgesGroundGridEmittingMedium", kPrimCube, false,
     [](QD_PathTracer& t) {
         LRV_Image sky;
         sky.Reset(16, 8, LRV_IMAGE_RGB32F);
         float* p = reinterpret_cast<float*>(sky.pixels);
         // i / 16 is the row, so the sky fades from 8 * 0.25 = 2 in row 0 to 0.25 in row 7. The
         // light is uneven and partly brighter than 1.
         for (int i = 0; i < 16 * 8; ++i)
             p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = float(8 - i / 16) * 0.25f;
         t.SetEnvironmentImage(sky);
         t.pt_env = 2;
         t.pt_flags |= kPtEdge | kPtGrid | kPtGroundGrid;
         t.SetMaterial(30, Material(5, [](qd_mtl_t& m) {
                           m.mediaType = 2;
                           m.params[kMtlD] = 1;
                       }));
     },
     kOptIbl | kOptGridLines | kOptAlpha},
    {"AbsorbingGlassShadowsThroughIt", kPrimCube, false,
     [](QD_PathTracer& t) {
         t.SetMaterial(20, Material(4, [](qd_mtl_t& m) {
                           m.params[kMtlTrans] = 0.7f;
                           m.params[kMtlD] = 2;
                       }));
         t.pt_tr = 1;
         t.pt_fov = 70;
     },
     kOptDielectric | kOptTransmit | kOptShadow | kOptHorizon},
};

// The variant's name becomes the end of the test's name, so names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Tracer, ProgramVariants, testing::ValuesIn(kVariants),
                         [](const testing::TestParamInfo<Variant>& i) { return i.param.name; });

} // namespace
