#include "editor/idle_backup.h"

#include "base/command_history.h"

QD_WorkState WorkStateOf(const LRV_CommandHistory& history)
{
    return {history.Changes()};
}

void QD_IdleBackup::BackedUp(const QD_WorkState& work)
{
    m_inBackup = true;
    m_backedUp = work;
}

bool QD_IdleBackup::Due(double now, long long userActions, const QD_WorkState& work, bool modified)
{
    if (!m_started || userActions != m_actions || !(work == m_seen)) {
        m_started = true;
        m_actions = userActions;
        m_seen = work;
        m_lastActivity = now;
        return false;
    }
    if (!modified || (m_inBackup && work == m_backedUp) || (m_triedOnce && work == m_tried) ||
        now - m_lastActivity < kIdleBackupSeconds)
        return false;
    m_triedOnce = true;
    m_tried = work;
    return true;
}
