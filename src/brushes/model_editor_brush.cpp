/*
 * Gives the model editor's brushes their picking, hover outline and stroke tracing. Cursor points
 * become rays in model space, where voxels are unit cubes at integer coordinates, and the rays are
 * tested against the edited model. The hovered cell is refreshed on activation, mouse entry, ticks
 * and before drawing, and a redraw is requested only when it changed. Strokes are turned into
 * pixels first and then picked pixel by pixel.
 */
#include "brushes/model_editor_brush.h"

#include "brushes/gizmo_support.h"
#include "editor/env.h"
#include "platform/gl_matrix.h"
#include "render/scene_view.h"
#include "scene/grid_line.h"
#include "scene/node_path.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "ui/window.h"

#include <cmath>
#include <cstdio>

namespace {

// Face numbers are axis * 2, plus 1 for the positive side, so face / 2 is the axis and face % 2
// the side.
const LRV_Vec3i kFaceOffsets[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

// The four corners of each face, in drawing order.
const int kFaceCorners[6][4][3] = {
    {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
    {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
    {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
};

// Rounds down where plain division rounds towards zero: -1 gives -1, not 0, so the "no face" value
// does not turn into axis 0.
int FloorDiv2(int v)
{
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

} // namespace

LRV_Vec3i FaceOffset(int face)
{
    return face >= 0 && face < 6 ? kFaceOffsets[face] : LRV_Vec3i(0, 0, 0);
}

// Plane as normal and distance, with n . p + plane[3] = 0 on the face. For a cell at x = 4, face 1
// gives (1, 0, 0, -5) and face 0 gives (-1, 0, 0, 4). The face must be in 0..5.
void FacePlane(const LRV_Vec3i& cell, int face, float plane[4])
{
    const LRV_Vec3i n = FaceOffset(face);
    const int axis = face / 2;
    for (int i = 0; i < 3; ++i)
        plane[i] = float(n[i]);
    plane[3] = -float(cell[axis] + face % 2) * float(n[axis]);
}

QD_ModelEditor& QD_ModelEditorBrush::Editor() const
{
    return m_env->m_modelEditor;
}

QD_Transform QD_ModelEditorBrush::ModelTransform() const
{
    QD_NodePath path;
    path.path = m_env->m_document.m_path;
    return QD_Transform::Multiply(path.GetWorldTransform(), m_env->m_modelEditor.GetTransform());
}

bool QD_ModelEditorBrush::Navigating() const { return ViewNavigating(View()); }

bool QD_ModelEditorBrush::ViewPoint(const LRV_Vec2f& cursor, LRV_Vec2f& uv) const
{
    return CursorToView(View(), cursor, uv);
}

// False without an environment, a view or a usable frame, and ray is then left untouched.
// ViewPoint covers the null view, so the camera is read only after it succeeded.
bool QD_ModelEditorBrush::ModelRay(const LRV_Vec2f& cursor, LRV_Ray& ray) const
{
    LRV_Vec2f uv;
    if (!m_env || !ViewPoint(cursor, uv))
        return false;
    LRV_Ray world;
    View()->camera.GetRay(world, uv);
    ray = QD_Transform::ApplyToRay(QD_Transform::Inverse(ModelTransform()), world);
    return true;
}

bool QD_ModelEditorBrush::PickAt(const LRV_Vec2f& cursor, QD_VoxelHit& hit) const
{
    // Cleared first, so a failed pick does not leave the caller with an earlier hit.
    hit = QD_VoxelHit();
    LRV_Ray ray;
    return ModelRay(cursor, ray) && m_env->m_modelEditor.PickVoxel(ray, hit);
}

const OS_MouseState* QD_ModelEditorBrush::WindowMouse() const
{
    // Null when there is no view or its window is of another type; callers have to check.
    const auto* window = View() ? dynamic_cast<const UI_OrvWindow*>(View()->window) : nullptr;
    return window ? &window->mouse : nullptr;
}

bool QD_ModelEditorBrush::MousePosition(LRV_Vec2f& out) const
{
    const OS_MouseState* mouse = WindowMouse();
    if (!mouse || !mouse->hasPosition)
        return false;
    out = LRV_Vec2f(mouse->position[0], mouse->position[1]);
    return true;
}

// Borders count as inside. The view is not checked here, so callers must have one.
bool QD_ModelEditorBrush::InFrame(const LRV_Vec2f& p) const
{
    const LRV_Rect& f = View()->frame;
    return p[0] >= f.x0 && p[0] <= f.x1 && p[1] >= f.y0 && p[1] <= f.y1;
}

void QD_ModelEditorBrush::Redraw() const
{
    if (View())
        View()->SetNeedsDisplay();
}

void QD_ModelEditorBrush::RedrawMarks() const
{
    if (View())
        View()->SetNeedsOverlay();
}

void QD_ModelEditorBrush::Activate(QD_Env* env)
{
    // Must come first: UpdateHoverCell does nothing without an environment.
    m_env = env;
    Redraw();
    ResetHover();
    UpdateHoverCell();
}

void QD_ModelEditorBrush::Deactivate()
{
    ResetHover();
    QD_Brush::Deactivate();
}

void QD_ModelEditorBrush::OnTick(double, double)
{
    UpdateHoverCell();
}

void QD_ModelEditorBrush::OnBeforeDraw()
{
    // After the layout of this frame: a view that moved or changed size has
    // another cell under the pointer, shown in this frame.
    UpdateHoverCell();
}

bool QD_ModelEditorBrush::OnMouseEnter(const OS_MouseState&)
{
    UpdateHoverCell();
    // Shown explicitly, because UpdateHoverCell writes the readout only when the hovered cell
    // changed, and leaving the view had replaced the text.
    ShowCursorStatus();
    return false;
}

bool QD_ModelEditorBrush::OnMouseLeave(const OS_MouseState&)
{
    ResetHover();
    ShowHint("console");
    return false;
}

void QD_ModelEditorBrush::ResetHover()
{
    if (m_hoverFace != -1)
        RedrawMarks();
    m_hoverColor = 0;
    m_hoverFace = -1;
    m_hoverCell = LRV_Vec3i(-1, -1, -1);
}

void QD_ModelEditorBrush::UpdateHoverCell()
{
    if (!View() || !m_env)
        return;
    LRV_Vec2f p;
    QD_VoxelHit hit;
    int face = -1, colour = 0;
    LRV_Vec3i cell(-1, -1, -1);
    if (MousePosition(p) && InFrame(p) && PickAt(p, hit) && hit.face >= 0) {
        face = hit.face;
        colour = hit.colour;
        cell = LRV_Vec3i(hit.cell[0], hit.cell[1], hit.cell[2]);
    }
    // Colour is compared as well, so an edit under a resting pointer refreshes the readout. With
    // no hit the face is -1 and the cell (-1, -1, -1), the same values ResetHover stores.
    if (face != m_hoverFace || !(cell == m_hoverCell) || colour != m_hoverColor) {
        m_hoverFace = face;
        m_hoverCell = cell;
        m_hoverColor = colour;
        RedrawMarks();
        // The readout follows the pointer from cell to cell (a stroke shows
        // its own words).
        if (!m_dragging && MousePosition(p) && InFrame(p))
            ShowCursorStatus();
    }
}

void QD_ModelEditorBrush::ShowCursorStatus() const
{
    if (m_hoverFace < 0) {
        ShowHint("x:-   y:-   z:-   i:-");
        return;
    }
    int entry = 0;
    const QD_Scene* scene = m_env ? m_env->m_document.m_scene.get() : nullptr;
    // Both palette arrays must cover the index; otherwise the entry shown stays 0.
    if (scene && scene->palette && m_hoverColor >= 0 && size_t(m_hoverColor) < scene->palette->inverseMap.size() &&
        size_t(m_hoverColor) < scene->palette->colours.size())
        entry = scene->palette->inverseMap[size_t(m_hoverColor)];
    char text[96];
    std::snprintf(text, sizeof text, "x:%-3d y:%-3d z:%-3d i:%-3d", m_hoverCell[0], m_hoverCell[1], m_hoverCell[2],
                  entry);
    ShowHint(text);
}

void QD_ModelEditorBrush::OnDraw(const LRV_Rect&, const R_View& view)
{
    if (m_hoverFace < 0 || m_hoverFace > 5 || !m_env || !View())
        return;
    // The outline is left out while one of the view's hoverPart entries is set.
    if (View()->hoverPart[0] || View()->hoverPart[1] || View()->hoverPart[2])
        return;
    DrawInCamera(view, [&] {
        R_MultMatrix(GL_MODELVIEW, QD_Transform::ToMatrix4(ModelTransform()));
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        glBegin(GL_QUADS);
        for (const auto& corner : kFaceCorners[m_hoverFace])
            glVertex3f(float(m_hoverCell[0] + corner[0]), float(m_hoverCell[1] + corner[1]),
                       float(m_hoverCell[2] + corner[2]));
        glEnd();
    });
}

bool QD_ModelEditorBrush::SegmentPixels(const LRV_Vec2f& a, const LRV_Vec2f& b, LRV_Array<LRV_Vec2i>& pixels) const
{
    pixels.Resize(0);
    if (!View())
        return false;
    LRV_Vec2i p0(int(std::floor(a[0])), int(std::floor(a[1])));
    LRV_Vec2i p1(int(std::floor(b[0])), int(std::floor(b[1])));
    const LRV_Rect& f = View()->frame;
    const float rect[4] = {f.x0, f.y0, f.x1, f.y1};
    // Clipping comes before rasterizing, so the pixel count is bounded by the frame however far
    // the pointer travelled outside it.
    if (!ClipSegment2D(rect, p0, p1))
        return false;
    RasterizeLine2D(p0, p1, pixels);
    return pixels.Count() > 0;
}

// Joins the hits along the stroke into runs, from s to e on face rf, and rasterizes each run in 3D
// to close gaps between neighbouring pixels. cells and faces stay parallel; both are empty when
// the stroke misses the frame.
void QD_ModelEditorBrush::TraceStrokeCells(const LRV_Vec2f& a, const LRV_Vec2f& b, LRV_Array<LRV_Vec3i>& cells,
                                           LRV_Array<uint8_t>& faces) const
{
    cells.Resize(0);
    faces.Resize(0);
    LRV_Array<LRV_Vec2i> pixels;
    if (!m_env || !SegmentPixels(a, b, pixels))
        return;
    const QD_ModelEditor& ed = m_env->m_modelEditor;
    LRV_Vec3i s, e;
    int rf = -1, ra = -1;
    LRV_Array<LRV_Vec3i> line;
    const int n = pixels.Count();
    // One extra round with f = -1 flushes the last run.
    for (int i = 0; i <= n; ++i) {
        LRV_Vec3i c(0, 0, 0);
        int f = -1;
        if (i < n) {
            QD_VoxelHit hit;
            if (PickAt(LRV_Vec2f(float(pixels[i][0]) + 0.5f, float(pixels[i][1]) + 0.5f), hit) && hit.face >= 0) {
                c = LRV_Vec3i(hit.cell[0], hit.cell[1], hit.cell[2]);
                f = hit.face;
            }
        }
        if (rf == -1) {
            s = e = c;
            rf = f;
            ra = FloorDiv2(rf);
            continue;
        }
        // A hit in the same layer along the run's face axis extends the run. If its face differs,
        // the run still ends at this cell and a new one starts there, so the cell can be listed
        // twice with different faces.
        if (f != -1 && c[ra] == e[ra]) {
            e = c;
            if (f == rf)
                continue;
        }
        line.Resize(0);
        RasterizeLine3D(s, e, line);
        for (int k = 0; k < line.Count(); ++k) {
            const LRV_Vec3i& q = line[k];
            const bool outside = !ed.m_base.Contains(q);
            // Drops empty cells that the line crossed between hits: hits at x = 3 and x = 6 over a
            // gap keep only 3 and 6. Cells outside the base volume, such as floor cells, are kept
            // and are never passed to Get.
            if (outside || (!ed.m_selection.isEmpty && ed.m_selection.Get(q)) || (!ed.m_base.isEmpty && ed.m_base.Get(q))) {
                cells.Push(q);
                faces.Push(uint8_t(rf));
            }
        }
        s = e = c;
        rf = f;
        ra = FloorDiv2(rf);
    }
}

// Searches from both ends of the stroke for a pixel that hits, so misses in the middle do not
// matter. A single hit yields the same cell twice. first may already be written when the result is
// false.
bool QD_ModelEditorBrush::PickSegmentEnds(const LRV_Vec2f& a, const LRV_Vec2f& b, bool inFront, LRV_Vec3i& first,
                                          LRV_Vec3i& last) const
{
    LRV_Array<LRV_Vec2i> pixels;
    if (!m_env || !SegmentPixels(a, b, pixels))
        return false;
    // Picks go through the middle of a pixel, since its integer coordinates name a corner.
    const auto centre = [](const LRV_Vec2i& p) { return LRV_Vec2f(float(p[0]) + 0.5f, float(p[1]) + 0.5f); };
    QD_VoxelHit hit;
    int i = 0;
    for (; i < pixels.Count(); ++i)
        if (PickAt(centre(pixels[i]), hit))
            break;
    if (i == pixels.Count() || hit.face < 0)
        return false;
    first = LRV_Vec3i(hit.cell[0], hit.cell[1], hit.cell[2]);
    if (inFront)
        first = first + FaceOffset(hit.face);
    for (int k = pixels.Count(); k-- > 0;) {
        if (!PickAt(centre(pixels[k]), hit))
            continue;
        const LRV_Vec3i c(hit.cell[0], hit.cell[1], hit.cell[2]);
        // Without inFront the end must be a cell of the volume itself, so floor and wall hits are
        // passed over and the search goes on towards the start.
        if (!inFront && !m_env->m_modelEditor.m_base.Contains(c))
            continue;
        if (hit.face < 0)
            return false;
        last = inFront ? c + FaceOffset(hit.face) : c;
        return true;
    }
    // Reached when every hit was passed over that way.
    return false;
}
