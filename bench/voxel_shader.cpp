// A voxel shader over a 256-cubed noise-coloured model on the GL driver at
// hand (llvmpipe in CI): the command's runner with 1 and with 8 passes (each
// pass reads the previous one; one upload and one read-back per run). The
// shader grows the model by one voxel along +x per pass. Needs a display
// (the CI runs it under Xvfb); without one it is skipped.

#include <benchmark/benchmark.h>

#include "editor/xs_args.h"
#include "gl_session.h"
#include "render/model_renderer.h"
#include "render/voxel_shader.h"
#include "render_scenes.h"
#include "scene/model.h"
#include "scene/palette.h"
#include "scene/volume.h"

namespace {

const char* const kGrow = "float map( vec3 v ) {\n"
                          "  float c = voxel( v );\n"
                          "  if ( c > 0.0 ) return c;\n"
                          "  return voxel( v - vec3( 1.0, 0.0, 0.0 ) ) > 0.0 ? iColorIndex : 0.0;\n"
                          "}\n";

void BM_VoxelShaderPasses(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    QD_ModelRenderer renderer;
    renderer.InitGL();
    QD_XsArg slots[kXsArgSlots];
    GLuint program = 0;
    if (!CompileVoxelShader(kGrow, &program, slots)) {
        state.SkipWithError("shader did not compile");
        return;
    }
    const auto model = NoiseColouredSolid(256);
    QD_Volume src;
    ScatterVoxels(model->size, model->voxels, src);
    QD_Volume dst;
    QD_Palette palette;
    const float args[16] = {};
    const float rand[4] = {};
    const int passes = int(state.range(0));
    for (auto _ : state) {
        const bool ran = renderer.RunVoxelShaderPasses(program, palette, src, dst, passes, args, rand);
        benchmark::DoNotOptimize(ran);
        benchmark::DoNotOptimize(dst.cells.data());
    }
    GLEntryTable::glDeleteProgram(program);
    state.SetItemsProcessed(state.iterations() * int64_t(src.cells.size()) * passes);
}

} // namespace

BENCHMARK(BM_VoxelShaderPasses)->ArgName("passes")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
