/*
 * Decides on each pass whether the wait has been long enough to back up or settle the work. Due
 * compares its arguments with those it remembers from earlier calls, and BackedUp supplies the
 * state the backup holds, so a finished write has to be reported there.
 */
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

QD_IdleStep QD_IdleBackup::Due(double now, long long userActions, const QD_WorkState& work, bool modified,
                               bool backupUnsaved)
{
    // The first call just starts the clock. With the last change seen at 10.0 s, calls before 14.0
    // s give None.
    if (!m_started || userActions != m_actions || !(work == m_seen)) {
        m_started = true;
        m_actions = userActions;
        m_seen = work;
        m_lastActivity = now;
        return QD_IdleStep::None;
    }
    if ((m_triedOnce && work == m_tried) || now - m_lastActivity < kIdleBackupSeconds)
        return QD_IdleStep::None;
    // Unsaved work the backup holds as it is, or saved work the backup does
    // not offer as unsaved, needs nothing.
    const QD_IdleStep step = !modified                                              ? QD_IdleStep::Settle
                             : m_inBackup && work == m_backedUp && backupUnsaved ? QD_IdleStep::None
                                                                                   : QD_IdleStep::Write;
    if (step == QD_IdleStep::None || (step == QD_IdleStep::Settle && !backupUnsaved))
        return QD_IdleStep::None;
    m_triedOnce = true;
    m_tried = work;
    return step;
}
