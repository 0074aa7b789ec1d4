/*
 * Turns mouse drags, the wheel and held keys into camera moves and decides whether a frame can
 * reuse the picture of the scene. Input handlers choose a drag mode and scale the movement, then
 * Zoom, Pan and Orbit change the camera and end in OnCameraChanged, which redraws and tells the
 * parents. Transitions run beside this: AnimateCameraTo sets a target and OnTick moves the camera
 * towards it, while a camera operation started in between stops it first. One drag runs at a time,
 * recorded in dragMode, and the release of its own button ends it.
 */
#include "ui/view_3d.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "ui/camera_keys.h"
#include "ui/layer.h"
#include "ui/render_command.h"
#include "ui/window.h"

const LRV_ClassInfo UI_3DView::classInfo{"UI_3DView", &UI_View::classInfo};

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kTiny = 1e-4f;
constexpr float kMinAspect = 0.001f;

bool IsOrthographicMode(int mode)
{
    return mode == R_OrbitCamera::kOrthographic || mode == R_OrbitCamera::kIsometric;
}

// One sixth of the way; the target itself once within snap. False while
// the value has not arrived.
bool Approach(float& value, float target, float snap)
{
    // The gap shrinks to five sixths at each call and is compared with snap after the step. A gap
    // of 1 with a snap of 0.05 closes in 17 calls, as (5/6)^17 is about 0.045.
    value += (target - value) / 6.0f;
    if (std::fabs(target - value) <= snap) {
        value = target;
        return true;
    }
    return false;
}

// Multiples of step (floor(a / step + 0.5) * step); a step that is not
// positive leaves the angle.
float RoundToStep(float a, float step)
{
    // With step 5, 47 becomes 45 and 48 becomes 50. A half goes upwards, also below zero: -7.5
    // becomes -5.
    return step > 0 ? std::floor(a / step + 0.5f) * step : a;
}

// Derives the eye from focus, axisZ and radius, so it has to run again after one of them changes.
void SetEye(R_OrbitCamera& c)
{
    c.eye = c.focus + c.axisZ * c.radius;
    c.position = c.eye;
}

float Ratio(const R_OrbitCamera& c)
{
    return c.halfExtent[1] > 0 ? c.halfExtent[0] / c.halfExtent[1] : 1.0f;
}

} // namespace

UI_3DView::UI_3DView()
{
    // The rows make a quarter turn about x. Their elements are 0, 1 and -1, so CubeClickAngles
    // loses nothing when it cuts them to integers.
    camera.baseRotation.SetRow(0, LRV_Vec3f(1, 0, 0));
    camera.baseRotation.SetRow(1, LRV_Vec3f(0, 0, -1));
    camera.baseRotation.SetRow(2, LRV_Vec3f(0, 1, 0));
    camera.SetAngles(camera.angles);
    cubeEdges.mode = GL_LINES;
    cubeFaces.mode = GL_QUADS;
    // During construction this runs the version of this class, even when the object is of a
    // derived one. There is no window and keepInReach is empty, so the hold and the hover are
    // skipped.
    OnCameraChanged();
}

void UI_3DView::SetAttributes(const LRV_Dict& attrs)
{
    UI_View::SetAttributes(attrs);
    int i;
    if (GetDictInt(attrs, "proj", &i) && i >= 0 && i <= 3 && i != camera.mode) {
        StopCameraAnimation();
        // Stopping a transition runs keepInReach and sends an event, and either may change the
        // camera's mode, so the mode is compared again.
        if (i != camera.mode) {
            camera.SetMode(i);
            OnCameraChanged();
        }
    }
    GetDictFloat(attrs, "key_speed", &keySpeed);
    float f;
    if (GetDictFloat(attrs, "mouse_speed", &f))
        mouseSpeed = f * 100.0f;
    std::string s;
    bool b;
    if (TryGetDictValue(attrs, "ruler", &s) && ParseBool(s, &b))
        rulerShown = b;
    if (TryGetDictValue(attrs, "cube", &s) && ParseBool(s, &b))
        cubeShown = b;
    // A step of at least 1 is needed for the ruler to round, since RoundToStep leaves angles alone
    // for a step of 0.
    if (GetDictInt(attrs, "snap", &i))
        snap = std::clamp(i, 1, 180);
    SetNeedsDisplay();
}

float UI_3DView::Aspect() const
{
    const float w = frame.Width(), h = frame.Height();
    return w > 0 && h > 0 ? w / h : 0.0f;
}

void UI_3DView::OnCameraChanged()
{
    // The hold comes before the hover and the event, so both work with the corrected camera.
    if (keepInReach)
        keepInReach(camera);
    SetNeedsDisplay();
    // The cube turns with the camera, so another part can come under a pointer that has not moved.
    if (window)
        UpdateCubeHover(window->mouse.position);
    // The event lives on the stack and is gone when this returns, so a handler must not keep its
    // address.
    UI_CameraEvent changed(this);
    SendUp(&changed);
}

void UI_3DView::PlaceEye()
{
    SetEye(camera);
}

// ---- Camera operations -------------------------------------------------------

void UI_3DView::StopCameraAnimation()
{
    if (!animating)
        return;
    // Cleared before the change is reported, so a handler that calls a camera operation does not
    // come back in here. The camera stays where the transition had brought it.
    animating = false;
    OnCameraChanged();
}

void UI_3DView::SetCameraState(const R_OrbitCamera& state, bool animate)
{
    StopCameraAnimation();
    if (dragMode != UI_3DVIEW_DRAG_NONE)
        return;
    if (animate) {
        AnimateCameraTo(state);
        return;
    }
    camera = state;
    // The half height of the given state is kept and the width follows this view's shape: 10 in a
    // 200 by 100 frame gives a half width of 20. An empty frame has aspect 0, which kMinAspect
    // replaces to keep the width above zero.
    camera.halfExtent[0] = camera.halfExtent[1] * std::max(Aspect(), kMinAspect);
    OnCameraChanged();
}

void UI_3DView::AnimateCameraTo(const R_OrbitCamera& state)
{
    StopCameraAnimation();
    if (dragMode != UI_3DVIEW_DRAG_NONE)
        return;
    target = state;
    target.halfExtent[0] = target.halfExtent[1] * std::max(Aspect(), kMinAspect);
    // OnCameraChanged holds the camera at each step, so a target out of reach could pull against
    // that hold and keep the transition from arriving.
    if (keepInReach)
        keepInReach(target);
    camera.SetMode(target.mode);
    camera.fov = target.fov;
    // The quantity that the steps do not ease is taken over at once. StepCameraAnimation eases the
    // half height for an orthographic camera and the radius for the others.
    if (camera.orthographic) {
        camera.radius = target.radius;
    } else {
        camera.halfExtent[0] = target.halfExtent[0];
        camera.halfExtent[1] = target.halfExtent[1];
        camera.halfExtent[2] = target.halfExtent[2];
    }
    animating = true;
}

void UI_3DView::StepCameraAnimation()
{
    if (!animating)
        return;
    const bool targetFree = target.mode == R_OrbitCamera::kFree;
    // A transition to a free camera takes its steps in perspective mode. The mode goes back to
    // free before OnCameraChanged, so listeners do not see the change.
    if (targetFree)
        camera.SetMode(R_OrbitCamera::kPerspective);
    bool arrived = true;
    // The &= evaluates its right side even when arrived is already false, so all quantities move
    // on in the same tick.
    for (int i = 0; i < 3; ++i)
        arrived &= Approach(camera.focus[i], target.focus[i], 0.05f);
    PlaceEye();

    camera.ClampAngles();
    for (int i = 1; i < 3; ++i) { // yaw and roll take the short way round
        // With the camera at 350 and the target at 10, the target becomes 370 and the yaw turns 20
        // degrees forwards instead of 340 back.
        if (camera.angles[i] > target.angles[i] + 180)
            target.angles[i] += 360;
        else if (target.angles[i] > camera.angles[i] + 180)
            target.angles[i] -= 360;
    }
    LRV_Vec3f a = camera.angles;
    for (int i = 0; i < 3; ++i)
        arrived &= Approach(a[i], target.angles[i], 0.1f);
    camera.SetAngles(a);

    if (IsOrthographicMode(camera.mode)) {
        // Taken before the height changes, so the width can follow in the same proportion.
        const float ratio = Ratio(camera);
        arrived &= Approach(camera.halfExtent[1], target.halfExtent[1], 0.05f);
        camera.halfExtent[0] = camera.halfExtent[1] * ratio;
    } else {
        arrived &= Approach(camera.radius, target.radius, 0.05f);
        camera.radius = std::max(camera.radius, 0.0f);
        PlaceEye();
    }
    if (targetFree)
        camera.SetMode(R_OrbitCamera::kFree);
    // Cleared before the report, so a transition that a handler starts in answer to the last step
    // is not cancelled here.
    if (arrived)
        animating = false;
    OnCameraChanged();
}

void UI_3DView::FitCameraToBox(const float box[6], const LRV_Vec3f& angles, bool fit, bool snap_, bool animate)
{
    StopCameraAnimation();
    R_OrbitCamera state = camera;
    if (camera.mode == R_OrbitCamera::kFree)
        state.SetMode(R_OrbitCamera::kPerspective);
    if (fit) {
        const LRV_Vec3f lo(box[0], box[1], box[2]), hi(box[3], box[4], box[5]);
        const LRV_Vec3f c = (lo + hi) * 0.5f;
        // A box of 30 by 40 by 0 has a diagonal of 50 and gives 70. The added 20 keeps the
        // distance above zero for a box that is a single point.
        const float r = (hi - lo).Length() + 20.0f;
        state.focus = c;
        if (IsOrthographicMode(state.mode)) {
            const float ratio = Ratio(state);
            SetEye(state);
            // The orthographic half height is what a perspective camera with this field of view
            // covers at distance r: with 90 degrees and r = 70 it is 70.
            state.halfExtent[1] = std::tan(state.fov * 0.5f * kDegToRad) * r;
            state.halfExtent[0] = state.halfExtent[1] * ratio;
        } else {
            state.radius = std::max(r, 0.0f);
            SetEye(state);
        }
    }
    LRV_Vec3f a = angles;
    if (snap_) {
        // Here angles holds rounding steps and the camera supplies the angle: a yaw of 50 with
        // step 45 becomes 45. A step of 0 keeps the camera's own yaw.
        const float yaw = RoundToStep(camera.angles[1], angles[1]);
        if (state.mode == R_OrbitCamera::kIsometric)
            a = LRV_Vec3f(state.angles[0], yaw, 0);
        else
            a = LRV_Vec3f(RoundToStep(camera.angles[0], angles[0]), yaw, 0);
    }
    state.SetAngles(a);
    if (camera.mode == R_OrbitCamera::kFree)
        state.SetMode(R_OrbitCamera::kFree);
    if (animate) {
        AnimateCameraTo(state);
    } else {
        camera = state;
        OnCameraChanged();
    }
}

void UI_3DView::Zoom(float amount)
{
    StopCameraAnimation();
    // Written as a negated comparison so that a NaN is turned away as well as a tiny amount.
    if (!(std::fabs(amount) > kTiny))
        return;
    if (camera.mode == R_OrbitCamera::kPerspective) {
        // Scales radius + 1 by e^-amount, so a positive amount moves in: 99 with 0.1 becomes about
        // 89.5. The added 1 keeps the logarithm finite at radius 0.
        camera.radius = std::max(std::exp(std::log(camera.radius + 1.0f) - amount) - 1.0f, 0.001f);
        PlaceEye();
    } else if (camera.mode == R_OrbitCamera::kFree) {
        // A free camera travels instead of changing its radius: focus and eye move together by
        // amount units against axisZ.
        camera.focus = camera.focus - camera.axisZ * amount;
        PlaceEye();
    } else {
        const float ratio = Ratio(camera);
        // An amount of 0.1 takes a half height of 50 to 45. Amounts of 1 or more would give zero
        // or less, and the floor keeps Ratio's divisor positive.
        camera.halfExtent[1] = std::max((1.0f - amount) * camera.halfExtent[1], 0.001f);
        camera.halfExtent[0] = ratio * camera.halfExtent[1];
    }
    OnCameraChanged();
}

void UI_3DView::Pan(const LRV_Vec2f& delta)
{
    StopCameraAnimation();
    if (!(std::max(std::fabs(delta.x()), std::fabs(delta.y())) > kTiny))
        return;
    // The scale ties the movement to how much the view shows, so a drag covers more ground when
    // zoomed out. A free camera keeps 1, and the floor of 20 keeps panning from stalling near the
    // focus.
    float s = 1;
    if (camera.mode == R_OrbitCamera::kPerspective)
        s = std::max(camera.radius, 20.0f) * camera.halfExtent[1];
    else if (IsOrthographicMode(camera.mode))
        s = camera.halfExtent[1];
    camera.focus = camera.focus + camera.axisX * (delta.x() * s) + camera.axisY * (delta.y() * s);
    PlaceEye();
    OnCameraChanged();
}

void UI_3DView::Orbit(const LRV_Vec2f& delta)
{
    StopCameraAnimation();
    if (!(std::max(std::fabs(delta.x()), std::fabs(delta.y())) > kTiny))
        return;
    camera.SetAngles(LRV_Vec3f(camera.angles[0] + delta.y(), camera.angles[1] - delta.x(), camera.angles[2]));
    OnCameraChanged();
}

// ---- Input -------------------------------------------------------------------

LRV_Vec2f UI_3DView::DragDelta(const OS_MouseState& m) const
{
    const float h = frame.Height() * 0.5f;
    if (!(h > 0))
        return LRV_Vec2f();
    // Both axes are divided by half the height, so a movement counts the same in a wide frame.
    // With a height of 400, moving 20 points right gives x = -0.1.
    return (m.previousPosition - m.position) / h;
}

bool UI_3DView::LeftButtonHeldOutsideDrag() const
{
    return dragMode == UI_3DVIEW_DRAG_NONE && window && window->mouse.buttonDown[0];
}

void UI_3DView::ReleaseCameraKeys()
{
    // A key released while the window or the focus is elsewhere may not be reported here, and a
    // count left at 1 would move the camera at each tick.
    keyRight = keyUp = keyForward = keyLeft = keyDown = keyBackward = 0;
    keyZoom = keySpan = keyRotate = keyFocus = false;
}

void UI_3DView::OnWindowActivated()
{
    windowActive = true;
    ReleaseCameraKeys();
}

void UI_3DView::OnWindowDeactivated()
{
    windowActive = false;
    ReleaseCameraKeys();
}

void UI_3DView::OnKeyFocusLost()
{
    ReleaseCameraKeys();
}

bool UI_3DView::OnMouseEnter(const OS_MouseState& m)
{
    UpdateCubeHover(m.position);
    return false;
}

bool UI_3DView::OnMouseLeave(const OS_MouseState& m)
{
    UpdateCubeHover(m.position);
    return false;
}

bool UI_3DView::OnMouseMove(const OS_MouseState& m)
{
    UpdateCubeHover(m.position);
    return false;
}

bool UI_3DView::OnMouseWheel(const OS_MouseState& m)
{
    StopCameraAnimation();
    // With the default speeds one unit of wheel travel gives 1 * 10 * 0.01 = 0.1, while a free
    // camera moves 10 units.
    Zoom((m.wheel - m.previousWheel) * wheelSpeed * (IsFree() ? keySpeed : keyZoomSpeed));
    return true;
}

bool UI_3DView::OnLeftDown(const OS_MouseState& m)
{
    StopCameraAnimation();
    if (dragMode != UI_3DVIEW_DRAG_NONE)
        return false;
    // Held keys are tested before the cube and the cube before the ruler, so a drag with the span
    // key pans even when it begins on the cube.
    if (keySpan) {
        dragMode = UI_3DVIEW_DRAG_SPAN_KEY;
    } else if (keyZoom) {
        dragMode = UI_3DVIEW_DRAG_ZOOM_KEY;
    } else if (keyRotate) {
        dragMode = UI_3DVIEW_DRAG_ROTATE_KEY;
    } else if (hoverFace >= 0) {
        dragMode = UI_3DVIEW_DRAG_CUBE;
        pressTicks = 0;
    } else {
        return rulerShown && PressRuler(m.position);
    }
    return true;
}

bool UI_3DView::OnLeftDrag(const OS_MouseState& m)
{
    const LRV_Vec2f d = DragDelta(m);
    switch (dragMode) {
    case UI_3DVIEW_DRAG_SPAN_KEY:
        Pan(d * (mouseSpeed * (IsFree() ? keySpeed : keyPanSpeed)));
        return true;
    case UI_3DVIEW_DRAG_ZOOM_KEY:
        Zoom(d.y() * mouseSpeed * (IsFree() ? keySpeed : keyZoomSpeed));
        return true;
    case UI_3DVIEW_DRAG_ROTATE_KEY:
    case UI_3DVIEW_DRAG_CUBE:
        // DragDelta is previous minus current, and the minus sign turns it back into the pointer's
        // direction. A delta of -0.1 at the default speeds becomes +15, which Orbit takes off the
        // yaw.
        Orbit(d * -(mouseSpeed * orbitSpeed));
        return true;
    case UI_3DVIEW_DRAG_RULER:
        DragRuler(d);
        return true;
    default:
        return false;
    }
}

bool UI_3DView::OnLeftUp(const OS_MouseState& m)
{
    // A release shows nothing new: a drag that ended moved the camera as
    // it went, and a click on the cube starts a transition.
    switch (dragMode) {
    case UI_3DVIEW_DRAG_SPAN_KEY:
    case UI_3DVIEW_DRAG_ZOOM_KEY:
    case UI_3DVIEW_DRAG_ROTATE_KEY:
    case UI_3DVIEW_DRAG_RULER:
        dragMode = UI_3DVIEW_DRAG_NONE;
        return true;
    case UI_3DVIEW_DRAG_CUBE:
        // Must come before ClickCube, because AnimateCameraTo does nothing while a drag is set.
        dragMode = UI_3DVIEW_DRAG_NONE;
        ClickCube(m);
        return true;
    default:
        return false;
    }
}

bool UI_3DView::OnRightDown(const OS_MouseState&)
{
    StopCameraAnimation();
    if (dragMode == UI_3DVIEW_DRAG_NONE)
        dragMode = UI_3DVIEW_DRAG_ORBIT;
    return false; // the parents see the press too
}

bool UI_3DView::OnRightDrag(const OS_MouseState& m)
{
    if (dragMode != UI_3DVIEW_DRAG_ORBIT)
        return false;
    Orbit(DragDelta(m) * -(mouseSpeed * orbitSpeed));
    return true;
}

bool UI_3DView::OnRightUp(const OS_MouseState&)
{
    if (dragMode != UI_3DVIEW_DRAG_ORBIT)
        return false;
    dragMode = UI_3DVIEW_DRAG_NONE;
    return true;
}

bool UI_3DView::OnMiddleDown(const OS_MouseState&)
{
    StopCameraAnimation();
    if (dragMode != UI_3DVIEW_DRAG_NONE)
        return false;
    dragMode = UI_3DVIEW_DRAG_PAN;
    return true;
}

bool UI_3DView::OnMiddleDrag(const OS_MouseState& m)
{
    // A middle press that came during another drag was refused, so its movement must not pan.
    if (dragMode != UI_3DVIEW_DRAG_PAN)
        return false;
    Pan(DragDelta(m) * (mouseSpeed * (IsFree() ? keySpeed : keyPanSpeed)));
    return true;
}

bool UI_3DView::OnMiddleUp(const OS_MouseState&)
{
    if (dragMode != UI_3DVIEW_DRAG_PAN)
        return false;
    dragMode = UI_3DVIEW_DRAG_NONE;
    return true;
}

bool UI_3DView::PressRuler(const LRV_Vec2f& p)
{
    const float x1 = frame.x1, y0 = frame.y0;
    // The pitch strip runs up the right edge and the yaw strip along the bottom, each 28 wide and
    // 28 + 110 = 138 long by default. A press in the corner they share takes hold of both.
    rulerHits[0] = p.x() > x1 - rulerWidth && p.y() < y0 + rulerWidth + cubeSize;
    rulerHits[1] = p.y() < y0 + rulerWidth && p.x() > x1 - rulerWidth - cubeSize;
    if (!rulerHits[0] && !rulerHits[1])
        return false;
    rulerAngles = camera.angles;
    dragMode = UI_3DVIEW_DRAG_RULER;
    for (int i = 0; i < 2; ++i)
        if (rulerHits[i])
            rulerAngles[i] = RoundToStep(rulerAngles[i], float(snap));
    camera.SetAngles(rulerAngles);
    OnCameraChanged();
    return true;
}

void UI_3DView::DragRuler(const LRV_Vec2f& d)
{
    const float s = mouseSpeed * orbitSpeed;
    if (rulerHits[0])
        rulerAngles[0] = std::clamp(rulerAngles[0] - d.y() * s, -90.0f, 90.0f);
    if (rulerHits[1])
        rulerAngles[1] = rulerAngles[1] + d.x() * s;
    // Rounding a copy lets small movements add up in rulerAngles. With snap 5, three drags of 1
    // degree from 40 reach 43, which shows as 45; rounding the stored angle would put it back to
    // 40 each time.
    LRV_Vec3f a = rulerAngles;
    for (int i = 0; i < 2; ++i)
        if (rulerHits[i])
            a[i] = RoundToStep(a[i], float(snap));
    camera.SetAngles(a);
    OnCameraChanged();
}

LRV_Vec3f UI_3DView::CubeClickAngles(const int part[3]) const
{
    // The part in the camera's angle frame: the transpose of the base
    // orientation, its elements cut to integers.
    int q[3];
    for (int j = 0; j < 3; ++j) {
        q[j] = 0;
        for (int k = 0; k < 3; ++k)
            q[j] += int(camera.baseRotation(k, j)) * part[k];
    }
    const int a = q[0], b = q[1], c = q[2];
    // A part straight above or below gives a full 90 degrees; one that also points sideways gives
    // 45, or 0 when b is 0.
    const float pitch = (a == 0 && c == 0) ? -90.0f * float(b) : -45.0f * float(b);
    static const float kYaw[9] = {315, 0, 45, 270, -1, 90, 225, 180, 135}; // by a - 3c from -4
    // With a and c from -1 to 1, a - 3c gives each pair its own number from -4 to 4: a = 1, c = 0
    // gives 1 and a yaw of 90. Zero means no sideways direction, so the yaw goes to the nearest
    // quarter turn and the middle table entry is not read.
    const int k = std::clamp(a - 3 * c, -4, 4);
    const float yaw = k == 0 ? std::floor(camera.angles[1] / 90.0f + 0.5f) * 90.0f : kYaw[k + 4];
    return LRV_Vec3f(pitch, yaw, camera.angles[2]);
}

void UI_3DView::ClickCube(const OS_MouseState& m)
{
    if (hoverPart[0] == 0 && hoverPart[1] == 0 && hoverPart[2] == 0)
        return;
    const float moved = (m.position - m.pressPosition).Length();
    // Less than 2 points is a click however long it took. Up to 5 points is one only within 16
    // ticks, about a quarter of a second at 66 ticks a second.
    if (!(moved < 2.0f || (moved < 5.0f && pressTicks < 16)))
        return; // an orbit drag, not a click
    R_OrbitCamera goal = camera;
    goal.SetAngles(CubeClickAngles(hoverPart));
    AnimateCameraTo(goal);
}

bool UI_3DView::HoldKey(int keyCode, bool down)
{
    // Compared in this order; the first entry that matches wins.
    int* const held[] = {&keyLeft, &keyRight, &keyDown, &keyUp, &keyBackward, &keyForward};
    // action indexes both arrays, so the pointers in held must stay in the order of the UI_CAMERA_
    // values, with UI_CAMERA_LEFT at 0.
    for (int action = UI_CAMERA_LEFT; action <= UI_CAMERA_FORWARD; ++action)
        if (keyCode == UI_CameraKeyTable[action]) {
            *held[action] = down ? 1 : 0;
            return true;
        }
    const struct {
        int action;
        bool* flag;
    } modes[] = {{UI_CAMERA_ZOOM, &keyZoom}, {UI_CAMERA_ROTATE, &keyRotate}, {UI_CAMERA_SPAN, &keySpan},
                 {UI_CAMERA_FOCUS, &keyFocus}};
    for (const auto& m : modes)
        if (keyCode == UI_CameraKeyTable[m.action]) {
            *m.flag = down;
            return true;
        }
    return false;
}

bool UI_3DView::OnCameraKey(const OS_KeyEvent& key, bool down)
{
    if (key.modifiers != 0 || LeftButtonHeldOutsideDrag()) {
        ReleaseCameraKeys();
        return false;
    }
    // Code 0 is refused before the lookup, so it cannot match a table entry that holds 0.
    return key.keyCode != 0 && HoldKey(key.keyCode, down);
}

bool UI_3DView::OnKeyDown(const OS_KeyEvent& key)
{
    return OnCameraKey(key, true);
}

bool UI_3DView::OnKeyUp(const OS_KeyEvent& key)
{
    return OnCameraKey(key, false);
}

void UI_3DView::OnTick(double, double)
{
    if (dragMode == UI_3DVIEW_DRAG_CUBE)
        ++pressTicks;
    if (LeftButtonHeldOutsideDrag()) {
        ReleaseCameraKeys();
    } else {
        // Opposite keys held together cancel out. One key alone orbits by orbitSpeed, 1.5 degrees
        // a tick by default.
        const LRV_Vec2f hv(float(keyRight - keyLeft), float(keyUp - keyDown));
        if (hv.x() != 0 || hv.y() != 0) {
            if (IsFree())
                Pan(hv * keySpeed);
            else if (keySpan)
                Pan(hv * keyPanSpeed);
            else
                Orbit(hv * -orbitSpeed);
        }
        const int f = keyForward - keyBackward;
        if (f != 0)
            Zoom(float(f) * (IsFree() ? keySpeed : keyZoomSpeed));
    }
    // Comes after the keys: a key that moves the camera has already stopped the transition, so the
    // two do not compete.
    StepCameraAnimation();
    // The failure is noticed while the frame's commands run, and the redraw is asked for here,
    // outside that run.
    if (m_restoreFailed) {
        m_restoreFailed = false;
        SetNeedsDisplay();
    }
}

void UI_3DView::Layout(const LRV_Rect& parentRect)
{
    const LRV_Rect old = frame;
    UI_View::Layout(parentRect);
    if (frame == old)
        return;
    const float ratio = camera.halfExtent[1] != 0 ? camera.halfExtent[0] / camera.halfExtent[1] : 0.0f;
    // Only a change of shape matters, so moving the view or scaling it evenly sends no event. The
    // half height stays and the width is fitted.
    if (std::fabs(ratio - Aspect()) > kTiny) {
        camera.halfExtent[0] = camera.halfExtent[1] * std::max(Aspect(), kMinAspect);
        OnCameraChanged();
    }
}

// ---- The scene's kept picture -------------------------------------------------

void UI_3DView::SetNeedsDisplay()
{
    pictureStale = true;
    UI_View::SetNeedsDisplay();
}

void UI_3DView::SetNeedsOverlay()
{
    // Calls the base version by name, past this class's override, so pictureStale keeps its value.
    UI_View::SetNeedsDisplay();
}

void UI_3DView::OnGLInit()
{
    // Whatever was kept belonged to the context before.
    m_picture.Release(false);
    pictureStale = true;
    UI_View::OnGLInit();
}

uint64_t UI_3DView::UnderlayWord() const
{
    for (UI_View* v = parent; v; v = v->parent)
        if (IsKindOf<UI_Layer>(v))
            return static_cast<UI_Layer*>(v)->ContentWord();
    return 0;
}

void UI_3DView::AddScenePasses(UI_RenderCommandList& list, uint64_t state, bool keep,
                               const std::function<void(UI_RenderCommandList&)>& addPasses)
{
    // The key gathers what the picture depends on. Anything else that alters the scene must go
    // into state or call SetNeedsDisplay, or an old picture is shown.
    UI_PictureKey key;
    key.view = camera;
    const float scale = window ? window->GetScale() : 1.0f;
    UI_ViewportFromRect(frame, scale, key.viewport);
    if (window) {
        const LRV_Vec2i drawable = window->DrawableSize();
        key.drawable[0] = drawable.x();
        key.drawable[1] = drawable.y();
    }
    key.state = state;
    const R_View view = camera;
    if (keep && !pictureStale && m_picture.Holds(key)) {
        // The command runs later and uses this view through its captured pointer, so the view has
        // to outlive the list.
        list.Add(frame, view, [this](const LRV_Rect&, const R_View&) {
            if (!m_picture.Restore())
                m_restoreFailed = true; // drawn anew at the next tick
        });
        return;
    }
    // Cleared before the passes are added, so a SetNeedsDisplay called from addPasses still counts
    // for the next frame.
    pictureStale = false;
    ++scenesDrawn;
    addPasses(list);
    // Added after the passes so that it keeps what they drew. The key is captured by value,
    // because the camera may move on before the command runs. Without a picture to keep, the old
    // one is forgotten so that it cannot match later.
    if (keep && m_picture.Usable())
        list.Add(frame, view, [this, key](const LRV_Rect&, const R_View&) { m_picture.Keep(key); });
    else
        m_picture.Forget();
}
