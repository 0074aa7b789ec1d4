#pragma once

// The application object and the program's outer shell. QD_App holds the
// environment and builds the editor in a fixed order (Init), then runs the
// message loop until the window is gone (Run). QD_Main is the whole program:
// GL start-up, the application, the loop and the exit status; the executable
// and the end-to-end driver both start through it.
//
// The editor library sits below the libraries that supply file formats,
// console commands, render actions, brushes and the editor's own views, so
// start-up takes those as the callables of QD_AppServices. One function above
// every library fills them (QD_MakeAppServices, src/app/services.h); a member
// left empty is a service that does not exist yet, and its step is skipped.

#include "editor/env.h"
#include "editor/idle_backup.h"
#include "ui/object.h"

#include <functional>
#include <memory>
#include <string>

class LRV_Command;
class QD_PluginRegistry;
class UI_Loader;
struct LRV_ClassInfo;

struct QD_AppServices {
    // The renderers on the environment with their hooks (no GL work; their
    // GL state starts in QD_Env::InitGraphics): first of all, so that
    // everything built after them finds them.
    std::function<void(QD_Env&)> createRenderers;
    // Registries, in the order Init fills them.
    std::function<void(QD_PluginRegistry& all, QD_PluginRegistry& exports)> registerPlugins;
    std::function<void(QD_Env&)> registerConsoleCommands;
    // The editor's own views ("scene", "preview", "graph", "sceneLayer",
    // "anim"), after the toolkit's widget words.
    std::function<void(UI_Loader&)> registerEditorViews;
    std::function<void(QD_Env&)> registerRenderActions;
    std::function<void(QD_Env&)> registerBrushes;
    // The named settings, once the main window's layout and the observers
    // exist and before the window has its GL context (no GL work).
    std::function<void(QD_Env&)> registerSettings;
    // The class of the view named "scene" that becomes the default focus.
    const LRV_ClassInfo* sceneViewClass = nullptr;
    // Commands that start-up and the main window build directly, with their
    // argument set (never parsed from text).
    std::function<std::shared_ptr<LRV_Command>(const std::string& path)> makeLoadProject;
    std::function<std::shared_ptr<LRV_Command>()> makeQuitProject;
    // A palette import of one file, selected colours only when the setting
    // "import_pal_sel" says so.
    std::function<std::shared_ptr<LRV_Command>(const std::string& path)> makeImportPalette;
};

// Runs a command built in code, its arguments already set: the command filter,
// then the history (no argument parsing). False when either refuses.
bool ExecuteBuiltCommand(QD_Env& env, const std::shared_ptr<LRV_Command>& cmd);

// Called between passes of the message loop (after the tick and the queued
// input); returning false ends the loop as the quit message does.
using QD_LoopHook = std::function<bool()>;

class QD_App : public UI_App {
public:
    explicit QD_App(QD_AppServices services);
    ~QD_App() override;

    // Hands every event to the environment's SendDown.
    void SendDown(UI_Event* event) override;

    // Builds the editor: history callbacks, registries, "config.txt",
    // "locale.txt" and the fonts, the main window with its layout, observers,
    // the window with its GL context, graphics, the start-up lines and the
    // first scene; shows the window. False, with an "[Error]" line, when the
    // window or its GL context cannot be made.
    bool Init(int argc, char** argv) override;
    // The message loop; 0 after the quit message. Between its passes, work
    // left idle is backed up (QD_IdleBackup).
    int Run() override;

    // The services first: the window's handlers (inside the environment) use
    // them until the environment is gone.
    QD_AppServices m_services;
    QD_LoopHook m_betweenPasses;
    QD_Env m_env;

private:
    // Between passes of the loop: the backup of work left idle when it is
    // due (QD_IdleBackup).
    void BackUpIdleWork();

    QD_IdleBackup m_idleBackup;
};

// One pass after another until the quit message: drain the window messages
// (the batch that held the quit message is finished first), tick the main
// window when more than 0.015 s have passed, drain its queued input, then
// sleep until the next event or the next tick is due (at least 1 ms). Returns
// 0 after the quit message or when betweenPasses returns false.
int RunMessageLoop(QD_Env& env, const QD_LoopHook& betweenPasses = {});

// What the end-to-end driver adds to a run: a call once Init succeeded, and
// the loop hook.
struct QD_MainHooks {
    std::function<void(QD_App&)> afterInit;
    std::function<bool(QD_App&)> betweenPasses;
};

// The program: OpenGL start-up, QD_App, Init, the loop, shutdown. Returns 0
// after a normal quit and 1 when start-up failed (an "[Error]" line says why).
int QD_Main(int argc, char** argv, QD_AppServices services, const QD_MainHooks* hooks = nullptr);
