// The shell, camera and material words through console lines: history and
// console control, the command bar, the printed diagnostics, notes, the UI
// scale and layout, the shader rebuild, the camera of the view "scene" and
// the material panel's record.

#include "console_fixture.h"

#include "commands/voxel/ui_command.h"
#include "editor/recording_action.h"
#include "editor/render_automata.h"
#include "render/path_tracer.h"
#include "scene/material.h"
#include "ui/widget_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

std::string Printed(const std::function<void()>& run)
{
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

// ---------------------------------------------------------------- cmd

TEST_F(ConsoleTest, CmdControlsTheHistory)
{
    G().m_colorIndex = 5;
    EXPECT_TRUE(Run("rgb 1 2 3"));
    EXPECT_FALSE(Run("cmd Undo")); // the words are case-sensitive: refused
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_TRUE(Run("cmd undo"));
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_EQ(env->m_history.redo.size(), 1u);
    EXPECT_TRUE(Run("cmd undo")); // an empty stack: nothing, still true
    EXPECT_TRUE(Run("cmd redo"));
    EXPECT_TRUE(SameRgb(Colour(5), LRV_RGBA8(1, 2, 3)));
    EXPECT_TRUE(Run("cmd undo_brush")); // no active brush
    EXPECT_FALSE(Run("cmd whatever"));
    EXPECT_FALSE(Run("cmd undo now"));
    EXPECT_FALSE(Run("cmd"));
    EXPECT_FALSE(Run("cmd 5"));

    // flush empties both stacks; unsaved work stays unsaved.
    EXPECT_TRUE(Run("cmd undo"));
    EXPECT_TRUE(Run("rgb 4 5 6"));
    EXPECT_TRUE(Run("cmd flush"));
    EXPECT_TRUE(env->m_history.undo.empty());
    EXPECT_TRUE(env->m_history.redo.empty());
    EXPECT_TRUE(env->m_history.IsModified());
    env->m_history.MarkClean();
    EXPECT_TRUE(Run("cmd flush"));
    EXPECT_FALSE(env->m_history.IsModified());
}

TEST_F(ConsoleTest, CmdGlSwitchesTheEditPathAndSaysSo)
{
    ASSERT_EQ(G().m_gpuEdit, 1);
    const std::string out = Printed([&] { EXPECT_TRUE(Run("cmd gl | cmd gl")); });
    EXPECT_EQ(G().m_gpuEdit, 1);
    const size_t off = out.find("] enable cmd : 0\n");
    ASSERT_NE(off, std::string::npos) << out;
    EXPECT_NE(out.find("] enable cmd : 1\n", off), std::string::npos) << out;
    EXPECT_EQ(out.rfind("[Log: ", 0), 0u);
}

// "cmd console" moves the key focus to the command bar, caret after its text,
// and back to the window's default view; a line confirmed in the bar runs
// with every keyword allowed.
TEST_F(ConsoleTest, CommandBarFocusAndLines)
{
    bar->SetText("abc");
    EXPECT_TRUE(Run("cmd console"));
    EXPECT_EQ(window->keyFocus, bar.get());
    EXPECT_EQ(bar->buffer.caret, 3);
    EXPECT_EQ(bar->buffer.anchor, 3);
    EXPECT_TRUE(Run("cmd console"));
    EXPECT_EQ(window->keyFocus, scene.get());

    G().m_colorIndex = 8;
    bar->EnterText("cmd gl | rgb 7 7 7", false);
    EXPECT_EQ(G().m_gpuEdit, 0); // "cmd" is a category-1 word
    EXPECT_TRUE(SameRgb(Colour(8), LRV_RGBA8(7, 7, 7)));
    // The same text from another field runs nothing.
    auto other = std::make_shared<UI_TextField>();
    other->name = "find";
    window->GetRoot()->AddChild(other);
    other->EnterText("cmd gl", false);
    EXPECT_EQ(G().m_gpuEdit, 0);
    // A view line with the "/" prefix may not run category-1 words.
    EXPECT_FALSE(env->RunCommandText("/cmd gl", "/"));
    EXPECT_EQ(G().m_gpuEdit, 0);
}

// ---------------------------------------------------------------- info, log

TEST_F(ConsoleTest, InfoPrintsTheSceneAndTheOpenGroup)
{
    auto a = MakeShape(MakeModel({4, 4, 4}, {{0, 0, 0}}, 3));
    auto b = MakeShape(MakeModel({4, 4, 4}, {{0, 0, 0}}, 4));
    a->name = "first";
    b->name = "second";
    Open(MakeScene({a, b}));
    Doc().m_selection.selection = {b};
    const std::string group = "\n==== Group ====\nfirst\nsecond\n\n==== Selection ====\nsecond\n";
    EXPECT_EQ(Printed([&] { EXPECT_TRUE(Run("info group")); }), group);
    EXPECT_EQ(Printed([&] { EXPECT_TRUE(Run("info GROUP")); }), group);
    EXPECT_EQ(Printed([&] { EXPECT_TRUE(Run("info alloc")); }), "\n==== Alloc ====\n\n");
    EXPECT_EQ(Printed([&] { EXPECT_FALSE(Run("info nothing")); }),
              "[Error] info : word must be group, alloc or pt (or nothing), not nothing\n");
    EXPECT_EQ(Printed([&] { EXPECT_TRUE(Run("info pt")); }), "\n==== PT ====\nmtl : \n\n");
    const std::string summary = Printed([&] { EXPECT_TRUE(Run("info")); });
    EXPECT_EQ(summary.rfind("\n==== Info ====\ncount nodes : 6\ncount models : 2\ncount instances : 2\nlevel : 2\n"
                            "bound : (",
                            0),
              0u)
        << summary;
    EXPECT_NE(summary.find("\ndraw : 0 : 0\n\n"), std::string::npos) << summary;

    env->m_pathTracer = std::make_shared<QD_PathTracer>();
    env->m_pathTracer->m_kinds.metal = env->m_pathTracer->m_kinds.emissive = true;
    EXPECT_EQ(Printed([&] { EXPECT_TRUE(Run("info pt")); }), "\n==== PT ====\nmtl : metal emit\n\n");
    // With a model open there is no group to list.
    Open(MakeScene({MakeShape(MakeModel({4, 4, 4}, {{0, 0, 0}}, 3))}));
    EXPECT_EQ(Printed([&] { EXPECT_TRUE(Run("info group")); }), "");
}

// Instances count once per instance; rows follow the display order.
TEST_F(ConsoleTest, LogCountsVoxelsByColourInDisplayOrder)
{
    auto shared = std::make_shared<QD_ShapeNode>(MakeModel({4, 4, 4}, {{0, 0, 0}, {1, 0, 0}}, 3));
    Open(MakeScene({MakeXformNode(Translate(0, 0, 0), shared), MakeXformNode(Translate(10, 0, 0), shared),
                    MakeShape(MakeModel({4, 4, 4}, {{0, 0, 0}}, 5))}));
    std::swap(Palette().indexMap[2], Palette().indexMap[5]); // colour 5 at position 2
    Palette().ValidateMap();
    const std::string out = Printed([&] { EXPECT_TRUE(Run("log")); });
    EXPECT_EQ(out.rfind("[Log] model count : 3\n[Log] scene size  : ", 0), 0u) << out;
    EXPECT_NE(out.find("\n[Log] scene level : 2\n[Log] color\nid  : rgb         : count\n"
                       "2   : 255 255 51  : 1\n3   : 255 255 153 : 4\n#                 : 5\n\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(Printed([&] { EXPECT_TRUE(Run("log x")); }), "\n");

    Open(MakeScene({MakeShape(MakeModel({3, 4, 5}, {{0, 0, 0}, {2, 3, 4}}, 3))}));
    ASSERT_TRUE(Doc().IsShapeOpen());
    const std::string model = Printed([&] { EXPECT_TRUE(Run("log")); });
    EXPECT_EQ(model.rfind("[Log] model count : 1\n[Log] scene size  : 3 4 5\n[Log] scene level : 1\n", 0), 0u)
        << model;
}

// ---------------------------------------------------------------- note

TEST_F(ConsoleTest, NotesFromAndToTheNoteFields)
{
    static_cast<UI_TextField&>(*notes->children[0]).SetText("first");
    static_cast<UI_TextField&>(*notes->children[2]).SetText("third");
    G().m_notes[5] = "old";
    EXPECT_TRUE(Run("note input"));
    EXPECT_EQ(G().m_notes[0], "first");
    EXPECT_EQ(G().m_notes[1], ""); // not a text field: its index is used up
    EXPECT_EQ(G().m_notes[2], "third");
    EXPECT_EQ(G().m_notes[5], "");

    // The palette notice -3 hands the notes to the fields.
    G().m_notes[2] = "changed";
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Notes);
    EXPECT_EQ(static_cast<UI_TextField&>(*notes->children[2]).GetText(), "changed");

    EventLog log;
    EXPECT_TRUE(Run("note clear"));
    EXPECT_EQ(G().m_notes[0], "");
    EXPECT_EQ(static_cast<UI_TextField&>(*notes->children[0]).GetText(), "");
    EXPECT_EQ(log.Count(QD_EventKind::Palette, QD_PaletteChange::Notes), 1);
    EXPECT_TRUE(Run("note clear")); // nothing to clear: no notice
    EXPECT_EQ(log.Count(QD_EventKind::Palette, QD_PaletteChange::Notes), 1);
    EXPECT_FALSE(Run("note other"));
    EXPECT_FALSE(Run("note"));
    EXPECT_TRUE(env->m_history.undo.empty());
}

// ---------------------------------------------------------------- ui, reset

TEST(UiScaleStep, ClampsThenRoundsToEighths)
{
    const struct {
        float value, lo, hi, result;
    } cases[] = {{1.3f, 0.5f, 4.0f, 1.25f}, {9.0f, 0.5f, 4.0f, 4.0f},   {0.1f, 0.5f, 4.0f, 0.5f},
                 {1.0625f, 0.5f, 4.0f, 1.125f}, {2.0f, 0.5f, 1.5f, 1.5f}, {INFINITY, 0.5f, 4.0f, 4.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(UiScaleStep(c.value, c.lo, c.hi), c.result) << c.value;
}

TEST_F(ConsoleTest, UiScaleRefreshAndLayout)
{
    EXPECT_TRUE(Run("ui scale 1.3"));
    EXPECT_FLOAT_EQ(window->context->GetScale(), 1.25f);
    EXPECT_TRUE(Run("ui SCALE 9"));
    EXPECT_FLOAT_EQ(window->context->GetScale(), 4.0f);
    EXPECT_TRUE(Run("ui inc -1"));
    EXPECT_FLOAT_EQ(window->context->GetScale(), 3.0f);
    EXPECT_TRUE(Run("ui refresh 1"));
    EXPECT_TRUE(window->redrawEveryTick);
    EXPECT_TRUE(Run("ui refresh 0"));
    EXPECT_FALSE(window->redrawEveryTick);
    EXPECT_TRUE(Run("ui dpi 1"));
    for (const char* line : {"ui scale", "ui reset", "ui refresh", "ui size 2", "ui"})
        EXPECT_FALSE(Run(line)) << line;

    // reset: the layout file again; one that cannot be read keeps the views.
    UI_View* before = window->GetRoot();
    EXPECT_TRUE(Run("ui reset 0"));
    EXPECT_EQ(window->GetRoot(), before);
    UI_RegisterWidgetTypes(env->m_loader);
    std::filesystem::create_directories(G().m_uiFolder);
    std::ofstream(G().m_uiFolder + "editor.ui") << "group : ( id : fresh )\n";
    EXPECT_TRUE(Run("ui reset 0"));
    ASSERT_TRUE(window->GetRoot());
    EXPECT_EQ(window->GetRoot()->name, "fresh");
}

TEST_F(ConsoleTest, ResetRestartsARunningRender)
{
    auto action = std::make_shared<RecordingAction>();
    env->m_task = action;
    EXPECT_TRUE(Run("reset"));
    EXPECT_EQ(action->flags_, std::vector<int>{RenderRestartFlag::RESTART});
    EXPECT_TRUE(env->m_history.undo.empty());
}

// ---------------------------------------------------------------- cam

class CameraLine : public ConsoleTest {
protected:
    CameraLine()
    {
        R_OrbitCamera c;
        c.radius = 100.0f;
        c.SetAngles(LRV_Vec3f(10.0f, 20.0f, 0.0f));
        scene->SetCameraState(c, false);
    }
    R_OrbitCamera& Cam() { return scene->camera; }
};

TEST_F(CameraLine, MovesTurnsAndZooms)
{
    // The eye stays off the focus: a distance below 1 is clamped, and said.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Run("cam zoom -5"));
    EXPECT_FLOAT_EQ(Cam().radius, 1.0f);
    EXPECT_TRUE(Run("cam tz -30"));
    EXPECT_FLOAT_EQ(Cam().radius, 1.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Warn] cam : zoom -5 clamped to 1\n[Warn] cam : tz -30 clamped to 0\n");
    EXPECT_EQ(Cam().eye, Cam().focus + Cam().axisZ * 1.0f);
    EXPECT_TRUE(Run("cam tz 30"));
    EXPECT_FLOAT_EQ(Cam().radius, 31.0f);

    EXPECT_TRUE(Run("cam ry 30"));
    EXPECT_FLOAT_EQ(Cam().angles[1], 330.0f);
    EXPECT_FLOAT_EQ(Cam().angles[0], 10.0f);
    EXPECT_FLOAT_EQ(G().m_camRot[1], 30.0f); // the camera observer's readout
    EXPECT_TRUE(Run("cam rx 120"));
    EXPECT_FLOAT_EQ(Cam().angles[0], 90.0f);

    // A pan of v * cam_dx along the view's X axis.
    G().m_camDx = 0.1f;
    const LRV_Vec3f focus = Cam().focus, x = Cam().axisX;
    EXPECT_TRUE(Run("cam tx 10"));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Cam().focus[i], focus[i] + x[i], 1e-5f);
    EXPECT_TRUE(Run("cam y 7"));
    EXPECT_FLOAT_EQ(Cam().focus[1], 7.0f);
    EXPECT_EQ(Cam().eye, Cam().focus + Cam().axisZ * Cam().radius);

    const R_OrbitCamera before = Cam();
    EXPECT_FALSE(Run("cam zoom"));
    EXPECT_FALSE(Run("cam rx x"));
    EXPECT_EQ(Cam().focus, before.focus);
    EXPECT_EQ(Cam().angles, before.angles);
    EXPECT_FALSE(Run("cam bogus 1"));
    EXPECT_FALSE(Run("cam y 7 8"));
    EXPECT_TRUE(env->m_history.undo.empty());
}

// The field of view is held to 30..90 and handed to the render setting; an
// orthographic view keeps its extent.
TEST_F(CameraLine, FieldOfViewAndTheRenderSetting)
{
    env->m_pathTracer = std::make_shared<QD_PathTracer>();
    EXPECT_TRUE(Run("cam fov 120"));
    EXPECT_FLOAT_EQ(Cam().fov, 90.0f);
    EXPECT_NEAR(Cam().halfExtent[1], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(env->m_pathTracer->pt_fov, 90.0f);
    EXPECT_TRUE(Run("cam fov 10"));
    EXPECT_FLOAT_EQ(env->m_pathTracer->pt_fov, 30.0f);

    R_OrbitCamera ortho = Cam();
    ortho.SetMode(R_OrbitCamera::kOrthographic);
    scene->SetCameraState(ortho, false);
    const float height = Cam().halfExtent[1];
    EXPECT_TRUE(Run("cam fov 60"));
    EXPECT_FLOAT_EQ(Cam().fov, 60.0f);
    EXPECT_FLOAT_EQ(Cam().halfExtent[1], height);
    EXPECT_FLOAT_EQ(env->m_pathTracer->pt_fov, 60.0f);
    // Orthographic zoom: half the value as half height, at least 0.5.
    EXPECT_TRUE(Run("cam zoom 0"));
    EXPECT_FLOAT_EQ(Cam().halfExtent[1], 0.5f);
    EXPECT_TRUE(Run("cam zoom 50"));
    EXPECT_FLOAT_EQ(Cam().halfExtent[1], 25.0f);
}

// Slots by "cam_slot": save keeps the camera; load starts a transition back.
TEST_F(CameraLine, SlotsAndFraming)
{
    G().m_camSlot = 3;
    EXPECT_TRUE(Run("cam save"));
    EXPECT_EQ(G().m_cameraSlots[3].angles, Cam().angles);
    EXPECT_TRUE(Run("cam rx 40"));
    EXPECT_TRUE(Run("cam load"));
    EXPECT_TRUE(scene->animating);
    EXPECT_EQ(scene->target.angles, G().m_cameraSlots[3].angles);
    G().m_camSlot = 12;
    EXPECT_TRUE(Run("cam save")); // no such slot: nothing
    EXPECT_TRUE(Run("cam load"));

    // focus with nothing selected frames the open node; an empty box becomes
    // the cube of 20 around the origin, moved into world space.
    auto inner = MakeGroup({}, Translate(100, 0, 0));
    Open(MakeScene({inner, MakeShape(MakeModel({4, 4, 4}, {{0, 0, 0}}, 3))}));
    Doc().SetPath({Doc().m_path[0], inner});
    EXPECT_TRUE(Run("cam focus"));
    EXPECT_TRUE(scene->animating);
    EXPECT_EQ(scene->target.focus, LRV_Vec3f(100.0f, 0.0f, 0.0f));

    // A new scene is framed at once by "cam reset" (the node observer).
    scene->StopCameraAnimation();
    Open(MakeScene({MakeShape(MakeModel({4, 4, 4}, {{0, 0, 0}}, 3))}));
    EXPECT_FLOAT_EQ(Cam().angles[0], -20.0f);
    EXPECT_FLOAT_EQ(Cam().angles[1], 0.0f);
    EXPECT_FALSE(scene->animating);
}

// The scene stays in sight whatever the camera is told: its distance is at
// most ten times the scene's size (an empty scene counts as the cube from -20
// to 20: 69.3 across, so 700), and its focus lies on the scene's box or
// beside it by at most half the view's height there (at a distance of 700
// and a field of view of 45 degrees: 700 tan(22.5) = 289.95, so up to
// 309.95). Each clamp is said in the command bar, with why. A camera
// from elsewhere (a file, the wheel, a drag) is held the same way.
TEST_F(CameraLine, KeepsTheSceneInSight)
{
    const char* reach = ": the camera stays within 10 times the scene's size";
    const char* sight = ": the view keeps the scene in sight";
    const float side = 20.0f + 700.0f * std::tan(22.5f * 3.14159265f / 180.0f);
    const struct {
        const char* line;
        const char* notice;
        const char* why;
    } cases[] = {
        {"cam zoom 100000", "cam : zoom 100000 clamped to 700", reach},
        {"cam x 1e30", "cam : x 1e+30 clamped to 309.949", sight},
        {"cam z -1e30", "cam : z -1e+30 clamped to -309.949", sight},
        {"cam tz 5000", "cam : tz 5000 clamped to 0", reach},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(Run(c.line)) << c.line;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Warn] " + std::string(c.notice) + c.why + "\n");
        EXPECT_EQ(bar->Notice(), std::string(c.notice) + c.why);
        EXPECT_EQ(bar->NoticeKind(), UI_NoticeKind::Warning);
    }
    EXPECT_FLOAT_EQ(Cam().radius, 700.0f);
    EXPECT_NEAR(Cam().focus[0], side, 1e-3f);
    EXPECT_NEAR(Cam().focus[2], -side, 1e-3f);
    EXPECT_EQ(Cam().eye, Cam().focus + Cam().axisZ * Cam().radius);

    // A pan goes as far as the room along its way: tx 1e6 with cam_dx 0.1
    // along the X axis (1, 0, 0) from the edge goes nowhere, back it goes.
    G().m_camDx = 0.1f;
    EXPECT_TRUE(Run("cam rx 0"));
    EXPECT_TRUE(Run("cam ry 0"));
    EXPECT_TRUE(Run("cam tx 1e6"));
    EXPECT_NEAR(Cam().focus[0], side, 1e-3f);
    EXPECT_EQ(bar->Notice(), std::string("cam : tx 1e+06 clamped to 0") + sight);
    EXPECT_TRUE(Run("cam tx -3000"));
    EXPECT_NEAR(Cam().focus[0], side - 300.0f, 1e-3f);
    EXPECT_EQ(bar->Notice(), "");

    // Zoomed in, the room is less, and the focus comes nearer the scene.
    EXPECT_TRUE(Run("cam x 100"));
    EXPECT_TRUE(Run("cam zoom 40"));
    EXPECT_NEAR(Cam().focus[0], 20.0f + 40.0f * std::tan(22.5f * 3.14159265f / 180.0f), 1e-3f);

    // Farther out and elsewhere (a camera read from a file): held at once.
    R_OrbitCamera far = Cam();
    far.radius = 1000.0f;
    far.focus = LRV_Vec3f(5000.0f, 0.0f, 0.0f);
    far.SetAngles(far.angles);
    scene->SetCameraState(far, false);
    EXPECT_FLOAT_EQ(Cam().radius, 700.0f);
    EXPECT_NEAR(Cam().focus[0], side, 1e-3f);
    EXPECT_EQ(Cam().eye, Cam().focus + Cam().axisZ * Cam().radius);
    EXPECT_TRUE(Run("cam tz 100"));
    EXPECT_FLOAT_EQ(Cam().radius, 700.0f);

    // The wheel a hundred clicks out, and a pan far away: the same holds.
    scene->Zoom(-100.0f);
    EXPECT_FLOAT_EQ(Cam().radius, 700.0f);
    scene->Pan(LRV_Vec2f(1e4f, 1e4f));
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(std::fabs(Cam().focus[i]), side + 1e-3f) << i;

    // Orthographic: the view's height, at most the reach; the room is half
    // of it.
    R_OrbitCamera ortho = Cam();
    ortho.SetMode(R_OrbitCamera::kOrthographic);
    scene->SetCameraState(ortho, false);
    EXPECT_TRUE(Run("cam zoom 1e6"));
    EXPECT_FLOAT_EQ(Cam().halfExtent[1], 350.0f);
    EXPECT_TRUE(Run("cam y -1e6"));
    EXPECT_NEAR(Cam().focus[1], -20.0f - 350.0f, 1e-3f);

    // A free camera: its eye moves, and its focus in front of it stays in
    // sight.
    R_OrbitCamera free = Cam();
    free.SetMode(R_OrbitCamera::kFree);
    scene->SetCameraState(free, false);
    EXPECT_TRUE(Run("cam y 1e9"));
    EXPECT_TRUE(Run("cam zoom 1e9"));
    const float room = Cam().radius * Cam().halfExtent[1];
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(std::fabs(Cam().focus[i]), 20.0f + room + 1e-2f) << i;
}

// ---------------------------------------------------------------- results

class ResultLine : public ConsoleTest {};

// A line that sets a key says what the key holds now, unless a view ran it
// (the view shows it); a result never hides a refusal of the same line.
TEST_F(ResultLine, SetSaysWhatTheKeyHolds)
{
    int n = 0;
    env->RegisterValue("n", &n);
    EXPECT_TRUE(Run("set n 7"));
    EXPECT_EQ(bar->Notice(), "n is 7");
    EXPECT_EQ(bar->NoticeKind(), UI_NoticeKind::Result);
    EXPECT_TRUE(env->RunCommandText("set n 8", "/"));
    EXPECT_EQ(bar->Notice(), "");
    EXPECT_FALSE(Run("set n x | set n 9"));
    EXPECT_EQ(n, 9);
    EXPECT_EQ(bar->Notice(), "set : n must be a whole number, not 'x'");
    // A line typed into the bar that says nothing itself is confirmed.
    EXPECT_TRUE(env->RunTypedLine(" cam save "));
    EXPECT_EQ(bar->Notice(), "Done: cam save");
    EXPECT_TRUE(env->RunTypedLine("set n 3"));
    EXPECT_EQ(bar->Notice(), "n is 3");
}

TEST_F(CameraLine, ArgumentsAreAnnouncedAndAViewIsNeeded)
{
    EventLog log;
    EXPECT_FALSE(Run("cam"));
    EXPECT_FALSE(Run("cam 5"));
    EXPECT_EQ(log.Count(QD_EventKind::Camera, 0), 2);
    scene->name = "elsewhere";
    EXPECT_FALSE(Run("cam save"));
}

// ---------------------------------------------------------------- materials

class MaterialLine : public ConsoleTest {
protected:
    MaterialLine()
    {
        env->m_pathTracer = std::make_shared<QD_PathTracer>();
        env->m_task = action;
        G().m_material.type = 3;
        G().m_material.params[kMtlRough] = 0.3f;
    }
    const qd_mtl_t& Record(int i) { return (*env->m_pathTracer->m_materials)[i]; }

    std::shared_ptr<RecordingAction> action = std::make_shared<RecordingAction>();
};

TEST_F(MaterialLine, PasteNeedsACopyAndWritesWhereTheKeysWrite)
{
    EventLog log;
    EXPECT_FALSE(Run("mtl_paste"));
    EXPECT_FALSE(env->m_history.IsModified());
    EXPECT_TRUE(Run("mtl_copy"));
    EXPECT_FALSE(env->m_history.IsModified());

    // Three colours selected, the panel showing the current colour: three
    // records.
    G().m_material = qd_mtl_t{};
    G().m_colorIndex = G().m_materialIndex = 20;
    G().m_paletteSelection = {20, 21, 22};
    EXPECT_TRUE(Run("mtl_paste"));
    for (int i : {20, 21, 22})
        EXPECT_EQ(Record(i).type, 3) << i;
    EXPECT_NE(Record(23).type, 3);
    EXPECT_TRUE(env->m_history.IsModified());
    EXPECT_TRUE(env->m_history.undo.empty());
    EXPECT_EQ(action->flags_, std::vector<int>{RenderRestartFlag::RESTART});
    EXPECT_EQ(log.Count(QD_EventKind::PathTrace, 0), 1);

    // The panel showing another index (set by the probe): that one only.
    G().m_materialIndex = 40;
    G().m_material.params[kMtlRough] = 0.9f;
    EXPECT_TRUE(Run("mtl_copy"));
    EXPECT_TRUE(Run("mtl_paste"));
    EXPECT_FLOAT_EQ(Record(40).params[kMtlRough], 0.9f);
    EXPECT_FLOAT_EQ(Record(20).params[kMtlRough], 0.3f);

    // pt_mod: every record 1..256; paste can be repeated.
    G().m_ptMod = 1;
    EXPECT_TRUE(Run("mtl_paste | mtl_paste"));
    for (int i = 1; i <= 256; ++i)
        ASSERT_FLOAT_EQ(Record(i).params[kMtlRough], 0.9f) << i;
}

TEST_F(MaterialLine, ResetTurnsDiffuseAndKeepsTheParameters)
{
    G().m_colorIndex = G().m_materialIndex = 7;
    EXPECT_TRUE(Run("mtl_reset"));
    EXPECT_EQ(G().m_material.type, 0);
    EXPECT_EQ(Record(7).type, 0);
    EXPECT_FLOAT_EQ(Record(7).params[kMtlRough], 0.3f);
    EXPECT_TRUE(env->m_history.IsModified());
    EXPECT_TRUE(env->m_history.undo.empty());
}

} // namespace
