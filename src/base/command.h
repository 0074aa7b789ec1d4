#pragma once

// Base of every command. A command is created with new, owned through
// std::shared_ptr<LRV_Command> and run by the command history, which calls the
// Do/Undo/Redo wrappers; command families override those to take snapshots
// around the command-specific bodies (Execute, UndoImpl, RedoImpl).

#include "base/class_info.h"

#include <memory>

class LRV_Command {
public:
    static const LRV_ClassInfo classInfo; // "LRV_Command", no parent

    virtual const LRV_ClassInfo* GetClassInfo() const { return &classInfo; }
    virtual ~LRV_Command() = default;

    // The history keeps the command for undo.
    virtual bool IsUndoable() const { return false; }
    // Executing the command counts toward the periodic backup.
    virtual bool CountsTowardBackup() const { return false; }
    // Asked after a merge: false when the merged result changes nothing.
    virtual bool HasEffect() const { return true; }
    // Folds a newer command into this one; true when it did.
    virtual bool TryMerge(const std::shared_ptr<LRV_Command>& newer)
    {
        (void)newer;
        return false;
    }
    virtual void UndoImpl() {}
    virtual void RedoImpl() {}
    // Performs the command the first time.
    virtual bool Execute() { return false; }
    // Reads the argument text of a console line; may reject it.
    virtual bool ParseArgs(const char* args)
    {
        (void)args;
        return true;
    }
    virtual bool Do() { return Execute(); }
    virtual bool Undo()
    {
        UndoImpl();
        return true;
    }
    virtual bool Redo()
    {
        RedoImpl();
        return true;
    }
    // Asked after Do, Undo or Redo returned false: true when the command had
    // already changed part of the document, which then matches no state the
    // history holds.
    virtual bool LeftPartialChange() const { return false; }
    // Asked after Undo or Redo returned false: true when the command did not
    // fail but only took the document back to where it was made (another
    // frame or open group), staying on its stack for the next step.
    virtual bool StepDeferred() const { return false; }
};
