/*
 * Turns a model's one-byte cells into a 3D texture and, when blocks are wanted, a second texture
 * of empty-block sizes. Upload fills an entry keyed by the model's address, and Use hands it out
 * only while stamp, size and dirty state still match the model. Free takes an entry's textures and
 * its share of m_bytes back, so it has to run before an entry is refilled or erased.
 */
#include "render/cell_volumes.h"

#include <algorithm>

#include "render/brick_volume.h"

namespace {

constexpr int kBlock = 4; // cells per pyramid texel along each axis

// Unpacking from a grid whose rows and planes are longer than the image's.
struct UnpackLayout {
    GLint alignment = 4, rowLength = 0, imageHeight = 0;

    // Saves the three unpack settings and sets its own until the scope ends, so the layout of one
    // upload does not leak into later ones.
    UnpackLayout(int rowLength_, int imageHeight_)
    {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        glGetIntegerv(GL_UNPACK_IMAGE_HEIGHT, &imageHeight);
        // Rows are tightly packed bytes: with an alignment of 4, a row of 5 cells would be read as
        // if it took 8.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength_);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, imageHeight_);
    }
    ~UnpackLayout()
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, imageHeight);
    }
    UnpackLayout(const UnpackLayout&) = delete;
    UnpackLayout& operator=(const UnpackLayout&) = delete;
};

} // namespace

QD_CellVolumes::~QD_CellVolumes()
{
    Release();
}

// The map is keyed by a bare address, which a later model may reuse; the weak pointer tells the
// two apart.
bool QD_CellVolumes::Holds(const Entry& e, const QD_ShapeModel& model)
{
    // A live model at the entry's address is the entry's model.
    return !e.model.expired() && e.stamp == model.facesStamp && e.size == model.size &&
           (model.facesDirty == 0 || model.facesDirty == QD_ShapeModel::kFacesInBuffers);
}

const QD_CellVolumes::Entry* QD_CellVolumes::Use(const QD_ShapeModel& model) const
{
    const auto it = m_entries.find(&model);
    return it != m_entries.end() && Holds(it->second, model) ? &it->second : nullptr;
}

// Leaves the entry in the map for the caller to refill or erase. Zeroing the bytes makes a second
// call subtract nothing.
void QD_CellVolumes::Free(Entry& e)
{
    m_bytes -= e.bytes;
    e.bytes = 0;
    e.cells.Release();
    e.blocks.Release();
    e.size = e.blockGrid = LRV_Vec3i(0, 0, 0);
}

const QD_CellVolumes::Entry* QD_CellVolumes::Upload(const std::shared_ptr<QD_ShapeModel>& model,
                                                    const QD_Pow2Grid<uint8_t>& grid)
{
    if (!model)
        return nullptr;
    const LRV_Vec3i s = model->size;
    // A smaller grid would be read past its cells. The test comes before the entry is touched, so
    // a refusal leaves an earlier volume in place.
    if (grid.size[0] < s[0] || grid.size[1] < s[1] || grid.size[2] < s[2])
        return nullptr;
    Entry& e = m_entries[model.get()];
    Free(e);
    e.model = model;
    e.stamp = model->facesStamp;
    e.size = s;
    const int size[3] = {s[0], s[1], s[2]};
    {
        // With the grid's own row length GL skips the padding: a model 5 cells wide in a grid 8
        // wide reads 5 cells and steps over 3.
        const UnpackLayout layout(grid.size[0], grid.size[1]);
        e.cells.SetImage(GL_TEXTURE_3D, GL_R8, size, GL_RED, GL_UNSIGNED_BYTE, grid.cells.data());
    }
    // Nearest, because the bytes are colour indices and a blend of two would name an unrelated
    // colour.
    SetTextureParams(e.cells, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_BORDER, GL_NEAREST);
    if (!m_withBlocks) {
        if (e.cells.id == 0) {
            Free(e);
            m_entries.erase(model.get());
            return nullptr;
        }
        e.bytes = int64_t(s[0]) * s[1] * s[2];
        m_bytes += e.bytes;
        ++m_uploads;
        return &e;
    }

    // The pyramid: first 1 for a block without a voxel, 0 for one with.
    for (int i = 0; i < 3; ++i)
        e.blockGrid[i] = (s[i] + kBlock - 1) / kBlock;
    // The block counts are rounded up: 10 cells give (10 + 3) / 4 = 3 blocks, the last one
    // covering cells 8 and 9.
    m_blocks.Resize(e.blockGrid);
    const LRV_Vec3i b = e.blockGrid;
#pragma omp parallel for schedule(static) if (int64_t(s[0]) * s[1] * s[2] >= (1 << 18))
    // Each pass writes only its own bz plane, so the threads share no cell.
    for (int bz = 0; bz < b[2]; ++bz)
        for (int by = 0; by < b[1]; ++by)
            for (int bx = 0; bx < b[0]; ++bx) {
                bool empty = true;
                // The bounds clip the last block to the model, as grid cells past its size are not
                // the model's.
                for (int z = bz * kBlock; empty && z < std::min(s[2], (bz + 1) * kBlock); ++z)
                    for (int y = by * kBlock; empty && y < std::min(s[1], (by + 1) * kBlock); ++y) {
                        const uint8_t* row = grid.cells.data() + grid.Index(0, y, z);
                        for (int x = bx * kBlock; x < std::min(s[0], (bx + 1) * kBlock); ++x)
                            empty = empty && row[x] == 0;
                    }
                m_blocks.At(bx, by, bz) = empty ? 1 : 0;
            }
    BuildEmptyBlockSizes8(m_blocks, LRV_Vec3i(0, 0, 0), b);
    const int blockSize[3] = {m_blocks.size[0], m_blocks.size[1], m_blocks.size[2]};
    {
        const UnpackLayout layout(0, 0);
        e.blocks.SetImage(GL_TEXTURE_3D, GL_R8, blockSize, GL_RED, GL_UNSIGNED_BYTE, m_blocks.cells.data());
    }
    SetTextureParams(e.blocks, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);
    // One texture without the other is of no use, so both go and the entry with them. Its bytes
    // are still 0 here, and m_bytes stays right.
    if (e.cells.id == 0 || e.blocks.id == 0) {
        Free(e);
        m_entries.erase(model.get());
        return nullptr;
    }
    e.bytes = int64_t(s[0]) * s[1] * s[2] + int64_t(blockSize[0]) * blockSize[1] * blockSize[2];
    m_bytes += e.bytes;
    ++m_uploads;
    return &e;
}

void QD_CellVolumes::DropExpired()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.model.expired()) {
            Free(it->second);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void QD_CellVolumes::Release()
{
    for (auto& [model, e] : m_entries)
        Free(e);
    m_entries.clear();
    m_blocks.Clear();
}
