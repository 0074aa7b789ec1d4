#pragma once

// The undo snapshot of the document: the frame, the open path, the selected
// flag and transform of every transform node reachable from the root, the
// model of every shape node, and the model editor's open node and layers.
// Holding the nodes and models keeps them alive, so a snapshot can put back
// the state of nodes since removed from the graph. It does not hold children
// lists, keyframes, names, hidden flags or layers; commands that change those
// restore them in their own undo bodies.

#include "scene/int_box.h"
#include "scene/transform.h"

#include <memory>
#include <vector>

class QD_XformNode;
class QD_ShapeNode;
class QD_ShapeModel;
class QD_Model;

struct QD_XformSnapshot {
    uint8_t selected = 0;
    QD_PackedTransform transform;
    std::shared_ptr<QD_XformNode> node;
};

struct QD_ShapeSnapshot {
    std::shared_ptr<QD_ShapeNode> node;
    std::shared_ptr<QD_ShapeModel> model;
};

struct QD_ModelEditorState {
    std::shared_ptr<QD_ShapeNode> node;
    std::shared_ptr<QD_ShapeModel> model;
    std::shared_ptr<QD_Model> baseModel;
    std::shared_ptr<QD_Model> selectionModel;
    QD_Transform transform; // world transform of the open model
    bool pending = false;   // an uncommitted edit existed
    // The model of the node the layers held but for the cells of the box
    // (edit cells), as the editor's own record says; null when not known.
    std::shared_ptr<QD_ShapeModel> layersModel;
    QD_IntBox layersChangedBox;

    // Releases the references; identity transform; not pending.
    void Reset();
};

struct QD_DocumentState {
    int32_t m_frame = -1; // -1: not taken
    std::vector<std::shared_ptr<QD_XformNode>> m_path;
    std::vector<QD_XformSnapshot> m_xforms; // indexed by the node numbers given while taking it
    std::vector<QD_ShapeSnapshot> m_models;
    QD_ModelEditorState m_editor;

    bool IsTaken() const { return m_frame >= 0; }
    // Same path (the same node objects in order, or the very same object)
    // and the same frame.
    bool SameTarget(const QD_DocumentState& other) const;
};
