/*
 * Creates the layers and builds the node tree of a document. Both builders take the same path:
 * drop null models, fall back to NewRoot when none is left, wrap the rest in shape and transform
 * nodes, and replace the root last. The constructor sets up only the layers, so root and palette
 * are null until they are assigned.
 */
#include "scene/scene.h"

#include "scene/layer.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"

#include <algorithm>

QD_Scene::QD_Scene()
{
    ResetLayers(kMinLayers);
}

QD_Scene::~QD_Scene()
{
    layers.clear();
    palette.reset();
    root.reset();
}

void QD_Scene::ResetLayers(int n)
{
    n = std::clamp(n, kMinLayers, kMaxLayers);
    layers.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        layers[i] = std::make_shared<QD_Layer>(i);
}

void QD_Scene::NewRoot()
{
    root = MakeXformNode(QD_Transform(), NewGroupNode());
}

namespace {

void DropEmpty(std::vector<std::shared_ptr<QD_ShapeModel>>& models)
{
    // Only null pointers go; a model without voxels stays and gets its place in the tree.
    models.erase(std::remove(models.begin(), models.end(), nullptr), models.end());
}

QD_Transform Standing(const QD_ShapeModel& m)
{
    QD_Transform t;
    // Integer half of the height: a model 9 high gets 4.
    t.t[2] = m.size[2] / 2;
    return t;
}

} // namespace

void QD_Scene::BuildFromModels(std::vector<std::shared_ptr<QD_ShapeModel>>& models)
{
    DropEmpty(models);
    if (models.empty()) {
        NewRoot();
        return;
    }
    std::vector<std::shared_ptr<QD_XformNode>> list;
    list.reserve(models.size());
    for (auto& m : models) {
        QD_Transform t = Standing(*m);
        auto shape = std::make_shared<QD_ShapeNode>(m);
        list.push_back(std::make_shared<QD_XformNode>(t, shape, layers.empty() ? nullptr : layers[0]));
    }
    models.clear();
    auto group = NewGroupNode();
    group->SetChildren(std::move(list));
    root = MakeXformNode(QD_Transform(), group);
}

void QD_Scene::BuildAnimatedShape(std::vector<std::shared_ptr<QD_ShapeModel>>& models)
{
    DropEmpty(models);
    if (models.empty()) {
        NewRoot();
        return;
    }
    auto shape = std::make_shared<QD_ShapeNode>(models[0]);
    // Models past the limit get no key, and the clear below drops them from the list.
    size_t n = std::min(models.size(), size_t(kMaxKeyframes));
    shape->frames.resize(n);
    for (size_t i = 0; i < n; ++i) {
        shape->frames[i].frame = static_cast<int32_t>(i);
        shape->frames[i].model = models[i];
    }
    // Taken from the first model and shared by all frames, so later models of another height do
    // not change it. It has to be read before the list is cleared.
    QD_Transform t = Standing(*models[0]);
    models.clear();
    auto x = std::make_shared<QD_XformNode>(t, shape, layers.empty() ? nullptr : layers[0]);
    auto group = NewGroupNode();
    group->SetChildren({x});
    root = MakeXformNode(QD_Transform(), group);
}
