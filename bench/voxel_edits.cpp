// The whole-model voxel edits on a 256-cubed model (a sphere shell): each
// edit's CPU path, and its map pass with the read-back on the GL driver at
// hand (llvmpipe in CI; the GPU runs need a display and are skipped without
// one), and the path "compute auto" takes there. Items are cells per second.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "commands/voxel/voxel_edit_commands.h"
#include "editor/command_bases.h"
#include "editor/editor_globals.h"
#include "edit_session.h"

namespace {

struct EditCase {
    const char* keyword;
    const char* args;
    bool hasProgram;
};

const EditCase kEdits[] = {
    {"zero", "", false},     {"full", "3", false},      {"fill", "5", true},     {"rev", "5", true},
    {"del_col", "3", true},  {"flood", "4", false},     {"dil", "", true},       {"ero", "", true},
    {"prim", "elli", true},  {"flip", "x", true},       {"loop", "x 7", true},   {"scale", "0.75", true},
    {"x2", "", true},        {"xh", "", true},          {"shear", "x 0.25", true}, {"rot", "z 30", true},
    {"rot90", "x", true},    {"repeat", "0.5", true},   {"mir", "", true},       {"dia", "", true},
};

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

// One edit on the CPU (gpu 0), as a map pass with its read-back (gpu 1), or
// as "compute auto" chooses on the renderer at hand (gpu 2).
void BM_VoxelEdit(benchmark::State& state, EditCase edit, int gpu)
{
    if (gpu && !Editor().gl) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    g_editorGlobals.m_gpuEdit = gpu ? 1 : 0;
    g_editorGlobals.m_gpuEditAuto = gpu == 2 ? 1 : 0;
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
    // Real time: the GL driver works on threads of its own.
    for (int gpu : {0, 1, 2})
        for (const EditCase& edit : kEdits)
            if (!gpu || edit.hasProgram)
                benchmark::RegisterBenchmark((std::string(gpu == 2   ? "BM_VoxelEditAuto/"
                                                          : gpu == 1 ? "BM_VoxelEditGpu/"
                                                                     : "BM_VoxelEditCpu/") +
                                              edit.keyword)
                                                 .c_str(),
                                             BM_VoxelEdit, edit, gpu)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
    return true;
}();

} // namespace
