// Reading damaged scene files; standard output goes to /dev/null while the
// reads run.
// - A file whose one group lists n children that are no nodes: n faults of
//   the file, each printed (the first ones) and kept or counted. The time
//   should grow with n, as the file does.
// - A scene of a user's size (three models standing apart and the palette,
//   about 26 KB) followed by n MiB of zero bytes, as a save cut short leaves
//   a file that took its new size first ("truncate -s" makes the same): the
//   open should cost what the scene alone costs, whatever the tail (the
//   tail is a hole of the file, which the chunk list passes over unread).

#include "base/xiff.h"
#include "grid_scenes.h"
#include "scene/model.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/vox_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

// Root 0 over group 1, whose children are the ids 10 .. n + 9.
bool WriteFaultyFile(const std::string& path, int n)
{
    LRV_XiffWriter w;
    if (!w.OpenVox(path))
        return false;
    w.BeginChunk(XiffId("nTRN"));
    for (int32_t v : {0, 0, 1, -1, -1, 1, 0})
        w.WriteInt32(v);
    bool ok = w.EndChunk(XiffId("nTRN"));
    w.BeginChunk(XiffId("nGRP"));
    for (int32_t v : {1, 0, n})
        w.WriteInt32(v);
    for (int i = 0; i < n; ++i)
        w.WriteInt32(10 + i);
    ok = w.EndChunk(XiffId("nGRP")) && ok;
    return w.Finish() && ok;
}

// Standard output to /dev/null while it lives.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        saved_ = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            close(null);
        }
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, 1);
            close(saved_);
        }
    }

private:
    int saved_ = -1;
};

void BM_ReadFaultyScene(benchmark::State& state)
{
    const std::string path = "/tmp/qd_bench_faults_" + std::to_string(getpid()) + ".vox";
    if (!WriteFaultyFile(path, static_cast<int>(state.range(0)))) {
        state.SkipWithError("write failed");
        return;
    }
    QD_VoxEditorState editor;
    {
        QuietStdout quiet;
        for (auto _ : state) {
            auto scene = ReadVoxFile(path, kVoxScene, editor);
            benchmark::DoNotOptimize(scene.get());
        }
    }
    std::remove(path.c_str());
}

// Three models of 16^3 cells, every other cell filled (a checkerboard) in
// colours 1 to 255.
bool WriteSmallScene(const std::string& path)
{
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    for (int m = 0; m < 3; ++m) {
        auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(16, 16, 16));
        for (uint32_t i = 0; i < 16 * 16 * 16; ++i) {
            const uint32_t x = i & 15, y = i >> 4 & 15, z = i >> 8;
            if ((x ^ y ^ z) & 1)
                model->voxels.Push(x | y << 8 | z << 16 | (1 + (i + m) % 255) << 24);
        }
        models.push_back(std::move(model));
    }
    std::shared_ptr<QD_Scene> scene = GridOf(models, 2);
    auto palette = std::make_shared<QD_Palette>();
    palette->LoadDefault();
    scene->palette = palette;
    QD_VoxEditorState editor;
    return WriteVoxFile(path, *scene, editor, kVoxScene | kVoxPalette);
}

void BM_ReadSceneFollowedByZeros(benchmark::State& state)
{
    const std::string path = "/tmp/qd_bench_zero_tail_" + std::to_string(getpid()) + ".vox";
    struct stat st {};
    if (!WriteSmallScene(path) || stat(path.c_str(), &st) != 0 ||
        truncate(path.c_str(), st.st_size + (off_t(state.range(0)) << 20)) != 0) {
        state.SkipWithError("write failed");
        return;
    }
    QD_VoxEditorState editor;
    size_t faults = 0;
    {
        QuietStdout quiet;
        for (auto _ : state) {
            QD_VoxReadReport report;
            auto scene = ReadVoxFile(path, -1, editor, &report);
            benchmark::DoNotOptimize(scene.get());
            if (!scene)
                state.SkipWithError("read failed");
            faults = report.faults.Count();
        }
    }
    state.counters["scene_bytes"] = double(st.st_size);
    // The tail: one (the zeros after the scene), and the chunk list's own
    // when they are no whole number of 12-byte chunks (2^n MiB is 4 bytes
    // over).
    state.counters["faults"] = double(faults);
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(BM_ReadSceneFollowedByZeros)->ArgName("tail_MiB")->Arg(0)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFaultyScene)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);
