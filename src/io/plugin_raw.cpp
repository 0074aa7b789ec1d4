/*
 * Reads and writes voxel volumes as one dense block of colour indices with 256 palette colours
 * behind it. An import checks the header and the cell count against the file's length, streams the
 * cells in blocks and gathers the coloured ones in a packed list, stored with the palette at the
 * end. An export fills a dense grid in memory before it replaces the file. The picture import runs
 * the model import and keeps its palette.
 */
#include "io/plugin_raw.h"

#include "base/file.h"
#include "io/palette_image.h"
#include "io/plugin_slab.h"
#include "io/volume_io.h"
#include "scene/palette_model.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kHeaderBytes = 24;
constexpr int kPaletteBytes = 256 * 4;

bool ReadRaw(FILE* file, QD_PaletteModel& out)
{
    uint8_t head[kHeaderBytes];
    if (!ReadBytes(file, head, sizeof head) || std::memcmp(head, "XRAW", 4) != 0)
        return false;
    if (head[4] != 0 || head[5] != 4 || head[6] != 8 || head[7] != head[6])
        return false;
    int32_t dims[3], paletteSize;
    std::memcpy(dims, head + 8, 12);
    std::memcpy(&paletteSize, head + 20, 4);
    if (dims[0] < 1 || dims[1] < 1 || dims[2] < 1 || paletteSize != 256)
        return false;
    // The cell count in 64 bits, checked against what the file still holds
    // before anything is read or allocated.
    const int64_t left = FileBytesLeft(file);
    // Two sizes of at most 2^31 - 1 give a product below 2^62, which fits; the third factor could
    // overflow, so plane is held against the bytes left first.
    const uint64_t plane = uint64_t(dims[0]) * uint64_t(dims[1]);
    if (left < kPaletteBytes || plane > uint64_t(left) || plane * uint64_t(dims[2]) > uint64_t(left - kPaletteBytes))
        return false;
    const uint64_t cells = plane * uint64_t(dims[2]);

    // At most 256 cells an axis are kept: of a file 300 cells wide, x 0 to 255 are stored and the
    // rest dropped.
    const int sx = std::min(dims[0], 256), sy = std::min(dims[1], 256), sz = std::min(dims[2], 256);
    out.model.Reset(LRV_Vec3i(sx, sy, sz));
    std::vector<uint32_t> voxels;
    std::vector<uint8_t> block(size_t(std::min<uint64_t>(cells, 1u << 20)));
    int32_t x = 0, y = 0, z = 0;
    for (uint64_t done = 0; done < cells;) {
        const size_t n = size_t(std::min<uint64_t>(block.size(), cells - done));
        if (!ReadBytes(file, block.data(), n))
            return false;
        // The counters run over the file's own sizes, not the clipped ones, so dropped cells still
        // count and the position stays right from block to block.
        for (size_t i = 0; i < n; ++i) {
            const uint8_t c = block[i];
            if (c != 0 && x < sx && y < sy && z < sz)
                voxels.push_back(PackVoxel(x, y, z, c));
            if (++x == dims[0]) {
                x = 0;
                if (++y == dims[1]) {
                    y = 0;
                    ++z;
                }
            }
        }
        done += n;
    }
    uint8_t colours[kPaletteBytes];
    if (!ReadBytes(file, colours, sizeof colours))
        return false;
    // Voxels and palette are stored only once the last palette byte is read.
    StoreVoxels(out.model, voxels);
    out.palette.colours.resize(256);
    std::memcpy(static_cast<void*>(out.palette.colours.data()), colours, sizeof colours);
    return true;
}

} // namespace

bool QD_Plugin_RAW::ImportModel(const char* path, const char*, QD_PaletteModel* out)
{
    if (!path || !out)
        return false;
    return ReadFileWith(path, [out](FILE* file) { return ReadRaw(file, *out); });
}

bool QD_Plugin_RAW::ExportModel(const char* path, const char*, const QD_PaletteModel* record, const QD_Transform*)
{
    if (!path || !record || record->model.voxels.Empty())
        return false;
    const QD_Model& model = record->model;
    const int sx = model.size[0], sy = model.size[1], sz = model.size[2];
    std::vector<uint8_t> cells(size_t(sx) * size_t(sy) * size_t(sz), 0);
    ForEachVoxelInside(model, [&](int x, int y, int z, int colour) {
        // With sizes 10, 5, 4 the voxel at (2, 3, 1) lands at 2 + 10 * (3 + 5 * 1) = 82.
        cells[size_t(x) + size_t(sx) * (size_t(y) + size_t(sy) * size_t(z))] = uint8_t(colour);
    });
    uint8_t head[kHeaderBytes] = {'X', 'R', 'A', 'W', 0, 4, 8, 8};
    const int32_t fields[4] = {sx, sy, sz, 256};
    std::memcpy(head + 8, fields, sizeof fields);
    uint8_t colours[kPaletteBytes];
    for (int i = 0; i < 256; ++i) {
        const LRV_RGBA8 c = PaletteColour(record->palette, i);
        std::memcpy(colours + 4 * i, &c, 4);
    }
    return ReplaceFileWith(path, [&](FILE* file) {
        return WriteBytes(file, head, sizeof head) && WriteBytes(file, cells.data(), cells.size()) &&
               WriteBytes(file, colours, sizeof colours);
    });
}

bool QD_Plugin_RAW::ImportImage(const char* path, const char*, LRV_Image* out)
{
    return ImportVolumePalette(*this, path, out);
}
