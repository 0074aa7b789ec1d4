/*
 * Derives camera limits from the scene's box and applies them. Construction fixes the corners and
 * the reach, while the room beside the box follows the camera's zoom at each call. ShareOfMove
 * scales a focus move beforehand; Hold corrects a camera already moved.
 */
#include "editor/camera_reach.h"

#include "editor/scene_document.h"
#include "scene/int_box.h"
#include "scene/node.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kReachTimesSize = 10.0f;
constexpr float kLeastSceneSize = 40.0f;

QD_IntBox SceneBox(const QD_SceneDocument& doc)
{
    const QD_ContentNode* root = doc.m_path.empty() || !doc.m_path[0] ? nullptr : doc.m_path[0]->child.get();
    return root ? root->sizeBox : QD_IntBox();
}

} // namespace

QD_CameraReach::QD_CameraReach(const QD_SceneDocument& doc) : QD_CameraReach(SceneBox(doc)) {}

QD_CameraReach::QD_CameraReach(const QD_IntBox& sceneBox)
{
    const QD_IntBox box =
        sceneBox.IsEmpty() ? QD_IntBox(LRV_Vec3i(-20, -20, -20), LRV_Vec3i(20, 20, 20)) : sceneBox;
    float size = 0;
    for (int i = 0; i < 3; ++i) {
        m_lo[i] = float(box.min[i]);
        m_hi[i] = float(box.max[i]);
        size += (m_hi[i] - m_lo[i]) * (m_hi[i] - m_lo[i]);
    }
    // A single cell has a diagonal of about 1.7, is raised to 40 and gives a reach of 400; the
    // default cube gives sqrt(4800), rounded up to 70, so 700.
    m_reach = kReachTimesSize * std::ceil(std::max(std::sqrt(size), kLeastSceneSize));
}

float QD_CameraReach::Room(const R_OrbitCamera& c) const
{
    // A perspective view's half height at distance 1 is its half extent.
    const float halfHeight = c.orthographic ? c.halfExtent[1] : c.radius * c.halfExtent[1];
    return std::isfinite(halfHeight) ? std::max(halfHeight, 0.0f) : 0.0f;
}

float QD_CameraReach::ShareOfMove(const R_OrbitCamera& c, const LRV_Vec3f& d) const
{
    float share = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(d[i]))
            return 0.0f;
        const float p = c.focus[i];
        // A focus already outside, say at 50 with the limit at 30, moves the limit to 50: going
        // farther gets share 0, coming back is free. It also keeps d[i] nonzero in both divisions.
        const float lo = std::min(FocusLeast(c, i), p), hi = std::max(FocusMost(c, i), p);
        if (p + d[i] > hi)
            share = std::min(share, (hi - p) / d[i]);
        else if (p + d[i] < lo)
            share = std::min(share, (lo - p) / d[i]);
    }
    return std::max(share, 0.0f);
}

bool QD_CameraReach::Hold(R_OrbitCamera& c) const
{
    bool changed = false;
    if (c.orthographic) {
        if (c.halfExtent[1] > m_reach * 0.5f) {
            const float ratio = c.halfExtent[1] > 0.0f ? c.halfExtent[0] / c.halfExtent[1] : 1.0f;
            c.halfExtent[1] = m_reach * 0.5f;
            c.halfExtent[0] = c.halfExtent[1] * ratio;
            changed = true;
        }
    } else if (c.radius > m_reach) {
        c.radius = m_reach;
        changed = true;
    }
    // Room depends on the distance, so this must follow the clamp above. A NaN focus fails the
    // finite test and stays.
    for (int i = 0; i < 3; ++i) {
        const float f = std::clamp(c.focus[i], FocusLeast(c, i), FocusMost(c, i));
        if (f != c.focus[i] && std::isfinite(f)) {
            c.focus[i] = f;
            changed = true;
        }
    }
    if (changed) {
        c.eye = c.focus + c.axisZ * c.radius;
        c.position = c.eye;
    }
    return changed;
}
