// The voxel edits' map programs against their CPU paths: every edit with a
// program, on a model whose sizes and content have no symmetry, with and
// without a selection, gives byte-identical layers on both paths. Runs under
// a real GL context (Xvfb in CI).

#include "pin_runtime_libraries.h"
#include "platform/recording_window.h"
#include "platform/render_context_gl.h"
#include "render/model_renderer.h"
#include "voxel_edit_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One window and context for the whole program: the edits keep their
// program handles for the rest of the run, so the context that compiled
// them must stay.
class SharedGL : public testing::Environment {
public:
    static SharedGL& Get()
    {
        static SharedGL* gl = static_cast<SharedGL*>(testing::AddGlobalTestEnvironment(new SharedGL));
        return *gl;
    }

    bool MakeCurrent()
    {
        if (!m_tried) {
            m_tried = true;
            if (InitOpenGL()) {
                m_context = std::make_shared<RenderContextGL>(3, 0);
                m_window = std::make_unique<RecordingWindow>();
                testing::internal::CaptureStdout();
                if (!m_window->Create("voxel edits", 64, 64, "gl test", m_context))
                    m_window.reset();
                testing::internal::GetCapturedStdout();
            }
        }
        if (!m_window)
            return false;
        m_context->MakeCurrent();
        return true;
    }

    void TearDown() override
    {
        m_window.reset();
        m_context.reset();
    }

private:
    bool m_tried = false;
    std::shared_ptr<RenderContextGL> m_context;
    std::unique_ptr<RecordingWindow> m_window;
};

const bool kSharedGLRegistered = (SharedGL::Get(), true);

class GpuEditTest : public testing::Test, public VoxelEditSession {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SharedGL::Get().MakeCurrent()) << "no GL window";
        InstallModelRenderer(*env);
        // No render action is registered here, so the start reports false;
        // only the renderers' start-up matters.
        env->InitGraphics();
        renderer = env->m_modelRenderer.get();
        ASSERT_NE(renderer->m_mapFramebuffer, 0u);
    }
    void TearDown() override
    {
        SharedGL::Get().MakeCurrent();
        env.reset();
    }

    struct Result {
        LRV_Vec3i size;
        std::vector<uint8_t> base, selection;
        bool ran = false;
    };

    // Opens the fixture, selects (when asked), runs the line on one path.
    Result RunOn(bool gpu, const std::string& line, bool withSelection)
    {
        OpenFixture(withSelection);
        g_editorGlobals.m_gpuEdit = gpu ? 1 : 0;
        // A pass that runs allocates the target again.
        renderer->m_mapTargets[0].Release();
        Result r;
        r.ran = RunLine(line);
        r.size = Editor().m_size;
        r.base = Base().cells;
        r.selection = Selection().cells;
        if (gpu) {
            EXPECT_NE(renderer->m_mapTargets[0].id, 0u) << line << ": no map pass ran";
        }
        return r;
    }

    // 7 x 5 x 6 with cells in an irregular pattern of colours 1..9 and
    // empty cells; the selection takes a box of them off centre.
    void OpenFixture(bool withSelection)
    {
        const LRV_Vec3i size(7, 5, 6);
        OpenModel(size, VoxelsWhere(size, [](int x, int y, int z) {
                      const int h = (x * 5 + y * 11 + z * 3 + x * y) % 13;
                      return h < 9 ? 1 + (h + z) % 9 : 0;
                  }));
        if (withSelection)
            Select(VoxelsWhere(size, [](int x, int y, int z) { return x >= 1 && x <= 4 && y >= 2 && z <= 2; }));
    }

    QD_ModelRenderer* renderer = nullptr;
};

TEST_F(GpuEditTest, EveryProgramMatchesItsCpuPath)
{
    const char* const lines[] = {
        "fill 9", "rev 4", "del_col 3", "dil", "dil +y -x", "ero", "ero z", "prim elli", "prim cyli", "prim cone",
        "prim pyra", "flip x", "flip yz", "loop x 2 y -1 z 4", "scale 2", "scale 1 3 2", "scale 0.5", "scale 0.3", "scale 0.7 1.5 0.45", "scale x 2.5 z 0.6", "scale 1.3", "x2", "xh", "shear x 0.5",
        "shear z 1 -1", "shear y -0.25 0.75", "rot z 90", "rot x 180", "rot y -90", "rot90 x", "rot90 y", "rot90 z",
        "repeat 2", "repeat x -3 y 2", "repeat z -0.5", "mir", "mir y", "mir z", "dia", "dia x", "dia y",
    };
    for (bool withSelection : {false, true})
        for (const char* line : lines) {
            SCOPED_TRACE(testing::Message() << line << (withSelection ? " (selection)" : ""));
            const Result cpu = RunOn(false, line, withSelection);
            const Result gpu = RunOn(true, line, withSelection);
            ASSERT_TRUE(cpu.ran);
            EXPECT_TRUE(gpu.ran);
            EXPECT_EQ(gpu.size, cpu.size);
            EXPECT_EQ(gpu.base, cpu.base);
            EXPECT_EQ(gpu.selection, cpu.selection);
        }
}

// Scaling down boxes with odd extents: the program samples inside the
// source box like the CPU path, so thin plates keep their voxels.
TEST_F(GpuEditTest, ScalingBelowOneKeepsTheVoxelsOfOddExtents)
{
    struct Case {
        LRV_Vec3i size;
        const char* line;
        int voxels;
    };
    const Case cases[] = {
        {{40, 40, 1}, "scale 0.5", 400},
        {{41, 1, 3}, "scale 0.5", 21 * 1 * 2},
        {{5, 7, 9}, "scale 0.3", 2 * 2 * 3},
        {{3, 3, 1}, "scale 0.4 0.6 0.9", 1 * 2 * 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size[0] << "x" << c.size[1] << "x" << c.size[2] << " " << c.line);
        for (bool gpu : {false, true}) {
            OpenFull(c.size, 7);
            g_editorGlobals.m_gpuEdit = gpu ? 1 : 0;
            renderer->m_mapTargets[0].Release();
            EXPECT_TRUE(RunLine(c.line)) << (gpu ? "gpu" : "cpu");
            if (gpu) {
                EXPECT_NE(renderer->m_mapTargets[0].id, 0u) << "no map pass ran";
            }
            EXPECT_EQ(CountSet(Base()), c.voxels) << (gpu ? "gpu" : "cpu");
        }
    }
}

// A map pass that cannot run (here: a target GL cannot draw into) leaves the
// edit to the CPU; stale bytes of the merge volume never become the layer.
TEST_F(GpuEditTest, APassThatCannotRunFallsBackToTheCpu)
{
    const Result cpu = RunOn(false, "fill 9", false);
    OpenFixture(false);
    g_editorGlobals.m_gpuEdit = 1;
    QD_Volume& merge = Editor().m_mergeVolume;
    merge.Resize(Editor().m_size);
    std::fill(merge.cells.begin(), merge.cells.end(), uint8_t(0xEE));
    const int dims[3] = {Editor().m_size[0], Editor().m_size[1], Editor().m_size[2]};
    renderer->FitMapTarget(dims, 1);
    const int size[3] = {renderer->m_mapTargets[0].size[0], renderer->m_mapTargets[0].size[1], 1};
    renderer->m_mapTargets[0].SetImage(GL_TEXTURE_2D, GL_DEPTH_COMPONENT24, size, GL_DEPTH_COMPONENT,
                                       GL_UNSIGNED_INT, nullptr);
    ASSERT_TRUE(RunLine("fill 9"));
    EXPECT_EQ(Base().cells, cpu.base);
}

// "auto" leaves whole-model edits to the CPU on a software renderer (the
// choice is the renderer's name), but for rotate, whose pass is the faster
// one there; "gl" runs every pass. The layers come out the same.
TEST_F(GpuEditTest, AutoComputeTakesTheCpuOnASoftwareRenderer)
{
    if (!renderer->m_softwareRenderer)
        GTEST_SKIP() << "the GL renderer here is not a software one";
    for (auto [line, passUnderAuto] : {std::pair{"fill 9", false}, std::pair{"rot z 30", true}}) {
        const Result cpu = RunOn(false, line, false);
        for (int autoChoice : {1, 0}) {
            SCOPED_TRACE(testing::Message() << line << (autoChoice ? ", auto" : ", gl"));
            OpenFixture(false);
            g_editorGlobals.m_gpuEdit = 1;
            g_editorGlobals.m_gpuEditAuto = autoChoice;
            renderer->m_mapTargets[0].Release();
            ASSERT_TRUE(RunLine(line));
            EXPECT_EQ(Base().cells, cpu.base);
            EXPECT_EQ(renderer->m_mapTargets[0].id != 0, !autoChoice || passUnderAuto);
        }
    }
    g_editorGlobals.m_gpuEditAuto = 0;
}

TEST(SoftwareRenderer, KnownByName)
{
    EXPECT_TRUE(IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(IsSoftwareRenderer("softpipe"));
    EXPECT_TRUE(IsSoftwareRenderer("Software Rasterizer"));
    EXPECT_FALSE(IsSoftwareRenderer("AMD Radeon RX 6600 (radeonsi, navi23)"));
    EXPECT_FALSE(IsSoftwareRenderer(nullptr));
}

} // namespace
