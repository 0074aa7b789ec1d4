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
    // returns the command's Do result.
    bool Execute(const std::shared_ptr<LRV_Command>& cmd);
    // False only when the respective stack is empty.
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

private:
    bool IsHeld(const std::shared_ptr<LRV_Command>& cmd) const;
};
