/*
 * Turns cursor strokes into cubes or balls of cells in the model editor's preview volume and shows
 * the next stamp while the cursor hovers. A press opens an edit, a drag stamps the surface cells
 * traced between two cursor positions, and the release commits. The same handlers serve a resize
 * gesture that opens no edit; m_dragging together with m_resizing tells the two apart.
 * UpdatePreview, bound as the preview builder on activation, reads that state to show the
 * accumulated stroke, rebuild a single stamp or clear the preview.
 */
#include "brushes/voxel_brush.h"

#include "base/keys.h"
#include "editor/editor_globals.h"
#include "editor/env.h"

#include <algorithm>
#include <cmath>

LRV_Vec3i MirrorFlags()
{
    const int* m = g_editorGlobals.m_bMirror;
    return LRV_Vec3i(m[0] != 0, m[1] != 0, m[2] != 0);
}

LRV_Vec3i AxisFlags()
{
    const int* a = g_editorGlobals.m_bAxis;
    return LRV_Vec3i(a[0] != 0, a[1] != 0, a[2] != 0);
}

QD_IntBox MirroredCells(const QD_IntBox& box, const LRV_Vec3i& mirror, const LRV_Vec3i& span, const LRV_Vec3i& size)
{
    QD_IntBox cells = box; // inclusive, as the fills take it
    for (int i = 0; i < 3; ++i) {
        if (mirror[i]) {
            cells.min[i] = std::min(cells.min[i], size[i] - 1 - box.max[i]);
            cells.max[i] = std::max(cells.max[i], size[i] - 1 - box.min[i]);
        }
        if (span[i]) {
            cells.min[i] = std::min(cells.min[i], 0);
            cells.max[i] = std::max(cells.max[i], size[i] - 1);
        }
    }
    return QD_IntBox::FromInclusive(cells);
}

// The two axes across the face get s cells around the hit cell; an even size reaches one cell
// further down than up, so size 4 covers -2..1. The axis of the face, face / 2, is then
// overwritten by the placement. An odd face number points to the positive side, an even one to the
// negative.
QD_IntBox QD_VoxelBrush::StampBox(const LRV_Vec3i& cell, int face, int size, int placement, int mode, bool cube)
{
    const int s = size, h = s / 2, a = face / 2, side = face % 2;
    QD_IntBox box;
    for (int i = 0; i < 3; ++i) {
        box.min[i] = cell[i] - h;
        box.max[i] = cell[i] + s - 1 - h;
    }
    int lo = 0, hi = 0;
    if (placement == 0) {
        lo = hi = mode == 1 ? (side ? 1 : -1) : 0;
    } else if (placement == 1 && cube) {
        // The box touches the face from one side. For size 3 on a positive face, attach mode gives
        // offsets 1..3 in front of it and the other modes give -2..0, the hit cell and two behind
        // it.
        if (mode == 1) {
            lo = side ? 1 : -s;
            hi = side ? s : -1;
        } else {
            lo = side ? -(s - 1) : 0;
            hi = side ? 0 : s - 1;
        }
    } else {
        // An odd size centres on a cell, the one in front of the face when attaching, else the hit
        // cell. An even size has no middle cell and centres on the face plane instead: size 4
        // gives -1..2 on a positive face and -2..1 on a negative one, two cells on each side.
        int shift = 0;
        if (s % 2 == 1)
            shift = mode == 1 ? (side ? 1 : -1) : 0;
        else
            shift = side ? 1 : 0;
        lo = -h + shift;
        hi = s - 1 - h + shift;
    }
    box.min[a] = cell[a] + lo;
    box.max[a] = cell[a] + hi;
    return box;
}

// Modes 1 and 3 write the current colour index, the other modes write 255. A face outside 0..5, as
// after a missed pick, writes nothing and returns 0.
int QD_VoxelBrush::Stamp(const LRV_Vec3i& cell, int face, const LRV_Vec3i& mirror, const LRV_Vec3i& span)
{
    if (face < 0 || face > 5)
        return 0;
    const QD_EditorGlobals& g = g_editorGlobals;
    const bool cube = g.m_bVoxCube != 0;
    QD_IntBox box = StampBox(cell, face, std::clamp(g.m_bVoxSize, 1, 64), g.m_bVoxVol, m_mode, cube);
    const int value = m_mode == 1 || m_mode == 3 ? g.m_colorIndex : 255;
    QD_ModelEditor& ed = Editor();
    // The mark needs the mirrored and spanned cells too, since the fill below writes there as well
    // as in the box.
    ed.MarkPreviewCells(MirroredCells(box, mirror, span, ed.m_previewVolume.size));
    QD_Volume& preview = ed.m_previewVolume;
    return cube ? preview.FillBox(box, mirror, span, value) : preview.FillSphereMirrored(box, mirror, span, value);
}

void QD_VoxelBrush::ResetPreviewVolume()
{
    Editor().ClearPreviewVolume();
}

void QD_VoxelBrush::SetBrushSize(int size)
{
    size = std::clamp(size, 1, 64);
    if (size == g_editorGlobals.m_bVoxSize)
        return;
    // Through the settings, so that the size slider and the key's callback follow.
    if (m_env)
        m_env->SetIntValue(&g_editorGlobals.m_bVoxSize, size);
    else
        g_editorGlobals.m_bVoxSize = size;
    RefreshHoverPreview();
}

void QD_VoxelBrush::StampStroke(const LRV_Vec2f& from, const LRV_Vec2f& to)
{
    TraceStrokeCells(from, to, m_cells, m_faces);
    const float s = float(std::clamp(g_editorGlobals.m_bVoxSize, 1, 64));
    const LRV_Vec3i mirror = MirrorFlags(), span = AxisFlags();
    int sum = 0;
    for (int i = 0; i < m_cells.Count(); ++i) {
        const LRV_Vec3i c = m_cells[i];
        const int f = m_faces[i];
        float d2 = 0;
        for (int k = 0; k < 3; ++k)
            d2 += float(c[k] - m_lastStamp[k]) * float(c[k] - m_lastStamp[k]);
        // Cells closer to the last stamp than an eighth of the size are skipped, which saves
        // nearly identical fills with large brushes. At size 16 the limit is 2 cells; at size 8 or
        // less only the same cell is skipped.
        if ((s * 0.125f) * (s * 0.125f) > d2)
            continue;
        m_lastStamp = c;
        if (m_strokeFace < 0)
            m_strokeFace = f;
        // One cell thick stamps keep to the face direction the stroke began on, so a stroke that
        // runs over an edge does not start a layer on the adjoining side.
        if (g_editorGlobals.m_bVoxVol == 0 && f != m_strokeFace)
            continue;
        sum += Stamp(c, f, mirror, span);
    }
    if (sum > 0) {
        m_stampCount += sum;
        RefreshPreviewRecord();
    }
}

// While a stroke runs, the volume holds all its stamps and must not be reset here. Resizing and
// hovering show one stamp only, so they zero the volume before each Stamp. Both pass no span
// flags, so the preview stays a single stamp, with its mirror images, even when the stroke itself
// would span an axis.
void QD_VoxelBrush::UpdatePreview()
{
    QD_ModelEditor& ed = Editor();
    if (ed.m_previewStale)
        return;
    bool armed = false;
    if (m_dragging && !m_resizing) {
        armed = m_stampCount > 0;
    } else if (m_dragging) {
        if (m_sizeHit.face >= 0) {
            ResetPreviewVolume();
            armed = Stamp(LRV_Vec3i(m_sizeHit.cell[0], m_sizeHit.cell[1], m_sizeHit.cell[2]), m_sizeHit.face,
                          MirrorFlags(), LRV_Vec3i(0, 0, 0)) > 0;
        }
    } else if (g_editorGlobals.m_bVoxSize > 1) {
        LRV_Vec2f p;
        QD_VoxelHit hit;
        if (MousePosition(p) && InFrame(p) && PickAt(p, hit) && hit.face >= 0) {
            ResetPreviewVolume();
            armed = Stamp(LRV_Vec3i(hit.cell[0], hit.cell[1], hit.cell[2]), hit.face, MirrorFlags(),
                          LRV_Vec3i(0, 0, 0)) > 0;
        }
    }
    if (armed) {
        ArmPreview(false);
        return;
    }
    SetPreviewCleared();
}

void QD_VoxelBrush::RefreshHoverPreview()
{
    if (!m_env)
        return;
    if (g_editorGlobals.m_bVoxSize < 2)
        ClearPreview();
    else
        RefreshPreviewRecord();
}

bool QD_VoxelBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging)
        return true;
    Redraw();
    m_dragging = true;
    ApplyModifierMode(mouse.modifiers);
    UpdateHoverCell();
    ShowCursorStatus();
    if (mouse.modifiers == (OS_MOD_CTRL | OS_MOD_ALT)) {
        // The cell picked at the press stays the centre of the whole resize, and its face plane is
        // what later cursor rays are intersected with.
        m_resizing = true;
        PickAt(mouse.position, m_sizeHit);
        if (m_sizeHit.face >= 0)
            FacePlane(LRV_Vec3i(m_sizeHit.cell[0], m_sizeHit.cell[1], m_sizeHit.cell[2]), m_sizeHit.face,
                      m_sizePlane);
        return true;
    }
    m_resizing = false;
    BeginEdit();
    // Far enough from the cells of the model that the first traced cell passes the distance test
    // whatever the brush size.
    m_lastStamp = LRV_Vec3i(-1024, -1024, -1024);
    m_strokeFace = -1;
    m_stampCount = 0;
    ClearPreview();
    // The volume may still hold the hover stamp, which would otherwise be committed along with the
    // stroke.
    ResetPreviewVolume();
    StampStroke(mouse.position, mouse.position);
    return true;
}

bool QD_VoxelBrush::OnLeftDrag(const OS_MouseState& mouse)
{
    if (!m_dragging)
        return true;
    if (!m_resizing) {
        StampStroke(mouse.previousPosition, mouse.position);
        ShowCursorStatus();
        return true;
    }
    if (m_sizeHit.face < 0)
        return true;
    LRV_Ray ray;
    LRV_Vec3f hit;
    // The negated comparison also turns away a NaN result, so the size stays as it was.
    if (!ModelRay(mouse.position, ray) || !(ray.IntersectPlane(m_sizePlane, hit) > 0))
        return true;
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = hit[i] - (float(m_sizeHit.cell[i]) + 0.5f);
    // Only the distance within the face plane counts; the hit lies on the face, half a cell from
    // the cell's centre.
    d[m_sizeHit.face / 2] = 0;
    // A cube measures by the larger offset and a ball by the straight distance, so the outline
    // follows the cursor. Offsets of 3 and 4 cells give size 8 for a cube and 10 for a ball. A
    // cursor at the centre gives 0, which SetBrushSize raises to 1.
    const float r = g_editorGlobals.m_bVoxCube ? std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])})
                                               : std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    SetBrushSize(int(std::ceil(2.0f * r)));
    return true;
}

bool QD_VoxelBrush::OnLeftUp(const OS_MouseState&)
{
    if (!m_dragging)
        return true;
    // A resize never called BeginEdit, so it must not reach CommitEdit.
    if (m_resizing)
        m_resizing = false;
    else
        CommitEdit();
    EndStroke();
    return true;
}

bool QD_VoxelBrush::OnMouseEnter(const OS_MouseState& mouse)
{
    if (!m_dragging && !Navigating()) {
        ApplyModifierMode(mouse.modifiers);
        RefreshHoverPreview();
    }
    UpdateHoverCell();
    ShowCursorStatus();
    return false;
}

bool QD_VoxelBrush::OnMouseMove(const OS_MouseState& mouse)
{
    if (m_dragging || Navigating())
        return true;
    ApplyModifierMode(mouse.modifiers);
    RefreshHoverPreview();
    return false;
}

bool QD_VoxelBrush::OnMouseLeave(const OS_MouseState& mouse)
{
    if (!m_dragging && !Navigating())
        ClearPreview();
    return QD_ModelEditorBrush::OnMouseLeave(mouse);
}

bool QD_VoxelBrush::OnKeyDown(const OS_KeyEvent& key)
{
    if (m_dragging || Navigating())
        return true;
    if (key.modifiers == 0 && key.keyCode == OS_KEY_MINUS) {
        SetBrushSize(g_editorGlobals.m_bVoxSize - 1);
        return true;
    }
    if (key.modifiers == 0 && key.keyCode == OS_KEY_PLUS) {
        SetBrushSize(g_editorGlobals.m_bVoxSize + 1);
        return true;
    }
    if (ApplyModifierMode(key.modifiers)) {
        RefreshHoverPreview();
        return true;
    }
    return false;
}

bool QD_VoxelBrush::OnKeyUp(const OS_KeyEvent& key)
{
    if (m_dragging || Navigating())
        return true;
    if (ApplyModifierMode(key.modifiers)) {
        RefreshHoverPreview();
        return true;
    }
    return false;
}

void QD_VoxelBrush::Activate(QD_Env* env)
{
    m_env = env;
    // The builder captures this, so the binding must not be called after the brush is destroyed.
    BindPreviewBuilder([this] { UpdatePreview(); });
    ActivateSculpt(env);
}

void QD_VoxelBrush::Deactivate()
{
    m_cells.SetCapacity(0);
    m_faces.SetCapacity(0);
    DeactivateSculpt();
}
