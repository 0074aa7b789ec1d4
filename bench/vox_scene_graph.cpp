// Reading scene files whose graph is large rather than whose models are:
// a chain of transform and group nodes, one level per pair, ending in one
// shape over a one-voxel model, with its group chunks in file order from the
// top down or from the bottom up (all transform chunks first either way), and
// a flat scene of one group holding transform nodes over shapes, and one
// group whose chunk comes again for each transform node it holds. The
// argument is the number of nodes in the file. The chain is cut at the graph
// depth limit while it is read; the reader's messages go to /dev/null.

#include "scene/scene.h"
#include "scene/vox_file.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Writer {
    std::vector<uint8_t> b;

    void I(int32_t v)
    {
        uint8_t raw[4];
        std::memcpy(raw, &v, 4);
        b.insert(b.end(), raw, raw + 4);
    }
    void Id(const char* id) { b.insert(b.end(), id, id + 4); }
    // A chunk without children around the content that fill writes.
    template <typename Fill>
    void Chunk(const char* id, Fill fill)
    {
        Id(id);
        const size_t at = b.size();
        I(0);
        I(0);
        fill();
        const auto size = static_cast<int32_t>(b.size() - at - 8);
        std::memcpy(b.data() + at, &size, 4);
    }
    void Xform(int id, int child)
    {
        Chunk("nTRN", [&] {
            I(id);
            I(0);     // no attributes
            I(child); // content
            I(-1);    // reserved
            I(-1);    // no layer
            I(1);     // one frame
            I(0);     // without attributes
        });
    }
    void Group(int id, const std::vector<int>& children)
    {
        Chunk("nGRP", [&] {
            I(id);
            I(0);
            I(static_cast<int32_t>(children.size()));
            for (int c : children)
                I(c);
        });
    }
    void Shape(int id)
    {
        Chunk("nSHP", [&] {
            I(id);
            I(0);
            I(1); // one model
            I(0);
            I(0);
        });
    }
};

// The file: header, MAIN, a 1^3 model with one voxel, then the node chunks
// that nodes writes (each node's id is its place among the node chunks).
template <typename Nodes>
std::vector<uint8_t> SceneFile(Nodes nodes)
{
    Writer body;
    body.Chunk("SIZE", [&] {
        body.I(1);
        body.I(1);
        body.I(1);
    });
    body.Chunk("XYZI", [&] {
        body.I(1);
        body.I(1 << 24);
    });
    nodes(body);
    Writer f;
    f.Id("VOX ");
    f.I(200);
    f.Id("MAIN");
    f.I(0);
    f.I(static_cast<int32_t>(body.b.size()));
    f.b.insert(f.b.end(), body.b.begin(), body.b.end());
    return f.b;
}

// levels transform nodes 0 .. levels - 1 each over group k, the transform
// node levels over the shape levels + 1, then the groups from id levels + 2:
// group k holds transform node k + 1.
std::vector<uint8_t> ChainFile(int nodeCount, bool bottomUp)
{
    const int levels = (nodeCount - 2) / 2;
    return SceneFile([&](Writer& w) {
        auto groupId = [&](int level) { return levels + 2 + (bottomUp ? levels - 1 - level : level); };
        for (int k = 0; k < levels; ++k)
            w.Xform(k, groupId(k));
        w.Xform(levels, levels + 1);
        w.Shape(levels + 1);
        for (int j = 0; j < levels; ++j) {
            const int level = bottomUp ? levels - 1 - j : j;
            w.Group(levels + 2 + j, {level + 1});
        }
    });
}

// Root 0 over group 1 holding transform nodes 2, 4, ... each over the shape
// after it.
std::vector<uint8_t> FlatFile(int nodeCount)
{
    const int pairs = (nodeCount - 2) / 2;
    return SceneFile([&](Writer& w) {
        w.Xform(0, 1);
        std::vector<int> children;
        for (int i = 0; i < pairs; ++i)
            children.push_back(2 + 2 * i);
        w.Group(1, children);
        for (int i = 0; i < pairs; ++i) {
            w.Xform(2 + 2 * i, 3 + 2 * i);
            w.Shape(3 + 2 * i);
        }
    });
}

// Root 0 over group 1, the shape 2, then pairs of a transform node over the
// shape and a further chunk of group 1 listing it alone.
std::vector<uint8_t> GroupReadAgainFile(int nodeCount)
{
    const int pairs = (nodeCount - 3) / 2;
    return SceneFile([&](Writer& w) {
        w.Xform(0, 1);
        w.Group(1, {});
        w.Shape(2);
        for (int i = 0; i < pairs; ++i) {
            w.Xform(3 + 2 * i, 2);
            w.Group(1, {3 + 2 * i});
        }
    });
}

void ReadScene(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    const std::string path = "/tmp/qd_bench_graph_" + std::to_string(getpid()) + ".vox";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        if (f)
            std::fclose(f);
        state.SkipWithError("cannot write the scene file");
        return;
    }
    std::fclose(f);
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    QD_VoxEditorState editor;
    for (auto _ : state) {
        auto scene = ReadVoxFile(path, kVoxScene, editor);
        benchmark::DoNotOptimize(scene.get());
        if (!scene)
            state.SkipWithError("read failed");
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    std::remove(path.c_str());
    state.counters["nodes"] = double(state.range(0));
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

void BM_ReadChainTopDown(benchmark::State& state)
{
    ReadScene(state, ChainFile(int(state.range(0)), false));
}

void BM_ReadChainBottomUp(benchmark::State& state)
{
    ReadScene(state, ChainFile(int(state.range(0)), true));
}

void BM_ReadFlatScene(benchmark::State& state)
{
    ReadScene(state, FlatFile(int(state.range(0))));
}

void BM_ReadGroupReadAgain(benchmark::State& state)
{
    ReadScene(state, GroupReadAgainFile(int(state.range(0))));
}

} // namespace

BENCHMARK(BM_ReadChainTopDown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadChainBottomUp)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFlatScene)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadGroupReadAgain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
