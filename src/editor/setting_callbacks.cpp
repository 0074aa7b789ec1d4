/*
 * Builds the functions that react to a setting's new value. A callback gets the key's UI_MetaRef
 * and works on the variable behind it in place: it bounds or rounds the value, then invalidates
 * the render task, marks the model preview dirty, or turns the value into a command. When such a
 * command fails, RunForKey leaves the reason in the key. The callbacks keep plain pointers to the
 * environment and to other settings, so these must outlive them.
 */
#include "editor/setting_callbacks.h"

#include "base/log.h"
#include "base/text.h"
#include "editor/app.h"
#include "editor/app_event.h"
#include "editor/command_bases.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/render_automata.h"

#include <cmath>

namespace {

// The stored pointer has no type to check against: T must be the variable's real type, or its
// bytes are misread.
template <typename T>
T& ValueOf(UI_MetaRef* ref)
{
    return *static_cast<T*>(ref->value);
}

template <typename T>
void Clamp(UI_MetaRef* ref, T lo, T hi)
{
    T& v = ValueOf<T>(ref);
    v = ClampSettingValue(v, lo, hi);
}

void Restart(QD_Env& env, int flag)
{
    QD_InvalidateTask(env, flag);
    env.m_history.MarkModified();
}

template <typename T>
QD_SettingCallback ClampRestart(T lo, T hi, QD_Env* env, int flag)
{
    // Bounds the value before the task is invalidated, so a new start finds it within range.
    return [lo, hi, env, flag](UI_MetaRef* ref) {
        Clamp(ref, lo, hi);
        Restart(*env, flag);
    };
}

template <typename T>
QD_SettingCallback ClampOnly(T lo, T hi)
{
    return [lo, hi](UI_MetaRef* ref) { Clamp(ref, lo, hi); };
}

// Runs the command that a key's new value asks for: hook, the parser with
// the argument text (none for a command built with its values), history.
// When it is not carried out, the key's variables are given back what the
// document holds (the observers read it anew: `change` says which part) and
// the key says why, for the window to tell. A missing command does nothing.
void RunForKey(QD_Env& env, UI_MetaRef* ref, const std::shared_ptr<LRV_Command>& cmd, const std::string* args,
               int change)
{
    if (!cmd)
        return;
    // Must exist before the command runs, so that errors logged on the way can serve as the reason
    // below.
    LRV_LogCapture log;
    // The pointer, not the text, chooses the route: an empty argument text still goes through the
    // parser.
    if (args ? env.ExecuteCommand(cmd, *args) : ExecuteBuiltCommand(env, cmd))
        return;
    // The most specific reason wins: a cancel, then the command's own refusal, then the last
    // logged error, then a general text. The type test comes first because a command need not be a
    // QD_ICMD.
    const auto* app = IsKindOf<QD_ICMD>(cmd.get()) ? static_cast<const QD_ICMD*>(cmd.get()) : nullptr;
    if (app && app->m_cancelled)
        ref->refusal = "cancelled";
    else if (app && !app->m_refusal.empty())
        ref->refusal = app->m_refusal;
    else if (!log.Errors().empty())
        ref->refusal = log.Errors().back();
    else
        ref->refusal = "it was not carried out";
    QD_BroadcastEvent(QD_EventKind::Node, change);
}

// Runs a console command by its keyword with an argument text.
void RunKeyword(QD_Env& env, UI_MetaRef* ref, const char* keyword, const std::string& args, int change)
{
    RunForKey(env, ref, env.FindCommand(keyword, 0), &args, change);
}

template <typename T>
QD_SettingCallback BuiltCommand(QD_Env* env, std::function<std::shared_ptr<LRV_Command>(const T&)> make)
{
    return [env, make = std::move(make)](UI_MetaRef* ref) {
        if (make)
            RunForKey(*env, ref, make(ValueOf<T>(ref)), nullptr, QD_DocChange::Attribute);
    };
}

} // namespace

void QD_InvalidateTask(QD_Env& env, int flags)
{
    if (env.m_task)
        env.m_task->Invalidate(flags);
}

// The overload chosen by the bounds also decides how the variable is read, so int bounds belong to
// int settings and float bounds to float ones.
QD_SettingCallback ClampRestartSetting(int lo, int hi, QD_Env* env, int flag)
{
    return ClampRestart(lo, hi, env, flag);
}

QD_SettingCallback ClampRestartSetting(float lo, float hi, QD_Env* env, int flag)
{
    return ClampRestart(lo, hi, env, flag);
}

QD_SettingCallback RestartSetting(QD_Env* env, int flag)
{
    return [env, flag](UI_MetaRef*) { Restart(*env, flag); };
}

QD_SettingCallback ClampSetting(int lo, int hi)
{
    return ClampOnly(lo, hi);
}

QD_SettingCallback ClampSetting(float lo, float hi)
{
    return ClampOnly(lo, hi);
}

QD_SettingCallback ClampPreviewSetting(int lo, int hi, QD_Env* env)
{
    return [lo, hi, env](UI_MetaRef* ref) {
        Clamp(ref, lo, hi);
        env->m_modelEditor.m_previewChanged.MarkDirty();
    };
}

QD_SettingCallback MarkPreviewSetting(QD_Env* env)
{
    return [env](UI_MetaRef*) { env->m_modelEditor.m_previewChanged.MarkDirty(); };
}

QD_SettingCallback FrameSetting(QD_Env* env)
{
    return [env](UI_MetaRef* ref) {
        int& frame = ValueOf<int>(ref);
        frame = ClampSettingValue(frame, 0, 360);
        // The command gets the bounded frame: an entry of 400 becomes 360 and is sent as "set
        // 360".
        RunKeyword(*env, ref, "astep", FormatString("set %d", frame), QD_DocChange::Frame);
        env->m_document.NotifyChanged(QD_DocChange::Frame);
    };
}

QD_SettingCallback AnimFirstSetting(QD_Env* env, const int* last)
{
    return [env, last](UI_MetaRef* ref) {
        // The upper bound is read through the pointer at the time of the call, so it follows the
        // other setting: with last at 120, an entry of 200 becomes 120.
        Clamp(ref, 0, *last);
        env->m_document.NotifyChanged(QD_DocChange::Frame);
    };
}

QD_SettingCallback AnimLastSetting(QD_Env* env, const int* first)
{
    return [env, first](UI_MetaRef* ref) {
        // The mirror of the first frame's rule: with first at 30, an entry of 10 becomes 30.
        Clamp(ref, *first, 360);
        env->m_document.NotifyChanged(QD_DocChange::Frame);
    };
}

QD_SettingCallback PositionSetting(QD_Env* env, char axis)
{
    return [env, axis](UI_MetaRef* ref) {
        // The value is not bounded here; axis 'x' with 12 gives the argument text "x 12".
        RunKeyword(*env, ref, "opos", FormatString("%c %d", axis, ValueOf<int>(ref)), QD_DocChange::Attribute);
    };
}

QD_SettingCallback XsArgSetting(QD_Env* env, QD_XsArg* record)
{
    return [env, record](UI_MetaRef* ref) {
        float& v = ValueOf<float>(ref);
        v = RoundXsArgValue(*record, v);
        env->m_modelEditor.m_previewChanged.MarkDirty();
    };
}

QD_SettingCallback CommandSetting(QD_Env* env, std::function<std::shared_ptr<LRV_Command>(const std::string&)> make)
{
    return BuiltCommand<std::string>(env, std::move(make));
}

QD_SettingCallback CommandSetting(QD_Env* env, std::function<std::shared_ptr<LRV_Command>(const LRV_RGBA8&)> make)
{
    return BuiltCommand<LRV_RGBA8>(env, std::move(make));
}
