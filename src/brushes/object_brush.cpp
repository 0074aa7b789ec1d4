/*
 * Turns mouse presses, drags and releases into moves, quarter turns and selection changes of scene
 * nodes. A press goes through PressHandles, which resets the drag state and tries the manipulators
 * before the derived brush picks a node or starts a band; the outcome is kept in m_dragMode, on
 * which OnLeftDrag and OnLeftUp branch. Drag steps change the document directly, and the release
 * records their sum as one command. The global g_nodeDragActive hides the manipulators during a
 * free move and must return to 0 at the release.
 */
#include "brushes/object_brush.h"

#include <algorithm>

#include "brushes/gizmo_support.h"
#include "brushes/issue_command.h"
#include "commands/scene/node_edit.h"
#include "commands/scene/node_selection.h"
#include "commands/scene/transform_nodes.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/node_drag.h"
#include "platform/gl_matrix.h"
#include "render/scene_renderer.h"
#include "render/scene_view.h"
#include "scene/node.h"
#include "scene/node_pick.h"
#include "ui/window.h"

namespace {

const float kWorldBox[6] = {kWorldMin, kWorldMin, kWorldMin, kWorldMax, kWorldMax, kWorldMax};
const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr int kModifierKeys = OS_MOD_CTRL | OS_MOD_ALT | OS_MOD_SHIFT;

bool HasShift(const OS_MouseState& mouse) { return (mouse.modifiers & OS_MOD_SHIFT) != 0; }

QD_Transform Translation(const LRV_Vec3i& t)
{
    QD_Transform x;
    for (int i = 0; i < 3; ++i)
        x.t[i] = t[i];
    return x;
}

} // namespace

int SelectOpOfModifiers(int modifiers)
{
    const int mods = modifiers & kModifierKeys;
    return mods == OS_MOD_SHIFT ? 2 : mods == (OS_MOD_SHIFT | OS_MOD_ALT) ? 3 : 1;
}

LRV_Vec3i ClampIntoWorld(LRV_Vec3i o, const QD_IntBox& box)
{
    // Each limit is how far the box can travel before it meets the world's edge, computed in 64
    // bits so that the subtraction cannot overflow. A box spanning 10..19 allows -1010..981, so an
    // offset of 1200 becomes 981.
    for (int i = 0; i < 3; ++i) {
        const int64_t lower = int64_t(kWorldMin) - box.min[i];
        const int64_t upper = int64_t(kWorldMax) - box.max[i];
        o[i] = int(o[i] < lower ? lower : std::min<int64_t>(o[i], upper));
    }
    return o;
}

QD_ObjectBrush::QD_ObjectBrush() { m_outline.SetColour(1, 1, 1, 1); }

QD_ObjectBrush::~QD_ObjectBrush()
{
    m_rotateGizmo.m_batch.vertices.Free();
    m_outline.vertices.Free();
}

void QD_ObjectBrush::Redraw() const
{
    if (View())
        View()->SetNeedsDisplay();
}

bool QD_ObjectBrush::ViewPoint(const LRV_Vec2f& cursor, LRV_Vec2f& uv) const
{
    return CursorToView(View(), cursor, uv);
}

bool QD_ObjectBrush::WindowCursor(LRV_Vec2f& cursor) const
{
    const auto* window = View() ? dynamic_cast<const UI_OrvWindow*>(View()->window) : nullptr;
    if (!window || !window->mouse.hasPosition)
        return false;
    cursor = LRV_Vec2f(window->mouse.position[0], window->mouse.position[1]);
    return true;
}

// Leaves m_dragging and g_nodeDragActive as they are. A release must use the pending commands
// before calling this, and a press must set its mode, copy flag and box after it, or they are
// lost.
void QD_ObjectBrush::ResetDrag()
{
    m_dragMode = kIdle;
    m_copyMode = 0;
    m_selectOp = 0;
    m_pickedChild = -1;
    m_band.rect = LRV_Rect();
    std::fill(m_lastOffset, m_lastOffset + 3, 0);
    m_lastTurns = 0;
    m_dragBox = QD_IntBox();
    m_pendingTransform.reset();
    m_pendingAdd.reset();
}

QD_IntBox QD_ObjectBrush::SelectionBox() const
{
    return m_env ? m_env->m_document.m_selection.GetWorldSelectionBounds() : QD_IntBox();
}

// Placing follows the selection as it moves, but picking rewrites the picked handle and ring, so
// it must stay off during a drag, which relies on the choice made at the press.
void QD_ObjectBrush::UpdateGizmos(bool pick)
{
    const QD_IntBox b = SelectionBox();
    if (View() && b.IsValid() && g_nodeDragActive == 0) {
        const LRV_Vec3i c = b.GetCenter();
        const float centre[3] = {float(c[0]), float(c[1]), float(c[2])};
        m_translateGizmo.Place(View()->camera, centre, kIdentity);
        m_rotateGizmo.Place(View()->camera, centre, kIdentity);
        m_rotateGizmo.m_requestedRings = -1;
    } else {
        m_translateGizmo.m_visible = false;
        m_translateGizmo.m_dragging = false;
        m_translateGizmo.m_pickedKind = QD_TranslateGizmo::kNothing;
        m_translateGizmo.m_pickedAxis = -1;
        if (!m_rotateGizmo.m_dragging)
            m_rotateGizmo.m_visible = false;
    }
    if (!pick)
        return;
    // Cleared before the cursor is looked up, so that without a usable cursor position nothing
    // stays picked.
    m_translateGizmo.m_pickedKind = QD_TranslateGizmo::kNothing;
    m_translateGizmo.m_pickedAxis = -1;
    m_translateGizmo.m_dragging = false;
    m_rotateGizmo.m_pickedAxis = -1;
    std::fill(m_rotateGizmo.m_grabDirection, m_rotateGizmo.m_grabDirection + 3, 0.0f);
    LRV_Vec2f cursor, uv;
    if (!WindowCursor(cursor) || !ViewPoint(cursor, uv))
        return;
    // The move handles win where both overlap: the rings are tried only after a miss.
    if (!m_translateGizmo.Pick(uv))
        m_rotateGizmo.Pick(uv);
}

void QD_ObjectBrush::OnBeforeDraw() { UpdateGizmos(!m_dragging && !ViewNavigating(View())); }

bool QD_ObjectBrush::OnMouseMove(const OS_MouseState&)
{
    // The handles under the pointer light up: drawn over the scene's kept
    // picture.
    if (!m_dragging && !ViewNavigating(View()) && View())
        View()->SetNeedsOverlay();
    return true;
}

bool QD_ObjectBrush::PressHandles(const OS_MouseState& mouse)
{
    Redraw();
    m_dragging = true;
    ResetDrag();
    UpdateGizmos(true);
    if (m_translateGizmo.m_pickedKind != QD_TranslateGizmo::kNothing) {
        // SHIFT only arms the copy; BeginNodeEdit makes it at the first real change, so a SHIFT
        // click without movement adds no nodes.
        if (HasShift(mouse))
            m_copyMode = 1;
        // MoveTo clamps against this box, so it is taken before anything moves and then stays
        // fixed. Ring drags do not clamp and need none.
        m_dragBox = SelectionBox();
        m_dragMode = kHandle;
        m_translateGizmo.m_dragging = true;
        return true;
    }
    if (m_rotateGizmo.m_visible && m_rotateGizmo.m_pickedAxis >= 0) {
        if (HasShift(mouse))
            m_copyMode = 1;
        m_dragMode = kRing;
        m_rotateGizmo.m_dragging = true;
        return true;
    }
    return false;
}

int PickOpenGroupChild(QD_Env* env, const UI_SceneView* view, const LRV_Vec2f& cursor)
{
    if (!env || !view || !env->m_sceneRenderer)
        return -1;
    QD_NodePath open;
    open.path = env->m_document.m_path;
    QD_VoxelHit hit;
    const R_View camera = view->camera;
    env->m_sceneRenderer->PickChildNode(env->m_document.m_scene, open, view->frame, camera, cursor, hit, -1.0f);
    return hit.node;
}

int QD_ObjectBrush::PickChild(const LRV_Vec2f& cursor) const { return PickOpenGroupChild(m_env, View(), cursor); }

// Called at every changing step, but does its work once per drag. Copy mode goes from 1 to 2 when
// the copies are issued and falls back to 0 if that fails, so that the second block then prepares
// a transform of the originals.
void QD_ObjectBrush::BeginNodeEdit()
{
    QD_SceneDocument& doc = m_env->m_document;
    if (m_copyMode == 1) {
        m_copyMode = 2;
        QD_NodePath copies;
        copies.SetFromOpenGroup(doc.m_path, g_editorGlobals.m_bDragRef == 1 ? 1 : 0);
        m_pendingAdd = std::make_shared<QD_CMD_AddNodes>();
        m_pendingAdd->m_nodes = copies.selection;
        if (!IssueCommand(m_env, m_pendingAdd)) {
            // Without copies the drag moves the originals, and records it.
            m_pendingAdd.reset();
            m_copyMode = 0;
        }
    }
    // Mode 2 needs no transform command, because the add command records where the copies end up.
    // Otherwise the before state is saved ahead of the first change; saved later, it would already
    // contain part of the move.
    if (m_copyMode != 2 && !m_pendingTransform) {
        m_pendingTransform = std::make_shared<QD_CMD_TransformNodes>();
        doc.CommitEditor();
        doc.SaveState(m_pendingTransform->m_before);
    }
}

// o is the whole offset since the press, and the document already holds the previous one, so only
// the difference is applied: going from (3,0,0) to (5,0,0) translates by (2,0,0). Because the
// comparison follows the clamp, pushing on against the world's edge starts no edit.
bool QD_ObjectBrush::MoveTo(LRV_Vec3i o)
{
    o = ClampIntoWorld(o, m_dragBox);
    const LRV_Vec3i last(m_lastOffset[0], m_lastOffset[1], m_lastOffset[2]);
    if (o == last)
        return false;
    BeginNodeEdit();
    QD_SceneDocument& doc = m_env->m_document;
    doc.TransformNodes(doc.m_selection, Translation(o - last), m_copyMode == 2);
    for (int i = 0; i < 3; ++i)
        m_lastOffset[i] = o[i];
    return true;
}

bool QD_ObjectBrush::TurnTo(int axis, int turns)
{
    if (turns == m_lastTurns)
        return false;
    BeginNodeEdit();
    QD_SceneDocument& doc = m_env->m_document;
    // As in MoveTo, only the change in the total is applied: from 1 turn to 3 it adds 2. The box
    // is measured now, so it fits the nodes as they stand after BeginNodeEdit.
    const QD_Transform t = QD_Transform::TurnsAboutBox(axis, turns - m_lastTurns, SelectionBox());
    doc.TransformNodes(doc.m_selection, t, m_copyMode == 2);
    m_lastTurns = turns;
    return true;
}

bool QD_ObjectBrush::PickSurface(const LRV_Vec2f& cursor, int flags, QD_VoxelHit& hit) const
{
    if (!m_env || !m_env->m_sceneRenderer || !View())
        return false;
    QD_SceneDocument& doc = m_env->m_document;
    QD_NodePath open;
    open.path = doc.m_path;
    const R_View camera = View()->camera;
    if (m_env->m_sceneRenderer->PickVoxel(doc.m_scene, open, flags, View()->frame, camera, cursor, hit, -1.0f))
        return true;
    hit = QD_VoxelHit();
    return PickGroundVoxel(View()->frame, camera, cursor, hit, -1.0f);
}

LRV_Vec3i QD_ObjectBrush::DropOffset(const QD_VoxelHit& hit) const
{
    LRV_Vec3i o;
    // Centres the box, with half its extent rounded down: box 10..14 and cell 20 give 20 - 10 - 2
    // = 8, which lands it on 18..22.
    for (int i = 0; i < 3; ++i)
        o[i] = hit.cell[i] - m_dragBox.min[i] - (m_dragBox.max[i] - m_dragBox.min[i]) / 2;
    // On the face's axis one side of the box goes to the hit cell instead. For a maximum face it
    // is the min side, so box 0..3 at cell 7 moves to 7..10; for a minimum face it is the max
    // side, giving 4..7. Without a valid face the centring stands.
    if (hit.face >= 0 && hit.face < 6) {
        const int a = hit.face / 2;
        o[a] = hit.face % 2 ? hit.cell[a] - m_dragBox.min[a] : hit.cell[a] - m_dragBox.max[a];
    }
    return o;
}

void QD_ObjectBrush::FreeMove(const LRV_Vec2f& cursor)
{
    QD_VoxelHit hit;
    if (m_dragBox.IsEmpty() || !PickSurface(cursor, 7, hit))
        return;
    MoveTo(DropOffset(hit));
}

bool QD_ObjectBrush::OnLeftDrag(const OS_MouseState& mouse)
{
    if (!m_dragging || !m_env)
        return true;
    LRV_Vec2f uv;
    switch (m_dragMode) {
    case kHandle: {
        float v[3];
        if (!ViewPoint(mouse.position, uv) || !m_translateGizmo.Drag(uv, v))
            break;
        MoveTo(LRV_Vec3i(int(v[0]), int(v[1]), int(v[2])));
        break;
    }
    case kRing: {
        float axis[3], angle = 0, turn[9];
        if (!ViewPoint(mouse.position, uv) || !m_rotateGizmo.Drag(uv, axis, angle, turn, 90.0f))
            break;
        TurnTo(m_rotateGizmo.m_pickedAxis, int(angle) / 90);
        break;
    }
    case kRectangle:
        m_band.Extend(mouse.position);
        Redraw();
        break;
    case kFreeMove:
        FreeMove(mouse.position);
        break;
    default: break;
    }
    return true;
}

void FinishNodeSelection(QD_Env* env, const UI_SceneView* view, const LRV_Rect& band, int pickedChild, int selectOp)
{
    if (!env || !view)
        return;
    QD_SceneDocument& doc = env->m_document;
    const QD_GroupNode* group = doc.m_selection.GetOpenGroup();
    if (!group)
        return;
    const LRV_Rect& f = view->frame;
    // The band may run in any direction, so its corners are sorted before it is cut to the frame.
    // A band wholly outside the frame ends with a negative side and fails the size test below.
    LRV_Rect r{std::min(band.x0, band.x1), std::min(band.y0, band.y1), std::max(band.x0, band.x1),
               std::max(band.y0, band.y1)};
    r.x0 = std::max(r.x0, f.x0);
    r.y0 = std::max(r.y0, f.y0);
    r.x1 = std::min(r.x1, f.x1);
    r.y1 = std::min(r.y1, f.y1);
    QD_SceneDocument::NodeList list;
    if (std::min(r.Width(), r.Height()) > 3.0f && f.Width() > 0 && f.Height() > 0) {
        QD_NodePath open;
        open.path = doc.m_path;
        const R_View camera = view->camera;
        PickNodesInRect(open, list, camera, (r.x0 - f.x0) / f.Width(), (r.y0 - f.y0) / f.Height(),
                        (r.x1 - f.x0) / f.Width(), (r.y1 - f.y0) / f.Height());
    }
    // Serves a plain click and also a band that caught nothing. The index dates from the press, so
    // it is checked against the present child count.
    if (list.empty() && pickedChild >= 0 && pickedChild < group->GetChildCount())
        list.push_back(group->children[size_t(pickedChild)]);
    // Only replace acts on an empty list, by clearing the selection; adding or removing nothing
    // issues no command.
    if (selectOp == 1) {
        if (list.empty()) {
            IssueCommand(env, std::make_shared<QD_CMD_DeselectAllNodes>());
        } else {
            auto cmd = std::make_shared<QD_CMD_ReselectNodes>();
            cmd->m_nodes = list;
            IssueCommand(env, cmd);
        }
    } else if (selectOp == 2 && !list.empty()) {
        auto cmd = std::make_shared<QD_CMD_SelectNodes>();
        cmd->m_nodes = list;
        IssueCommand(env, cmd);
    } else if (selectOp == 3 && !list.empty()) {
        auto cmd = std::make_shared<QD_CMD_DeselectNodes>();
        cmd->m_nodes = list;
        IssueCommand(env, cmd);
    }
}

void QD_ObjectBrush::FinishSelection() { FinishNodeSelection(m_env, View(), m_band.rect, m_pickedChild, m_selectOp); }

bool QD_ObjectBrush::OnLeftUp(const OS_MouseState&)
{
    if (!m_dragging)
        return true;
    if (m_env) {
        const bool moved = m_lastOffset[0] != 0 || m_lastOffset[1] != 0 || m_lastOffset[2] != 0;
        switch (m_dragMode) {
        case kHandle:
        case kFreeMove:
        case kRing:
            // The add command was already issued during the drag; its after state is saved now so
            // that it holds the copies' final place.
            if (m_pendingAdd)
                m_env->m_document.SaveState(m_pendingAdd->m_after);
            // A drag that ends where it began issues nothing, even though a command was prepared.
            // Ring drags are judged by their turns, since they leave m_lastOffset at zero.
            if (m_pendingTransform && (m_dragMode == kRing ? m_lastTurns != 0 : moved))
                IssueCommand(m_env, m_pendingTransform);
            if (m_dragMode == kRing) {
                m_rotateGizmo.m_dragging = false;
            } else {
                m_translateGizmo.m_dragging = false;
                g_nodeDragActive = 0;
            }
            break;
        case kRectangle: FinishSelection(); break;
        default: break;
        }
    }
    ResetDrag();
    EndStroke();
    return true;
}

void DrawChildOutline(QD_Env* env, const UI_SceneView* view, int child, R_VertexBatch& outline)
{
    const QD_GroupNode* group = env ? env->m_document.m_selection.GetOpenGroup() : nullptr;
    if (group && child >= 0 && child < group->GetChildCount() && view) {
        QD_NodePath one;
        one.path = env->m_document.m_path;
        one.selection = {group->children[size_t(child)]};
        const QD_IntBox box = one.GetWorldSelectionBounds();
        if (box.IsValid()) {
            // Cells are centred on whole coordinates, so half a cell is added on each side: cells
            // 4..6 are drawn from 3.5 to 6.5.
            const float b[6] = {box.min[0] - 0.5f, box.min[1] - 0.5f, box.min[2] - 0.5f,
                                box.max[0] + 0.5f, box.max[1] + 0.5f, box.max[2] + 0.5f};
            outline.Clear();
            outline.mode = GL_LINES;
            outline.SetColour(200.0f / 255, 200.0f / 255, 200.0f / 255, 1);
            outline.AddBoxLines(b);
            // A copy, because fitting the depth range must not alter the view's own camera.
            R_View camera = view->camera;
            camera.FitDepthToBox(kWorldBox);
            DrawInCamera(camera, [&] {
                glLineWidth(1.5f);
                outline.Draw();
                glLineWidth(1);
            });
        }
    }
}

void QD_ObjectBrush::OnDraw(const LRV_Rect& rect, const R_View&)
{
    if (m_dragging)
        DrawChildOutline(m_env, View(), m_pickedChild, m_outline);
    m_translateGizmo.Draw(kWorldBox);
    if (m_rotateGizmo.m_visible) {
        R_View& camera = m_rotateGizmo.m_view;
        // The depth box is the world box shifted to the gizmo: at x 900 it spans -100..1900, which
        // leaves room for rings that reach past the world's edge.
        float box[6];
        for (int i = 0; i < 3; ++i) {
            box[i] = kWorldBox[i] + m_rotateGizmo.m_position[i];
            box[3 + i] = kWorldBox[3 + i] + m_rotateGizmo.m_position[i];
        }
        camera.FitDepthToBox(box);
        DrawInCamera(camera, [&] {
            // OpenGL applies the later call to the vertices first, so the rings are scaled about
            // their own centre and then moved. Swapped, the position would be scaled too.
            glTranslatef(m_rotateGizmo.m_position[0], m_rotateGizmo.m_position[1], m_rotateGizmo.m_position[2]);
            glScalef(m_rotateGizmo.m_scale, m_rotateGizmo.m_scale, m_rotateGizmo.m_scale);
            m_rotateGizmo.Draw();
        });
    }
    if (m_dragMode == kRectangle)
        m_band.Draw(rect);
}

void QD_ObjectBrush::Deactivate()
{
    m_band.batch.vertices.Free();
    m_outline.vertices.Free();
    QD_Brush::Deactivate();
}

bool QD_ObjectSelectBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging)
        return true;
    // Without an open group the press still counts as a drag, but its mode stays idle, so movement
    // does nothing until the release ends it.
    if (PressHandles(mouse) || !m_env || !m_env->m_document.m_selection.GetOpenGroup())
        return true;
    m_selectOp = SelectOpOfModifiers(mouse.modifiers);
    m_pickedChild = PickChild(mouse.position);
    m_band.Start(mouse.position);
    Redraw();
    m_dragMode = kRectangle;
    return true;
}

bool QD_ObjectMoveBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging)
        return true;
    if (PressHandles(mouse) || !m_env)
        return true;
    if (HasShift(mouse))
        m_copyMode = 1;
    m_selectOp = 1;
    m_pickedChild = PickChild(mouse.position);
    QD_SceneDocument& doc = m_env->m_document;
    const QD_GroupNode* group = doc.m_selection.GetOpenGroup();
    if (group && m_pickedChild >= 0 && m_pickedChild < group->GetChildCount()) {
        const std::shared_ptr<QD_XformNode> child = group->children[size_t(m_pickedChild)];
        // A node that is already selected keeps the rest of the selection, and the drag then moves
        // all of it.
        if (!child->selected) {
            auto cmd = std::make_shared<QD_CMD_ReselectNodes>();
            cmd->m_nodes = {child};
            IssueCommand(m_env, cmd);
        }
        // Measured after the reselection, since the box must enclose the nodes that will move.
        m_dragBox = SelectionBox();
        m_dragMode = kFreeMove;
        g_nodeDragActive = 1;
        return true;
    }
    if (!doc.m_selection.selection.empty())
        IssueCommand(m_env, std::make_shared<QD_CMD_DeselectAllNodes>());
    return true;
}
