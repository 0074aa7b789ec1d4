// The end of a stroke: a temporary brush hands the view back to the brush of
// the settings, also when that is the same brush; the command bar's hint.
// A scene view in a window without an operating-system window (no GL).

#include "editor/brush.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/scene_view.h"
#include "ui/text_field.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CountingBrush : public QD_Brush {
public:
    void Activate(QD_Env* env) override
    {
        QD_Brush::Activate(env);
        ++activations;
        active = true;
    }
    void Deactivate() override
    {
        QD_Brush::Deactivate();
        active = false;
    }
    bool OnLeftDown(const OS_MouseState&) override
    {
        m_dragging = true;
        return true;
    }
    bool OnLeftUp(const OS_MouseState&) override
    {
        EndStroke();
        return true;
    }
    int activations = 0;
    bool active = false;
};

class EndStrokeTest : public testing::Test {
protected:
    EndStrokeTest()
    {
        saved = std::make_unique<QD_EditorGlobals>(g_editorGlobals);
        g_editorGlobals.m_modelMode = 1;
        g_editorGlobals.m_ptMode = 0;
        g_editorGlobals.m_brushMode = "vox";
        env.RegisterBrush(attach, "attach", "vox");
        env.RegisterBrush(loop, "move", "");
        window = std::make_shared<UI_OrvWindow>();
        window->content = &env;
        root = std::make_shared<UI_View>();
        view = std::make_shared<UI_SceneView>();
        view->name = "scene";
        bar = std::make_shared<UI_TextField>();
        bar->name = "cmd";
        root->AddChild(view);
        root->AddChild(bar);
        env.m_window = window;
        // The environment finds its scene view as the layout comes in.
        window->SetRoot(root);
    }
    ~EndStrokeTest() override
    {
        env.m_window.reset();
        window->content = nullptr;
        g_editorGlobals = *saved;
    }

    std::unique_ptr<QD_EditorGlobals> saved;
    QD_Env env;
    std::shared_ptr<CountingBrush> attach = std::make_shared<CountingBrush>();
    std::shared_ptr<CountingBrush> loop = std::make_shared<CountingBrush>();
    std::shared_ptr<UI_OrvWindow> window;
    std::shared_ptr<UI_View> root;
    std::shared_ptr<UI_SceneView> view;
    std::shared_ptr<UI_TextField> bar;
};

TEST_F(EndStrokeTest, TemporaryBrushHandsBackToTheSettingsBrush)
{
    struct Row {
        const char* type;   // b_type
        bool sameAsLoop;    // the settings name the loop brush too
    } rows[] = {{"attach", false}, {"xform", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        g_editorGlobals.m_brushType = row.type;
        g_editorGlobals.m_brushXform = "move";
        view->SetActiveBrush(nullptr);
        CountingBrush* settings = row.sameAsLoop ? loop.get() : attach.get();
        ASSERT_EQ(view->Brush().get(), settings);
        const int before = settings->activations;
        // A CTRL press takes the loop brush for one stroke.
        loop->m_temporary = true;
        view->SetActiveBrush(loop);
        loop->OnLeftDown(OS_MouseState());
        loop->OnLeftUp(OS_MouseState());
        EXPECT_EQ(view->Brush().get(), settings);
        EXPECT_TRUE(settings->active);
        EXPECT_FALSE(settings->m_temporary);
        EXPECT_FALSE(settings->m_dragging);
        EXPECT_EQ(settings->activations, before + 1);
        if (!row.sameAsLoop) {
            EXPECT_FALSE(loop->active);
        }
    }
}

TEST_F(EndStrokeTest, PlainBrushOnlyLeavesTheStroke)
{
    g_editorGlobals.m_brushType = "attach";
    view->SetActiveBrush(nullptr);
    const int before = attach->activations;
    attach->OnLeftDown(OS_MouseState());
    attach->OnLeftUp(OS_MouseState());
    EXPECT_FALSE(attach->m_dragging);
    EXPECT_TRUE(attach->active);
    EXPECT_EQ(attach->activations, before);
    EXPECT_EQ(view->Brush(), attach);
}

TEST_F(EndStrokeTest, HintGoesToTheCommandBar)
{
    g_editorGlobals.m_brushType = "attach";
    view->SetActiveBrush(nullptr);
    attach->ShowHint("layer:3");
    EXPECT_EQ(bar->placeholder, "layer:3");
    attach->Deactivate();
    EXPECT_EQ(bar->placeholder, "console");
    // Without a command bar nothing happens.
    bar->name = "other";
    attach->ShowHint("radius:2");
    EXPECT_EQ(bar->placeholder, "console");
}

} // namespace
