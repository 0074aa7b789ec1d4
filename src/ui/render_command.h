#pragma once

// The frame as a list of render commands: each a clip rectangle in points, a
// camera and a callback, collected from the view tree once per frame and run
// in order by the main window. A layer's batch is one such callback; 3D views
// add their own GL passes as further commands.

#include <functional>
#include <vector>

#include "base/vec.h"
#include "platform/render_context.h"
#include "platform/view.h"

class UI_Batch;

struct UI_RenderCommand {
    LRV_Rect rect;
    R_View view;
    std::function<void(const LRV_Rect&, const R_View&)> draw;
};

struct UI_RenderCommandList {
    void Add(const LRV_Rect& rect, const R_View& view, std::function<void(const LRV_Rect&, const R_View&)> draw);
    // A 2D batch over rect: a view of one UI point per viewport point
    // (R_View::InitFromRect) and the batch's Render as the callback. The
    // batch must outlive the frame.
    void AddBatch(const LRV_Rect& rect, UI_Batch* batch);
    // For each command: the viewport from rect times the context's scale
    // (floor of the low edges, ceil of the high ones), the view's projection
    // and view matrices, then the callback.
    void Execute(IRenderContext& context) const;
    void Clear() { commands.clear(); }
    size_t Size() const { return commands.size(); }

    std::vector<UI_RenderCommand> commands;
};

// The viewport {x, y, width, height} in pixels of a rectangle in points.
void UI_ViewportFromRect(const LRV_Rect& rect, float scale, int viewport[4]);
