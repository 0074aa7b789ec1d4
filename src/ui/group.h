#pragma once

// The plain container: every child is laid out in the group's own frame and
// the group is as large as its largest child. It reads a box style from its
// attributes but does not draw it (layers draw it as their background; groups
// derived elsewhere may). Layout word "group".

#include "ui/styles.h"
#include "ui/view.h"

class UI_Group : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // The view's words, then the box style.
    void SetAttributes(const LRV_Dict& attributes) override;
    // contentSize = the component-wise largest layout size of the children
    // (each measured first; hidden children count as nothing).
    void Measure() override;
    // The larger of minSize and contentSize; nothing when hidden.
    LRV_Vec2f GetMinSize() override;
    // Its own frame, then (when that changed or a layout was asked for) every
    // visible child in the frame.
    void Layout(const LRV_Rect& rect) override;
    // The visible children, first to last, clipped to the frame.
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    LRV_Vec2f contentSize;
    UI_BoxStyle box;
};
