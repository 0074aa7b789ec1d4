/*
 * Stacks children on top of one another: Measure takes the largest child size, Layout offers each
 * visible child the whole frame, and Draw paints in list order, so later children cover earlier
 * ones. Measure has to run before GetMinSize, which reads the contentSize it stored.
 */
#include "ui/group.h"

#include <algorithm>

#include "ui/rect.h"

const LRV_ClassInfo UI_Group::classInfo{"UI_Group", &UI_View::classInfo};

void UI_Group::SetAttributes(const LRV_Dict& map)
{
    UI_View::SetAttributes(map);
    box.Read(map);
}

void UI_Group::Measure()
{
    contentSize = LRV_Vec2f();
    for (size_t i = 0; i < children.size(); ++i) {
        // The copied pointer keeps the child alive through its Measure call, even if that call
        // changes the list.
        const std::shared_ptr<UI_View> c = children[i];
        c->Measure();
        const LRV_Vec2f s = c->GetLayoutSize();
        contentSize = LRV_Vec2f(std::max(contentSize.x(), s.x()), std::max(contentSize.y(), s.y()));
    }
}

LRV_Vec2f UI_Group::GetMinSize()
{
    if (hidden)
        return LRV_Vec2f();
    return LRV_Vec2f(std::max(minSize.x(), contentSize.x()), std::max(minSize.y(), contentSize.y()));
}

void UI_Group::Layout(const LRV_Rect& rect)
{
    if (!LayoutFrame(rect))
        return;
    for (size_t i = 0; i < children.size(); ++i)
        if (!children[i]->hidden)
            children[i]->Layout(frame);
}

void UI_Group::Draw(UI_Batch& batch, const LRV_Rect& clipRect)
{
    if (hidden)
        return;
    const LRV_Rect inner = UI_IntersectRect(clipRect, frame);
    if (UI_RectIsEmpty(inner))
        return;
    for (size_t i = 0; i < children.size(); ++i)
        if (!children[i]->hidden)
            children[i]->Draw(batch, inner);
}
