/*
 * Holds the pattern models as shape nodes and tells the application when they change. Each way of
 * filling the list first goes through Clear, then, when there is something to hold, through
 * Select. Replacing a pattern therefore sends two Pattern events, one for the emptied list and one
 * for the new current pattern.
 */
#include "editor/pattern_list.h"

#include "editor/app_event.h"
#include "scene/model.h"
#include "scene/node.h"

#include <utility>

namespace {

void BroadcastPatternChange()
{
    QD_BroadcastEvent(QD_EventKind::Pattern, 0);
}

// Trims the model; its cached bounds and faces may describe the old placement.
void TrimModel(QD_ShapeModel& model)
{
    model.Trim();
    model.FreeRenderCache();
}

} // namespace

QD_PatternList::QD_PatternList() = default;
QD_PatternList::~QD_PatternList() = default;

void QD_PatternList::Clear()
{
    m_index = -1;
    m_nodes.clear();
    BroadcastPatternChange();
}

void QD_PatternList::SetModels(const std::vector<std::shared_ptr<QD_ShapeModel>>& models)
{
    Clear();
    if (models.empty())
        return;
    for (const std::shared_ptr<QD_ShapeModel>& model : models) {
        auto node = std::make_shared<QD_ShapeNode>();
        if (model) {
            TrimModel(*model);
            node->SetModel(model);
        }
        // A null model still gets a node, so indices in m_nodes match those of the input.
        m_nodes.push_back(std::move(node));
    }
    Select(0);
}

void QD_PatternList::Add(std::shared_ptr<QD_ShapeModel> model)
{
    Clear();
    if (!model)
        return;
    m_nodes.push_back(std::make_shared<QD_ShapeNode>(model));
    Select(0);
}

void QD_PatternList::AddModel(QD_Model& model)
{
    if (model.voxels.Count() <= 0) {
        Clear();
        return;
    }
    auto shape = std::make_shared<QD_ShapeModel>(model.size);
    std::swap(shape->voxels, model.voxels);
    TrimModel(*shape);
    Add(std::move(shape));
}

void QD_PatternList::Select(int index)
{
    if (index < 0 || index >= static_cast<int>(m_nodes.size()))
        return;
    m_index = index;
    m_current = m_nodes[size_t(index)];
    // Bounds are updated before the change is announced, so listeners don't meet the old extent.
    if (m_current)
        m_current->UpdateBounds(false);
    m_changed.MarkDirty();
    BroadcastPatternChange();
}
