// Reading a damaged scene file whose one group lists n children that are no
// nodes: n faults of the file, each printed (the first ones) and kept or
// counted. The time should grow with n, as the file does; standard output
// goes to /dev/null while the reads run.

#include "base/xiff.h"
#include "scene/vox_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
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

} // namespace

BENCHMARK(BM_ReadFaultyScene)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);
