// The whole-model voxel edits on a 256-cubed model (a sphere shell): each
// edit's CPU path. Items are cells per second.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "commands/voxel/voxel_edit_commands.h"
#include "editor/command_bases.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "voxel_common.h"

namespace {

struct EditCase {
    const char* keyword;
    const char* args;
};

const EditCase kEdits[] = {
    {"zero", ""},       {"full", "3"},      {"fill", "5"},     {"rev", "5"},       {"del_col", "3"},
    {"flood", "4"},     {"dil", ""},        {"ero", ""},       {"prim", "elli"},   {"flip", "x"},
    {"loop", "x 7"},    {"scale", "0.75"},  {"x2", ""},        {"xh", ""},         {"shear", "x 0.25"},
    {"rot", "z 30"},    {"rot90", "x"},     {"repeat", "0.5"}, {"mir", ""},        {"dia", ""},
};

// An environment whose model editor holds the 256-cubed model in its base
// layer; edits run straight from that layer into the merge volume.
struct BenchEditor {
    std::unique_ptr<QD_Env> env;

    BenchEditor()
    {
        env = std::make_unique<QD_Env>();
        QD_ModelEditor& e = env->m_modelEditor;
        e.m_size = LRV_Vec3i(256, 256, 256);
        e.m_base = MakeBenchVolume(VoxelScene::SphereShell);
        e.m_base.isEmpty = false;
        e.m_selection.Resize(e.m_size);
        e.m_selection.isEmpty = true;
    }
};

BenchEditor& Editor()
{
    static BenchEditor editor;
    return editor;
}

std::shared_ptr<QD_CMD_BufferEdit> MakeEdit(const EditCase& edit)
{
    for (const QD_CommandFactory& row : kVoxelEditCommands)
        if (std::string(row.keyword) == edit.keyword) {
            std::shared_ptr<QD_CMD_BufferEdit> cmd(static_cast<QD_CMD_BufferEdit*>(row.factory()));
            cmd->m_env = Editor().env.get();
            cmd->m_layer = QD_ModelEditor::kBaseLayer;
            if (cmd->ParseArgs(edit.args))
                return cmd;
        }
    return nullptr;
}

void BM_VoxelEditCpu(benchmark::State& state, EditCase edit)
{
    g_editorGlobals.m_gpuEdit = 0;
    QD_ModelEditor& e = Editor().env->m_modelEditor;
    std::shared_ptr<QD_CMD_BufferEdit> cmd = MakeEdit(edit);
    if (!cmd) {
        state.SkipWithError("the edit's line was rejected");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(cmd->Apply(e.m_base, e.m_mergeVolume));
        benchmark::DoNotOptimize(e.m_mergeVolume.cells.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256 * 256);
}

const bool kRegistered = [] {
    for (const EditCase& edit : kEdits)
        benchmark::RegisterBenchmark((std::string("BM_VoxelEditCpu/") + edit.keyword).c_str(), BM_VoxelEditCpu, edit)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
