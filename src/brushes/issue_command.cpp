#include "brushes/issue_command.h"

#include "editor/env.h"

bool IssueCommand(QD_Env* env, const std::shared_ptr<LRV_Command>& cmd)
{
    return env && cmd && env->m_onCommand && env->m_onCommand(cmd) && env->m_history.Execute(cmd);
}
