/*
 * Draws a box with an arrow and a cube on each of its six faces, and turns cursor rays into box
 * changes. Place must come first: it stores the box, the view and the handle scale that picking,
 * dragging and drawing share. Pick then records the nearest handle and the point hit, and Drag
 * measures from that point along the face's axis. Arrows (kind 1) move the whole box, cubes (kind
 * 2) resize it, on one side or symmetrically. Drag changes only the caller's box, so the gizmo has
 * to be placed again to show the result.
 */
#include "brushes/bound_gizmo.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "brushes/gizmo_support.h"

namespace {

const float kEdgeColour[4] = {255, 255, 255, 150};
const float kAxisColour[3][4] = {{200, 0, 0, 150}, {150, 200, 0, 150}, {30, 130, 200, 150}};
const float kPickedColour[4] = {255, 190, 55, 250};

// Offset of a handle from its face, in handle units.
constexpr float kCubeCentre = 0.54f;
constexpr float kCubePickEnd = 0.58f;
// Drags further than this many cells are held there.
constexpr float kMaxDragCells = 4000.0f;

// Faces are numbered in pairs per axis, the minimum side first: face 4 is axis 2 on the low side,
// face 5 is axis 2 on the high side.
int FaceAxis(int face) { return face / 2; }
int FaceSide(int face) { return (face & 1) ? 1 : -1; }

} // namespace

QD_BoundGizmo::QD_BoundGizmo()
{
    // An inverted box, so that no real extent is implied before Place.
    for (int i = 0; i < 3; ++i) {
        m_min[i] = FLT_MAX;
        m_max[i] = -FLT_MAX;
    }
    m_view.orthographic = false;
}

QD_BoundGizmo::~QD_BoundGizmo() { m_batch.vertices.Free(); }

void QD_BoundGizmo::Place(const R_View& view, const float box[6])
{
    m_placed = true;
    m_view = view;
    for (int i = 0; i < 3; ++i) {
        m_min[i] = box[i];
        m_max[i] = box[3 + i];
    }
    const LRV_Vec3f centre((m_min[0] + m_max[0]) * 0.5f, (m_min[1] + m_max[1]) * 0.5f, (m_min[2] + m_max[2]) * 0.5f);
    m_scale = ScreenScale(view, centre, m_screenFraction);
    // The handles stick out of the box, so the depth range is fitted to a box grown past them
    // (0.75 against a pick end of 0.58 handle units); otherwise they could be clipped. Only the
    // stored copy of the view is changed.
    const float grow = 0.75f * m_scale;
    float fit[6];
    for (int i = 0; i < 3; ++i) {
        fit[i] = m_min[i] - grow;
        fit[3 + i] = m_max[i] + grow;
    }
    m_view.FitDepthToBox(fit);
}

void QD_BoundGizmo::Hide()
{
    m_placed = false;
    m_pickedKind = 0;
    m_pickedFace = -1;
}

void QD_BoundGizmo::HandleBox(int face, float dist0, float dist1, float out[6]) const
{
    const int a = FaceAxis(face);
    const float s = float(FaceSide(face));
    const float k = m_scale;
    for (int i = 0; i < 3; ++i) {
        float c = (m_min[i] + m_max[i]) * 0.5f;
        out[i] = c - m_handleHalfSize * k;
        out[3 + i] = c + m_handleHalfSize * k;
    }
    const float f = s > 0 ? m_max[a] : m_min[a];
    const float p0 = f + s * dist0 * k;
    const float p1 = f + s * dist1 * k;
    // On a minimum side the distances run downwards, so the ends need sorting: a face at 0 with
    // scale 2 and distances 0 and 0.5 gives 0 and -1, stored as -1..0.
    out[a] = std::min(p0, p1);
    out[3 + a] = std::max(p0, p1);
}

void QD_BoundGizmo::ArrowPickBox(int face, float out[6]) const { HandleBox(face, 0.0f, m_arrowLength, out); }

void QD_BoundGizmo::CubePickBox(int face, float out[6]) const
{
    // Starts where the arrow's box ends, so the two handles of a face do not compete for the same
    // stretch.
    HandleBox(face, m_arrowLength, kCubePickEnd, out);
}

void QD_BoundGizmo::Pick(const LRV_Vec2f& uv)
{
    m_pickedFace = -1;
    m_pickedKind = 0;
    if (!m_placed)
        return;
    LRV_Ray ray;
    m_view.GetRay(ray, uv);
    ray.Normalize();

    float best = 0.0f;
    for (int kind = 1; kind <= 2; ++kind) {
        for (int face = 0; face < 6; ++face) {
            float box[6];
            if (kind == 1)
                ArrowPickBox(face, box);
            else
                CubePickBox(face, box);
            float tNear = 0.0f, tFar = 0.0f;
            ray.IntersectBox(box, tNear, tFar);
            // Written as a negation so that a NaN from the intersection also counts as a miss.
            if (!(tNear < tFar))
                continue;
            // best means nothing until a handle is picked, hence the first test. On equal
            // distances the earlier candidate stays, so an arrow wins over a cube.
            if (m_pickedKind == 0 || tNear < best) {
                m_pickedKind = kind;
                m_pickedFace = face;
                best = tNear;
            }
        }
    }
    if (m_pickedKind != 0) {
        // This point is the zero of the following drag. Drag yields the total movement since the
        // pick, not a step since the last event, so it must be given the box that belongs to that
        // pick.
        LRV_Vec3f p = ray.origin + ray.dir * best;
        for (int i = 0; i < 3; ++i)
            m_pickPoint[i] = p[i];
    }
}

bool QD_BoundGizmo::Drag(const LRV_Vec2f& uv, QD_IntBox& box, const QD_IntBox& limit, const int maxSize[3],
                         bool symmetric, const int divisor[3]) const
{
    if (!m_placed || m_pickedKind == 0 || m_pickedFace < 0 || box.IsEmpty())
        return false;
    LRV_Ray ray;
    m_view.GetRay(ray, uv);
    ray.Normalize();
    const int a = FaceAxis(m_pickedFace);
    const int s = FaceSide(m_pickedFace);
    LRV_Vec3f n;
    n[a] = float(s);
    float t = 0.0f;
    if (!ray.ClosestOnAxis(m_view.orthographic, LRV_Vec3f(m_pickPoint[0], m_pickPoint[1], m_pickPoint[2]), n, t))
        return false;
    // Clamped before the conversion, as a float too large for int has no defined result. Positive
    // values point outwards from the picked face.
    const int e = int(std::floor(Clamp(t, -kMaxDragCells, kMaxDragCells)));
    int offset[3] = {0, 0, 0};
    // The sign turns outward movement into an axis offset, and the division truncates towards
    // zero: 5 cells outwards on a minimum face with divisor 2 give -2. The max keeps a zero
    // divisor from dividing.
    offset[a] = s * e / std::max(divisor[a], 1);

    if (m_pickedKind == 1) {
        for (int i = 0; i < 3; ++i) {
            int lo = box.min[i] + offset[i];
            int hi = box.max[i] + offset[i];
            // Moving keeps the extent: a box 4..10 shifted by 5 with limit 12 overshoots by 3 and
            // ends at 6..12. The lower limit is applied last and wins if the box is larger than
            // the limits.
            const int over = std::max(hi - limit.max[i], 0);
            lo -= over;
            hi -= over;
            const int under = std::min(lo - limit.min[i], 0);
            lo -= under;
            hi -= under;
            box.min[i] = lo;
            box.max[i] = hi;
        }
        return true;
    }

    if (symmetric) {
        // Both sides of the axis move by the same whole number of cells.
        const int o = s > 0 ? -offset[a] : offset[a];
        // d is the growth per side, cut down by whichever limit is met first. Pulling the high
        // face of 4..10 out by 2 gives newMin 2, mirroredMax 12 and d = 2, so the box becomes
        // 2..12.
        const int extent = box.max[a] - box.min[a];
        const int newMin = std::max(limit.min[a], box.min[a] + o);
        const int mirroredMax = std::min(box.max[a] - (newMin - box.min[a]), limit.max[a]);
        int d = mirroredMax - box.max[a];
        // The lower bound keeps at least one cell: extent 5 can lose 2 per side and ends at 1,
        // extent 6 also loses 2 and ends at 2. The inner max keeps the bounds in order, as
        // std::clamp requires, when the box already exceeds maxSize.
        d = std::clamp(d, (1 - extent) / 2, std::max((maxSize[a] - extent) / 2, (1 - extent) / 2));
        box.min[a] -= d;
        box.max[a] += d;
        return true;
    }

    // The opposite face stays fixed and at least one cell remains. With max 10 and maxSize 8 the
    // minimum may lie in 2..9. maxSize must be at least 1, or the clamp bounds would cross.
    if (s < 0)
        box.min[a] = std::clamp(box.min[a] + offset[a], box.max[a] - maxSize[a], box.max[a] - 1);
    else
        box.max[a] = std::clamp(box.max[a] + offset[a], box.min[a] + 1, box.min[a] + maxSize[a]);
    for (int i = 0; i < 3; ++i) {
        box.max[i] = std::min(box.max[i], limit.max[i]);
        box.min[i] = std::max(box.min[i], limit.min[i]);
    }
    return true;
}

void QD_BoundGizmo::Draw(bool hideHandles)
{
    if (m_placed)
        DrawOverScene(m_view, LRV_Vec3f(), [&] { DrawGeometry(hideHandles); });
}

void QD_BoundGizmo::DrawGeometry(bool hideHandles)
{
    const LRV_Vec3f lo(m_min[0], m_min[1], m_min[2]);
    const LRV_Vec3f hi(m_max[0], m_max[1], m_max[2]);
    m_batch.Clear();
    m_batch.mode = GL_LINES;
    SetColour255(m_batch, kEdgeColour);
    m_batch.AddBoxLinesMinMax(lo, hi);
    glLineWidth(2);
    m_batch.Draw();
    if (hideHandles) {
        // Both ways out put the line width back to 1, since it is GL state that outlasts this
        // call.
        glLineWidth(1);
        return;
    }

    const float k = m_scale;
    const float h = m_handleHalfSize * k;
    const LRV_Vec3f c = (lo + hi) * 0.5f;
    auto handleColour = [&](int face, int kind) {
        SetColour255(m_batch,
                     m_pickedKind == kind && m_pickedFace == face ? kPickedColour : kAxisColour[FaceAxis(face)]);
    };
    auto facePoint = [&](int face, float dist) {
        const int a = FaceAxis(face);
        const float s = float(FaceSide(face));
        LRV_Vec3f p = c;
        p[a] = (s > 0 ? hi[a] : lo[a]) + s * dist * k;
        return p;
    };

    m_batch.Clear();
    m_batch.mode = GL_LINES;
    for (int face = 0; face < 6; ++face) {
        handleColour(face, 1);
        m_batch.AddVertex(facePoint(face, 0.0f));
        m_batch.AddVertex(facePoint(face, m_stemLength));
    }
    glLineWidth(3);
    m_batch.Draw();
    glLineWidth(1);

    m_batch.Clear();
    m_batch.mode = GL_TRIANGLES;
    for (int face = 0; face < 6; ++face) {
        handleColour(face, 1);
        const int a = FaceAxis(face);
        // The two axes across the arrow, taken cyclically: axis 1 gives 2 and 0.
        const int u = (a + 1) % 3, v = (a + 2) % 3;
        const LRV_Vec3f base = facePoint(face, m_stemLength);
        const LRV_Vec3f apex = facePoint(face, m_arrowLength);
        LRV_Vec3f corner[4];
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        for (int j = 0; j < 4; ++j) {
            corner[j] = base;
            corner[j][u] += su[j] * h;
            corner[j][v] += sv[j] * h;
        }
        // Four side triangles join neighbouring base corners to the apex, the modulo closing the
        // ring; the base itself is left open.
        for (int j = 0; j < 4; ++j) {
            m_batch.AddVertex(corner[j]);
            m_batch.AddVertex(corner[(j + 1) % 4]);
            m_batch.AddVertex(apex);
        }
    }
    m_batch.Draw();

    m_batch.Clear();
    m_batch.mode = GL_QUADS;
    for (int face = 0; face < 6; ++face) {
        handleColour(face, 2);
        const LRV_Vec3f centre = facePoint(face, kCubeCentre);
        m_batch.AddBoxFaces(centre - LRV_Vec3f(h), centre + LRV_Vec3f(h));
    }
    m_batch.Draw();
}
