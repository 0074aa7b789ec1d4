/*
 * Turns a press on a voxel face into a region of cells, and a drag along that face's normal into a
 * depth. The press collects the region, projects its footprint into the mask channel of the face
 * axis and applies one layer. A drag then only recomputes an inclusive box, which UpdatePreview
 * writes into the other two channels. The footprint has to be in place before the box is applied,
 * because later previews leave its channel alone. The release commits the stroke.
 */
#include "brushes/face_brush.h"

#include "brushes/line_brush.h"
#include "brushes/voxel_brush.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/scene_view.h"
#include "scene/int_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A texel is one uint32_t seen as four bytes, with channel c in byte c. A vector that is too small
// is replaced by an all-zero one, so the pointer is good only until the vector is next resized.
uint8_t* MaskBytes(std::vector<uint32_t>& masks)
{
    if (masks.size() < size_t(QD_ModelEditor::kPlaneTexels))
        masks.assign(QD_ModelEditor::kPlaneTexels, 0);
    return reinterpret_cast<uint8_t*>(masks.data());
}

void ClearChannel(std::vector<uint32_t>& masks, int c)
{
    uint8_t* bytes = MaskBytes(masks);
    for (int i = 0; i < QD_ModelEditor::kPlaneTexels; ++i)
        bytes[i * 4 + c] = 0;
}

// The row is axis (c + 2) % 3 and the column axis (c + 1) % 3, in rows of 256. For c = 0, cell (5,
// 7, 2) gives 2 * 256 + 7 = 519. Both coordinates must lie in 0..255, which the caller checks.
int PlaneTexel(int c, const LRV_Vec3i& cell)
{
    return cell[(c + 2) % 3] * 256 + cell[(c + 1) % 3];
}

} // namespace

void FillPlaneMaskRect(std::vector<uint32_t>& masks, int c, const QD_IntBox& box, int value)
{
    uint8_t* bytes = MaskBytes(masks);
    const int u = (c + 1) % 3, k = (c + 2) % 3;
    // The rectangle is cut to 0..255 on both axes, so a box reaching outside the plane writes only
    // its inner part and an inverted box writes nothing.
    for (int kk = std::max(box.min[k], 0); kk <= std::min(box.max[k], 255); ++kk)
        for (int uu = std::max(box.min[u], 0); uu <= std::min(box.max[u], 255); ++uu)
            bytes[(kk * 256 + uu) * 4 + c] = uint8_t(value);
}

void QD_FaceBrush::ShowLayer(int layers) const
{
    char text[32];
    std::snprintf(text, sizeof text, "layer:%d", layers);
    ShowHint(text);
}

// On failure m_face is -1, the value OnLeftDrag tests to ignore the rest of the stroke. On success
// the region, its bounds and the two axis-flag results are set for ComputeBox and ProjectRegion.
bool QD_FaceBrush::PickFaceRegion(const LRV_Vec2f& cursor)
{
    m_region.Resize(0);
    QD_ModelEditor& ed = Editor();
    const QD_EditorGlobals& g = g_editorGlobals;
    LRV_Ray ray;
    QD_VoxelHit hit;
    if (!ModelRay(cursor, ray) || !ed.PickVoxel(ray, hit) || hit.face < 0)
        return false;
    m_face = hit.face;
    m_axis = m_face / 2;
    const LRV_Vec3i cell(hit.cell[0], hit.cell[1], hit.cell[2]);
    float plane[4];
    FacePlane(cell, m_face, plane);
    if (!(ray.IntersectPlane(plane, m_pressPoint) > 0)) {
        m_face = -1;
        return false;
    }
    // A hit cell inside the base volume is a voxel; one outside it stands for the floor or a wall,
    // which only mode 1 can build on.
    if (ed.m_base.Contains(cell)) {
        if (hit.layer != QD_VoxelHit::kBase && hit.layer != QD_VoxelHit::kSelection) {
            m_face = -1;
            return false;
        }
        const bool selected = hit.layer == QD_VoxelHit::kSelection;
        const QD_Volume& layer = selected ? ed.m_selection : ed.m_base;
        const QD_Volume& other = selected ? ed.m_base : ed.m_selection;
        layer.SelectFaceRegion(other, ed.m_mergeVolume, m_region, g.m_bFace4 != 0, g.m_bFaceCol != 0, m_face, cell);
        // Modes 1 and 3 keep the colour collected with each cell unless m_bFacePal asks for the
        // current index; the other modes write 255.
        for (QD_RegionCell& r : m_region) {
            if (m_mode != 1 && m_mode != 3)
                r.colour = 255;
            else if (g.m_bFacePal)
                r.colour = g.m_colorIndex;
        }
    } else {
        if (m_mode != 1) {
            m_face = -1;
            return false;
        }
        // The hit cell lies just outside the volume, so it is clamped to the nearest cell inside:
        // y = -1 becomes 0. The inner max keeps the upper bound from falling below the lower one
        // for a size of 0.
        LRV_Vec3i seed;
        for (int i = 0; i < 3; ++i)
            seed[i] = std::clamp(cell[i], 0, std::max(ed.m_size[i] - 1, 0));
        ed.m_base.SelectEmptyPlaneRegion(ed.m_selection, ed.m_mergeVolume, m_region, m_axis, g.m_bFace4 != 0, seed);
        // The empty cells are moved one step back into the wall, so they stand where surface
        // voxels would and ComputeBox can treat both cases alike. On face 3 the cells at y = 0
        // move to y = -1, and attaching one layer yields y = 0 again.
        const int step = m_face % 2 ? -1 : 1;
        for (QD_RegionCell& r : m_region) {
            (&r.x)[m_axis] += step;
            r.colour = g.m_colorIndex;
        }
    }
    if (m_region.Empty()) {
        m_face = -1;
        return false;
    }
    // A flag on the face axis makes the box span that whole axis, so dragging could not change it.
    // A flag on an in-plane axis widens the footprint to a rectangle, which replaces the
    // cell-by-cell projection.
    const LRV_Vec3i axes = AxisFlags();
    m_axisLocked = axes[m_axis] != 0;
    m_inPlaneSpan = axes[(m_axis + 1) % 3] != 0 || axes[(m_axis + 2) % 3] != 0;
    m_regionMin = LRV_Vec3i(INT_MAX, INT_MAX, INT_MAX);
    m_regionMax = LRV_Vec3i(INT_MIN, INT_MIN, INT_MIN);
    for (const QD_RegionCell& r : m_region) {
        const LRV_Vec3i c(r.x, r.y, r.z);
        for (int i = 0; i < 3; ++i) {
            m_regionMin[i] = std::min(m_regionMin[i], c[i]);
            m_regionMax[i] = std::max(m_regionMax[i], c[i]);
        }
    }
    return true;
}

QD_IntBox QD_FaceBrush::ComputeBox(int layers, const LRV_Vec3i& axisFlags) const
{
    if (m_region.Empty() || m_axis < 0)
        return QD_IntBox();
    QD_IntBox box(m_regionMin, m_regionMax);
    const int a = m_axis, side = m_face % 2;
    const int attach = m_mode == 1 ? 1 : 0;
    // b tells whether the box grows towards higher coordinates. Attaching 3 layers on face 3 of a
    // cell at y = 5 gives 6..8; another mode goes inward and includes the surface cell, giving
    // 3..5.
    const bool b = (side != 0) != (attach == 0);
    const int n = attach ? std::max(layers, 1) : std::max(layers - 1, 0);
    box.min[a] += b ? attach : -n;
    box.max[a] += b ? n : -attach;
    const LRV_Vec3i& size = Editor().m_size;
    for (int i = 0; i < 3; ++i) {
        if (axisFlags[i]) {
            box.min[i] = 0;
            box.max[i] = size[i] - 1;
        }
        box.min[i] = std::max(box.min[i], 0);
        box.max[i] = std::min(box.max[i], size[i] - 1);
    }
    return box.IsEmptyInclusive() ? QD_IntBox() : box;
}

// The face axis is spanned and left unmirrored here, since neither depth nor a mirror along it
// changes the footprint. Axes that are spanned need no mirror either, as they already cover both
// sides.
void QD_FaceBrush::ProjectRegion()
{
    QD_ModelEditor& ed = Editor();
    LRV_Vec3i axes = AxisFlags(), mirror = MirrorFlags();
    axes[m_axis] = 1;
    mirror[m_axis] = 0;
    const QD_IntBox box = ComputeBox(1, axes);
    if (box.IsEmptyInclusive())
        return;
    for (int i = 0; i < 3; ++i)
        if (axes[i])
            mirror[i] = 0;
    ClearChannel(ed.m_previewPlane, m_axis);
    if (m_inPlaneSpan) {
        QD_IntBox boxes[8];
        const int n = MirrorBoxes(ed.m_size, mirror, box, boxes);
        for (int i = 0; i < n; ++i)
            FillPlaneMaskRect(ed.m_previewPlane, m_axis, boxes[i], StampValue(m_mode));
        return;
    }
    uint8_t* bytes = MaskBytes(ed.m_previewPlane);
    LRV_Array<QD_RegionCell> mirrored;
    for (const QD_RegionCell& r : m_region) {
        LRV_Vec3i images[8];
        const int n = MirrorPoints(ed.m_size, mirror, LRV_Vec3i(r.x, r.y, r.z), images);
        for (int i = 0; i < n; ++i) {
            const LRV_Vec3i& c = images[i];
            const int u = c[(m_axis + 1) % 3], k = c[(m_axis + 2) % 3];
            if (u < 0 || u > 255 || k < 0 || k > 255)
                continue;
            // A texel already written means another cell or mirror image covers that spot, so the
            // first colour stays and m_region gets no duplicate. The bounds m_regionMin and
            // m_regionMax remain those of the unmirrored region, because UpdatePreview mirrors the
            // box itself.
            uint8_t& texel = bytes[PlaneTexel(m_axis, c) * 4 + m_axis];
            if (texel)
                continue;
            texel = uint8_t(r.colour);
            QD_RegionCell copy = r;
            copy.x = c[0], copy.y = c[1], copy.z = c[2];
            mirrored.Push(copy);
        }
    }
    m_region = std::move(mirrored);
}

void QD_FaceBrush::SetLayers(int layers)
{
    const QD_IntBox box = ComputeBox(layers, AxisFlags());
    if (m_region.Empty() || box.IsEmptyInclusive()) {
        ClearPreview();
        ShowLayer(0);
        return;
    }
    // Shows the depth after clipping, not the one asked for: 10 layers with room for 4 show as 4.
    ShowLayer(box.max[m_axis] - box.min[m_axis] + 1);
    // Mouse moves within the same layer end here and cause no new preview.
    if (box == m_applied)
        return;
    m_applied = box;
    RefreshPreviewRecord();
}

// Runs as the bound preview builder. It rewrites only the two channels that hold the extrusion's
// extent; the face-axis channel still carries the footprint from the press.
void QD_FaceBrush::UpdatePreview()
{
    QD_ModelEditor& ed = Editor();
    if (ed.m_previewStale)
        return;
    if (!m_dragging || m_region.Empty() || m_applied.IsEmptyInclusive()) {
        SetPreviewCleared();
        return;
    }
    LRV_Vec3i mirror = MirrorFlags();
    const LRV_Vec3i axes = AxisFlags();
    for (int i = 0; i < 3; ++i)
        if (axes[i])
            mirror[i] = 0;
    QD_IntBox boxes[8];
    const int n = MirrorBoxes(ed.m_size, mirror, m_applied, boxes);
    for (int c = 0; c < 3; ++c) {
        if (c == m_axis)
            continue;
        ClearChannel(ed.m_previewPlane, c);
        for (int i = 0; i < n; ++i)
            FillPlaneMaskRect(ed.m_previewPlane, c, boxes[i], 255);
    }
    ArmPreview(true);
}

bool QD_FaceBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging)
        return true;
    // An empty m_applied differs from every box SetLayers can apply, so the first layer of a new
    // stroke is not mistaken for the previous stroke's box.
    m_applied = QD_IntBox();
    m_face = -1;
    m_region.Resize(0);
    BeginStroke(mouse);
    ShowLayer(0);
    if (PickFaceRegion(mouse.position)) {
        ProjectRegion();
        SetLayers(1);
    }
    return true;
}

bool QD_FaceBrush::OnLeftDrag(const OS_MouseState& mouse)
{
    if (!m_dragging || m_face < 0 || m_axisLocked)
        return true;
    LRV_Ray ray;
    if (!ModelRay(mouse.position, ray))
        return true;
    const LRV_Vec3i n = FaceOffset(m_face);
    float t = 0;
    if (!ray.ClosestOnAxis(View()->camera.orthographic, m_pressPoint, LRV_Vec3f(float(n[0]), float(n[1]), float(n[2])),
                           t))
        return true;
    // Attach counts outward along the normal, the other modes inward. The clamp keeps the
    // conversion to int in range; t = 2.4 in attach gives 3 layers, and pulling the wrong way
    // stays at 1.
    const float o = std::clamp(m_mode == 1 ? t : -t, -4000.0f, 4000.0f);
    SetLayers(std::max(int(std::floor(o)), 0) + 1);
    return true;
}

bool QD_FaceBrush::OnLeftUp(const OS_MouseState&)
{
    if (m_dragging)
        CommitShapeStroke();
    return true;
}

void QD_FaceBrush::Activate(QD_Env* env)
{
    // Set before the builder is bound, because UpdatePreview reaches the model editor through
    // m_env.
    m_env = env;
    BindPreviewBuilder([this] { UpdatePreview(); });
    ActivateSculpt(env);
}

void QD_FaceBrush::Deactivate()
{
    m_region.SetCapacity(0);
    DeactivateSculpt();
}
