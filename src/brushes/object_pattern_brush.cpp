/*
 * Drops a new copy of a pattern at the press and lets the inherited free move carry it until the
 * release. Drop issues the add command, then turns and moves the new nodes, leaving the drag state
 * that the base brush's move and release expect. Keys turn the nodes while they are held, and the
 * resulting orientation serves later drops until the pattern changes.
 */
#include "brushes/object_pattern_brush.h"

#include <algorithm>

#include "base/keys.h"
#include "brushes/issue_command.h"
#include "commands/scene/node_create.h"
#include "editor/env.h"
#include "editor/model_editor.h"
#include "editor/node_drag.h"
#include "editor/pattern_list.h"
#include "scene/node.h"
#include "scene/node_path.h"

namespace {

// The rotation of x, with no translation.
QD_Transform RotationOf(const QD_Transform& x)
{
    QD_Transform r;
    std::copy(x.r, x.r + 9, r.r);
    return r;
}

} // namespace

QD_ObjectPatternBrush::QD_ObjectPatternBrush()
{
    // The reset waits for an Update call, which Drop and OnKeyDown make before they use the
    // orientation.
    m_patternNode.onUpdate = [this] { m_orientation = QD_Transform(); };
    m_patternNode.updateAtOnce = false;
}

// The callback captures this, so it must not outlive the brush.
QD_ObjectPatternBrush::~QD_ObjectPatternBrush() { m_patternNode.onUpdate = nullptr; }

bool QD_ObjectPatternBrush::Drop(const QD_VoxelHit& hit)
{
    QD_SceneDocument& doc = m_env->m_document;
    // Mode 2 keeps BeginNodeEdit from starting a transform command; the add command records the
    // final place at the release.
    m_copyMode = 2;
    m_pendingAdd = std::make_shared<QD_CMD_AddPattern>();
    m_patternNode.Update();
    if (!IssueCommand(m_env, m_pendingAdd)) {
        m_pendingAdd.reset();
        m_copyMode = 0;
        return false;
    }
    // Turned before the box is measured, because a turn changes the extents that the drop offset
    // depends on.
    doc.TransformNodes(doc.m_selection, RotationOf(m_orientation), false);
    m_dragBox = SelectionBox();
    const LRV_Vec3i o = ClampIntoWorld(DropOffset(hit), m_dragBox);
    QD_Transform move;
    for (int i = 0; i < 3; ++i) {
        move.t[i] = o[i];
        // m_dragBox predates this move, so the offset is stored as already applied: after (5,0,2),
        // MoveTo with (6,0,2) shifts by (1,0,0).
        m_lastOffset[i] = o[i];
    }
    doc.TransformNodes(doc.m_selection, move, false);
    m_dragMode = kFreeMove;
    g_nodeDragActive = 1;
    return true;
}

bool QD_ObjectPatternBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging)
        return true;
    if (PressHandles(mouse) || !m_env)
        return true;
    QD_VoxelHit hit;
    if (PickSurface(mouse.position, 3, hit))
        Drop(hit);
    return true;
}

bool QD_ObjectPatternBrush::OnKeyDown(const OS_KeyEvent& key)
{
    if (!m_env || m_dragMode != kFreeMove || key.modifiers != 0)
        return false;
    QD_SceneDocument& doc = m_env->m_document;
    if (doc.m_selection.selection.empty())
        return false;
    // Runs a pending reset now; left for the next Drop, it would wipe the orientation saved below.
    m_patternNode.Update();
    const QD_IntBox b = SelectionBox();
    QD_NodePath open;
    open.path = doc.m_path;
    const QD_Transform world = open.GetWorldTransform();
    auto placed = [&] {
        return QD_Transform::Multiply(world,
                                      QD_PackedTransform::ToTransform(doc.m_selection.selection.front()->transform));
    };
    QD_Transform t;
    switch (key.keyCode) {
    case OS_KEY_0: t = QD_Transform::QuarterTurnAboutBox(1, 1, b); break;
    case OS_KEY_9: t = QD_Transform::QuarterTurnAboutBox(0, 1, b); break;
    case OS_KEY_MINUS: t = QD_Transform::QuarterTurnAboutBox(2, -1, b); break;
    case OS_KEY_PLUS: t = QD_Transform::QuarterTurnAboutBox(2, 1, b); break;
    case OS_KEY_HOME: {
        const QD_Transform r = RotationOf(placed());
        QD_Transform back;
        // The transpose of a rotation is its inverse, so this undoes the node's whole turn.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                back.r[3 * row + col] = r.r[3 * col + row];
        t = QD_Transform::RecenterOnBox(back, b);
        break;
    }
    default: return false;
    }
    if (t == QD_Transform())
        return false;
    doc.TransformNodes(doc.m_selection, t, false);
    // Read back after the change, from the first selected node.
    m_orientation = placed();
    Redraw();
    return true;
}

void QD_ObjectPatternBrush::Activate(QD_Env* env)
{
    if (env && env->m_patterns) {
        // Linking marks the node; only a pattern change may reset the
        // orientation, which otherwise survives brush switches.
        const bool wasDirty = m_patternNode.dirty;
        env->m_patterns->m_changed.AddLink(&m_patternNode);
        m_patternNode.dirty = wasDirty;
    }
    QD_Brush::Activate(env);
}

void QD_ObjectPatternBrush::Deactivate()
{
    if (m_env && m_env->m_patterns)
        m_env->m_patterns->m_changed.RemoveLink(&m_patternNode);
    QD_ObjectBrush::Deactivate();
}
