#include "base/command_history.h"

#include <algorithm>

bool LRV_CommandHistory::Execute(const std::shared_ptr<LRV_Command>& cmd)
{
    bool result = cmd && cmd->Do();
    if (result) {
        bool undoable = cmd->IsUndoable();
        if (undoable) {
            redo.clear();
            std::shared_ptr<LRV_Command> top = undo.empty() ? nullptr : undo.back();
            if (top && top->TryMerge(cmd)) {
                // The saved state was the top command before the merge; the
                // merged command is a different state.
                if (cleanMark && top == cleanMark) {
                    cleanMark.reset();
                    modified = true;
                }
                if (!top->HasEffect() && !undo.empty() && undo.back() == top)
                    undo.pop_back();
            } else {
                while (!undo.empty() && static_cast<long>(undo.size()) >= static_cast<long>(limit)) {
                    undo.pop_front();
                    // Without a mark the unmodified state is the empty undo
                    // stack, which undoing can no longer reach.
                    if (!cleanMark)
                        modified = true;
                }
                undo.push_back(cmd);
            }
            NotifyChanged();
        }
        if (undoable && cmd->CountsTowardBackup() && backupInterval > 0) {
            if (--backupCountdown <= 0) {
                backupCountdown = backupInterval;
                if (IsModified())
                    onBackup();
            }
        }
    }
    NotifyChanged();
    return result;
}

bool LRV_CommandHistory::Undo()
{
    if (undo.empty())
        return false;
    std::shared_ptr<LRV_Command> cmd = undo.back();
    // The command may run other commands or clear the history while it undoes,
    // so the stack is checked again before it is moved.
    if (cmd->Undo() && !undo.empty() && undo.back() == cmd) {
        undo.pop_back();
        redo.push_back(cmd);
    }
    NotifyChanged();
    return true;
}

bool LRV_CommandHistory::Redo()
{
    if (redo.empty())
        return false;
    std::shared_ptr<LRV_Command> cmd = redo.back();
    if (cmd->Redo() && !redo.empty() && redo.back() == cmd) {
        redo.pop_back();
        undo.push_back(cmd);
    }
    NotifyChanged();
    return true;
}

void LRV_CommandHistory::Clear()
{
    undo.clear();
    redo.clear();
    cleanMark.reset();
    modified = false;
    NotifyChanged();
}

void LRV_CommandHistory::MarkModified()
{
    cleanMark.reset();
    modified = true;
    NotifyChanged();
}

void LRV_CommandHistory::MarkClean()
{
    cleanMark = undo.empty() ? nullptr : undo.back();
    modified = false;
    NotifyChanged();
}

bool LRV_CommandHistory::IsModified() const
{
    if (!cleanMark)
        return modified || !undo.empty();
    return undo.empty() || undo.back() != cleanMark;
}

bool LRV_CommandHistory::IsHeld(const std::shared_ptr<LRV_Command>& cmd) const
{
    return std::find(undo.begin(), undo.end(), cmd) != undo.end() ||
           std::find(redo.begin(), redo.end(), cmd) != redo.end();
}

void LRV_CommandHistory::NotifyChanged()
{
    // A marked command that has left both stacks (dropped by the limit, by a
    // merge or with the redo stack) can no longer bring back the saved state.
    if (cleanMark && !IsHeld(cleanMark)) {
        cleanMark.reset();
        modified = true;
    }
    if (onChange)
        onChange();
}
