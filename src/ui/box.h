#pragma once

// The linear layout containers: a UI_VBox stacks its children top to bottom,
// a UI_HBox left to right (with "align" > 0 from the bottom or the right,
// last child first). Each child gets one UI_BoxItem read from the child's
// own attributes when it is added ("flex", "size", "max", "prev", "next"), so
// the child's attributes must be applied before it is added.
//
// Sharing along the box's axis (extent = height for a vbox, width for an
// hbox): a positive flex takes a share of the free space proportional to
// flex, flex 0 keeps the child at its minimum, a negative flex keeps its
// current size (its "size", or what a drag-resize set) but never below its
// minimum. The minimum is the larger of "size" and the child's layout extent;
// "max" (when above 0) caps the result and wins over the minimum. prev and
// next are the spaces before (top or left) and after the child. Space an item
// cannot take is not handed to the others; hidden children take no space.
// Every item spans the whole cross extent. Layout words "vbox" and "hbox";
// "align" and a box style (its background) are the box's own words. A box is
// never a hit-test target itself.

#include <vector>

#include "ui/styles.h"
#include "ui/view.h"

struct UI_BoxItem {
    float flex = 0;
    float size = 0; // the current extent along the axis
    float min = 0;  // computed by Measure
    float base = 0; // "size" after the clamp; a floor for min
    float max = 0;  // 0: no maximum
    float prev = 0;
    float next = 0;
    LRV_Rect rect;            // last given to the child
    UI_View* child = nullptr; // not owned
};

class UI_Box : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View

    // The view's words, the box style, then "align".
    void SetAttributes(const LRV_Dict& attributes) override;
    // Adds the child, then its item from the child's stored attributes.
    void AddChild(const std::shared_ptr<UI_View>& child) override;
    // Takes the child out together with its item.
    void RemoveChild(UI_View* child) override;
    // A child asks for a new rectangle (a drag-resized layer): its item takes
    // the requested extent, at least its minimum and at most the window's free
    // space plus its current size (and its maximum).
    void ResizeChild(UI_View* child, const LRV_Rect& requested) override;
    void Measure() override;
    void Layout(const LRV_Rect& rect) override;
    LRV_Vec2f GetMinSize() override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    // The item of a child, or null.
    UI_BoxItem* FindItem(const UI_View* child);

    std::vector<UI_BoxItem> items;
    LRV_Vec2f contentSize;
    int align = 0;
    UI_BoxStyle background;

protected:
    // axis 0 stacks along x (hbox), 1 along y (vbox).
    explicit UI_Box(int axis);

    int m_axis;
};

class UI_VBox : public UI_Box {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_Box
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    UI_VBox() : UI_Box(1) {}
};

class UI_HBox : public UI_Box {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_Box
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    UI_HBox() : UI_Box(0) {}
};
