// The world-editor brushes' heavy steps:
//   DragStep10000Nodes  one drag step of the move brush: 10000 one-voxel
//                       nodes, all selected, moved by one cell (the press and
//                       the first step, which snapshots, are made untimed)
//   WrapCommit1024      ENTER of the wrap brush over a 50 x 50 box of one
//                       selected 2-cube: 1024 deep copies replace it in one
//                       undoable step (the scene is set untimed)

#include "brushes/object_brush.h"
#include "brushes/object_wrap_brush.h"
#include "editor/editor_globals.h"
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

void BM_WrapCommit1024(benchmark::State& state)
{
    QD_Env env;
    env.InstallHistoryCallbacks();
    auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(2, 2, 2));
    model->voxels.Push(PackVoxel(0, 0, 0, 1));
    OS_KeyEvent enter;
    enter.keyCode = OS_KEY_ENTER;
    for (auto _ : state) {
        state.PauseTiming();
        auto node = MakeXformNode(QD_Transform(), std::make_shared<QD_ShapeNode>(model));
        node->selected = true;
        auto scene = std::make_shared<QD_Scene>();
        auto group = NewGroupNode();
        group->SetChildren({node});
        scene->root = MakeXformNode(QD_Transform(), group);
        env.m_document.SetScene(scene);
        env.m_history.Clear();
        QD_ObjectWrapBrush brush;
        brush.Activate(&env);
        brush.UpdateGizmo(false);
        QD_IntBox box = brush.m_box;
        box.max[0] = box.min[0] + 50 * 2;
        box.max[1] = box.min[1] + 50 * 2;
        brush.SetBox(box);
        state.ResumeTiming();
        brush.OnKeyDown(enter);
        state.PauseTiming();
        if (env.m_document.m_selection.selection.size() != 1024)
            state.SkipWithError("not 1024 copies");
        brush.Deactivate();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_DragStep10000Nodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapCommit1024)->Unit(benchmark::kMillisecond);
