#include "io/plugin_qb.h"

#include "base/file.h"
#include "base/log.h"
#include "base/path.h"
#include "base/text.h"
#include "io/palette_image.h"
#include "io/volume_io.h"
#include "scene/palette_model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

constexpr int32_t kCodeNextSlice = 6;
constexpr int32_t kCodeRun = 2;
constexpr size_t kMaxNameBytes = 127;
// z-axis orientation: 0 left-handed (how the writer lays out its cells), 1
// right-handed (the file's z axis runs the other way).
constexpr int32_t kLeftHanded = 0;

struct QbHeader {
    int32_t colourFormat = 0;
    int32_t zOrientation = 0;
    int32_t compressed = 0;
    int32_t visibilityMask = 0;
    int32_t matrixCount = 0;
};

struct QbMatrix {
    std::string name;
    int32_t size[3] = {0, 0, 0};     // file axes
    int32_t position[3] = {0, 0, 0}; // file axes
};

// The version check, the rest of the header and its three log lines.
bool ReadHeader(FILE* file, QbHeader& h)
{
    uint8_t version[4];
    if (!ReadBytes(file, version, 4))
        return false;
    if (version[0] != 1 || version[1] != 1 || version[2] != 0 || version[3] != 0) {
        LogError("QB : version does not match : 1.1.0.0");
        return false;
    }
    if (!ReadInt32(file, h.colourFormat) || !ReadInt32(file, h.zOrientation) || !ReadInt32(file, h.compressed) ||
        !ReadInt32(file, h.visibilityMask) || !ReadInt32(file, h.matrixCount))
        return false;
    std::printf("[Log] QB : colorFomat  : %d\n", h.colourFormat);
    std::printf("[Log] QB : compression : %d\n", h.compressed);
    std::printf("[Log] QB : numModels   : %d\n", h.matrixCount);
    return true;
}

// Name, size and position; false at the end of the file or for a negative size.
bool ReadMatrixHeader(FILE* file, QbMatrix& m)
{
    uint8_t length = 0;
    if (!ReadBytes(file, &length, 1))
        return false;
    m.name.assign(length, '\0');
    if (!ReadBytes(file, m.name.data(), length))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!ReadInt32(file, m.size[i]) || m.size[i] < 0)
            return false;
    for (int i = 0; i < 3; ++i)
        if (!ReadInt32(file, m.position[i]))
            return false;
    return true;
}

// Reads the cells of a matrix and hands every run of non-empty cells to
// run(qx, qy, qz, count, colour): count cells of one colour (the four file
// bytes as a little-endian word) from (qx, qy) on in slice order (x fastest).
// Runs never leave their slice. The end of the file inside the cells fails.
template <typename Run>
bool ReadMatrixCells(FILE* file, const QbMatrix& m, bool compressed, Run run)
{
    const int64_t sx = m.size[0], sy = m.size[1], sz = m.size[2];
    const int64_t sliceCells = sx * sy; // below 2^62
    if (!compressed) {
        if (sliceCells == 0 || sz == 0)
            return true;
        // Four bytes per cell: all of them must be in the file.
        const int64_t left = FileBytesLeft(file);
        if (left < 0 || sliceCells > left / 4 || sz > left / 4 / sliceCells)
            return false;
        std::vector<uint32_t> block(size_t(std::min<int64_t>(sliceCells * sz, 1 << 16)));
        int64_t qx = 0, qy = 0, qz = 0;
        for (int64_t remaining = sliceCells * sz; remaining > 0;) {
            const size_t n = size_t(std::min<int64_t>(int64_t(block.size()), remaining));
            if (!ReadBytes(file, block.data(), n * 4))
                return false;
            for (size_t i = 0; i < n; ++i) {
                if (block[i] >> 24)
                    run(qx, qy, qz, int64_t(1), block[i]);
                if (++qx == sx) {
                    qx = 0;
                    if (++qy == sy) {
                        qy = 0;
                        ++qz;
                    }
                }
            }
            remaining -= int64_t(n);
        }
        return true;
    }
    for (int64_t qz = 0; qz < sz; ++qz) {
        int64_t index = 0;
        for (;;) {
            int32_t code = 0;
            if (!ReadInt32(file, code))
                return false;
            if (code == kCodeNextSlice)
                break;
            int64_t count = 1;
            uint32_t colour = uint32_t(code);
            if (code == kCodeRun) {
                int32_t fields[2];
                if (!ReadBytes(file, fields, sizeof fields))
                    return false;
                count = fields[0];
                colour = uint32_t(fields[1]);
            }
            // Runs are cut at the end of their slice.
            count = std::clamp<int64_t>(count, 0, sliceCells - index);
            if (count > 0 && (colour >> 24))
                run(index % sx, index / sx, qz, count, colour);
            index += count;
        }
    }
    return true;
}

// Where a matrix lands in model axes: its clamped model size and the model
// position of its minimum corner. The file's y axis is the model's z axis; the
// file's z axis becomes the model's y axis, reversed in a left-handed file,
// and the matrix positions follow the cells.
struct MatrixPlace {
    LRV_Vec3i size;
    int64_t min[3];
    bool leftHanded;

    MatrixPlace(const QbMatrix& m, bool left)
        : size(ClampModelSize(LRV_Vec3i(m.size[0], m.size[2], m.size[1]))), leftHanded(left)
    {
        min[0] = m.position[0];
        min[1] = left ? -(int64_t(m.position[2]) + size[1] - 1) : int64_t(m.position[2]);
        min[2] = m.position[1];
    }
};

// The model rows of a run: row(x0, x1, y, z) for each piece of it inside the
// matrix's model, x1 exclusive. File cell (qx, qy, qz) is model cell (qx,
// size.y - 1 - qz, qy) in a left-handed file and (qx, qz, qy) otherwise. At
// most one call per model row, whatever the run's length.
template <typename Row>
void ForModelRows(const QbMatrix& m, const MatrixPlace& place, int64_t qx, int64_t qy, int64_t qz, int64_t count,
                  Row row)
{
    const LRV_Vec3i& msize = place.size;
    if (qz >= msize[1])
        return;
    const int y = place.leftHanded ? msize[1] - 1 - int(qz) : int(qz);
    const int64_t sx = m.size[0];
    while (count > 0 && qy < msize[2]) {
        const int64_t inRow = std::min(count, sx - qx);
        const int64_t xEnd = std::min<int64_t>(qx + inRow, msize[0]);
        if (qx < xEnd)
            row(int(qx), int(xEnd), y, int(qy));
        count -= inRow;
        qx = 0;
        ++qy;
    }
}

LRV_RGBA8 FileColour(uint32_t word, bool bgra)
{
    const LRV_RGBA8 c = LRV_RGBA8::FromWord(word);
    return bgra ? LRV_RGBA8(c.b, c.g, c.r, c.a) : c;
}

// The nearest palette colour (1..n-1, lowest index on ties), remembered per
// colour so that large files do not search the palette for every cell.
class NearestColour {
public:
    explicit NearestColour(const QD_Palette& palette) : m_palette(palette), m_keys(kSlots, 0), m_values(kSlots, 0) {}

    uint8_t operator()(LRV_RGBA8 c)
    {
        const uint32_t key = (c.ToWord() & 0xFFFFFFu) | 0x1000000u;
        const size_t slot = uint32_t(key * 2654435761u) >> 16; // kSlots = 2^16
        if (m_keys[slot] != key) {
            m_keys[slot] = key;
            m_values[slot] = Search(c);
        }
        return m_values[slot];
    }

private:
    static constexpr size_t kSlots = size_t(1) << 16;

    uint8_t Search(LRV_RGBA8 c) const
    {
        float best = 1000000.0f;
        int index = 0;
        const int n = int(std::min<size_t>(m_palette.colours.size(), 256));
        for (int i = 1; i < n; ++i) {
            const float d = ColorDistance2(c, m_palette.colours[size_t(i)]);
            if (d < best) {
                best = d;
                index = i;
            }
        }
        return uint8_t(index);
    }

    const QD_Palette& m_palette;
    std::vector<uint32_t> m_keys;
    std::vector<uint8_t> m_values;
};

struct MatrixBox {
    int64_t min[3];
    LRV_Vec3i size;
    bool used = false;
};

// Walks at most `count` matrices from the current position: onMatrix(index,
// placement) after each header, then row(x0, x1, y, z, colour word) for the
// non-empty cells inside the matrix's model, a row piece at a time. Reading
// stops at the first matrix that is cut short or damaged (a file may declare
// more matrices than it holds); the result is the number of complete ones.
template <typename OnMatrix, typename Row>
int32_t WalkMatrices(FILE* file, const QbHeader& h, int32_t count, bool log, OnMatrix onMatrix, Row row)
{
    for (int32_t i = 0; i < count; ++i) {
        QbMatrix m;
        if (!ReadMatrixHeader(file, m))
            return i;
        const MatrixPlace place(m, h.zOrientation == kLeftHanded);
        if (log)
            std::printf("[Log] QB : # %d : %s : ( %d %d %d ) : ( %d %d %d )\n", i, EscapeLineBreaks(m.name).c_str(),
                        m.size[0], m.size[1], m.size[2], m.position[0], m.position[2], m.position[1]);
        onMatrix(i, place);
        const bool ok = ReadMatrixCells(file, m, h.compressed != 0,
                                        [&](int64_t qx, int64_t qy, int64_t qz, int64_t n, uint32_t colour) {
                                            ForModelRows(m, place, qx, qy, qz, n, [&](int x0, int x1, int y, int z) {
                                                row(x0, x1, y, z, colour);
                                            });
                                        });
        if (!ok)
            return i;
    }
    return count;
}

// The matrices a file really holds: all it declares, or those before the
// first incomplete one with a warning; none is an error.
bool CheckMatrixCount(int32_t complete, int32_t declared)
{
    if (complete == 0) {
        LogError("QB : no complete matrix in the file");
        return false;
    }
    if (complete < declared)
        LogWarning("QB : the file holds %d of the %d matrices it declares", complete, declared);
    return true;
}

bool ReadQB(FILE* file, QD_PaletteModel& out)
{
    QbHeader h;
    if (!ReadHeader(file, h))
        return false;
    out.model.Reset(LRV_Vec3i(1, 1, 1));
    out.model.size = LRV_Vec3i(0, 0, 0);
    if (h.matrixCount < 1)
        return false;
    const bool bgra = h.colourFormat != 0;
    const off_t start = ftello(file);

    // A first pass reads every matrix, finds those the file really holds and
    // the union of the boxes of those with voxels; the placing pass then
    // writes them into one grid of the merged size (later matrices win where
    // they overlap). Only a single matrix of plain cells, whose cells must
    // all be in the file before any is placed, is read once.
    std::vector<MatrixBox> boxes;
    int64_t unionMin[3] = {0, 0, 0};
    LRV_Vec3i outSize(1, 1, 1);
    int32_t matrices = h.matrixCount;
    const bool twoPasses = h.matrixCount > 1 || h.compressed != 0;
    if (twoPasses) {
        matrices = WalkMatrices(
            file, h, h.matrixCount, true,
            [&](int32_t, const MatrixPlace& place) {
                boxes.push_back(MatrixBox{{place.min[0], place.min[1], place.min[2]}, place.size, false});
            },
            [&](int, int, int, int, uint32_t) { boxes.back().used = true; });
        if (!CheckMatrixCount(matrices, h.matrixCount))
            return false;
        int64_t lo[3] = {INT64_MAX, INT64_MAX, INT64_MAX}, hi[3] = {INT64_MIN, INT64_MIN, INT64_MIN};
        bool any = false;
        for (size_t i = 0; i < size_t(matrices); ++i) {
            const MatrixBox& b = boxes[i];
            if (!b.used)
                continue;
            any = true;
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], b.min[a]);
                hi[a] = std::max(hi[a], b.min[a] + b.size[a] - 1);
            }
        }
        if (!any)
            return false;
        for (int a = 0; a < 3; ++a) {
            unionMin[a] = lo[a];
            outSize[a] = int(std::clamp<int64_t>(hi[a] - lo[a] + 1, 1, 256));
        }
        if (start < 0 || fseeko(file, start, SEEK_SET) != 0)
            return false;
    }

    NearestColour nearest(out.palette);
    std::vector<uint8_t> grid; // made when the first voxel arrives
    int64_t offset[3] = {0, 0, 0};
    const int32_t placed = WalkMatrices(
        file, h, matrices, !twoPasses,
        [&](int32_t, const MatrixPlace& place) {
            if (!twoPasses)
                outSize = place.size;
            for (int a = 0; a < 3; ++a)
                offset[a] = twoPasses ? place.min[a] - unionMin[a] : 0;
        },
        [&](int x0, int x1, int y, int z, uint32_t colour) {
            const int64_t gx0 = x0 + offset[0], gy = y + offset[1], gz = z + offset[2];
            const int64_t gx1 = std::min<int64_t>(x1 + offset[0], outSize[0]);
            if (gx0 >= gx1 || gy >= outSize[1] || gz >= outSize[2])
                return;
            if (grid.empty())
                grid.assign(size_t(outSize[0]) * size_t(outSize[1]) * size_t(outSize[2]), 0);
            const size_t at = size_t(gx0 + int64_t(outSize[0]) * (gy + int64_t(outSize[1]) * gz));
            std::memset(grid.data() + at, nearest(FileColour(colour, bgra)), size_t(gx1 - gx0));
        });
    if (!twoPasses && !CheckMatrixCount(placed, matrices))
        return false;
    if (placed != matrices || grid.empty())
        return false;

    std::vector<uint32_t> voxels;
    size_t cell = 0;
    for (int z = 0; z < outSize[2]; ++z)
        for (int y = 0; y < outSize[1]; ++y)
            for (int x = 0; x < outSize[0]; ++x, ++cell)
                if (grid[cell])
                    voxels.push_back(PackVoxel(x, y, z, grid[cell]));
    out.model.Reset(outSize);
    StoreVoxels(out.model, voxels);
    return true;
}

// The distinct colours of the file in file order, the rest opaque grey.
bool ReadQBPalette(FILE* file, QD_Palette& palette)
{
    QbHeader h;
    if (!ReadHeader(file, h) || h.matrixCount < 1)
        return false;
    const bool bgra = h.colourFormat != 0;
    palette.colours.assign(256, LRV_RGBA8(75, 75, 75, 255));
    palette.colours[0] = LRV_RGBA8(0, 0, 0, 0);
    int collected = 0;
    std::unordered_set<uint32_t> seen;
    for (int32_t i = 0; i < h.matrixCount; ++i) {
        QbMatrix m;
        if (!ReadMatrixHeader(file, m))
            return CheckMatrixCount(i, h.matrixCount);
        const bool ok = ReadMatrixCells(file, m, h.compressed != 0,
                                        [&](int64_t, int64_t, int64_t, int64_t, uint32_t word) {
                                            if (collected == 255)
                                                return;
                                            const LRV_RGBA8 c = FileColour(word, bgra);
                                            if (seen.insert(c.ToWord() & 0xFFFFFFu).second)
                                                palette.colours[size_t(++collected)] = c;
                                        });
        if (!ok)
            return CheckMatrixCount(i, h.matrixCount);
    }
    return true;
}

} // namespace

bool QD_Plugin_QB::ImportModel(const char* path, const char*, QD_PaletteModel* out)
{
    if (!path || !out)
        return false;
    return ReadFileWith(path, [out](FILE* file) { return ReadQB(file, *out); });
}

bool QD_Plugin_QB::ExportModel(const char* path, const char*, const QD_PaletteModel* record, const QD_Transform*)
{
    if (!path || !record || record->model.voxels.Empty())
        return false;
    const QD_Model& model = record->model;
    // File size (x, z, y): the file's y axis is the model's up axis.
    const int sx = model.size[0], sy = model.size[2], sz = model.size[1];
    // Cells without a voxel stay all zero, so that they read back as empty
    // whatever the palette holds in colour 0.
    std::vector<uint32_t> cells(size_t(sx) * size_t(sy) * size_t(sz), 0);
    ForEachVoxelInside(model, [&](int x, int y, int z, int colour) {
        const size_t qx = size_t(x), qy = size_t(z), qz = size_t(model.size[1] - 1 - y);
        cells[qx + size_t(sx) * (qy + size_t(sy) * qz)] = PaletteColour(record->palette, colour).ToWord();
    });
    std::string name = GetFileTitle(record->name);
    CutToUtf8Bytes(&name, kMaxNameBytes);
    const uint8_t version[4] = {1, 1, 0, 0};
    const int32_t header[5] = {0, kLeftHanded, 0, 0, 1};
    const int32_t geometry[6] = {sx, sy, sz, 0, 0, 0};
    const uint8_t nameLength = uint8_t(name.size());
    return ReplaceFileWith(path, [&](FILE* file) {
        return WriteBytes(file, version, sizeof version) && WriteBytes(file, header, sizeof header) &&
               WriteBytes(file, &nameLength, 1) && WriteBytes(file, name.data(), name.size()) &&
               WriteBytes(file, geometry, sizeof geometry) && WriteBytes(file, cells.data(), cells.size() * 4);
    });
}

bool QD_Plugin_QB::ImportImage(const char* path, const char*, LRV_Image* out)
{
    if (!path || !out)
        return false;
    QD_Palette palette;
    if (!ReadFileWith(path, [&palette](FILE* file) { return ReadQBPalette(file, palette); }))
        return false;
    PaletteToImage(palette, out);
    return true;
}
