#include "editor/env.h"

#include "base/command_text.h"
#include "editor/app_event.h"
#include "editor/brush.h"
#include "editor/command_bases.h"
#include "editor/editor_globals.h"
#include "editor/pattern_list.h"
#include "editor/render_automata.h"
#include "editor/render_file_settings.h"
#include "ui/text_field.h"
#include "ui/view_3d.h"
#include "scene/model.h"
#include "ui/window.h"

QD_Env::QD_Env()
    : m_onCommand([](const std::shared_ptr<LRV_Command>&) { return true; }), m_onHistoryChanged([] {}),
      m_onAutoBackup([] {}), m_renderFile(std::make_shared<QD_KeptRenderSettings>()),
      m_sceneViewClass(&UI_3DView::classInfo)
{
    m_history.limit = 100;
    m_history.backupInterval = 0;
    m_history.backupCountdown = 0;
    m_history.onChange = [this] { m_onHistoryChanged(); };
    m_history.onBackup = [this] { m_onAutoBackup(); };
    m_document.m_editor = &m_modelEditor;
    // The built-in pattern: a 3 x 3 x 3 block of colour 79.
    m_patterns = std::make_shared<QD_PatternList>();
    QD_Model block(LRV_Vec3i(3, 3, 3));
    block.Fill(79);
    m_patterns->AddModel(block);
}

QD_Env::~QD_Env()
{
    g_observers.clear();
}

void QD_Env::OnEvent(UI_Event* event)
{
    if (m_task && event && IsKindOf<UI_TimeEvent>(event)) {
        // The action may be replaced while it steps (a frame change asks a
        // question, a command starts another task): keep it alive meanwhile.
        const std::shared_ptr<QD_IRenderAutomata> task = m_task;
        if (task->IsRunning())
            task->Step();
        task->ShowState();
        if (m_task == task && task->IsFinished())
            StartTask(m_defaultAutomaton);
    }
    QD_BroadcastEvent(event);
}

void QD_Env::SendDown(UI_Event* event)
{
    if (!event || !event->unhandled)
        return;
    if (m_window)
        m_window->SendDown(event);
    if (event->unhandled)
        OnEvent(event);
}

void QD_Env::SendUp(UI_Event* event)
{
    if (!event || !event->unhandled)
        return;
    OnEvent(event);
    RunCommandBarLine(event);
    if (event->unhandled && next)
        next->SendUp(event);
}

void QD_Env::RunCommandBarLine(UI_Event* event)
{
    const UI_ValueChangedEvent* changed = UI_EventCast<UI_ValueChangedEvent>(event);
    if (!changed || !IsKindOf<UI_TextField>(changed->view) || changed->view->name != "cmd")
        return;
    event->unhandled = false;
    // The field may empty itself on commit: its committed text is the line.
    const std::string line = static_cast<const UI_TextField*>(changed->view)->committed;
    RunCommandText(line, "");
}

bool QD_Env::FilterCommand(const std::shared_ptr<LRV_Command>& cmd)
{
    if (!IsKindOf<QD_ICMD>(cmd.get()))
        return false;
    static_cast<QD_ICMD*>(cmd.get())->m_env = this;
    return true;
}

void QD_Env::InstallHistoryCallbacks()
{
    m_history.limit = 100;
    m_history.backupInterval = 30;
    m_history.backupCountdown = 30;
    m_onCommand = [this](const std::shared_ptr<LRV_Command>& cmd) { return FilterCommand(cmd); };
    m_onHistoryChanged = [] { QD_BroadcastEvent(QD_EventKind::History, 0); };
}

bool QD_Env::ExecuteCommand(const std::shared_ptr<LRV_Command>& cmd, const std::string& args)
{
    if (!cmd || !m_onCommand(cmd))
        return false;
    if (!cmd->ParseArgs(args.c_str()))
        return false;
    return m_history.Execute(cmd);
}

bool QD_Env::RunCommandText(const std::string& text, const char* prefix)
{
    std::vector<std::pair<std::string, std::string>> pieces;
    const int category = ParseCommandText(&pieces, text.c_str(), prefix);
    bool ok = true;
    for (const auto& [keyword, args] : pieces) {
        if (!ExecuteCommand(FindCommand(keyword, category), args))
            ok = false;
    }
    return ok;
}

std::shared_ptr<LRV_Command> QD_Env::FindCommand(const std::string& name, int category) const
{
    std::shared_ptr<LRV_Command> cmd;
    if (m_document.IsShapeOpen())
        cmd = m_modelCommands.Create(name, category);
    if (!cmd)
        cmd = m_worldCommands.Create(name, category);
    if (!cmd)
        cmd = m_generalCommands.Create(name, category);
    return cmd;
}

void QD_Env::RegisterBrush(const std::shared_ptr<QD_IBrush>& brush, const char* operation, const char* shape)
{
    if (!brush)
        return;
    if (auto* b = dynamic_cast<QD_Brush*>(brush.get())) {
        b->m_operation = operation ? operation : "";
        b->m_shape = shape ? shape : "";
    }
    m_brushes.push_back(brush);
}

bool QD_Env::ChangeFrame(int frame)
{
    const int target = frame < g_editorGlobals.m_aMin ? g_editorGlobals.m_aMin : std::min(frame, g_editorGlobals.m_aMax);
    if (target == m_document.m_frame)
        return true;
    if (m_document.HasUnrecordedFrames() && m_window &&
        m_window->AskYesNoCancel("Change Frame", "Has unrecorded frames. Discard them?") != 1)
        return false;
    m_document.SetFrame(target, false);
    return true;
}

bool QD_Env::InitGraphics()
{
    if (m_window) {
        m_window->OnCreate();
        m_window->OnInitGraphics();
    }
    for (const QD_RendererHooks& hooks : m_rendererHooks)
        if (hooks.initGraphics)
            hooks.initGraphics();
    return StartTask(m_defaultAutomaton);
}

bool QD_Env::StartTask(const std::shared_ptr<QD_IRenderAutomata>& action)
{
    StopTask();
    if (!action)
        return false;
    action->m_env = this;
    if (!action->Enter()) {
        action->Leave();
        return false;
    }
    m_task = action;
    return true;
}

void QD_Env::StopTask()
{
    if (!m_task)
        return;
    // Cleared first: whatever Leave sets off sees no running action.
    const std::shared_ptr<QD_IRenderAutomata> task = std::move(m_task);
    m_task.reset();
    task->Leave();
}

void QD_Env::ReleaseCaches()
{
    m_modelEditor.ReleaseCaches();
    for (const QD_RendererHooks& hooks : m_rendererHooks)
        if (hooks.releaseCaches)
            hooks.releaseCaches();
}
