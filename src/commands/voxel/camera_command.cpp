#include "commands/voxel/camera_command.h"

#include "base/text.h"
#include "editor/command_args.h"
#include "editor/app_event.h"
#include "editor/camera_reach.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/view_attribute.h"
#include "render/path_tracer.h"
#include "scene/node.h"
#include "scene/scene.h"
#include "ui/view_3d.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

const LRV_ClassInfo QD_CMD_Camera::classInfo{"QD_CMD_Camera", &QD_CMD::classInfo};

namespace {

constexpr float kDegreesToRadians = 0.01745329238474369f;
constexpr float kMaxHalfHeight = 1048576.0f;
constexpr float kLeastHalfHeight = 0.5f;
constexpr float kLeastRadius = 1.0f;
constexpr float kLeastFov = 30.0f;
constexpr float kMostFov = 90.0f;
const char kReachWhy[] = "the camera stays within 10 times the scene's size";
const char kSightWhy[] = "the view keeps the scene in sight";

// The eye and the position on the orbit: focus + Z * radius.
void PlaceOnOrbit(R_OrbitCamera& c)
{
    c.eye = c.focus + c.axisZ * c.radius;
    c.position = c.eye;
}

// A new orthographic half height; the width keeps the aspect.
void SetHalfHeight(R_OrbitCamera& c, float halfHeight)
{
    const float aspect = c.halfExtent[1] > 0.0f ? c.halfExtent[0] / c.halfExtent[1] : 1.0f;
    c.halfExtent[1] = std::clamp(halfHeight, kLeastHalfHeight, kMaxHalfHeight);
    c.halfExtent[0] = c.halfExtent[1] * aspect;
}

// Every number of the camera is finite as it stands.
bool IsFiniteAsItStands(const R_OrbitCamera& c)
{
    const LRV_Vec3f* vectors[] = {&c.position, &c.axisX, &c.axisY, &c.axisZ, &c.centre,
                                  &c.halfExtent, &c.angles, &c.focus, &c.eye};
    for (const LRV_Vec3f* v : vectors)
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite((*v)[i]))
                return false;
    return std::isfinite(c.radius) && std::isfinite(c.fov);
}

// Every number of the camera is finite, and stays so when the scene view
// fits its depth range to the world box, as it does on every frame: a huge
// zoom or place would leave infinities there, and the view would show
// nothing.
bool IsFinite(const R_OrbitCamera& c)
{
    R_OrbitCamera fitted = c;
    const float box[6] = {float(QD_WorldBox.min[0]) - 1.0f, float(QD_WorldBox.min[1]) - 1.0f,
                          float(QD_WorldBox.min[2]) - 1.0f, float(QD_WorldBox.max[0]) + 1.0f,
                          float(QD_WorldBox.max[1]) + 1.0f, float(QD_WorldBox.max[2]) + 1.0f};
    fitted.FitDepthToBox(box);
    return IsFiniteAsItStands(c) && IsFiniteAsItStands(fitted);
}

bool IsOrthographic(int mode)
{
    return mode == R_OrbitCamera::kOrthographic || mode == R_OrbitCamera::kIsometric;
}

void ToFloats(const QD_IntBox& box, float out[6])
{
    for (int i = 0; i < 3; ++i) {
        out[i] = float(box.min[i]);
        out[i + 3] = float(box.max[i]);
    }
}

// The box of the scene: the size box of the root group's content.
QD_IntBox SceneBox(const QD_SceneDocument& doc)
{
    const QD_ContentNode* root = doc.m_path.empty() || !doc.m_path[0] ? nullptr : doc.m_path[0]->child.get();
    return root ? root->sizeBox : QD_IntBox();
}

// The number of a move that takes only its share: clamped, said with why.
float TakeShare(const QD_ArgReader& said, const char* what, float v, float share)
{
    return share < 1.0f ? said.Clamp(what, v, v * share, v * share, kSightWhy) : v;
}

// The reason of a clamp to [least, most] of v: the reach when v is beyond
// most.
const char* WhyBeyond(float v, float most)
{
    return v > most ? kReachWhy : nullptr;
}

// The box "cam focus" frames, in world space.
QD_IntBox FocusBox(const QD_SceneDocument& doc)
{
    QD_IntBox box;
    if (doc.m_selection.GetSelectedCount() > 0)
        box = doc.m_selection.GetSelectionBounds();
    else if (!doc.m_path.empty() && doc.m_path.back() && doc.m_path.back()->child)
        box = doc.m_path.back()->child->sizeBox;
    if (box.IsEmpty())
        box = QD_IntBox(LRV_Vec3i(-20, -20, -20), LRV_Vec3i(20, 20, 20));
    QD_NodePath path;
    path.path = doc.m_path;
    return QD_IntBox::Transformed(path.GetWorldTransform(), box);
}

} // namespace

namespace {

bool TakesNumber(const std::string& w)
{
    return w == "zoom" || w == "fov" || w == "x" || w == "y" || w == "z" || w == "tx" || w == "ty" || w == "tz" ||
           w == "rx" || w == "ry" || w == "rz";
}

} // namespace

bool QD_CMD_Camera::ParseArgs(const char* args)
{
    QD_BroadcastEvent(QD_EventKind::Camera, 0);
    QD_ArgReader in(*this, args);
    if (!in.OneOf("word", {"zoom", "fov", "x", "y", "z", "tx", "ty", "tz", "rx", "ry", "rz", "save", "load", "reset",
                           "focus", "face"},
                  &m_word))
        return false;
    if (TakesNumber(m_word))
        return in.Float(m_word.c_str(), &m_number) && in.End();
    return in.End();
}

bool QD_CMD_Camera::Execute()
{
    UI_3DView* view = FindWindowViewOf<UI_3DView>(*m_env, "scene");
    if (!view)
        return Refuse("no scene view");
    R_OrbitCamera c = view->camera;
    QD_EditorGlobals& g = g_editorGlobals;
    const std::string& w = m_word;
    const float v = m_number;

    // A value that would leave the view degenerate (the eye on the focus, a
    // field of view beyond the usable, the view turned past straight up or
    // down) or the scene out of sight (the camera beyond the scene's reach)
    // is clamped, and the clamp is said as the argument reader says it.
    const QD_ArgReader said(*this, "");
    const QD_CameraReach reach(m_env->m_document);
    if (w == "zoom" || w == "tz") {
        const bool zoom = w == "zoom";
        if (c.mode == R_OrbitCamera::kPerspective) {
            // The eye stays at least kLeastRadius from the focus (or where
            // it is, when nearer already), and within reach.
            const float least = std::min(kLeastRadius, c.radius);
            const float most = std::max(reach.Reach(), least);
            c.radius = zoom ? said.Clamp("zoom", v, kLeastRadius, reach.Reach(), WhyBeyond(v, reach.Reach()))
                            : c.radius + said.Clamp("tz", v, least - c.radius, most - c.radius,
                                                    WhyBeyond(v, most - c.radius));
        } else if (c.mode == R_OrbitCamera::kFree) {
            const float z = zoom ? said.Clamp("zoom", v, 0.0f, FLT_MAX) : v;
            c.focus = c.focus - c.axisZ * TakeShare(said, w.c_str(), z, reach.ShareOfMove(c, c.axisZ * -z));
        } else if (IsOrthographic(c.mode)) {
            // The view's height: at most the reach.
            const float h = c.halfExtent[1];
            const float most = std::min(kMaxHalfHeight, reach.Reach() * 0.5f);
            const float tall = 2.0f * (std::max(most, std::min(kLeastHalfHeight, h)) - h);
            SetHalfHeight(c, zoom ? said.Clamp("zoom", v, 2.0f * kLeastHalfHeight, 2.0f * most,
                                               WhyBeyond(v, 2.0f * most)) *
                                        0.5f
                                  : h + said.Clamp("tz", v, 2.0f * (std::min(kLeastHalfHeight, h) - h), tall,
                                                   WhyBeyond(v, tall)) *
                                            0.5f);
        } else {
            return Refuse(FormatString("the camera's mode %d takes no %s", c.mode, w.c_str()));
        }
        if (!IsOrthographic(c.mode))
            PlaceOnOrbit(c);
    } else if (w == "fov") {
        const float a = said.Clamp("fov", v, kLeastFov, kMostFov);
        c.fov = a;
        if (!c.orthographic) {
            const float aspect = c.halfExtent[1] > 0.0f ? c.halfExtent[0] / c.halfExtent[1] : 0.001f;
            c.halfExtent[1] = std::tan(a * 0.5f * kDegreesToRadians);
            c.halfExtent[0] = c.halfExtent[1] * aspect;
        }
        view->SetCameraState(c, false);
        if (m_env->m_pathTracer)
            m_env->SetFloatValue(&m_env->m_pathTracer->pt_fov, a);
        return true;
    } else if (w == "x" || w == "y" || w == "z") {
        // The focus (a free camera's eye, which keeps its focus in front)
        // within sight of the scene.
        const int i = w[0] - 'x';
        const float ahead = c.mode == R_OrbitCamera::kFree ? c.axisZ[i] * c.radius : 0.0f;
        const float at = said.Clamp(w.c_str(), v, reach.FocusLeast(c, i) + ahead, reach.FocusMost(c, i) + ahead,
                                    kSightWhy);
        if (c.mode == R_OrbitCamera::kFree) {
            c.eye[i] = at;
            c.position = c.eye;
            c.focus = c.eye - c.axisZ * c.radius;
        } else {
            c.focus[i] = at;
            PlaceOnOrbit(c);
        }
    } else if (w == "tx" || w == "ty") {
        const LRV_Vec3f step = w == "tx" ? c.axisX * g.m_camDx : c.axisY * g.m_camDy;
        const float share = reach.ShareOfMove(c, step * v);
        c.focus = c.focus + step * TakeShare(said, w.c_str(), v, share);
        PlaceOnOrbit(c);
    } else if (w == "rx" || w == "ry" || w == "rz") {
        LRV_Vec3f a = c.angles;
        if (w == "rx")
            a[0] = said.Clamp("rx", v, -90.0f, 90.0f);
        else if (w == "ry")
            a[1] = -v;
        else
            a[2] = -v;
        c.SetAngles(a);
    } else if (w == "save") {
        if (g.m_camSlot >= 0 && g.m_camSlot < QD_EditorGlobals::kCameraSlots)
            g.m_cameraSlots[g.m_camSlot] = c;
        return true;
    } else if (w == "load") {
        if (g.m_camSlot >= 0 && g.m_camSlot < QD_EditorGlobals::kCameraSlots) {
            view->StopCameraAnimation();
            if (view->dragMode == UI_3DVIEW_DRAG_NONE)
                view->AnimateCameraTo(g.m_cameraSlots[g.m_camSlot]);
        }
        return true;
    } else if (w == "reset") {
        float box[6];
        ToFloats(SceneBox(m_env->m_document), box);
        // A usable view whatever came before: a field of view within the
        // command's range (a camera read from a file may hold any), and a
        // perspective extent that follows it.
        R_OrbitCamera usable = c;
        usable.fov = std::clamp(usable.fov, kLeastFov, kMostFov);
        if (!usable.orthographic) {
            const float aspect = c.halfExtent[1] > 0.0f ? c.halfExtent[0] / c.halfExtent[1] : 1.0f;
            usable.halfExtent[1] = std::tan(usable.fov * 0.5f * kDegreesToRadians);
            usable.halfExtent[0] = usable.halfExtent[1] * (std::isfinite(aspect) && aspect > 0.0f ? aspect : 1.0f);
        }
        view->SetCameraState(usable, false);
        view->FitCameraToBox(box, LRV_Vec3f(-20.0f, 0.0f, 0.0f), true, false, false);
        return true;
    } else if (w == "focus") {
        float box[6];
        ToFloats(FocusBox(m_env->m_document), box);
        view->FitCameraToBox(box, LRV_Vec3f(45.0f, 45.0f, 45.0f), true, true, true);
        return true;
    } else if (w == "face") {
        const float box[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
        view->FitCameraToBox(box, LRV_Vec3f(90.0f, 90.0f, 90.0f), false, true, true);
        return true;
    } else {
        return true;
    }
    // A value that would leave the camera with a number that is not finite
    // is refused, and the camera stays as it was.
    if (!IsFinite(c))
        return Refuse(FormatString("%s %g would take the camera beyond finite numbers", w.c_str(), double(v)));
    // What the line did not move is held too (a camera read from a file).
    reach.Hold(c);
    view->SetCameraState(c, false);
    return true;
}
