#pragma once

// The pattern preview (layout word "preview"): the environment's patterns as
// a grid of cells, each a small orthographic rendering of one pattern seen
// from pitch -30, yaw -45. A press on a cell makes its pattern current; a
// drag from it onto the scene view drops the pattern into the open group as
// new selected nodes (one undoable command, made at the first step over the
// scene), the following steps slide them over the surface under the mouse,
// and the release records where they ended, so that redo puts them there.
//
// Grid geometry, points with y up: columns = floor(width / 50), each
// width / columns wide; rows 50 high from the top; the pattern at row r,
// column c is r * columns + c.
//
// The environment is the window's content.

#include "editor/view_commands.h"
#include "platform/orbit_camera.h"
#include "scene/int_box.h"
#include "ui/view.h"

#include <memory>

class QD_CMD_SnapshotEdit;
class QD_Env;
class QD_ShapeNode;
struct QD_VoxelHit;

class UI_ModelPreview : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    explicit UI_ModelPreview(QD_ViewCommands commands = {});
    ~UI_ModelPreview() override;

    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    void Measure() override;
    void Layout(const LRV_Rect& parentRect) override;
    LRV_Vec2f GetMinSize() override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;
    void CollectRenderCommands(UI_RenderCommandList& list, const LRV_Rect& clip) override;

    // Draws one cell's pattern with the scene renderer's face program.
    void SetShaderUniforms(const std::shared_ptr<QD_ShapeNode>& node, const LRV_Rect& rect, const R_View& camera);

    // The pattern index under a point, or -1 (no column, outside the list).
    int IndexAt(const LRV_Vec2f& p) const;
    // The translation that puts the dropped box on the hit cell and face,
    // kept inside the world box.
    static LRV_Vec3i DropOffset(const QD_IntBox& box, const QD_VoxelHit& hit);

    static constexpr float kCellSize = 50;

    R_OrbitCamera m_camera;
    int m_columns = 2;
    float m_cellWidth = 1;
    bool m_pressed = false;
    int m_pressedIndex = -1;
    bool m_dragging = false;
    std::shared_ptr<QD_CMD_SnapshotEdit> m_command;
    QD_IntBox m_patternBox;
    LRV_Vec3i m_lastOffset{0, 0, 0};
    LRV_Vec2f m_contentSize;

private:
    QD_Env* GetEnv() const;
    int Rows() const;

    QD_ViewCommands m_commands;
};

// Registers "preview" with the layout loader.
void UI_RegisterModelPreview(UI_Loader& loader, const QD_ViewCommands& commands);
