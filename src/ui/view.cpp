/*
 * Implements the base of the view tree: attributes and their bindings, events, tree changes,
 * layout, hit testing and search. Attributes change a view and mark it for layout and display;
 * those requests climb through the parents, display requests up to the window, while layout and
 * render commands go down from it. Children are held twice, in an owning vector and in a linked
 * list that the pre-order iterator follows, and both must keep the same order. The content is
 * reached through the window, so a view outside a window has no live bindings.
 */
#include "ui/view.h"

#include <algorithm>

#include "base/text.h"
#include "base/tree_document.h"
#include "ui/content.h"
#include "ui/rect.h"
#include "ui/render_command.h"
#include "ui/window.h"

const LRV_ClassInfo UI_View::classInfo{"UI_View", &UI_Object::classInfo};

namespace {

// One axis of Layout: the frame's start and end coordinates inside [lo, hi].
// For y the start edge is the top (hi).
void PlaceAxis(int alignment, const UI_AxisMargins& m, float lo, float hi, bool startAtHigh, float& outLo,
               float& outHi)
{
    // Alignment 5 fixes the size and hangs the frame on the start edge, 6 hangs it on the end
    // edge, and other values stretch it between both margins.
    if (!startAtHigh) {
        if (alignment == 5) {
            outLo = lo + m.start;
            outHi = outLo + m.size;
        } else if (alignment == 6) {
            outHi = hi - m.end;
            outLo = outHi - m.size;
        } else {
            outLo = lo + m.start;
            outHi = hi - m.end;
        }
    } else {
        // The same three cases with the start at the top: for lo 0, hi 100, start 10 and size 20,
        // alignment 5 gives 70 to 90.
        if (alignment == 5) {
            outHi = hi - m.start;
            outLo = outHi - m.size;
        } else if (alignment == 6) {
            outLo = lo + m.end;
            outHi = outLo + m.size;
        } else {
            outHi = hi - m.start;
            outLo = lo + m.end;
        }
    }
}

// The length a view asks of its container on one axis. With a fixed size only the margin on the
// anchored side counts: alignment 5, minimum 30, size 20 and start 10 give 40. Negative margins
// could take the sum below zero, hence the last clamp.
float AxisLayoutSize(int alignment, const UI_AxisMargins& m, float minimum)
{
    float s;
    if (alignment == 5)
        s = std::max(minimum, m.size) + m.start;
    else if (alignment == 6)
        s = std::max(minimum, m.size) + m.end;
    else
        s = minimum + m.start + m.end;
    return std::max(s, 0.0f);
}

} // namespace

UI_View::UI_View() = default;

UI_View::~UI_View()
{
    // The content knows this view by its raw pointer, so the registrations must go before the
    // memory does. A view already removed from its parent has no window and skips this;
    // RemoveChild had its bindings dropped.
    if (UI_Content* content = GetContent())
        for (const auto& [attribute, key] : bindings)
            if (!key.empty())
                content->RemoveBinding(this, attribute, key);
    // Children that live on elsewhere no longer point back here.
    for (const auto& c : children) {
        c->link.Unlink();
        c->parent = nullptr;
    }
    children.clear();
    link.Unlink();
}

UI_Content* UI_View::GetContent() const
{
    return window ? window->content : nullptr;
}

void UI_View::SetSubtreeWindow(UI_OrvWindow* w)
{
    for (UI_View* v : UI_ViewRange(this))
        v->window = w;
}

UI_View* UI_View::GetRoot()
{
    UI_View* v = this;
    while (v->parent)
        v = v->parent;
    return v;
}

// ---------------------------------------------------------------------------
// Attributes

void UI_View::SetAttributes(const LRV_Dict& map)
{
    // The merged dictionary is only the record. What follows reads the incoming map alone, so a
    // word missing from it leaves its member as it was.
    MergeDict(&attributes, map);

    std::string text;
    bool flip = false;
    if (TryGetDictValue(map, "id", &text))
        name = text;
    // "^" toggles. It is only noted here and carried out at the end, once the other words are in
    // place.
    if (TryGetDictValue(map, "hidden", &text)) {
        bool b;
        if (text == "^")
            flip = true;
        else if (ParseBool(text, &b))
            SetHidden(b);
    }
    bool b;
    if (TryGetDictValue(map, "collid", &text) && ParseBool(text, &b))
        collid = b;
    if (TryGetDictValue(map, "clip", &text) && ParseBool(text, &b))
        clip = b;
    if (TryGetDictValue(map, "masked", &text) && ParseBool(text, &b))
        masked = b;
    float v2[2];
    if (TryGetDictValue(map, "minSize", &text) && ParseVec2(text, v2))
        minSize = LRV_Vec2f(v2[0], v2[1]);
    float v4[4];
    if (GetDictVec4(map, "margin", v4)) {
        // The four values are left, right, bottom and top, so the vertical pair is swapped to put
        // the top, the start edge, first.
        alignment = LRV_Vec2i(0, 0);
        margins[0] = UI_AxisMargins{v4[0], v4[1], 0};
        margins[1] = UI_AxisMargins{v4[3], v4[2], 0};
    }
    if (GetDictVec4(map, "rect", v4)) {
        // The four values are left, distance from the top, width and height. Coming after
        // "margin", this one wins when a map holds both.
        alignment = LRV_Vec2i(5, 5);
        margins[0] = UI_AxisMargins{v4[0], 0, v4[2]};
        margins[1] = UI_AxisMargins{v4[1], 0, v4[3]};
    }
    // Only the map is filled here; Bind is the method that also registers a key with the content.
    if (TryGetDictValue(map, "bind", &text)) {
        LRV_TreeDoc doc;
        if (doc.Parse(text.c_str()))
            doc.Root().ToDict(&bindings);
    }
    if (flip) {
        // The nested call passes "1" or "0", never "^", so it cannot recurse again. It overwrites
        // the "^" merged above.
        SetHidden(!hidden);
        // The stored attribute keeps the state, not the toggle.
        SetAttributes(LRV_Dict{{"hidden", hidden ? "1" : "0"}});
    }
    SetNeedsDisplay();
    SetNeedsLayout();
}

// Moves an attribute to another content key, giving up the old registration before taking the new
// one. An empty key unbinds: the entry stays in the map, but SetAttribute and the destructor pass
// over empty keys. Without a window only the map changes.
void UI_View::Bind(const std::string& attribute, const std::string& key)
{
    std::string old;
    TryGetDictValue(bindings, attribute, &old);
    if (old == key)
        return;
    UI_Content* content = GetContent();
    if (content && !old.empty())
        content->RemoveBinding(this, attribute, old);
    bindings[attribute] = key;
    if (content && !key.empty())
        content->AddBinding(this, attribute, key);
}

void UI_View::SetAttribute(const std::string& attributeName, const std::string& value)
{
    auto it = bindings.find(attributeName);
    UI_Content* content = GetContent();
    // A bound attribute is handed to the content under its key and not set on this view here; an
    // unbound one is set directly.
    if (it != bindings.end() && !it->second.empty() && content) {
        content->SetFromView(this, it->second, value);
        return;
    }
    SetAttributes(LRV_Dict{{attributeName, value}});
}

void UI_View::PublishIntValue(const std::string& attribute, int value)
{
    SetAttribute(attribute, std::to_string(value));
}

void UI_View::PublishFloatValue(const std::string& attribute, float value)
{
    // "%f" writes six decimals: 0.5 is published as "0.500000".
    SetAttribute(attribute, FormatString("%f", double(value)));
}

// ---------------------------------------------------------------------------
// Events

void UI_View::SendDown(UI_Event* event)
{
    if (!event)
        return;
    // A handler may drop this view or its children; keep them for the walk.
    const std::shared_ptr<UI_View> self = weak_from_this().lock();
    WalkDown(event);
}

void UI_View::WalkDown(UI_Event* event)
{
    OnEvent(event);
    WalkChildren(event);
}

void UI_View::WalkChildren(UI_Event* event)
{
    // The size and the handled flag are read again on each pass, since a handler may change the
    // list or end the walk. The local pointer keeps the child alive even if its own handler
    // removes it.
    for (size_t i = 0; i < children.size() && event->unhandled; ++i) {
        const std::shared_ptr<UI_View> child = children[i];
        child->WalkDown(event);
    }
}

void UI_View::SendUp(UI_Event* event)
{
    if (!event)
        return;
    // Keeps this view alive past its handler, because parent and window are read afterwards. If
    // the handler removed the view from its parent, both are null and the event stops here.
    const std::shared_ptr<UI_View> self = weak_from_this().lock();
    OnEvent(event);
    if (!event->unhandled)
        return;
    if (parent)
        parent->SendUp(event);
    else if (window)
        window->SendUp(event);
}

// ---------------------------------------------------------------------------
// Tree

void UI_View::AddChild(const std::shared_ptr<UI_View>& childRef)
{
    const std::shared_ptr<UI_View> child = childRef; // the caller's pointer may live in a list we change
    if (!child)
        return;
    // The walk starts at this view itself, so adding a view to itself is refused too.
    for (UI_View* a = this; a; a = a->parent)
        if (a == child.get())
            return; // a view cannot hold its own ancestor
    // A move goes through the full removal, so the old window and content let go of the subtree
    // first. Adding a child its parent already holds puts it last.
    if (child->parent)
        child->parent->RemoveChild(child.get());
    children.push_back(child);
    // Linking before the list head appends at the end, in step with the vector.
    child->link.LinkBefore(&childList);
    child->parent = this;
    child->SetSubtreeWindow(window);
}

void UI_View::RemoveChild(UI_View* child)
{
    if (!child)
        return;
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children.end())
        return;
    // Nothing may keep pointing into the subtree once it leaves the window.
    if (UI_Content* content = GetContent())
        content->RemoveViewBindings(child);
    if (window)
        window->ForgetViews(child);
    child->link.Unlink();
    child->parent = nullptr;
    child->SetSubtreeWindow(nullptr);
    // Last, because this may drop the final reference: child must not be used after it.
    children.erase(it);
}

void UI_View::SetNeedsLayout()
{
    // The window lays a root that needs it out at its next tick; views that
    // the layout moves ask for display then. A layout alone asks for no frame.
    needsLayout = true;
    if (parent)
        parent->SetNeedsLayout();
}

void UI_View::SetNeedsDisplay()
{
    // The request climbs one parent at a time, so a single hidden ancestor is enough to stop it.
    if (hidden)
        return;
    if (parent)
        parent->SetNeedsDisplay();
    else if (window)
        window->OnPaint();
}

void UI_View::SetHidden(bool value)
{
    if (value == hidden)
        return;
    hidden = value;
    // What the view covered, or covers now, is drawn again: by the parent,
    // as a hidden view cannot ask for display itself.
    if (parent)
        parent->SetNeedsDisplay();
    else if (window)
        window->OnPaint();
    // A hidden view reports a layout size of zero, so the containers may have to share out their
    // room again.
    SetNeedsLayout();
}

bool UI_View::RunCommand(const std::string& text)
{
    if (!window)
        return false;
    // The command may remove or destroy this view, so only the local window pointer is used
    // afterwards. Putting the earlier sender back lets commands nest.
    UI_OrvWindow* w = window;
    const UI_View* before = w->commandSender;
    w->commandSender = this;
    const bool ok = w->RunCommand(text);
    w->commandSender = before;
    return ok;
}

// ---------------------------------------------------------------------------
// Layout and hit test

void UI_View::Layout(const LRV_Rect& rect)
{
    // A hidden view keeps its old frame and its needsLayout flag, so it is still due for layout
    // when it is shown.
    if (hidden)
        return;
    LRV_Rect f;
    PlaceAxis(alignment.x(), margins[0], rect.x0, rect.x1, false, f.x0, f.x1);
    PlaceAxis(alignment.y(), margins[1], rect.y0, rect.y1, true, f.y0, f.y1);
    if (!(f == frame))
        SetNeedsDisplay();
    frame = f;
    needsLayout = false;
}

bool UI_View::LayoutFrame(const LRV_Rect& rect)
{
    if (hidden)
        return false;
    const LRV_Rect old = frame;
    // Read before the call, which clears the flag. The qualified call places just this frame and
    // does not enter an override. The result is true when layout was due or the frame moved.
    const bool wasDirty = needsLayout;
    UI_View::Layout(rect);
    return wasDirty || !(frame == old);
}

LRV_Vec2f UI_View::GetMinSize()
{
    return hidden ? LRV_Vec2f() : minSize;
}

LRV_Vec2f UI_View::GetLayoutSize()
{
    if (hidden)
        return LRV_Vec2f();
    const LRV_Vec2f m = GetMinSize();
    return LRV_Vec2f(AxisLayoutSize(alignment.x(), margins[0], m.x()),
                     AxisLayoutSize(alignment.y(), margins[1], m.y()));
}

UI_View* UI_View::HitTest(const LRV_Vec2f& point)
{
    if (hidden)
        return nullptr;
    // Children are tried from last to first, the reverse of the order in which their render
    // commands are collected, so the topmost wins. Without clip a child may be hit outside this
    // frame, and a view with collid off still lets its children be hit.
    const bool inside = UI_RectContains(frame, point);
    if (clip && !inside)
        return nullptr;
    for (size_t i = children.size(); i-- > 0;)
        if (UI_View* hit = children[i]->HitTest(point))
            return hit;
    return collid && inside ? this : nullptr;
}

void UI_View::CollectRenderCommands(UI_RenderCommandList& list, const LRV_Rect& clipRect)
{
    if (hidden)
        return;
    // The base adds no commands of its own; it narrows the clip rectangle by its frame at each
    // level and passes it on.
    const LRV_Rect inner = UI_IntersectRect(clipRect, frame);
    for (size_t i = 0; i < children.size(); ++i)
        if (!children[i]->hidden)
            children[i]->CollectRenderCommands(list, inner);
}

// ---------------------------------------------------------------------------
// Search and popups

UI_View* UI_View::FindView(UI_View* root, const std::string& viewName, const LRV_ClassInfo* record)
{
    if (!root)
        return nullptr;
    // The root itself can match, and an empty name fits any view of the class. A masked view can
    // be found, but the search does not go below it, even when it is the view the search started
    // from.
    if (IsKindOf(root->GetClassInfo(), record) && (viewName.empty() || root->name == viewName))
        return root;
    if (root->masked)
        return nullptr;
    for (const auto& c : root->children)
        if (UI_View* found = FindView(c.get(), viewName, record))
            return found;
    return nullptr;
}

void UI_View::SetChildAttribute(const std::string& viewName, const std::string& attribute, const std::string& value)
{
    // Sets the first match directly, without going through its bindings; this view itself can be
    // the match.
    if (UI_View* v = FindView(this, viewName, &UI_View::classInfo))
        v->SetAttributes(LRV_Dict{{attribute, value}});
}

UI_View* UI_View::ShowPopup(UI_View* root, const LRV_Vec2f& point, const std::string& viewName)
{
    UI_View* v = FindView(root, viewName, &UI_View::classInfo);
    if (!v || !v->parent)
        return nullptr;
    v->SetHidden(false);
    const LRV_Rect& r = root->frame;
    const float rootHeight = r.y1 - r.y0;
    v->margins[0].start = point.x();
    // Frames have y pointing up while the start margin counts down from the top, so the height is
    // turned round.
    v->margins[1].start = rootHeight - point.y();
    v->Layout(r);
    // Held inside the root: pushed right past its left edge, then pulled back
    // left past its right edge; likewise down from the top.
    const LRV_Rect f = v->frame;
    // The layout above served to learn the popup's size; only the margins are corrected here, and
    // the frame follows at the next layout. In a root from 0 to 200, a popup 50 wide at 180 would
    // end at 230, so it is pulled back by 30 and starts at 150.
    const float dx = std::max(f.x0, r.x0) - f.x0;
    v->margins[0].start = f.x0 + dx + std::min(0.0f, r.x1 - (f.x1 + dx));
    // Likewise from the top: in a root 100 high, a popup 30 high at y 10 would reach down to -20.
    // It is raised by 20, its top is then 30 and its margin 70.
    const float dy = std::max(f.y0, r.y0) - f.y0;
    const float top = std::min(f.y1 + dy, r.y1);
    v->margins[1].start = rootHeight - top;
    return v;
}

// ---------------------------------------------------------------------------
// Pre-order walk

void UI_ViewIterator::Next()
{
    if (!current)
        return;
    // Goes down to the first child before anything else, which makes the walk pre-order.
    if (current->childList.IsLinked()) {
        current = current->childList.next->Owner<UI_View>();
        return;
    }
    // Without children, climbs until some view has a next sibling. The child list is a ring: a
    // last child links back to its parent's list head, which belongs to no child and so ends that
    // level. Stopping at root keeps the walk from straying into root's own siblings.
    for (UI_View* v = current; v && v != root; v = v->parent) {
        UI_View* p = v->parent;
        if (p && v->link.next != &p->childList) {
            current = v->link.next->Owner<UI_View>();
            return;
        }
    }
    current = nullptr;
}
