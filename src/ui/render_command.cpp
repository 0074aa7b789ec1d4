/*
 * Collects draw callbacks with their rectangle and camera, and runs them in the order they were
 * added. Execute sets the viewport and matrices before each callback, so a callback can draw
 * straight away.
 */
#include "ui/render_command.h"

#include <cmath>

#include "platform/gl_entry.h"
#include "platform/gl_matrix.h"
#include "ui/batch.h"

void UI_ViewportFromRect(const LRV_Rect& rect, float scale, int viewport[4])
{
    // Partly covered pixels at both edges are included. Example: x0 10.5 and x1 20.5 at scale 1.5
    // give 15.75 and 30.75, so x is 15 and the width 31 - 15 = 16.
    const float x0 = std::floor(rect.x0 * scale), y0 = std::floor(rect.y0 * scale);
    viewport[0] = int(x0);
    viewport[1] = int(y0);
    viewport[2] = int(std::ceil(rect.x1 * scale) - x0);
    viewport[3] = int(std::ceil(rect.y1 * scale) - y0);
}

void UI_RenderCommandList::Add(const LRV_Rect& rect, const R_View& view,
                               std::function<void(const LRV_Rect&, const R_View&)> draw)
{
    commands.push_back(UI_RenderCommand{rect, view, std::move(draw)});
}

void UI_RenderCommandList::AddBatch(const LRV_Rect& rect, UI_Batch* batch)
{
    R_View view;
    view.InitFromRect(rect);
    Add(rect, view, [batch](const LRV_Rect&, const R_View&) { batch->Render(); });
}

void UI_RenderCommandList::Execute(IRenderContext& context) const
{
    const float scale = context.GetScale();
    for (const UI_RenderCommand& c : commands) {
        // An empty std::function would throw when called.
        if (!c.draw)
            continue;
        int vp[4];
        UI_ViewportFromRect(c.rect, scale, vp);
        if (vp[2] < 0 || vp[3] < 0)
            continue; // an inverted rectangle (GL refuses a negative viewport)
        glViewport(vp[0], vp[1], vp[2], vp[3]);
        R_LoadViewMatrices(c.view);
        c.draw(c.rect, c.view);
    }
}
