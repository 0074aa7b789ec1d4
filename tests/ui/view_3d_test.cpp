/*
 * Drives a 3D view through its public calls and checks the orbit camera it leaves behind. A
 * fixture puts a 400 x 200 view under a parent that counts camera events, so a test can see both
 * the new camera values and whether a change was announced. Tests feed in attributes, mouse steps,
 * keys or ticks, then read the view's camera directly. Expected eye positions follow one rule: eye
 * = focus + axisZ * radius. Animations advance by explicit steps, so nothing here depends on real
 * time. The camera key table is global and is cleared around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ui/camera_keys.h"
#include "ui/view_3d.h"

namespace {

// Counts the camera events that bubble up to it.
class CameraEventCounter : public UI_View {
public:
    // The cast gives null for other event types, so they are ignored. The base handler is not
    // called, which ends the event's way up at this counter.
    void OnEvent(UI_Event* e) override
    {
        if (UI_EventCast<UI_CameraEvent>(e))
            ++count;
    }
    int count = 0;
};

// A 3D view of 400 x 200 points under a counting parent.
class UI3DView : public testing::Test {
protected:
    void SetUp() override
    {
        parent = std::make_shared<CameraEventCounter>();
        view = std::make_shared<UI_3DView>();
        parent->AddChild(view);
        view->Layout(LRV_Rect{0, 0, 400, 200});
        // Laying out the view raises a camera event of its own, as the layout test at the end
        // shows. The count is reset so that tests start from zero.
        parent->count = 0;
        ClearCameraKeys();
    }
    // The key table outlives the view, so bindings made in one test would leak into the next
    // without this.
    void TearDown() override { ClearCameraKeys(); }
    static void ClearCameraKeys()
    {
        for (int& k : UI_CameraKeyTable)
            k = 0;
    }
    UI_3DView& v() { return *view; }
    R_OrbitCamera& cam() { return view->camera; }
    // A drag step from a to b.
    static OS_MouseState Move(LRV_Vec2f a, LRV_Vec2f b)
    {
        // Only the positions are filled in; the wheel and the other members keep their defaults.
        // Handlers work from the difference between the two positions, so a drag is played as a
        // chain of such steps.
        OS_MouseState m;
        m.previousPosition = a;
        m.position = b;
        m.pressPosition = a;
        return m;
    }
    static void ExpectVec(const LRV_Vec3f& a, const LRV_Vec3f& b, float tolerance = 1e-3f)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
    }

    std::shared_ptr<CameraEventCounter> parent;
    std::shared_ptr<UI_3DView> view;
};

TEST_F(UI3DView, StartsWithWorldZUpAndTheFrameAspect)
{
    // Base orientation rows (1,0,0), (0,0,-1), (0,1,0): at angles 0 the view
    // looks along +y with z up.
    ExpectVec(cam().axisZ, LRV_Vec3f(0, -1, 0));
    ExpectVec(cam().axisY, LRV_Vec3f(0, 0, 1));
    ExpectVec(cam().axisX, LRV_Vec3f(1, 0, 0));
    EXPECT_EQ(cam().mode, R_OrbitCamera::kPerspective);
    EXPECT_NEAR(cam().halfExtent[0] / cam().halfExtent[1], 2.0f, 1e-5f);
}

// mouse_speed is stored times 100, so "2" becomes 200, while key_speed is taken as given. snap is
// held within 1 to 180: "0" is raised to 1, and "500" drops to 180. An unchanged or unknown proj
// value leaves both the mode and the event count alone.
TEST_F(UI3DView, AttributesAreReadAndClamped)
{
    v().SetAttributes(LRV_Dict{{"mouse_speed", "2"}, {"snap", "0"}, {"key_speed", "3"}, {"ruler", "1"}, {"cube", "0"}});
    EXPECT_EQ(v().mouseSpeed, 200.0f);
    EXPECT_EQ(v().snap, 1);
    EXPECT_EQ(v().keySpeed, 3.0f);
    EXPECT_TRUE(v().rulerShown);
    EXPECT_FALSE(v().cubeShown);
    v().SetAttributes(LRV_Dict{{"snap", "500"}});
    EXPECT_EQ(v().snap, 180);

    parent->count = 0;
    v().SetAttributes(LRV_Dict{{"proj", "2"}});
    EXPECT_EQ(cam().mode, R_OrbitCamera::kOrthographic);
    EXPECT_TRUE(cam().orthographic);
    EXPECT_EQ(parent->count, 1);
    v().SetAttributes(LRV_Dict{{"proj", "2"}}); // unchanged: no event
    v().SetAttributes(LRV_Dict{{"proj", "9"}}); // not a mode
    EXPECT_EQ(cam().mode, R_OrbitCamera::kOrthographic);
    EXPECT_EQ(parent->count, 1);
}

// Perspective zoom works on log(radius + 1): radius 10 and amount 0.1 give 11 * e^-0.1 - 1, about
// 8.95. Orthographic and isometric zoom scale the half extents by (1 - amount) and leave the
// radius: 4 * (1 - 0.25) = 3, and 4 * (1 + 1) = 8. Amount 2 would give -4, hence the floor of
// 0.001.
TEST_F(UI3DView, ZoomFollowsTheModeTable)
{
    struct Case {
        int mode;
        float radius, halfHeight, amount;
        float radiusAfter, halfHeightAfter;
        bool event;
    };
    const float r10 = std::exp(std::log(11.0f) - 0.1f) - 1.0f;
    const Case cases[] = {
        {R_OrbitCamera::kPerspective, 10, 0.5f, 0.1f, r10, 0.5f, true},
        {R_OrbitCamera::kPerspective, 10, 0.5f, -0.1f, std::exp(std::log(11.0f) + 0.1f) - 1.0f, 0.5f, true},
        {R_OrbitCamera::kPerspective, 0.5f, 0.5f, 50, 0.001f, 0.5f, true},   // never below 0.001
        {R_OrbitCamera::kPerspective, 10, 0.5f, 1e-5f, 10, 0.5f, false},     // too small: nothing
        {R_OrbitCamera::kOrthographic, 10, 4, 0.25f, 10, 3, true},
        {R_OrbitCamera::kIsometric, 10, 4, -1, 10, 8, true},
        {R_OrbitCamera::kOrthographic, 10, 4, 2, 10, 0.001f, true},           // never below 0.001
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " amount " << c.amount);
        // The mode goes first, so that the case's radius and extents are written last and stand
        // whatever SetMode does to them.
        cam().SetMode(c.mode);
        cam().radius = c.radius;
        cam().halfExtent[1] = c.halfHeight;
        cam().halfExtent[0] = 2 * c.halfHeight;
        cam().focus = LRV_Vec3f(1, 2, 3);
        parent->count = 0;
        v().Zoom(c.amount);
        EXPECT_NEAR(cam().radius, c.radiusAfter, 1e-4f);
        EXPECT_NEAR(cam().halfExtent[1], c.halfHeightAfter, 1e-5f);
        EXPECT_NEAR(cam().halfExtent[0], 2 * c.halfHeightAfter, 1e-5f); // the ratio stays
        EXPECT_EQ(parent->count, c.event ? 1 : 0);
        // Checked only after a perspective change, because the test writes radius and focus
        // directly and the eye follows only once Zoom has recomputed it.
        if (c.event && c.mode == R_OrbitCamera::kPerspective)
            ExpectVec(cam().eye, cam().focus + cam().axisZ * cam().radius);
    }
    // Free: the camera moves forward along its view direction.
    cam().SetMode(R_OrbitCamera::kFree);
    cam().radius = 5;
    cam().focus = LRV_Vec3f(0, 0, 0);
    // Free mode moves the focus by the amount along -axisZ, here +y, and keeps the radius. The eye
    // therefore ends at 2 - 5 = -3 on y.
    v().Zoom(2);
    ExpectVec(cam().focus, LRV_Vec3f(0, 2, 0));
    ExpectVec(cam().eye, LRV_Vec3f(0, -3, 0));
}

// In perspective the half height is a slope, and the focus moves by max(20, radius) * slope per
// unit: radius 10 gives 20 * 0.5 = 10, radius 80 gives 40. The lower bound of 20 keeps panning
// usable close to the focus. Orthographic uses the half height itself, and free mode moves one to
// one.
TEST_F(UI3DView, PanScalesByModeAndMovesAlongTheScreenAxes)
{
    struct Case {
        int mode;
        float radius, halfHeight;
        float scale; // focus motion per unit of delta
    };
    const Case cases[] = {
        {R_OrbitCamera::kPerspective, 10, 0.5f, 20 * 0.5f}, // at least 20 x slope
        {R_OrbitCamera::kPerspective, 80, 0.5f, 80 * 0.5f},
        {R_OrbitCamera::kOrthographic, 80, 3, 3},
        {R_OrbitCamera::kFree, 80, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        cam().SetMode(c.mode);
        cam().radius = c.radius;
        cam().halfExtent[1] = c.halfHeight;
        cam().focus = LRV_Vec3f(0, 0, 0);
        v().Pan(LRV_Vec2f(1, -2));
        ExpectVec(cam().focus, cam().axisX * c.scale + cam().axisY * (-2 * c.scale));
        ExpectVec(cam().eye, cam().focus + cam().axisZ * cam().radius);
    }
    // Motions as small as 1e-5 must not raise an event, or jitter would count as a camera change.
    parent->count = 0;
    v().Pan(LRV_Vec2f(1e-5f, -1e-5f));
    v().Orbit(LRV_Vec2f(0, 1e-5f));
    EXPECT_EQ(parent->count, 0);
}

TEST_F(UI3DView, MouseDragsOrbitPanAndZoom)
{
    cam().SetAngles(LRV_Vec3f(0, 0, 0));
    // A right drag over half the view height (100 points) turns 150 degrees.
    OS_MouseState press = Move(LRV_Vec2f(200, 100), LRV_Vec2f(200, 100));
    EXPECT_FALSE(v().OnRightDown(press)); // left for the parents too
    EXPECT_EQ(v().dragMode, UI_3DVIEW_DRAG_ORBIT);
    // 50 points up, over a half height of 100, is 0.5, times 150 degrees gives a pitch of 75.
    EXPECT_TRUE(v().OnRightDrag(Move(LRV_Vec2f(200, 100), LRV_Vec2f(200, 150))));
    EXPECT_NEAR(cam().angles[0], 75, 1e-3f);
    EXPECT_TRUE(v().OnRightDrag(Move(LRV_Vec2f(200, 150), LRV_Vec2f(240, 150))));
    EXPECT_NEAR(cam().angles[1], 360 - 60, 1e-3f); // yaw - 40 / 100 x 150, wrapped
    // Other buttons do not end it; its own release does.
    EXPECT_FALSE(v().OnMiddleDown(press));
    EXPECT_FALSE(v().OnLeftUp(press));
    EXPECT_TRUE(v().OnRightUp(press));
    EXPECT_EQ(v().dragMode, UI_3DVIEW_DRAG_NONE);

    // Middle drag pans (perspective: radius at least 20 times the slope).
    cam().radius = 10;
    cam().focus = LRV_Vec3f(0, 0, 0);
    EXPECT_TRUE(v().OnMiddleDown(press));
    // Dragging 50 points left moves the focus to the right, so the scene follows the pointer. The
    // factors are 0.5 of the half height, mouse speed 100, the 0.01 scale, and the minimum
    // distance of 20 times the slope.
    EXPECT_TRUE(v().OnMiddleDrag(Move(LRV_Vec2f(200, 100), LRV_Vec2f(150, 100))));
    const float expected = 0.5f * 100 * 0.01f * 20 * cam().halfExtent[1];
    ExpectVec(cam().focus, cam().axisX * expected);
    EXPECT_TRUE(v().OnMiddleUp(press));

    // One wheel notch is Zoom(0.1).
    OS_MouseState wheel;
    wheel.previousWheel = 2;
    wheel.wheel = 3;
    EXPECT_TRUE(v().OnMouseWheel(wheel));
    EXPECT_NEAR(cam().radius, std::exp(std::log(11.0f) - 0.1f) - 1.0f, 1e-4f);

    // A left press on empty ground is not taken.
    EXPECT_FALSE(v().OnLeftDown(press));
}

// A part gives -1, 0 or 1 on each world axis, with a = x, b = z and c = -y. The value a - 3c tells
// the eight horizontal directions apart: part (1, -1, 1) has a = 1 and c = 1, so -2, which means
// yaw 45. For the top and bottom faces it is 0, and the current yaw goes to the nearest quarter
// turn instead, 100 to 90. Looking down on the top is pitch -90.
TEST_F(UI3DView, CubeClicksTurnToTheFacesEdgesAndCorners)
{
    struct Case {
        int part[3];
        float yaw;         // before
        float pitch, yawAfter;
    };
    const Case cases[] = {
        {{0, 0, 1}, 100, -90, 90},    // top face: yaw rounded to 90
        {{0, 0, -1}, 10, 90, 0},      // bottom face
        {{1, -1, 1}, 0, -45, 45},     // a - 3c = -2
        {{0, -1, 0}, 0, 0, 0},        // front: (a, b, c) = (0, 0, 1), a - 3c = -3
        {{0, 1, 0}, 0, 0, 180},       // back: c = -1
        {{1, 0, 0}, 0, 0, 90},
        {{-1, 0, 0}, 0, 0, 270},
        {{1, 1, 0}, 0, 0, 135},       // a - 3c = 4
        {{-1, -1, 0}, 0, 0, 315},     // a - 3c = -4
        {{-1, 1, -1}, 0, 45, 225},    // a - 3c = 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.part[0] << " " << c.part[1] << " " << c.part[2]);
        cam().SetAngles(LRV_Vec3f(0, c.yaw, 0));
        const LRV_Vec3f a = v().CubeClickAngles(c.part);
        EXPECT_NEAR(a[0], c.pitch, 1e-4f);
        EXPECT_NEAR(a[1], c.yawAfter, 1e-4f);
    }
}

// The cube is a 110 point square, 10 points in from the right and bottom edges, as y runs upwards.
// The result names the face under the point and also the part: on the -y face, a point in an outer
// band adds -1 or 1 on x or z, so (0.25, 0.25) gives (-1, -1, -1). A miss is face -1 with a part
// of zeros.
TEST_F(UI3DView, TheCubeIsHitOnFacesAndEdgeBands)
{
    const LRV_Rect cube = v().CubeRect();
    EXPECT_EQ(cube, (LRV_Rect{400 - 110 - 10, 10, 390, 120}));
    struct Case {
        float u, v; // in the cube rectangle
        int face;
        int part[3];
    };
    // Default camera: looking along +y, z up, x right: the -y face in front.
    const Case cases[] = {
        {0.5f, 0.5f, 2, {0, -1, 0}},
        {0.5f, 0.75f, 2, {0, -1, 1}},  // the top edge band
        {0.25f, 0.25f, 2, {-1, -1, -1}}, // a corner
        {0.02f, 0.98f, -1, {0, 0, 0}}, // beside the cube
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << " " << c.v);
        int face;
        int part[3];
        UI_3DView::HitTestCube(cube, cam(),
                               LRV_Vec2f(cube.x0 + c.u * cube.Width(), cube.y0 + c.v * cube.Height()), &face, part);
        EXPECT_EQ(face, c.face);
        EXPECT_EQ(part[0], c.part[0]);
        EXPECT_EQ(part[1], c.part[1]);
        EXPECT_EQ(part[2], c.part[2]);
    }
    // An empty cube rectangle hits nothing.
    int face;
    int part[3];
    UI_3DView::HitTestCube(LRV_Rect{5, 5, 5, 5}, cam(), LRV_Vec2f(5, 5), &face, part);
    EXPECT_EQ(face, -1);
}

TEST_F(UI3DView, AQuickShortCubeReleaseIsAClickALongSlowOneIsNot)
{
    const LRV_Rect cube = v().CubeRect();
    const LRV_Vec2f centre((cube.x0 + cube.x1) / 2, (cube.y0 + cube.y1) / 2);
    // Hold time is counted in ticks: 10 is still a click, 20 is not, and a 3 point move does not
    // spoil the click. The short press comes last because the loop after this one needs its
    // animation running.
    for (int ticks : {20, 10}) {
        SCOPED_TRACE(ticks);
        v().StopCameraAnimation();
        cam().SetAngles(LRV_Vec3f(0, 10, 0));
        v().UpdateCubeHover(centre);
        ASSERT_EQ(v().hoverFace, 2);
        OS_MouseState m = Move(centre, centre);
        ASSERT_TRUE(v().OnLeftDown(m));
        ASSERT_EQ(v().dragMode, UI_3DVIEW_DRAG_CUBE);
        for (int i = 0; i < ticks; ++i)
            v().OnTick(0, 0);
        v().UpdateCubeHover(centre); // the tick's events may have moved it
        m.position = centre + LRV_Vec2f(3, 0);
        EXPECT_TRUE(v().OnLeftUp(m));
        EXPECT_EQ(v().animating, ticks < 16);
    }
    // The animation turns to the front face (yaw 0) and ends.
    for (int i = 0; i < 200 && v().animating; ++i)
        v().StepCameraAnimation();
    EXPECT_FALSE(v().animating);
    EXPECT_NEAR(cam().angles[1], 0, 1e-4f);
}

// Yaw 10 to 350 is 20 degrees backwards, not 340 forwards. The first step covers a sixth of that,
// 10 - 3.33 = 6.67. Later yaws are stored wrapped, so they show up either just below 10 or near
// 350, and the goal reads 350 rather than -10.
TEST_F(UI3DView, AnimationsTakeTheShortWayRound)
{
    cam().SetAngles(LRV_Vec3f(0, 10, 0));
    R_OrbitCamera goal = cam();
    goal.SetAngles(LRV_Vec3f(20, 350, 0));
    goal.focus = LRV_Vec3f(6, 0, 0);
    v().AnimateCameraTo(goal);
    ASSERT_TRUE(v().animating);
    v().StepCameraAnimation();
    EXPECT_NEAR(cam().focus[0], 1, 1e-4f);              // a sixth of the way
    EXPECT_NEAR(cam().angles[1], 10 - 20.0f / 6, 1e-3f); // towards -10, not up to 350
    int steps = 1;
    while (v().animating && steps < 500) {
        v().StepCameraAnimation();
        const float yaw = cam().angles[1];
        EXPECT_TRUE(yaw <= 10.001f || yaw >= 349.999f) << yaw; // never through 180
        ++steps;
    }
    EXPECT_FALSE(v().animating);
    EXPECT_NEAR(cam().angles[1], 350, 1e-3f);
    EXPECT_NEAR(cam().angles[0], 20, 1e-3f);
    ExpectVec(cam().focus, goal.focus);
    // Any input stops a transition where it is.
    goal.focus = LRV_Vec3f(0, 0, 0);
    v().AnimateCameraTo(goal);
    v().StepCameraAnimation();
    v().Orbit(LRV_Vec2f(1, 0));
    EXPECT_FALSE(v().animating);
}

// The box is given as minimum then maximum corner, so its centre is (15, 20, 0). The radius
// becomes 1.4 times the diagonal, 70. Orthographic mode instead takes the half height that a 45
// degree field of view shows at that distance, about 29. Without snap the passed angles are the
// target; with snap they are step sizes for the live angles, so pitch 10 and yaw 70 in steps of 45
// become 0 and 90. A zero step leaves its angle alone.
TEST_F(UI3DView, FitCameraToBoxFollowsTheTable)
{
    const float box[6] = {0, 0, 0, 30, 40, 0}; // diagonal 50
    struct Case {
        int mode;
        LRV_Vec3f liveAngles, angles;
        bool snap;
        float radius, halfHeight; // after (radius for perspective, half height for orthographic)
        LRV_Vec3f anglesAfter;
    };
    const float tanHalf = std::tan(22.5f * 0.017453292f);
    const Case cases[] = {
        {R_OrbitCamera::kPerspective, {10, 20, 5}, {-20, 0, 0}, false, 70, 0, {-20, 0, 0}},
        {R_OrbitCamera::kPerspective, {10, 70, 5}, {45, 45, 45}, true, 70, 0, {0, 90, 0}},
        {R_OrbitCamera::kPerspective, {-30, 200, 0}, {90, 90, 90}, true, 70, 0, {0, 180, 0}},
        {R_OrbitCamera::kPerspective, {-30, 200, 0}, {0, 0, 0}, true, 70, 0, {-30, 200, 0}}, // zero steps
        {R_OrbitCamera::kOrthographic, {10, 20, 0}, {-20, 0, 0}, false, 0, tanHalf * 70, {-20, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " snap " << c.snap);
        cam().SetMode(c.mode);
        cam().SetAngles(c.liveAngles);
        cam().halfExtent[1] = 1;
        cam().halfExtent[0] = 2;
        // The last argument is false, so the camera is in place at once and can be checked without
        // stepping an animation.
        v().FitCameraToBox(box, c.angles, true, c.snap, false);
        ExpectVec(cam().focus, LRV_Vec3f(15, 20, 0));
        if (c.mode == R_OrbitCamera::kPerspective)
            EXPECT_NEAR(cam().radius, c.radius, 1e-3f);
        else
            EXPECT_NEAR(cam().halfExtent[1], c.halfHeight, 1e-3f);
        ExpectVec(cam().angles, c.anglesAfter);
        ExpectVec(cam().eye, cam().focus + cam().axisZ * cam().radius);
    }
    // Isometric keeps its pitch.
    cam().SetMode(R_OrbitCamera::kIsometric);
    cam().SetAngles(LRV_Vec3f(10, 100, 0));
    // The pitch is read back after SetAngles, so the check compares with what the mode really
    // holds rather than with the 10 passed in.
    const float isoPitch = cam().angles[0];
    v().FitCameraToBox(box, LRV_Vec3f(90, 90, 90), false, true, false);
    EXPECT_NEAR(cam().angles[0], isoPitch, 1e-4f);
    EXPECT_NEAR(cam().angles[1], 90, 1e-4f);
    // A free camera stays free.
    cam().SetMode(R_OrbitCamera::kFree);
    v().FitCameraToBox(box, LRV_Vec3f(45, 45, 45), true, true, true);
    // The transition is run to its end first, so the mode is checked on the final camera and not
    // halfway.
    for (int i = 0; i < 500 && v().animating; ++i)
        v().StepCameraAnimation();
    EXPECT_EQ(cam().mode, R_OrbitCamera::kFree);
    ExpectVec(cam().focus, LRV_Vec3f(15, 20, 0), 0.06f);
}

TEST_F(UI3DView, RulerLabelsAndSnapping)
{
    const struct {
        float yaw;
        const char* label;
    } yaws[] = {{10, "-10"}, {0, "0"}, {180, "+180"}, {350, "+10"}, {190.5f, "+170"}};
    // The label is the yaw negated below 180 and 360 - yaw from there on, then rounded and signed:
    // 350 gives +10, and 190.5 gives 169.5, shown as +170.
    for (const auto& y : yaws)
        EXPECT_EQ(UI_3DView::RulerLabel(UI_3DView::YawLabelValue(y.yaw)), y.label) << y.yaw;
    EXPECT_EQ(UI_3DView::RulerLabel(-45), "-45");

    v().SetAttributes(LRV_Dict{{"ruler", "1"}, {"snap", "15"}});
    cam().SetAngles(LRV_Vec3f(22, 37, 0));
    // A press on the yaw strip (along the bottom) snaps only the yaw.
    OS_MouseState m = Move(LRV_Vec2f(300, 5), LRV_Vec2f(300, 5));
    // The press already snaps: 37 in steps of 15 falls to 30. The pitch of 22 stays, although it
    // is no multiple of 15 either.
    EXPECT_TRUE(v().OnLeftDown(m));
    EXPECT_EQ(v().dragMode, UI_3DVIEW_DRAG_RULER);
    EXPECT_NEAR(cam().angles[0], 22, 1e-4f);
    EXPECT_NEAR(cam().angles[1], 30, 1e-4f);
    // Dragging moves the unrounded angle; the camera follows in steps.
    v().OnLeftDrag(Move(LRV_Vec2f(300, 5), LRV_Vec2f(299, 5))); // d.x = 0.01: +1.5 degrees
    EXPECT_NEAR(cam().angles[1], 30, 1e-4f);
    for (int i = 0; i < 5; ++i)
        v().OnLeftDrag(Move(LRV_Vec2f(300, 5), LRV_Vec2f(299, 5)));
    EXPECT_NEAR(cam().angles[1], 45, 1e-4f); // 37 + 9 = 46 -> 45
    EXPECT_TRUE(v().OnLeftUp(m));
    EXPECT_EQ(v().dragMode, UI_3DVIEW_DRAG_NONE);
    // Away from the strips the press is not taken.
    EXPECT_FALSE(v().OnLeftDown(Move(LRV_Vec2f(100, 100), LRV_Vec2f(100, 100))));
}

// OnKeyDown only records that a key is held; the motion happens in OnTick, for each held key. That
// is why the yaw goes on to 103 in the second tick, while the newly held forward key zooms by
// 0.01.
TEST_F(UI3DView, HeldCameraKeysMoveTheCameraEveryTick)
{
    UI_CameraKeyTable[UI_CAMERA_LEFT] = OS_KEY_A;
    UI_CameraKeyTable[UI_CAMERA_RIGHT] = OS_KEY_D;
    UI_CameraKeyTable[UI_CAMERA_FORWARD] = OS_KEY_W;
    UI_CameraKeyTable[UI_CAMERA_SPAN] = OS_KEY_S;
    UI_CameraKeyTable[UI_CAMERA_UP] = OS_KEY_E;

    cam().SetAngles(LRV_Vec3f(0, 100, 0));
    cam().radius = 10;
    OS_KeyEvent k;
    k.keyCode = OS_KEY_D;
    EXPECT_TRUE(v().OnKeyDown(k));
    v().OnTick(0, 0);
    EXPECT_NEAR(cam().angles[1], 101.5f, 1e-3f); // 1.5 degrees a tick
    k.keyCode = OS_KEY_W;
    EXPECT_TRUE(v().OnKeyDown(k));
    v().OnTick(0, 0);
    EXPECT_NEAR(cam().radius, std::exp(std::log(11.0f) - 0.01f) - 1.0f, 1e-4f);
    EXPECT_NEAR(cam().angles[1], 103, 1e-3f);

    // Any modifier releases every held key; unknown keys are not taken.
    k.keyCode = OS_KEY_A;
    k.modifiers = OS_MOD_CAPS;
    EXPECT_FALSE(v().OnKeyDown(k));
    EXPECT_EQ(v().keyRight, 0);
    EXPECT_EQ(v().keyForward, 0);
    k.modifiers = 0;
    k.keyCode = OS_KEY_Q;
    EXPECT_FALSE(v().OnKeyDown(k));
    // Unbound entries of the table are 0, so key code 0 must not be matched against them.
    k.keyCode = 0;
    EXPECT_FALSE(v().OnKeyDown(k));

    // With the span key held the arrows pan instead.
    k.keyCode = OS_KEY_S;
    EXPECT_TRUE(v().OnKeyDown(k));
    k.keyCode = OS_KEY_E;
    EXPECT_TRUE(v().OnKeyDown(k));
    cam().focus = LRV_Vec3f(0, 0, 0);
    v().OnTick(0, 0);
    // The radius is below 20 here, so the minimum distance of 20 applies, as in a mouse pan.
    ExpectVec(cam().focus, cam().axisY * (0.01f * 20 * cam().halfExtent[1]));
    k.keyCode = OS_KEY_E;
    EXPECT_TRUE(v().OnKeyUp(k));
    EXPECT_EQ(v().keyUp, 0);
    v().OnKeyFocusLost();
    EXPECT_FALSE(v().keySpan);
}

TEST_F(UI3DView, LayoutKeepsTheCameraAspect)
{
    parent->count = 0;
    v().Layout(LRV_Rect{0, 0, 300, 300});
    EXPECT_NEAR(cam().halfExtent[0], cam().halfExtent[1], 1e-6f);
    EXPECT_EQ(parent->count, 1);
    v().Layout(LRV_Rect{0, 0, 300, 0}); // degenerate: aspect raised to 0.001
    EXPECT_NEAR(cam().halfExtent[0], cam().halfExtent[1] * 0.001f, 1e-7f);
    // The saved state carries a half width of 5 that fits no view. Applying it must keep the
    // view's own 2:1 ratio, so the width is derived from the half height again.
    R_OrbitCamera state = cam();
    state.halfExtent[0] = 5;
    v().Layout(LRV_Rect{0, 0, 100, 50});
    v().SetCameraState(state, false);
    EXPECT_NEAR(cam().halfExtent[0], cam().halfExtent[1] * 2, 1e-6f);
}

} // namespace
