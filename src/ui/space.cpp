/*
 * Paints a box style over the view's own frame and, with collid off, takes no mouse hits.
 */
#include "ui/space.h"

#include "ui/batch.h"

const LRV_ClassInfo UI_Space::classInfo{"UI_Space", &UI_View::classInfo};

UI_Space::UI_Space()
{
    collid = false;
}

void UI_Space::SetAttributes(const LRV_Dict& map)
{
    UI_View::SetAttributes(map);
    background.Read(map);
}

void UI_Space::Draw(UI_Batch& batch, const LRV_Rect&)
{
    batch.DrawBox(background, frame);
}
