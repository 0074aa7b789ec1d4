// The render actions drawing on llvmpipe: the denoiser hand-off with a
// library that records its call, the preview's camera test and restarts, the
// photo's tiles, the turntable's numbered frames (denoised or read back) and
// the animation's skipped frames. Pictures are small (32 x 24, 64 samples).

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "action_fixture.h"
#include "base/colour.h"
#include "denoise_record.h"
#include "render/ra_anim.h"
#include "render/ra_photo.h"
#include "render/ra_preview.h"
#include "render/ra_spin.h"
#include "test_files.h"
#include "ui/event.h"

namespace {


std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.find_last_of('/') + 1);
}

// The recording denoiser, held open by the test so that its record outlives
// the actions' loads and unloads.
class RecordingDenoiser {
public:
    RecordingDenoiser()
    {
        handle = dlopen(QD_RECORDING_DENOISER_PATH, RTLD_NOW);
        if (handle)
            record = static_cast<QD_DenoiseRecord*>(dlsym(handle, "qd_denoise_record"));
        if (record) {
            record->calls = 0;
            record->value = 0.5f;
            record->result = 1;
        }
    }
    ~RecordingDenoiser()
    {
        if (auto forget = reinterpret_cast<void (*)()>(handle ? dlsym(handle, "qd_denoise_forget") : nullptr))
            forget();
        if (handle)
            dlclose(handle);
    }
    void* handle = nullptr;
    QD_DenoiseRecord* record = nullptr;
};

// Runs an action through the environment's time events until it is left.
int RunToTheEnd(QD_Env& env, const std::shared_ptr<QD_IRenderAutomata>& action, const std::function<void()>& after = {})
{
    int ticks = 0;
    while (env.m_task == action && ticks < 500) {
        UI_TimeEvent tick(ticks * 0.02, (ticks - 1) * 0.02);
        env.OnEvent(&tick);
        ++ticks;
        if (after)
            after();
    }
    return ticks;
}

uint8_t Channel(const LRV_Image& image, int x, int y, int c)
{
    return image.pixels[(int64_t(y) * image.width + x) * 4 + c];
}

// Mean absolute difference of the RGB channels, in 0..255.
double MeanDifference(const LRV_Image& a, const LRV_Image& b, bool flipB = false)
{
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(Channel(a, x, y, c)) - int(Channel(b, x, flipB ? b.height - 1 - y : y, c)));
    return sum / (double(a.width) * a.height * 3);
}

// ---------------------------------------------------------------------------
// The denoiser hand-off

class DenoiseHandOff : public ActionGL {
protected:
    void SetUp() override
    {
        ActionGL::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(denoiser.record, nullptr) << dlerror();
        g_editorGlobals.m_pluginFolder = FolderOf(QD_RECORDING_DENOISER_PATH);
        spin.m_env = world->env.get();
        spin.QD_RenderAutomata::Enter();
        // The display picture: pixel (x, y) from the bottom is (10 y, 5 x, 7).
        std::vector<uint8_t> px(32 * 24 * 4);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                uint8_t* p = &px[size_t(y * 32 + x) * 4];
                p[0] = uint8_t(10 * y), p[1] = uint8_t(5 * x), p[2] = 7, p[3] = 255;
            }
        const int offset[3] = {0, 0, 0}, size[3] = {32, 24, 1};
        world->Tracer().m_display.texture.SetSubImage(offset, size, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    void TearDown() override
    {
        spin.UnloadDenoiser();
        spin.QD_RenderAutomata::Leave();
        ActionGL::TearDown();
    }

    RecordingDenoiser denoiser;
    QD_RA_Spin spin;
};

TEST_F(DenoiseHandOff, PassesTheDisplayPictureBottomRowFirstAndConvertsTheResult)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(spin.LoadDenoiser("qd_recording_denoiser")) << testing::internal::GetCapturedStdout();
    const std::string loaded = testing::internal::GetCapturedStdout();
    EXPECT_NE(loaded.find("] load plugin : qd_recording_denoiser"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.rfind("[Log: ", 0), 0u) << loaded;

    const struct {
        float value;
        uint8_t byte;
    } rows[] = {{0.5f, 128}, {1.2f, 255}, {-0.1f, 0}, {0.0f, 0}, {1.0f, 255}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        denoiser.record->value = r.value;
        LRV_Image out;
        ASSERT_TRUE(spin.DenoiseFrame(out));
        const QD_DenoiseRecord& rec = *denoiser.record;
        EXPECT_EQ(rec.width, 32);
        EXPECT_EQ(rec.height, 24);
        EXPECT_FALSE(rec.inputNull);
        EXPECT_TRUE(rec.albedoNull);
        EXPECT_TRUE(rec.normalNull);
        EXPECT_FALSE(rec.outputNull);
        EXPECT_FALSE(rec.optionsNull);
        EXPECT_STREQ(rec.options, "");
        ASSERT_NE(rec.input, nullptr);
        // Bottom row first, rows packed: red is 10 y / 255, green 5 x / 255.
        for (int y : {0, 1, 23})
            for (int x : {0, 31}) {
                const float* p = rec.input + (y * 32 + x) * 3;
                EXPECT_NEAR(p[0], 10.0f * y / 255.0f, 1e-6f) << x << "," << y;
                EXPECT_NEAR(p[1], 5.0f * x / 255.0f, 1e-6f) << x << "," << y;
                EXPECT_NEAR(p[2], 7.0f / 255.0f, 1e-6f);
            }
        ASSERT_EQ(out.width, 32);
        ASSERT_EQ(out.height, 24);
        ASSERT_EQ(out.format, LRV_IMAGE_RGBA8);
        int wrong = 0;
        for (int64_t i = 0; i < out.pixelCount; ++i) {
            const uint8_t* p = out.pixels + i * 4;
            wrong += p[0] != r.byte || p[1] != r.byte || p[2] != r.byte || p[3] != 255;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(DenoiseHandOff, AFailingDenoiserLeavesTheOutputAlone)
{
    ASSERT_TRUE(spin.LoadDenoiser("qd_recording_denoiser"));
    denoiser.record->result = 0;
    LRV_Image out;
    out.Reset(2, 2, LRV_IMAGE_RGBA8);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(spin.DenoiseFrame(out));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("[Error] denoise failed\n"), std::string::npos) << said;
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(denoiser.record->calls, 1);
}

TEST_F(DenoiseHandOff, MissingLibraryOrEntryIsAnErrorAndNothingIsCalled)
{
    const std::string folder = g_editorGlobals.m_pluginFolder;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(spin.LoadDenoiser("nothing_here"));
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("[Error] failed to load the plugin: " + folder + "nothing_here.so\n"), std::string::npos)
        << said;
    EXPECT_EQ(spin.m_denoise, nullptr);
    LRV_Image out;
    EXPECT_FALSE(spin.DenoiseFrame(out));
    EXPECT_EQ(denoiser.record->calls, 0);

    g_editorGlobals.m_pluginFolder = FolderOf(QD_WITHOUT_DENOISE_PATH);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(spin.LoadDenoiser("qd_without_denoise"));
    said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("[Error] denoise api is not found\n"), std::string::npos) << said;
    EXPECT_EQ(spin.m_denoiserModule, nullptr); // freed at once
    EXPECT_EQ(spin.m_denoise, nullptr);
}

// ---------------------------------------------------------------------------
// The preview

class PreviewGL : public ActionGL {
protected:
    void SetUp() override
    {
        ActionGL::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(world->Enter(preview));
        // Whole samples, one a step, whatever the steps take.
        preview.m_bandSeconds = 0;
    }
    int Samples() const { return world->Tracer().m_accum.samples; }
    // Timed bands at 960 x 800, restarted, its quick frame drawn.
    void BigPictureAfterItsQuickFrame()
    {
        preview.m_bandSeconds = 0.008;
        world->Tracer().SetImageSize(960, 800);
        preview.Invalidate(RenderRestartFlag::RESTART | RenderRestartFlag::CLEAR);
        preview.Step();
    }

    QD_RA_Preview preview;
};

TEST_F(PreviewGL, TinyCameraChangesKeepTheSamplesLargerOnesRestart)
{
    preview.Step(); // the quick frame of the first restart
    EXPECT_EQ(Samples(), 0);
    EXPECT_TRUE(preview.m_quickFrameShown);
    preview.Step();
    preview.Step();
    EXPECT_EQ(Samples(), 2);
    EXPECT_FALSE(preview.m_quickFrameShown);

    R_OrbitCamera& camera = world->sceneView->camera;
    camera.axisX[0] += 5e-7f;
    preview.Step();
    EXPECT_EQ(Samples(), 3);
    camera.axisY[2] -= 5e-7f;
    camera.halfExtent[1] += 5e-7f;
    preview.Step();
    EXPECT_EQ(Samples(), 4);

    camera.axisX[0] += 2e-6f;
    preview.Step();
    EXPECT_EQ(Samples(), 0);
    EXPECT_TRUE(preview.m_quickFrameShown);
    preview.Step();
    EXPECT_EQ(Samples(), 1);
}

TEST_F(PreviewGL, StopsAtTheSampleLimitAndShowsOnlyChangesAfterwards)
{
    for (int i = 0; i < 70; ++i)
        preview.Step();
    EXPECT_EQ(Samples(), 64);
    preview.m_node.dirty = false;
    preview.Step();
    EXPECT_FALSE(preview.m_node.dirty); // complete: nothing drawn
    preview.Invalidate(RenderRestartFlag::DISPLAY);
    preview.m_node.dirty = false;
    preview.Step();
    EXPECT_TRUE(preview.m_node.dirty); // tone-mapped again
    EXPECT_EQ(Samples(), 64);          // without resampling
}

TEST_F(PreviewGL, WithoutProgressiveModeEachRestartGivesOneQuickPicture)
{
    g_editorGlobals.m_ptAuto = 0;
    preview.Step();
    EXPECT_TRUE(preview.m_quickFrameShown);
    EXPECT_EQ(Samples(), 0);
    for (int i = 0; i < 3; ++i) {
        preview.m_node.dirty = false;
        preview.Step();
        EXPECT_FALSE(preview.m_node.dirty);
        EXPECT_EQ(Samples(), 0);
    }
    preview.Invalidate(RenderRestartFlag::RESTART);
    preview.m_node.dirty = false;
    preview.Step();
    EXPECT_TRUE(preview.m_node.dirty);
    EXPECT_TRUE(preview.m_quickFrameShown);
}

TEST_F(PreviewGL, CameraChangesClearTheFocusDistanceUnlessItIsFixed)
{
    enum Change { Move, Ortho, Resize };
    const struct {
        int fixFocus;
        Change change;
        float focus;
    } rows[] = {
        {0, Move, 0}, {1, Move, 3}, {0, Ortho, 0}, {1, Ortho, 0}, {0, Resize, 3},
    };
    const R_OrbitCamera start = world->sceneView->camera;
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.change) * 10 + r.fixFocus);
        world->sceneView->camera = start;
        world->Tracer().SetImageSize(32, 24);
        preview.Step();
        g_editorGlobals.m_ptFixFocus = r.fixFocus;
        world->Tracer().pt_focus = 3;
        preview.Step();
        ASSERT_GT(Samples(), 0);
        R_OrbitCamera& c = world->sceneView->camera;
        if (r.change == Move)
            c.position = c.position + LRV_Vec3f(1, 0, 0);
        else if (r.change == Ortho)
            c.orthographic = true;
        else
            world->Tracer().SetImageSize(48, 24);
        preview.Step();
        EXPECT_EQ(world->Tracer().pt_focus, r.focus);
        EXPECT_EQ(Samples(), 0); // restarted with a quick picture
    }
}

TEST_F(PreviewGL, DoesNothingWithoutItsSceneView)
{
    world->RemoveSceneView();
    world->sceneView.reset();
    preview.m_node.dirty = false;
    for (int i = 0; i < 3; ++i)
        preview.Step();
    EXPECT_EQ(Samples(), 0);
    EXPECT_FALSE(preview.m_node.dirty);
}

// The next band's rows follow the time the last band took.
TEST(PreviewBandRows, FitTheBudgetAtTheLastPaceAtMostDoubledWithinThePicture)
{
    const struct {
        int rows;
        double seconds;
        int height;
        int next;
    } rows[] = {
        {10, 0.015, 800, 5},    // 5.3 rows fit the budget at this pace
        {10, 0.0125, 800, 6},   // 6.4
        {10, 0.003, 800, 20},   // 26.7, but at most twice the rows
        {10, 0.0, 800, 20},     // not measurable: doubled
        {10, 1.0, 800, 1},      // very slow: one row still
        {500, 0.001, 800, 800}, // never beyond the picture
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.seconds);
        EXPECT_EQ(PreviewBandRows(r.rows, r.seconds, 0.008, r.height), r.next);
    }
}

// The preview's pictures and counts after its steps.
struct PreviewPictures {
    std::vector<float> accum, bloom, display;
    std::vector<int> samples;      // accumulation samples after each step
    std::vector<int> bloomSamples; // bloom samples after each step
    std::vector<int> shown;        // steps (1-based) after which the display was tone-mapped
};

class PreviewBandsGL : public PreviewGL {
protected:
    void SetUp() override
    {
        PreviewGL::SetUp();
        if (HasFatalFailure())
            return;
        g_editorGlobals.m_ptBloom = 1;
        world->Tracer().SetImageSize(40, 30);
    }

    // Restarts with bands of the rows given (0: whole samples), draws a
    // sample and restarts again (that sample is dropped), then steps until
    // three trace samples and their bloom samples are drawn. Input waits at
    // every n-th time the preview asks (0: never); at step `displayAt` the
    // tone-mapping is asked for again.
    PreviewPictures Run(int traceRows, int bloomRows, int inputEvery = 0, int displayAt = 0)
    {
        QD_PathTracer& t = world->Tracer();
        preview.m_traceRows = traceRows;
        preview.m_bloomRows = bloomRows;
        int asked = 0;
        preview.m_inputWaiting = [&] { return inputEvery > 0 && ++asked % inputEvery == 0; };
        for (int i = 0; i < 2; ++i) {
            preview.Invalidate(RenderRestartFlag::RESTART | RenderRestartFlag::CLEAR);
            preview.Step(); // the quick frame
            EXPECT_TRUE(preview.m_quickFrameShown);
            if (i == 0)
                preview.Step();
        }
        PreviewPictures out;
        for (int step = 1; step <= 200 && t.m_bloom.samples < 3; ++step) {
            if (step == displayAt)
                preview.Invalidate(RenderRestartFlag::DISPLAY);
            preview.m_node.dirty = false;
            preview.Step();
            out.samples.push_back(t.m_accum.samples);
            out.bloomSamples.push_back(t.m_bloom.samples);
            if (preview.m_node.dirty)
                out.shown.push_back(step);
        }
        preview.m_inputWaiting = nullptr;
        out.accum = ReadTarget(t.m_accum);
        out.bloom = ReadTarget(t.m_bloom);
        out.display = ReadTarget(t.m_display);
        return out;
    }
};

TEST_F(PreviewBandsGL, BandsMakeTheSamePicturesAsWholeSamplesBitForBit)
{
    // A trace sample and its bloom sample each step, then the display.
    const PreviewPictures whole = Run(0, 0);
    EXPECT_EQ(whole.samples, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(whole.bloomSamples, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(whole.shown, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(whole.accum.size(), size_t(40) * 30 * 4);
    EXPECT_GT(MeanAbsDiff(whole.accum, std::vector<float>(whole.accum.size(), 0.0f)), 0.01) << "something is drawn";

    // 30 rows: trace bands of 7 rows (the last of 2), bloom bands of 4. With
    // no input a step still draws both samples whole.
    const PreviewPictures banded = Run(7, 4);
    EXPECT_EQ(banded.samples, whole.samples);
    EXPECT_EQ(banded.bloomSamples, whole.bloomSamples);
    EXPECT_EQ(banded.shown, whole.shown);
    EXPECT_EQ(std::memcmp(banded.accum.data(), whole.accum.data(), whole.accum.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(banded.bloom.data(), whole.bloom.data(), whole.bloom.size() * sizeof(float)), 0);
    EXPECT_EQ(banded.display, whole.display);

    // Input waiting at every third question cuts the steps short; a
    // tone-mapping asked for in the middle of a sample waits for its end.
    const PreviewPictures yielding = Run(7, 4, 3, 1);
    EXPECT_GT(yielding.samples.size(), 3 * 3u);
    for (size_t i = 0; i < yielding.samples.size(); ++i) {
        SCOPED_TRACE(i);
        const int was = i > 0 ? yielding.samples[i - 1] : 0, bloomWas = i > 0 ? yielding.bloomSamples[i - 1] : 0;
        EXPECT_LE(yielding.samples[i] - was, 1);
        EXPECT_LE(yielding.bloomSamples[i] - bloomWas, 1);
        const bool shown =
            std::find(yielding.shown.begin(), yielding.shown.end(), int(i + 1)) != yielding.shown.end();
        EXPECT_EQ(shown, yielding.bloomSamples[i] > bloomWas) << "shown after each bloom sample, and only then";
    }
    EXPECT_EQ(std::memcmp(yielding.accum.data(), whole.accum.data(), whole.accum.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(yielding.bloom.data(), whole.bloom.data(), whole.bloom.size() * sizeof(float)), 0);
    EXPECT_EQ(yielding.display, whole.display);
}

// A key waiting in the window's queue: the step draws no sample (the quick
// picture after a change is drawn all the same), and once the key is handled
// the next step draws one.
TEST_F(PreviewGL, GivesWayToInputWaitingForTheWindow)
{
    preview.Step(); // the quick frame
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    world->window->queue.push_back(OS_Message{key});
    preview.m_node.dirty = false;
    preview.Step();
    EXPECT_EQ(Samples(), 0);
    EXPECT_FALSE(preview.m_node.dirty);

    preview.Invalidate(RenderRestartFlag::RESTART | RenderRestartFlag::CLEAR);
    preview.m_node.dirty = false;
    preview.Step();
    EXPECT_TRUE(preview.m_quickFrameShown);
    EXPECT_TRUE(preview.m_node.dirty);

    world->window->queue.clear();
    preview.Step();
    EXPECT_EQ(Samples(), 1);
}

// At 960 x 800 the first band has at most 64 K pixels; input that comes
// during it ends the step there, and the next step draws the rest of the
// sample in bands that follow the time they take, then counts and shows it.
TEST_F(PreviewGL, InputDuringABigSampleEndsTheStepAfterItsBand)
{
    BigPictureAfterItsQuickFrame();
    int asked = 0;
    preview.m_inputWaiting = [&] { return ++asked > 1; };
    preview.m_node.dirty = false;
    preview.Step();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Samples(), 0);
    EXPECT_GE(preview.m_bandRow, 1);
    EXPECT_LE(preview.m_bandRow, 65536 / 960);
    EXPECT_FALSE(preview.m_node.dirty) << "half a picture is not shown";

    preview.m_inputWaiting = [&] { return false; };
    preview.Step();
    EXPECT_EQ(Samples(), 1);
    EXPECT_EQ(preview.m_bandRow, 0);
    EXPECT_TRUE(preview.m_node.dirty);
    EXPECT_GE(preview.m_traceRows, 1);
    EXPECT_LE(preview.m_traceRows, 800);
    preview.m_inputWaiting = nullptr;
}

// A frame waiting for the window (a typed character, say) ends the step
// after its first band, so that the frame is drawn at once; the next step
// draws the rest of the sample.
TEST_F(PreviewGL, AFrameWaitingForTheWindowEndsTheStepAfterItsFirstBand)
{
    BigPictureAfterItsQuickFrame();
    int asked = 0;
    preview.m_frameWaiting = [&] { return ++asked > 0; };
    preview.m_node.dirty = false;
    preview.Step();
    EXPECT_EQ(asked, 1) << "asked before the second band, not the first";
    EXPECT_EQ(Samples(), 0);
    EXPECT_GE(preview.m_bandRow, 1);
    EXPECT_LE(preview.m_bandRow, 65536 / 960);
    EXPECT_FALSE(preview.m_node.dirty);

    preview.m_frameWaiting = [] { return false; };
    preview.Step();
    EXPECT_EQ(Samples(), 1);
    EXPECT_TRUE(preview.m_node.dirty);
    preview.m_frameWaiting = nullptr;
}

// The sides of a quick picture are divided until it fits the budget at the
// pace of the last one.
TEST(PreviewQuickDivisor, TheSmallestDivisorThatFitsTheBudgetAtTheLastPace)
{
    const struct {
        int width, height;
        double pixelSeconds, budget;
        int divisor;
    } rows[] = {
        {960, 800, 0, 0.016, 4},        // not timed yet
        {960, 800, 1e-8, 0.016, 1},     // 7.7 ms at the full size
        {960, 800, 5.7e-7, 0.016, 6},   // 28 K pixels fit: 5.2
        {100, 100, 1e-6, 0.01, 1},      // exactly the budget
        {100, 100, 1e-6, 0.0099, 2},    // just over it
        {960, 800, 1e-3, 0.016, 8},     // very slow: at most 8
        {960, 800, 1e-6, 0, 8},         // no budget
        {0, 0, 1e-6, 0.016, 1},         // an empty picture
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << " x " << r.height << " at " << r.pixelSeconds);
        EXPECT_EQ(PreviewQuickDivisor(r.width, r.height, r.pixelSeconds, r.budget), r.divisor);
    }
}

namespace {

// Mean absolute difference between horizontal neighbours (RGB).
double Roughness(const std::vector<float>& px, int w, int h)
{
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::fabs(px[size_t((y * w + x) * 4 + c)] - px[size_t((y * w + x - 1) * 4 + c)]);
    return sum / (double(h) * (w - 1) * 3);
}

// Mean of the RGB channels over the quadrant (qx, qy) of the picture.
double QuadrantMean(const std::vector<float>& px, int w, int h, int qx, int qy)
{
    double sum = 0;
    for (int y = qy * h / 2; y < (qy + 1) * h / 2; ++y)
        for (int x = qx * w / 2; x < (qx + 1) * w / 2; ++x)
            for (int c = 0; c < 3; ++c)
                sum += px[size_t((y * w + x) * 4 + c)];
    return sum / (double(w / 2) * (h / 2) * 3);
}

} // namespace

// With the timing on and a slow pace, the quick picture after a change is
// traced at a reduced size and scaled up over the whole accumulation (its
// count stays 0); the first sample then replaces it, shown alone, and is the
// picture the next samples fade in over.
TEST_F(PreviewGL, ACoarseQuickPictureCoversThePictureAndTheFirstSampleReplacesIt)
{
    QD_PathTracer& t = world->Tracer();
    const int w = 32, h = 24;
    // The reference: 64 samples after a full-size quick picture.
    preview.Step();
    const std::vector<float> fullQuick = ReadTarget(t.m_accum);
    EXPECT_EQ(preview.m_quickDivisor, 1);
    while (Samples() < 64)
        preview.Step();
    const std::vector<float> reference = ReadTarget(t.m_accum);

    preview.m_bandSeconds = 0.008;
    preview.m_quickPixelSeconds = 3e-4; // 53 pixels fit two bands: a quarter of each side
    BindTarget(&t.m_accum);
    ClearBoundTarget();
    BindTarget(nullptr);
    preview.Invalidate(RenderRestartFlag::RESTART | RenderRestartFlag::CLEAR);
    preview.Step();
    EXPECT_EQ(preview.m_quickDivisor, 4);
    EXPECT_EQ(Samples(), 0);
    EXPECT_TRUE(preview.m_quickFrameShown);
    EXPECT_GT(preview.m_quickPixelSeconds, 0) << "timed again";
    const std::vector<float> coarse = ReadTarget(t.m_accum);
    EXPECT_LT(Roughness(coarse, w, h), 0.5 * Roughness(fullQuick, w, h)) << "scaled up from a smaller picture";
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        const double want = QuadrantMean(reference, w, h, q % 2, q / 2);
        EXPECT_NEAR(QuadrantMean(coarse, w, h, q % 2, q / 2), want, 0.3 * want) << "the whole picture is covered";
    }
    const std::vector<float> coarseShown = ReadTarget(t.m_display);

    preview.Step();
    ASSERT_EQ(Samples(), 1);
    EXPECT_EQ(preview.m_quickDivisor, 1);
    const std::vector<float> first = ReadTarget(t.m_display);
    EXPECT_GT(MeanAbsDiff(first, coarseShown), 0.005) << "the coarse picture is replaced";
    EXPECT_EQ(ReadTarget(t.m_last), first) << "and the first sample is what the next ones fade in over";
    preview.Step();
    ASSERT_EQ(Samples(), 2);
    EXPECT_EQ(ReadTarget(t.m_last), first);
    EXPECT_LT(MeanAbsDiff(ReadTarget(t.m_display), first), MeanAbsDiff(first, coarseShown))
        << "two samples are 2/64 of the picture shown";
}

// Coarse quick pictures leave the accumulated picture as full-size ones
// leave it, bit for bit.
TEST_F(PreviewGL, CoarseQuickPicturesLeaveTheAccumulationAsItWas)
{
    QD_PathTracer& t = world->Tracer();
    const auto accumulate = [&](bool coarse) {
        preview.m_bandSeconds = coarse ? 0.008 : 0;
        preview.m_quickPixelSeconds = coarse ? 1.0 : 0; // very slow: the largest divisor
        preview.Invalidate(RenderRestartFlag::RESTART | RenderRestartFlag::CLEAR);
        preview.Step();
        EXPECT_EQ(preview.m_quickDivisor, coarse ? 8 : 1);
        for (int i = 0; i < 200 && Samples() < 5; ++i)
            preview.Step();
        EXPECT_EQ(Samples(), 5);
        return ReadTarget(t.m_accum);
    };
    const std::vector<float> full = accumulate(false);
    const std::vector<float> coarse = accumulate(true);
    ASSERT_EQ(full.size(), coarse.size());
    EXPECT_EQ(std::memcmp(full.data(), coarse.data(), full.size() * sizeof(float)), 0);
    EXPECT_GT(MeanAbsDiff(full, std::vector<float>(full.size(), 0.0f)), 0.01) << "something is drawn";
}

// Start-up leaves the tracer's GL state down (the environment's GL start-up
// makes none of its textures, targets or programs); the preview's first step
// brings it up with the targets at the picture size set before, and traces.
class FirstUseGL : public GLWindow {};

TEST_F(FirstUseGL, PreviewBringsTheTracerUpOnItsFirstStep)
{
    QD_RA_Preview preview; // goes before the world
    ActionWorld world;
    SceneBuilder builder;
    builder.Add(SolidModel(8, 8, 8, 200), Translation(0, 0, 4));
    world.env->m_document.SetScene(builder.scene);
    QD_PathTracer& t = world.Tracer();
    std::vector<LRV_RGBA8> grey(255, LRV_RGBA8(200, 200, 200, 255));
    t.SetPaletteColors(1, 255, grey.data());
    t.SetImageSize(32, 24);
    t.SetSampleLimit(64);
    for (const QD_RendererHooks& hooks : world.env->m_rendererHooks)
        if (hooks.initGraphics)
            hooks.initGraphics();
    EXPECT_FALSE(t.GLStarted());
    EXPECT_EQ(t.m_texRand.id, 0u);
    EXPECT_EQ(t.m_probe.fbo, 0u);
    EXPECT_EQ(t.m_traceProgram, 0u);
    for (const QD_RenderTarget* target : {&t.m_accum, &t.m_bloom, &t.m_display, &t.m_last})
        EXPECT_EQ(target->texture.id, 0u);

    ASSERT_TRUE(world.Enter(preview));
    preview.Step(); // the quick frame
    preview.Step();
    preview.Step();
    EXPECT_TRUE(t.GLStarted());
    EXPECT_NE(t.m_texRand.id, 0u);
    EXPECT_NE(t.m_traceProgram, 0u);
    EXPECT_EQ(t.m_accum.texture.size[0], 32);
    EXPECT_EQ(t.m_accum.texture.size[1], 24);
    EXPECT_EQ(t.m_accum.samples, 2);
    // The cube covers the middle of the picture.
    std::vector<uint8_t> px(size_t(32) * 24 * 4);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.m_display.texture.id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const uint8_t* centre = px.data() + (size_t(12) * 32 + 16) * 4;
    EXPECT_GT(int(centre[0]) + centre[1] + centre[2], 0);
    world.env->m_task.reset();
}

// ---------------------------------------------------------------------------
// The photo

class PhotoGL : public ActionGL {
protected:
    // A 20 x 12 photo in tiles of the side; the written picture.
    LRV_Image Photo(int tile)
    {
        g_editorGlobals.m_photoSize[0] = 20;
        g_editorGlobals.m_photoSize[1] = 12;
        world->written->images.clear();
        world->answers->Push(OS_Answer::File(TestTempPath("render_", "photo.png")));
        auto photo = std::make_shared<QD_RA_Photo>();
        photo->m_tileSize = LRV_Vec2i(tile, tile);
        g_editorGlobals.m_ptMode = 1;
        EXPECT_TRUE(world->env->StartTask(photo));
        tiles = photo->m_tileTotal;
        firstStepSamples.clear();
        int lastTile = -1;
        RunToTheEnd(*world->env, photo, [&] {
            if (photo->m_tileIndex != lastTile && photo->m_tileTarget.samples > 0) {
                firstStepSamples.push_back(photo->m_tileTarget.samples);
                lastTile = photo->m_tileIndex;
            }
        });
        EXPECT_EQ(world->written->images.size(), 1u);
        return world->written->images.empty() ? LRV_Image() : world->written->images.back().image;
    }

    int tiles = 0;
    std::vector<int> firstStepSamples;
};

TEST_F(PhotoGL, TilesMakeThePictureTheOneTileRenderMakes)
{
    // Level with the horizon: sky in the upper half, ground below.
    R_OrbitCamera& camera = world->sceneView->camera;
    static_cast<R_View&>(camera) = LookAt(LRV_Vec3f(40, -40, 2), LRV_Vec3f(0, 0, 2));
    camera.halfExtent = LRV_Vec3f(0.41421356f, 0.41421356f, 100);
    const LRV_Image tiled = Photo(8);
    EXPECT_EQ(tiles, 6); // 3 x 2, the last column 4 and the last row 4 pixels
    // Every tile gets its 64 samples in its first (measuring) step.
    EXPECT_EQ(firstStepSamples, std::vector<int>(6, 64));
    ASSERT_EQ(tiled.width, 20);
    ASSERT_EQ(tiled.height, 12);
    EXPECT_EQ(world->written->images.back().path, TestTempPath("render_", "photo.png"));

    const LRV_Image whole = Photo(32);
    EXPECT_EQ(tiles, 1);
    ASSERT_EQ(whole.width, 20);
    // Same picture but for the noise of the tiles' own random numbers; an
    // upside-down or misplaced tile would differ much more.
    const double same = MeanDifference(tiled, whole);
    const double flipped = MeanDifference(tiled, whole, true);
    EXPECT_LT(same, 2.0);
    EXPECT_GT(flipped, 20.0);
    // The file starts with the top row: the sky there, the ground at the bottom.
    for (int x = 0; x < 20; ++x)
        EXPECT_GT(int(Channel(tiled, x, 0, 1)), int(Channel(tiled, x, 11, 1)) + 50) << x;
}

// A photo tile binds a random texture of its own size; its pixels still get
// independent noise: the errors of neighbouring pixels against a photo of
// many more samples do not correlate.
TEST_F(PhotoGL, NeighbouringPixelsGetIndependentNoise)
{
    const auto floats = [](const LRV_Image& image) {
        std::vector<float> px(size_t(image.width) * size_t(image.height) * 4);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = float(image.pixels[i]) / 255.0f;
        return px;
    };
    world->Tracer().SetSampleLimit(1024);
    const LRV_Image reference = Photo(32);
    world->Tracer().SetSampleLimit(64);
    const LRV_Image photo = Photo(32);
    ASSERT_EQ(photo.width, 20);
    ASSERT_EQ(reference.width, 20);
    EXPECT_GT(MeanDifference(photo, reference), 0.1); // there is noise to measure
    EXPECT_LT(NeighbourErrorCorrelation(floats(photo), floats(reference), 20, 12), 0.25);
}

TEST_F(PhotoGL, AFailedWriteIsSaidAndTheActionEnds)
{
    world->written->fail = true;
    testing::internal::CaptureStdout();
    Photo(32);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("[Error] failed to write image : " + TestTempPath("render_", "photo.png") + "\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(world->env->m_task, nullptr);
}

// ---------------------------------------------------------------------------
// The turntable

class SpinGL : public ActionGL {
protected:
    void SetUp() override
    {
        ActionGL::SetUp();
        if (HasFatalFailure())
            return;
        dir = TestTempPath("render_", "spin") + "/";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir + "plugin");
        g_editorGlobals.m_pluginFolder = dir + "plugin/";
        g_editorGlobals.m_ptMode = 1;
        world->Tracer().pt_spin_frames = 4;
        world->Tracer().pt_spin_angle = 360;
    }
    void TearDown() override
    {
        ActionGL::TearDown();
        std::filesystem::remove_all(dir);
    }
    // Starts the turntable into out.png and runs it; the printed lines.
    std::string Run()
    {
        world->answers->Push(OS_Answer::File(dir + "out.png"));
        spin = std::make_shared<QD_RA_Spin>();
        testing::internal::CaptureStdout();
        const bool started = world->env->StartTask(spin);
        labels.push_back(world->progress->text);
        size_t written = 0;
        RunToTheEnd(*world->env, spin, [&] {
            if (world->written->images.size() == written)
                return;
            written = world->written->images.size();
            const QD_PathTracer& t = world->Tracer();
            axes.push_back(LRV_Vec3f(t.m_viewRot[0], t.m_viewRot[1], t.m_viewRot[2]));
            labels.push_back(world->progress->text);
        });
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(started) << said;
        return said;
    }

    std::string dir;
    std::shared_ptr<QD_RA_Spin> spin;
    std::vector<LRV_Vec3f> axes;
    std::vector<std::string> labels;
};

TEST_F(SpinGL, WritesNumberedFramesTurnedByTheAngle)
{
    const std::string said = Run();
    std::vector<std::string> paths;
    for (const WrittenImage& w : world->written->images) {
        paths.push_back(w.path);
        EXPECT_EQ(w.image.width, 32);
        EXPECT_EQ(w.image.height, 24);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{dir + "out (0000).png", dir + "out (0001).png", dir + "out (0002).png",
                                               dir + "out (0003).png"}));
    // A quarter turn about the vertical from one frame to the next.
    ASSERT_EQ(axes.size(), 4u);
    for (size_t i = 1; i < axes.size(); ++i) {
        EXPECT_NEAR(axes[i - 1].Dot(axes[i]), 0.0f, 1e-4f) << i;
        EXPECT_NEAR(std::fabs(axes[i - 1].Cross(axes[i])[2]), 1.0f, 1e-4f) << i;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"4 : 0", "4 : 1", "4 : 2", "4 : 3", ""}));
    EXPECT_EQ(spin->m_bloomTile, 0); // no bloom tiles with bloom off
    // Without a denoiser library the frames are read back, and it is said.
    EXPECT_NE(said.find("[Error] failed to load the plugin: " + dir + "plugin/intel_oidn.so\n"), std::string::npos)
        << said;
    EXPECT_TRUE(world->taskBar->hidden);
}

TEST_F(SpinGL, FramesAreTheDenoisedPictureWithTheLibraryAndFilterOn)
{
    RecordingDenoiser denoiser;
    ASSERT_NE(denoiser.record, nullptr);
    std::filesystem::create_symlink(QD_RECORDING_DENOISER_PATH, dir + "plugin/intel_oidn.so");
    const struct {
        int filter;
        bool denoised;
    } rows[] = {{1, true}, {0, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.filter);
        g_editorGlobals.m_filterAuto = r.filter;
        world->written->images.clear();
        std::filesystem::remove_all(dir + "out (0000).png");
        const std::string said = Run();
        EXPECT_NE(said.find("] load plugin : intel_oidn\n"), std::string::npos) << said;
        ASSERT_EQ(world->written->images.size(), 4u);
        for (const WrittenImage& w : world->written->images) {
            int grey = 0;
            for (int64_t i = 0; i < w.image.pixelCount; ++i) {
                const uint8_t* p = w.image.pixels + i * 4;
                grey += p[0] == 128 && p[1] == 128 && p[2] == 128 && p[3] == 255;
            }
            if (r.denoised)
                EXPECT_EQ(grey, w.image.pixelCount) << w.path;
            else
                EXPECT_LT(grey, w.image.pixelCount / 2) << w.path;
        }
    }
    EXPECT_EQ(spin->m_denoiserModule, nullptr); // unloaded when left
}

TEST_F(SpinGL, WithBloomOnEachFrameGetsItsBloomTilesFirst)
{
    g_editorGlobals.m_ptBloom = 1;
    world->Tracer().pt_spin_frames = 1;
    Run();
    EXPECT_EQ(world->written->images.size(), 1u);
    EXPECT_EQ(spin->m_bloomTile, spin->m_tileTotal);
    EXPECT_EQ(world->Tracer().m_bloom.samples, 64);
}

TEST_F(SpinGL, FailedWritesAreSaidAndTheSequenceGoesOn)
{
    world->written->fail = true;
    world->Tracer().pt_spin_frames = 2;
    const std::string said = Run();
    for (const char* n : {"out (0000).png", "out (0001).png"})
        EXPECT_NE(said.find("[Error] failed to write image : " + dir + n + "\n"), std::string::npos) << said;
    EXPECT_EQ(world->written->images.size(), 2u);
    EXPECT_TRUE(spin->IsFinished());
}

// ---------------------------------------------------------------------------
// The animation

class CountingAnim : public QD_RA_Anim {
public:
    void RenderFrame() override
    {
        rendered.insert(m_frame);
        QD_RA_Anim::RenderFrame();
    }
    std::set<int> rendered;
};

TEST_F(ActionGL, AnimationWritesUnchangedFramesAgainWithoutRendering)
{
    g_editorGlobals.m_ptMode = 1;
    g_editorGlobals.m_aMin = 0;
    g_editorGlobals.m_aMax = 30;
    const std::string base = TestTempPath("render_", "anim");
    const struct {
        int first, last;
        std::vector<int> written, rendered;
    } rows[] = {{5, 7, {5, 6, 7}, {5}}, {10, 5, {}, {}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.first);
        g_editorGlobals.m_animFrames[0] = r.first;
        g_editorGlobals.m_animFrames[1] = r.last;
        world->written->images.clear();
        world->answers->Push(OS_Answer::File(base + ".png"));
        auto anim = std::make_shared<CountingAnim>();
        ASSERT_TRUE(world->env->StartTask(anim));
        EXPECT_EQ(world->progress->text, std::to_string(r.first) + " - " + std::to_string(r.last) + " : " +
                                             std::to_string(r.first));
        RunToTheEnd(*world->env, anim);
        std::vector<int> written;
        for (const WrittenImage& w : world->written->images) {
            const std::string number = w.path.substr(base.size() + 2, 4);
            written.push_back(std::stoi(number));
            EXPECT_EQ(w.path, FrameFileName(base + ".png", written.back(), "png"));
        }
        EXPECT_EQ(written, r.written);
        EXPECT_EQ(std::vector<int>(anim->rendered.begin(), anim->rendered.end()), r.rendered);
        for (const WrittenImage& w : world->written->images)
            EXPECT_EQ(std::memcmp(w.image.pixels, world->written->images[0].image.pixels,
                                  size_t(w.image.pixelCount) * 4),
                      0);
    }
}

} // namespace
