#pragma once

// The world of the render-action tests: an environment with its path tracer,
// a main window (never shown) whose layout holds the views the actions look
// for ("scene", "v_task" with its label "task_progress", "a_speed"), an image
// plug-in that keeps what it is asked to write, and scripted answers. The
// GL fixture adds a real context, the tracer's GL state and a small scene.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/image.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/plugin.h"
#include "platform/answer_source.h"
#include "render/env_renderers.h"
#include "render/path_tracer.h"
#include "render/render_automata.h"
#include "tracer_fixture.h"
#include "ui/label.h"
#include "ui/view_3d.h"
#include "ui/window.h"

struct WrittenImage {
    std::string path;
    LRV_Image image;
};

// Every picture an image plug-in was asked to write; `fail` makes the writes
// fail (after they are kept).
struct ImageLog {
    std::vector<WrittenImage> images;
    bool fail = false;
};

class RecordingImagePlugin : public QD_Plugin {
public:
    explicit RecordingImagePlugin(std::shared_ptr<ImageLog> log) : m_log(std::move(log)) {}
    bool ExportImage(const char* path, const char* options, const LRV_Image* image) override
    {
        (void)options;
        m_log->images.push_back({path, *image});
        return !m_log->fail;
    }

private:
    std::shared_ptr<ImageLog> m_log;
};

struct ActionWorld {
    ActionWorld()
    {
        saved = std::make_unique<QD_EditorGlobals>(g_editorGlobals);
        g_editorGlobals.m_denseBufferMB = 16;
        g_editorGlobals.m_sparseBufferMB = 16;
        answers = std::make_shared<OS_ScriptedAnswers>();
        OS_SetAnswerSource(answers);
        env = std::make_unique<QD_Env>();
        InstallPathTracer(*env);
        // No GL unless the GL fixture brings it: the tracer's programs count
        // as built (the actions build them for their options as they start),
        // so that its check before an output asks nothing of GL.
        env->m_pathTracer->m_builtKind = kPrimCube;
        for (const char* ext : {"png", "jpg"}) {
            env->m_plugins.Add(ext, ext, "Picture", [log = written] { return new RecordingImagePlugin(log); });
        }
        window = std::make_shared<UI_OrvWindow>();
        window->content = env.get();
        auto root = std::make_shared<UI_View>();
        root->name = "root";
        sceneView = std::make_shared<UI_3DView>();
        sceneView->name = "scene";
        root->AddChild(sceneView);
        auto task = std::make_shared<UI_View>();
        task->name = "v_task";
        task->hidden = true;
        progress = std::make_shared<UI_Label>();
        progress->name = "task_progress";
        task->AddChild(progress);
        speed = std::make_shared<UI_View>();
        speed->name = "a_speed";
        speed->hidden = true;
        task->AddChild(speed);
        taskBar = task;
        root->AddChild(task);
        window->SetRoot(root);
        env->m_window = window;
        // A camera at (20, -25, 18) looking at (0, 0, 4), z up.
        static_cast<R_View&>(sceneView->camera) = LookAt(LRV_Vec3f(20, -25, 18), LRV_Vec3f(0, 0, 4));
        sceneView->camera.focus = LRV_Vec3f(0, 0, 4);
        sceneView->camera.radius = (LRV_Vec3f(20, -25, 18) - LRV_Vec3f(0, 0, 4)).Length();
        sceneView->camera.eye = sceneView->camera.position;
        sceneView->camera.halfExtent = LRV_Vec3f(0.41421356f, 0.41421356f, 100);
    }
    ~ActionWorld()
    {
        env->m_task.reset();
        window->content = nullptr;
        env->m_window.reset();
        env.reset();
        OS_SetAnswerSource(nullptr);
        g_editorGlobals = *saved;
    }

    // The action gets this environment and is entered, as StartTask does
    // (the test's actions go before the world).
    bool Enter(QD_IRenderAutomata& action)
    {
        action.m_env = env.get();
        if (!action.Enter()) {
            action.Leave();
            return false;
        }
        return true;
    }

    QD_PathTracer& Tracer() { return *env->m_pathTracer; }
    // The layout without its scene view.
    void RemoveSceneView() { window->GetRoot()->RemoveChild(sceneView.get()); }

    std::unique_ptr<QD_EditorGlobals> saved;
    std::shared_ptr<OS_ScriptedAnswers> answers;
    std::shared_ptr<ImageLog> written = std::make_shared<ImageLog>();
    std::unique_ptr<QD_Env> env;
    std::shared_ptr<UI_OrvWindow> window;
    std::shared_ptr<UI_3DView> sceneView;
    std::shared_ptr<UI_Label> progress;
    std::shared_ptr<UI_View> speed;
    std::shared_ptr<UI_View> taskBar;
};

// With a GL context: the tracer's GL state, a 32 x 24 picture with 64
// samples per pixel, the grey palette and a cube of 8 voxels on the ground.
class ActionGL : public GLWindow {
protected:
    void SetUp() override
    {
        GLWindow::SetUp();
        if (HasFatalFailure())
            return;
        world = std::make_unique<ActionWorld>();
        QD_PathTracer& t = world->Tracer();
        t.InitGL();
        std::vector<LRV_RGBA8> grey(255);
        for (int i = 1; i < 256; ++i)
            grey[size_t(i - 1)] = LRV_RGBA8(uint8_t(i), uint8_t(i), uint8_t(i), 255);
        t.SetPaletteColors(1, 255, grey.data());
        t.SetImageSize(32, 24);
        t.SetSampleLimit(64);
        builder.Add(SolidModel(8, 8, 8, 200), Translation(0, 0, 4));
        world->env->m_document.SetScene(builder.scene);
        builder.Get();
    }
    void TearDown() override { world.reset(); }

    SceneBuilder builder;
    std::unique_ptr<ActionWorld> world;
};
