/*
 * Issues commands through a chain of tests that stops at a null environment, null command, unset
 * hook or refusal before the history runs.
 */
#include "brushes/issue_command.h"

#include "commands/voxel/palette_select.h"
#include "editor/env.h"

bool IssueCommand(QD_Env* env, const std::shared_ptr<LRV_Command>& cmd)
{
    return env && cmd && env->m_onCommand && env->m_onCommand(cmd) && env->m_history.Execute(cmd);
}

bool IssueColorIndex(QD_Env* env, int index)
{
    auto cmd = std::make_shared<QD_CMD_ColorIndex>();
    cmd->m_index = index;
    return IssueCommand(env, cmd);
}
