/*
 * Keeps the drawing of a group of views in batches and lets the mouse scroll, pan and resize it.
 * Measure and Layout turn scroll into an offset of the children; the mouse methods keep hoverState
 * and dragging, and send scroll changes through SetScroll. CollectRenderCommands then rebuilds the
 * batches whose dirty flag is set and clears the flags. A press takes its meaning from the hover
 * state of that moment, which stays fixed until the release. y grows upwards, so y1 is the top of
 * a rectangle.
 */
#include "ui/layer.h"

#include <algorithm>

#include "base/text.h"
#include "ui/rect.h"
#include "ui/render_command.h"
#include "ui/window.h"

const LRV_ClassInfo UI_Layer::classInfo{"UI_Layer", &UI_Group::classInfo};

namespace {

const LRV_RGBA8 kResizeStripColour(255, 205, 105, 255);
constexpr float kResizeStripWidth = 4;

} // namespace

UI_Layer::UI_Layer() = default;

// ---------------------------------------------------------------------------
// Attributes and layout

void UI_Layer::SetAttributes(const LRV_Dict& map)
{
    UI_Group::SetAttributes(map);
    std::string text;
    float v2[2];
    if (TryGetDictValue(map, "fitSize", &text) && ParseVec2(text, v2))
        fitSize = LRV_Vec2f(v2[0], v2[1]);
    LRV_Vec2i i2;
    if (TryGetDictValue(map, "scroll", &text) && ParseVec2i(text, &i2))
        scrollMode = i2;
    GetDictInt(map, "resize", &resize);
    GetDictInt(map, "move", &move);
    GetDictInt(map, "modal", &modal);
    GetDictColor(map, "barColor", &barColor);
    GetDictColor(map, "barColor-h", &barColorHover);
    GetDictColor(map, "barColor-s", &barColorDrag);
    float f;
    if (TryGetDictValue(map, "barWidth", &text) && ParseFloat(text, &f))
        barWidth = std::max(f, 1.0f);
    int t;
    // A layer already visible when it becomes a popup takes the focus here, as SetHidden would on
    // showing it. That needs window, which the loader sets before it hands over the attributes.
    if (TryGetDictValue(map, "temp", &text) && ParseInt(text, &t)) {
        temp = t;
        if (!hidden && window)
            window->SetPopupFocus(this);
    }
    frameDirty = true;
}

void UI_Layer::Measure()
{
    UI_Group::Measure();
    // Content that shrank may leave scroll beyond its end: from 300 to 120 with a scroll of 200,
    // scroll becomes 120. SetScroll is not used, as it would ask for another layout.
    scroll = LRV_Vec2f(Clamp(scroll.x(), 0, contentSize.x()), Clamp(scroll.y(), 0, contentSize.y()));
}

LRV_Vec2f UI_Layer::GetMinSize()
{
    if (hidden)
        return LRV_Vec2f();
    LRV_Vec2f s = minSize;
    // A bar takes its band from the other axis, so vertical scrolling adds to the width: content
    // 200 wide with a bar of 3 asks for 203.
    if (fitSize.x() != 0)
        s.x() = std::max(s.x(), contentSize.x() + (scrollMode.y() != 0 ? barWidth : 0.0f));
    if (fitSize.y() != 0)
        s.y() = std::max(s.y(), contentSize.y() + (scrollMode.x() != 0 ? barWidth : 0.0f));
    return s;
}

LRV_Rect UI_Layer::InnerRect() const
{
    LRV_Rect r = frame;
    if (scrollMode.x() < 0)
        r.y0 += barWidth;
    else if (scrollMode.x() > 0)
        r.y1 -= barWidth;
    if (scrollMode.y() < 0)
        r.x0 += barWidth;
    else if (scrollMode.y() > 0)
        r.x1 -= barWidth;
    return r;
}

void UI_Layer::Layout(const LRV_Rect& rect)
{
    if (!LayoutFrame(rect))
        return;
    LRV_Rect r = InnerRect();
    if (scrollMode.x() != 0) {
        r.x0 -= scroll.x();
        r.x1 -= scroll.x();
    }
    if (scrollMode.y() != 0) {
        // Scrolling down moves the content up, so y is raised where x was lowered. With an inner
        // rectangle from 0 to 100, content of 300 and a scroll of 50, y1 becomes 150 and y0, set
        // below, -150.
        r.y0 += scroll.y();
        r.y1 += scroll.y();
    }
    // The content keeps its top-left corner and is at least as large as the
    // children.
    r.x1 = r.x0 + std::max(r.Width(), contentSize.x());
    r.y0 = r.y1 - std::max(r.Height(), contentSize.y());
    for (size_t i = 0; i < children.size(); ++i) {
        const std::shared_ptr<UI_View> c = children[i];
        c->Layout(r);
    }
    // Views that moved, or were shown or hidden, asked for display
    // themselves; the layer's own picture (its box and scroll bars) is drawn
    // again only when its frame, scroll or content size changed. A layout
    // that moves nothing asks for no frame.
    if (frame == m_laidFrame && scroll == m_laidScroll && contentSize == m_laidContentSize)
        return;
    m_laidFrame = frame;
    m_laidScroll = scroll;
    m_laidContentSize = contentSize;
    // Set here because RequestFrameRedraw marks only the box and bars, while scrolled content must
    // be drawn again too.
    contentDirty = true;
    RequestFrameRedraw();
}

void UI_Layer::RequestFrameRedraw()
{
    // Goes to the parent and not to the layer's own SetNeedsDisplay, which would also rebuild the
    // content for a mere change of bar colour.
    frameDirty = true;
    if (parent)
        parent->SetNeedsDisplay();
    else if (window)
        window->OnPaint();
}

// ---------------------------------------------------------------------------
// Scrolling

bool UI_Layer::ThumbExtent(int axis, float* track, float* length) const
{
    // scroll runs from 0 to the whole content size, so the track stands for content plus extent. A
    // frame 103 wide with content of 309 and a vertical bar of 3 has a track of 100 and a thumb of
    // 103 / 412 * 100 = 25. The floor of a sixteenth of the extent keeps the thumb of very long
    // content big enough to grab.
    const float extent = axis == 0 ? frame.Width() : frame.Height();
    const float content = contentSize[axis];
    const int mode = scrollMode[axis];
    if (mode == 0 || !(content > 0) || !(extent > 0))
        return false;
    *track = extent - (scrollMode[1 - axis] != 0 ? barWidth : 0.0f);
    *length = std::max(extent / (content + extent) * *track, extent / 16);
    return true;
}

bool UI_Layer::HorizontalThumb(LRV_Rect* thumb) const
{
    float track, length;
    if (!ThumbExtent(0, &track, &length))
        return false;
    // With a track of 100 and a length of 25, scroll from 0 to contentSize moves the thumb from 0
    // to 75. ThumbExtent has already turned away zero content, the divisor here.
    float left = frame.x0 + scroll.x() / contentSize.x() * (track - length);
    if (scrollMode.y() < 0)
        left += barWidth;
    if (scrollMode.x() < 0)
        *thumb = LRV_Rect{left, frame.y0, left + length, frame.y0 + barWidth};
    else
        *thumb = LRV_Rect{left, frame.y1 - barWidth, left + length, frame.y1};
    return true;
}

bool UI_Layer::VerticalThumb(LRV_Rect* thumb) const
{
    float track, length;
    if (!ThumbExtent(1, &track, &length))
        return false;
    // Vertical scroll counts from the top, so the thumb hangs from y1 and sinks as scroll grows. A
    // horizontal bar at the top pushes the track below its band.
    float top = frame.y1 - scroll.y() / contentSize.y() * (track - length);
    if (scrollMode.x() > 0)
        top -= barWidth;
    if (scrollMode.y() < 0)
        *thumb = LRV_Rect{frame.x0, top - length, frame.x0 + barWidth, top};
    else
        *thumb = LRV_Rect{frame.x1 - barWidth, top - length, frame.x1, top};
    return true;
}

void UI_Layer::SetScroll(const LRV_Vec2f& offset)
{
    const LRV_Vec2f s(scrollMode.x() != 0 ? Clamp(offset.x(), 0, contentSize.x()) : 0.0f,
                      scrollMode.y() != 0 ? Clamp(offset.y(), 0, contentSize.y()) : 0.0f);
    // Without this return, a wheel turned at the end of the content would ask for a layout at
    // every notch.
    if (s == scroll)
        return;
    scroll = s;
    SetNeedsLayout();
}

// ---------------------------------------------------------------------------
// Hover and the mouse

bool UI_Layer::OnResizeGrip(const LRV_Vec2f& p) const
{
    // ResizeEdge gives one bit at most: a resize of 6 (right and bottom) gives 6 & -6 = 2, so only
    // the right edge grips.
    switch (ResizeEdge()) {
    case 1: return p.x() < frame.x0 + gripWidth;
    case 2: return p.x() > frame.x1 - gripWidth;
    case 4: return p.y() < frame.y0 + gripWidth;
    case 8: return p.y() > frame.y1 - gripWidth;
    default: return false;
    }
}

void UI_Layer::UpdateHover(const LRV_Vec2f& point)
{
    // A drag keeps the state it began with, even when the mouse runs off the thumb or the edge.
    if (dragging || UI_RectIsEmpty(frame))
        return;
    int state = HoverNone, detail = 0;
    // The order decides where areas overlap: resize edge, thumb, move, then pan. What detail holds
    // depends on the state: the edge bit for a resize, 1 and 2 for the horizontal and vertical
    // thumb.
    if (OnResizeGrip(point)) {
        state = HoverResize;
        detail = ResizeEdge();
    } else {
        LRV_Rect t;
        int bars = 0;
        if (HorizontalThumb(&t) && UI_RectContains(t, point))
            bars |= 1;
        if (VerticalThumb(&t) && UI_RectContains(t, point))
            bars |= 2;
        if (bars) {
            state = HoverScrollBar;
            detail = bars;
        } else if (move != 0) {
            state = HoverMove;
        } else if (scrollMode.x() != 0 || scrollMode.y() != 0) {
            state = HoverPan;
            detail = 3;
        }
    }
    if (state == hoverState && detail == hoverDetail)
        return;
    if (window) {
        // hoverState still holds the old state here, so the arrow returns only on leaving a resize
        // edge and a cursor set for another reason stays.
        if (state == HoverResize)
            window->SetCursor(detail <= 2 ? OS_CursorShape::SizeWE : OS_CursorShape::SizeNS);
        else if (hoverState == HoverResize)
            window->SetCursor(OS_CursorShape::Arrow);
    }
    hoverState = state;
    hoverDetail = detail;
    if (!hidden)
        RequestFrameRedraw();
}

bool UI_Layer::OnMouseEnter(const OS_MouseState& m)
{
    UpdateHover(m.position);
    return false;
}

bool UI_Layer::OnMouseMove(const OS_MouseState& m)
{
    UpdateHover(m.position);
    return false;
}

bool UI_Layer::OnMouseLeave(const OS_MouseState&)
{
    if (!window || dragging)
        return false;
    if (hoverState == HoverResize)
        window->SetCursor(OS_CursorShape::Arrow);
    if (hoverState == HoverNone && hoverDetail == 0)
        return false;
    hoverState = HoverNone;
    hoverDetail = 0;
    if (!hidden)
        RequestFrameRedraw();
    return false;
}

bool UI_Layer::OnLeftDown(const OS_MouseState& m)
{
    UpdateHover(m.position);
    // The middle button lands here as well, so a second press in mid-drag must not reset the start
    // values.
    if (dragging || hoverState == HoverNone)
        return false;
    dragStartScroll = scroll;
    dragStartFrame = frame;
    dragging = true;
    if (!hidden)
        RequestFrameRedraw();
    return true;
}

bool UI_Layer::OnLeftDrag(const OS_MouseState& m)
{
    if (!dragging)
        return false;
    const LRV_Vec2f p = m.position;
    const LRV_Vec2f press = m.pressPosition;
    switch (hoverState) {
    case HoverResize:
        if (parent) {
            LRV_Rect r = frame;
            switch (hoverDetail) {
            case 1: r.x0 = p.x(); break;
            case 2: r.x1 = p.x(); break;
            case 4: r.y0 = p.y(); break;
            case 8: r.y1 = p.y(); break;
            default: break;
            }
            parent->ResizeChild(this, r);
        }
        break;
    case HoverScrollBar: {
        // Reckoned from the scroll at the press, not from the last move, so a mouse that
        // overshoots the end and returns finds the thumb in step again. With 75 of free track and
        // content of 300, 15 points of mouse scroll 60.
        LRV_Vec2f s = scroll;
        float track, length;
        // A track no longer than its thumb cannot move it.
        if ((hoverDetail & 1) && ThumbExtent(0, &track, &length) && track - length > 0)
            s.x() = dragStartScroll.x() + (p.x() - press.x()) / (track - length) * contentSize.x();
        if ((hoverDetail & 2) && ThumbExtent(1, &track, &length) && track - length > 0)
            s.y() = dragStartScroll.y() - (p.y() - press.y()) / (track - length) * contentSize.y();
        SetScroll(s);
        break;
    }
    case HoverPan:
        SetScroll(LRV_Vec2f(dragStartScroll.x() - (p.x() - press.x()), dragStartScroll.y() + (p.y() - press.y())));
        break;
    default: break;
    }
    return true;
}

bool UI_Layer::OnLeftUp(const OS_MouseState& m)
{
    if (!dragging)
        return false;
    // Cleared first, as UpdateHover does nothing during a drag.
    dragging = false;
    UpdateHover(m.position);
    if (!hidden)
        RequestFrameRedraw();
    return true;
}

bool UI_Layer::OnMouseWheel(const OS_MouseState& m)
{
    if (dragging)
        return false;
    // A wheel going from 3 to 5 gives 48 points towards the top: a vertical scroll of 100 becomes
    // 52.
    const float amount = (m.wheel - m.previousWheel) * kWheelStep;
    LRV_Vec2f s = scroll;
    if (scrollMode.y() != 0)
        s.y() -= amount;
    else if (scrollMode.x() != 0)
        s.x() -= amount;
    SetScroll(s);
    return true;
}

bool UI_Layer::OnRightUp(const OS_MouseState& m)
{
    if (window && window->pressed) {
        const std::string menu = GetDictValue(window->pressed->attributes, "menu");
        UI_View::ShowPopup(window->GetRoot(), m.position, menu);
    }
    return true;
}

bool UI_Layer::OnKeyDown(const OS_KeyEvent& key)
{
    if (!modal)
        return false;
    const char* line = nullptr;
    // Repeats are left out so that a held key snaps once, while the "ui inc" keys do repeat.
    // modifiers is compared whole, so CTRL with SHIFT matches nothing.
    if ((key.keyCode == OS_KEY_F6 || key.keyCode == OS_KEY_6) && !key.repeat) {
        if (key.modifiers == 0)
            line = "snap scene";
        else if (key.modifiers == OS_MOD_CTRL)
            line = "snap";
    } else if (key.modifiers == OS_MOD_CTRL && key.keyCode == OS_KEY_MINUS) {
        line = "ui inc -0.25";
    } else if (key.modifiers == OS_MOD_CTRL && key.keyCode == OS_KEY_PLUS) {
        line = "ui inc +0.25";
    }
    if (!line)
        return false;
    RunCommand(line);
    return true;
}

void UI_Layer::SendUp(UI_Event* event)
{
    if (!modal) {
        UI_View::SendUp(event);
        return;
    }
    // Nothing passes a modal layer.
    if (!event)
        return;
    // Holds the layer through OnEvent, which may drop its last other owner. For a layer that no
    // shared_ptr owns, lock gives null where shared_from_this would throw.
    const std::shared_ptr<UI_View> self = weak_from_this().lock();
    OnEvent(event);
}

// ---------------------------------------------------------------------------
// Hit test, visibility and drawing

UI_View* UI_Layer::HitTest(const LRV_Vec2f& point)
{
    if (hidden)
        return nullptr;
    const bool inside = UI_RectContains(frame, point);
    if (clip && !inside)
        return nullptr;
    // The grip is tried before the children, which may cover the edge.
    if (collid && OnResizeGrip(point))
        return this;
    // A child scrolled under a bar must not take the click meant for the thumb. The last child is
    // asked first because child layers are drawn in list order, the last on top.
    if (UI_RectContains(InnerRect(), point))
        for (size_t i = children.size(); i-- > 0;)
            if (UI_View* hit = children[i]->HitTest(point))
                return hit;
    return collid && inside ? this : nullptr;
}

void UI_Layer::SetHidden(bool value)
{
    UI_View::SetHidden(value);
    if (temp != 0 && !hidden && window)
        window->SetPopupFocus(this);
}

void UI_Layer::OnPopupFocusLost()
{
    if (temp != 0)
        SetHidden(true);
}

void UI_Layer::SetNeedsDisplay()
{
    if (hidden)
        return;
    contentDirty = true;
    UI_View::SetNeedsDisplay();
}

void UI_Layer::Draw(UI_Batch&, const LRV_Rect&)
{
    // Drawn through its own render commands.
}

void UI_Layer::CollectRenderCommands(UI_RenderCommandList& list, const LRV_Rect& clipRect)
{
    if (hidden)
        return;
    const LRV_Rect outer = UI_IntersectRect(clipRect, frame);
    const LRV_Rect inner = UI_IntersectRect(clipRect, InnerRect());
    // This return leaves the dirty flags set, so changes made while nothing is visible are drawn
    // once the layer comes into view.
    if (UI_RectIsEmpty(inner))
        return;
    if (contentDirty) {
        content.Clear();
        UI_Group::Draw(content, inner);
    }
    if (frameDirty) {
        background.Clear();
        overlay.Clear();
        background.DrawBox(box, frame);
        auto barColour = [this](int bit) {
            if (hoverState != HoverScrollBar || !(hoverDetail & bit))
                return barColor;
            return dragging ? barColorDrag : barColorHover;
        };
        LRV_Rect t;
        if (VerticalThumb(&t))
            overlay.FillRect(barColour(2).ToWord(), t, 15, barWidth / 2);
        if (HorizontalThumb(&t))
            overlay.FillRect(barColour(1).ToWord(), t, 15, barWidth / 2);
        if (dragging && hoverState == HoverResize) {
            LRV_Rect s = frame;
            switch (hoverDetail) {
            case 1: s.x1 = s.x0 + kResizeStripWidth; break;
            case 2: s.x0 = s.x1 - kResizeStripWidth; break;
            case 4: s.y1 = s.y0 + kResizeStripWidth; break;
            default: s.y0 = s.y1 - kResizeStripWidth; break;
            }
            overlay.FillRect(kResizeStripColour.ToWord(), UI_IntersectRect(s, outer));
        }
    }
    if (contentDirty || frameDirty)
        m_contentWordTaken = false;
    if (!background.IsEmpty())
        list.AddBatch(outer, &background);
    if (!content.IsEmpty())
        list.AddBatch(inner, &content);
    // Nested layers go over this layer's own content and under its overlay, so its scroll bars
    // stay on top.
    for (size_t i = 0; i < children.size(); ++i)
        if (!children[i]->hidden)
            children[i]->CollectRenderCommands(list, inner);
    if (!overlay.IsEmpty())
        list.AddBatch(outer, &overlay);
    contentDirty = false;
    frameDirty = false;
}

uint64_t UI_Layer::ContentWord()
{
    if (!m_contentWordTaken) {
        // The background's word seeds the content's, so one word covers both batches. It describes
        // them as last collected, not changes still waiting behind the dirty flags.
        m_contentWord = UI_BatchWord(content, UI_BatchWord(background, 0));
        m_contentWordTaken = true;
    }
    return m_contentWord;
}
