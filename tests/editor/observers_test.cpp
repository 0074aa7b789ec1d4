// The observers against a main window (without an operating-system window)
// whose tree holds plain views under the names the observers look up.

#include "editor/observers.h"

#include "editor/console_table.h"
#include "editor/hotkeys.h"
#include "editor/render_file_settings.h"
#include "editor_fixture.h"
#include "fake_commands.h"
#include "platform/answer_source.h"
#include "scene/layer.h"
#include "scene/material.h"
#include "scene/palette.h"
#include "test_files.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Bars of both modes. kModelBars and kWorldBars below name the six whose visibility is checked,
// and a bar added there must be listed here too, or View finds nothing to read.
const char* const kTabs[] = {"left_mtab",  "left_otab",  "right_mtab", "right_otab", "left_medit",
                             "left_oedit", "right_medit", "right_oedit", "top_medit", "top_oedit"};
// Views whose attributes the tests read back through Attr, or bind values to. A check on a new
// name needs the name here, otherwise Attr answers "<unset>".
const char* const kViews[] = {"undo",    "redo",  "bn_save", "size",     "name",      "file",   "file_patt", "preview",
                              "pal_col_box", "pal_col", "lv_edit", "lv_prev", "lv_next", "onew", "odel", "ogroup",
                              "oungroup", "r2d", "ohide", "oshow", "a_global", "a_loop", "anim", "graph",
                              "sceneLayer", "frame_label"};

// Takes the key focus, so that the hotkey test can send keys to the window and have them pass
// through a focused view.
class FocusView : public UI_View {
public:
    bool AcceptsKeyFocus() override { return true; }
};

// Builds the window and its named views first and creates the observers last, so the views are in
// place by the time an observer looks one up. The tests then change state, let the document or a
// broadcast announce it, and read the result from view attributes or g_editorGlobals.
class ObserverTest : public EditorTest {
protected:
    ObserverTest()
    {
        // These counters are static and outlive a test, so they are zeroed before the next one
        // runs.
        FakeCounts::runs = 0;
        FakeCounts::lastTag = 0;
        window = std::make_shared<UI_OrvWindow>();
        window->content = env.get();
        auto root = std::make_shared<UI_View>();
        root->name = "root";
        for (const char* n : kViews)
            Add(root, n);
        for (const char* n : kTabs)
            Add(root, n);
        // Kept as a member besides its place in the tree, because the hotkey test hands this view
        // to SetKeyFocus.
        focus = std::make_shared<FocusView>();
        focus->name = "scene";
        root->AddChild(focus);
        window->SetRoot(root);
        // The environment gets its window before CreateObservers, with the tree already set as the
        // window's root.
        env->m_window = window;
        env->CreateObservers();
        // A command with a visible effect: its number is added to the x position of the scene's
        // first child, which is a after OpenGroupOfTwo. "tmove 10" takes a from 0 to 10, and
        // "tmove 1" then to 11.
        env->m_generalCommands.Register("tmove", NewCommand<FakeMoveFirstChild>, 2);
    }
    // Window and environment refer to each other. This body runs before the members and the base
    // fixture are destroyed, so both links are cut while both objects still exist.
    ~ObserverTest() override
    {
        window->content = nullptr;
        env->m_window.reset();
    }

    static void Add(const std::shared_ptr<UI_View>& root, const char* name)
    {
        auto v = std::make_shared<UI_View>();
        v->name = name;
        root->AddChild(v);
    }

    UI_View* View(const char* name) { return UI_View::FindView(window->GetRoot(), name, &UI_View::classInfo); }
    // Reads an attribute as text. A missing view and a missing attribute both give "<unset>", so a
    // wrong name fails the comparison instead of dereferencing null.
    std::string Attr(const char* view, const char* attribute)
    {
        UI_View* v = View(view);
        // The default iterator merely gives both branches one type; the return tests v first, so
        // it is not compared or read when the view is missing.
        auto it = v ? v->attributes.find(attribute) : LRV_Dict::iterator();
        return v && it != v->attributes.end() ? it->second : "<unset>";
    }

    // Leaves the document at the group, outside both models, with nothing selected. The sizes
    // differ (2 and 3 cells a side) so that a test can tell which model is shown.
    void OpenGroupOfTwo()
    {
        a = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {LRV_Vec3i(0, 0, 0)}));
        b = MakeShape(MakeModel(LRV_Vec3i(3, 3, 3), {LRV_Vec3i(1, 1, 1)}));
        Open(MakeScene({a, b}));
    }

    std::shared_ptr<UI_OrvWindow> window;
    std::shared_ptr<FocusView> focus;
    // Null until OpenGroupOfTwo runs.
    std::shared_ptr<QD_XformNode> a, b;
};

TEST_F(ObserverTest, CreatedInOrderAndJoinTheList)
{
    ASSERT_EQ(env->m_observers.size(), 8u);
    const char* names[] = {"QD_Observer_NodeEvent", "QD_Observer_PaletteEvent", "QD_Observer_PatternEvent",
                           "QD_Observer_ModelEvent", "QD_Observer_CmdEvent", "QD_Observer_PtEvent",
                           "QD_Observer_CameraEvent", "QD_Observer_KeyEvent"};
    // The global list refers to the same objects that the environment owns, in order of creation.
    // Both lengths are asserted before the loop indexes the lists.
    ASSERT_EQ(g_observers.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_STREQ(env->m_observers[i]->GetClassInfo()->name, names[i]);
        EXPECT_EQ(g_observers[i], env->m_observers[i].get());
    }
}

TEST_F(ObserverTest, CommandButtonsFollowTheHistory)
{
    OpenGroupOfTwo();
    // Created after the scene is opened, so events sent by the opening are not counted.
    EventLog log;
    ASSERT_TRUE(env->RunCommandText("tmove 2", ""));
    EXPECT_EQ(Attr("undo", "disabled"), "0");
    EXPECT_EQ(Attr("redo", "disabled"), "1");
    EXPECT_EQ(Attr("bn_save", "selected"), "1");
    // One command sends two History events; the undo and the redo below add two more between them,
    // which makes the 4 at the end.
    EXPECT_EQ(log.Count(QD_EventKind::History), 2);

    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Attr("undo", "disabled"), "1");
    EXPECT_EQ(Attr("redo", "disabled"), "0");
    // With the sole command undone the work is back where it was opened, so the save button is no
    // longer marked.
    EXPECT_EQ(Attr("bn_save", "selected"), "0");
    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_EQ(Attr("undo", "disabled"), "0");
    EXPECT_EQ(log.Count(QD_EventKind::History), 4);
}

// The tab bars and tool rows of each mode, world first.
const char* const kWorldBars[] = {"left_otab", "right_otab", "top_oedit"};
const char* const kModelBars[] = {"left_mtab", "right_mtab", "top_medit"};

TEST_F(ObserverTest, OpeningAModelShowsTheModelBarsFromTheState)
{
    OpenGroupOfTwo();
    ASSERT_EQ(g_editorGlobals.m_modelMode, 0);
    EXPECT_EQ(Attr("onew", "disabled"), "0");
    EXPECT_EQ(Attr("lv_prev", "disabled"), "1");
    // A bar left in the wrong state before the change is set right by it:
    // the bars follow the mode, they are not flipped.
    View("right_mtab")->SetHidden(false);
    View("right_otab")->SetHidden(true);

    // The child of a is a shape, so going down ends in its model and switches the mode to 1.
    Doc().GoDown(a);
    EXPECT_EQ(g_editorGlobals.m_modelMode, 1);
    for (const char* t : kModelBars)
        EXPECT_FALSE(View(t)->hidden) << t;
    for (const char* t : kWorldBars)
        EXPECT_TRUE(View(t)->hidden) << t;
    EXPECT_EQ(Attr("lv_edit", "selected"), "1");
    EXPECT_EQ(Attr("lv_edit", "disabled"), "0");
    EXPECT_EQ(Attr("onew", "disabled"), "1");
    EXPECT_EQ(Attr("lv_prev", "disabled"), "0");

    // Another model: still model editing, the same bars.
    Doc().SetPath({Doc().m_path[0], b});
    // The path went from one model to its sibling without passing through the group, so the mode
    // stayed 1 across a second path change.
    for (const char* t : kModelBars)
        EXPECT_FALSE(View(t)->hidden) << t;
    for (const char* t : kWorldBars)
        EXPECT_TRUE(View(t)->hidden) << t;
    Doc().GoUp();
    EXPECT_EQ(g_editorGlobals.m_modelMode, 0);
    for (const char* t : kWorldBars)
        EXPECT_FALSE(View(t)->hidden) << t;
    for (const char* t : kModelBars)
        EXPECT_TRUE(View(t)->hidden) << t;
}

TEST_F(ObserverTest, SelectionButtons)
{
    OpenGroupOfTwo();
    EXPECT_EQ(Attr("odel", "disabled"), "1");
    EXPECT_EQ(Attr("lv_next", "disabled"), "1");
    // The flags are written straight into the node, which announces nothing; the observers see
    // them through the NotifyChanged below.
    a->selected = true;
    a->hidden = true;
    Doc().NotifyChanged(QD_DocChange::Path);
    EXPECT_EQ(Attr("odel", "disabled"), "0");
    // A single shape is enough for grouping, but it is no group itself, so ungrouping stays
    // disabled. Its content is not shared yet, which keeps "r2d" disabled.
    EXPECT_EQ(Attr("ogroup", "disabled"), "0");
    EXPECT_EQ(Attr("oungroup", "disabled"), "1");
    EXPECT_EQ(Attr("r2d", "disabled"), "1");
    EXPECT_EQ(Attr("lv_next", "disabled"), "1"); // a shape is selected: nothing to go into
    // Enabled but not selected: the selected shape can be entered for editing, but the document is
    // still at the group.
    EXPECT_EQ(Attr("lv_edit", "disabled"), "0");
    EXPECT_EQ(Attr("lv_edit", "selected"), "0");
    // The selected node is already hidden, so hiding is disabled and showing is enabled.
    EXPECT_EQ(Attr("ohide", "disabled"), "1");
    EXPECT_EQ(Attr("oshow", "disabled"), "0");

    // b shares a's content: "r2d" can turn the reference into an object.
    b->SetChild(a->child);
    // b becomes the whole selection, so the button's state below comes from b's shared content.
    b->selected = true;
    a->selected = false;
    Doc().NotifyChanged(QD_DocChange::Path);
    EXPECT_EQ(Attr("r2d", "disabled"), "0");
}

TEST_F(ObserverTest, ObjectFieldsFollowTheSelection)
{
    OpenGroupOfTwo();
    // The fixture registers no values. The test registers these two and binds the label to
    // "oname", so the label shows whether the observer pushed the value as well as storing it.
    env->RegisterValue("opos_x", &g_editorGlobals.m_objectPos[0]);
    env->RegisterValue("oname", &g_editorGlobals.m_objectName);
    env->AddBinding(View("frame_label"), "text", "oname");
    a->name = "tower";
    a->transform.t[0] = 10;
    a->MarkParentDirty();
    a->selected = true;
    Doc().NotifyChanged(QD_DocChange::Path | QD_DocChange::Transform);
    EXPECT_EQ(g_editorGlobals.m_objectName, "tower");
    EXPECT_EQ(Attr("frame_label", "text"), "tower");
    EXPECT_EQ(g_editorGlobals.m_objectPos[0], 10);
    // With nothing selected the fields must drop the values of the node shown before, not keep
    // them.
    a->selected = false;
    Doc().NotifyChanged(QD_DocChange::Path);
    EXPECT_EQ(g_editorGlobals.m_objectName, "");
    EXPECT_EQ(g_editorGlobals.m_objectPos[0], 0);
}

TEST_F(ObserverTest, FrameSettingIsCurrentWhenPushed)
{
    OpenGroupOfTwo();
    env->RegisterValue("a_time", &g_editorGlobals.m_aTime);
    env->AddBinding(View("frame_label"), "text", "a_time");
    Doc().SetFrame(17, false);
    EXPECT_EQ(g_editorGlobals.m_aTime, 17);
    // The label takes the value at the moment of the push. Were m_aTime written after it, the
    // label would still show the earlier frame while the check above passed.
    EXPECT_EQ(Attr("frame_label", "text"), "17");
    EXPECT_EQ(Attr("a_global", "value"), "1");
}

TEST_F(ObserverTest, NewSceneClearsTheHistory)
{
    OpenGroupOfTwo();
    ASSERT_TRUE(env->RunCommandText("tmove 1", ""));
    // Shows that there is a step to clear; without it an empty undo list after SetScene would
    // prove nothing.
    ASSERT_EQ(env->m_history.undo.size(), 1u);
    Doc().SetScene(MakeScene({MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {}))}));
    EXPECT_TRUE(env->m_history.undo.empty());
    EXPECT_EQ(Attr("undo", "disabled"), "1");
}

TEST_F(ObserverTest, ModelFieldsAndFileName)
{
    OpenGroupOfTwo();
    Doc().GoDown(b);
    // The size of b, the model entered, not the 2 2 2 of its sibling.
    EXPECT_EQ(Attr("size", "text"), "3 3 3");
    Doc().SetFileName("/home/u/vox/castle.vox");
    // The name field drops the folder and the extension, while "file" keeps the full path.
    EXPECT_EQ(Attr("name", "text"), "castle");
    EXPECT_EQ(Attr("file", "selected"), "/home/u/vox/castle.vox");
    EXPECT_EQ(Attr("file_patt", "update"), "");
}

TEST_F(ObserverTest, PaletteSelectionAndMaterialPanel)
{
    OpenGroupOfTwo();
    EventLog log;
    // Colour and material index start equal, so the first Selection broadcast has no material
    // index to move and sends no PathTrace event.
    g_editorGlobals.m_colorIndex = 4;
    g_editorGlobals.m_materialIndex = 4;
    Doc().m_scene->palette->colours[4] = LRV_RGBA8{10, 20, 30, 255};
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Selection);
    EXPECT_EQ(log.Count(QD_EventKind::PathTrace), 0);
    EXPECT_EQ(Attr("pal_col_box", "rgb"), "10 20 30");
    EXPECT_EQ(Attr("pal_col", "bgColor"), "10 20 30");
    EXPECT_TRUE(Editor().m_previewChanged.dirty);

    // The colour index now differs from the material index of 4. The broadcast moves the material
    // index along to 6 and reports it with one PathTrace event of argument 0.
    g_editorGlobals.m_colorIndex = 6;
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Selection);
    EXPECT_EQ(g_editorGlobals.m_materialIndex, 6);
    EXPECT_EQ(log.Count(QD_EventKind::PathTrace, 0), 1);

    const std::string shown = Attr("pal_col_box", "rgb"); // colour 6
    // The two colours must differ, or the checks below could not tell a refreshed display from an
    // untouched one.
    ASSERT_NE(shown, "10 20 30");

    // The first selected index is shown; a notes change leaves the display.
    g_editorGlobals.m_paletteSelection = {4};
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Notes);
    EXPECT_EQ(Attr("pal_col_box", "rgb"), shown);
    // Now the display is read again, and the selected index 4 takes precedence over the current
    // colour index 6.
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::All);
    EXPECT_EQ(Attr("pal_col_box", "rgb"), "10 20 30");
}

// The material panel takes the record of its index from the renderer's table,
// or of the first selected index when the panel shows the current colour.
TEST_F(ObserverTest, MaterialPanelCopiesTheChosenRecord)
{
    // A reference, so the records below are written into the renderer's own table. Their types 3,
    // 4 and 2 tell which record was copied.
    QD_Material& table = *env->m_renderFile->GetMaterials();
    table[9].type = 3;
    table[9].params[kMtlRough] = 0.5f;
    table[6].type = 4;
    table[30].type = 2;
    QD_EditorGlobals& g = g_editorGlobals;
    env->RegisterValue("pt_mtl_t", &g.m_material.type);
    env->AddBinding(View("name"), "text", "pt_mtl_t");

    // Equal indices mean that the panel shows the current colour, so the first selected index
    // decides: record 9 with type 3, neither 30 nor 6.
    g.m_colorIndex = g.m_materialIndex = 6;
    g.m_paletteSelection = {9, 30};
    QD_BroadcastEvent(QD_EventKind::PathTrace, 0);
    EXPECT_EQ(g.m_material.type, 3);
    EXPECT_EQ(g.m_material.params[kMtlRough], 0.5f);
    EXPECT_EQ(Attr("name", "text"), "3");

    // Without a selection the panel falls back to its own index 6, whose record has type 4.
    g.m_paletteSelection.clear();
    QD_BroadcastEvent(QD_EventKind::PathTrace, 1);
    EXPECT_EQ(g.m_material.type, 4);

    // The panel's index now differs from the colour index of 6, and its own record 30 is shown,
    // with type 2.
    g.m_materialIndex = 30;
    QD_BroadcastEvent(QD_EventKind::PathTrace, 0);
    EXPECT_EQ(Attr("name", "text"), "2");

    // None of the three prepared records has type 1, so finding it unchanged shows that nothing
    // was copied over it.
    g.m_material.type = 1;
    // The nearest indices on either side of the table, whose valid range is 0 to kCount - 1.
    for (int outside : {-1, QD_Material::kCount}) {
        g.m_materialIndex = outside;
        QD_BroadcastEvent(QD_EventKind::PathTrace, 0);
        EXPECT_EQ(g.m_material.type, 1);
    }
    QD_BroadcastEvent(QD_EventKind::PathTrace, 2); // not an argument of this kind
    EXPECT_EQ(g.m_material.type, 1);
}

TEST_F(ObserverTest, PatternListRelaysOutThePreview)
{
    UI_View* preview = View("preview");
    // Cleared first, so that the flag found set below comes from the broadcast.
    preview->needsLayout = false;
    QD_BroadcastEvent(QD_EventKind::Pattern, 0);
    EXPECT_TRUE(preview->needsLayout);
}

TEST_F(ObserverTest, HotkeysRunThroughTheKeyFocus)
{
    OpenGroupOfTwo();
    const std::string path = TestTempPath("editor_", "hotkey.txt");
    // The three amounts differ so that the position tells which line ran. CTRL M after M gives 11
    // if the global line wins, and would give 110 with the world-editor line.
    WriteFileBytes(path, std::string("global : { 'tmove 1' : ( CTRL M ) }\n"
                                     "world-editor : { 'tmove 10' : M  'tmove 100' : ( CTRL M ) }\n"));
    int keys[kCameraKeyCount] = {};
    LoadHotkeys(*env, path, keys);
    window->SetKeyFocus(focus.get());
    ASSERT_EQ(window->keyFocus, focus.get());

    OS_KeyEvent key;
    key.keyCode = OS_KEY_M;
    window->OnKeyDown(key);
    EXPECT_EQ(a->transform.t[0], 10);
    // The same event is reused with its key code kept, so this is CTRL M.
    key.modifiers = OS_MOD_CTRL; // bound in both maps: the global line runs
    window->OnKeyDown(key);
    EXPECT_EQ(a->transform.t[0], 11);

    // Not while the left button is held, not on key release, not for characters.
    window->mouse.buttonDown[0] = 1;
    window->OnKeyDown(key);
    window->mouse.buttonDown[0] = 0;
    window->OnKeyUp(key);
    OS_KeyEvent character;
    character.character = 'm';
    window->OnKeyDown(character);
    // One check covers the three sends above: a command run by one of them would have moved a
    // beyond 11.
    EXPECT_EQ(a->transform.t[0], 11);
}

TEST_F(ObserverTest, CameraReadout)
{
    // Yaw and roll are shown negated and brought into -180 up to but not including 180. Yaw 270
    // becomes -270, then 90; roll 181 becomes -181, then 179; roll 180 becomes -180 and stays
    // there.
    const struct {
        float yaw, roll;
        float ry, rz;
    } cases[] = {{270.0f, 0.0f, 90.0f, 0.0f}, {90.0f, 180.0f, -90.0f, -180.0f}, {0.0f, 181.0f, 0.0f, 179.0f}};
    R_OrbitCamera cam;
    cam.focus = LRV_Vec3f(1.0f, 2.0f, 3.0f);
    cam.eye = LRV_Vec3f(7.0f, 8.0f, 9.0f);
    cam.radius = 55.0f;
    cam.fov = 60.0f;
    cam.orthographic = false;
    for (const auto& c : cases) {
        cam.angles = LRV_Vec3f(-30.0f, c.yaw, c.roll);
        // Called directly on a camera made here, so the readout is checked without a broadcast.
        QD_Observer_CameraEvent::WriteReadout(*env, cam);
        // The pitch is passed through with its sign unchanged, unlike the other two angles.
        EXPECT_EQ(g_editorGlobals.m_camRot[0], -30.0f);
        EXPECT_EQ(g_editorGlobals.m_camRot[1], c.ry) << c.yaw;
        EXPECT_EQ(g_editorGlobals.m_camRot[2], c.rz) << c.roll;
    }
    // Negating a yaw of 0 can give -0, which compares equal to 0 and so passes the loop's check;
    // the sign bit shows the difference. The last case leaves a yaw of 0 here.
    EXPECT_FALSE(std::signbit(g_editorGlobals.m_camRot[1])); // a zero yaw is never -0
    // Outside free mode the position shown is the focus, and with perspective the zoom is the
    // radius.
    EXPECT_EQ(g_editorGlobals.m_camPos[0], 1.0f);
    EXPECT_EQ(g_editorGlobals.m_camZoom, 55.0f);
    EXPECT_EQ(g_editorGlobals.m_camFov, 60.0f);

    cam.mode = R_OrbitCamera::kFree;
    cam.orthographic = true;
    cam.halfExtent = LRV_Vec3f(12.0f, 9.0f, 1.0f);
    QD_Observer_CameraEvent::WriteReadout(*env, cam);
    EXPECT_EQ(g_editorGlobals.m_camMode, 1);
    // In free mode the position shown is the eye, x 7, instead of the focus.
    EXPECT_EQ(g_editorGlobals.m_camPos[0], 7.0f);
    // An orthographic camera shows the full width of its view as zoom: twice the half extent of
    // 12, not the radius of 55.
    EXPECT_EQ(g_editorGlobals.m_camZoom, 24.0f);
}

TEST_F(ObserverTest, ChangeFrameAsksBeforeDiscardingUnrecordedFrames)
{
    OpenGroupOfTwo();
    QD_XformKey k0, k1;
    k0.frame = 0;
    k1.frame = 10;
    k1.transform.t[0] = 10;
    a->frames = {k0, k1};
    a->transform.t[0] = 3; // not what the keys give at frame 0
    auto answers = std::make_shared<OS_ScriptedAnswers>();
    OS_SetAnswerSource(answers);
    // The answer is queued before the call, because ChangeFrame asks while it runs. Button 2
    // declines, so the call returns false and the frame stays 0.
    answers->Push(OS_Answer::Button(2));
    EXPECT_FALSE(env->ChangeFrame(5));
    EXPECT_EQ(Doc().m_frame, 0);
    ASSERT_EQ(answers->asked.size(), 1u);
    EXPECT_EQ(answers->asked[0].caption, "Change Frame");
    EXPECT_EQ(answers->asked[0].text, "Has unrecorded frames. Discard them?");
    answers->Push(OS_Answer::Button(1));
    EXPECT_TRUE(env->ChangeFrame(5));
    EXPECT_EQ(Doc().m_frame, 5);
    // Halfway between the keys at frames 0 and 10 the x position is 0 + 10 * 5 / 10 = 5; the
    // unrecorded 3 is gone.
    EXPECT_EQ(a->transform.t[0], 5);
    // The answer source is global, so it is taken out again before other tests run.
    OS_SetAnswerSource(nullptr);
}

// Uses an environment of its own in an inner scope instead of the fixture's, because it has to be
// destroyed before the test ends.
TEST(EnvLifetime, DestructionEmptiesTheObserverList)
{
    {
        QD_Env env;
        env.CreateObservers();
        ASSERT_EQ(g_observers.size(), 8u);
    }
    EXPECT_TRUE(g_observers.empty());
    // A broadcast after the environment is gone reaches no freed observer.
    QD_BroadcastEvent(QD_EventKind::History, 0);
}

} // namespace
