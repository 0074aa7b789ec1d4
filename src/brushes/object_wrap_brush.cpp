/*
 * Turns a box dragged in whole cells into copies of the selection, or into a plain move. A scene
 * or selection change reaches m_cellNode, whose RecomputeCell sets the cell, the step and the
 * origin and puts the box back on one cell. Dragging a handle changes m_box, which feeds both the
 * preview and the commit through m_boxNode. OnBeforeDraw refreshes the grid and the manipulator,
 * and ENTER runs Commit through m_commitNode. Box corners stay at m_origin plus whole multiples of
 * m_step, so the divisions that count cells are exact.
 */
#include "brushes/object_wrap_brush.h"

#include <algorithm>

#include "base/text.h"
#include "brushes/gizmo_support.h"
#include "brushes/issue_command.h"
#include "brushes/object_brush.h"
#include "commands/scene/node_edit.h"
#include "commands/scene/selection_transforms.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/node_drag.h"
#include "platform/gl_matrix.h"
#include "render/scene_view.h"
#include "scene/node.h"
#include "scene/node_path.h"
#include "ui/window.h"

namespace {

// The step must not be 0. Division rounds towards zero: with origin 10 and step 4, a limit of
// -1000 gives -252, which maps back to -998. A limit on either side of the origin is therefore
// never overshot.
int ToCells(int value, int origin, int step) { return (value - origin) / step; }

} // namespace

QD_ObjectWrapBrush::QD_ObjectWrapBrush()
{
    m_cellNode.onUpdate = [this] { RecomputeCell(); };
    m_initNode.onUpdate = [this] { RecomputeCell(); };
    m_commitNode.onUpdate = [this] { Commit(); };
    m_previewNode.onUpdate = [this] { RebuildPreview(); };
    // Links run from cause to effect: a new cell affects the box, and the box affects both the
    // commit and the preview. A change that bypasses m_boxNode would leave those two out of date.
    m_cellNode.AddLink(&m_boxNode);
    m_initNode.AddLink(&m_boxNode);
    m_boxNode.AddLink(&m_commitNode);
    m_boxNode.AddLink(&m_previewNode);
}

QD_ObjectWrapBrush::~QD_ObjectWrapBrush()
{
    m_gridBatch.vertices.Free();
    m_outline.vertices.Free();
}

// A cell 20 wide and a box 60 wide give 3. The early return also keeps an empty cell out of the
// divisor.
LRV_Vec3i QD_ObjectWrapBrush::Counts() const
{
    LRV_Vec3i n(0, 0, 0);
    if (m_box.IsEmpty() || m_cellBox.IsEmpty())
        return n;
    for (int i = 0; i < 3; ++i)
        n[i] = (m_box.max[i] - m_box.min[i]) / (m_cellBox.max[i] - m_cellBox.min[i]);
    return n;
}

void QD_ObjectWrapBrush::ShowCounts() const
{
    const LRV_Vec3i n = Counts();
    ShowHint(FormatString("x.%-4d y.%-4d z.%-4d", n[0], n[1], n[2]));
}

// An equal box returns early, so nothing is marked dirty or redrawn for it. Callers may pass an
// empty box, which is how a lost selection clears the grid.
void QD_ObjectWrapBrush::SetBox(const QD_IntBox& box)
{
    if (box == m_box)
        return;
    m_box = box;
    m_boxNode.MarkDirty();
    ShowCounts();
    if (View())
        View()->SetNeedsDisplay();
}

// Derives everything that depends on the selection. A selection from 0 to 16 with spacing 4 gives
// a cell from 0 to 20 and a step of 20, so the second copy starts at 20 with a gap of 4 before it.
void QD_ObjectWrapBrush::RecomputeCell()
{
    QD_IntBox cell;
    if (m_env && !m_env->m_document.m_selection.selection.empty()) {
        cell = m_env->m_document.m_selection.GetWorldSelectionBounds();
        // Spacing goes only onto the maximum, so the cell's minimum stays the selection's own
        // corner and the first copy needs no shift. Settings outside 0 to 256 are clamped.
        if (cell.IsValid())
            for (int i = 0; i < 3; ++i)
                cell.max[i] += std::clamp(g_editorGlobals.m_bObjWrapSpace[i], 0, 256);
    }
    m_cellBox = cell;
    m_limitBox = QD_IntBox(LRV_Vec3i(kWorldMin, kWorldMin, kWorldMin), LRV_Vec3i(kWorldMax, kWorldMax, kWorldMax));
    std::fill(m_maxCells, m_maxCells + 3, 50);
    for (int i = 0; i < 3; ++i) {
        // Without a valid cell the step falls back to 1 and the origin to 0, which keeps ToCells
        // from dividing by 0.
        m_step[i] = cell.IsValid() ? cell.max[i] - cell.min[i] : 1;
        m_origin[i] = cell.IsValid() ? cell.min[i] : 0;
    }
    // This comes last and drops any box the user had dragged, since its size was counted in the
    // old step.
    SetBox(cell);
}

// Builds the lines in cell units, starting from the box's minimum; OnDraw scales them by m_step
// and moves them into place. An empty box leaves the batch cleared, so no old grid remains.
void QD_ObjectWrapBrush::RebuildPreview()
{
    m_gridBatch.Clear();
    m_gridBatch.mode = GL_LINES;
    m_gridBatch.SetColour(128.0f / 255, 128.0f / 255, 128.0f / 255, 1);
    if (m_box.IsEmpty() || m_cellBox.IsEmpty())
        return;
    const LRV_Vec3i n = Counts();
    // Each inner plane is a loop of 4 lines, or 8 vertices, and an axis with n cells has n - 1 of
    // them. A box of 3 by 2 by 1 cells needs 6 * 8 - 24 = 24 vertices for its 3 loops.
    m_gridBatch.vertices.Reserve(std::max((n[0] + n[2] + n[1]) * 8 - 24, 0));
    for (int a = 0; a < 3; ++a) {
        const int u = (a + 1) % 3, w = (a + 2) % 3;
        // Starts at 1 and stops before n[a], so the planes on the box's own faces are left out.
        for (int i = 1; i < n[a]; ++i) {
            LRV_Vec3f c[4];
            // The corners go round the rectangle: (0, 0), (n[u], 0), (n[u], n[w]), (0, n[w]). The
            // modulo in the next loop joins the last corner to the first.
            for (int k = 0; k < 4; ++k) {
                c[k][a] = float(i);
                c[k][u] = (k == 1 || k == 2) ? float(n[u]) : 0.0f;
                c[k][w] = k >= 2 ? float(n[w]) : 0.0f;
            }
            for (int k = 0; k < 4; ++k) {
                m_gridBatch.AddVertex(c[k]);
                m_gridBatch.AddVertex(c[(k + 1) % 4]);
            }
        }
    }
}

// Chooses between three outcomes: nothing when the box still equals the cell, a move when only its
// position differs, and otherwise a replacement of the selection by copies.
void QD_ObjectWrapBrush::Commit()
{
    if (!m_env || m_box.IsEmpty() || m_box == m_cellBox)
        return;
    // Equal extents on all three axes mean one cell that was shifted. A cell from 0 to 20 dragged
    // to 40 to 60 moves the selection by 40, which keeps the nodes themselves instead of copying
    // them.
    bool moved = true;
    for (int i = 0; i < 3; ++i)
        moved = moved && m_box.max[i] - m_box.min[i] == m_cellBox.max[i] - m_cellBox.min[i];
    if (moved) {
        auto move = std::make_shared<QD_CMD_MoveObjects>();
        for (int i = 0; i < 3; ++i)
            move->m_transform.t[i] = m_box.min[i] - m_cellBox.min[i];
        IssueCommand(m_env, move);
        return;
    }
    const QD_NodePath& selection = m_env->m_document.m_selection;
    // Copies start in the space of the selection's group, so each one is first given the group's
    // world transform.
    const QD_PackedTransform world = QD_PackedTransform::FromTransform(selection.GetWorldTransform());
    LRV_Vec3i n;
    for (int i = 0; i < 3; ++i)
        n[i] = (m_box.max[i] - m_box.min[i]) / m_step[i];
    const bool shallow = g_editorGlobals.m_bDragRef == 1;
    QD_SceneDocument::NodeList copies;
    for (int z = 0; z < n[2]; ++z) {
        for (int y = 0; y < n[1]; ++y) {
            // The cap counts nodes, not cells, and is tested again inside the cell. With 3 nodes
            // selected, 341 cells are filled completely and the next one gets a single node.
            for (int x = 0; x < n[0] && int(copies.size()) < kMaxCopies; ++x) {
                const int cell[3] = {x, y, z};
                for (const std::shared_ptr<QD_XformNode>& node : selection.selection) {
                    if (int(copies.size()) >= kMaxCopies)
                        break;
                    auto copy = NewXformNode();
                    if (shallow)
                        copy->CopyShallow(node);
                    else
                        copy->CopyFrom(node);
                    // With origin 0, step 20 and a box starting at -20, cell 2 is shifted by -20 +
                    // 40 = 20. The origin is subtracted because the nodes already stand there.
                    QD_PackedTransform place = world;
                    for (int i = 0; i < 3; ++i)
                        place.t[i] += m_box.min[i] + cell[i] * m_step[i] - m_origin[i];
                    // Into world space and onto its cell, keys included (the
                    // insertion takes them back into the group's space).
                    if (!IsIdentity(place)) {
                        copy->PreTransform(place);
                        if (copy->child)
                            copy->child->MarkBoundsDirty();
                    }
                    copies.push_back(copy);
                }
            }
        }
    }
    // The originals go away in the same command that adds the copies, so a cell at the old place
    // holds a copy and not a duplicate on top of the original.
    auto replace = std::make_shared<QD_CMD_RemoveAndAddNodes>();
    replace->m_removed = selection.selection;
    replace->m_added = copies;
    IssueCommand(m_env, replace);
}

// Brings the box and the preview up to date before placing the manipulator around them, then picks
// under the cursor if asked. The manipulator is hidden without a view or a valid box, and while
// g_nodeDragActive is not 0.
void QD_ObjectWrapBrush::UpdateGizmo(bool pick)
{
    m_previewNode.Update();
    m_boxNode.Update();
    if (View() && m_box.IsValid() && g_nodeDragActive == 0) {
        const float box[6] = {float(m_box.min[0]), float(m_box.min[1]), float(m_box.min[2]),
                              float(m_box.max[0]), float(m_box.max[1]), float(m_box.max[2])};
        m_gizmo.Place(View()->camera, box);
    } else {
        m_gizmo.Hide();
    }
    // The cursor position comes from the window, so a view in another window type gets no picking.
    const auto* window = View() ? dynamic_cast<const UI_OrvWindow*>(View()->window) : nullptr;
    LRV_Vec2f uv;
    if (pick && window && window->mouse.hasPosition &&
        CursorToView(View(), LRV_Vec2f(window->mouse.position[0], window->mouse.position[1]), uv))
        m_gizmo.Pick(uv);
}

// Picking stops during a drag, so the handle held at the press cannot change under the moving
// cursor.
void QD_ObjectWrapBrush::OnBeforeDraw() { UpdateGizmo(!m_dragging && !ViewNavigating(View())); }

bool QD_ObjectWrapBrush::OnMouseEnter(const OS_MouseState&)
{
    ShowCounts();
    return false;
}

// Only asks for a redraw; the handle under the cursor is picked in OnBeforeDraw.
bool QD_ObjectWrapBrush::OnMouseMove(const OS_MouseState&)
{
    if (!m_dragging && !ViewNavigating(View()) && View())
        View()->SetNeedsDisplay();
    return false;
}

// Clears what the last drag left, then decides what the press grabs. Without a handle and without
// an open group the mode stays kIdle, and the drag is still consumed until the release.
bool QD_ObjectWrapBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging)
        return true;
    if (View())
        View()->SetNeedsDisplay();
    m_dragging = true;
    m_symmetric = false;
    m_dragMode = kIdle;
    m_selectOp = 0;
    m_pickedChild = -1;
    m_band.rect = LRV_Rect();
    // Picks again at the press, because the pick from the last redraw may belong to an older
    // cursor position.
    UpdateGizmo(true);
    if (m_gizmo.m_pickedKind != 0) {
        m_boxNode.Update();
        m_pressBox = m_box;
        // Symmetric dragging needs SHIFT alone; together with CTRL or ALT it stays off.
        m_symmetric = (mouse.modifiers & (OS_MOD_CTRL | OS_MOD_ALT | OS_MOD_SHIFT)) == OS_MOD_SHIFT;
        m_dragMode = kHandle;
    } else if (m_env && m_env->m_document.m_selection.GetOpenGroup()) {
        m_selectOp = SelectOpOfModifiers(mouse.modifiers);
        m_pickedChild = PickOpenGroupChild(m_env, View(), mouse.position);
        m_band.Start(mouse.position);
        m_dragMode = kRectangle;
    }
    ShowCounts();
    return true;
}

bool QD_ObjectWrapBrush::OnLeftDrag(const OS_MouseState& mouse)
{
    if (!m_dragging)
        return true;
    if (m_dragMode == kHandle) {
        // Starts from the box at the press on every move, so the result depends only on the
        // current cursor and small moves do not add up.
        QD_IntBox cells, limit;
        for (int i = 0; i < 3; ++i) {
            cells.min[i] = ToCells(m_pressBox.min[i], m_origin[i], m_step[i]);
            cells.max[i] = ToCells(m_pressBox.max[i], m_origin[i], m_step[i]);
            limit.min[i] = ToCells(m_limitBox.min[i], m_origin[i], m_step[i]);
            limit.max[i] = ToCells(m_limitBox.max[i], m_origin[i], m_step[i]);
        }
        LRV_Vec2f uv;
        if (CursorToView(View(), mouse.position, uv) &&
            m_gizmo.Drag(uv, cells, limit, m_maxCells, m_symmetric, m_step)) {
            QD_IntBox box;
            for (int i = 0; i < 3; ++i) {
                box.min[i] = m_origin[i] + cells.min[i] * m_step[i];
                box.max[i] = m_origin[i] + cells.max[i] * m_step[i];
            }
            // A cursor that stays within the same cells leaves the box untouched, and the grid is
            // not marked for a rebuild.
            if (!(box == m_box)) {
                m_box = box;
                m_boxNode.MarkDirty();
                ShowCounts();
            }
        }
    } else if (m_dragMode == kRectangle) {
        m_band.Extend(mouse.position);
    }
    if (View())
        View()->SetNeedsDisplay();
    return true;
}

void QD_ObjectWrapBrush::EndDrag()
{
    m_symmetric = false;
    m_dragMode = kIdle;
    m_selectOp = 0;
    m_pickedChild = -1;
    m_band.rect = LRV_Rect();
}

bool QD_ObjectWrapBrush::OnLeftUp(const OS_MouseState&)
{
    if (!m_dragging)
        return true;
    // The selection has to be finished before EndDrag, which clears the rectangle, the picked
    // child and the operation used here.
    if (m_dragMode == kRectangle)
        FinishNodeSelection(m_env, View(), m_band.rect, m_pickedChild, m_selectOp);
    EndDrag();
    EndStroke();
    return true;
}

bool QD_ObjectWrapBrush::OnKeyDown(const OS_KeyEvent& key)
{
    if (m_dragging || ViewNavigating(View()))
        return true;
    // A held key or any modifier is passed on, so ENTER commits once per press.
    if (key.modifiers != 0 || key.repeat)
        return false;
    if (key.keyCode == OS_KEY_ESC) {
        SetBox(m_cellBox);
        return true;
    }
    // ENTER commits the wrap and is left to the hotkeys all the same: over
    // the scene view it always opens the command bar.
    if (key.keyCode == OS_KEY_ENTER) {
        m_commitNode.Update();
        return false;
    }
    return false;
}

void QD_ObjectWrapBrush::Activate(QD_Env* env)
{
    QD_Brush::Activate(env);
    if (m_env) {
        m_env->m_document.m_sceneChanged.AddLink(&m_cellNode);
        m_env->m_document.m_selectionChanged.AddLink(&m_cellNode);
        // The selection may have changed while the brush was inactive, so the cell is marked for a
        // new computation.
        m_cellNode.MarkDirty();
    }
    if (View())
        View()->SetNeedsDisplay();
}

void QD_ObjectWrapBrush::Deactivate()
{
    // The document holds pointers to this brush's node, so the links come off here, before the
    // base class lets go of the environment.
    if (m_env) {
        m_env->m_document.m_sceneChanged.RemoveLink(&m_cellNode);
        m_env->m_document.m_selectionChanged.RemoveLink(&m_cellNode);
    }
    m_band.batch.vertices.Free();
    m_outline.vertices.Free();
    m_gridBatch.vertices.Free();
    m_gizmo.Hide();
    QD_Brush::Deactivate();
}

void QD_ObjectWrapBrush::OnDraw(const LRV_Rect& rect, const R_View&)
{
    if (m_dragging)
        DrawChildOutline(m_env, View(), m_pickedChild, m_outline);
    if (View() && m_box.IsValid()) {
        const float world[6] = {kWorldMin, kWorldMin, kWorldMin, kWorldMax, kWorldMax, kWorldMax};
        R_View camera = View()->camera;
        // The depth range is fitted to the whole world instead of the box, and the grid is then
        // depth-tested against the models.
        camera.FitDepthToBox(world);
        DrawInCamera(camera, [&] {
            glEnable(GL_DEPTH_TEST);
            glTranslatef(float(m_box.min[0]), float(m_box.min[1]), float(m_box.min[2]));
            glScalef(float(m_step[0]), float(m_step[1]), float(m_step[2]));
            glLineWidth(1);
            m_gridBatch.Draw();
            glDisable(GL_DEPTH_TEST);
        });
    }
    m_gizmo.Draw(false);
    if (m_dragMode == kRectangle)
        m_band.Draw(rect);
}
