#include "editor/env.h"

#include <algorithm>

#include "base/command_text.h"
#include "base/dict.h"
#include "base/log.h"
#include "base/text.h"
#include "editor/app_event.h"
#include "editor/brush.h"
#include "editor/command_bases.h"
#include "editor/editor_globals.h"
#include "editor/pattern_list.h"
#include "editor/render_automata.h"
#include "editor/render_file_settings.h"
#include "editor/view_attribute.h"
#include "ui/batch.h"
#include "ui/label.h"
#include "ui/text_field.h"
#include "ui/view_3d.h"
#include "scene/model.h"
#include "ui/window.h"

namespace {

// "<keyword> : <why>", or why alone when it already names the command (a
// message of its own, such as "XS : invalid option : x").
std::string Named(const std::string& keyword, const std::string& why)
{
    const bool named = why.size() > keyword.size() + 3 && EqualsNoCaseASCII(why.substr(0, keyword.size()), keyword) &&
                       why.compare(keyword.size(), 3, " : ") == 0;
    return named ? why : keyword + " : " + why;
}

// The text on one line: line breaks become blanks.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// Log lines shown as one notice, each text once.
std::string JoinedLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        if (std::find(lines.begin(), lines.begin() + std::ptrdiff_t(i), lines[i]) == lines.begin() + std::ptrdiff_t(i))
            out += (out.empty() ? "" : "; ") + lines[i];
    return out;
}

} // namespace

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
    m_document.m_onChanged = [this] { NoteChange(); };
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

unsigned long long QD_Env::Changes() const
{
    return UI_Content::Changes() + m_history.Changes();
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
    RunTypedLine(static_cast<const UI_TextField*>(changed->view)->committed);
}

bool QD_Env::RunTypedLine(const std::string& line)
{
    const int noticesBefore = m_noticesShown;
    const bool ok = RunCommandText(line, "");
    std::string shown = line;
    TrimString(&shown);
    if (ok && m_noticesShown == noticesBefore && !shown.empty())
        ShowNotice("Done: " + shown, UI_NoticeKind::Result);
    return ok;
}

void QD_Env::OnValueAdjusted(UI_View* view, const UI_ValueAdjustment& a)
{
    // The view's caption: the label before it in its box (a field's
    // "Samples"), else the key alone.
    std::string name = a.key;
    if (view && view->parent) {
        const UI_Label* caption = nullptr;
        for (const auto& child : view->parent->children) {
            if (child.get() == view)
                break;
            if (IsKindOf<UI_Label>(child.get()))
                caption = static_cast<const UI_Label*>(child.get());
        }
        if (caption) {
            const std::string text = WideToUtf8(UI_ShownText(Utf8ToWide(caption->text), true));
            if (!text.empty())
                name = text + " (" + a.key + ")";
        }
    }
    const std::string kept = a.kept.empty() ? std::string("empty") : a.kept;
    ShowNotice(!a.refused.empty() ? name + " : '" + a.given + "' " + a.refused + "; it stays " + kept
                          : name + " : " + a.given + " clamped to " + kept,
               UI_NoticeKind::Warning);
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
    return RunCommand(cmd, args, std::string());
}

bool QD_Env::RunCommand(const std::shared_ptr<LRV_Command>& cmd, const std::string& args, const std::string& keyword)
{
    if (!cmd || !m_onCommand(cmd))
        return false;
    QD_ICMD* app = IsKindOf<QD_ICMD>(cmd.get()) ? static_cast<QD_ICMD*>(cmd.get()) : nullptr;
    if (app) {
        app->m_keyword = keyword;
        app->m_refusal.clear();
        app->m_refusalIsGeneral = false;
        app->m_result.clear();
        app->m_cancelled = false;
    }
    // A console line that is refused says why, in the log and in the
    // command bar, as do the warnings of one that is taken (a value clamped,
    // say); commands that code builds keep quiet as before. A command that
    // told the user itself (a notice naming the file, say) keeps its words
    // in the bar.
    LRV_LogCapture log;
    const int noticesBefore = m_noticesShown;
    const auto toldUser = [&] { return m_noticesShown != noticesBefore; };
    const auto refused = [&](const char* fallback) {
        if (keyword.empty())
            return false;
        if (app && app->m_cancelled) {
            // The user's own choice: no refusal, at most what was kept.
            if (!app->m_refusal.empty())
                ShowNotice(app->m_refusal, UI_NoticeKind::Neutral);
            return false;
        }
        const bool given = app && !app->m_refusal.empty();
        if (given && !app->m_refusalIsGeneral)
            ReportRefusal(keyword, app->m_refusal);
        else if (!log.Errors().empty()) {
            if (!toldUser()) // it said why itself
                ShowNotice(Named(m_lineAction.empty() ? keyword : m_lineAction, JoinedLines(log.Errors())),
                           UI_NoticeKind::Refusal);
        } else {
            ReportRefusal(keyword, given ? app->m_refusal : fallback);
        }
        return false;
    };
    if (!cmd->ParseArgs(args.c_str()))
        return refused("arguments not understood");
    if (!m_history.Execute(cmd))
        return refused("was not carried out");
    // What went well first, then what did not go quite as asked.
    const std::string result = app ? app->m_result : std::string();
    if (!keyword.empty() && !log.Warnings().empty() && !toldUser())
        ShowNotice((result.empty() ? "" : result + "; ") + JoinedLines(log.Warnings()), UI_NoticeKind::Warning);
    else if (!keyword.empty() && !result.empty() && !toldUser())
        ShowNotice(result, UI_NoticeKind::Result);
    return true;
}

bool QD_Env::RunCommandText(const std::string& text, const char* prefix)
{
    // Every piece runs, whatever became of the ones before it; each one that
    // fails says why, and the line fails.
    std::vector<std::pair<std::string, std::string>> pieces;
    const int category = ParseCommandText(&pieces, text.c_str(), prefix);
    // This line's outcome replaces what the bar said of the one before.
    if (m_linesRunning == 0) {
        ClearNotice();
        m_viewLine = prefix && *prefix;
        m_lineWarned = false;
    }
    ++m_linesRunning;
    struct Done {
        int& running;
        ~Done() { --running; }
    } done{m_linesRunning};
    bool ok = true;
    for (const auto& [keyword, args] : pieces) {
        if (keyword.empty()) {
            ReportRefusal(args.substr(0, args.find_first_of(" \t")), "not a command");
            ok = false;
            continue;
        }
        const std::shared_ptr<LRV_Command> cmd = FindCommand(keyword, category);
        if (!cmd) {
            ReportRefusal(keyword, FindCommand(keyword, 0) ? "not available from here" : "unknown command");
            ok = false;
        } else if (!RunCommand(cmd, args, keyword)) {
            ok = false;
        }
    }
    return ok;
}

void QD_Env::ReportRefusal(const std::string& keyword, const std::string& why)
{
    // One refusal, one line, however the text came in; the window names
    // what the user did.
    const std::string line = OneLine(Named(keyword, why));
    LogError("%s", line.c_str());
    ShowNotice(m_lineAction.empty() ? line : OneLine(Named(m_lineAction, why)), UI_NoticeKind::Refusal);
}

bool RunActionLine(QD_Env& env, const std::string& line, const char* prefix, const std::string& action)
{
    // Lines run inside it (by its commands) keep the action too.
    const std::string before = env.m_lineAction;
    env.m_lineAction = action;
    const bool ok = env.RunCommandText(line, prefix);
    env.m_lineAction = before;
    return ok;
}

void QD_Env::ShowNotice(std::string line, UI_NoticeKind kind)
{
    ++m_noticesShown;
    if (m_linesRunning > 0) {
        // A piece that went well does not hide what an earlier piece of
        // the line was refused or warned about.
        if (kind == UI_NoticeKind::Result && m_lineWarned)
            return;
        m_lineWarned = m_lineWarned || kind != UI_NoticeKind::Result;
    }
    if (auto* bar = FindWindowViewOf<UI_TextField>(*this, "cmd"))
        bar->ShowNotice(OneLine(std::move(line)), kind);
}

void QD_Env::ClearNotice()
{
    if (auto* bar = FindWindowViewOf<UI_TextField>(*this, "cmd"))
        bar->ClearNotice();
}

void QD_Env::TellUser(const char* caption, const std::string& line, UI_NoticeKind kind)
{
    if (m_window && m_window->IsShown() && FindWindowView(*this, "cmd", &UI_TextField::classInfo))
        ShowNotice(line, kind);
    else if (m_window && kind != UI_NoticeKind::Result)
        m_window->Tell(caption, line.c_str());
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
