#include "render/pt_scene.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/log.h"
#include "platform/texture.h"
#include "scene/model.h"
#include "scene/transform.h"

namespace {

const LRV_Vec3i kDirections[6] = {LRV_Vec3i(-1, 0, 0), LRV_Vec3i(1, 0, 0), LRV_Vec3i(0, -1, 0),
                                  LRV_Vec3i(0, 1, 0),  LRV_Vec3i(0, 0, -1), LRV_Vec3i(0, 0, 1)};

int Log2Ceil(int v)
{
    int l = 0;
    while (l < 30 && (1 << l) < v)
        ++l;
    return l;
}

uint8_t EncodeSigned(float v)
{
    return uint8_t(std::clamp(std::lround(v * 127.5f + 127.5f), 0L, 255L));
}

struct CornerTable {
    uint8_t bytes[4096] = {};

    CornerTable()
    {
        for (int code = 1; code < 255; ++code) {
            float solid[3] = {0, 0, 0}, empty[3] = {0, 0, 0};
            int ns = 0;
            for (int l = 0; l < 8; ++l) {
                const float c[3] = {float(l & 1), float((l >> 1) & 1), float((l >> 2) & 1)};
                float* sum = (code >> l) & 1 ? solid : empty;
                ns += (code >> l) & 1;
                for (int i = 0; i < 3; ++i)
                    sum[i] += c[i];
            }
            float n[3], mid[3], len = 0;
            for (int i = 0; i < 3; ++i) {
                solid[i] /= float(ns);
                empty[i] /= float(8 - ns);
                n[i] = empty[i] - solid[i];
                mid[i] = 0.5f * (solid[i] + empty[i]);
                len += n[i] * n[i];
            }
            len = std::sqrt(len);
            float d = 0;
            if (len < 1e-6f) {
                // Symmetric codes (opposite corners) have no preferred side:
                // a level plane through the centre.
                n[0] = n[1] = 0;
                n[2] = 1;
            } else {
                for (int i = 0; i < 3; ++i) {
                    n[i] /= len;
                    d += n[i] * (mid[i] - 0.5f);
                }
            }
            uint8_t* row = bytes + code * 16;
            row[0] = EncodeSigned(n[0]);
            row[1] = EncodeSigned(n[1]);
            row[2] = EncodeSigned(n[2]);
            row[3] = 255;
            row[4] = EncodeSigned(d);
            row[5] = uint8_t(ns);
        }
    }
};

} // namespace

const uint8_t* CornerCodeTable()
{
    static const CornerTable table;
    return table.bytes;
}

QD_PT_Scene::~QD_PT_Scene()
{
    ReleaseTextures();
}

void QD_PT_Scene::SetSparse(bool on)
{
    sparse = on;
    margin = on ? 8 : 1;
}

void QD_PT_Scene::FitWorldBox(QD_IntBox& box, int denseBufferMB) const
{
    const int m = margin;
    const int lo[3] = {m - 1024, m - 1024, 0};
    const int hi[3] = {1024 - m, 1024 - m, 1024 - 2 * m};
    for (int i = 0; i < 3; ++i) {
        box.min[i] = std::max(box.min[i], lo[i]);
        box.max[i] = std::min(box.max[i], hi[i]);
    }
    if (box.IsEmpty() || sparse)
        return;
    int logSum = 0, logZ = 0;
    for (int i = 0; i < 3; ++i) {
        const int l = Log2Ceil(box.max[i] - box.min[i] + 2 * m);
        logSum += l;
        if (i == 2)
            logZ = l;
    }
    const int budgetLog = Log2Ceil(std::max(denseBufferMB, 1)) + 19;
    if (logSum <= budgetLog)
        return;
    const int shift = std::max(0, (budgetLog - logZ) / 2);
    const int half = (1 << std::min(shift, 30)) / 2 - m;
    for (int i = 0; i < 2; ++i) {
        const int c = box.min[i] + (box.max[i] - box.min[i]) / 2;
        box.min[i] = std::max(box.min[i], c - half);
        box.max[i] = std::min(box.max[i], c + half);
    }
}

void QD_PT_Scene::Fail(const char* message)
{
    LogError("%s", message);
}

bool QD_PT_Scene::Resize(const QD_IntBox& box, int64_t sparseBudget, int maxTextureSide)
{
    if (box.IsEmpty())
        return Fail("Not enough memory"), false;
    const int m = margin;
    for (int i = 0; i < 3; ++i) {
        const int extent = box.max[i] - box.min[i];
        worldMin[i] = box.min[i];
        worldMax[i] = box.max[i] - 1;
        size[i] = extent + 2 * m;
        innerMin[i] = m;
        innerMax[i] = m + extent - 1;
        offset[i] = m - box.min[i];
    }
    cube = sparse || kind == kPrimCube;

    try {
        if (sparse) {
            dense.Clear();
            sparseGrid.Resize(size, std::min(maxTextureSide, 1024), sparseBudget);
            if (sparseGrid.coarse.cells.empty() || sparseGrid.pool.cells.empty() || sparseGrid.slots.cells.empty()) {
                sparseGrid.Clear();
                return Fail("Not enough memory"), false;
            }
            std::fill(sparseGrid.coarse.cells.begin(), sparseGrid.coarse.cells.end(), QD_FreshCell);
            std::fill(sparseGrid.slots.cells.begin(), sparseGrid.slots.cells.end(), MakeSlot(0, 0, 0, 1));
            sparseGrid.count = 0;
            sparseGrid.overflow = 0;
        } else {
            sparseGrid.Clear();
            dense.brickCount = BrickCount(size);
            dense.bricks.Resize(dense.brickCount);
            dense.voxels.Resize(dense.bricks.size * 8);
            dense.cube = cube;
            if (dense.bricks.cells.empty() || dense.voxels.cells.empty()) {
                dense.Clear();
                return Fail("Not enough memory"), false;
            }
            std::fill(dense.bricks.cells.begin(), dense.bricks.cells.end(), QD_FreshCell);
            dense.overflow = 0;
        }
    } catch (const std::bad_alloc&) {
        dense.Clear();
        sparseGrid.Clear();
        return Fail("Not enough memory"), false;
    }

    if (!cube && (kind == kPrimClay || kind == kPrimMarchingCubes)) {
        try {
            corners.Resize(dense.voxels.size);
            corners.Zero();
        } catch (const std::bad_alloc&) {
            corners.Clear();
        }
        if (corners.cells.empty())
            return Fail("Not enough memory : ct"), false;
    } else {
        corners.Clear();
    }

    std::fill(std::begin(histogram), std::end(histogram), 0);
    std::fill(std::begin(faceCounts), std::end(faceCounts), 0);
    std::fill(std::begin(faceOffsets), std::end(faceOffsets), 0);
    std::vector<uint32_t>().swap(faces);
    return true;
}

bool QD_PT_Scene::AddModel(const QD_Model& model, const QD_Transform& transform)
{
    const QD_AxisSigns as = QD_Transform::GetAxisSigns(transform);
    const bool cornerKind = !cube && (kind == kPrimClay || kind == kPrimMarchingCubes);
    for (int n = 0; n < model.voxels.count; ++n) {
        const uint32_t v = model.voxels.data[n];
        const int colour = VoxelColour(v);
        if (colour == 0)
            continue;
        const int c[3] = {VoxelX(v), VoxelY(v), VoxelZ(v)};
        LRV_Vec3i p;
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
            const int64_t local = as.sign[i] < 0 ? -int64_t(c[as.axis[i]]) - 1 : int64_t(c[as.axis[i]]);
            const int64_t q = int64_t(as.t[i]) + offset[i] + local;
            inside = inside && q >= innerMin[i] && q <= innerMax[i];
            p[i] = int(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
        }
        if (!inside)
            continue;
        if (sparse) {
            uint16_t* cell = sparseGrid.VoxelPtr(p);
            if (CellValue(*cell) == 0) {
                *cell = MakeCell(colour, 1);
                ++histogram[colour];
            }
        } else if (cornerKind) {
            uint8_t& cell = corners.At(p[0], p[1], p[2]);
            if (cell == 0) {
                cell = uint8_t(colour);
                ++histogram[colour];
            }
        } else if (kind == kPrimBrick) {
            if (dense.SetVoxel(p, colour))
                ++histogram[colour];
            // Opens the cell above with size 0, so that rays never skip the
            // space where the stud stands.
            dense.SetVoxel(p + LRV_Vec3i(0, 0, 1), 0);
        } else if (dense.SetVoxel(p, colour)) {
            ++histogram[colour];
        }
    }
    return !(sparse && sparseGrid.overflow != 0);
}

void QD_PT_Scene::ComputeCornerCodes()
{
    for (int z = 0; z + 1 < size[2]; ++z)
        for (int y = 0; y + 1 < size[1]; ++y)
            for (int x = 0; x + 1 < size[0]; ++x) {
                int code = 0;
                for (int l = 0; l < 8; ++l)
                    if (corners.At(x + (l & 1), y + ((l >> 1) & 1), z + ((l >> 2) & 1)) != 0)
                        code |= 1 << l;
                if (code > 0)
                    dense.SetVoxel(LRV_Vec3i(x, y, z), code);
            }
}

void QD_PT_Scene::Build()
{
    if (!cube && (kind == kPrimClay || kind == kPrimMarchingCubes) && !corners.cells.empty())
        ComputeCornerCodes();

    if (sparse) {
        ForkCollapseSparseBricks(sparseGrid, threads);
        QD_Pow2Grid<uint16_t>& c = sparseGrid.coarse;
        BuildBlockSizes(c, LRV_Vec3i(), sparseGrid.brickCount, std::min(c.maxSize, 128), true);
        for (int z = 0; z < c.size[2]; ++z)
            for (int y = 0; y < c.size[1]; ++y)
                for (int x = 0; x < c.size[0]; ++x) {
                    const uint16_t cell = c.At(x, y, z);
                    if (CellSize(cell) > 0)
                        sparseGrid.slots.At(x, y, z) = MakeSlot(0, 0, CellValue(cell), CellSize(cell));
                }
    } else if (!dense.bricks.cells.empty()) {
        ForkCollapseDenseBricks(dense, threads);
        QD_Pow2Grid<uint16_t>& b = dense.bricks;
        if (cube)
            BuildBlockSizes(b, LRV_Vec3i(), b.size, std::min(b.maxSize, 16), true);
        else
            BuildEmptyBlockSizes(b, LRV_Vec3i(), b.size, std::min(b.maxSize, 16), true);
        ForkSpreadBrickSizes(dense, threads);
    }

    if (cube)
        CollectFaces();
}

void QD_PT_Scene::CollectFaces()
{
    std::fill(std::begin(faceCounts), std::end(faceCounts), 0);
    if (sparse)
        CollectSparseFaces(true);
    else
        CollectDenseFaces(true);
    for (int i = 1; i < QD_FaceBuckets; ++i)
        faceCounts[i] += faceCounts[i - 1];
    faceOffsets[0] = 0;
    for (int i = 1; i < QD_FaceBuckets; ++i)
        faceOffsets[i] = faceCounts[i - 1];
    faces.assign(size_t(faceCounts[QD_FaceBuckets - 1]), 0u);
    if (sparse)
        CollectSparseFaces(false);
    else
        CollectDenseFaces(false);
}

void QD_PT_Scene::EmitFace(int value, int dir, const LRV_Vec3i& p, bool counting)
{
    const int bucket = value * 6 + dir;
    if (counting)
        ++faceCounts[bucket];
    else
        faces[size_t(faceOffsets[bucket]++)] = PackFace(p[0], p[1], p[2]);
}

int QD_PT_Scene::ValueAt(const LRV_Vec3i& p) const
{
    if (sparse)
        return sparseGrid.ValueAt(p);
    if (!dense.voxels.Contains(p[0], p[1], p[2]))
        return 0;
    return CellValue(dense.voxels.At(p[0], p[1], p[2]));
}

void QD_PT_Scene::GatherBrick(const LRV_Vec3i& origin, uint8_t local[10][10][10]) const
{
    // The brick itself, straight from its grid.
    const LRV_Vec3i b(origin[0] >> 3, origin[1] >> 3, origin[2] >> 3);
    const QD_Pow2Grid<uint16_t>* cells = &dense.voxels;
    LRV_Vec3i from = origin;
    int uniform = -1;
    if (sparse) {
        const uint16_t c = sparseGrid.coarse.At(b[0], b[1], b[2]);
        if (c > 255)
            uniform = CellValue(c);
        cells = &sparseGrid.pool;
        from = sparseGrid.AtlasOrigin(b);
    }
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                local[z + 1][y + 1][x + 1] =
                    uint8_t(uniform >= 0 ? uniform : CellValue(cells->At(from[0] + x, from[1] + y, from[2] + z)));
    // The six layers beside it (edges and corners are never asked for).
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int side : {0, 9}) {
                const int o = side == 0 ? -1 : 8;
                local[i + 1][j + 1][side] = uint8_t(ValueAt(origin + LRV_Vec3i(o, j, i)));
                local[i + 1][side][j + 1] = uint8_t(ValueAt(origin + LRV_Vec3i(j, o, i)));
                local[side][i + 1][j + 1] = uint8_t(ValueAt(origin + LRV_Vec3i(j, i, o)));
            }
}

void QD_PT_Scene::CollectBrickFaces(const LRV_Vec3i& origin, bool counting, bool shellOnly)
{
    uint8_t local[10][10][10];
    GatherBrick(origin, local);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool shell = x == 0 || x == 7 || y == 0 || y == 7 || z == 0 || z == 7;
                if (shellOnly && !shell)
                    continue;
                const int value = local[z + 1][y + 1][x + 1];
                if (value == 0)
                    continue;
                const LRV_Vec3i p = origin + LRV_Vec3i(x, y, z);
                for (int d = 0; d < 6; ++d) {
                    const LRV_Vec3i& n = kDirections[d];
                    if (local[z + 1 + n[2]][y + 1 + n[1]][x + 1 + n[0]] == 0)
                        EmitFace(value, d, p, counting);
                }
            }
}

void QD_PT_Scene::CollectGridFaces(const QD_Pow2Grid<uint16_t>& bricks, const LRV_Vec3i& count, bool counting)
{
    for (int z = 0; z < count[2]; ++z)
        for (int y = 0; y < count[1]; ++y)
            for (int x = 0; x < count[0]; ++x) {
                const uint16_t b = bricks.At(x, y, z);
                // Open bricks are scanned whole, uniform ones by their outer
                // layers; empty ones have no faces.
                if (CellSize(b) == 0)
                    CollectBrickFaces(LRV_Vec3i(x, y, z) * 8, counting, false);
                else if (CellValue(b) != 0)
                    CollectBrickFaces(LRV_Vec3i(x, y, z) * 8, counting, true);
            }
}

void QD_PT_Scene::CollectDenseFaces(bool counting)
{
    CollectGridFaces(dense.bricks, dense.brickCount, counting);
}

void QD_PT_Scene::CollectSparseFaces(bool counting)
{
    CollectGridFaces(sparseGrid.coarse, sparseGrid.brickCount, counting);
}

void QD_PT_Scene::UploadTextures()
{
    if (!corners.cells.empty()) {
        const int s[3] = {corners.size[0], corners.size[1], corners.size[2]};
        cornerTexture.SetImage(GL_TEXTURE_3D, GL_R8, s, GL_RED, GL_UNSIGNED_BYTE, corners.cells.data());
        SetTextureParams(cornerTexture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);
        corners.Clear();
    }
    if (sparse) {
        const QD_SparseBrickGrid& g = sparseGrid;
        if (g.pool.cells.empty())
            return;
        // Only the atlas layers in use are sent, but at least one: a volume
        // without bricks still gets a texture the shader can sample.
        const int perLayer = g.atlasSize[0] * g.atlasSize[1];
        const int layers = std::clamp((g.count + perLayer - 1) / perLayer, 1, g.atlasSize[2]);
        const int s[3] = {g.pool.size[0], g.pool.size[1], 8 * layers};
        volumeTexture.SetImage(GL_TEXTURE_3D, GL_RG8, s, GL_RG, GL_UNSIGNED_BYTE, g.pool.cells.data());
        SetTextureParams(volumeTexture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);
        const int t[3] = {g.slots.size[0], g.slots.size[1], g.slots.size[2]};
        slotTexture.SetImage(GL_TEXTURE_3D, GL_RGBA8, t, GL_RGBA, GL_UNSIGNED_BYTE, g.slots.cells.data());
        SetTextureParams(slotTexture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);
    } else {
        if (dense.voxels.cells.empty())
            return;
        const int s[3] = {dense.voxels.size[0], dense.voxels.size[1], dense.voxels.size[2]};
        volumeTexture.SetImage(GL_TEXTURE_3D, GL_RG8, s, GL_RG, GL_UNSIGNED_BYTE, dense.voxels.cells.data());
        SetTextureParams(volumeTexture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);
        slotTexture.Release();
    }
}

void QD_PT_Scene::ReleaseHostCaches()
{
    dense.Clear();
    corners.Clear();
    std::vector<uint32_t>().swap(faces);
}

void QD_PT_Scene::ReleaseTextures()
{
    volumeTexture.Release();
    slotTexture.Release();
    cornerTexture.Release();
}
