#pragma once

// The world-editor brushes edit the nodes of the open group instead of
// voxels. QD_ObjectBrush holds what they share: the move manipulator and the
// quarter-turn rings, both placed over the selection every frame; the
// selection rectangle; the live drag that moves or turns the selected nodes
// through the document while the button is held, with SHIFT duplicating the
// selection at the first movement; and the release that turns the finished
// drag into one undoable step (the transform command, or the add command of
// the copies). All positions are whole world cells inside the world limits
// (-1000 .. 1000 on every axis).
//
//   QD_ObjectSelectBrush ("obj", "msel"): a press off the handles starts a
//       click or rectangle selection (SHIFT adds, SHIFT+ALT removes).
//   QD_ObjectMoveBrush ("obj", "move"; also the temporary brush of CTRL
//       presses): a press on a node selects it alone if needed and drops it
//       across the surfaces under the cursor.

#include <memory>

#include "base/vec.h"
#include "brushes/object_rotate_gizmo.h"
#include "brushes/rubber_band.h"
#include "brushes/translate_gizmo.h"
#include "editor/brush.h"
#include "platform/vertex_batch.h"
#include "scene/int_box.h"

class QD_CMD_AddNodes;
class QD_Env;
struct QD_VoxelHit;
class UI_SceneView;

// Shared with the other world brushes.
// The world limits, -1000 .. 1000 on every axis.
constexpr int kWorldMin = -1000, kWorldMax = 1000;
// o clamped per axis so that box moved by o stays inside the world.
LRV_Vec3i ClampIntoWorld(LRV_Vec3i o, const QD_IntBox& box);
// 2 for exactly SHIFT, 3 for exactly SHIFT+ALT, else 1 (replace).
int SelectOpOfModifiers(int modifiers);
// The child of the open group under the cursor (window points), -1 for none.
int PickOpenGroupChild(QD_Env* env, const UI_SceneView* view, const LRV_Vec2f& cursor);
// The end of a click or rectangle selection: the children wholly inside the
// band (window points, a side over 3 points), else the picked child; then
// replace (1), add (2) or remove (3) through the selection commands.
void FinishNodeSelection(QD_Env* env, const UI_SceneView* view, const LRV_Rect& band, int pickedChild, int selectOp);
// The grey outline of the open group's child, its world box widened by 0.5.
void DrawChildOutline(QD_Env* env, const UI_SceneView* view, int child, R_VertexBatch& outline);
class QD_CMD_TransformNodes;

class QD_ObjectBrush : public QD_Brush {
public:
    // What m_dragMode holds.
    enum { kIdle = 0, kHandle = 1, kRing = 2, kRectangle = 3, kFreeMove = 4 };

    QD_ObjectBrush();
    ~QD_ObjectBrush() override;

    void OnBeforeDraw() override;
    void OnDraw(const LRV_Rect& rect, const R_View& view) override;
    bool OnMouseMove(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    void Deactivate() override;

    // Ends all drag state and drops both pending commands.
    void ResetDrag();
    // Before every drag step that changes the nodes: makes the copies (copy
    // mode 1) or the transform command that will record the move.
    void BeginNodeEdit();
    // Places both manipulators over the selection (hidden without one or
    // while nodes are dropped); with pick, lets them pick under the cursor.
    void UpdateGizmos(bool pick);

    // The running drag's translation becomes o (clamped into the world by
    // the box at the press); false when nothing changed.
    bool MoveTo(LRV_Vec3i o);
    // The running ring drag's quarter turns about axis become turns.
    bool TurnTo(int axis, int turns);
    // The world box of the selected nodes.
    QD_IntBox SelectionBox() const;
    // The translation that puts m_dragBox on a hit: centred on the hit cell,
    // flush against the hit face (not yet clamped into the world).
    LRV_Vec3i DropOffset(const QD_VoxelHit& hit) const;

    int m_dragMode = kIdle;
    int m_copyMode = 0; // 1 armed, 2 the dragged nodes are new
    int m_selectOp = 0; // 1 replace, 2 add, 3 remove
    int m_pickedChild = -1;
    std::shared_ptr<QD_CMD_TransformNodes> m_pendingTransform;
    std::shared_ptr<QD_CMD_AddNodes> m_pendingAdd;
    QD_TranslateGizmo m_translateGizmo;
    QD_RubberBand m_band; // window points: the press corner and the cursor
    QD_ObjectRotateGizmo m_rotateGizmo;
    R_VertexBatch m_outline;
    int m_lastOffset[3] = {0, 0, 0};
    int m_lastTurns = 0;
    QD_IntBox m_dragBox;

protected:
    // The press part shared by every world brush; false when the press is
    // left to the subclass (no handle or ring under the cursor).
    bool PressHandles(const OS_MouseState& mouse);
    // The child of the open group under the cursor, -1 for none.
    int PickChild(const LRV_Vec2f& cursor) const;
    // The cursor as 0..1 across the view's frame.
    bool ViewPoint(const LRV_Vec2f& cursor, LRV_Vec2f& uv) const;
    bool WindowCursor(LRV_Vec2f& cursor) const;
    void Redraw() const;
    // The surface under the cursor (scene voxels by the renderer's pick
    // flags, else the ground); false when neither is hit.
    bool PickSurface(const LRV_Vec2f& cursor, int flags, QD_VoxelHit& hit) const;
    void FreeMove(const LRV_Vec2f& cursor);
    void FinishSelection();
};

class QD_ObjectSelectBrush : public QD_ObjectBrush {
public:
    bool OnLeftDown(const OS_MouseState& mouse) override;
};

class QD_ObjectMoveBrush : public QD_ObjectBrush {
public:
    bool OnLeftDown(const OS_MouseState& mouse) override;
};
