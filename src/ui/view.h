#pragma once

// The node of the UI tree: every widget, box, group, layer and 3D view
// derives from UI_View. A view owns its children (shared pointers, in order;
// the last added is drawn on top and hit first), keeps every attribute it was
// given so that subclasses and delegates read their own words from it, places
// itself inside the rectangle its parent hands it (alignment and margins),
// answers hit tests and takes part in the two-pass layout (Measure bottom-up,
// Layout top-down) and in the two drawing passes (2D primitives into its
// layer's batch with Draw; render commands for the frame with
// CollectRenderCommands). The main window calls its focus hooks.
//
// Coordinates are points with y up; frame {x0, y0, x1, y1} has its top at y1.
//
// Alignment per axis: 5 anchors the view at the start edge (left, or top for
// y) at the start margin with the fixed size; 6 anchors it at the end edge
// (right, or bottom) at the end margin with the fixed size; any other value
// stretches it between the edges inset by both margins.
//
// Attribute words read here: "id", "hidden" (a bool, or "^" to flip),
// "collid", "clip", "masked", "minSize" (one or two numbers), "margin" (one
// or four numbers: left right bottom top; stretches), "rect" (one or four
// numbers: x y w h from the top-left; anchors), "bind" (a tree document of
// attribute : key pairs).

#include <memory>
#include <string>
#include <vector>

#include "base/list.h"
#include "ui/input_responder.h"

class UI_Batch;
class UI_Content;
class UI_OrvWindow;
struct UI_RenderCommandList;

// One axis of margins: start and end edge distances and the fixed size used
// by the anchoring alignments (x: left, right, width; y: top, bottom, height).
struct UI_AxisMargins {
    float start = 0;
    float end = 0;
    float size = 0;
};

class UI_View : public UI_InputResponder, public std::enable_shared_from_this<UI_View> {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_Object
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    UI_View();
    // Removes its bindings from the window's content, lets go of its
    // children and leaves its parent's child list.
    ~UI_View() override;

    void SetAttributes(const LRV_Dict& attributes) override;
    // OnEvent, then each child in order while the event is unhandled.
    void SendDown(UI_Event* event) final;
    // SendDown's walk for a view its caller holds: SendDown holds the view
    // at the top once, and each walk holds a child for the child's own walk,
    // so that a handler dropping views frees none under the walk. (A tick
    // walks every view of the tree, 66 times a second.) Views that route
    // events their own way override this.
    virtual void WalkDown(UI_Event* event);
    // The children's walks, in order while the event is unhandled.
    void WalkChildren(UI_Event* event);
    // OnEvent, then while unhandled the parent's SendUp, or the window's for
    // a view without a parent.
    void SendUp(UI_Event* event) override;

    // Appends a child (an empty pointer is ignored); the child's parent and
    // window become this view's.
    virtual void AddChild(const std::shared_ptr<UI_View>& child);
    // Takes a child out; a null pointer or a view that is not a child changes
    // nothing. The child's subtree loses its content bindings and any window
    // focus, hover or press it held before the child's window is cleared.
    virtual void RemoveChild(UI_View* child);
    virtual void ResizeChild(UI_View* child, const LRV_Rect& requested)
    {
        (void)child;
        (void)requested;
    }
    virtual void SetNeedsLayout();
    virtual void Measure() {}
    virtual void Layout(const LRV_Rect& parentRect);
    // The view's own part of Layout for containers: UI_View::Layout, then
    // whether the children must be laid out again (the frame changed or a
    // layout was asked for). False for a hidden view.
    bool LayoutFrame(const LRV_Rect& parentRect);
    virtual LRV_Vec2f GetMinSize();
    virtual LRV_Vec2f GetLayoutSize();
    virtual UI_View* HitTest(const LRV_Vec2f& point);
    virtual void SetHidden(bool value);
    virtual void SetNeedsDisplay();
    virtual void Draw(UI_Batch& batch, const LRV_Rect& clip)
    {
        (void)batch;
        (void)clip;
    }
    virtual void CollectRenderCommands(UI_RenderCommandList& list, const LRV_Rect& clip);
    virtual bool AcceptsKeyFocus() { return false; }
    virtual bool CanLoseKeyFocus() { return true; }
    virtual void OnKeyFocusGained() {}
    virtual void OnKeyFocusLost() {}
    virtual bool IsPopup() { return false; }
    virtual bool CanLosePopupFocus() { return true; }
    virtual void OnPopupFocusGained() {}
    virtual void OnPopupFocusLost() {}
    // The window's RunCommand; false without a window.
    virtual bool RunCommand(const std::string& text);

    // First view of the subtree (root included, pre-order) whose record chain
    // holds `record` and whose name equals `name`; an empty name matches any.
    // The children of a masked view are not searched.
    static UI_View* FindView(UI_View* root, const std::string& name, const LRV_ClassInfo* record);
    template <typename T>
    static T* FindViewOf(UI_View* root, const std::string& name)
    {
        return static_cast<T*>(FindView(root, name, &T::classInfo));
    }
    // Appends view and then its descendants, pre-order, whose record chain
    // holds T's; the children of a masked view (below view itself) are not
    // walked, though the masked view is tested.
    template <typename T>
    static void CollectDescendantsOfClass(UI_View* view, std::vector<T*>& out)
    {
        if (!view)
            return;
        if (IsKindOf<T>(view))
            out.push_back(static_cast<T*>(view));
        if (view->masked)
            return;
        for (const auto& c : view->children)
            CollectDescendantsOfClass<T>(c.get(), out);
    }
    // Finds the view named `name` below this one and gives it {attribute: value}.
    void SetChildAttribute(const std::string& name, const std::string& attribute, const std::string& value);
    // Shows the named view at a point of root (kept inside root) and lays it
    // out; null when there is no such view or it has no parent.
    static UI_View* ShowPopup(UI_View* root, const LRV_Vec2f& point, const std::string& name);

    // Binds an attribute of this view to a key of the window's content; an
    // empty key unbinds.
    void Bind(const std::string& attribute, const std::string& key);
    // A bound attribute's value goes to the content (the view changes when
    // the content pushes it back); any other goes to SetAttributes.
    void SetAttribute(const std::string& name, const std::string& value);
    void SetAttribute(const std::string& name, const char* value) { SetAttribute(name, std::string(value ? value : "")); }
    void PublishIntValue(const std::string& attribute, int value);     // "%d"
    void PublishFloatValue(const std::string& attribute, float value); // "%f"

    // Its window's content, or null.
    UI_Content* GetContent() const;
    // The top of the tree this view is in.
    UI_View* GetRoot();
    // Sets the window of this view and every view below it.
    void SetSubtreeWindow(UI_OrvWindow* w);

    UI_OrvWindow* window = nullptr;
    UI_View* parent = nullptr;
    LRV_ListNode link{this};      // this view's place in its parent's child list
    LRV_ListNode childList{this}; // head of the child list, in children order
    std::vector<std::shared_ptr<UI_View>> children;
    LRV_Dict attributes; // every attribute given, the last value winning
    LRV_Dict bindings;   // attribute name -> setting key
    std::string name;    // "id"
    bool hidden = false;
    bool masked = false;
    bool clip = true;
    bool collid = true;
    LRV_Rect frame{0, 0, -1, -1};
    LRV_Vec2f minSize;
    LRV_Vec2i alignment{3, 3};
    UI_AxisMargins margins[2]; // x: left, right, width; y: top, bottom, height
    bool needsLayout = true;
};

// Pre-order walk of a subtree: first child, else next sibling, else up to the
// nearest ancestor below the root that has a next sibling and on to that
// sibling; ends on climbing back to the root.
class UI_ViewIterator {
public:
    UI_ViewIterator(UI_View* root_, UI_View* current_) : root(root_), current(current_) {}
    void Next();
    bool NotEqual(const UI_ViewIterator& o) const { return root != o.root || current != o.current; }

    UI_View* operator*() const { return current; }
    UI_ViewIterator& operator++()
    {
        Next();
        return *this;
    }
    bool operator!=(const UI_ViewIterator& o) const { return NotEqual(o); }

    UI_View* root;
    UI_View* current;
};

class UI_ViewRange {
public:
    explicit UI_ViewRange(UI_View* root_) : root(root_) {}
    UI_ViewIterator Begin() const { return UI_ViewIterator(root, root); }
    UI_ViewIterator End() const { return UI_ViewIterator(root, nullptr); }
    UI_ViewIterator begin() const { return Begin(); }
    UI_ViewIterator end() const { return End(); }

    UI_View* root;
};
