// The scene-graph commands that walk many voxels or many nodes, each run as
// a console line through the hook and the history, as the user runs it:
//   ounion, ointer, osub  two dense 256^3 models overlapping by half in x
//                         (16.7 million voxels each)
//   opack, ounpack        361 one-model nodes into one packed node, and back
//   omove                 one node among 10000 in 100 groups of 100: the
//                         re-centring after the move walks the whole scene
// Each iteration starts from a freshly set scene with an empty history (not
// timed); the models themselves are built once and shared.

#include "commands/scene/scene_commands.h"
#include "editor/console_table.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/scene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using NodeList = std::vector<std::shared_ptr<QD_XformNode>>;

QD_Env& BenchEnv()
{
    static QD_Env* env = [] {
        auto* e = new QD_Env();
        e->InstallHistoryCallbacks();
        RegisterConsoleCommands(*e, {kSceneCommands});
        return e;
    }();
    return *env;
}

std::shared_ptr<QD_ShapeModel> DenseModel(int colour)
{
    auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(256, 256, 256));
    m->Fill(colour);
    return m;
}

std::shared_ptr<QD_XformNode> Node(const std::shared_ptr<QD_ContentNode>& content, int x, int y = 0)
{
    QD_Transform t;
    t.t[0] = x;
    t.t[1] = y;
    return MakeXformNode(t, content);
}

// Sets a scene whose root holds the nodes, the first `selected` of them
// selected, and opens the group at `open` (-1: the root).
void SetScene(QD_Env& env, NodeList nodes, size_t selected, int open = -1)
{
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->selected = i < selected;
    auto scene = std::make_shared<QD_Scene>();
    auto group = NewGroupNode();
    group->SetChildren(nodes);
    scene->root = MakeXformNode(QD_Transform(), group);
    env.m_document.SetScene(scene);
    if (open >= 0)
        env.m_document.SetPath({scene->root, nodes[size_t(open)]});
    env.m_history.Clear();
}

// Runs the line once per iteration on a scene made by `make` (untimed).
template <typename Make>
void RunLine(benchmark::State& state, const char* line, Make make)
{
    QD_Env& env = BenchEnv();
    for (auto _ : state) {
        state.PauseTiming();
        make(env);
        state.ResumeTiming();
        if (!env.RunCommandText(line, ""))
            state.SkipWithError(line);
    }
    env.m_history.Clear();
    env.m_document.SetScene(std::make_shared<QD_Scene>());
}

// The two dense models, b shifted by 128 cells along x.
void DensePair(QD_Env& env)
{
    static const auto a = DenseModel(1), b = DenseModel(2);
    SetScene(env, {Node(std::make_shared<QD_ShapeNode>(a), 0), Node(std::make_shared<QD_ShapeNode>(b), 128)}, 2);
}

void BM_Union(benchmark::State& state)
{
    RunLine(state, "ounion", DensePair);
}

void BM_Intersect(benchmark::State& state)
{
    RunLine(state, "ointer", DensePair);
}

void BM_Subtract(benchmark::State& state)
{
    RunLine(state, "osub", [](QD_Env& env) {
        DensePair(env);
        auto& group = static_cast<QD_GroupNode&>(*env.m_document.m_path[0]->child);
        group.children[0]->selected = false;
        env.m_document.NotifyChanged(QD_DocChange::Path);
        env.RunCommandText("ooper", ""); // b becomes the operand
        group.children[0]->selected = true;
        env.m_document.NotifyChanged(QD_DocChange::Path);
    });
}

NodeList OneVoxelNodes(int n)
{
    NodeList nodes;
    for (int i = 0; i < n; ++i) {
        auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(4, 4, 4));
        m->voxels.Push(PackVoxel(i % 4, 0, 0, i % 255 + 1));
        nodes.push_back(Node(std::make_shared<QD_ShapeNode>(m), i));
    }
    return nodes;
}

void BM_Pack(benchmark::State& state)
{
    RunLine(state, "opack xform", [](QD_Env& env) { SetScene(env, OneVoxelNodes(361), 361); });
}

void BM_Unpack(benchmark::State& state)
{
    RunLine(state, "ounpack", [](QD_Env& env) {
        SetScene(env, OneVoxelNodes(361), 361);
        env.RunCommandText("opack xform", "");
        env.m_history.Clear();
    });
}

// 100 groups of 100 nodes; the first group is open with its first node selected.
void BM_MoveAmongGroups(benchmark::State& state)
{
    static const auto model = [] {
        auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(4, 4, 4));
        m->Fill(3);
        return m;
    }();
    RunLine(state, "omove x 3", [](QD_Env& env) {
        NodeList groups;
        for (int g = 0; g < 100; ++g) {
            NodeList children;
            for (int i = 0; i < 100; ++i)
                children.push_back(Node(std::make_shared<QD_ShapeNode>(model), 8 * (i % 10) - 36, 8 * (i / 10) - 36));
            auto group = NewGroupNode();
            group->SetChildren(children);
            groups.push_back(Node(group, 100 * (g % 10), 100 * (g / 10)));
        }
        SetScene(env, groups, 0, 0);
        auto& open = static_cast<QD_GroupNode&>(*groups[0]->child);
        open.children[0]->selected = true;
        env.m_document.NotifyChanged(QD_DocChange::Path);
    });
}

} // namespace

BENCHMARK(BM_Union)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intersect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Subtract)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveAmongGroups)->Unit(benchmark::kMillisecond);
