// The render-mode brush on a real path tracer (llvmpipe): clicks on a lit
// cube, on the ground and beside the picture, read through the tracer's
// probe, and what each leaves in the settings, the colour and material
// indices, the render action and the view's camera.

#include "brushes/click_brushes.h"
#include "commands/voxel/palette_commands.h"
#include "editor/console_table.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/recording_action.h"
#include "render/scene_view.h"
#include "render/setting_keys.h"
#include "render/tracer_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The view's frame is 320 x 240 points: its centre looks at the cube, the
// point 1.2 and 0.9 half heights left of and below it at the ground, and
// anything 5 half heights right of it lies beside the 32 x 24 picture.
constexpr float kHalfHeight = 120;
const LRV_Vec2f kCube(160, 120), kGround(160 - 1.2f * kHalfHeight, 120 - 0.9f * kHalfHeight),
    kBeside(160 + 5 * kHalfHeight, 120);

class PtBrushGL : public TracerGL {
protected:
    void SetUp() override
    {
        TracerGL::SetUp();
        if (HasFatalFailure())
            return;
        g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
        SceneBuilder b;
        b.Add(SolidModel(8, 8, 8, 200), Translation(0, 0, 4));
        tracer->SetView(LookAt(LRV_Vec3f(20, -25, 18), LRV_Vec3f(0, 0, 4)));
        Prepare(b.Get(), 32, 24);
        env = std::make_unique<QD_Env>();
        env->InstallHistoryCallbacks();
        // The fixture owns the tracer; the environment only uses it.
        env->m_pathTracer = std::shared_ptr<QD_PathTracer>(tracer.get(), [](QD_PathTracer*) {});
        QD_RegisterSettings(*env);
        RegisterConsoleCommands(*env, {kPaletteCommands});
        action = std::make_shared<RecordingAction>();
        env->m_task = action;
        view.frame = LRV_Rect{0, 0, 320, 2 * kHalfHeight};
        brush.m_env = env.get();
        env->m_sceneView = &view; // as a layout with that view would leave it
    }
    void TearDown() override
    {
        env.reset();
        g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
        TracerGL::TearDown();
    }

    // A press and release of the left button (right: a right press).
    void Click(const LRV_Vec2f& at, int modifiers = 0, bool right = false)
    {
        OS_MouseState mouse;
        mouse.position = at;
        mouse.modifiers = modifiers;
        if (right) {
            EXPECT_FALSE(brush.OnRightDown(mouse));
            EXPECT_FALSE(brush.m_dragging);
            return;
        }
        EXPECT_TRUE(brush.OnLeftDown(mouse));
        EXPECT_TRUE(brush.m_dragging);
        EXPECT_TRUE(brush.OnLeftUp(mouse));
        EXPECT_FALSE(brush.m_dragging);
    }
    // The probe at a view point, as the brush reads it.
    std::array<float, 4> Probe(const LRV_Vec2f& at, int mode)
    {
        return tracer->ProbePixel(LRV_Vec2f((at[0] - 160) / kHalfHeight, (at[1] - kHalfHeight) / kHalfHeight), mode);
    }

    std::unique_ptr<QD_Env> env;
    std::shared_ptr<RecordingAction> action;
    UI_SceneView view;
    QD_PtBrush brush;
};

// ALT picks the material under the cursor for editing; a palette entry also
// becomes the current colour, the ground's material (256) does not, and
// nothing (beside the picture) changes nothing.
TEST_F(PtBrushGL, AltClickPicksTheMaterialUnderTheCursor)
{
    const struct {
        const char* what;
        LRV_Vec2f at;
        int colour, material;
    } table[] = {{"the cube", kCube, 200, 200}, {"the ground", kGround, 7, 256}, {"beside", kBeside, 7, 9}};
    for (const auto& c : table) {
        g_editorGlobals.m_colorIndex = 7;
        g_editorGlobals.m_materialIndex = 9;
        Click(c.at, OS_MOD_ALT);
        EXPECT_EQ(g_editorGlobals.m_colorIndex, c.colour) << c.what;
        EXPECT_EQ(g_editorGlobals.m_materialIndex, c.material) << c.what;
        EXPECT_EQ(tracer->pt_focus, 0) << c.what;
    }
}

// A plain click sets pt_focus to the surface's distance exactly; the same
// surface again changes nothing (no restart of the render); beside the
// picture nothing. A right click clears it unless pt_fix_focus is set, which
// the left click does not heed.
TEST_F(PtBrushGL, ClickSetsTheFocusDistanceAndRightClickClearsIt)
{
    const float depth = Probe(kCube, 0)[0];
    ASSERT_GT(depth, 20);
    Click(kCube);
    EXPECT_EQ(tracer->pt_focus, depth);
    EXPECT_FALSE(action->flags_.empty()) << "the render restarts";
    action->flags_.clear();
    Click(kCube);
    EXPECT_EQ(tracer->pt_focus, depth);
    EXPECT_TRUE(action->flags_.empty()) << "the same surface again restarts nothing";
    Click(kBeside);
    EXPECT_EQ(tracer->pt_focus, depth);
    EXPECT_EQ(g_editorGlobals.m_colorIndex, 1) << "a plain click picks no colour";

    g_editorGlobals.m_ptFixFocus = 1;
    Click(kCube, 0, true);
    EXPECT_EQ(tracer->pt_focus, depth);
    const float ground = Probe(kGround, 0)[0];
    Click(kGround);
    EXPECT_EQ(tracer->pt_focus, ground);
    g_editorGlobals.m_ptFixFocus = 0;
    Click(kCube, 0, true);
    EXPECT_EQ(tracer->pt_focus, 0);
}

// With the camera's focus key held the camera glides to the probed point,
// keeping its direction and distance; beside the picture it stays.
TEST_F(PtBrushGL, FocusKeyClickCentresTheCameraOnTheSurface)
{
    view.keyFocus = true;
    const R_OrbitCamera before = view.camera;
    Click(kBeside);
    EXPECT_FALSE(view.animating);
    const std::array<float, 4> at = Probe(kCube, 1);
    ASSERT_GT(at[3], 0);
    Click(kCube);
    ASSERT_TRUE(view.animating);
    const LRV_Vec3f hit(at[0], at[1], at[2]);
    EXPECT_NEAR((view.target.focus - hit).Length(), 0, 1e-4f);
    EXPECT_NEAR((view.target.position - view.target.focus).Length(), (before.position - before.focus).Length(), 1e-3f);
    EXPECT_NEAR((view.target.axisZ - before.axisZ).Length(), 0, 1e-5f);
    EXPECT_EQ(tracer->pt_focus, 0) << "the focus key does not set the focus distance";
}

} // namespace
