/*
 * Maps the cursor into a view, sizes handles for the screen and draws geometry under a camera's
 * matrices. DrawOverScene builds on DrawInCamera, so its offset vanishes when the matrices are
 * popped.
 */
#include "brushes/gizmo_support.h"

#include <algorithm>

#include "platform/gl_matrix.h"
#include "platform/vertex_batch.h"
#include "platform/view.h"
#include "render/scene_view.h"

bool CursorToView(const UI_SceneView* view, const LRV_Vec2f& cursor, LRV_Vec2f& uv)
{
    if (!view)
        return false;
    const LRV_Rect& f = view->frame;
    const float w = f.x1 - f.x0, h = f.y1 - f.y0;
    if (!(w > 0 && h > 0))
        return false;
    // Not clamped: in a frame from x = 100 to 300, a cursor at 350 gives 1.25.
    uv = LRV_Vec2f((cursor[0] - f.x0) / w, (cursor[1] - f.y0) / h);
    return true;
}

bool ViewNavigating(const UI_SceneView* view) { return view && view->dragMode != UI_3DVIEW_DRAG_NONE; }

float ScreenScale(const R_View& view, const LRV_Vec3f& at, float fraction)
{
    const float unit = view.halfExtent[1] * fraction;
    if (view.orthographic)
        return unit;
    // The camera looks along -axisZ, hence the minus sign. The floor of 1 keeps the size positive
    // for points close to or behind the camera.
    return unit * std::max(-(at - view.position).Dot(view.axisZ), 1.0f);
}

void SetColour255(R_VertexBatch& batch, const float rgba[4])
{
    batch.SetColour(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
}

void DrawInCamera(const R_View& camera, const std::function<void()>& draw)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    R_LoadViewMatrices(camera);
    draw();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void DrawOverScene(const R_View& camera, const LRV_Vec3f& offset, const std::function<void()>& geometry)
{
    DrawInCamera(camera, [&] {
        glTranslatef(offset[0], offset[1], offset[2]);

        glEnable(GL_DEPTH_TEST);
        // The second pass redraws the same depths, so equal values must pass. The callback runs
        // twice and has to produce identical positions both times.
        glDepthFunc(GL_LEQUAL);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glClear(GL_DEPTH_BUFFER_BIT);
        geometry();
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        geometry();
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
    });
}
