// World-editor brushes: one drag step of the move brush (10000 one-voxel
// nodes, all selected, moved by one cell; the press and the first step, which
// takes the before snapshot, are made untimed), and an ENTER of the wrap brush
// that tiles one selected node (a full 8-cube) into 1024 copies (each undone
// untimed), with deep copies and with shared models.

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

void BM_WrapCommit1024Copies(benchmark::State& state)
{
    QD_Env env;
    env.InstallHistoryCallbacks();
    auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(8, 8, 8));
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                model->voxels.Push(PackVoxel(x, y, z, 1 + (x + y + z) % 8));
    auto node = MakeXformNode(QD_Transform(), std::make_shared<QD_ShapeNode>(model));
    node->selected = true;
    auto scene = std::make_shared<QD_Scene>();
    auto group = NewGroupNode();
    // A second node keeps the document from opening a lone model.
    group->SetChildren({node, MakeXformNode(QD_Transform(), std::make_shared<QD_ShapeNode>(model))});
    scene->root = MakeXformNode(QD_Transform(), group);
    env.m_document.SetScene(scene);
    env.m_document.NotifyChanged(QD_DocChange::Path);
    g_editorGlobals.m_bDragRef = int(state.range(0));

    QD_ObjectWrapBrush brush;
    brush.Activate(&env);
    OS_KeyEvent enter;
    enter.keyCode = OS_KEY_ENTER;
    for (auto _ : state) {
        // 32 x 32 cells: exactly 1024 copies.
        brush.UpdateGizmo(false);
        QD_IntBox box = brush.m_box;
        box.max[0] = box.min[0] + 32 * brush.m_step[0];
        box.max[1] = box.min[1] + 32 * brush.m_step[1];
        brush.SetBox(box);
        brush.OnKeyDown(enter);
        state.PauseTiming();
        if (env.m_document.m_selection.selection.size() != size_t(QD_ObjectWrapBrush::kMaxCopies)) {
            state.SkipWithError("the commit did not make 1024 copies");
            break;
        }
        env.m_history.Undo();
        state.ResumeTiming();
    }
    brush.Deactivate();
    g_editorGlobals.m_bDragRef = 0;
    state.SetItemsProcessed(state.iterations() * QD_ObjectWrapBrush::kMaxCopies);
}

} // namespace

BENCHMARK(BM_DragStep10000Nodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapCommit1024Copies)->ArgName("shared")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
