/*
 * Shows a move manipulator of arrows, plane squares and a centre sphere, and turns the cursor into
 * a world-space offset. Place stores camera, frame and scale and decides which handles are usable
 * from this view; Pick then intersects the cursor ray with them and records kind, axis and grab
 * point, from which Drag solves the offset. Drawing reads the same handle bits, camera side and
 * scale, which keeps the picture in step with the hit test. Ray tests run in the gizmo's rotated
 * frame, where its boxes and planes are axis-aligned.
 */
#include "brushes/translate_gizmo.h"

#include <algorithm>
#include <cmath>

#include "brushes/gizmo_support.h"
#include "brushes/object_gizmo_math.h"
#include "platform/gl_matrix.h"

namespace {

const float kAxisColour[3][3] = {{200, 0, 0}, {150, 200, 0}, {30, 130, 200}};
const float kCentreColour[3] = {150, 150, 150};
const float kPickedColour[4] = {255, 190, 55, 255};

// Squares in the order they are tested and drawn: normal z, y, x.
const int kSquareAxes[3] = {2, 1, 0};
const uint16_t kSquareBits[3] = {QD_TranslateGizmo::kSquareX, QD_TranslateGizmo::kSquareY,
                                 QD_TranslateGizmo::kSquareZ};
const uint16_t kArrowBits[3] = {QD_TranslateGizmo::kArrowX, QD_TranslateGizmo::kArrowY, QD_TranslateGizmo::kArrowZ};
const uint16_t kHeadBits[3] = {QD_TranslateGizmo::kHeadX, QD_TranslateGizmo::kHeadY, QD_TranslateGizmo::kHeadZ};

// Relies on a default LRV_Vec3f being zero, as do the vertices built in DrawGeometry.
LRV_Vec3f Axis(int i)
{
    LRV_Vec3f e;
    e[i] = 1.0f;
    return e;
}

void SetColour(R_VertexBatch& batch, const float rgb[3], float alpha, bool picked)
{
    // The highlight replaces alpha too, so a picked handle is opaque whatever alpha the caller
    // passed.
    if (picked)
        batch.SetColour(kPickedColour[0] / 255, kPickedColour[1] / 255, kPickedColour[2] / 255, kPickedColour[3] / 255);
    else
        batch.SetColour(rgb[0] / 255, rgb[1] / 255, rgb[2] / 255, alpha / 255);
}

// The box spanning [from, to] along axis and [-half, half] across.
void AxisBox(int axis, float from, float to, float half, float box[6])
{
    for (int i = 0; i < 3; ++i) {
        box[i] = i == axis ? from : -half;
        box[3 + i] = i == axis ? to : half;
    }
}

} // namespace

QD_TranslateGizmo::QD_TranslateGizmo()
{
    m_view.orthographic = false;
    m_planeBatch.SetColour(1, 1, 1, 1);
    m_sphereBatch.mode = GL_QUADS;
    m_sphereBatch.vertices.Reserve(4096);
    // A full turn divided by 32, so the steps of i and j close without a gap; 32 * 32 quads of 4
    // vertices fill the 4096 reserved.
    const float d = 0.19634955f;
    const auto point = [](float a, float t) {
        return LRV_Vec3f(std::cos(a) * std::sin(t), std::sin(a) * std::sin(t), std::cos(t));
    };
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            const float a = float(i) * d, t = float(j) * d;
            m_sphereBatch.AddVertex(point(a, t));
            m_sphereBatch.AddVertex(point(a + d, t));
            m_sphereBatch.AddVertex(point(a + d, t + d));
            m_sphereBatch.AddVertex(point(a, t + d));
        }
    }
}

QD_TranslateGizmo::~QD_TranslateGizmo()
{
    m_planeBatch.vertices.Free();
    m_sphereBatch.vertices.Free();
}

float QD_TranslateGizmo::ScaleAt(const float p[3]) const
{
    return ScreenScale(m_view, FromFloats(p), m_screenFraction);
}

void QD_TranslateGizmo::Place(const R_View& camera, const float position[3], const float rotation[9])
{
    // Mid-drag only the shown centre and the scale follow. The view, rotation and m_position stay
    // as they were, because Drag measures its offset against them.
    if (m_dragging) {
        std::copy(position, position + 3, m_current);
        m_scale = ScaleAt(position);
        return;
    }
    m_visible = true;
    m_view = camera;
    std::copy(position, position + 3, m_position);
    std::copy(position, position + 3, m_current);
    std::copy(rotation, rotation + 9, m_rotation);
    m_scale = ScaleAt(position);

    const LRV_Vec3f p = FromFloats(position);
    LRV_Vec3f direction = camera.orthographic ? -camera.axisZ : p - camera.position;
    // A camera exactly at the centre has no direction; the zero vector then keeps the arrows and
    // drops the squares.
    if (!camera.orthographic)
        direction = direction.Length() > 0.0f ? direction.Normalized() : LRV_Vec3f();
    const LRV_Vec3f v = FrameLocal(m_rotation, direction);
    m_handles = kCentreBit;
    for (int i = 0; i < 3; ++i) {
        // v holds the cosines between the view direction and the axes. An arrow goes when seen
        // within about 5.7 degrees of end-on, a square within about 0.6 degrees of edge-on.
        // Looking straight along z, v = (0, 0, -1) leaves arrows x and y and the square whose
        // normal is z.
        if (std::fabs(v[i]) < 0.995f)
            m_handles |= kArrowBits[i] | kHeadBits[i];
        if (std::fabs(v[i]) > 0.01f)
            m_handles |= kSquareBits[i];
    }
    // This vector points towards the camera, opposite to direction, and selects the quadrant in
    // which each square lies.
    m_cameraSide = CameraSideBits(FrameLocal(m_rotation, camera.orthographic ? camera.axisZ : camera.position - p));
}

void QD_TranslateGizmo::LocalRay(const LRV_Vec2f& uv, const float centre[3], LRV_Vec3f& o, LRV_Vec3f& d) const
{
    LRV_Ray ray;
    m_view.GetRay(ray, uv);
    // Unit length makes t a distance, so hits on different handles can be compared directly.
    ray.Normalize();
    o = FrameLocal(m_rotation, ray.origin - FromFloats(centre));
    d = FrameLocal(m_rotation, ray.dir);
}

bool QD_TranslateGizmo::Pick(const LRV_Vec2f& uv)
{
    m_pickedKind = kNothing;
    m_pickedAxis = -1;
    m_dragging = false;
    if (!m_visible)
        return false;
    LRV_Vec3f o, d;
    LocalRay(uv, m_position, o, d);
    LRV_Ray local;
    local.origin = o;
    local.dir = d;
    const float s = m_scale;
    float best = 0.0f;

    float box[6];
    const float centreHalf = 0.8f * m_halfWidth * s;
    for (int i = 0; i < 3; ++i) {
        box[i] = -centreHalf;
        box[3 + i] = centreHalf;
    }
    float t0 = 0.0f, t1 = 0.0f;
    local.IntersectBox(box, t0, t1);
    // The centre is tested first and wins outright, even over an arrow nearer to the camera.
    if (t0 < t1) {
        m_pickedKind = kCentre;
        best = t0;
    } else {
        const auto take = [&](int kind, int axis, float t) {
            // Keeps the nearest hit; at equal distance the handle tested earlier stays.
            if (m_pickedKind == kNothing || t < best) {
                m_pickedKind = kind;
                m_pickedAxis = axis;
                best = t;
            }
        };
        for (int a = 0; a < 3; ++a) {
            if (!(m_handles & (kArrowBits[a] | kHeadBits[a])))
                continue;
            // The positive arrow can be grabbed along its whole length, the negative side only at
            // its head.
            AxisBox(a, 0.0f, m_tipLength * s, m_halfWidth * s, box);
            local.IntersectBox(box, t0, t1);
            if (t0 < t1)
                take(kArrow, a, t0);
            AxisBox(a, -m_tipLength * s, -m_headStart * s, m_halfWidth * s, box);
            local.IntersectBox(box, t0, t1);
            if (t0 < t1)
                take(kNegativeHead, a, t0);
        }
        const float h = m_planeHalf * s;
        for (int n : kSquareAxes) {
            // A ray parallel to the plane would divide by zero below.
            if (!(m_handles & kSquareBits[n]) || d[n] == 0.0f)
                continue;
            const float t = -o[n] / d[n];
            if (!(t > 0.0f))
                continue;
            const LRV_Vec3f p = o + d * t;
            const int u = (n + 1) % 3, w = (n + 2) % 3;
            const float su = (m_cameraSide >> u) & 1 ? 1.0f : -1.0f;
            const float sw = (m_cameraSide >> w) & 1 ? 1.0f : -1.0f;
            // The square is centred at (h * su, h * sw) with half side h: for h = 1, su = 1 and sw
            // = -1 it accepts u between 0 and 2 and w between -2 and 0.
            if (h > std::max(std::fabs(p[u] - h * su), std::fabs(p[w] - h * sw)))
                take(kSquare, n, t);
        }
    }
    if (m_pickedKind == kNothing)
        return false;
    // Kept in world space, so Drag can express it about a centre that has moved since.
    const LRV_Vec3f grab = FromFloats(m_position) + FrameApply(m_rotation, o + d * best);
    for (int i = 0; i < 3; ++i)
        m_grabPoint[i] = grab[i];
    return true;
}

bool QD_TranslateGizmo::Drag(const LRV_Vec2f& uv, float offset[3])
{
    offset[0] = offset[1] = offset[2] = 0.0f;
    if (!m_visible || m_pickedKind == kNothing)
        return false;
    LRV_Vec3f o, d;
    // Ray and grab point are both taken relative to m_current, which therefore cancels out: the
    // offset is the total since the press, not a step since the last call.
    LocalRay(uv, m_current, o, d);
    const LRV_Vec3f g = FrameLocal(m_rotation, FromFloats(m_grabPoint) - FromFloats(m_current));
    LRV_Vec3f local;
    if (m_pickedKind == kCentre) {
        // The centre handle moves in the plane through the grab point that faces the camera.
        // Solving (o + d * t - g) . n = 0 gives t: with (o - g) . n = -10 and dn = 0.5, t is 20.
        const LRV_Vec3f n = FrameLocal(m_rotation, -m_view.axisZ);
        const float dn = d.Dot(n);
        if (std::fabs(dn) <= 1e-6f)
            return false;
        const float t = (o - g).Dot(n) / -dn;
        // The plane lies behind the ray's origin; offset stays zero and m_current keeps its last
        // solved place.
        if (t <= 0.0f)
            return false;
        local = o + d * t - g;
    } else if (m_pickedKind == kArrow || m_pickedKind == kNegativeHead) {
        LRV_Ray ray;
        ray.origin = o;
        ray.dir = d;
        float along = 0.0f;
        if (!ray.ClosestOnAxis(m_view.orthographic, g, Axis(m_pickedAxis), along))
            return false;
        local[m_pickedAxis] = along;
    } else {
        const int a = m_pickedAxis;
        // With the plane nearly edge-on to the ray, the division would throw the point far away.
        if (std::fabs(d[a]) <= 1e-6f)
            return false;
        const float t = o[a] / -d[a];
        if (t <= 0.0f)
            return false;
        local = o + d * t - g;
        // Drops any remainder along the normal, so rounding cannot move the result off the plane.
        local[a] = 0.0f;
    }
    const LRV_Vec3f world = FrameApply(m_rotation, local);
    for (int i = 0; i < 3; ++i) {
        offset[i] = world[i];
        m_current[i] = m_position[i] + world[i];
    }
    return true;
}

uint16_t QD_TranslateGizmo::HighlightBit() const
{
    // The centre is picked with axis -1, so it must be answered before the axis check.
    if (m_pickedKind == kCentre)
        return kCentreBit;
    if (m_pickedAxis < 0)
        return 0;
    switch (m_pickedKind) {
    case kArrow: return kArrowBits[m_pickedAxis];
    case kNegativeHead: return kHeadBits[m_pickedAxis];
    case kSquare: return kSquareBits[m_pickedAxis];
    default: return 0;
    }
}

void QD_TranslateGizmo::Draw(const float box[6])
{
    if (!m_visible)
        return;
    R_View camera = m_view;
    // Fitted on a copy, since Pick and Drag cast their rays through m_view.
    camera.FitDepthToBox(box);
    LRV_Mat4 frame;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            frame.m[4 * i + j] = m_rotation[3 * i + j];
        // Translation goes in the last column, indices 3, 7 and 11; the geometry itself is built
        // about the origin.
        frame.m[4 * i + 3] = m_current[i];
    }
    DrawInCamera(camera, [&] {
        R_MultMatrix(GL_MODELVIEW, frame);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawGeometry();
        glDisable(GL_BLEND);
    });
}

void QD_TranslateGizmo::DrawGeometry()
{
    const float s = m_scale;
    const uint16_t lit = HighlightBit();
    R_VertexBatch& batch = m_planeBatch;

    batch.Clear();
    batch.mode = GL_QUADS;
    // The squares start at the centre, so this is their whole side, twice the half used in Pick.
    const float h2 = 2.0f * m_planeHalf * s;
    for (int n : kSquareAxes) {
        if (!(m_handles & kSquareBits[n]))
            continue;
        const int u = (n + 1) % 3, w = (n + 2) % 3;
        const float su = (m_cameraSide >> u) & 1 ? h2 : -h2;
        const float sw = (m_cameraSide >> w) & 1 ? h2 : -h2;
        SetColour(batch, kAxisColour[n], 150, lit == kSquareBits[n]);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
            LRV_Vec3f p;
            p[u] = c[0] * su;
            p[w] = c[1] * sw;
            batch.AddVertex(p);
        }
    }
    glLineWidth(2);
    batch.Draw();

    batch.Clear();
    batch.mode = GL_TRIANGLES;
    const float hw = m_halfWidth * s, base = m_headStart * s, tip = m_tipLength * s;
    for (int a = 0; a < 3; ++a) {
        const int u = (a + 1) % 3, w = (a + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            const uint16_t bit = side == 0 ? kArrowBits[a] : kHeadBits[a];
            if (!(m_handles & bit))
                continue;
            // The sign multiplies all three coordinates, making the negative head the positive one
            // reflected through the centre.
            const float sign = side == 0 ? 1.0f : -1.0f;
            SetColour(batch, kAxisColour[a], 75, lit == bit);
            LRV_Vec3f corner[4], apex;
            const float cu[4] = {-hw, hw, hw, -hw}, cw[4] = {-hw, -hw, hw, hw};
            for (int k = 0; k < 4; ++k) {
                corner[k][a] = sign * base;
                corner[k][u] = sign * cu[k];
                corner[k][w] = sign * cw[k];
            }
            apex[a] = sign * tip;
            for (int k = 0; k < 4; ++k) {
                batch.AddVertex(corner[k]);
                batch.AddVertex(corner[(k + 1) % 4]);
                batch.AddVertex(apex);
            }
            // Two triangles close the base; with the four sides that makes 18 vertices a head.
            const int tris[6] = {0, 2, 1, 0, 3, 2};
            for (int k : tris)
                batch.AddVertex(corner[k]);
        }
    }
    batch.Draw();

    batch.Clear();
    batch.mode = GL_LINES;
    for (int a = 0; a < 3; ++a) {
        // Only the positive arrow has a shaft, running from the centre to the base of its head.
        if (!(m_handles & kArrowBits[a]))
            continue;
        SetColour(batch, kAxisColour[a], 75, lit == kArrowBits[a]);
        batch.AddVertex(LRV_Vec3f());
        batch.AddVertex(Axis(a) * base);
    }
    glLineWidth(2);
    batch.Draw();
    // Line width is GL state and would otherwise carry over into later drawing.
    glLineWidth(1);

    if (m_handles & kCentreBit) {
        glPushMatrix();
        // The mesh has radius 1 and gets its size here; the box Pick tests reaches 0.8 of this
        // radius.
        glScalef(m_halfWidth * s, m_halfWidth * s, m_halfWidth * s);
        SetColour(m_sphereBatch, kCentreColour, 75, lit == kCentreBit);
        // Each vertex carries its own colour and the mesh is built only once, so a new batch
        // colour has to be copied into the existing vertices.
        for (int i = 0; i < m_sphereBatch.Count(); ++i)
            std::copy(m_sphereBatch.colour, m_sphereBatch.colour + 4, m_sphereBatch.vertices[i].colour);
        m_sphereBatch.Draw();
        glPopMatrix();
    }
}
