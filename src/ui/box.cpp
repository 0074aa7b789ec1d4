/*
 * Lays out child views in a row or column and keeps one item per child with its sizing rules and
 * last rectangle. Measure works upwards, taking each child's extent to set the item minimums and
 * the content size; Layout then relies on those minimums to share out the frame and place the
 * children. ResizeChild changes an item's size and asks for a new layout, and Draw uses the
 * rectangles Layout stored.
 */
#include "ui/box.h"

#include <algorithm>

#include "base/text.h"
#include "ui/batch.h"
#include "ui/rect.h"
#include "ui/window.h"

const LRV_ClassInfo UI_Box::classInfo{"UI_Box", &UI_View::classInfo};
const LRV_ClassInfo UI_VBox::classInfo{"UI_VBox", &UI_Box::classInfo};
const LRV_ClassInfo UI_HBox::classInfo{"UI_HBox", &UI_Box::classInfo};

namespace {

float Extent(const LRV_Rect& r, int axis)
{
    return axis == 0 ? r.Width() : r.Height();
}

} // namespace

UI_Box::UI_Box(int axis) : m_axis(axis)
{
    collid = false;
}

void UI_Box::SetAttributes(const LRV_Dict& map)
{
    UI_View::SetAttributes(map);
    background.Read(map);
    std::string text;
    int a;
    // Missing or unparsable text leaves align as it was.
    if (TryGetDictValue(map, "align", &text) && ParseInt(text, &a))
        align = a;
}

void UI_Box::AddChild(const std::shared_ptr<UI_View>& childRef)
{
    // The copy keeps the child alive for the whole call, even if the pointer behind childRef
    // changes while the base class takes the child in.
    const std::shared_ptr<UI_View> child = childRef;
    UI_View::AddChild(child);
    // An item is made only when the base class really made this box the parent.
    if (!child || child->parent != this)
        return;
    UI_BoxItem item;
    const LRV_Dict& a = child->attributes;
    GetDictFloat(a, "flex", &item.flex);
    GetDictFloat(a, "size", &item.size);
    GetDictFloat(a, "max", &item.max);
    GetDictFloat(a, "prev", &item.prev);
    GetDictFloat(a, "next", &item.next);
    item.size = std::max(item.size, 0.0f);
    item.prev = std::max(item.prev, 0.0f);
    item.next = std::max(item.next, 0.0f);
    // Layout and ResizeChild overwrite size, so base keeps the original value as the floor for
    // min.
    item.base = item.size;
    // A size of 200 with max 100 ends up with no maximum at all. A negative max is dropped here
    // too, since size is at least 0.
    if (item.size > item.max)
        item.max = 0; // dropped, not raised
    item.child = child.get();
    items.push_back(item);
}

void UI_Box::RemoveChild(UI_View* child)
{
    // The item must not outlive its child.
    items.erase(std::remove_if(items.begin(), items.end(), [&](const UI_BoxItem& i) { return i.child == child; }),
                items.end());
    UI_View::RemoveChild(child);
}

UI_BoxItem* UI_Box::FindItem(const UI_View* child)
{
    for (UI_BoxItem& item : items)
        if (item.child == child)
            return &item;
    return nullptr;
}

void UI_Box::Measure()
{
    if (hidden)
        return;
    const int cross = 1 - m_axis;
    contentSize = LRV_Vec2f();
    for (size_t i = 0; i < items.size(); ++i) {
        UI_View* c = items[i].child;
        if (c->hidden)
            continue;
        c->Measure();
        const LRV_Vec2f s = c->GetLayoutSize();
        UI_BoxItem& item = items[i];
        // Needs the child's own Measure to have run just before. An item with negative flex,
        // minimum 200 and a size dragged to 300 adds 300 to the content, not 200.
        item.min = std::max(item.base, s[m_axis]);
        contentSize[m_axis] += item.prev + item.next + (item.flex < 0 ? std::max(item.size, item.min) : item.min);
        contentSize[cross] = std::max(contentSize[cross], s[cross]);
    }
}

LRV_Vec2f UI_Box::GetMinSize()
{
    if (hidden)
        return LRV_Vec2f();
    return LRV_Vec2f(std::max(minSize.x(), contentSize.x()), std::max(minSize.y(), contentSize.y()));
}

void UI_Box::Layout(const LRV_Rect& rect)
{
    if (!LayoutFrame(rect))
        return;
    // The free space and the sum of the flexes.
    float avail = Extent(frame, m_axis);
    float sum = 0;
    for (UI_BoxItem& item : items) {
        if (item.child->hidden)
            continue;
        if (item.flex > 0) {
            sum += item.flex;
        } else if (item.flex == 0) {
            item.size = item.min;
            avail -= item.min;
        } else {
            avail -= std::max(item.size, item.min);
        }
        avail -= item.prev + item.next;
    }
    // With a 300 high frame, a fixed item of 50 and flexes 1 and 2, unit is 250 / 3, giving about
    // 83 and 167. When nothing is free, unit is 0 and flexible items fall back to their minimum.
    const float unit = avail > 0 && sum > 0 ? avail / sum : 0.0f;
    for (UI_BoxItem& item : items) {
        if (item.child->hidden)
            continue;
        float s = item.flex > 0 ? item.flex * unit : item.size;
        // The maximum is applied last so that it wins: a share of 83 with min 100 and max 90 ends
        // at 90.
        s = std::max(item.min, s);
        if (item.max > 0)
            s = std::min(item.max, s);
        item.size = s;
    }

    // Placement, from the leading edge (top or left) or, with align > 0, from
    // the trailing edge, last item first.
    const bool fromEnd = align > 0;
    const size_t n = items.size();
    // Larger y is higher up, so a column starts at y1 and moves down. In a frame from 0 to 100, a
    // first item with prev 5 and size 20 gets 75 to 95.
    float cursor = m_axis == 1 ? (fromEnd ? frame.y0 : frame.y1) : (fromEnd ? frame.x1 : frame.x0);
    for (size_t k = 0; k < n; ++k) {
        UI_BoxItem& item = items[fromEnd ? n - 1 - k : k];
        if (item.child->hidden)
            continue;
        LRV_Rect r = frame;
        if (m_axis == 1 && !fromEnd) {
            cursor -= item.prev;
            r.y0 = cursor - item.size;
            r.y1 = cursor;
            cursor -= item.size + item.next;
        } else if (m_axis == 1) {
            // Walking from the trailing edge meets the space after the item first, so next and
            // prev swap places.
            cursor += item.next;
            r.y0 = cursor;
            r.y1 = cursor + item.size;
            cursor += item.size + item.prev;
        } else if (!fromEnd) {
            cursor += item.prev;
            r.x0 = cursor;
            r.x1 = cursor + item.size;
            cursor += item.size + item.next;
        } else {
            cursor -= item.next;
            r.x0 = cursor - item.size;
            r.x1 = cursor;
            cursor -= item.size + item.prev;
        }
        item.rect = r;
        item.child->Layout(r);
    }
    // Items whose place changed asked for display themselves.
}

void UI_Box::ResizeChild(UI_View* child, const LRV_Rect& requested)
{
    UI_BoxItem* item = FindItem(child);
    if (!item)
        return;
    float client = 0, used = 0;
    if (window) {
        client = Extent(window->rootRect, m_axis);
        if (UI_View* root = window->GetRoot())
            used = root->GetLayoutSize()[m_axis];
    }
    // With 800 available, 700 used by the root and a current size of 200, the limit is 300, so a
    // request for 400 gives 300. Without a window both totals are 0 and the item cannot grow.
    float limit = std::max(0.0f, client - used) + item->size;
    if (item->max > 0 && limit > item->max)
        limit = item->max;
    if (item->min >= limit)
        return;
    const float want = Extent(requested, m_axis);
    const float size = want < item->min ? item->min : std::min(limit, want);
    if (size == item->size)
        return;
    // Only a negative flex keeps this size; Layout recomputes it for the other items.
    item->size = size;
    SetNeedsLayout();
}

void UI_Box::Draw(UI_Batch& batch, const LRV_Rect& clipRect)
{
    if (hidden)
        return;
    const LRV_Rect inner = UI_IntersectRect(clipRect, frame);
    if (UI_RectIsEmpty(inner))
        return;
    // The background covers the whole frame, while children get a clip cut down to their own item.
    batch.DrawBox(background, frame);
    for (size_t i = 0; i < items.size(); ++i) {
        UI_View* c = items[i].child;
        if (c->hidden)
            continue;
        const LRV_Rect r = UI_IntersectRect(inner, items[i].rect);
        if (!UI_RectIsEmpty(r))
            c->Draw(batch, r);
    }
}
