#include "base/command_history.h"

#include "base/log.h"

#include <algorithm>

bool LRV_CommandHistory::Execute(const std::shared_ptr<LRV_Command>& cmd)
{
    if (m_stepping) {
        LogWarning("a command cannot run while another is undone or redone");
        return false;
    }
    bool result = cmd && cmd->Do();
    if (cmd && !result)
        NoteFailure(*cmd, "run");
    if (result) {
        bool undoable = cmd->IsUndoable();
        if (undoable) {
            ++m_changes;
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

void LRV_CommandHistory::NoteFailure(const LRV_Command& cmd, const char* what)
{
    if (!cmd.LeftPartialChange())
        return;
    LogWarning("a command failed to %s after changing the document", what);
    ++m_changes;
    cleanMark.reset();
    modified = true;
}

bool LRV_CommandHistory::Step(std::deque<std::shared_ptr<LRV_Command>>& from,
                              std::deque<std::shared_ptr<LRV_Command>>& to, bool (LRV_Command::*step)(),
                              const char* what)
{
    if (from.empty() || m_stepping)
        return false;
    std::shared_ptr<LRV_Command> cmd = from.back();
    bool done;
    {
        // Cleared again however the step ends.
        struct Stepping {
            bool& flag;
            explicit Stepping(bool& f) : flag(f) { flag = true; }
            ~Stepping() { flag = false; }
        } stepping(m_stepping);
        done = ((*cmd).*step)();
    }
    // The command may have cleared the history while it ran, so the stack is
    // checked again before it is moved.
    if (done && !from.empty() && from.back() == cmd) {
        from.pop_back();
        to.push_back(cmd);
    }
    const bool deferred = !done && cmd->StepDeferred();
    if (done || deferred)
        ++m_changes;
    if (!done && !deferred)
        NoteFailure(*cmd, what);
    NotifyChanged();
    return done || deferred;
}

bool LRV_CommandHistory::Undo()
{
    return Step(undo, redo, &LRV_Command::Undo, "undo");
}

bool LRV_CommandHistory::Redo()
{
    return Step(redo, undo, &LRV_Command::Redo, "redo");
}

void LRV_CommandHistory::Clear()
{
    undo.clear();
    redo.clear();
    cleanMark.reset();
    modified = false;
    ++m_changes;
    NotifyChanged();
}

void LRV_CommandHistory::MarkModified()
{
    ++m_changes;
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
