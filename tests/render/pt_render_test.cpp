// The tracer's passes on llvmpipe: sample averaging, the display weight, the
// probe, convergence and what the pictures show.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/program.h"
#include "render/pt_glsl.h"
#include "render/pt_options.h"
#include "tracer_fixture.h"

namespace {

float Luminance(const std::vector<float>& px, int w, int x, int y)
{
    const float* p = px.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
    return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
}

// The lit cube most tests look at: 8 voxels on a side standing on the ground.
QD_Scene* CubeScene(SceneBuilder& b, int colour = 200)
{
    b.Add(SolidModel(8, 8, 8, colour), Translation(0, 0, 4));
    return b.Get();
}

const LRV_Vec3f kEye(20, -25, 18);
const LRV_Vec3f kCentre(0, 0, 4);

class TracerPasses : public TracerGL {
protected:
    // Clears a target's texture to one colour.
    void Fill(const QD_RenderTarget& t, float r, float g, float b, float a)
    {
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Restarts a target's average: no samples, the first generator state.
    static void Restart(QD_RenderTarget& t)
    {
        t.samples = 0;
        t.random = LRV_Random();
    }
};

TEST_F(TracerPasses, SamplesAverageToTheirMean)
{
    // A program that writes the first die of each sample.
    const std::string vertex = std::string(QD_PtVersionLine) + QD_PtVertexShader;
    const std::string fragment = std::string(QD_PtVersionLine) +
                                 "uniform vec4 dices[16]; void main(void) { gl_FragColor = dices[0]; }\n";
    R_Program program;
    ASSERT_TRUE(program.Build(vertex.c_str(), fragment.c_str()));
    tracer->SetImageSize(16, 16);
    tracer->m_optionMask = 0; // no turntable draw
    QD_RenderTarget& t = tracer->m_accum;
    LRV_Random expect;
    auto nextDie = [&expect](float d[4]) {
        // Per sample: the sun's two draws, the dice (64 + 32), the
        // environment's one and the anti-aliasing jitter's two.
        expect.Next(), expect.Next();
        expect.NextFloat4(d);
        for (int i = 0; i < 60 + 32 + 1 + 2; ++i)
            expect.Next();
    };
    auto draw = [&](int n) {
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glViewport(0, 0, 16, 16);
        tracer->BeginTracePass(program.program, tracer->m_texRand, false);
        for (int i = 0; i < n; ++i)
            tracer->DrawSamplePass(program.program, t, LRV_Vec2i(16, 16), LRV_Vec2i(0, 0), LRV_Vec2i(16, 16));
        tracer->EndTracePass(tracer->m_texRand);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    };

    draw(4);
    float mean[4] = {0, 0, 0, 0};
    for (int s = 0; s < 4; ++s) {
        float d[4];
        nextDie(d);
        for (int c = 0; c < 4; ++c)
            mean[c] += d[c] / 4;
    }
    EXPECT_EQ(t.samples, 4);
    std::vector<float> px = Read(t);
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(px[size_t(c)], mean[c], 2e-6) << c;
        EXPECT_EQ(px[size_t(c)], px[size_t(255 * 4 + c)]);
    }

    // At its limit a target keeps its count and blends each further sample
    // with 1 / (limit + 1).
    Restart(t);
    expect = LRV_Random();
    t.limit = 2;
    draw(4);
    EXPECT_EQ(t.samples, 2);
    float v[4] = {0, 0, 0, 0};
    for (int s = 0; s < 4; ++s) {
        float d[4];
        nextDie(d);
        const float w = 1.0f / float(std::min(s, 2) + 1);
        for (int c = 0; c < 4; ++c)
            v[c] = v[c] * (1 - w) + d[c] * w;
    }
    px = Read(t);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(px[size_t(c)], v[c], 2e-6) << c;
    GLEntryTable::glDeleteProgram(program.program);
}

TEST_F(TracerPasses, DisplayFadesInOverSixtyFourSamples)
{
    Prepare(nullptr, 16, 16);
    tracer->pt_aces = 0;
    tracer->SetGamma(1);
    Fill(tracer->m_accum, 0.8f, 0.8f, 0.8f, 1);
    Fill(tracer->m_last, 0, 0, 0, 1);
    auto display = [&](int samples) {
        tracer->m_accum.samples = samples;
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, tracer->m_display.fbo);
        glViewport(0, 0, 16, 16);
        tracer->DisplayPass(false, tracer->m_last, tracer->m_accum, tracer->m_bloom, LRV_Vec2i(0, 0));
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return Read(tracer->m_display);
    };
    EXPECT_NEAR(display(32)[0], 0.4f, 1.0f / 255);
    EXPECT_NEAR(display(64)[0], 0.8f, 1.0f / 255);
    EXPECT_NEAR(display(640)[5], 0.8f, 1.0f / 255);

    // A background colour replaces what the camera rays did not cover.
    tracer->pt_flags |= kPtBgColour;
    tracer->pt_bg_col = LRV_RGBA8(0, 255, 0, 255);
    Fill(tracer->m_accum, 0.8f, 0.8f, 0.8f, 0.25f);
    const std::vector<float> px = display(64);
    EXPECT_NEAR(px[0], 0.2f, 1.0f / 255);
    EXPECT_NEAR(px[1], 0.95f, 1.0f / 255);
    EXPECT_NEAR(px[3], 1, 1.0f / 255);
    tracer->pt_flags |= kPtBgAlpha;
    EXPECT_NEAR(display(64)[3], 0.25f, 1.0f / 255);
}

TEST_F(TracerPasses, LitCubeConverges)
{
    SceneBuilder b;
    tracer->SetView(LookAt(kEye, kCentre));
    Prepare(CubeScene(b), 24, 24);
    QD_RenderTarget& t = tracer->m_accum;
    Trace(t, 4);
    const std::vector<float> a4 = Read(t);
    Trace(t, 4);
    const std::vector<float> a8 = Read(t);
    Trace(t, 24);
    const std::vector<float> a32 = Read(t);
    Trace(t, 32);
    const std::vector<float> a64 = Read(t);
    const double early = MeanAbsDiff(a4, a8), late = MeanAbsDiff(a32, a64);
    EXPECT_GT(early, 1e-4);
    EXPECT_LT(late, 0.6 * early) << early << " " << late;
    // The sunlit top is brighter than the sides and the picture is finite.
    for (float v : a64)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(Luminance(a64, 24, 12, 14), 0.05f);
}

// A photo tile seeds its pixels from a random texture of the tile's size
// rather than the tracer's own: whatever the size, neighbouring pixels must
// get independent noise, or the picture shows bands instead of grain.
TEST_F(TracerPasses, PixelNoiseStaysIndependentForEveryRandomTextureSize)
{
    SceneBuilder b;
    tracer->SetView(LookAt(kEye, kCentre));
    const int w = 32, h = 32;
    Prepare(CubeScene(b), w, h);
    tracer->SetSampleLimit(1024);
    QD_RenderTarget& t = tracer->m_accum;
    Restart(t);
    Trace(t, 1024);
    const std::vector<float> reference = Read(t);
    for (const int side : {2048, 256, 32}) {
        SCOPED_TRACE(side);
        std::vector<float> values(size_t(side) * size_t(side));
        LRV_Random random(192758, 293749, 7922517, 8610329);
        for (float& v : values)
            v = random.NextFloat();
        R_Texture noise;
        const int size[3] = {side, side, 1};
        noise.SetImage(GL_TEXTURE_2D, GL_R32F, size, GL_RED, GL_FLOAT, values.data());
        SetTextureParams(noise, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_NEAREST);
        Restart(t);
        Trace(t, 64, false, &noise);
        const std::vector<float> px = Read(t);
        noise.Release();
        EXPECT_GT(MeanAbsDiff(px, reference), 1e-4); // there is noise to measure
        EXPECT_LT(NeighbourErrorCorrelation(px, reference, w, h), 0.25);
    }
}

TEST_F(TracerPasses, EmitterOutshinesADiffuseVoxelOfItsColour)
{
    SceneBuilder b;
    b.Add(SolidModel(2, 2, 2, 100), Translation(-3, 0, 1));
    b.Add(SolidModel(2, 2, 2, 101), Translation(3, 0, 1));
    qd_mtl_t emitter = DefaultMaterial(101);
    emitter.type = 1;
    emitter.params[kMtlEmit] = 1;
    tracer->SetMaterial(101, emitter);
    // Straight down, orthographic, 12 units high.
    R_View v;
    v.position = LRV_Vec3f(0, 0, 50);
    v.orthographic = true;
    v.halfExtent = LRV_Vec3f(6, 6, 1);
    tracer->SetView(v);
    Prepare(b.Get(), 32, 16);
    ASSERT_TRUE(tracer->m_kinds.emissive);
    Trace(tracer->m_accum, 16);
    const std::vector<float> px = Read(tracer->m_accum);
    float diffuse = 0, emitting = 0;
    for (int y : {7, 8})
        for (int x : {11, 12}) {
            diffuse += Luminance(px, 32, x, y);
            emitting += Luminance(px, 32, x + 8, y);
        }
    EXPECT_GT(diffuse, 0);
    EXPECT_GT(emitting, 1.5f * diffuse) << emitting << " " << diffuse;
}

TEST_F(TracerPasses, DenseAndSparseVolumesAgree)
{
    SceneBuilder b;
    b.Add(SolidModel(8, 8, 8, 200), Translation(0, 0, 4));
    b.Add(SolidModel(3, 12, 2, 90), Translation(7, 2, 1));
    QD_Scene* scene = b.Get();
    tracer->SetView(LookAt(kEye, kCentre));
    Prepare(scene, 24, 24);
    Trace(tracer->m_accum, 16);
    const std::vector<float> dense = Read(tracer->m_accum);

    tracer->SetSparse(true);
    Prepare(scene, 24, 24);
    EXPECT_TRUE(tracer->m_optionMask & kOptSparse);
    Restart(tracer->m_accum);
    Trace(tracer->m_accum, 16);
    const std::vector<float> sparse = Read(tracer->m_accum);
    double sum = 0;
    for (float v : sparse)
        sum += v;
    EXPECT_GT(sum, 24 * 24 * 0.05);
    EXPECT_LT(MeanAbsDiff(dense, sparse), 0.01);
}

TEST_F(TracerPasses, ProbeFindsTheCubeTheGroundOrNothing)
{
    SceneBuilder b;
    tracer->SetView(LookAt(kEye, kCentre));
    Prepare(CubeScene(b), 32, 24);
    const std::array<float, 4> hit = tracer->ProbePixel(LRV_Vec2f(0, 0), 0);
    EXPECT_NEAR(hit[0], 29.3f, 1.0f); // through the -y face
    EXPECT_EQ(hit[3], 200); // the material index
    EXPECT_EQ(hit[1], 0);
    const std::array<float, 4> at = tracer->ProbePixel(LRV_Vec2f(0, 0), 1);
    EXPECT_NEAR(at[1], -4, 1e-3);
    EXPECT_NEAR(at[0], 3.2f, 0.8f);
    EXPECT_NEAR(at[2], 6.2f, 0.8f);
    EXPECT_EQ(at[3], 1);
    // Low in the picture: the ground.
    EXPECT_EQ(tracer->ProbePixel(LRV_Vec2f(-1.2f, -0.9f), 0)[3], 256);
    // Beside the picture: nothing, without drawing.
    EXPECT_EQ(tracer->ProbePixel(LRV_Vec2f(5, 0), 0), (std::array<float, 4>{0, 0, 0, 0}));
    // Without the ground the sky above the cube holds nothing.
    tracer->pt_flags &= ~kPtGround;
    tracer->BuildShader(false);
    EXPECT_EQ(tracer->ProbePixel(LRV_Vec2f(0, 0.95f), 0), (std::array<float, 4>{0, 0, 0, 0}));
}

// A ray that runs along a slot one cell high between two long rows of
// voxels crosses one cell per step all the way (no empty block around it is
// larger); it still reaches the wall behind the rows.
TEST_F(TracerPasses, ProbeFollowsARayAlongAThousandCellsToTheWallBehind)
{
    SceneBuilder b;
    for (int i = 0; i < 4; ++i)
        for (int z : {0, 2}) // x -500 .. 500, y 0; the slot is z 1
            b.Add(SolidModel(250, 1, 1, 50), Translation(-375 + 250 * i, 0, z));
    b.Add(SolidModel(2, 20, 20, 77), Translation(519, 0, 10)); // the wall, x from 518
    // Orthographic, so that the probe's ray runs level half a cell above the row.
    const LRV_Vec3f eye(-530, 0.5f, 1.5f);
    tracer->SetView(LookAt(eye, LRV_Vec3f(518, 0.5f, 1.5f), true, 4));
    Prepare(b.Get(), 32, 32);
    const std::array<float, 4> hit = tracer->ProbePixel(LRV_Vec2f(0, 0), 0);
    EXPECT_EQ(hit[3], 77);
    EXPECT_NEAR(hit[0], 518 - eye[0], 0.5f);
    // The ray passes the row by: straight at it, the probe meets its end.
    tracer->SetView(LookAt(LRV_Vec3f(-530, 0.5f, 0.5f), LRV_Vec3f(518, 0.5f, 0.5f), true, 4));
    EXPECT_EQ(tracer->ProbePixel(LRV_Vec2f(0, 0), 0)[3], 50);
}

TEST_F(TracerPasses, ProgramsAreRebuiltOnlyForAnotherMask)
{
    Prepare(nullptr, 16, 16);
    const GLuint trace = tracer->m_traceProgram;
    ASSERT_NE(trace, 0u);
    // Unchanged inputs: nothing is built (the stand-in name stays).
    tracer->m_traceProgram = 0;
    tracer->BuildShader(false);
    EXPECT_EQ(tracer->m_traceProgram, 0u);
    tracer->m_traceProgram = trace;
    tracer->pt_proj = 2;
    tracer->BuildShader(false);
    EXPECT_TRUE(tracer->m_optionMask & kOptPanorama);
    tracer->m_probeProgram = 0;
    tracer->BuildShader(true);
    EXPECT_NE(tracer->m_probeProgram, 0u);
}

TEST_F(TracerPasses, BloomSpreadsOnlyWhatIsBright)
{
    Prepare(nullptr, 16, 16);
    Fill(tracer->m_accum, 3, 3, 3, 1);
    tracer->m_accum.samples = 8;
    auto bloom = [&] {
        Restart(tracer->m_bloom);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, tracer->m_bloom.fbo);
        glViewport(0, 0, 16, 16);
        tracer->BeginBloomPass(tracer->m_bloomProgram, tracer->m_accum, tracer->m_texRand);
        tracer->BloomSamplePass(tracer->m_bloom);
        tracer->EndBloomPass(tracer->m_accum, tracer->m_texRand);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return Read(tracer->m_bloom);
    };
    const std::vector<float> bright = bloom();
    EXPECT_EQ(tracer->m_bloom.samples, 1);
    EXPECT_GT(bright[(8 * 16 + 8) * 4], 0.2f);
    EXPECT_TRUE(std::isfinite(bright[(8 * 16 + 8) * 4]));
    tracer->pt_bloom_thr = 10;
    EXPECT_EQ(bloom()[(8 * 16 + 8) * 4], 0);
}

TEST_F(TracerPasses, ImageKeepsItsAspectAndBarsShowProgress)
{
    tracer->SetImageSize(32, 32);
    Fill(tracer->m_display, 1, 0, 0, 1);
    glViewport(0, 0, kSize, kSize);
    // The view is twice as wide as the picture: a quad half as wide, centred.
    tracer->DrawImage(LRV_Rect{0, 0, 128, 64}, tracer->m_display.texture);
    LRV_Image img = Frame();
    const LRV_RGBA8 red(255, 0, 0, 255), black(0, 0, 0, 255), blue(0, 0, 255, 255);
    EXPECT_EQ(At(img, 20, 32), red);
    EXPECT_EQ(At(img, 44, 10), red);
    EXPECT_EQ(At(img, 12, 32), black);
    EXPECT_EQ(At(img, 52, 32), black);

    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    tracer->DrawProgressBars(LRV_Rect{0, 0, 64, 64}, 0, 0.5f);
    img = Frame();
    EXPECT_EQ(At(img, 10, 1), LRV_RGBA8(235, 203, 100, 255));
    EXPECT_EQ(At(img, 31, 2), LRV_RGBA8(235, 203, 100, 255));
    EXPECT_EQ(At(img, 32, 1), black); // the frame one pixel wider
    EXPECT_EQ(At(img, 10, 3), black);
    EXPECT_EQ(At(img, 34, 1), blue);
    EXPECT_EQ(At(img, 10, 4), blue);
    EXPECT_EQ(At(img, 10, 62), blue); // no top bar
}

} // namespace
