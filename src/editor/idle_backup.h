#pragma once

// The automatic backup of work left idle. Besides the backup every 30th
// counted command (the history's countdown), work that is unsaved and not
// yet in a backup is backed up once the user has made no input in the window
// and the work has not changed for kIdleBackupSeconds, as a swap file is
// written after a pause in typing: a crash after a few edits and a pause
// loses nothing. Work that is back at the state last saved (undone or redone
// to it) while the backup still holds unsaved work is settled at such a
// pause instead: the backup says so (QD_BackupStore::SettleOwnWork), and a
// crash then gives nothing back. (The application asks between passes of
// its loop, never while a mouse button is held.)
//
// The work is told by the history's count of changes (QD_WorkState), raised
// by every edit, including one merged into the last undo step, and by every
// undo and redo. A backup (either kind) records the state it wrote; each
// step is tried once for each state, so a backup that cannot be written is
// not tried again on every pass.

class LRV_CommandHistory;

inline constexpr double kIdleBackupSeconds = 4.0;

struct QD_WorkState {
    unsigned long long changes = 0; // LRV_CommandHistory::Changes()
    bool operator==(const QD_WorkState&) const = default;
};
QD_WorkState WorkStateOf(const LRV_CommandHistory& history);

// What the pause asks of the backup.
enum class QD_IdleStep {
    None,
    Write, // the work is written to the backup
    Settle // the backup says its work was settled
};

class QD_IdleBackup {
public:
    // The backup now holds the work in this state.
    void BackedUp(const QD_WorkState& work);
    // Each pass of the loop: now in seconds (a steady clock), the window's
    // count of user actions, the work's state, whether it is unsaved and
    // whether the backup holds unsaved work (a crash would give it back).
    // What is due now (each step once for each state).
    QD_IdleStep Due(double now, long long userActions, const QD_WorkState& work, bool modified,
                    bool backupUnsaved);

private:
    bool m_started = false;
    double m_lastActivity = 0;
    long long m_actions = 0;
    QD_WorkState m_seen;
    bool m_inBackup = false;
    QD_WorkState m_backedUp;
    bool m_triedOnce = false;
    QD_WorkState m_tried;
};
