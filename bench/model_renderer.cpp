// The model renderer on the GL driver at hand (llvmpipe in CI), 256-cubed
// noise-coloured model in the base layer:
//  - a map pass with read-back (the reversing snippet of "rev"), against the
//    same edit on the CPU;
//  - the coarse empty-space grid, whole (cells, pyramid, upload) for the
//    noise solid, a sphere shell and 50% noise, and under one stamp;
//  - one ray-cast frame at 512 x 512 from a three-quarter view.
// Needs a display (the CI runs it under Xvfb); without one it is skipped.

#include <benchmark/benchmark.h>

#include <memory>

#include "gl_session.h"
#include "editor/model_editor.h"
#include "platform/gl_matrix.h"
#include "platform/view.h"
#include "render/map_program.h"
#include "render/model_renderer.h"
#include "render_scenes.h"
#include "scene/model.h"
#include "scene/volume.h"
#include "voxel_common.h"

namespace {

// A renderer over an editor whose base layer holds the noise solid, or one
// of the shared test volumes.
struct ModelFixture {
    QD_ModelEditor editor;
    QD_ModelRenderer renderer;

    explicit ModelFixture(int n)
    {
        const auto model = NoiseColouredSolid(n);
        editor.m_size = LRV_Vec3i(n, n, n);
        ScatterVoxels(model->size, model->voxels, editor.m_base);
        Finish();
    }
    explicit ModelFixture(VoxelScene kind)
    {
        editor.m_base = MakeBenchVolume(kind);
        editor.m_size = editor.m_base.size;
        Finish();
    }
    void Finish()
    {
        editor.m_base.isEmpty = false;
        editor.m_selection.Resize(editor.m_size);
        editor.m_selection.isEmpty = true;
        renderer.m_editor = &editor;
        renderer.InitGL();
    }
};

const char* const kReverse =
    "uniform float color; float map( vec3 dst_p ) { return voxel( dst_p ) > 0.0 ? 0.0 : color; }";

void BM_MapPassWithReadBack(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    ModelFixture f(256);
    static GLuint program = 0;
    if (!CompileMapProgram(&program, kReverse)) {
        state.SkipWithError("map program did not compile");
        return;
    }
    QD_Volume dst(f.editor.m_size);
    const QD_IntBox all(LRV_Vec3i(0, 0, 0), f.editor.m_size);
    for (auto _ : state) {
        GLEntryTable::glUseProgram(program);
        GLEntryTable::glUniform1f(GLEntryTable::glGetUniformLocation(program, "color"), 7.0f);
        const bool ran = f.renderer.RunMapProgram(&program, f.editor.m_base, dst, all, all);
        GLEntryTable::glUseProgram(0);
        benchmark::DoNotOptimize(ran);
        benchmark::DoNotOptimize(dst.cells.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(dst.cells.size()));
}
BENCHMARK(BM_MapPassWithReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same edit on the CPU, one cell at a time.
void BM_ReverseOnCpu(benchmark::State& state)
{
    // The volume alone: this pass needs no GL context.
    const auto model = NoiseColouredSolid(256);
    QD_Volume base(LRV_Vec3i(256, 256, 256));
    ScatterVoxels(model->size, model->voxels, base);
    QD_Volume dst(base.size);
    for (auto _ : state) {
        const std::vector<uint8_t>& src = base.cells;
        for (size_t i = 0; i < src.size(); ++i)
            dst.cells[i] = src[i] ? 0 : 7;
        benchmark::DoNotOptimize(dst.cells.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(dst.cells.size()));
}
BENCHMARK(BM_ReverseOnCpu)->Unit(benchmark::kMillisecond);

// The whole grid: the noise-coloured solid, the sphere shell (mostly empty
// cells) and 50% noise.
void BM_CoarseGrid(benchmark::State& state, int kind)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    std::unique_ptr<ModelFixture> f =
        kind < 0 ? std::make_unique<ModelFixture>(256) : std::make_unique<ModelFixture>(VoxelScene(kind));
    f->renderer.m_baseNode.Update();
    for (auto _ : state) {
        f->renderer.m_distanceBox = QD_ModelEditor::kEverywhere;
        f->renderer.UpdateDistanceField();
        glFinish();
    }
}
BENCHMARK_CAPTURE(BM_CoarseGrid, solid, -1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CoarseGrid, shell, int(VoxelScene::SphereShell))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CoarseGrid, noise, int(VoxelScene::Noise))->Unit(benchmark::kMillisecond)->UseRealTime();

// The grid under one 9-cubed stamp: its coarse cells, the pyramid block
// around them and that block's upload.
void BM_CoarseGridUnderStamp(benchmark::State& state, int kind)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    ModelFixture f{VoxelScene(kind)};
    f.renderer.m_baseNode.Update();
    f.renderer.UpdateDistanceField();
    for (auto _ : state) {
        f.renderer.m_distanceBox = QD_IntBox(LRV_Vec3i(124, 124, 247), LRV_Vec3i(133, 133, 256));
        f.renderer.UpdateDistanceField();
        glFinish();
    }
}
BENCHMARK_CAPTURE(BM_CoarseGridUnderStamp, shell, int(VoxelScene::SphereShell))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CoarseGridUnderStamp, noise, int(VoxelScene::Noise))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RayCastFrame(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    constexpr int kSide = 512;
    ModelFixture f(256);
    f.renderer.m_displayNode.Update();
    f.renderer.m_distanceNode.Update();

    BenchTarget target(kSide);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);

    R_View view = LookAtView(LRV_Vec3f(420, -260, 380), LRV_Vec3f(128, 128, 100));
    view.halfExtent = LRV_Vec3f(0.45f, 0.45f, 400);
    view.centre = LRV_Vec3f(0, 0, 401);
    for (auto _ : state) {
        glViewport(0, 0, kSide, kSide);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        R_LoadViewMatrices(view);
        f.renderer.Draw(LRV_Rect{0, 0, float(kSide), float(kSide)}, view, QD_Transform());
        glFinish();
    }
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_RayCastFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
