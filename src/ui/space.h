#pragma once

// An empty view that only paints its box style, to pad and separate in boxes
// (layout word "sp"). Never the target of a hit test.

#include "ui/styles.h"
#include "ui/view.h"

class UI_Space : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    UI_Space();
    void SetAttributes(const LRV_Dict& attributes) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    UI_BoxStyle background;
};
