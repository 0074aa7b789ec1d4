// The older raw volume format: int32 X, Y, Z; X*Y*Z voxel bytes (i outermost,
// then j, then k; byte 255 empty, b any other colour b + 1; (i, j, k) is the
// voxel (i, Y-1-j, Z-1-k)); then 256 RGB triples of 6-bit components.

#include "scene/vox_file.h"

#include "base/file.h"
#include "scene/model.h"
#include "scene/palette.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

QD_RawVolumeStatus ReadRawVolumeStream(FILE* file, QD_Model& model, QD_Palette& palette)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return QD_RawVolumeStatus::ReadFailed;
    int64_t length = static_cast<int64_t>(ftello(file));
    if (length < 0 || fseeko(file, 0, SEEK_SET) != 0)
        return QD_RawVolumeStatus::ReadFailed;
    int32_t dims[3];
    if (std::fread(dims, 12, 1, file) != 1)
        return QD_RawVolumeStatus::ReadFailed;
    for (int i = 0; i < 3; ++i)
        if (dims[i] <= 0)
            return QD_RawVolumeStatus::InvalidSize;
    // The exact product, refused before it could overflow.
    uint64_t cells = static_cast<uint64_t>(dims[0]) * static_cast<uint64_t>(dims[1]);
    if (cells > static_cast<uint64_t>(length) || cells * static_cast<uint64_t>(dims[2]) > static_cast<uint64_t>(length))
        return QD_RawVolumeStatus::SizeMismatch;
    cells *= static_cast<uint64_t>(dims[2]);
    if (cells + 780 != static_cast<uint64_t>(length))
        return QD_RawVolumeStatus::SizeMismatch;

    int size[3] = {std::min(dims[0], 256), std::min(dims[1], 256), std::min(dims[2], 256)};
    model.Reset(LRV_Vec3i(size[0], size[1], size[2]));
    // Collected first and stored in one step: the model's list grows by a
    // fixed step, which is slow for millions of pushes.
    std::vector<uint32_t> voxels;
    // Streamed in blocks: only the part inside 256^3 is kept.
    constexpr int32_t kBlock = 1 << 16;
    std::vector<uint8_t> block(static_cast<size_t>(std::min(dims[2], kBlock)));
    for (int32_t i = 0; i < dims[0]; ++i) {
        for (int32_t j = 0; j < dims[1]; ++j) {
            int x = i, y = dims[1] - 1 - j;
            for (int32_t k0 = 0; k0 < dims[2]; k0 += kBlock) {
                size_t n = static_cast<size_t>(std::min(kBlock, dims[2] - k0));
                if (std::fread(block.data(), n, 1, file) != 1)
                    return QD_RawVolumeStatus::ReadFailed;
                if (x >= size[0] || y >= size[1])
                    continue;
                // Room for the whole block at once, growing geometrically:
                // a full volume loads in linear time.
                ReserveMore(model.voxels, static_cast<int>(n));
                for (size_t q = 0; q < n; ++q) {
                    uint8_t b = block[q];
                    int z = dims[2] - 1 - (k0 + static_cast<int32_t>(q));
                    if (b == 255 || z >= size[2])
                        continue;
                    voxels.push_back(PackVoxel(x, y, z, b + 1));
                }
            }
        }
    }
    uint8_t rgb[768];
    if (std::fread(rgb, sizeof rgb, 1, file) != 1)
        return QD_RawVolumeStatus::ReadFailed;
    model.voxels.Resize(static_cast<int>(voxels.size()));
    if (!voxels.empty())
        std::memcpy(model.voxels.data, voxels.data(), voxels.size() * sizeof(uint32_t));
    auto expand = [](uint8_t c) { return static_cast<uint8_t>(c >= 64 ? 255 : c * 4); };
    for (int t = 0; t < 255; ++t)
        palette.colours[static_cast<size_t>(t + 1)] =
            LRV_RGBA8(expand(rgb[3 * t]), expand(rgb[3 * t + 1]), expand(rgb[3 * t + 2]), 255);
    return QD_RawVolumeStatus::Ok;
}

namespace {

// A whole raw volume from the stream; colour 0 made clear.
bool ReadRawVolumeWhole(FILE* file, QD_Model& model, QD_Palette& palette)
{
    if (ReadRawVolumeStream(file, model, palette) != QD_RawVolumeStatus::Ok)
        return false;
    palette.colours[0] = LRV_RGBA8(0, 0, 0, 0);
    return true;
}

} // namespace

bool ReadRawVolume(QD_Model& model, QD_Palette& palette, const std::string& utf8Path)
{
    return ReadFileWith(utf8Path, [&](FILE* file) { return ReadRawVolumeWhole(file, model, palette); });
}

bool ReadRawVolume(QD_Model& model, QD_Palette& palette, int fd)
{
    FILE* file = nullptr;
    if (!OpenStreamOfFile(&file, fd))
        return false;
    const bool ok = ReadRawVolumeWhole(file, model, palette);
    CloseFile(&file);
    return ok;
}
