/*
 * Draws the scene's layers straight from the document, so a row number is an index into the
 * scene's layer list and no copy can fall behind it. The handlers turn a point into a layer and a
 * column, then either run a command that a hook in m_commands builds or write the current layer
 * directly. A right press sets the current layer, and its release can open a popup beside the row.
 */
#include "editor/scene_layer.h"

#include "base/text.h"
#include "editor/app.h"
#include "editor/env.h"
#include "editor/side_view_parts.h"
#include "scene/layer.h"
#include "scene/node.h"
#include "scene/scene.h"
#include "ui/batch.h"
#include "ui/window.h"

#include <algorithm>
#include <cmath>

const LRV_ClassInfo UI_SceneLayer::classInfo{"UI_SceneLayer", &UI_View::classInfo};

namespace {

constexpr float kColumnWidth = UI_SceneLayer::kMargin + UI_SceneLayer::kGlyph;

UI_TextStyle Style(float size, int font, const LRV_RGBA8& colour)
{
    return SideViewTextStyle(size, font, colour, 1);
}

// The layer every selected node lies on; empty when they differ or nothing is
// selected.
std::shared_ptr<QD_Layer> CommonLayer(const QD_SceneDocument& doc)
{
    const auto& selection = doc.m_selection.selection;
    if (selection.empty() || !selection.front())
        return nullptr;
    // The first node's layer is the candidate; when the selected nodes have no layer at all, the
    // result is empty as well.
    std::shared_ptr<QD_Layer> layer = selection.front()->layer;
    for (const auto& x : selection)
        if (!x || x->layer != layer)
            return nullptr;
    return layer;
}

} // namespace

UI_SceneLayer::UI_SceneLayer(QD_ViewCommands commands) : m_commands(std::move(commands)) {}

QD_Env* UI_SceneLayer::GetEnv() const
{
    return dynamic_cast<QD_Env*>(GetContent());
}

int UI_SceneLayer::RowAt(float y) const
{
    const QD_Env* env = GetEnv();
    if (!env || !env->m_document.m_scene)
        return -1;
    const float r = std::floor((frame.y1 - y) / kRowHeight);
    // Written so that a NaN height fails too, and tested before the cast, which is undefined for
    // values an int cannot hold.
    if (!(r >= 0) || r >= float(env->m_document.m_scene->layers.size()))
        return -1;
    return int(r);
}

std::shared_ptr<QD_Layer> UI_SceneLayer::LayerAt(const LRV_Vec2f& point) const
{
    const int r = RowAt(point.y());
    // A row of 0 or more proves that the environment and the scene exist, so the pointer needs no
    // second test. The click handlers rely on the same once they have a layer.
    return r < 0 ? nullptr : GetEnv()->m_document.m_scene->layers[size_t(r)];
}

int UI_SceneLayer::ColumnAt(float x) const
{
    // With the left edge at 100 the columns start at 98: below 109 is column 1, below 120 column
    // 2, and the rest is the name area.
    const float d = x - (frame.x0 - kMargin / 2);
    if (d < 0)
        return 0;
    return d < kColumnWidth ? 1 : d < 2 * kColumnWidth ? 2 : 3;
}

void UI_SceneLayer::OnBeforeDraw()
{
    if (!m_needsRebuild)
        return;
    // There is no row list to build; the flag asks for a new layout because the height follows the
    // number of layers.
    m_needsRebuild = false;
    SetNeedsLayout();
    SetNeedsDisplay();
}

// Needs an environment, which callers have proved by finding the layer. The document is written
// directly, without a command, and then notified.
void UI_SceneLayer::MakeCurrent(const std::shared_ptr<QD_Layer>& layer)
{
    QD_Env* env = GetEnv();
    env->m_document.m_layer = layer;
    env->m_document.NotifyChanged(QD_DocChange::Attribute);
    m_needsRebuild = true;
    SetNeedsDisplay();
}

bool UI_SceneLayer::OnLeftDown(const OS_MouseState& mouse)
{
    if (!m_press.Take(mouse))
        return false;
    const std::shared_ptr<QD_Layer> layer = LayerAt(mouse.position);
    if (!layer)
        return false;
    QD_Env& env = *GetEnv();
    switch (ColumnAt(mouse.position.x())) {
    case 1:
        if (m_commands.setLayer)
            ExecuteBuiltCommand(env, m_commands.setLayer(layer));
        break;
    case 2:
        if (m_commands.toggleLayer)
            ExecuteBuiltCommand(env, m_commands.toggleLayer(layer, 2));
        break;
    // Points left of the columns (0) act like the name area.
    default:
        MakeCurrent(layer);
        break;
    }
    return true;
}

bool UI_SceneLayer::OnLeftDrag(const OS_MouseState& mouse)
{
    return m_press.Drag(*this, mouse);
}

bool UI_SceneLayer::OnLeftUp(const OS_MouseState&)
{
    return m_press.Release();
}

bool UI_SceneLayer::OnRightDown(const OS_MouseState& mouse)
{
    const std::shared_ptr<QD_Layer> layer = LayerAt(mouse.position);
    if (!layer)
        return false;
    MakeCurrent(layer);
    return true;
}

bool UI_SceneLayer::OnRightUp(const OS_MouseState& mouse)
{
    const QD_Env* env = GetEnv();
    // The window must still hold this view as the pressed one, so a press begun on another view
    // opens nothing here.
    if (!window || window->pressed != this || !env || !env->m_document.m_layer)
        return false;
    const int column = ColumnAt(mouse.position.x());
    const int row = RowAt(mouse.position.y());
    if ((column != 1 && column != 2) || row < 0)
        return false;
    UI_View* root = GetRoot();
    // Lies 44 points from the left edge, level with the row's top: row 2 under a top of 200 gives
    // y = 164.
    const LRV_Vec2f corner(frame.x0 + 4 * kColumnWidth, frame.y1 - float(row) * kRowHeight);
    if (UI_View* popup = UI_View::ShowPopup(root, corner, "popup_col"))
        if (UI_View* box = UI_View::FindView(popup, "rgbBox", &UI_View::classInfo))
            box->Bind("value", "lay_col");
    return true;
}

void UI_SceneLayer::Measure()
{
    const QD_Env* env = GetEnv();
    if (hidden || !env || !env->m_document.m_scene) {
        m_contentSize = LRV_Vec2f(0, 0);
        return;
    }
    m_contentSize = LRV_Vec2f(0, float(env->m_document.m_scene->layers.size()) * kRowHeight);
}

LRV_Vec2f UI_SceneLayer::GetMinSize()
{
    return SideViewMinSize(*this, m_contentSize);
}

void UI_SceneLayer::Draw(UI_Batch& batch, const LRV_Rect& clip)
{
    const QD_Env* env = GetEnv();
    if (!env || !env->m_document.m_scene)
        return;
    const QD_SceneDocument& doc = env->m_document;
    const auto& layers = doc.m_scene->layers;
    const float top = frame.y1;
    const int first = std::max(0, int(std::floor((top - clip.y1) / kRowHeight)));
    const int last = std::min(int(layers.size()) - 1, int(std::floor((top - clip.y0) / kRowHeight)));
    const std::shared_ptr<QD_Layer> common = CommonLayer(doc);
    const LRV_RGBA8 grey(150, 150, 150, 255);
    for (int r = first; r <= last; ++r) {
        const std::shared_ptr<QD_Layer>& layer = layers[size_t(r)];
        // An empty slot draws nothing but keeps its height, so rows and layer indices stay in
        // step. Skipping it also keeps an empty common layer from matching below.
        if (!layer)
            continue;
        const float y1 = top - float(r) * kRowHeight - 1, y0 = top - float(r + 1) * kRowHeight + 1;
        float x = frame.x0;
        if (common == layer)
            batch.DrawText(Style(kGlyph, 3, grey), LRV_Rect{x, y0, x + kGlyph, y1}, "\u25B6");
        x += kColumnWidth;
        batch.DrawText(Style(kGlyph * 1.2f, 3, layer->colour), LRV_Rect{x, y0, x + kGlyph * 1.2f, y1},
                       layer->hidden ? "\u25CB" : "\u25CF");
        x += kColumnWidth;
        const bool current = doc.m_layer == layer;
        // Filled before the name is drawn, so that the text lies on top.
        if (current && clip.x1 > x)
            batch.FillRect(LRV_RGBA8(80, 80, 80, 255).ToWord(), LRV_Rect{x, y0, clip.x1, y1});
        const std::string name = layer->name.empty() ? FormatString("%d", r) : layer->name;
        const LRV_RGBA8 text = current ? LRV_RGBA8(200, 200, 200, 255) : grey;
        if (clip.x1 > x)
            batch.DrawText(Style(kSideViewTextSize, 2, text), LRV_Rect{x, y0, clip.x1, y1}, name);
    }
}
