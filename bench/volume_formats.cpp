// Writing and reading a 256^3 model through each volume file plug-in (the own
// single-model format, Slab6, raw volume, Qubicle Binary). A quarter of the
// cells hold a voxel of a random colour (about 4.2 million voxels).
// Throughput is the file size per second. A second read takes a few small
// run-length files whose matrices declare 256^3 cells each, one run per slice.

#include "io/plugin_qb.h"
#include "io/plugin_raw.h"
#include "io/plugin_slab.h"
#include "io/plugin_vox.h"
#include "scene/palette_model.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The function-local static builds the model on the first call, and every later call returns the
// same object, so writers, readers and the count check share one set of voxels.
const QD_PaletteModel& Model()
{
    static const QD_PaletteModel record = [] {
        QD_PaletteModel r;
        r.model.Reset(LRV_Vec3i(256, 256, 256));
        r.palette.LoadDefault();
        std::vector<uint32_t> voxels;
        // A fixed, non-zero seed repeats the same model in every run; the shifts and xors below
        // would keep a zero state at zero for ever.
        uint32_t state = 12345;
        for (uint32_t z = 0; z < 256; ++z)
            for (uint32_t y = 0; y < 256; ++y)
                for (uint32_t x = 0; x < 256; ++x) {
                    state ^= state << 13;
                    state ^= state >> 17;
                    state ^= state << 5;
                    // The low two bits pick the cell and bits 8 upward pick its colour, which
                    // stays in 1 to 255 and is never 0. With state 0x0A04 at x 3, y 2, z 1 the
                    // cell is kept, the colour is 1 + 10 % 255 = 11, and the packed voxel is
                    // 0x0B010203.
                    if ((state & 3) == 0)
                        voxels.push_back(x | y << 8 | z << 16 | (1 + (state >> 8) % 255) << 24);
                }
        r.model.voxels.Resize(int(voxels.size()));
        std::memcpy(r.model.voxels.data, voxels.data(), voxels.size() * 4);
        return r;
    }();
    return record;
}

std::unique_ptr<QD_Plugin> Make(int format)
{
    switch (format) {
    case 0:
        return std::make_unique<QD_Plugin_VOX>();
    case 1:
        return std::make_unique<QD_Plugin_SLAB>();
    case 2:
        return std::make_unique<QD_Plugin_RAW>();
    default:
        return std::make_unique<QD_Plugin_QB>();
    }
}

// The QB reader prints its header: standard output goes to /dev/null while
// one of these lives, which keeps the benchmark's table readable.
class SilentStdout {
public:
    // Flushing before the descriptor is duplicated sends text already buffered to the real output
    // instead of /dev/null.
    SilentStdout() : m_saved((std::fflush(stdout), dup(1))), m_null(open("/dev/null", O_WRONLY))
    {
        if (m_null >= 0)
            dup2(m_null, 1);
    }
    ~SilentStdout()
    {
        // Descriptor 1 still points at /dev/null here, so the reader's buffered text is dropped;
        // flushed after the restore, it would land in the table.
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, 1);
            close(m_saved);
        }
        if (m_null >= 0)
            close(m_null);
    }
    // A copy would restore and close the same descriptors a second time.
    SilentStdout(const SilentStdout&) = delete;
    SilentStdout& operator=(const SilentStdout&) = delete;

private:
    int m_saved;
    int m_null;
};

// Indexed by the same format number as the switch in Make, so both must keep one order.
const char* const kNames[] = {"vox", "slab", "xraw", "qb"};

std::string PathOf(int format)
{
    return "/tmp/qd_bench_volume_" + std::to_string(getpid()) + "." + kNames[format];
}

int64_t FileSize(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

void BM_Write(benchmark::State& state)
{
    const int format = int(state.range(0));
    state.SetLabel(kNames[format]);
    const std::string path = PathOf(format);
    auto plugin = Make(format);
    for (auto _ : state)
        if (!plugin->ExportModel(path.c_str(), "0", &Model(), nullptr))
            state.SkipWithError("write failed");
    // Each iteration rewrites the same path with the same model, so one size times the iterations
    // gives the total. The file must still exist here, as FileSize returns 0 for a missing one.
    state.SetBytesProcessed(state.iterations() * FileSize(path));
    std::remove(path.c_str());
}

void BM_Read(benchmark::State& state)
{
    const int format = int(state.range(0));
    state.SetLabel(kNames[format]);
    const std::string path = PathOf(format);
    auto plugin = Make(format);
    if (!plugin->ExportModel(path.c_str(), "0", &Model(), nullptr)) {
        state.SkipWithError("write failed");
        return;
    }
    const SilentStdout quiet;
    for (auto _ : state) {
        QD_PaletteModel out;
        out.palette = Model().palette;
        // Only the number of voxels is compared, not their positions or colours.
        if (!plugin->ImportModel(path.c_str(), "", &out) || out.model.voxels.Count() != Model().model.voxels.Count())
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
    std::remove(path.c_str());
}

// Header, then `matrices` matrices of 256^3 file cells, all at the origin,
// each slice one run of a single colour.
std::string RunLengthFile(int matrices)
{
    std::string b;
    auto i32 = [&b](int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    // The explicit length is needed because the bytes contain zeros, at which a plain string
    // append would stop.
    b.append("\x01\x01\x00\x00", 4);
    for (int32_t v : {0, 0, 1, 0, matrices})
        i32(v);
    for (int m = 0; m < matrices; ++m) {
        b.append("\x01m", 2);
        for (int32_t v : {256, 256, 256, 0, 0, 0})
            i32(v);
        // One run of 256 * 256 = 65536 cells fills a slice in 16 bytes. A matrix thus takes 2 + 24
        // + 256 * 16 = 4122 bytes, and with the 24-byte header a file of 3 matrices is 12390
        // bytes.
        for (int z = 0; z < 256; ++z)
            for (int32_t v : {2, 256 * 256, int32_t(0xFF000000u | uint32_t(m * 40 + 20)), 6})
                i32(v);
    }
    return b;
}

void BM_ReadRunLengthMatrices(benchmark::State& state)
{
    const int matrices = int(state.range(0));
    const std::string path = "/tmp/qd_bench_volume_rle_" + std::to_string(getpid()) + ".qb";
    {
        const std::string bytes = RunLengthFile(matrices);
        FILE* f = std::fopen(path.c_str(), "wb");
        // Written as a single item of the full size, so a result of 1 means that every byte was
        // accepted.
        if (!f || std::fwrite(bytes.data(), bytes.size(), 1, f) != 1) {
            state.SkipWithError("write failed");
            if (f)
                std::fclose(f);
            return;
        }
        std::fclose(f);
    }
    const SilentStdout quiet;
    for (auto _ : state) {
        QD_PaletteModel out;
        out.palette = Model().palette;
        // The matrices all cover the same cells, so the check asks just for a non-empty result.
        if (!QD_Plugin_QB().ImportModel(path.c_str(), "", &out) || out.model.voxels.Count() == 0)
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
    std::remove(path.c_str());
}

} // namespace

// DenseRange includes both ends: formats 0, 1, 2 and 3, one for each entry of kNames.
BENCHMARK(BM_Write)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRunLengthMatrices)->Arg(3)->Arg(50)->Unit(benchmark::kMillisecond);
