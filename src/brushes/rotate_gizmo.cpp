/*
 * Places, picks, drags and draws three axis rings, a larger or smaller ring facing the viewer, and
 * a sphere for free turns. Place must come first: it stores the view, rotation, centre and radius
 * that the other methods use. Pick finds the part under the cursor and keeps the grabbed point as
 * a unit direction in the gizmo's own turned frame. Drag then measures the angle from that
 * direction to the cursor's present point, and Draw shows the rings with the picked one
 * highlighted.
 */
#include "brushes/rotate_gizmo.h"

#include <algorithm>
#include <cmath>

#include "brushes/gizmo_support.h"
#include "platform/gl_matrix.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
// The pick sphere is this much larger than the rings.
constexpr float kSphereRatio = 1.05f;

const float kRingColour[4][4] = {
    {200, 0, 0, 100}, {150, 200, 0, 100}, {30, 130, 200, 100}, {180, 180, 180, 80}};
const float kPickedColour[4] = {255, 190, 55, 250};

// Mᵀ v and M v for a row-major matrix.
LRV_Vec3f MulTransposed(const LRV_Mat3& m, const LRV_Vec3f& v)
{
    // For a rotation the transpose is the inverse, so this takes world vectors into the gizmo's
    // frame and Mul takes them back.
    return LRV_Vec3f(m(0, 0) * v[0] + m(1, 0) * v[1] + m(2, 0) * v[2],
                     m(0, 1) * v[0] + m(1, 1) * v[1] + m(2, 1) * v[2],
                     m(0, 2) * v[0] + m(1, 2) * v[1] + m(2, 2) * v[2]);
}

LRV_Vec3f Mul(const LRV_Mat3& m, const LRV_Vec3f& v) { return LRV_Vec3f(m.Row(0).Dot(v), m.Row(1).Dot(v), m.Row(2).Dot(v)); }

// The 3x3 matrix as a 4x4 without translation.
LRV_Mat4 ToMat4(const LRV_Mat3& m)
{
    LRV_Mat4 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[4 * i + j] = m(i, j);
    return r;
}

LRV_Mat4 Scaled(float s)
{
    LRV_Mat4 r;
    r.m[0] = r.m[5] = r.m[10] = s;
    return r;
}

} // namespace

QD_RotateGizmo::QD_RotateGizmo()
{
    m_view.orthographic = false;
    m_batch.SetColour(1, 1, 1, 1);
    // Holds 361 entries, 0 and 360 degrees both included, so the last ring segment can read index
    // i + 1 without wrapping.
    for (int i = 0; i <= 360; ++i) {
        m_cosSin[i][0] = std::cos(float(i) * kDegToRad);
        m_cosSin[i][1] = std::sin(float(i) * kDegToRad);
    }
}

QD_RotateGizmo::~QD_RotateGizmo() { m_batch.vertices.Free(); }

void QD_RotateGizmo::Place(const R_View& view, const LRV_Mat3& rotation, const LRV_Vec3f& centre)
{
    m_placed = true;
    m_rotation = rotation;
    for (int i = 0; i < 3; ++i)
        m_centre[i] = centre[i];
    m_view = view;
    m_radius = ScreenScale(view, centre, m_screenFraction);
    // Depth is fitted on the gizmo's own copy of the view; the caller's view keeps its range.
    float box[6];
    for (int i = 0; i < 3; ++i) {
        box[i] = centre[i] - m_radius;
        box[3 + i] = centre[i] + m_radius;
    }
    m_view.FitDepthToBox(box);
}

void QD_RotateGizmo::LocalRay(const LRV_Mat3& m, const LRV_Vec2f& uv, LRV_Vec3f& origin, LRV_Vec3f& dir,
                              LRV_Vec3f& v) const
{
    LRV_Ray ray;
    m_view.GetRay(ray, uv);
    ray.Normalize();
    const LRV_Vec3f c(m_centre[0], m_centre[1], m_centre[2]);
    // In this frame the centre is the origin and axis ring i lies in the plane where coordinate i
    // is 0, which keeps the intersections below short.
    origin = MulTransposed(m, ray.origin - c);
    dir = MulTransposed(m, ray.dir);
    v = MulTransposed(m, m_view.axisZ);
}

void QD_RotateGizmo::Pick(const LRV_Vec2f& uv)
{
    m_picked = kNone;
    for (float& d : m_pickDir)
        d = 0.0f;
    if (!m_placed)
        return;
    LRV_Vec3f o, d, v;
    LocalRay(m_rotation, uv, o, d, v);
    const float r = m_radius;
    // The tolerance is a share of the radius, so it grows and shrinks with the rings.
    const float tol = m_tolerance * r;
    LRV_Vec3f point;
    float best = 0.0f;

    // The view ring is tried first and wins over all else. With o (3, 4, 10), d (0, 0, -1) and v
    // (0, 0, 1), dv is -1, t is 10 and p is (3, 4, 0): a hit if the ring's radius is within tol of
    // 5.
    const float dv = v.Dot(d);
    if (std::fabs(dv) > 1e-6f) {
        const float t = -v.Dot(o) / dv;
        if (t > 0.0f) {
            LRV_Vec3f p = o + d * t;
            if (std::fabs(p.Length() - m_viewRingRatio * r) < tol) {
                m_picked = kViewRing;
                point = p;
                best = t;
            }
        }
    }

    if (m_picked == kNone) {
        LRV_Ray local;
        local.origin = o;
        local.dir = d;
        float t0 = 0.0f, t1 = 0.0f;
        if (local.IntersectSphere(LRV_Vec3f(), kSphereRatio * r, t0, t1) && t0 > 0.0f) {
            const LRV_Vec3f entry = o + d * t0;
            const LRV_Vec3f exit = o + d * t1;
            // The hit nearest along the ray wins; on a tie the one taken first stays. The kNone
            // test is needed because best still holds 0 before the first hit.
            auto take = [&](int ring, const LRV_Vec3f& p, float t) {
                if (m_picked == kNone || t < best) {
                    m_picked = ring;
                    point = p;
                    best = t;
                }
            };
            for (int i = 0; i < 3; ++i) {
                if (std::fabs(d[i]) > 1e-6f) {
                    const float t = -o[i] / d[i];
                    if (t > 0.0f) {
                        LRV_Vec3f p = o + d * t;
                        if (std::fabs(p.Length() - r) < tol)
                            take(i, p, t);
                    }
                }
                // A ring seen nearly edge-on is hard to hit through its plane, so a point where
                // the ray enters or leaves the sphere close to that plane counts as well.
                if (std::fabs(entry[i]) < tol)
                    take(i, entry, t0);
                if (std::fabs(exit[i]) < tol)
                    take(i, exit, t1);
            }
            // On the sphere but near no ring: the near side is grabbed for a free turn.
            if (m_picked == kNone) {
                m_picked = kFree;
                point = entry;
            }
        }
    }
    if (m_picked == kNone)
        return;

    if (m_picked <= kViewRing) {
        LRV_Vec3f n = m_picked == kViewRing ? v : LRV_Vec3f();
        if (m_picked != kViewRing)
            n[m_picked] = 1.0f;
        // Drops the part along the ring's normal, so the grabbed direction lies exactly in the
        // ring's plane: for ring 0, (0.05, 0.6, 0.8) becomes (0, 0.6, 0.8).
        point -= n * n.Dot(point);
    }
    // Too short to have a direction, so the pick is given up instead of dividing by almost
    // nothing.
    if (point.Length() < 1e-6f) {
        m_picked = kNone;
        return;
    }
    point.Normalize();
    for (int i = 0; i < 3; ++i)
        m_pickDir[i] = point[i];
}

bool QD_RotateGizmo::Drag(LRV_Mat3& rotation, int& angle, const LRV_Vec2f& uv, int step) const
{
    if (!m_placed || m_picked == kNone)
        return false;
    // The cursor is measured in the frame of the press, where m_pickDir was taken, and not in
    // m_rotation, which moves on during the drag.
    const LRV_Mat3 start = rotation;
    LRV_Vec3f o, d, v;
    LocalRay(start, uv, o, d, v);
    const float r = m_radius;
    const float sphere = kSphereRatio * r;
    LRV_Vec3f p;

    if (m_picked <= kRingZ) {
        const int i = m_picked;
        // A ray almost parallel to the ring's plane would meet it far away or not at all; -1 sends
        // it to the sphere instead.
        const float t = std::fabs(d[i]) > 0.01f ? -o[i] / d[i] : -1.0f;
        if (t <= 0.0f) {
            // Edge-on: the sphere point nearer to the ring plane.
            LRV_Ray local;
            local.origin = o;
            local.dir = d;
            float t0 = 0.0f, t1 = 0.0f;
            if (!local.IntersectSphere(LRV_Vec3f(), sphere, t0, t1) || t0 <= 0.0f)
                return false;
            const LRV_Vec3f entry = o + d * t0;
            const LRV_Vec3f exit = o + d * t1;
            p = std::fabs(entry[i]) <= std::fabs(exit[i]) ? entry : exit;
        } else {
            p = o + d * t;
        }
        // Clears what rounding or the sphere point left off the plane, so the turn is purely about
        // axis i.
        p[i] = 0.0f;
    } else if (m_picked == kViewRing) {
        const float dv = v.Dot(d);
        if (!(std::fabs(dv) > 1e-6f))
            return false;
        const float t = -v.Dot(o) / dv;
        if (t <= 0.0f)
            return false;
        p = o + d * t;
    } else {
        const float a = d.Dot(d);
        const float b = 2.0f * o.Dot(d);
        const float c = o.Dot(o) - sphere * sphere;
        // Clamped at 0 so that a cursor beyond the sphere's outline still turns: t is then the
        // ray's closest point to the centre. On a hit the smaller root is the near side: o (0, 0,
        // 10), d (0, 0, -1) and a sphere of 1 give b -20, c 99, disc 4 and t 9.
        const float disc = std::max(b * b - 4.0f * a * c, 0.0f);
        const float t = (-b - std::sqrt(disc)) / (2.0f * a);
        if (!(t > 0.0f))
            return false;
        p = o + d * t;
    }
    p.Normalize();

    const LRV_Vec3f grab(m_pickDir[0], m_pickDir[1], m_pickDir[2]);
    // The angle runs from 0 to 180 and is cut to whole degrees; the cross product's direction
    // carries the sense of the turn. The clamp keeps a dot product just past 1 from making acos
    // return NaN.
    int theta = int(std::acos(Clamp(p.Dot(grab), -1.0f, 1.0f)) * kRadToDeg);
    // Rounds down to the step: 52 degrees become 50 with a step of 5 and 45 with 15.
    if (step > 0)
        theta -= theta % step;
    angle = theta;

    // Equal or opposite directions give no axis. The call then fails with rotation untouched,
    // though angle is already set.
    LRV_Vec3f axis = grab.Cross(p);
    if (axis.Length() < 1e-6f)
        return false;
    axis.Normalize();
    LRV_Mat3 turn;
    // The axis was found in the gizmo's frame at the press, so start carries it to world space
    // before the turn is built.
    turn.FromAxisAngle(Mul(start, axis).Normalized(), float(theta) * kDegToRad);
    LRV_Mat3::Multiply(turn, rotation, start);
    return true;
}

void QD_RotateGizmo::Draw(const LRV_Mat3& startRotation, bool dragging)
{
    if (!m_placed)
        return;
    const bool spokes = dragging && m_picked != kNone;
    DrawOverScene(m_view, LRV_Vec3f(m_centre[0], m_centre[1], m_centre[2]),
                  [&] { DrawGeometry(startRotation, spokes); });
}

void QD_RotateGizmo::DrawGeometry(const LRV_Mat3& startRotation, bool spokes)
{
    const float r = m_radius;
    glPushMatrix();
    R_MultMatrix(GL_MODELVIEW, Scaled(r));
    R_MultMatrix(GL_MODELVIEW, ToMat4(m_rotation));
    m_batch.Clear();
    // Three rings of 360 segments with two vertices each make 2160, and the two spokes add 4.
    m_batch.vertices.Reserve(2164);
    m_batch.mode = GL_LINES;

    if (spokes) {
        const float len = m_picked == kViewRing ? m_viewRingRatio : 1.0f;
        const LRV_Vec3f grab(m_pickDir[0], m_pickDir[1], m_pickDir[2]);
        // The model matrix already applies m_rotation, so its inverse is applied here to cancel
        // it. This spoke stays where the press was while the other follows the turn.
        const LRV_Vec3f pressed = MulTransposed(m_rotation, Mul(startRotation, grab));
        m_batch.SetColour(1.0f, 1.0f, 1.0f, 0.98f);
        m_batch.AddVertex(LRV_Vec3f());
        m_batch.AddVertex(grab * len);
        m_batch.AddVertex(LRV_Vec3f());
        m_batch.AddVertex(pressed * len);
    }
    for (int ring = 0; ring < 3; ++ring) {
        SetColour255(m_batch, m_picked == ring ? kPickedColour : kRingColour[ring]);
        for (int i = 0; i < 360; ++i) {
            for (int j = i; j <= i + 1; ++j) {
                const float c = m_cosSin[j][0], s = m_cosSin[j][1];
                m_batch.AddVertex(ring == 0 ? LRV_Vec3f(0, c, s) : ring == 1 ? LRV_Vec3f(c, 0, s) : LRV_Vec3f(c, s, 0));
            }
        }
    }
    glLineWidth(3);
    m_batch.Draw();
    glPopMatrix();

    glPushMatrix();
    R_MultMatrix(GL_MODELVIEW, Scaled(m_viewRingRatio * r));
    // The camera's axes are the columns, so a circle drawn in the xy plane faces the viewer.
    // m_rotation is left out, as this ring does not turn with the content.
    LRV_Mat3 basis;
    for (int i = 0; i < 3; ++i) {
        basis(i, 0) = m_view.axisX[i];
        basis(i, 1) = m_view.axisY[i];
        basis(i, 2) = m_view.axisZ[i];
    }
    R_MultMatrix(GL_MODELVIEW, ToMat4(basis));
    m_batch.Clear();
    SetColour255(m_batch, m_picked == kViewRing ? kPickedColour : kRingColour[3]);
    for (int i = 0; i < 360; ++i) {
        m_batch.AddVertex(LRV_Vec3f(m_cosSin[i][0], m_cosSin[i][1], 0));
        m_batch.AddVertex(LRV_Vec3f(m_cosSin[i + 1][0], m_cosSin[i + 1][1], 0));
    }
    m_batch.Draw();
    glLineWidth(1);
    glPopMatrix();
}
