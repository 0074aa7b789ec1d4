// One drag step of the world-editor move brush: 10000 one-voxel nodes, all
// selected, moved by one cell (the press and the first step, which takes the
// before snapshot, are made untimed).

#include "brushes/object_brush.h"
#include "editor/env.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/scene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void BM_DragStep10000Nodes(benchmark::State& state)
{
    QD_Env env;
    env.InstallHistoryCallbacks();
    std::vector<std::shared_ptr<QD_XformNode>> nodes;
    auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(4, 4, 4));
    model->voxels.Push(PackVoxel(0, 0, 0, 1));
    for (int i = 0; i < 10000; ++i) {
        QD_Transform t;
        t.t[0] = 8 * (i % 100);
        t.t[1] = 8 * (i / 100);
        auto node = MakeXformNode(t, std::make_shared<QD_ShapeNode>(model));
        node->selected = true;
        nodes.push_back(node);
    }
    auto scene = std::make_shared<QD_Scene>();
    auto group = NewGroupNode();
    group->SetChildren(nodes);
    scene->root = MakeXformNode(QD_Transform(), group);
    env.m_document.SetScene(scene);
    env.m_document.NotifyChanged(QD_DocChange::Path);
    if (env.m_document.m_selection.selection.size() != 10000) {
        state.SkipWithError("the nodes are not selected");
        return;
    }

    QD_ObjectMoveBrush brush;
    brush.m_env = &env;
    brush.m_dragging = true;
    brush.m_dragMode = QD_ObjectBrush::kHandle;
    brush.m_dragBox = brush.SelectionBox();
    int x = 1;
    brush.MoveTo(LRV_Vec3i(x, 0, 0));
    for (auto _ : state) {
        x = x == 1 ? 2 : 1;
        benchmark::DoNotOptimize(brush.MoveTo(LRV_Vec3i(x, 0, 0)));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

} // namespace

BENCHMARK(BM_DragStep10000Nodes)->Unit(benchmark::kMillisecond);
