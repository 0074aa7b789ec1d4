/*
 * Turns the GL matrices, viewport and depth state in force into plain values for the scene
 * renderer. CurrentWindowToWorld inverts projection times model view and applies the
 * window-to-device step before it; ToCells then adds an instance's inverse placement.
 * CurrentViewEye derives the eye and the sense of the depth test, on which Distance and
 * FacingDirections rely. Both readers need a current GL context with its state already set, and
 * their results go stale when that state changes.
 */
#include "render/scene_view_eye.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gl_entry.h"

// Applies b first, then a. The output must not overlap an input, as it is written while both are
// still being read.
void QD_WindowToWorld::Multiply(const double* a, const double* b, double* c)
{
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double v = 0;
            for (int k = 0; k < 4; ++k)
                v += a[k * 4 + row] * b[col * 4 + k];
            c[col * 4 + row] = v;
        }
}

bool QD_WindowToWorld::Invert(const double* in, double* out)
{
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in[c * 4 + r];
            a[r][4 + c] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        // Only an exact zero counts as singular; out is then left untouched.
        if (a[pivot][c] == 0.0)
            return false;
        std::swap(a[c], a[pivot]);
        const double inv = 1.0 / a[c][c];
        for (double& v : a[c])
            v *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0.0)
                continue;
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c * 4 + r] = a[r][4 + c];
    return true;
}

std::array<float, 16> QD_WindowToWorld::ToCells(const QD_SceneInstance& in) const
{
    // world -> cells: R^T (p - t), R a signed permutation.
    double back[16] = {};
    // The rotation is stored by rows and its transpose is its inverse. Unrotated with translation
    // 10, t becomes -10, so world 12 lands in cell 2.
    for (int r = 0; r < 3; ++r) {
        double t = 0;
        for (int c = 0; c < 3; ++c) {
            back[c * 4 + r] = double(in.rotation[c * 3 + r]);
            t -= double(in.rotation[c * 3 + r]) * double(in.translation[c]);
        }
        back[12 + r] = t;
    }
    back[15] = 1;
    double toCells[16];
    Multiply(back, m, toCells);
    std::array<float, 16> out;
    for (int i = 0; i < 16; ++i)
        out[size_t(i)] = float(toCells[i]);
    return out;
}

QD_WindowToWorld CurrentWindowToWorld()
{
    GLdouble mv[16], proj[16];
    GLint vp[4] = {0, 0, 1, 1};
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, vp);
    double clip[16], fromClip[16];
    QD_WindowToWorld::Multiply(proj, mv, clip);
    QD_WindowToWorld w{};
    if (!QD_WindowToWorld::Invert(clip, fromClip))
        return w;
    // Window (x, y, ndc z, 1) to normalised device coordinates.
    const double toNdc[16] = {2.0 / std::max(vp[2], 1), 0, 0, 0, 0, 2.0 / std::max(vp[3], 1), 0, 0, 0, 0, 1, 0,
                              -1.0 - 2.0 * vp[0] / std::max(vp[2], 1), -1.0 - 2.0 * vp[1] / std::max(vp[3], 1), 0, 1};
    // With a viewport at x = 100 and 800 wide, window x = 500 gives 500 * 2 / 800 - 1 - 200 / 800
    // = 0, the middle. The result is homogeneous, so users must divide by w.
    QD_WindowToWorld::Multiply(fromClip, toNdc, w.m);
    return w;
}

void QD_ViewEye::Corner(const QD_SceneInstance& in, const LRV_Vec3i& size, int c, float out[3])
{
    const float v[3] = {float((c & 1) ? size[0] : 0), float((c & 2) ? size[1] : 0), float((c & 4) ? size[2] : 0)};
    for (int r = 0; r < 3; ++r)
        out[r] = float(in.rotation[r * 3]) * v[0] + float(in.rotation[r * 3 + 1]) * v[1] +
                 float(in.rotation[r * 3 + 2]) * v[2] + float(in.translation[r]);
}

float QD_ViewEye::Distance(const QD_SceneInstance& in, const LRV_Vec3i& size) const
{
    float lo[3], hi[3];
    // Corners 0 and 7 are opposite. After a rotation lo need not be the smaller, but the midpoint
    // holds.
    Corner(in, size, 0, lo);
    Corner(in, size, 7, hi);
    float centre[3];
    for (int i = 0; i < 3; ++i)
        centre[i] = (lo[i] + hi[i]) * 0.5f;
    if (orthographic)
        return Depth(centre);
    float d = 0;
    for (int i = 0; i < 3; ++i)
        d += (centre[i] - eye[i]) * (centre[i] - eye[i]);
    // Left squared, which keeps the order for sorting; not comparable with the plain depth of the
    // orthographic case.
    return d;
}

int QD_ViewEye::FacingDirections(const QD_SceneInstance& in, const LRV_Vec3i& size) const
{
    if (!nearerWins)
        return 0x3f;
    for (int c = 0; c < 8; ++c) {
        float p[3];
        Corner(in, size, c, p);
        // Negated so that a NaN depth also yields all six directions. A near depth of 1 requires
        // more than 1.011.
        if (!(Depth(p) > nearDepth * 1.01f + 1e-3f))
            return 0x3f;
    }
    // The eye (or the direction) in the model's cells: R^T (eye - t).
    float e[3];
    for (int a = 0; a < 3; ++a) {
        e[a] = 0;
        for (int r = 0; r < 3; ++r)
            e[a] += float(in.rotation[r * 3 + a]) * (orthographic ? eye[r] : eye[r] - float(in.translation[r]));
    }
    // Bit 2a stands for -a, bit 2a + 1 for +a. With size 16 on axis 0, an eye at 20 clears only
    // bit 0, giving 0x3e; an eye at 8 lies between the planes and keeps both.
    int facing = 0x3f;
    for (int a = 0; a < 3; ++a) {
        // +a faces lie on planes 1..size, -a faces on 0..size - 1.
        const bool plusAway = orthographic ? e[a] >= 0.0f : e[a] <= 0.0f;
        const bool minusAway = orthographic ? e[a] <= 0.0f : e[a] >= float(size[a]);
        if (plusAway)
            facing &= ~(1 << (2 * a + 1));
        if (minusAway)
            facing &= ~(1 << (2 * a));
    }
    return facing;
}

QD_ViewEye CurrentViewEye()
{
    QD_ViewEye v;
    float proj[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, v.mv);
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    v.orthographic = proj[15] != 0.0f;
    const float* m = v.mv;
    // The place is -R^T t, which holds only while the model view has no scale.
    for (int i = 0; i < 3; ++i)
        v.eye[i] = v.orthographic ? -m[i * 4 + 2] : -(m[i * 4] * m[12] + m[i * 4 + 1] * m[13] + m[i * 4 + 2] * m[14]);
    // Solves for the depth where the device z is -1: in perspective, P22 = -2 and P23 = -3 give -3
    // / -3 = 1.
    v.nearDepth = v.orthographic ? (1.0f + proj[14]) / proj[10] : proj[14] / (proj[10] - 1.0f);
    // The device depth grows with the distance when its slope is positive:
    // -P23 / d^2 in perspective, -P22 orthographic.
    const bool deeperGrows = (v.orthographic ? proj[10] : proj[14]) < 0.0f;
    GLfloat range[2] = {0, 1};
    glGetFloatv(GL_DEPTH_RANGE, range);
    GLint func = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    // Two reversals cancel: a projection and a depth range that both run backwards store growing
    // depths again.
    const bool storedGrows = deeperGrows == (range[1] > range[0]);
    // An empty range stores one depth for everything, so nearness cannot win.
    v.nearerWins = range[1] != range[0] && (storedGrows ? (func == GL_LESS || func == GL_LEQUAL)
                                                        : (func == GL_GREATER || func == GL_GEQUAL));
    return v;
}
