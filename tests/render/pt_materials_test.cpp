// Palette, material and emission tables of the path tracer, and the other
// host-side tables (environment, bloom star) that need no GL.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "render/path_tracer.h"
#include "scene/model.h"

namespace {

// The edit runs after the type is set, so it can override any default, the type included. With no
// edit the std::function is empty, and calling an empty one throws, hence the test before the
// call.
qd_mtl_t Record(int type, std::function<void(qd_mtl_t&)> edit = nullptr)
{
    qd_mtl_t m = DefaultMaterial(1);
    m.type = type;
    if (edit)
        edit(m);
    return m;
}

// One row of the table test: a palette index and its record go in, and the two four-float texels
// and the kind flags are what MapMaterial must produce from them.
struct MapCase {
    const char* name;
    int index;
    qd_mtl_t record;
    float A[4];
    float B[4];
    QD_MaterialKinds kinds;
};

QD_MaterialKinds Kinds(bool emissive, bool metal, bool dielectric, bool alpha, bool scatter, bool sss)
{
    QD_MaterialKinds k;
    k.emissive = emissive, k.metal = metal, k.dielectric = dielectric;
    k.alpha = alpha, k.scatter = scatter, k.sss = sss;
    return k;
}

// GoogleTest finds this overload by argument-dependent lookup and prints the case name on failure
// instead of the raw bytes of the struct.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class MaterialMap : public testing::TestWithParam<MapCase> {};

TEST_P(MaterialMap, Texels)
{
    const MapCase& c = GetParam();
    // Each case gets a fresh tracer, because MapMaterial also records the kinds it meets in
    // m_kinds; a shared tracer could carry flags over from an earlier case.
    QD_PathTracer t;
    float A[4], B[4];
    t.MapMaterial(c.index, c.record, A, B);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(A[i], c.A[i], 1e-6) << "A[" << i << "]";
        EXPECT_NEAR(B[i], c.B[i], 1e-6) << "B[" << i << "]";
    }
    EXPECT_EQ(t.m_kinds.emissive, c.kinds.emissive);
    EXPECT_EQ(t.m_kinds.metal, c.kinds.metal);
    EXPECT_EQ(t.m_kinds.dielectric, c.kinds.dielectric);
    EXPECT_EQ(t.m_kinds.alpha, c.kinds.alpha);
    EXPECT_EQ(t.m_kinds.scatter, c.kinds.scatter);
    EXPECT_EQ(t.m_kinds.sss, c.kinds.sss);
}

// 0.1 * 0.15 = 0.015, squared 0.000225. The 1e-6 tolerance of the texel comparison is well below
// this, so a zero in its place still fails.
const float kDiffuseZ = (0.1f * 0.15f) * (0.1f * 0.15f);

// B[0] separates the rows: those with the alpha kind hold 0 or their kMtlG value there, while the
// others hold -2, apart from the empty index.
const MapCase kMapCases[] = {
    {"EmptyIndex", 0, Record(0), {1, 0, 0, 0}, {0, 0, 0, 0}, Kinds(false, false, false, false, false, false)},
    {"Diffuse", 5, Record(0), {0, -1, kDiffuseZ, 0}, {-2, 0, 0, 0}, Kinds(false, false, false, false, false, false)},
    {"ClearGlass", 5,
     Record(4,
            [](qd_mtl_t& m) {
                // With kMtlRi at exactly 1 the record counts as alpha but not as dielectric, and
                // A[2] becomes -1 instead of kDiffuseZ.
                m.params[kMtlTrans] = 1;
                m.params[kMtlRi] = 1;
                m.params[kMtlD] = 0;
            }),
     {1, 0, -1, 0}, {0, 0, 0, 0}, Kinds(false, false, false, true, false, false)},
    {"RefractingGlassWithAbsorption", 5,
     Record(4,
            [](qd_mtl_t& m) {
                // A[0] is 0.5, the square root of 0.25, and A[1] is 1.5 - 1 = 0.5. As kMtlRi
                // differs from 1, the dielectric flag joins alpha. mediaType is left at its
                // default here, so kMtlD lands in B[2].
                m.params[kMtlTrans] = 0.25f;
                m.params[kMtlRi] = 1.5f;
                m.params[kMtlD] = 2;
                m.params[kMtlG] = 0.3f;
            }),
     {0.5f, 0.5f, kDiffuseZ, 0}, {0.3f, 0, 2, 0}, Kinds(false, false, true, true, false, false)},
    {"BlendWithSubsurface", 5,
     Record(2,
            [](qd_mtl_t& m) {
                // The negative A[0] sets a blend apart from glass, and the alpha flag stays off.
                // mediaType 3 raises both scatter and sss and moves kMtlD from B[2] to B[3].
                m.params[kMtlTrans] = 0.5f;
                m.params[kMtlRi] = 1;
                m.mediaType = 3;
                m.params[kMtlD] = 4;
            }),
     {-0.5f, -1, kDiffuseZ, 0}, {-2, 0, 0, 4}, Kinds(false, false, false, false, true, true)},
    {"Metal", 5,
     Record(3,
            [](qd_mtl_t& m) {
                // A metal record ignores kMtlTrans: 0.7 leaves no trace in A[0], and only A[3]
                // carries the metal value.
                m.params[kMtlMetal] = 1;
                m.params[kMtlTrans] = 0.7f;
            }),
     {0, -1, kDiffuseZ, 1}, {-2, 0, 0, 0}, Kinds(false, true, false, false, false, false)},
    {"ScatteringMedium", 5,
     Record(5,
            [](qd_mtl_t& m) {
                // mediaType 1 raises scatter without sss. kMtlD goes to B[3] as for the subsurface
                // row, but kMtlG is kept in B[0] because this type is also alpha.
                m.mediaType = 1;
                m.params[kMtlD] = 3;
                m.params[kMtlG] = -0.4f;
            }),
     {1, 0, 0, 0}, {-0.4f, 0, 0, 3}, Kinds(false, false, false, true, true, false)},
    {"GroundIsNeverTransparent", 256,
     Record(4,
            [](qd_mtl_t& m) {
                // Index 256 is the ground entry. The settings that make index 5 clear glass must
                // give the plain diffuse texel here, with no kind flag set.
                m.params[kMtlTrans] = 1;
                m.params[kMtlRi] = 1;
            }),
     {0, -1, kDiffuseZ, 0}, {-2, 0, 0, 0}, Kinds(false, false, false, false, false, false)},
    {"EmitterWithoutFlux", 5,
     Record(1,
            [](qd_mtl_t& m) {
                // Zero flux still leaves a visible emitter: 10^0 * 1 * 3 + 1 = 4, stored with 8
                // added as 12 in A[0] and as it is in A[1]. A[2] is 0 because no emission table
                // has been built.
                m.params[kMtlEmit] = 1;
                m.params[kMtlFlux] = 0;
            }),
     {12, 4, 0, 0}, {-2, 0, 0, 0}, Kinds(true, false, false, false, false, false)},
    {"EmitterShownDimmer", 5,
     Record(1,
            [](qd_mtl_t& m) {
                // Half the emission gives 0.5 * 3 + 1 = 2.5, and the added 8 makes 10.5.
                m.params[kMtlEmit] = 0.5f;
                m.params[kMtlLdr] = 0.5f;
            }),
     {10.5f, 2.5f, 0, 0}, {-2, 0, 0, 0}, Kinds(true, false, false, false, false, false)},
};

// The generator turns the case name into part of the test name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tracer, MaterialMap, testing::ValuesIn(kMapCases),
                         [](const testing::TestParamInfo<MapCase>& i) { return i.param.name; });

TEST(TracerPalette, GammaLinearisesAndClamps)
{
    QD_PathTracer t;
    // The three channels cover both ends and the middle of the curve. Before any SetGamma call the
    // exponent is 2.2: (128 / 255)^2.2 = 0.2195.
    const LRV_RGBA8 orange(255, 128, 0, 255);
    t.SetPaletteColors(7, 1, &orange);
    EXPECT_FLOAT_EQ(t.m_paletteLinear[7][0], 1);
    EXPECT_NEAR(t.m_paletteLinear[7][1], 0.21952, 1e-5);
    EXPECT_FLOAT_EQ(t.m_paletteLinear[7][2], 0);
    EXPECT_FLOAT_EQ(t.m_paletteLinear[7][3], 1);
    // 0.5 is raised to the lower bound 1, where linear equals raw. The colours are not set again,
    // so SetGamma itself has to recompute the table from the raw palette, ground entry included.
    t.SetGamma(0.5f);
    EXPECT_EQ(t.pt_gamma, 1);
    EXPECT_NEAR(t.m_paletteLinear[7][1], 128 / 255.0f, 1e-6);
    EXPECT_NEAR(t.m_paletteLinear[QD_GroundEntry][0], 80 / 255.0f, 1e-6);
    t.SetGamma(9);
    EXPECT_EQ(t.pt_gamma, 5);
    // Full red is 1 under any exponent, so the gamma of 5 still in force does not affect this
    // check.
    t.SetGroundColor(LRV_RGBA8(255, 0, 0, 255));
    EXPECT_FLOAT_EQ(t.m_paletteLinear[QD_GroundEntry][0], 1);
    // Out-of-range writes are ignored.
    t.SetPaletteColors(511, 2, &orange);
    t.SetPaletteColors(-1, 1, &orange);
    // Entry 511 exists, but a count of 2 would run on to 512. The write is dropped as a whole, not
    // clipped, so 511 keeps its default colour.
    EXPECT_EQ(t.m_paletteRaw[511], LRV_RGBA8());
}

TEST(TracerPalette, MaterialForAllIndicesSparesRecordZero)
{
    QD_PathTracer t;
    const qd_mtl_t before = t.m_materials->records[0];
    // Index -1 writes records 1 to 256, ground included. Record 0 and those from 257 on must stay
    // as they were.
    t.SetMaterial(-1, Record(3, [](qd_mtl_t& m) { m.params[kMtlMetal] = 0.5f; }));
    EXPECT_EQ(t.m_materials->records[0].type, before.type);
    EXPECT_EQ(t.m_materials->records[1].type, 3);
    EXPECT_EQ(t.m_materials->records[256].type, 3);
    EXPECT_EQ(t.m_materials->records[257].type, 0);
    t.SetMaterial(9, Record(4));
    EXPECT_EQ(t.m_materials->records[9].type, 4);
    EXPECT_EQ(t.m_materials->records[10].type, 3);
}

TEST(TracerPalette, EmissionTableWeighsEachBucketByItsOwnFaces)
{
    QD_PathTracer t;
    QD_PT_Scene& s = *t.scene;
    ASSERT_TRUE(s.Resize(QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(12, 12, 12)), 0, 64));
    // The models stand apart along x so that none hides a face of another: big shows 2 * 2 = 4
    // faces per direction, the single voxels 1 each.
    QD_Model big(LRV_Vec3i(2, 2, 2)), one(LRV_Vec3i(1, 1, 1)), dark(LRV_Vec3i(1, 1, 1));
    big.Fill(10);
    one.Fill(20);
    dark.Fill(30);
    QD_Transform at;
    s.AddModel(big, at);
    at.t[0] = 6;
    s.AddModel(one, at);
    at.t[0] = 9;
    s.AddModel(dark, at);
    s.Build();
    // White and pure green are expected to weigh the same per face, so the weight follows the
    // brightest channel and not an average.
    const LRV_RGBA8 colours[3] = {LRV_RGBA8(255, 255, 255), LRV_RGBA8(0, 255, 0), LRV_RGBA8(255, 0, 0)};
    t.SetPaletteColors(10, 1, &colours[0]);
    t.SetPaletteColors(20, 1, &colours[1]);
    t.SetPaletteColors(30, 1, &colours[2]);
    auto emitter = [](float flux) {
        return Record(1, [flux](qd_mtl_t& m) {
            m.params[kMtlEmit] = 1;
            m.params[kMtlFlux] = flux;
        });
    };
    t.SetMaterial(10, emitter(1));
    t.SetMaterial(20, emitter(1));
    t.SetMaterial(30, emitter(0)); // no flux: no faces in the table
    t.pt_ws_x = 2;                  // the faces along y and z are twice as large
    // Both tables are sized and zeroed before BuildEmissionTable is called directly. The scales
    // have 256 entries, so the ground at 256 has none.
    t.m_emissionScale.assign(256, 0);
    t.m_emissionTable.assign(QD_FaceBuckets, 0);
    t.BuildEmissionTable();

    // Flux 1 and emission 1 give 10 * 3 + 1 = 31.
    const double scale = std::pow(10.0, 1.0) * 3 + 1;
    EXPECT_FLOAT_EQ(t.m_emissionScale[10], float(scale));
    EXPECT_EQ(t.m_emissionScale[30], 0);
    // The table is a running sum, so one bucket's weight is the difference to its predecessor. A
    // bucket is colour * 6 + direction; b must be at least 1.
    auto entry = [&](int b) { return t.m_emissionTable[size_t(b)] - t.m_emissionTable[size_t(b - 1)]; };
    const double areas[6] = {1, 1, 2, 2, 2, 2};
    for (int d = 0; d < 6; ++d) {
        EXPECT_NEAR(entry(10 * 6 + d), 4 * scale * areas[d], 1e-9) << d;
        EXPECT_NEAR(entry(20 * 6 + d), 1 * scale * areas[d], 1e-9) << d;
        EXPECT_EQ(entry(30 * 6 + d), 0) << d;
    }
    // The six areas add up to 10, so the total is 5 * 31 * 10 = 1550.
    EXPECT_NEAR(t.m_emissionTable.back(), (4 + 1) * scale * 10, 1e-6);

    // The emitter texel carries its share of the table for the light pdf.
    float A[4], B[4];
    t.MapMaterial(20, t.m_materials->records[20], A, B);
    EXPECT_FLOAT_EQ(A[0], float(scale) + 8);
    // 31 / 1550 = 0.02. The total is read from the table, so the table has to be built before the
    // material is mapped.
    EXPECT_NEAR(A[2], scale / t.m_emissionTable.back(), 1e-7);
}

TEST(TracerPalette, UnusedColoursAreNotMapped)
{
    QD_PathTracer t;
    QD_PT_Scene& s = *t.scene;
    ASSERT_TRUE(s.Resize(QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(4, 4, 4)), 0, 64));
    QD_Model m(LRV_Vec3i(1, 1, 1));
    m.Fill(3);
    s.AddModel(m, QD_Transform());
    // Colour 40 is emissive but no voxel uses it, so the upload must not raise the emissive flag
    // for it.
    t.SetMaterial(40, Record(1, [](qd_mtl_t& r) { r.params[kMtlEmit] = 1; }));
    t.SetMaterial(3, Record(3, [](qd_mtl_t& r) { r.params[kMtlMetal] = 1; }));
    t.UploadMaterials();
    EXPECT_FALSE(t.m_kinds.emissive);
    EXPECT_TRUE(t.m_kinds.metal);
    // The material upload stores minus the specular strength in alpha.
    EXPECT_FLOAT_EQ(t.m_paletteLinear[3][3], -1);
}

TEST(EnvironmentTable, ConstantImageIntegratesToFourPi)
{
    const int W = 64, H = 32;
    std::vector<float> rgb(size_t(W) * H * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = (i % 3 == 1) ? 2.0f : 0.5f; // max channel 2
    std::vector<float> table;
    const double integral = BuildEnvironmentTable(W, H, rgb.data(), table);
    // The sphere's 4 pi times the maximum channel 2. The tight tolerance needs exact band areas
    // per row; a sine taken at row centres would be off by about 0.04 %.
    EXPECT_NEAR(integral, 4 * M_PI * 2, 1e-9);
    ASSERT_EQ(table.size(), size_t(W * H));
    // Unlike the integral, the table sums plain pixel values without solid angle: 2 after the
    // first pixel, 4096 after the last.
    EXPECT_FLOAT_EQ(table[0], 2);
    EXPECT_FLOAT_EQ(table.back(), 2.0f * W * H);

    // Damaged samples weigh nothing.
    rgb[0] = rgb[1] = rgb[2] = std::nanf("");
    rgb[3] = rgb[4] = rgb[5] = -5;
    BuildEnvironmentTable(W, H, rgb.data(), table);
    // In a running sum, a zero at index 1 clears both damaged pixels at once; an unfiltered NaN
    // would spread to every later entry.
    EXPECT_EQ(table[1], 0);
    // An empty image returns 0 and also empties the table, which still held the previous result.
    EXPECT_EQ(BuildEnvironmentTable(0, 4, rgb.data(), table), 0);
    EXPECT_TRUE(table.empty());
}

TEST(BloomStar, ArmsIterationsAndTurn)
{
    struct Case {
        float blades;
        int arms;
        int iterations;
        float turnDegrees;
    };
    // Opposite blades of an even count share an arm, odd counts have one arm per blade, and at
    // least one arm remains. The iterations are the largest multiple of the arms up to 24: 5 * 4 =
    // 20, 7 * 3 = 21. The turn is 180 degrees over the arms, but 0 for a single arm.
    for (const Case& c : {Case{6, 3, 24, 60}, Case{5, 5, 20, 36}, Case{2, 1, 24, 0}, Case{0, 1, 24, 0},
                          Case{8, 4, 24, 45}, Case{7.4f, 7, 21, 180.0f / 7}}) {
        const QD_BloomStar s = BloomStar(c.blades, 0, 0, 0);
        EXPECT_EQ(s.arms, c.arms) << c.blades;
        EXPECT_EQ(s.iterations, c.iterations) << c.blades;
        const float r = c.turnDegrees * float(M_PI) / 180;
        EXPECT_NEAR(s.dr[0], std::cos(r), 1e-6);
        EXPECT_NEAR(s.dr[2], std::sin(r), 1e-6);
        EXPECT_NEAR(s.dr[1], -std::sin(r), 1e-6);
    }
    // Scale and aspect stretch the kernel; the rotation turns it.
    const QD_BloomStar s = BloomStar(6, 90, 0.005f, 0.25f);
    // At 90 degrees the cosine vanishes, so the stretch factors show up alone in the sine terms
    // below.
    EXPECT_NEAR(s.rot[0], 0, 1e-6);
    EXPECT_NEAR(s.rot[1], 2, 1e-5);  // -sin(-90) * g, g = 2
    EXPECT_NEAR(s.rot[2], -4, 1e-5); // sin(-90) * u * g, u = 2
}

TEST(TracerObject, UpdatingThePictureLeavesTheUploadPending)
{
    QD_PathTracer t;
    t.m_sceneNode.dirty = false;
    t.m_outputNode.Update();
    // Marking the scene must reach the output node, which the update just before had left clean.
    t.m_sceneNode.MarkDirty();
    EXPECT_TRUE(t.m_outputNode.dirty);
    t.m_outputNode.Update();
    EXPECT_FALSE(t.m_outputNode.dirty);
    // Updating the output clears only its own flag. If it cleared the scene's too, the changed
    // scene would no longer be marked for upload.
    EXPECT_TRUE(t.m_sceneNode.dirty);
    t.ReleaseCaches();
    EXPECT_TRUE(t.m_sceneNode.dirty);
}

TEST(TracerObject, SampleLimitClamps)
{
    QD_PathTracer t;
    t.SetSampleLimit(10);
    EXPECT_EQ(t.pt_spp, 64);
    EXPECT_EQ(t.m_accum.limit, 64);
    t.SetSampleLimit(1000000);
    EXPECT_EQ(t.pt_spp, 100000);
    EXPECT_EQ(t.m_bloom.limit, 100000);
    // The accumulation and bloom limits follow the clamped value, while the display limit stands
    // at 1024.
    EXPECT_EQ(t.m_display.limit, 1024);
}

} // namespace
