#pragma once

// The outliner (layout word "graph"): the scene graph as indented rows, one
// per transform node, in pre-order from the scene's root through the groups
// that are unfolded. A row shows the node's kind (a group's fold state or a
// shape), its visibility, its name and, for the children of the open group,
// its layer's colour. Clicks fold and unfold groups and hide or show nodes
// (direct edits; hiding marks the document modified, since files keep the
// flag), select the open group's children (plain, Ctrl, Shift) and, on a
// double click on a name, open the row's path (commands through the filter
// and the history).
//
// Geometry, in points with y up: row i spans top - 18 (i + 1) .. top - 18 i;
// a row's indent start is xs = left + 10.5 depth + 4; the fold zone spans
// x - (left + 10.5 depth + 2) in [0, 11], the visibility zone the next 11
// points, and names lie right of xs + 22.
//
// The environment is the window's content; the rows keep their nodes alive
// until the next rebuild.

#include "editor/side_view_parts.h"
#include "editor/view_commands.h"
#include "platform/os_window.h"
#include "ui/view.h"

#include <memory>
#include <vector>

class QD_Env;
class QD_XformNode;

class UI_SceneGraph : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    explicit UI_SceneGraph(QD_ViewCommands commands = {});

    struct Row {
        std::shared_ptr<QD_XformNode> node;
        int parent = -1; // row index; -1 for the root row
        int depth = 0;
    };

    void OnBeforeDraw() override;
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    void Measure() override;
    LRV_Vec2f GetMinSize() override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    // The rows are rebuilt before the next draw.
    void MarkForRebuild();
    // Rebuilds the rows from the scene now.
    void RebuildRows();
    // The row under a height, or -1.
    int RowAt(float y) const;

    static constexpr float kRowHeight = 18;
    static constexpr float kIndent = 10.5f;
    static constexpr float kMargin = 4;
    static constexpr float kCell = 7;

    bool m_needsRebuild = true;
    std::vector<Row> m_rows;
    int m_openRow = -1;
    LRV_Vec2f m_contentSize;
    QD_HeldPress m_press;

private:
    QD_Env* GetEnv() const;
    float IndentStart(const Row& row) const;
    bool TryOpen(const LRV_Vec2f& p);
    bool TryToggle(const LRV_Vec2f& p);
    void SelectionClick(const LRV_Vec2f& p, int modifiers);
    void Run(const std::shared_ptr<LRV_Command>& cmd);

    QD_ViewCommands m_commands;
};
