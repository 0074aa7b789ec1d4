// The rectangle-select brush's mask pass: with edits on the GPU the mask is
// computed by the model renderer's slab or plane program, and it marks the
// same cells as the CPU routine (cells on the rectangle's border included),
// for orthographic and perspective views.

#include "brushes/rect_select_brush.h"
#include "render/model_gl_fixture.h"
#include "render/scene_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A view of 80 x 80 points looking at eye from target, z up.
std::shared_ptr<UI_SceneView> ViewOf(const LRV_Vec3f& eye, const LRV_Vec3f& target, bool orthographic)
{
    auto view = std::make_shared<UI_SceneView>();
    view->frame = LRV_Rect{0, 0, 80, 80};
    R_View& c = view->camera;
    c.position = eye;
    c.axisZ = (eye - target).Normalized();
    c.axisX = LRV_Vec3f(0, 0, 1).Cross(c.axisZ).Normalized();
    c.axisY = c.axisZ.Cross(c.axisX);
    c.orthographic = orthographic;
    const float depth = (eye - target).Length();
    c.centre = LRV_Vec3f(0, 0, depth);
    c.halfExtent = orthographic ? LRV_Vec3f(9, 9, depth - 1) : LRV_Vec3f(0.45f, 0.45f, depth - 1);
    return view;
}

class RectSelectGL : public ModelRendererGL {
protected:
    // The mask the brush computes for the rectangle, on the GPU or the CPU;
    // ranOnGpu tells whether a map pass ran.
    std::vector<uint8_t> Mask(UI_SceneView& view, const LRV_Rect& rect, bool gpu, bool& ranOnGpu)
    {
        g_editorGlobals.m_gpuEdit = gpu ? 1 : 0;
        renderer->m_mapTargets[0].Release();
        QD_RectSelectBrush brush;
        brush.m_env = env.get();
        env->m_sceneView = &view; // as a layout with that view would leave it
        brush.m_band.rect = rect;
        Editor().m_mergeVolume = QD_Volume();
        brush.SelectInRectangle();
        ranOnGpu = renderer->m_mapTargets[0].id != 0;
        const QD_Volume& m = Editor().m_mergeVolume;
        return std::vector<uint8_t>(m.cells.begin(), m.cells.begin() + m.size[0] * m.size[1] * m.size[2]);
    }
};

TEST_F(RectSelectGL, TheGpuPassMarksWhatTheCpuRoutineMarks)
{
    // 11 x 9 x 7 cells with holes, about the origin (no document path: the
    // edit volume is in world cells).
    SetLayers(LRV_Vec3i(11, 9, 7), [](int x, int y, int z) { return (x * 3 + y * 5 + z * 7) % 4 ? 1 + z : 0; });
    struct Row {
        const char* name;
        LRV_Vec3f eye;
        bool orthographic;
        LRV_Rect rect;
    } rows[] = {
        {"top, orthographic", {5.5f, 4.5f, 40}, true, {20.3f, 25.1f, 47.9f, 61.3f}},
        {"oblique, orthographic", {30, -22, 25}, true, {10.2f, 33.7f, 52.4f, 44.1f}},
        {"oblique, perspective", {28, -20, 22}, false, {31.2f, 12.6f, 58.3f, 49.7f}},
        {"from behind, perspective", {-14, 25, 18}, false, {15.5f, 30.2f, 41.7f, 46.3f}},
        {"whole view, perspective", {20, 18, 15}, false, {0, 0, 80, 80}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto view = ViewOf(row.eye, LRV_Vec3f(5.5f, 4.5f, 3.5f), row.orthographic);
        bool cpuPass = true, gpuPass = false;
        const std::vector<uint8_t> cpu = Mask(*view, row.rect, false, cpuPass);
        const std::vector<uint8_t> gpu = Mask(*view, row.rect, true, gpuPass);
        EXPECT_FALSE(cpuPass);
        EXPECT_TRUE(gpuPass) << "no map pass ran";
        size_t marked = 0;
        for (uint8_t c : cpu)
            marked += c == 255 ? 1 : 0;
        EXPECT_GT(marked, 0u);
        EXPECT_LT(marked, cpu.size()); // the rectangle cuts through the model
        EXPECT_EQ(gpu, cpu);
    }
}

} // namespace
