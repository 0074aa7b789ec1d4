#pragma once

// The group that owns drawing. 2D drawing reaches the screen only through
// layers: each keeps three batches (background, content, overlay) and hands
// them to the frame as render commands, rebuilding the content only when
// something in it asked for a redraw and the background and overlay only when
// its frame or hover state changed. The window's root is a layer, and so is
// every panel that scrolls, resizes, floats as a popup or keeps input to
// itself. A layer inside another layer is never drawn into its parent's batch.
// Layout word "layer".
//
// Attribute words (besides the view's and the box style, drawn as the
// background): "fitSize" (per axis, non-zero: the minimum size grows to the
// content), "scroll" (per axis: 0 none; x -1 bar at the bottom, 1 at the top;
// y -1 bar on the left, 1 on the right), "resize" (an edge: 1 left, 2 right,
// 4 bottom, 8 top; only the lowest set bit counts), "move", "modal" (nothing
// bubbles past it; F6 or 6 runs "snap scene", with CTRL "snap"; CTRL with
// MINUS or PLUS runs "ui inc -0.25" or "ui inc +0.25"), "temp" (a popup that
// takes popup focus when shown and hides when it loses it), "barColor",
// "barColor-h", "barColor-s", "barWidth" (default 3, at least 1).
//
// The mouse: a drag on a resize edge asks the parent (ResizeChild) for the
// frame with that edge at the mouse; a drag on a scroll thumb moves it along
// its track; a drag elsewhere in a scrolling layer pans the content with the
// mouse; the wheel scrolls 24 points a notch (y first, else x) and never
// passes a layer. A right-button release opens the popup named by the "menu"
// attribute of the view that was right-clicked.

#include "ui/batch.h"
#include "ui/group.h"

class UI_Layer : public UI_Group {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_Group
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    enum HoverState { HoverNone = 0, HoverResize = 1, HoverMove = 2, HoverScrollBar = 3, HoverPan = 4 };
    static constexpr float kGripWidth = 4;
    static constexpr float kWheelStep = 24;

    UI_Layer();

    void SetAttributes(const LRV_Dict& attributes) override;
    void Measure() override;
    LRV_Vec2f GetMinSize() override;
    void Layout(const LRV_Rect& rect) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;
    void CollectRenderCommands(UI_RenderCommandList& list, const LRV_Rect& clip) override;
    UI_View* HitTest(const LRV_Vec2f& point) override;
    void SetHidden(bool value) override;
    void SetNeedsDisplay() override;
    bool IsPopup() override { return temp != 0; }
    void OnPopupFocusLost() override;
    void SendUp(UI_Event* event) override;

    bool OnMouseEnter(const OS_MouseState& m) override;
    bool OnMouseMove(const OS_MouseState& m) override;
    bool OnMouseLeave(const OS_MouseState& m) override;
    bool OnMouseWheel(const OS_MouseState& m) override;
    bool OnLeftDown(const OS_MouseState& m) override;
    bool OnLeftDrag(const OS_MouseState& m) override;
    bool OnLeftUp(const OS_MouseState& m) override;
    bool OnMiddleDown(const OS_MouseState& m) override { return OnLeftDown(m); }
    bool OnMiddleDrag(const OS_MouseState& m) override { return OnLeftDrag(m); }
    bool OnMiddleUp(const OS_MouseState& m) override { return OnLeftUp(m); }
    bool OnRightUp(const OS_MouseState& m) override;
    bool OnKeyDown(const OS_KeyEvent& key) override;

    // Scrolls to offset: per axis 0 when that axis does not scroll, clamped
    // into [0, contentSize]; asks for layout when the scroll changed.
    void SetScroll(const LRV_Vec2f& offset);
    // Recomputes hoverState and hoverDetail for a point (not while dragging
    // or with an empty frame) and the mouse cursor.
    void UpdateHover(const LRV_Vec2f& point);
    // The thumb of each scroll bar; false (and nothing written) when that
    // axis has no thumb: it does not scroll, has no content or no frame.
    bool HorizontalThumb(LRV_Rect* thumb) const;
    bool VerticalThumb(LRV_Rect* thumb) const;
    // The frame less the scroll bar bands.
    LRV_Rect InnerRect() const;

    bool contentDirty = true;
    LRV_Vec2f scroll;
    LRV_Vec2f fitSize;
    LRV_Vec2i scrollMode;
    int resize = 0;
    int move = 0;
    int modal = 0;
    int temp = 0;
    LRV_Vec2f dragStartScroll;
    LRV_Rect dragStartFrame;
    int hoverState = HoverNone;
    int hoverDetail = 0;
    bool dragging = false;
    float barWidth = 3;
    float gripWidth = kGripWidth;
    LRV_RGBA8 barColor, barColorHover, barColorDrag;
    UI_Batch content, background, overlay;
    bool frameDirty = true;
    // A word of what the background and content batches draw as last made:
    // equal words, equal pictures (to a 64-bit hash). What a 3D view in the
    // layer keeps of its scene lies over them.
    uint64_t ContentWord();

private:
    // Frame, scroll and content size at the last layout that drew anew.
    LRV_Rect m_laidFrame;
    LRV_Vec2f m_laidScroll;
    LRV_Vec2f m_laidContentSize;
    uint64_t m_contentWord = 0;
    bool m_contentWordTaken = false; // m_contentWord is that of the batches as they are

    // The track length and thumb length of a bar along one axis (0 x, 1 y).
    bool ThumbExtent(int axis, float* track, float* length) const;
    // frameDirty and a display request from the parent (or the window).
    void RequestFrameRedraw();
    // The resize edge in force: the lowest bit of resize, or 0.
    int ResizeEdge() const { return resize > 0 ? (resize & -resize) : 0; }
    bool OnResizeGrip(const LRV_Vec2f& point) const;
};
