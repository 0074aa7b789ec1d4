#pragma once

// A render action as the environment sees it: the one running task
// (QD_Env::m_task) that is stepped on every time event, draws into the scene
// view and is told what changed. Settings callbacks, observers and commands
// tell the running action what changed with Invalidate and a mask of
// RenderRestartFlag bits; only the interactive preview reacts to them.
// The actions themselves (preview, photo, turntable, animation, playback)
// live with the renderers.

#include "ui/object.h"

class QD_Env;
struct LRV_Rect;

// Bits of the mask handed to QD_IRenderAutomata::Invalidate; they combine.
struct RenderRestartFlag {
    enum : int {
        NONE = 0,
        RESTART = 1, // the picture is no longer valid: restart the accumulation
        FILTER = 2,  // restart the bloom pass only
        DISPLAY = 4, // redo the tone-mapping pass only
        CLEAR = 8,   // with RESTART: drop the picture and show a one-sample picture first
        SCENE = 16,  // upload the scene volume again
        DOF = 32,    // counts as RESTART only while the focus distance is above 0
    };
};

// No class record of its own (answers UI_Responder's).
class QD_IRenderAutomata : public UI_Control {
public:
    // Set by QD_Env::StartTask just before Enter; null after construction.
    QD_Env* m_env = nullptr;

    // Binds to the environment and prepares; false refuses the start.
    virtual bool Enter() = 0;
    // Undoes everything Enter set up.
    virtual void Leave() = 0;
    // One unit of work; called once per time event while IsRunning.
    virtual void Step() = 0;
    // Draws the action's picture into the scene view's rectangle.
    virtual void Draw(const LRV_Rect& view) = 0;
    // All work done: the environment then starts its default action.
    virtual bool IsFinished() = 0;
    // Something changed; flags are RenderRestartFlag bits.
    virtual void Invalidate(int flags) = 0;
    // Whether Step is to be called.
    virtual bool IsRunning() = 0;
    // The main window's layout was replaced while the action runs: the
    // environment has the new views (QD_Env::SceneView); panels the action
    // showed are to be shown again. Nothing here.
    virtual void OnViewsChanged() {}
    // Called on every time event after the step (or in its place while the
    // action does not run): refreshes what the action shows outside the
    // scene view. Nothing here.
    virtual void ShowState() {}
};
