/*
 * Parsing turns the word into a mode and, for a named action, a shared pointer to it; execution
 * then stops or starts tasks on the environment. Paths that stop a task, or fail to start one,
 * start the default automaton again.
 */
#include "commands/voxel/task_command.h"

#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/render_automata.h"
#include "ui/window.h"

const LRV_ClassInfo QD_CMD_Task::classInfo{"QD_CMD_Task", &QD_CMD::classInfo};

bool QD_CMD_Task::ParseArgs(const char* args)
{
    const std::string word = args ? args : "";
    // Drops the action of an earlier parse, so "stop" and "end" hold none.
    m_action.reset();
    if (word == "stop") {
        m_mode = kStop;
        return true;
    }
    if (word == "end") {
        m_mode = kEnd;
        return true;
    }
    m_mode = kNamed;
    // Without an environment the lookup is skipped and the name is refused as unknown.
    if (m_env)
        m_action = FindRenderAutomaton(*m_env, word);
    if (!m_action)
        return Refuse(word.empty() ? std::string("the task's name is missing") : "no task named '" + word + "'");
    return true;
}

bool QD_CMD_Task::Execute()
{
    QD_Env& env = *m_env;
    if (!env.m_window)
        return Refuse("no main window");
    switch (m_mode) {
    case kStop:
        if (env.m_task && env.m_task != env.m_defaultAutomaton) {
            // Asked only while m_ptMode is not 0. An answer other than 1 leaves the task running
            // and still counts as success.
            if (g_editorGlobals.m_ptMode != 0 && env.m_window->AskYesNo("Final Render", "Stop Rendering?") != 1)
                return true;
            env.StopTask();
            env.StartTask(env.m_defaultAutomaton);
        }
        return true;
    case kEnd:
        env.StopTask();
        env.StartTask(env.m_defaultAutomaton);
        return true;
    default:
        if (m_action == env.m_defaultAutomaton)
            return Refuse("the default task runs whenever no other task does");
        if (!env.StartTask(m_action)) {
            env.StartTask(env.m_defaultAutomaton);
            // A cancelled dialog is no failure; an action that cannot run
            // here says why.
            const auto* action = dynamic_cast<const QD_RenderAutomata*>(m_action.get());
            if (action && !action->m_refusal.empty())
                return Refuse(action->m_refusal);
        }
        return true;
    }
}
