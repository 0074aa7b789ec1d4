#pragma once

// QD_PatternList: the environment's pattern models, the small voxel models
// that pattern brushes stamp, that the generators tile and that the pattern
// preview shows. Each pattern is a shape node of its own, outside the scene
// graph, holding a model trimmed to its voxels' bounds. One pattern is
// current; it stays referenced when the list is cleared. Every change is
// announced with an application event of kind Pattern (argument 0), and
// m_changed is marked whenever a pattern becomes current.

#include "base/dg_node.h"

#include <cstdint>
#include <memory>
#include <vector>

class QD_Model;
class QD_ShapeModel;
class QD_ShapeNode;

class QD_PatternList {
public:
    QD_PatternList();
    ~QD_PatternList();
    QD_PatternList(const QD_PatternList&) = delete;
    QD_PatternList& operator=(const QD_PatternList&) = delete;

    // Empties the list (m_index -1); the current pattern stays referenced.
    void Clear();
    // Replaces the list by the models, each trimmed; the first becomes current.
    void SetModels(const std::vector<std::shared_ptr<QD_ShapeModel>>& models);
    // Replaces the list by one model (none: the list is only emptied).
    void Add(std::shared_ptr<QD_ShapeModel> model);
    // Replaces the list by a model made from model's voxel list, which it
    // takes over (model is left with an empty list). A model without voxels
    // only empties the list and is left unchanged.
    void AddModel(QD_Model& model);
    // Makes a pattern current; an index outside the list is ignored.
    void Select(int index);

    std::vector<std::shared_ptr<QD_ShapeNode>> m_nodes;
    std::shared_ptr<QD_ShapeNode> m_current;
    int32_t m_index = -1;
    LRV_DGNode m_changed;
};

// Makes out hold the non-empty references of [first, last), in order.
template <typename It, typename T>
void AssignNonNullRefs(It first, It last, std::vector<std::shared_ptr<T>>& out)
{
    size_t count = 0;
    for (It it = first; it != last; ++it)
        count += *it != nullptr;
    out.clear();
    out.reserve(count);
    for (It it = first; it != last; ++it)
        if (*it)
            out.push_back(*it);
}
