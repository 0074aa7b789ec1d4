/*
 * Checks how R_OrbitCamera turns angles, radius and focus into a basis and an eye, and how it
 * writes itself to text pairs and reads them back. The tests mostly set public fields directly and
 * then call SetAngles, SetMode, FitDepthToBox or Load, since a bare field write does not update
 * the axes, position or eye. Saved text travels from Save through ToDict into Load, the path a
 * stored view takes. Exact comparisons stand where the result must be exact, and tolerances where
 * trigonometry or printed digits round it.
 */
#include "platform/orbit_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Turns the ordered pairs that Save appends into the dictionary Load reads. Order is lost, and if
// a key came twice the later value would win.
LRV_Dict ToDict(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    LRV_Dict d;
    for (const auto& [k, v] : pairs)
        d[k] = v;
    return d;
}

// Compares component by component, so a failure names the index that is off. A tolerance of 0
// demands equality.
void ExpectNear(const LRV_Vec3f& a, const LRV_Vec3f& b, float tolerance = 1e-4f)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << i;
}

TEST(OrbitCamera, FreshCameraAndItsText)
{
    R_OrbitCamera cam;
    EXPECT_FALSE(cam.orthographic);
    // centre[2] and halfExtent[2] hold the depth range as a middle and a half length, so near 1
    // and far 1000 mean 500.5 and 499.5.
    EXPECT_FLOAT_EQ(cam.centre[2] - cam.halfExtent[2], 1.0f);
    EXPECT_FLOAT_EQ(cam.centre[2] + cam.halfExtent[2], 1000.0f);

    // Save must append to what the caller already has, so the list starts with a foreign entry
    // that has to survive in front.
    std::vector<std::pair<std::string, std::string>> out = {{"other", "kept"}};
    cam.Save(out);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"other", "kept"}, {"_mode", "pers"}, {"_focus", "0 0 0"}, {"_angle", "0 0 0"},
        {"_radius", "0"},  {"_frustum", "0.414214"}, {"_fov", "45"},
    };
    EXPECT_EQ(out, expected);

    EXPECT_STREQ(R_OrbitCamera::ModeName(3), "iso");
    // Numbers outside 0 to 3 get a name instead of an index past the table, on both sides.
    EXPECT_STREQ(R_OrbitCamera::ModeName(4), "none");
    EXPECT_STREQ(R_OrbitCamera::ModeName(-1), "none");
}

struct AngleCase {
    int mode;
    LRV_Vec3f in, out;
};

TEST(OrbitCamera, SetAnglesClampsWrapsAndSnaps)
{
    // The first angle is limited to -90..90, while the other two wrap into 0..360 with 360 itself
    // becoming 0: 370 gives 10, -30 gives 330, -0.5 gives 359.5. In mode 3 the first angle keeps
    // only its sign and snaps to 35.26439 degrees, the isometric pitch atan(1/sqrt 2); exactly 0
    // has no sign and stays 0.
    const AngleCase cases[] = {
        {0, {100, 370, -30}, {90, 10, 330}},
        {0, {-120, 720, 360}, {-90, 0, 0}},
        {0, {10, -0.5f, 725}, {10, 359.5f, 5}},
        {3, {0, 45, 0}, {0, 45, 0}},
        {3, {-10, 45, 0}, {-35.26439f, 45, 0}},
        {3, {80, 45, 0}, {35.26439f, 45, 0}},
    };
    for (const auto& c : cases) {
        R_OrbitCamera cam;
        cam.mode = c.mode;
        cam.SetAngles(c.in);
        ExpectNear(cam.angles, c.out);
    }
}

TEST(OrbitCamera, QuarterTurnsGiveExactAxes)
{
    R_OrbitCamera cam;
    // Compared with EXPECT_EQ on purpose: a plain float cosine of 90 degrees gives about -4e-8
    // rather than 0, which would leak into the axes and into saved text.
    cam.SetAngles(LRV_Vec3f(90, 0, 0));
    EXPECT_EQ(cam.axisZ, LRV_Vec3f(0, -1, 0));
    EXPECT_EQ(cam.axisY, LRV_Vec3f(0, 0, 1));
    EXPECT_EQ(cam.axisX, LRV_Vec3f(1, 0, 0));
    cam.SetAngles(LRV_Vec3f(0, 270, 0));
    EXPECT_EQ(cam.axisZ, LRV_Vec3f(-1, 0, 0));
    EXPECT_EQ(cam.axisX, LRV_Vec3f(0, 0, 1));
    // Text of axes placed from an exact turn carries no negative zeros.
    cam.radius = 10;
    // The radius set above reaches the position only through this call, which places the eye at
    // focus + axisZ * radius.
    cam.SetAngles(LRV_Vec3f(90, 180, 0));
    ExpectNear(cam.position, LRV_Vec3f(0, -10, 0), 0);
}

TEST(OrbitCamera, BasisFollowsBaseRotationThenYawPitchRoll)
{
    R_OrbitCamera cam;
    // The frame the 3D views use: z up.
    cam.baseRotation.SetRow(0, LRV_Vec3f(1, 0, 0));
    cam.baseRotation.SetRow(1, LRV_Vec3f(0, 0, -1));
    cam.baseRotation.SetRow(2, LRV_Vec3f(0, 1, 0));
    cam.focus = LRV_Vec3f(5, 5, 5);
    cam.radius = 20;
    cam.SetAngles(LRV_Vec3f(0, 0, 0));
    // At zero angles the axes are the columns of baseRotation, not its rows: column 2 reads (0,
    // -1, 0) down the three rows set above, and column 1 reads (0, 0, 1).
    EXPECT_EQ(cam.axisZ, LRV_Vec3f(0, -1, 0));
    EXPECT_EQ(cam.axisY, LRV_Vec3f(0, 0, 1));
    // (5, 5, 5) + 20 * (0, -1, 0) = (5, -15, 5).
    ExpectNear(cam.position, LRV_Vec3f(5, -15, 5));
    EXPECT_EQ(cam.eye, cam.position);

    cam.SetAngles(LRV_Vec3f(30, 40, 50));
    // The basis stays orthonormal and right-handed.
    EXPECT_NEAR(cam.axisX.Dot(cam.axisY), 0.0f, 1e-6f);
    EXPECT_NEAR(cam.axisX.Length(), 1.0f, 1e-6f);
    // X cross Y must give +Z; a mirrored basis would give -Z and still pass the length and dot
    // checks.
    ExpectNear(cam.axisX.Cross(cam.axisY), cam.axisZ, 1e-6f);
    ExpectNear(cam.position, cam.focus + cam.axisZ * 20.0f);
}

TEST(OrbitCamera, FreeModeKeepsTheEye)
{
    R_OrbitCamera cam;
    cam.focus = LRV_Vec3f(1, 2, 3);
    cam.radius = 10;
    cam.SetAngles(LRV_Vec3f(0, 90, 0));
    // Taken before the mode changes: in the orbit mode the eye moves around the focus, in the free
    // mode the roles swap.
    LRV_Vec3f eye = cam.position;
    cam.SetMode(R_OrbitCamera::kFree);
    EXPECT_FALSE(cam.orthographic);
    ExpectNear(cam.focus, LRV_Vec3f(1, 2, 3));
    cam.SetAngles(LRV_Vec3f(-20, 180, 0));
    EXPECT_EQ(cam.position, eye);
    EXPECT_EQ(cam.eye, eye);
    // With the eye fixed, turning moves the focus instead, keeping it one radius in front along
    // -axisZ.
    ExpectNear(cam.focus, eye - cam.axisZ * 10.0f);
}

TEST(OrbitCamera, CrossingProjectionsKeepsTheApparentSize)
{
    R_OrbitCamera cam;
    cam.radius = 10;
    cam.SetAngles(LRV_Vec3f(20, 30, 0));
    cam.halfExtent[0] = 2.0f * cam.halfExtent[1];  // a 2:1 window
    cam.SetMode(R_OrbitCamera::kOrthographic);
    EXPECT_TRUE(cam.orthographic);
    // At distance 10 a 45 degree view sees a half height of 10 * tan(22.5°) = 4.142, so the
    // orthographic half height takes that value and the focus plane looks equally large.
    EXPECT_NEAR(cam.halfExtent[1], 10.0f * std::tan(22.5f * 0.017453292f), 1e-4f);
    EXPECT_NEAR(cam.halfExtent[0], 2.0f * cam.halfExtent[1], 1e-4f);
    EXPECT_EQ(cam.eye, cam.position);
    // Uses cam.radius rather than 10, so the check holds whatever distance the orthographic camera
    // keeps.
    ExpectNear(cam.position, cam.focus + cam.axisZ * cam.radius, 1e-3f);

    cam.SetMode(R_OrbitCamera::kIsometric);  // same family: only the pitch snaps
    EXPECT_NEAR(cam.angles[0], 35.26439f, 1e-5f);
    // Going back, the half height returns to the tangent 0.41421 and the radius to 4.142 / 0.41421
    // = 10. The 2:1 window shape has to survive both crossings.
    cam.SetMode(R_OrbitCamera::kPerspective);
    EXPECT_FALSE(cam.orthographic);
    EXPECT_NEAR(cam.radius, 10.0f, 1e-3f);
    EXPECT_NEAR(cam.halfExtent[1], std::tan(22.5f * 0.017453292f), 1e-6f);
    EXPECT_NEAR(cam.halfExtent[0], 2.0f * cam.halfExtent[1], 1e-5f);
    ExpectNear(cam.position, cam.focus + cam.axisZ * 10.0f, 1e-3f);
}

TEST(OrbitCamera, FitDepthToBox)
{
    const float box[6] = {-10, -10, -10, 10, 10, 10};
    R_OrbitCamera cam;
    cam.radius = 50;
    cam.SetAngles(LRV_Vec3f(0, 0, 0));  // eye at (0, 0, 50) looking down -z
    cam.FitDepthToBox(box);
    // From z = 50 looking down -z, the box faces at z = 10 and z = -10 lie at depths 40 and 60.
    EXPECT_FLOAT_EQ(cam.centre[2] - cam.halfExtent[2], 40.0f);
    EXPECT_FLOAT_EQ(cam.centre[2] + cam.halfExtent[2], 60.0f);

    // The whole box is behind the eye, so its depths are negative; the range falls back to
    // 0.001..1 and never reaches zero or below, which a perspective projection could not use.
    const float behind[6] = {-1, -1, 100, 1, 1, 120};
    cam.FitDepthToBox(behind);
    EXPECT_NEAR(cam.centre[2] - cam.halfExtent[2], 0.001f, 1e-6f);
    EXPECT_NEAR(cam.centre[2] + cam.halfExtent[2], 1.0f, 1e-6f);

    // Orthographic: the eye backs away until the whole box is in front of it.
    cam.SetMode(R_OrbitCamera::kOrthographic);
    // Radius 1 puts the eye inside the box. An orthographic picture does not change with distance,
    // so the fit may raise the radius to 20, from where the box spans depths 10 to 30.
    cam.radius = 1;
    cam.FitDepthToBox(box);
    EXPECT_FLOAT_EQ(cam.radius, 20.0f);
    EXPECT_EQ(cam.position, LRV_Vec3f(0, 0, 20));
    EXPECT_EQ(cam.eye, cam.position);
    EXPECT_FLOAT_EQ(cam.centre[2] - cam.halfExtent[2], 10.0f);
    EXPECT_FLOAT_EQ(cam.centre[2] + cam.halfExtent[2], 30.0f);
}

TEST(OrbitCamera, TextRoundTrip)
{
    for (int mode = 0; mode < 4; ++mode) {
        R_OrbitCamera cam;
        cam.SetMode(mode);
        cam.focus = LRV_Vec3f(12.5f, -3, 40);
        cam.radius = 75;
        cam.fov = 60;
        // halfExtent[1] is a world size in the orthographic modes, 2 and 3, but a tangent in the
        // perspective ones, hence the two magnitudes.
        cam.halfExtent[1] = mode >= 2 ? 33.0f : 0.5f;
        // Comes last so that the axes and position are built from the fields above. Mode 3 snaps
        // the pitch here and free mode moves the focus, which is why the checks below compare with
        // cam and not with these literals.
        cam.SetAngles(LRV_Vec3f(-25, 135, 10));
        std::vector<std::pair<std::string, std::string>> saved;
        cam.Save(saved);

        R_OrbitCamera back;
        back.Load(ToDict(saved));
        std::vector<std::pair<std::string, std::string>> again;
        back.Save(again);
        // Text is compared exactly: numbers may lose digits in the first save, but saving what was
        // loaded must not change them again.
        EXPECT_EQ(again, saved) << mode;
        EXPECT_EQ(back.mode, cam.mode);
        EXPECT_EQ(back.orthographic, cam.orthographic);
        EXPECT_FLOAT_EQ(back.fov, 60.0f);
        EXPECT_FLOAT_EQ(back.halfExtent[1], cam.halfExtent[1]);
        ExpectNear(back.angles, cam.angles);
        ExpectNear(back.axisZ, cam.axisZ, 1e-5f);
        ExpectNear(back.position, cam.position, 1e-3f);
        EXPECT_EQ(back.eye, back.position);
    }
}

TEST(OrbitCamera, LoadAppliesOnlyWhatParses)
{
    R_OrbitCamera cam;
    cam.Load(LRV_Dict{{"_mode", "ISO"}});
    EXPECT_EQ(cam.mode, R_OrbitCamera::kIsometric);
    EXPECT_TRUE(cam.orthographic);
    cam.Load(LRV_Dict{{"_mode", "top"}, {"_Mode", "pers"}});  // unknown name; key case matters
    EXPECT_EQ(cam.mode, R_OrbitCamera::kIsometric);

    R_OrbitCamera p;
    p.focus = LRV_Vec3f(1, 1, 1);
    p.radius = 9;
    p.SetAngles(LRV_Vec3f(0, 0, 0));
    // A negative radius is clamped to 0 rather than refused, which puts the eye on the focus.
    p.Load(LRV_Dict{{"_radius", "-5"}});
    EXPECT_EQ(p.radius, 0.0f);
    EXPECT_EQ(p.position, p.focus);
    EXPECT_EQ(p.eye, p.focus);

    // A single number fills all three components; two numbers are neither one nor three, so the
    // next Load leaves the angles alone.
    p.Load(LRV_Dict{{"_angle", "30"}});
    ExpectNear(p.angles, LRV_Vec3f(30, 30, 30));
    p.Load(LRV_Dict{{"_angle", "1 2"}, {"_focus", "x"}, {"_radius", ""}});
    ExpectNear(p.angles, LRV_Vec3f(30, 30, 30));
    EXPECT_EQ(p.focus, LRV_Vec3f(1, 1, 1));
    EXPECT_EQ(p.radius, 0.0f);

    p.halfExtent[0] = 2 * p.halfExtent[1];
    // The fov in the same dictionary does not override the frustum: the half height ends at 0.25,
    // not at tan(45°) = 1. The half width follows it from the 2:1 ratio to 0.5.
    p.Load(LRV_Dict{{"_frustum", "0.25"}, {"_fov", "90"}});
    EXPECT_FLOAT_EQ(p.halfExtent[1], 0.25f);
    EXPECT_FLOAT_EQ(p.halfExtent[0], 0.5f);  // the window keeps its shape
    EXPECT_FLOAT_EQ(p.fov, 90.0f);
}

// Degenerate projections from a file are refused: the field stays as it was.
TEST(OrbitCamera, LoadRefusesDegenerateFovAndFrustum)
{
    // The accepted range is open, so both 0 and 180 are refused; 1e999 overflows to infinity and
    // counts as non-finite.
    const char* const badFov[] = {"0", "-10", "180", "250", "nan", "1e999", "inf"};
    const char* const badFrustum[] = {"0", "-1", "-0.0001", "nan", "1e999"};
    for (const char* v : badFov) {
        R_OrbitCamera cam;
        cam.Load(LRV_Dict{{"_fov", v}});
        EXPECT_EQ(cam.fov, 45.0f) << v;
    }
    for (const char* v : badFrustum) {
        R_OrbitCamera cam;
        float hx = cam.halfExtent[0], hy = cam.halfExtent[1];
        cam.Load(LRV_Dict{{"_frustum", v}});
        EXPECT_EQ(cam.halfExtent[1], hy) << v;
        EXPECT_EQ(cam.halfExtent[0], hx) << v;
        LRV_Mat4 m;
        // A zero or non-finite half extent would show up here as an infinite or NaN matrix
        // element, since the projection divides by it.
        cam.GetProjectionMatrix(m);
        for (float e : m.m)
            EXPECT_TRUE(std::isfinite(e)) << v;
    }
    // Non-finite angles, focus and radius are refused as well.
    R_OrbitCamera cam;
    cam.Load(LRV_Dict{{"_angle", "nan 0 0"}, {"_focus", "1e999"}, {"_radius", "inf"}});
    EXPECT_EQ(cam.angles, LRV_Vec3f(0, 0, 0));
    EXPECT_EQ(cam.focus, LRV_Vec3f(0, 0, 0));
    EXPECT_EQ(cam.radius, 0.0f);
    // A fov just inside the range is taken, and the perspective switch uses it.
    cam.Load(LRV_Dict{{"_fov", "179.5"}});
    EXPECT_FLOAT_EQ(cam.fov, 179.5f);
}

}  // namespace

// What a file's camera holds that Load does not take as written is named,
// once a key: a value that does not parse (its field kept), an unknown
// mode, a number out of the setting's range, a number followed by more text
// (its number taken). Numbers the lexer reads whole, with comments and
// hexadecimal, are taken unsaid.
TEST(OrbitCamera, LoadNamesTheValuesItDoesNotTake)
{
    struct Case {
        LRV_Dict dict;
        std::vector<std::string> notTaken;
    };
    // A radius of -5 is clamped but not reported, unlike the refused fov of 200. In the same row
    // 0x1E is 30 and the trailing comment does not count as extra text.
    const Case cases[] = {
        {{{"_mode", "bogus"}, {"_radius", "abc"}, {"_fov", "30"}}, {"_mode", "_radius"}},
        {{{"_fov", "200"}, {"_frustum", "-1"}}, {"_fov", "_frustum"}},
        {{{"_angle", "1 2"}, {"_focus", "x"}, {"_radius", ""}}, {"_angle", "_focus", "_radius"}},
        {{{"_radius", "12 apples"}}, {"_radius"}},
        {{{"_mode", "ISO"}, {"_fov", "0x1E /* thirty */"}, {"_angle", "1 2 3"}, {"_focus", "4"}, {"_radius", "-5"}},
         {}},
    };
    for (const Case& c : cases) {
        R_OrbitCamera cam;
        std::vector<std::string> notTaken;
        cam.Load(c.dict, &notTaken);
        // Both lists are sorted because the order in which Load reports keys is not part of the
        // check.
        std::sort(notTaken.begin(), notTaken.end());
        std::vector<std::string> want = c.notTaken;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(notTaken, want) << (c.dict.empty() ? "" : c.dict.begin()->first);
    }
    R_OrbitCamera cam;
    std::vector<std::string> notTaken;
    cam.Load(LRV_Dict{{"_radius", "12 apples"}}, &notTaken);
    EXPECT_EQ(cam.radius, 12.0f); // what could be read is taken
    // What a camera saves, in every mode, is taken as written.
    for (int mode = 0; mode < 4; ++mode) {
        R_OrbitCamera saved;
        saved.SetMode(mode);
        saved.SetAngles(LRV_Vec3f(12.5f, 300, 0));
        std::vector<std::pair<std::string, std::string>> pairs;
        saved.Save(pairs);
        notTaken.clear();
        R_OrbitCamera().Load(ToDict(pairs), &notTaken);
        // The streamed part runs only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(notTaken.empty()) << mode << " " << notTaken.front();
    }
}
