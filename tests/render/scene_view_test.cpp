// The scene view's brush choice and input routing over fake brushes, in a
// window without an operating-system window (no GL).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/brush.h"
#include "editor/recording_action.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/render_automata.h"
#include "render/env_renderers.h"
#include "render/scene_view.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/scene.h"
#include "ui/camera_keys.h"
#include "ui/render_command.h"
#include "ui/window.h"

namespace {

// Records what the view asks of it; presses start a stroke when told to.
class FakeBrush : public QD_Brush {
public:
    void Activate(QD_Env* env) override
    {
        QD_Brush::Activate(env);
        ++activations;
    }
    void Deactivate() override
    {
        QD_Brush::Deactivate();
        ++deactivations;
    }
    // As the real brushes: a press starts a stroke (a second delivery of
    // the same press is taken without effect), the release ends it and a
    // temporary brush hands back to the brush of the settings.
    bool OnLeftDown(const OS_MouseState&) override
    {
        if (m_dragging)
            return true;
        ++presses;
        m_dragging = true;
        return true;
    }
    bool OnLeftUp(const OS_MouseState&) override
    {
        if (m_temporary) {
            Deactivate();
            static_cast<UI_SceneView*>(m_env->SceneView())->SetActiveBrush(nullptr);
        } else {
            m_dragging = false;
        }
        return true;
    }
    bool OnKeyDown(const OS_KeyEvent&) override
    {
        ++keys;
        return false;
    }
    std::string Key() const { return m_operation + "/" + m_shape; }

    int activations = 0, deactivations = 0, presses = 0, keys = 0;
};

// A part of the registration order: shaped brushes before shapeless ones.
const char* const kKeys[][2] = {
    {"attach", "vox"}, {"erase", "vox"}, {"msel", "vox"}, {"attach", "box"}, {"erase", "box"},
    {"attach", "line"}, {"attach", "circle"}, {"msel_rect", ""}, {"move", ""}, {"pick", ""},
    {"focus", ""}, {"obj", "msel"}, {"obj", "move"}, {"obj", "patt"}, {"pt", ""}, {"switch", ""},
};

class SceneViewTest : public testing::Test {
protected:
    SceneViewTest()
    {
        saved = std::make_unique<QD_EditorGlobals>(g_editorGlobals);
        for (const auto& k : kKeys) {
            auto b = std::make_shared<FakeBrush>();
            env.RegisterBrush(b, k[0], k[1]);
        }
        window = std::make_shared<UI_OrvWindow>();
        window->content = &env;
        view = std::make_shared<UI_SceneView>();
        view->name = "scene";
        window->SetRoot(view);
        view->frame = LRV_Rect{0, 0, 100, 100};
        // Perspective from -Y onto the 40^3 edit box around the origin.
        view->camera.position = LRV_Vec3f(0, -100, 0);
        view->camera.axisX = LRV_Vec3f(1, 0, 0);
        view->camera.axisY = LRV_Vec3f(0, 0, 1);
        view->camera.axisZ = LRV_Vec3f(0, -1, 0);
        view->camera.centre = LRV_Vec3f(0, 0, 100);
        view->camera.halfExtent = LRV_Vec3f(1, 1, 99);
        view->camera.orthographic = false;
    }
    ~SceneViewTest() override
    {
        window->content = nullptr;
        g_editorGlobals = *saved;
    }

    FakeBrush* Active() const { return static_cast<FakeBrush*>(view->Brush().get()); }
    std::string ActiveKey() const { return Active() ? Active()->Key() : "none"; }
    static std::string KeyOf(const std::shared_ptr<QD_IBrush>& b)
    {
        return b ? static_cast<FakeBrush*>(b.get())->Key() : "none";
    }
    static OS_MouseState Mouse(float x, float y, int modifiers = 0, bool doubleClick = false)
    {
        OS_MouseState m;
        m.hasPosition = true;
        m.position = LRV_Vec2f(x, y);
        m.previousPosition = m.position;
        m.modifiers = modifiers;
        m.doubleClick = doubleClick;
        return m;
    }
    void Send(int kind, const OS_MouseState& m)
    {
        UI_MouseEvent e(kind, m);
        view->SendUp(&e);
    }
    void Click(const OS_MouseState& m)
    {
        Send(UI_EventKind::LeftDown, m);
        Send(UI_EventKind::LeftUp, m);
    }

    std::unique_ptr<QD_EditorGlobals> saved;
    QD_Env env;
    std::shared_ptr<UI_OrvWindow> window;
    std::shared_ptr<UI_SceneView> view;
};

} // namespace

TEST_F(SceneViewTest, FindBrushMatchesOperationExactlyAndShapeLoosely)
{
    struct Case {
        const char* operation;
        const char* shape;
        const char* found;
    } cases[] = {
        {"attach", "box", "attach/box"},
        {"msel", "", "msel/vox"},       // an empty shape takes the first of the operation
        {"obj", "", "obj/msel"},
        {"move", "box", "move/"},       // a shapeless brush takes any shape
        {"msel_rect", "vox", "msel_rect/"},
        {"attach", "code", "none"},
        {"atta", "box", "none"},         // same bytes, not a prefix
        {"attachx", "box", "none"},
        {"", "", "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyOf(view->FindBrush(c.operation, c.shape)), c.found) << c.operation << "/" << c.shape;
}

TEST_F(SceneViewTest, TheSettingsNameTheBrush)
{
    struct Case {
        int pt, model;
        const char *type, *mode, *geo, *msel, *xform, *obj;
        const char* brush;
    } cases[] = {
        {1, 1, "attach", "vox", "line", "msel_rect", "move", "msel", "pt/"},
        {0, 1, "erase", "box", "line", "msel_rect", "move", "msel", "erase/box"}, // start-up words
        {0, 1, "attach", "geo", "line", "msel_rect", "move", "msel", "attach/line"},
        {0, 1, "attach", "geo", "circle", "msel_rect", "move", "msel", "attach/circle"},
        {0, 1, "msel", "box", "line", "msel_rect", "move", "msel", "msel_rect/"},
        {0, 1, "msel", "vox", "line", "msel", "move", "msel", "msel/vox"},
        {0, 1, "xform", "box", "line", "msel_rect", "move", "msel", "move/"},
        {0, 1, "xform", "box", "line", "msel_rect", "wrap", "msel", "none"}, // not registered
        {0, 0, "attach", "vox", "line", "msel_rect", "move", "move", "obj/move"},
        {0, 0, "attach", "vox", "line", "msel_rect", "move", "wrap", "none"},
    };
    for (const Case& c : cases) {
        QD_EditorGlobals& g = g_editorGlobals;
        g.m_ptMode = c.pt;
        g.m_modelMode = c.model;
        g.m_brushType = c.type;
        g.m_brushMode = c.mode;
        g.m_brushGeo = c.geo;
        g.m_brushMsel = c.msel;
        g.m_brushXform = c.xform;
        g.m_brushObj = c.obj;
        view->SetActiveBrush(nullptr);
        EXPECT_EQ(ActiveKey(), c.brush) << c.type << " " << c.mode << " model " << c.model;
        EXPECT_EQ(env.m_activeBrush, view->Brush());
        if (Active()) {
            EXPECT_FALSE(Active()->m_temporary);
        }
    }
}

TEST_F(SceneViewTest, APressMayTakeATemporaryBrush)
{
    struct Case {
        int pt, model;
        int modifiers;
        bool focusKey;
        const char* temporary;
    } cases[] = {
        {0, 1, 4, false, "pick/"},      // ALT in both editing modes
        {0, 0, 4, false, "pick/"},
        {0, 1, 4 | 8, false, "none"},   // ALT + SHIFT: none
        {0, 1, 2, false, "move/"},      // CTRL in model editing
        {0, 1, 2 | 8, false, "move/"},
        {0, 1, 2 | 4 | 8, false, "move/"},
        {0, 1, 2 | 4, false, "none"},   // CTRL + ALT: nothing there ...
        {0, 0, 2 | 4, false, "obj/patt"}, // ... but the object pattern in world editing
        {0, 0, 2, false, "obj/move"},
        {0, 0, 2 | 8, false, "obj/move"},
        {0, 0, 2 | 4 | 8, false, "none"},
        {0, 0, 0, false, "none"},
        {0, 1, 2, true, "focus/"},      // the focus key wins over any modifiers
        {0, 0, 0, true, "focus/"},
        {1, 0, 4, true, "none"},        // render mode: never
        {1, 1, 2, false, "none"},
    };
    for (const Case& c : cases) {
        g_editorGlobals.m_ptMode = c.pt;
        g_editorGlobals.m_modelMode = c.model;
        view->keyFocus = c.focusKey;
        EXPECT_EQ(KeyOf(view->GetModifierBrush(c.modifiers)), c.temporary)
            << "modifiers " << c.modifiers << " model " << c.model << " pt " << c.pt << " focus " << c.focusKey;
    }
}

TEST_F(SceneViewTest, ADoubleClickSwitchesObjectsBesideTheEditBoxOrInTheWorld)
{
    struct Case {
        int model;
        const char* obj;
        float x, y;
        const char* brush;
    } cases[] = {
        {1, "msel", 50, 50, "none"},   // on the edit box: the settings brush stays
        {1, "msel", 2, 98, "switch/"}, // beside it
        {0, "msel", 50, 50, "switch/"},
        {0, "patt", 50, 50, "none"},
        {0, "move", 2, 98, "none"},
    };
    for (const Case& c : cases) {
        g_editorGlobals.m_modelMode = c.model;
        g_editorGlobals.m_brushObj = c.obj;
        EXPECT_EQ(KeyOf(view->GetDoubleClickBrush(Mouse(c.x, c.y, 0, true))), c.brush)
            << "model " << c.model << " obj " << c.obj << " at " << c.x << ", " << c.y;
    }
}

TEST_F(SceneViewTest, TemporaryBrushesAreFlaggedAndTheSettingsBrushComesBack)
{
    g_editorGlobals.m_modelMode = 1;
    view->SetActiveBrush(nullptr);
    FakeBrush* settings = Active();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->activations, 1);
    EXPECT_EQ(settings->m_env->SceneView(), view.get()); // the brush reaches its view through the environment
    EXPECT_EQ(settings->m_env, &env);

    Send(UI_EventKind::LeftDown, Mouse(50, 50, 4)); // ALT: the colour pick for this stroke
    ASSERT_EQ(ActiveKey(), "pick/");
    FakeBrush* pick = Active();
    EXPECT_TRUE(pick->m_temporary);
    EXPECT_EQ(pick->presses, 1);
    EXPECT_EQ(pick->m_env, &env);
    EXPECT_EQ(settings->deactivations, 1);

    Send(UI_EventKind::LeftUp, Mouse(50, 50, 4)); // the release hands back
    EXPECT_EQ(Active(), settings);
    EXPECT_EQ(settings->activations, 2);
    EXPECT_FALSE(settings->m_temporary);
    EXPECT_FALSE(pick->m_temporary);
    EXPECT_GE(pick->deactivations, 1);

    Click(Mouse(50, 50)); // a plain click keeps the settings brush
    EXPECT_EQ(Active(), settings);
    EXPECT_EQ(settings->presses, 1);
    EXPECT_EQ(settings->activations, 2);
}

TEST_F(SceneViewTest, AStrokeKeepsItsBrushAndSeesEveryEventFirst)
{
    g_editorGlobals.m_modelMode = 1;
    view->SetActiveBrush(nullptr);
    FakeBrush* brush = Active();
    ASSERT_NE(brush, nullptr);
    Send(UI_EventKind::LeftDown, Mouse(50, 50));
    ASSERT_TRUE(brush->m_dragging);

    // A setting change does not replace a brush that holds a press.
    g_editorGlobals.m_brushType = "attach";
    view->SetActiveBrush(nullptr);
    EXPECT_EQ(Active(), brush);

    // A camera key during the stroke goes to the brush, which keeps it from
    // the camera.
    const int saved = UI_CameraKeyTable[UI_CAMERA_LEFT];
    UI_CameraKeyTable[UI_CAMERA_LEFT] = 'A';
    OS_KeyEvent key{};
    key.keyCode = 'A';
    UI_KeyEvent down(UI_EventKind::KeyDown, key);
    view->SendUp(&down);
    EXPECT_EQ(brush->keys, 1);
    EXPECT_FALSE(down.unhandled);
    EXPECT_EQ(view->keyLeft, 0);

    // Without a stroke the camera looks first and takes its key.
    Send(UI_EventKind::LeftUp, Mouse(50, 50));
    EXPECT_FALSE(brush->m_dragging);
    UI_KeyEvent again(UI_EventKind::KeyDown, key);
    view->SendUp(&again);
    EXPECT_EQ(view->keyLeft, 1);
    EXPECT_EQ(brush->keys, 1);
    UI_CameraKeyTable[UI_CAMERA_LEFT] = saved;
}

TEST_F(SceneViewTest, AnUnregisteredPairLeavesTheCameraAlone)
{
    InstallRenderers(env);
    g_editorGlobals.m_modelMode = 0;
    view->SetActiveBrush(nullptr);
    ASSERT_NE(view->Brush(), nullptr);
    UI_RenderCommandList withBrush;
    view->CollectRenderCommands(withBrush, view->frame);

    g_editorGlobals.m_brushObj = "wrap"; // no such object brush here
    view->SetActiveBrush(nullptr);
    EXPECT_EQ(view->Brush(), nullptr);
    EXPECT_EQ(env.m_activeBrush, nullptr);

    // Presses reach nothing but the camera; no overlay is drawn.
    UI_MouseEvent press(UI_EventKind::LeftDown, Mouse(50, 50));
    view->SendUp(&press);
    EXPECT_TRUE(press.unhandled);
    UI_KeyEvent key(UI_EventKind::KeyDown, OS_KeyEvent{});
    view->SendUp(&key);
    UI_RenderCommandList without;
    view->CollectRenderCommands(without, view->frame);
    EXPECT_EQ(without.Size() + 1, withBrush.Size());
}

TEST_F(SceneViewTest, RightDoubleClickBelowTheRootSwitches)
{
    g_editorGlobals.m_modelMode = 0;
    view->SetActiveBrush(nullptr);
    FakeBrush* settings = Active();
    env.m_document.m_path = {std::make_shared<QD_XformNode>()};
    UI_MouseEvent atRoot(UI_EventKind::RightDown, Mouse(50, 50, 0, true));
    view->SendUp(&atRoot);
    EXPECT_EQ(Active(), settings) << "a path of one element: the camera only";

    env.m_document.m_path.push_back(std::make_shared<QD_XformNode>());
    UI_MouseEvent below(UI_EventKind::RightDown, Mouse(50, 50, 0, true));
    view->SendUp(&below);
    EXPECT_EQ(ActiveKey(), "switch/");
    EXPECT_TRUE(Active()->m_temporary);
}

TEST_F(SceneViewTest, AnOpenModelAddsItsUploadAndVolumePasses)
{
    InstallRenderers(env);
    auto scene = std::make_shared<QD_Scene>();
    scene->NewRoot();
    auto child = MakeXformNode(QD_Transform(),
                               std::make_shared<QD_ShapeNode>(std::make_shared<QD_ShapeModel>(LRV_Vec3i(2, 2, 2))));
    AsGroupNode(scene->root->child)->SetChildren({child});
    env.m_document.m_scene = scene;

    struct Case {
        const char* name;
        bool shapeOpen;
        int ptMode;
        size_t modelPasses;
    } cases[] = {
        {"group open", false, 0, 0},
        {"shape open", true, 0, 2},
        {"shape open, render mode", true, 1, 0},
    };
    size_t base = 0;
    for (const Case& c : cases) {
        g_editorGlobals.m_ptMode = c.ptMode;
        env.m_document.m_path = c.shapeOpen ? std::vector<std::shared_ptr<QD_XformNode>>{scene->root, child}
                                            : std::vector<std::shared_ptr<QD_XformNode>>{scene->root};
        ASSERT_EQ(env.m_document.IsShapeOpen(), c.shapeOpen) << c.name;
        UI_RenderCommandList withShape, withGroup;
        view->CollectRenderCommands(withShape, view->frame);
        env.m_document.m_path = {scene->root};
        view->CollectRenderCommands(withGroup, view->frame);
        EXPECT_EQ(withShape.Size(), withGroup.Size() + c.modelPasses) << c.name;
        base = withGroup.Size();
    }
    EXPECT_GT(base, 0u);
}

namespace {

// Counts what the environment tells the running action of a new layout.
class ViewsAction : public RecordingAction {
public:
    void OnViewsChanged() override { ++viewsChanged; }
    int viewsChanged = 0;
};

} // namespace

// A new root takes the brush from the old scene view: deactivated once, the
// old view left without one (presses there reach no brush), the new view the
// environment's, the running action told; the new view then chooses its own.
TEST_F(SceneViewTest, ANewRootTakesTheBrushFromTheOldView)
{
    g_editorGlobals.m_modelMode = 1;
    auto action = std::make_shared<ViewsAction>();
    env.m_task = action;
    view->SetActiveBrush(nullptr);
    FakeBrush* brush = Active();
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(env.SceneView(), view.get());

    auto next = std::make_shared<UI_SceneView>();
    next->name = "scene";
    next->frame = view->frame;
    window->SetRoot(next);
    EXPECT_EQ(env.SceneView(), next.get());
    EXPECT_EQ(env.m_activeBrush, nullptr);
    EXPECT_EQ(brush->deactivations, 1);
    EXPECT_EQ(view->Brush(), nullptr);
    EXPECT_EQ(action->viewsChanged, 1);
    EXPECT_EQ(window->defaultFocus, next.get());

    const int presses = brush->presses;
    Click(Mouse(50, 50)); // on the old view, still alive until the next tick
    EXPECT_EQ(brush->presses, presses);
    EXPECT_EQ(env.m_activeBrush, nullptr);

    next->SetActiveBrush(nullptr);
    EXPECT_EQ(next->Brush().get(), brush);
    EXPECT_EQ(brush->activations, 2);
    env.m_task.reset();
}
