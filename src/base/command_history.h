#pragma once

// Runs commands and keeps the undo and redo stacks, the saved-state mark, the
// change notification and the periodic backup countdown.

#include "base/command.h"

#include <deque>
#include <functional>
#include <memory>

class LRV_CommandHistory {
public:
    std::deque<std::shared_ptr<LRV_Command>> undo; // oldest at the front
    std::deque<std::shared_ptr<LRV_Command>> redo; // most recently undone at the back
    bool modified = false;                         // an edit the stacks cannot account for
    std::shared_ptr<LRV_Command> cleanMark;        // undo top at the last save, or empty
    int limit = 100;                               // most commands kept in undo
    int backupInterval = 0;                        // counted commands between backups; <= 0: none
    int backupCountdown = 0;                       // counted commands left until the next backup
    std::function<void()> onChange = [] {};        // after every change of the history
    std::function<void()> onBackup = [] {};        // a backup is due and the document is modified

    // Runs the command and records it when it succeeded and is undoable;
    // returns the command's Do result. A Do that fails after changing part of
    // the document marks it modified. While a command undoes or redoes, a
    // command it tries to run is refused (false, with a warning): it would
    // land on the stacks between the command and its move.
    bool Execute(const std::shared_ptr<LRV_Command>& cmd);
    // False when the respective stack is empty, when called from inside an
    // Undo or Redo, or when the command's own Undo or Redo failed (it then
    // stays where it is; a partial change marks the document modified).
    bool Undo();
    bool Redo();
    // Forgets both stacks, the clean mark and the modified flag.
    void Clear();
    // Records an edit made outside the history.
    void MarkModified();
    // Records that the current state has been saved.
    void MarkClean();
    bool IsModified() const;
    // Run after every change: drops a clean mark that can no longer be
    // reached, then calls onChange.
    void NotifyChanged();
    // Raised by every change the history makes or records: an undoable
    // command run (merged into the top one or not), undone or redone, a
    // partial change left by a failure, Clear and MarkModified. Saving
    // (MarkClean) leaves it, and so does a command that is not undoable (an
    // export, a question of state): the history records none, and one that
    // changes the document says so itself (MarkModified). Two equal counts
    // mean the same work.
    unsigned long long Changes() const { return m_changes; }

private:
    bool IsHeld(const std::shared_ptr<LRV_Command>& cmd) const;
    // Undo and Redo: runs the back command of from through step and moves it
    // to to when it succeeded.
    bool Step(std::deque<std::shared_ptr<LRV_Command>>& from, std::deque<std::shared_ptr<LRV_Command>>& to,
              bool (LRV_Command::*step)(), const char* what);
    // After a failed Do, Undo or Redo.
    void NoteFailure(const LRV_Command& cmd, const char* what);

    bool m_stepping = false; // an Undo or Redo is running
    unsigned long long m_changes = 0;
};
