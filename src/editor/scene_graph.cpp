/*
 * Flattens the scene's node tree into a list of rows, draws that list and answers mouse clicks on
 * it. Rows name their parents by index, so one list serves drawing, hit testing and the walk back
 * up to the root. Changes set a flag and the list is built again before the next draw; until then
 * clicks are judged by the rows last built. Folding and hiding write to the node directly, while
 * opening and selecting run commands built by the hooks in m_commands.
 */
#include "editor/scene_graph.h"

#include "base/keys.h"
#include "editor/app.h"
#include "editor/env.h"
#include "editor/side_view_parts.h"
#include "scene/layer.h"
#include "scene/node.h"
#include "scene/scene.h"
#include "ui/batch.h"

#include <algorithm>
#include <cmath>

const LRV_ClassInfo UI_SceneGraph::classInfo{"UI_SceneGraph", &UI_View::classInfo};

namespace {

constexpr uint32_t kOpenColour = 0xff14c8ffu;
constexpr uint32_t kSelectedColour = 0xffffb464u;
constexpr uint32_t kChildColour = 0xffa0a0a0u;
constexpr uint32_t kOtherGlyphColour = 0xff5a5a5au;
constexpr uint32_t kOtherLabelColour = 0xff646464u;

bool IsCollapsed(const QD_XformNode& x)
{
    return !x.expanded;
}

const QD_GroupNode* GroupOf(const QD_XformNode& x)
{
    return IsGroupNode(x.child.get()) ? static_cast<const QD_GroupNode*>(x.child.get()) : nullptr;
}

// Glyphs fill their cell; names are written at the panels' text size.
UI_TextStyle Style(int font, uint32_t colour, float size = UI_SceneGraph::kCell)
{
    return SideViewTextStyle(size, font, LRV_RGBA8::FromWord(colour), 1);
}

} // namespace

UI_SceneGraph::UI_SceneGraph(QD_ViewCommands commands) : m_commands(std::move(commands)) {}

QD_Env* UI_SceneGraph::GetEnv() const
{
    return dynamic_cast<QD_Env*>(GetContent());
}

// Sets a flag instead of rebuilding, so several changes between two draws cost one walk of the
// tree.
void UI_SceneGraph::MarkForRebuild()
{
    m_needsRebuild = true;
    SetNeedsDisplay();
}

void UI_SceneGraph::OnBeforeDraw()
{
    if (m_needsRebuild)
        RebuildRows();
}

void UI_SceneGraph::RebuildRows()
{
    m_needsRebuild = false;
    m_rows.clear();
    m_openRow = -1;
    const QD_Env* env = GetEnv();
    if (env && env->m_document.m_scene) {
        const QD_SceneDocument& doc = env->m_document;
        const std::shared_ptr<QD_XformNode>& root = doc.m_scene->root;
        const size_t pathLength = doc.m_path.size();
        // Depth-first with an explicit stack: {node, parent row, depth, on path}.
        struct Visit {
            std::shared_ptr<QD_XformNode> node;
            int parent;
            int depth;
            bool onPath;
        };
        std::vector<Visit> stack{{root, -1, 0, true}};
        while (!stack.empty()) {
            Visit v = std::move(stack.back());
            stack.pop_back();
            if (!v.node || !v.node->child)
                continue;
            const int n = int(m_rows.size());
            m_rows.push_back({v.node, v.parent, v.depth});
            // The path counts from the root at index 0, so a node is on it when its parent was and
            // it equals the entry at its own depth. With a path of three nodes, the one at depth 2
            // satisfies 2 + 1 == 3 and becomes the open row. If a folded ancestor keeps it out of
            // the list, m_openRow stays -1.
            const bool onPath = v.onPath && size_t(v.depth) < pathLength && doc.m_path[size_t(v.depth)] == v.node;
            if (onPath && size_t(v.depth) + 1 == pathLength)
                m_openRow = n;
            const QD_GroupNode* g = GroupOf(*v.node);
            if (IsCollapsed(*v.node) || !g)
                continue;
            // Pushed in reverse because the stack gives back the last entry first: the first child
            // is popped next, and its whole subtree comes before its siblings.
            for (auto it = g->children.rbegin(); it != g->children.rend(); ++it)
                stack.push_back({*it, n, v.depth + 1, onPath});
        }
    }
    SetNeedsLayout();
    SetNeedsDisplay();
}

void UI_SceneGraph::Measure()
{
    if (hidden) {
        m_contentSize = LRV_Vec2f(0, 0);
        return;
    }
    int maxDepth = 0;
    size_t maxLen = 8;
    for (const Row& r : m_rows) {
        maxDepth = std::max(maxDepth, r.depth);
        maxLen = std::max(maxLen, r.node->name.size());
    }
    m_contentSize = LRV_Vec2f(float(maxDepth) * kIndent + float(maxLen) * kCell + (kCell + kMargin) * 2,
                              float(m_rows.size()) * kRowHeight);
}

LRV_Vec2f UI_SceneGraph::GetMinSize()
{
    return SideViewMinSize(*this, m_contentSize);
}

int UI_SceneGraph::RowAt(float y) const
{
    // Heights grow upwards, so the distance is taken from the top edge: with the top at 200, a
    // point at 170 gives 30 / 18, rounded down to row 1.
    const float r = std::floor((frame.y1 - y) / kRowHeight);
    // Negated so that a NaN height is refused too.
    if (!(r >= 0) || r >= float(m_rows.size()))
        return -1;
    return int(r);
}

float UI_SceneGraph::IndentStart(const Row& row) const
{
    return frame.x0 + float(row.depth) * kIndent + kMargin;
}

void UI_SceneGraph::Run(const std::shared_ptr<LRV_Command>& cmd)
{
    // An empty command is accepted, so callers can pass on the result of a hook that is not set.
    if (QD_Env* env = GetEnv(); env && cmd)
        ExecuteBuiltCommand(*env, cmd);
}

bool UI_SceneGraph::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_press.held)
        return false;
    // Tried before the press is taken, so a double click that opens a row leaves no press held by
    // it.
    if (mouse.modifiers == 0 && mouse.doubleClick && TryOpen(mouse.position))
        return true;
    m_press.Take(mouse);
    // At depth 0 the fold zone covers 2 to 13 points from the left edge, the visibility zone goes
    // on to 24, and names start beyond 26. A click in the gap between them changes nothing.
    if (!TryToggle(mouse.position))
        SelectionClick(mouse.position, mouse.modifiers);
    return true;
}

bool UI_SceneGraph::OnLeftDrag(const OS_MouseState& mouse)
{
    return m_press.Drag(*this, mouse);
}

bool UI_SceneGraph::OnLeftUp(const OS_MouseState&)
{
    return m_press.Release();
}

bool UI_SceneGraph::TryOpen(const LRV_Vec2f& p)
{
    const int r = RowAt(p.y());
    if (r < 0 || !(p.x() - IndentStart(m_rows[size_t(r)]) > 22))
        return false;
    // Filled from the clicked row up to the root by parent index, with the depth as the slot: a
    // row at depth 2 gives three entries, the root first.
    QD_ViewCommands::Nodes path(size_t(m_rows[size_t(r)].depth) + 1);
    for (int i = r; i >= 0; i = m_rows[size_t(i)].parent)
        path[size_t(m_rows[size_t(i)].depth)] = m_rows[size_t(i)].node;
    if (m_commands.changePath)
        Run(m_commands.changePath(path));
    MarkForRebuild();
    return true;
}

bool UI_SceneGraph::TryToggle(const LRV_Vec2f& p)
{
    const int r = RowAt(p.y());
    if (r < 0)
        return false;
    const Row& row = m_rows[size_t(r)];
    QD_XformNode& x = *row.node;
    const float d = p.x() - (frame.x0 + float(row.depth) * kIndent + 2);
    if (d >= 0 && d <= 11 && GroupOf(x)) {
        x.expanded = !x.expanded;
    } else if (d - 11 >= 0 && d - 11 <= 11) {
        x.hidden = !x.hidden;
        // Hiding or showing a child can alter its parent's bounds, so they are marked stale before
        // observers are told.
        if (x.parent)
            x.parent->MarkBoundsDirty();
        if (QD_Env* env = GetEnv()) {
            env->m_document.NotifyChanged(QD_DocChange::Visibility);
            // Files keep the flag: quitting must offer to save it.
            env->m_history.MarkModified();
        }
    } else {
        return false;
    }
    MarkForRebuild();
    return true;
}

void UI_SceneGraph::SelectionClick(const LRV_Vec2f& p, int modifiers)
{
    const int h = RowAt(p.y());
    if (h < 0 || m_openRow < 0)
        return;
    const Row& row = m_rows[size_t(h)];
    if (row.parent != m_openRow || !(p.x() - IndentStart(row) > 22))
        return;
    auto selectedChild = [this](int i) {
        return m_rows[size_t(i)].parent == m_openRow && m_rows[size_t(i)].node->selected;
    };
    std::shared_ptr<LRV_Command> cmd;
    // Modifiers are compared for equality, so Ctrl and Shift together fall through to the plain
    // click.
    if (modifiers == OS_MOD_CTRL) {
        if (row.node->selected)
            cmd = m_commands.deselectNodes ? m_commands.deselectNodes({row.node}) : nullptr;
        else
            cmd = m_commands.selectNodes ? m_commands.selectNodes({row.node}) : nullptr;
    } else if (modifiers == OS_MOD_SHIFT) {
        // Shift selects from an anchor to the clicked row. The anchor is the first selected child,
        // or the last one when the click lies above the first. With rows 4 and 7 selected, a click
        // on 9 gives 4 to 9, on 5 gives 4 to 5, and on 2 gives 2 to 7.
        const int n = int(m_rows.size());
        int a = 0;
        while (a < n && !selectedChild(a))
            ++a;
        QD_ViewCommands::Nodes nodes;
        if (a == n) {
            nodes.push_back(row.node);
        } else {
            int anchor = a;
            if (h < a) {
                for (int i = n - 1; i > a; --i)
                    if (selectedChild(i)) {
                        anchor = i;
                        break;
                    }
            }
            // Rows inside unfolded subgroups also fall in this range; the parent test passes over
            // them.
            for (int i = std::min(h, anchor); i <= std::max(h, anchor); ++i)
                if (m_rows[size_t(i)].parent == m_openRow)
                    nodes.push_back(m_rows[size_t(i)].node);
        }
        cmd = m_commands.reselectNodes ? m_commands.reselectNodes(nodes) : nullptr;
    } else {
        cmd = m_commands.reselectNodes ? m_commands.reselectNodes({row.node}) : nullptr;
    }
    Run(cmd);
    MarkForRebuild();
}

void UI_SceneGraph::Draw(UI_Batch& batch, const LRV_Rect& clip)
{
    const QD_Env* env = GetEnv();
    if (!env || !env->m_document.m_scene || m_rows.empty())
        return;
    const float top = frame.y1;
    // Rows outside the clip are skipped: with the top at 180 and a clip from 90 to 144, first is
    // 36 / 18 = 2 and last is 90 / 18 = 5.
    const int first = std::max(0, int(std::floor((top - clip.y1) / kRowHeight)));
    const int last = std::min(int(m_rows.size()) - 1, int(std::floor((top - clip.y0) / kRowHeight)));
    for (int i = first; i <= last; ++i) {
        const Row& row = m_rows[size_t(i)];
        const QD_XformNode& x = *row.node;
        const bool isOpen = i == m_openRow;
        // The root row has parent -1, the value m_openRow has when there is no open row; the
        // second test keeps the root from passing as a child then.
        const bool isChild = row.parent == m_openRow && m_openRow >= 0;
        const bool isSelected = isChild && x.selected;
        const float y1 = top - float(i) * kRowHeight, y0 = y1 - kRowHeight;
        if (isSelected) {
            const LRV_Rect back{frame.x0 + kMargin, y0 + 1, clip.x1 - kMargin, y1 - 1};
            if (back.Width() > 0 && back.Height() > 0)
                batch.FillRect(0xff464646u, back, 0xf, 2);
        }
        const uint32_t glyph = isOpen ? kOpenColour : isSelected ? kSelectedColour : isChild ? kChildColour : kOtherGlyphColour;
        const uint32_t label = isOpen || isChild ? glyph : kOtherLabelColour;
        const UI_TextStyle glyphStyle = Style(3, glyph);
        float xpos = IndentStart(row);
        auto glyphAt = [&](float at, const char* text) {
            batch.DrawText(glyphStyle, LRV_Rect{at, y0 + 1, at + kCell, y1 - 1}, text);
        };
        const QD_ContentNode* c = x.child.get();
        if (IsGroupNode(c)) {
            glyphAt(xpos, IsCollapsed(x) ? "\u25B6" : "\u25BC");
            xpos += kCell + kMargin;
        } else if (IsShapeNode(c)) {
            glyphAt(xpos, "\u25A0");
            xpos += kCell + kMargin;
        }
        glyphAt(xpos, x.hidden ? "\u25CB" : "\u25CF");
        xpos += kMargin + kCell;
        std::string name = x.name;
        if (name.empty())
            name = row.parent < 0 ? "<root>" : IsGroupNode(c) ? "<group>" : IsShapeNode(c) ? "<vox>" : "";
        // Keeps 15 points free at the right for the layer bar; a panel too narrow for that shows
        // no name.
        const float labelRight = clip.x1 - kMargin - kMargin - kCell;
        if (labelRight > xpos)
            batch.DrawText(Style(2, label, kSideViewTextSize), LRV_Rect{xpos, y0 + 1, labelRight, y1 - 1}, name);
        if (isChild || (isOpen && IsShapeNode(c))) {
            const uint32_t bar = x.layer ? x.layer->colour.ToWord() : kOtherLabelColour;
            batch.DrawText(Style(3, bar), LRV_Rect{clip.x1 - kMargin - kCell, y0 + 1, clip.x1 - kMargin, y1 - 1},
                           "\u25AC");
        }
    }
}
