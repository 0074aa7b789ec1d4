#pragma once

// The layer list (layout word "sceneLayer"): one row per layer of the scene,
// from the top. A row shows "▶" when every selected node lies on its layer,
// its visibility in the layer's colour, and its name (the row number when the
// name is empty); the current layer's row is filled grey. A left click in
// column 1 moves the selection onto the layer, in column 2 toggles the
// layer's visibility (commands through the filter and the history), on the
// name makes the layer current. A right click makes the layer current; over
// the two columns it also opens the popup "popup_col" beside the row with its
// "rgbBox" bound to the setting "lay_col".
//
// Geometry, points with y up: row r spans top - 18 (r + 1) .. top - 18 r;
// columns start at left - 2 and are 11 points wide (margin 4 + glyph 7).
//
// The environment is the window's content.

#include "editor/side_view_parts.h"
#include "editor/view_commands.h"
#include "platform/os_window.h"
#include "ui/view.h"

#include <memory>

class QD_Env;
struct QD_Layer;

class UI_SceneLayer : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    explicit UI_SceneLayer(QD_ViewCommands commands = {});

    // The layer of the row under the point; empty outside the rows or
    // without a scene.
    std::shared_ptr<QD_Layer> LayerAt(const LRV_Vec2f& point) const;
    // 1 or 2 for the icon columns, 3 for the name area, 0 left of them.
    int ColumnAt(float x) const;

    void OnBeforeDraw() override;
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    bool OnRightDown(const OS_MouseState& mouse) override;
    bool OnRightUp(const OS_MouseState& mouse) override;
    void Measure() override;
    LRV_Vec2f GetMinSize() override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    static constexpr float kRowHeight = 18;
    static constexpr float kMargin = 4;
    static constexpr float kGlyph = 7;

    bool m_needsRebuild = true;
    LRV_Vec2f m_contentSize;
    QD_HeldPress m_press; // replayed to the parent when it turns into a drag

private:
    QD_Env* GetEnv() const;
    int RowAt(float y) const;
    void MakeCurrent(const std::shared_ptr<QD_Layer>& layer);

    QD_ViewCommands m_commands;
};
