#pragma once

// The layer between the base library's commands and the editor's concrete
// commands. QD_ICMD carries the environment, written by the environment's
// command hook before anything else touches the command. QD_CMD is the base
// of every concrete command. Three families make editing undoable by
// snapshotting the document before and after the edit:
//   QD_CMD_ModelEdit   edits of the open voxel model (recorded only when the
//                      layers changed)
//   QD_CMD_NodeEdit    edits of the scene graph (always recorded)
//   QD_CMD_BufferEdit  whole-volume edits of one layer of the model editor
// Undo restores the after snapshot first: when the document stood at another
// frame or path, that only brings it back there and the command stays on the
// undo stack; the next undo then performs the step.

#include "base/command.h"
#include "editor/document_state.h"

#include <string>

class QD_Env;
struct QD_Volume;

class QD_ICMD : public LRV_Command {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Records why the command refuses its line; false, for a return.
    bool Refuse(std::string why)
    {
        m_refusal = std::move(why);
        m_refusalIsGeneral = false;
        return false;
    }
    // The user cancelled a step of the command (closed a dialog, answered
    // Cancel): no refusal, nothing is shown in red. What the step left as it
    // was, when the user should learn it (a file kept after its replacement
    // was declined), is shown as a neutral word. False, for a return.
    bool Cancel(std::string kept = std::string())
    {
        m_refusal = std::move(kept);
        m_refusalIsGeneral = false;
        m_cancelled = true;
        return false;
    }
    // A family's general reason, behind a command's own: kept unless a
    // reason was already given or the user cancelled; an error the command
    // logged itself is shown instead of it. False.
    bool RefuseUnlessSaid(const char* why)
    {
        if (m_refusal.empty() && !m_cancelled) {
            m_refusal = why;
            m_refusalIsGeneral = true;
        }
        return false;
    }

    // Records what a command that succeeded changes where the user cannot
    // see it at once ("b_type is paint", "Saved scene.vox"): the command bar
    // shows it when a console line, a key or a view ran the command. True,
    // for a return.
    bool SayResult(std::string result)
    {
        m_result = std::move(result);
        return true;
    }

    QD_Env* m_env = nullptr; // not owned
    // The console keyword that made the command (empty when code built it),
    // for the messages of its arguments.
    std::string m_keyword;
    // What the command says when it succeeds (empty: nothing).
    std::string m_result;
    // Why ParseArgs or Execute refused (empty: no reason given); the console
    // shows it as "<keyword> : <why>".
    std::string m_refusal;
    bool m_refusalIsGeneral = false; // m_refusal came from RefuseUnlessSaid
    bool m_cancelled = false;        // the user cancelled: m_refusal is a neutral word
};

// The reasons many commands refuse with, worded once.
inline constexpr const char* kRefuseNothingSelected = "nothing is selected";
inline constexpr const char* kRefuseNoModelOpen = "no model is open";
inline constexpr const char* kRefuseNoGroupOpen = "no group is open";
inline constexpr const char* kRefuseNoChange = "changes nothing";
inline constexpr const char* kRefuseAxisMissing = "axis is missing";
inline constexpr const char* kRefuseNoFile = "no file was chosen";
inline constexpr const char* kRefuseNoWindow = "there is no main window";
// kRefuseNoModelOpen, with the way to open one when a selected node holds a
// model: "no model is open; open the selected one with Edit".
std::string WhyNoModelOpen(const QD_Env& env);

// A command that reads no arguments refuses any text given to it.
class QD_CMD : public QD_ICMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override;
};

// The snapshot pair and the undo and redo that the model and node edit
// families share. No class record of its own.
class QD_CMD_SnapshotEdit : public QD_CMD {
public:
    bool IsUndoable() const override { return true; }
    bool CountsTowardBackup() const override { return true; }
    // A step while the document shows another frame or open group only goes
    // back there; the command stays for the next step.
    bool Undo() override;
    bool Redo() override;
    bool StepDeferred() const override { return m_stepDeferred; }

    QD_DocumentState m_before; // destroyed after m_after
    QD_DocumentState m_after;
    bool m_stepDeferred = false;

protected:
    // A pending model edit becomes the open node's model (a Transform notice),
    // as every scene-graph step starts.
    void CommitPendingModelEdit();
    // The first run of a scene-graph step: unless its creator took the before
    // snapshot (a brush that already changed the document), commits a pending
    // model edit, snapshots and runs Execute. False when Execute failed.
    bool SnapshotAndExecute();
};

class QD_CMD_ModelEdit : public QD_CMD_SnapshotEdit {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Runs only with a shape node open. Takes the before snapshot and runs
    // Execute unless the creator took the snapshot and edited the layers
    // itself; false (state restored) when neither layer changed.
    bool Do() override;
};

class QD_CMD_NodeEdit : public QD_CMD_SnapshotEdit {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Commits a pending model edit, snapshots, runs Execute, snapshots.
    bool Do() override;
};

// No class record of its own: subclasses name QD_CMD_ModelEdit as parent.
class QD_CMD_BufferEdit : public QD_CMD_ModelEdit {
public:
    // The edited layer of the source into destination (which gets a new size
    // when the edit changes it); false when nothing changed.
    virtual bool Apply(const QD_Volume& source, QD_Volume& destination) = 0;

    // Applies to the selection layer when it holds voxels, else the base
    // layer, through the merge volume; a size change re-centres the edit
    // volume on the old one.
    bool Execute() override;

    // The argument of the colour-taking edits: a palette display position
    // (0 to 255), as the colour index shown there; an empty text gives the
    // current colour index. Any other text refuses the line.
    bool ParseColorIndex(const char* text, int* colour);

    int m_layer = 0; // 0 decide when executed, 1 base, 2 selection
};
