#include "editor/app.h"

#include "base/log.h"
#include "editor/file_safety/backup_files.h"
#include "editor/editor_globals.h"
#include "editor/hotkeys.h"
#include "editor/load_locale.h"
#include "editor/main_window.h"
#include "editor/startup.h"
#include "platform/os_window.h"
#include "platform/render_context_gl.h"
#include "platform/sdl_video.h"
#include "ui/window.h"

#include <algorithm>
#include <chrono>
#include <csignal>

bool ExecuteBuiltCommand(QD_Env& env, const std::shared_ptr<LRV_Command>& cmd)
{
    return cmd && env.m_onCommand(cmd) && env.m_history.Execute(cmd);
}

QD_App::QD_App(QD_AppServices services) : m_services(std::move(services)) {}

QD_App::~QD_App() = default;

void QD_App::SendDown(UI_Event* event)
{
    m_env.SendDown(event);
}

bool QD_App::Init(int argc, char** argv)
{
    const QD_EditorGlobals& g = g_editorGlobals;
    m_env.next = this;
    if (m_services.createRenderers)
        m_services.createRenderers(m_env);
    m_env.InstallHistoryCallbacks();
    m_env.m_onAutoBackup = [this] {
        if (WriteAutoBackup(m_env))
            m_idleBackup.BackedUp(WorkStateOf(m_env.m_history));
    };

    if (m_services.registerPlugins)
        m_services.registerPlugins(m_env.m_plugins, m_env.m_exportPlugins);
    if (m_services.registerConsoleCommands)
        m_services.registerConsoleCommands(m_env);
    LoadHotkeys(m_env);
    RegisterWidgetTypes(m_env, m_services.registerEditorViews);
    if (m_services.registerRenderActions)
        m_services.registerRenderActions(m_env);
    if (m_services.registerBrushes)
        m_services.registerBrushes(m_env);

    const std::vector<std::string> configNotes = LoadConfigFile(g.m_configFolder + "config.txt");
    // What the program records of files where their file systems keep no
    // extended attributes lives in its cache.
    UseCacheForFileRecords();
    LoadLocale(g.m_configFolder + "locale.txt");
    CreateMainWindow(m_env, m_services);
    m_env.CreateObservers();
    if (m_services.registerSettings)
        m_services.registerSettings(m_env);

    auto context = std::make_shared<RenderContextGL>(3, 0);
    if (!m_env.m_window->Create("wcl_quadrell", 512, 512, "Quadrell | Lorvane", context)) {
        LogError("start-up failed: the main window could not be created");
        return false;
    }
    context->MakeCurrent();
    m_env.InitGraphics();
    // What the program made of the user's own values, said before anything
    // else happens.
    if (!configNotes.empty()) {
        std::string text;
        for (const std::string& note : configNotes)
            text += (text.empty() ? "" : "; ") + note;
        LogWarning("config.txt : %s", text.c_str());
        m_env.TellUser("config.txt", "Values of config.txt were changed: " + text + ".", UI_NoticeKind::Warning);
    }
    RunStartupScript(m_env, argc, argv, m_services);
    // Work given back from a backup is in that backup already.
    if (!m_env.m_backups.OwnPath().empty())
        m_idleBackup.BackedUp(WorkStateOf(m_env.m_history));
    m_env.m_window->Show();
    return true;
}

int QD_App::Run()
{
    return RunMessageLoop(m_env, [this] {
        BackUpIdleWork();
        return !m_betweenPasses || m_betweenPasses();
    });
}

void QD_App::BackUpIdleWork()
{
    // Never in the middle of a stroke or a drag: a mouse button held still is
    // no pause, and the backup would commit the unfinished edit.
    if (m_env.m_window && m_env.m_window->pressed)
        return;
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const long long actions = m_env.m_window ? m_env.m_window->userActions : 0;
    const QD_WorkState work = WorkStateOf(m_env.m_history);
    QD_BackupStore& backups = m_env.m_backups;
    switch (m_idleBackup.Due(now, actions, work, m_env.m_history.IsModified(), backups.OwnHoldsUnsavedWork())) {
    case QD_IdleStep::Write:
        if (WriteAutoBackup(m_env))
            m_idleBackup.BackedUp(work);
        break;
    case QD_IdleStep::Settle:
        // Back at the state last saved: a crash now gives nothing back.
        if (backups.SettleOwnWork())
            LogInfoPath("the work is back at the state last saved; the backup says so", backups.OwnPath());
        break;
    case QD_IdleStep::None:
        break;
    }
}

int RunMessageLoop(QD_Env& env, const QD_LoopHook& betweenPasses)
{
    for (;;) {
        if (!OS_PumpMessages())
            return 0;
        if (UI_OrvWindow* window = env.m_window.get()) {
            window->UpdateTick();
            window->DispatchQueuedMessages();
        }
        if (betweenPasses && !betweenPasses())
            return 0;
        // Nothing is left to do before the next event or the next tick: the
        // loop sleeps until whichever comes first (at least 1 ms), so that an
        // idle window wakes once a tick instead of every millisecond.
        double wait = 0.001;
        if (const UI_OrvWindow* window = env.m_window.get(); window && window->window)
            wait = std::max(wait, window->tick[0] + OS_Window::kTickSeconds - OS_GetTime());
        OS_WaitForEvents(wait);
    }
}

int QD_Main(int argc, char** argv, QD_AppServices services, const QD_MainHooks* hooks)
{
    // A write past the file-size limit fails with an error that the writer
    // reports (the save fails, the old file stays) instead of ending the
    // program with the user's unsaved work.
    signal(SIGXFSZ, SIG_IGN);
    // Without a display the program stops at once, saying which and why.
    if (!OS_InitVideo()) {
        LogError("start-up failed: no display");
        return 1;
    }
    if (!InitOpenGL()) {
        LogError("start-up failed: no OpenGL");
        OS_QuitVideo();
        return 1;
    }
    int status = 1;
    {
        QD_App app(std::move(services));
        if (hooks && hooks->betweenPasses)
            app.m_betweenPasses = [&app, hooks] { return hooks->betweenPasses(app); };
        if (app.Init(argc, argv)) {
            if (hooks && hooks->afterInit)
                hooks->afterInit(app);
            status = app.Run();
        }
    }
    OS_QuitVideo();
    return status;
}
