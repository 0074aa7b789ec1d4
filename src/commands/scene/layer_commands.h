#pragma once

// Commands on the scene's layers (the list of 16 to 32 layers; an index
// argument is a position in that list). A command given no layer works on
// the document's current layer. None snapshots the document or counts toward
// the periodic backup.
//   "lay_sel"  QD_CMD_SetLayer         moves the selected nodes to the layer
//                                      (undoable)
//   "lay_vis"  QD_CMD_ToggleLayer      index and mode: 0 hide, 1 show,
//                                      2 toggle, -1 only the current layer
//                                      shown, -2 every layer shown. Not
//                                      undoable; a change marks the document
//                                      modified, since files keep the flag.
//   "lay_name" QD_CMD_LayerName        index and quoted name, trimmed and
//                                      cut to 64 characters (undoable)
//   "lay_sort" QD_CMD_SortLayersByName the list sorted by name, byte order,
//                                      equal names keeping their order; the
//                                      layers keep their index fields
//                                      (undoable)
//   "lay_col"  QD_CMD_LayerColor       index and colour, alpha 255
//                                      (undoable; a run on one layer merges,
//                                      and vanishes when it ends where it
//                                      began)
// The layer list view builds QD_CMD_SetLayer and QD_CMD_ToggleLayer, the
// settings "lay_name" and "lay_col" build QD_CMD_LayerName and
// QD_CMD_LayerColor, all with their fields set and no argument text.

#include "base/vec.h"
#include "editor/command_bases.h"
#include "editor/scene_document.h"

#include <memory>
#include <string>
#include <vector>

struct QD_Layer;

class QD_CMD_SetLayer : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool IsUndoable() const override { return true; }
    void UndoImpl() override;
    void RedoImpl() override;
    bool Execute() override;
    // The index must name a layer of the list.
    bool ParseArgs(const char* args) override;

    struct Change {
        std::shared_ptr<QD_XformNode> node;
        std::shared_ptr<QD_Layer> previous;
    };
    std::vector<Change> m_changes;
    std::shared_ptr<QD_Layer> m_layer;
};

class QD_CMD_ToggleLayer : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
    // Index and mode required; an index outside the list means the current layer.
    bool ParseArgs(const char* args) override;

    std::shared_ptr<QD_Layer> m_layer;
    int m_mode = 0;
};

class QD_CMD_LayerName : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool IsUndoable() const override { return true; }
    void UndoImpl() override { Exchange(); }
    void RedoImpl() override { Exchange(); }
    bool Execute() override;
    bool ParseArgs(const char* args) override;

    std::shared_ptr<QD_Layer> m_layer;
    std::string m_name; // after Execute: the name the layer had

private:
    void Exchange();
};

class QD_CMD_SortLayersByName : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool IsUndoable() const override { return true; }
    void UndoImpl() override { Exchange(); }
    void RedoImpl() override { Exchange(); }
    // False when the list already is in order.
    bool Execute() override;

    std::vector<std::shared_ptr<QD_Layer>> m_layers; // after Execute: the previous order

private:
    void Exchange();
};

class QD_CMD_LayerColor : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool IsUndoable() const override { return true; }
    bool HasEffect() const override { return !(m_oldColour == m_newColour); }
    // Takes the colour of a newer colour command on the same layer.
    bool TryMerge(const std::shared_ptr<LRV_Command>& newer) override;
    void UndoImpl() override;
    void RedoImpl() override;
    bool Execute() override;
    // Index and colour required.
    bool ParseArgs(const char* args) override;

    std::shared_ptr<QD_Layer> m_layer;
    LRV_RGBA8 m_oldColour{0, 0, 0, 0};
    LRV_RGBA8 m_newColour{0, 0, 0, 0};
};

// The settings "lay_name" and "lay_col": commands for the current layer with
// the value set (no argument text).
std::shared_ptr<LRV_Command> MakeLayerNameCommand(const std::string& name);
std::shared_ptr<LRV_Command> MakeLayerColorCommand(const LRV_RGBA8& colour);
