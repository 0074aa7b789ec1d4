/*
 * Empties the editor part of an undo snapshot and compares the frame and path of two snapshots.
 */
#include "editor/document_state.h"

#include "scene/model.h"
#include "scene/node.h"

void QD_ModelEditorState::Reset()
{
    node.reset();
    model.reset();
    baseModel.reset();
    selectionModel.reset();
    transform = QD_Transform();
    pending = false;
    layersModel.reset();
    layersChangedBox = QD_IntBox();
}

bool QD_DocumentState::SameTarget(const QD_DocumentState& other) const
{
    // Paths compare by node address, not by content.
    return m_frame == other.m_frame && (this == &other || m_path == other.m_path);
}
