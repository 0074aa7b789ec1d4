/*
 * Keeps a view's axes, eye and frustum in step with the angles, focus, radius and mode of an
 * orbiting camera. SetAngles is the centre of it: SetMode and Load go through it to rebuild the
 * basis, and it then derives either the eye from the focus or, in free mode, the focus from the
 * eye. The first two halfExtent entries are slopes in the perspective modes and world sizes in the
 * orthographic ones, so SetMode converts them on a crossing. FitDepthToBox uses the basis and sets
 * the depth range alone, apart from moving an orthographic eye.
 */
#include "platform/orbit_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/text.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kIsometricPitch = 35.26439f;

bool IsOrthographicMode(int m) { return m == R_OrbitCamera::kOrthographic || m == R_OrbitCamera::kIsometric; }

// Wraps into [0, 360].
float WrapDegrees(float a)
{
    // -90 gives -90 + 360 = 270, and 360 gives 0. A tiny negative angle can round up to 360
    // itself, which is why the range is closed at both ends.
    a = a - std::floor(a / 360.0f) * 360.0f;
    return std::clamp(a, 0.0f, 360.0f);
}

// Rounds to the nearest integer, without a negative zero.
float RoundExact(float v) { return std::nearbyint(v) + 0.0f; }

std::string FormatG(float v)
{
    // %g keeps six significant digits, so 35.26439 is written as 35.2644.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

std::string FormatG3(const LRV_Vec3f& v)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, "%g %g %g", double(v[0]), double(v[1]), double(v[2]));
    return buf;
}

bool IsFinite(const LRV_Vec3f& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

const std::string* Find(const LRV_Dict& dict, const char* key)
{
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

// The finite number (numbers) of the key's value, or of its first part; a
// value present that is not read whole goes into notTaken.
bool ReadFinite(const LRV_Dict& dict, const char* key, float& out, std::vector<std::string>* notTaken)
{
    const std::string* text = Find(dict, key);
    if (!text)
        return false;
    float v;
    const bool read = ParseFloat(*text, &v) && std::isfinite(v);
    // A number with more text after it is both reported here and taken below.
    if ((!read || !NumbersReadWhole(*text, 1, false)) && notTaken)
        notTaken->emplace_back(key);
    if (read)
        out = v;
    return read;
}

bool ReadFinite3(const LRV_Dict& dict, const char* key, LRV_Vec3f& out, std::vector<std::string>* notTaken)
{
    const std::string* text = Find(dict, key);
    if (!text)
        return false;
    LRV_Vec3f v;
    const bool read = ParseVec3(*text, &v) && IsFinite(v);
    if ((!read || !NumbersReadWhole(*text, 3, false)) && notTaken)
        notTaken->emplace_back(key);
    if (read)
        out = v;
    return read;
}

}  // namespace

R_OrbitCamera::R_OrbitCamera()
{
    orthographic = false;
    // Half of the 45 degree field of view: the slope is about 0.414. The depth centre 500.5 and
    // half range 499.5 give near 1 and far 1000.
    float slope = std::tan(22.5f * kDegToRad);
    centre = LRV_Vec3f(0.0f, 0.0f, 500.5f);
    halfExtent = LRV_Vec3f(slope, slope, 499.5f);
}

const char* R_OrbitCamera::ModeName(int m)
{
    static const char* const kNames[4] = {"pers", "free", "orth", "iso"};
    return m >= 0 && m < 4 ? kNames[m] : "none";
}

void R_OrbitCamera::PlaceEyeAtFocus()
{
    // The eye sits radius along +axisZ from the focus, so the view looks down -axisZ.
    eye = focus + axisZ * radius;
    position = eye;
}

void R_OrbitCamera::ClampAngles()
{
    angles[0] = std::clamp(angles[0], -90.0f, 90.0f);
    angles[1] = WrapDegrees(angles[1]);
    angles[2] = WrapDegrees(angles[2]);
}

void R_OrbitCamera::SetAngles(const LRV_Vec3f& a)
{
    angles = a;
    ClampAngles();
    // The sign of the pitch is kept: 10 becomes 35.26439 and -10 becomes -35.26439, while a pitch
    // within 1e-6 of level stays level.
    if (mode == kIsometric) {
        if (angles[0] > 1e-6f)
            angles[0] = kIsometricPitch;
        else if (angles[0] < -1e-6f)
            angles[0] = -kIsometricPitch;
        else
            angles[0] = 0.0f;
    }

    float p = angles[0] * kDegToRad, y = angles[1] * kDegToRad, r = angles[2] * kDegToRad;
    float cp = std::cos(p), sp = std::sin(p);
    float cy = std::cos(y), sy = std::sin(y);
    float cr = std::cos(r), sr = std::sin(r);
    // Quarter turns give exact axes.
    if (std::fmod(angles[0], 90.0f) == 0.0f) {
        // The float cosine of 90 degrees is a tiny number other than 0, which would leave the axes
        // of a top or side view slightly tilted.
        cp = RoundExact(cp);
        sp = RoundExact(sp);
    }
    if (std::fmod(angles[1], 90.0f) == 0.0f) {
        cy = RoundExact(cy);
        sy = RoundExact(sy);
    }

    LRV_Mat3 ry, rx, rz, t0, t1, m;
    ry.m[0] = cy, ry.m[1] = 0, ry.m[2] = sy;
    ry.m[3] = 0, ry.m[4] = 1, ry.m[5] = 0;
    ry.m[6] = -sy, ry.m[7] = 0, ry.m[8] = cy;
    rx.m[0] = 1, rx.m[1] = 0, rx.m[2] = 0;
    rx.m[3] = 0, rx.m[4] = cp, rx.m[5] = -sp;
    rx.m[6] = 0, rx.m[7] = sp, rx.m[8] = cp;
    rz.m[0] = cr, rz.m[1] = -sr, rz.m[2] = 0;
    rz.m[3] = sr, rz.m[4] = cr, rz.m[5] = 0;
    rz.m[6] = 0, rz.m[7] = 0, rz.m[8] = 1;
    // The middle argument receives each product and feeds the next call, so the factors enter as
    // base rotation, yaw, pitch, roll.
    LRV_Mat3::Multiply(baseRotation, t0, ry);
    LRV_Mat3::Multiply(t0, t1, rx);
    LRV_Mat3::Multiply(t1, m, rz);
    // The axes are the columns of the row-major product, hence the steps of three.
    axisX = LRV_Vec3f(m.m[0], m.m[3], m.m[6]);
    axisY = LRV_Vec3f(m.m[1], m.m[4], m.m[7]);
    axisZ = LRV_Vec3f(m.m[2], m.m[5], m.m[8]);

    // In free mode turning swings the focus around a fixed eye; otherwise the eye swings around a
    // fixed focus.
    if (mode == kFree) {
        focus = position - axisZ * radius;
        eye = position;
    } else {
        PlaceEyeAtFocus();
    }
}

void R_OrbitCamera::SetMode(int m)
{
    if (m == mode)
        return;
    bool wasOrtho = IsOrthographicMode(mode);
    mode = m;
    bool nowOrtho = IsOrthographicMode(m);
    orthographic = nowOrtho;
    if (wasOrtho == nowOrtho) {
        // The frustum keeps its meaning here, but the basis is rebuilt: going from orth to iso
        // must snap the pitch.
        SetAngles(angles);
        return;
    }
    if (nowOrtho) {
        // The slope times the focus distance is the visible half height there: 0.414 at radius 100
        // gives 41.4. The aspect is read before the height is overwritten, and radius last, since
        // the height needs its old value.
        float aspect = halfExtent[1] > 0.0f ? halfExtent[0] / halfExtent[1] : 1.0f;
        halfExtent[1] = std::max(radius, 1.0f) * halfExtent[1];
        halfExtent[0] = aspect * halfExtent[1];
        radius = std::max(halfExtent[2], 0.0f);
    } else {
        float aspect = halfExtent[1] > 0.0f ? halfExtent[0] / halfExtent[1] : 0.001f;
        // The reverse: a half height of 41.4 with a fov of 45 gives radius 100. The floor of 0.001
        // keeps the division finite for a very small fov.
        float t = std::tan(fov / 2.0f * kDegToRad);
        radius = std::max(halfExtent[1] / std::max(t, 0.001f), 0.0f);
        halfExtent[1] = t;
        halfExtent[0] = aspect * t;
    }
    // Comes before SetAngles, which in free mode derives the focus from the position: with the old
    // position the focus would jump.
    PlaceEyeAtFocus();
    SetAngles(angles);
}

void R_OrbitCamera::FitDepthToBox(const float box[6])
{
    LRV_Vec3f c, h;
    for (int i = 0; i < 3; ++i) {
        c[i] = (box[i] + box[3 + i]) / 2.0f;
        h[i] = (box[3 + i] - box[i]) / 2.0f;
    }
    // Half the box's extent along the view axis. Half sizes (1, 2, 3) seen along z give 3.
    float r = std::fabs(h[0] * axisZ[0]) + std::fabs(h[1] * axisZ[1]) + std::fabs(h[2] * axisZ[2]);
    if (IsOrthographicMode(mode)) {
        // Puts the box's centre 2r ahead of the eye, so its depths run from r to 3r, unless the
        // radius is held at 0.
        radius = std::max(2.0f * r - (c - focus).Dot(-axisZ), 0.0f);
        PlaceEyeAtFocus();
    }
    float d = (c - position).Dot(-axisZ);
    float nearZ = d - r;
    // Written as a negation so that a NaN also ends up as 0.
    if (!(nearZ >= 0.0f))
        nearZ = 0.0f;
    float farZ = d + r;
    if (!(farZ >= nearZ + 1.0f))
        farZ = nearZ + 1.0f;
    // Moves near off zero, by a thousandth of the range but at most 1: a range of 0 to 500 gets
    // near 0.5.
    nearZ = std::max(nearZ, std::min((farZ - nearZ) / 1000.0f, 1.0f));
    centre[2] = (nearZ + farZ) / 2.0f;
    halfExtent[2] = (farZ - nearZ) / 2.0f;
}

void R_OrbitCamera::Save(std::vector<std::pair<std::string, std::string>>& out) const
{
    out.emplace_back("_mode", ModeName(mode));
    out.emplace_back("_focus", FormatG3(focus));
    out.emplace_back("_angle", FormatG3(angles));
    out.emplace_back("_radius", FormatG(radius));
    // Just the half height is stored; Load restores the width from the ratio the camera has then.
    out.emplace_back("_frustum", FormatG(halfExtent[1]));
    out.emplace_back("_fov", FormatG(fov));
}

void R_OrbitCamera::Load(const LRV_Dict& dict, std::vector<std::string>* notTaken)
{
    // A number read but outside its range is not taken either.
    auto outOfRange = [notTaken](const char* key) {
        // ReadFinite may have listed the key already, for text after the number; it is listed
        // once.
        if (notTaken && std::find(notTaken->begin(), notTaken->end(), key) == notTaken->end())
            notTaken->emplace_back(key);
    };
    // The mode goes first: SetMode rescales the extents and the radius, and would convert stored
    // values that are already in the new mode's units.
    if (const std::string* name = Find(dict, "_mode")) {
        static const char* const kNames[] = {"pers", "free", "orth", "iso", nullptr};
        int m = FindStringIndexNoCase(kNames, name->c_str());
        if (m >= 0)
            SetMode(m);
        else
            outOfRange("_mode");
    }

    float v;
    if (ReadFinite(dict, "_fov", v, notTaken)) {
        if (v > 0.0f && v < 180.0f)
            fov = v;
        else
            outOfRange("_fov");
    }

    if (ReadFinite(dict, "_frustum", v, notTaken)) {
        if (v > 0.0f) {
            float ratio = halfExtent[1] > 0.0f ? halfExtent[0] / halfExtent[1] : 1.0f;
            halfExtent[1] = v;
            halfExtent[0] = v * ratio;
        } else {
            outOfRange("_frustum");
        }
    }

    LRV_Vec3f vec;
    // Comes before the focus and radius, because in free mode SetAngles moves the focus; the
    // stored focus then replaces it and the eye is placed anew.
    if (ReadFinite3(dict, "_angle", vec, notTaken))
        SetAngles(vec);

    if (ReadFinite3(dict, "_focus", vec, notTaken)) {
        focus = vec;
        PlaceEyeAtFocus();
    }

    if (ReadFinite(dict, "_radius", v, notTaken)) {
        radius = std::max(v, 0.0f);
        PlaceEyeAtFocus();
    }
}
