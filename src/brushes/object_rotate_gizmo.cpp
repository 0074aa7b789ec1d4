/*
 * Turns cursor positions into a rotation about one of three rings and draws those rings. Place
 * stores the camera, centre and orientation; Pick tests a cursor ray against the rings and records
 * the ring and the unit direction grabbed; Drag measures the angle from that direction to the
 * current cursor point. All picking and dragging is done in the frame of m_baseRotation, which
 * stays fixed while m_dragging is set, so angles count from the press and not from the last move.
 * Setting m_dragging is left to the owner. Draw uses m_rotation, which Drag keeps at the turned
 * orientation.
 */
#include "brushes/object_rotate_gizmo.h"

#include <algorithm>
#include <cmath>

#include "brushes/gizmo_support.h"
#include "brushes/object_gizmo_math.h"
#include "platform/gl_matrix.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
const float kRingColour[3][4] = {{200, 0, 0, 150}, {150, 200, 0, 150}, {30, 130, 200, 150}};
const float kPickedColour[4] = {255, 190, 55, 255};

// Only the sign matters to Drag: a negative value means that the row-ordered frame is mirrored.
float Determinant(const float m[9])
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// A zero vector comes back as zero, so no caller divides by a zero length.
LRV_Vec3f NormalizedOrZero(const LRV_Vec3f& v)
{
    const float len = v.Length();
    return len > 0.0f ? v * (1.0f / len) : LRV_Vec3f();
}

} // namespace

QD_ObjectRotateGizmo::QD_ObjectRotateGizmo()
{
    m_view.orthographic = false;
    m_batch.mode = GL_LINES;
    m_batch.SetColour(1, 1, 1, 1);
    m_batch.vertices.Reserve(128);
    // 64 segments of 5.625 degrees close the circle. GL_LINES needs both ends of each segment,
    // which makes 128 vertices. They run in angle order, so the first 32 cover exactly 0 to 90
    // degrees; Draw relies on this to show a quarter.
    for (int i = 0; i < 64; ++i) {
        for (int k = i; k <= i + 1; ++k) {
            const float a = float(k) * 5.625f * kDegToRad;
            m_batch.AddVertex(LRV_Vec3f(std::cos(a), std::sin(a), 0.0f));
        }
    }
}

void QD_ObjectRotateGizmo::Place(const R_View& camera, const float position[3], const float rotation[9])
{
    // A changed base orientation or view would shift the frame in which the grabbed direction was
    // recorded, and the angle would jump in mid-drag.
    if (m_dragging)
        return;
    m_visible = true;
    std::copy(position, position + 3, m_position);
    std::copy(rotation, rotation + 9, m_rotation);
    std::copy(rotation, rotation + 9, m_baseRotation);
    m_view = camera;
    const LRV_Vec3f p = FromFloats(position);
    m_scale = ScreenScale(camera, p, m_screenFraction);
    // Bit i is set when the camera lies on the positive side of local axis i. An orthographic
    // camera has one viewing direction for all points, so its axis is used instead of the line
    // from the centre to the eye.
    m_cameraSide = CameraSideBits(FrameLocal(rotation, camera.orthographic ? camera.axisZ : camera.position - p));
    // The mask reduces the default of -1 to 7, which means all three rings.
    m_rings = m_requestedRings & 7;
}

// Gives the cursor ray relative to the centre, along the axes of m_baseRotation. There ring i is a
// circle of radius m_scale in the plane where coordinate i is 0. The direction has unit length, so
// ray parameters are distances in world cells.
void QD_ObjectRotateGizmo::LocalRay(const LRV_Vec2f& uv, LRV_Vec3f& o, LRV_Vec3f& d) const
{
    LRV_Ray ray;
    m_view.GetRay(ray, uv);
    ray.Normalize();
    o = FrameLocal(m_baseRotation, ray.origin - FromFloats(m_position));
    d = FrameLocal(m_baseRotation, ray.dir);
}

// Keeps picking in line with what Draw shows: a ring that is alone is drawn whole and can be
// grabbed anywhere, the others only on their visible quarter. For ring 0 that means y and z both
// on the camera's side, with the tolerance allowed past each end.
bool QD_ObjectRotateGizmo::FacesCamera(int ring, const LRV_Vec3f& p) const
{
    if (m_rings == (1 << ring))
        return true;
    const float a = m_tolerance * m_scale;
    const int j = (ring + 1) % 3, k = (ring + 2) % 3;
    const float sj = (m_cameraSide >> j) & 1 ? 1.0f : -1.0f;
    const float sk = (m_cameraSide >> k) & 1 ? 1.0f : -1.0f;
    return sj * p[j] > -a && sk * p[k] > -a;
}

// Clears the last result first, so a miss leaves m_pickedAxis at -1 and a zero direction. Two
// tests then feed the same nearest-hit choice: points on a sphere close to a ring's plane, and
// points on a ring's plane close to its radius.
bool QD_ObjectRotateGizmo::Pick(const LRV_Vec2f& uv)
{
    m_pickedAxis = -1;
    m_grabDirection[0] = m_grabDirection[1] = m_grabDirection[2] = 0.0f;
    if (!m_visible)
        return false;
    LRV_Vec3f o, d;
    LocalRay(uv, o, d);
    const float s = m_scale, a = m_tolerance * s;
    float best = 0.0f;
    LRV_Vec3f grab;
    const auto take = [&](int ring, const LRV_Vec3f& p, float t) {
        // The comparison is strict, so of two hits at the same distance the first one tested
        // stays.
        if ((m_pickedAxis < 0 || t < best) && FacesCamera(ring, p)) {
            m_pickedAxis = ring;
            grab = p;
            best = t;
        }
    };

    LRV_Ray local;
    local.origin = o;
    local.dir = d;
    float t0 = 0.0f, t1 = 0.0f;
    // The sphere catches rings seen nearly edge-on, where the plane hit is unsteady or does not
    // exist. Its radius is 1.06 times the ring's by default, and t0 must be positive, so this test
    // is skipped when the eye is inside it.
    if (local.IntersectSphere(LRV_Vec3f(), s + m_sphereMargin * s, t0, t1) && t0 > 0.0f) {
        const LRV_Vec3f p0 = o + d * t0, p1 = o + d * t1;
        for (int i = 0; i < 3; ++i) {
            if (!((m_rings >> i) & 1))
                continue;
            if (std::fabs(p0[i]) < a)
                take(i, p0, t0);
            if (std::fabs(p1[i]) < a)
                take(i, p1, t1);
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (!((m_rings >> i) & 1) || std::fabs(d[i]) <= 1e-6f)
            continue;
        // With o[i] = 10 and d[i] = -0.5 the ray meets the plane at t = 20. The hit counts if its
        // distance from the centre differs from the radius by less than the tolerance.
        const float t = -o[i] / d[i];
        if (t <= 0.0f)
            continue;
        const LRV_Vec3f p = o + d * t;
        if (std::fabs(p.Length() - s) < a)
            take(i, p, t);
    }
    if (m_pickedAxis < 0)
        return false;
    // Dropping the part along the ring's axis puts the grabbed direction into the ring's plane,
    // where Drag measures the angle.
    grab[m_pickedAxis] = 0.0f;
    LRV_Vec3f g = grab.Length() < 1e-5f ? LRV_Vec3f(0, 0, 1) : NormalizedOrZero(grab);
    for (int i = 0; i < 3; ++i)
        m_grabDirection[i] = g[i];
    return true;
}

// The angle and matrixOut describe the whole turn since the press, so a caller must apply them to
// the orientation at the press and not add them up. The outputs are not written when no ring is
// picked or the cursor gives no point.
bool QD_ObjectRotateGizmo::Drag(const LRV_Vec2f& uv, float axisOut[3], float& angle, float matrixOut[9],
                                float step)
{
    if (!m_visible || m_pickedAxis < 0)
        return false;
    LRV_Vec3f o, d;
    LocalRay(uv, o, d);
    const int axis = m_pickedAxis;
    LRV_Vec3f n;
    n[axis] = 1.0f;

    LRV_Vec3f p;
    const float dn = d.Dot(n);
    // Close to edge-on, the plane hit would run far away for a small cursor move. A dot product of
    // at most 0.01 therefore leaves tPlane negative and selects the sphere, as does a plane hit
    // behind the eye.
    const float tPlane = std::fabs(dn) > 0.01f ? -o.Dot(n) / dn : -1.0f;
    if (tPlane > 0.0f) {
        p = o + d * tPlane;
    } else {
        LRV_Ray local;
        local.origin = o;
        local.dir = d;
        float t0 = 0.0f, t1 = 0.0f;
        if (!local.IntersectSphere(LRV_Vec3f(), m_scale + m_sphereMargin * m_scale, t0, t1) || t0 <= 0.0f)
            return false;
        const LRV_Vec3f p0 = o + d * t0, p1 = o + d * t1;
        // Of the entry and exit points, the one nearer to the ring's plane stands for the cursor.
        p = std::fabs(p1[axis]) < std::fabs(p0[axis]) ? p1 : p0;
    }
    p[axis] = 0.0f;
    p = NormalizedOrZero(p);

    const LRV_Vec3f g = FromFloats(m_grabDirection);
    // Rounding can push the dot product of two unit vectors just past 1, for which acos gives NaN.
    // The result is 0 to 180 degrees without a sign.
    angle = std::acos(Clamp(p.Dot(g), -1.0f, 1.0f)) * kRadToDeg;
    // The cross product against the ring's axis gives the sign. In a mirrored frame the local
    // sense is opposite to the world sense, and the determinant corrects this because the turn is
    // made about a world axis.
    if (Determinant(m_baseRotation) * g.Cross(p).Dot(n) < 0.0f)
        angle = -angle;
    // Rounds to the nearest step, halves upward: with step 15, 52 becomes 45, -52 becomes -45 and
    // -22.5 becomes -15.
    if (step > 0.0f)
        angle = std::floor(angle / step + 0.5f) * step;

    const LRV_Vec3f worldAxis = FrameApply(m_baseRotation, n);
    for (int i = 0; i < 3; ++i)
        axisOut[i] = worldAxis[i];
    LRV_Mat3 turn, base, rotated;
    turn.FromAxisAngle(worldAxis, angle * kDegToRad);
    std::copy(m_baseRotation, m_baseRotation + 9, base.m);
    // The middle argument receives the product. Starting from m_baseRotation each time keeps
    // rounding errors from building up over a long drag.
    LRV_Mat3::Multiply(turn, rotated, base);
    std::copy(turn.m, turn.m + 9, matrixOut);

    // The comparison is with the orientation of the previous call, so cursor moves that stay
    // within one snap step return false.
    bool changed = false;
    for (int i = 0; i < 9; ++i) {
        if (std::fabs(rotated.m[i] - m_rotation[i]) > 1e-5f)
            changed = true;
        m_rotation[i] = rotated.m[i];
    }
    return changed;
}

void QD_ObjectRotateGizmo::Draw()
{
    glLineWidth(2);
    glPointSize(6);
    glMatrixMode(GL_MODELVIEW);
    // The signs steer the quarter from 0 to 90 degrees towards the camera. Ring 0 maps (cos a, sin
    // a, 0) to (0, sy cos a, sz sin a); with the camera at +y and -z it runs from (0, 1, 0) to (0,
    // 0, -1).
    const float sx = m_cameraSide & 1 ? 1.0f : -1.0f;
    const float sy = m_cameraSide & 2 ? 1.0f : -1.0f;
    const float sz = m_cameraSide & 4 ? 1.0f : -1.0f;
    // Circle point (cos a, sin a, 0) to the ring's camera-facing quarter.
    const float frames[3][9] = {
        {0, 0, 0, sy, 0, 0, 0, sz, 0},
        {0, sx, 0, 0, 0, 0, sz, 0, 0},
        {sx, 0, 0, 0, sy, 0, 0, 0, 0},
    };
    const int singleRing = (m_rings == 1 || m_rings == 2 || m_rings == 4);
    for (int i = 0; i < 3; ++i) {
        if (!((m_rings >> i) & 1))
            continue;
        LRV_Mat3 rotation, frame, product;
        std::copy(m_rotation, m_rotation + 9, rotation.m);
        std::copy(frames[i], frames[i] + 9, frame.m);
        LRV_Mat3::Multiply(rotation, product, frame);
        LRV_Mat4 m4;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m4.m[4 * r + c] = product(r, c);
        glPushMatrix();
        R_MultMatrix(GL_MODELVIEW, m4);
        const bool picked = i == m_pickedAxis;
        SetColour255(m_batch, picked ? kPickedColour : kRingColour[i]);
        // Vertices carry their own colour, so the shared circle has to be recoloured for each
        // ring.
        for (int k = 0; k < m_batch.Count(); ++k)
            std::copy(m_batch.colour, m_batch.colour + 4, m_batch.vertices[k].colour);
        const int count = (m_dragging && picked) || singleRing ? m_batch.Count() : m_batch.Count() / 4;
        // Lowering the count draws only the front 32 of the 128 vertices. It must be put back,
        // because the next ring and the next frame take their length from it.
        const int full = m_batch.vertices.count;
        m_batch.vertices.count = count;
        m_batch.Draw();
        m_batch.vertices.count = full;
        glPopMatrix();
    }
    // The line follows the turned orientation while the point stays at the direction grabbed at
    // the press, so the gap between them shows the angle.
    if (m_dragging) {
        const LRV_Vec3f g = FromFloats(m_grabDirection);
        R_VertexBatch marks;
        marks.mode = GL_LINES;
        marks.SetColour(1, 1, 1, 1);
        marks.AddVertex(LRV_Vec3f());
        marks.AddVertex(FrameApply(m_rotation, g));
        marks.Draw();
        marks.Clear();
        marks.mode = GL_POINTS;
        SetColour255(marks, kPickedColour);
        marks.AddVertex(FrameApply(m_baseRotation, g));
        marks.Draw();
        marks.vertices.Free();
    }
    glLineWidth(1);
}
