/*
 * Turns voxel models into a brick-based volume on the CPU and sends it to OpenGL 3D textures,
 * together with a colour histogram and, for cube rendering, a list of exposed faces sorted by
 * colour and direction. A whole build runs SetSparse, FitWorldBox, Resize, AddModel for each
 * model, Build and then UploadTextures; the margin, the offset and the grids set by the early
 * steps are read by the later ones. A small edit runs BeginRefresh or BeginRegionRefresh, AddModel
 * again, FinishRefresh and UploadChanges, which compares the recorded brick values with the new
 * ones and rebuilds the bricks that differ. When a refresh step returns false, the recorded values
 * still describe the last built volume and the caller has to run a whole build. The dense and
 * sparse modes share the face, histogram and refresh logic and differ in which grid holds the
 * cells.
 */
#include "render/pt_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <tuple>

#include "base/log.h"
#include "platform/texture.h"
#include "scene/model.h"
#include "scene/transform.h"

namespace {

// The position in this array is the direction number used in face buckets (value * 6 + direction),
// so reordering the entries regroups the face list.
const LRV_Vec3i kDirections[6] = {LRV_Vec3i(-1, 0, 0), LRV_Vec3i(1, 0, 0), LRV_Vec3i(0, -1, 0),
                                  LRV_Vec3i(0, 1, 0),  LRV_Vec3i(0, 0, -1), LRV_Vec3i(0, 0, 1)};

// Smallest l with 2^l >= v: 8 gives 3 and 9 gives 4. Values of 1 or less give 0, and the cap at 30
// keeps the shift inside a signed int.
int Log2Ceil(int v)
{
    int l = 0;
    while (l < 30 && (1 << l) < v)
        ++l;
    return l;
}

// Maps -1..1 onto 0..255: -1 becomes 0, 0 becomes 128 (127.5 rounded away from zero) and 1 becomes
// 255. Values outside the range are clamped rather than wrapped.
uint8_t EncodeSigned(float v)
{
    return uint8_t(std::clamp(std::lround(v * 127.5f + 127.5f), 0L, 255L));
}

// One 16-byte row for each 8-bit corner code, where bit l says whether the corner at (l & 1, l >>
// 1 & 1, l >> 2 & 1) of a unit cell is solid. A row holds a plane that separates solid from empty
// corners: the encoded normal in bytes 0 to 2, 255 in byte 3, the encoded distance from the cell
// centre in byte 4 and the number of solid corners in byte 5. The remaining bytes stay zero.
struct CornerTable {
    uint8_t bytes[4096] = {};

    CornerTable()
    {
        // Codes 0 and 255 are left out because one of their two corner groups is empty and its
        // average would divide by zero. Their rows stay all zero.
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
            // The normal points from the average solid corner to the average empty one, and the
            // plane passes midway between them. For code 1 the averages are (0, 0, 0) and (4/7,
            // 4/7, 4/7), so the normal is 0.577 on each axis and d is about -0.371, which gives
            // the row 201, 201, 201, 255, 80, 1.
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

// The table is built on the first call and lives until the program ends, so the pointer may be
// kept. It covers 256 rows of 16 bytes; C++ guarantees that concurrent first calls build it once.
const uint8_t* CornerCodeTable()
{
    static const CornerTable table;
    return table.bytes;
}

QD_PT_Scene::~QD_PT_Scene()
{
    ReleaseTextures();
}

// The margin is the empty border around the content. Sparse mode takes a whole brick of 8, so the
// content starts on a brick boundary. FitWorldBox and Resize both read it, so the mode has to be
// chosen before they run.
void QD_PT_Scene::SetSparse(bool on)
{
    sparse = on;
    margin = on ? 8 : 1;
}

// Clips the box to the largest supported volume and, in dense mode, narrows it in x and y until
// the power-of-two grid fits the memory budget. The height is never cut for the budget.
void QD_PT_Scene::FitWorldBox(QD_IntBox& box, int denseBufferMB) const
{
    const int m = margin;
    // With the margin added on both sides, x and y reach at most 2048 cells and z at most 1024. A
    // margin of 1 gives x from -1023 up to, but not including, 1023: 2046 cells plus 2.
    const int lo[3] = {m - 1024, m - 1024, 0};
    const int hi[3] = {1024 - m, 1024 - m, 1024 - 2 * m};
    for (int i = 0; i < 3; ++i) {
        box.min[i] = std::max(box.min[i], lo[i]);
        box.max[i] = std::min(box.max[i], hi[i]);
    }
    if (box.IsEmpty() || sparse)
        return;
    // The grid sides are rounded up to powers of two, so the volume is compared as a sum of
    // logarithms, which also avoids multiplying three large sides.
    int logSum = 0, logZ = 0;
    for (int i = 0; i < 3; ++i) {
        const int l = Log2Ceil(box.max[i] - box.min[i] + 2 * m);
        logSum += l;
        if (i == 2)
            logZ = l;
    }
    // A megabyte is 2^20 bytes and a dense voxel cell takes two, hence 2^19 cells per megabyte.
    // The budget itself is rounded up to a power of two: 300 counts as 512.
    const int budgetLog = Log2Ceil(std::max(denseBufferMB, 1)) + 19;
    if (logSum <= budgetLog)
        return;
    // What the height leaves is split evenly between x and y. With 256 MB (2^27 cells) and a
    // height of 258 (2^9), shift is 9 and half is 255, so the side becomes 510 plus two margins,
    // exactly 512. As the height takes at most 2^10 and the budget is at least 2^19, shift never
    // drops below 4.
    const int shift = std::max(0, (budgetLog - logZ) / 2);
    const int half = (1 << std::min(shift, 30)) / 2 - m;
    for (int i = 0; i < 2; ++i) {
        // The centre is taken from the box before either end moves, so both ends are cut around
        // the same point.
        const int c = box.min[i] + (box.max[i] - box.min[i]) / 2;
        box.min[i] = std::max(box.min[i], c - half);
        box.max[i] = std::min(box.max[i], c + half);
    }
}

// Returns nothing, so callers use the comma operator to log and return false in one statement.
void QD_PT_Scene::Fail(const char* message)
{
    LogError("%s", message);
}

// Prepares empty grids for a new build; the box is in world cells with an exclusive upper end. It
// has to succeed before AddModel and Build run.
bool QD_PT_Scene::Resize(const QD_IntBox& box, int64_t sparseBudget, int maxTextureSide)
{
    // Cleared before anything can fail, so that after a failed or unfinished build CanRefresh
    // refuses and the half-made grids are not edited in place.
    m_built = false;
    m_refreshing = false;
    m_refreshed.clear();
    // The value bricks describe no volume until the build records them
    // (their memory is kept for that).
    values.full = true;
    // Remembered because CanRefresh accepts a refresh only under the same budget and texture limit
    // as this build.
    m_builtBudget = sparseBudget;
    m_builtMaxSide = maxTextureSide;
    if (box.IsEmpty())
        return Fail("Not enough memory"), false;
    const int m = margin;
    // worldMax and innerMax are inclusive, unlike box.max. Adding offset turns a world cell into a
    // volume cell: with box.min -10 and margin 1 the offset is 11, so world cell -10 lands on 1,
    // which is innerMin.
    for (int i = 0; i < 3; ++i) {
        const int extent = box.max[i] - box.min[i];
        worldMin[i] = box.min[i];
        worldMax[i] = box.max[i] - 1;
        size[i] = extent + 2 * m;
        innerMin[i] = m;
        innerMax[i] = m + extent - 1;
        offset[i] = m - box.min[i];
    }
    // Sparse mode implies cube rendering whatever the kind, so the corner-code paths below apply
    // to dense volumes alone.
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
            // brickCount is the number of bricks the volume needs, while bricks.size is the
            // allocated size of the brick grid. The voxel grid spans the allocated size, 8 voxels
            // to a brick on each axis.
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

    // These kinds first gather plain colours in corners and derive the dense cells from them in
    // ComputeCornerCodes. The grid copies the sides of dense.voxels, so this has to follow the
    // dense allocation above.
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
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<uint32_t>().swap(faces);
    return true;
}

// Adds the whole model: the box covers coordinates 0 to 255 on each axis, and -1 as the last index
// means up to the end of the voxel list.
bool QD_PT_Scene::AddModel(const QD_Model& model, const QD_Transform& transform)
{
    return AddModel(model, transform, QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(256, 256, 256)), 0, -1);
}

// Gives the volume cells that a box of model cells can reach under the transform, clipped to the
// content inside the margin. Returns an empty box if nothing remains.
QD_IntBox QD_PT_Scene::PlacedCells(const QD_Transform& transform, const QD_IntBox& cells) const
{
    if (cells.IsEmpty())
        return QD_IntBox();
    const QD_AxisSigns as = QD_Transform::GetAxisSigns(transform);
    QD_IntBox out;
    for (int i = 0; i < 3; ++i) {
        // The sums run in 64 bits so that a large translation cannot overflow. On a mirrored axis
        // the two ends swap: cells 0 to 10 with base 20 cover volume cells 10 to 20, as cell 0
        // lands on 19 and cell 9 on 10.
        const int64_t lo = cells.min[as.axis[i]], hi = cells.max[as.axis[i]];
        const int64_t base = int64_t(as.t[i]) + offset[i];
        // A voxel at c lands on base + c, or on base - c - 1 on a mirrored axis.
        const int64_t a = as.sign[i] < 0 ? base - hi : base + lo;
        const int64_t b = as.sign[i] < 0 ? base - lo : base + hi;
        out.min[i] = int32_t(std::max<int64_t>(a, innerMin[i]));
        out.max[i] = int32_t(std::min<int64_t>(b, int64_t(innerMax[i]) + 1));
    }
    return out.IsValid() ? out : QD_IntBox();
}

// Takes volume cells, margin included, because m_region is stored in that space. The boxes are
// half open and may overlap.
bool QD_PT_Scene::InRegion(const LRV_Vec3i& p) const
{
    for (const QD_IntBox& b : m_region)
        if (p[0] >= b.min[0] && p[0] < b.max[0] && p[1] >= b.min[1] && p[1] < b.max[1] && p[2] >= b.min[2] &&
            p[2] < b.max[2])
            return true;
    return false;
}

// Places the voxels first to last (exclusive) that lie inside cells. In a build they go into the
// grids, where the first voxel to reach a cell keeps it, so the order of the models matters.
// Between a begin call and FinishRefresh they go into values, and the grids stay as they are.
bool QD_PT_Scene::AddModel(const QD_Model& model, const QD_Transform& transform, const QD_IntBox& cells,
                           int32_t first, int32_t last)
{
    const QD_AxisSigns as = QD_Transform::GetAxisSigns(transform);
    const bool cornerKind = !cube && (kind == kPrimClay || kind == kPrimMarchingCubes);
    // A negative last means the whole list. Both ends are clamped, so an index range that is out
    // of date or too wide reads no voxel outside the model.
    const int end = last < 0 ? model.voxels.count : std::min(int(last), model.voxels.count);
    for (int n = std::max(int(first), 0); n < end; ++n) {
        const uint32_t v = model.voxels.data[n];
        const int colour = VoxelColour(v);
        if (colour == 0)
            continue;
        const int c[3] = {VoxelX(v), VoxelY(v), VoxelZ(v)};
        if (c[0] < cells.min[0] || c[0] >= cells.max[0] || c[1] < cells.min[1] || c[1] >= cells.max[1] ||
            c[2] < cells.min[2] || c[2] >= cells.max[2])
            continue;
        LRV_Vec3i p;
        bool inside = true;
        // The range test uses the 64-bit position before it is narrowed. The clamp merely keeps
        // the conversion to int well defined for positions that are then rejected.
        for (int i = 0; i < 3; ++i) {
            const int64_t local = as.sign[i] < 0 ? -int64_t(c[as.axis[i]]) - 1 : int64_t(c[as.axis[i]]);
            const int64_t q = int64_t(as.t[i]) + offset[i] + local;
            inside = inside && q >= innerMin[i] && q <= innerMax[i];
            p[i] = int(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
        }
        if (!inside)
            continue;
        // The histogram is not touched here; FinishRefresh corrects it from the old and new brick
        // values. In a region refresh, voxels outside the region are dropped, because their cells
        // were not cleared and still hold their values.
        if (m_refreshing) {
            if (!m_regionRefresh || InRegion(p))
                values.Write(p, colour);
            continue;
        }
        bool wrote = false;
        if (sparse) {
            uint16_t* cell = sparseGrid.VoxelPtr(p);
            wrote = CellValue(*cell) == 0;
            if (wrote)
                *cell = MakeCell(colour, 1);
        } else if (cornerKind) {
            uint8_t& cell = corners.At(p[0], p[1], p[2]);
            wrote = cell == 0;
            if (wrote)
                cell = uint8_t(colour);
        } else if (kind == kPrimBrick) {
            // The write one cell higher stays inside the volume even on the top layer, since
            // inside guarantees p[2] <= innerMax and the margin adds at least one cell above it.
            wrote = dense.SetVoxel(p, colour);
            // Opens the cell above with size 0, so that rays never skip the
            // space where the stud stands.
            dense.SetVoxel(p + LRV_Vec3i(0, 0, 1), 0);
        } else {
            wrote = dense.SetVoxel(p, colour);
        }
        // Counted only for a cell that was empty before, so overlapping models do not count a cell
        // twice.
        if (wrote)
            ++histogram[colour];
    }
    // False means that space ran out: the value bricks during a refresh, or the sparse pool during
    // a build. Voxels that merely fall outside the volume do not count as failure.
    if (m_refreshing)
        return !values.full;
    return !(sparse && sparseGrid.overflow != 0);
}

// Cell (x, y, z) receives one bit for each of the eight voxels from (x, y, z) to (x + 1, y + 1, z
// + 1), in the corner order of CornerTable. A lone voxel at (1, 1, 1) gives code 1 in cell (1, 1,
// 1) and code 128 in cell (0, 0, 0); the empty margin is what leaves room for that lower cell.
void QD_PT_Scene::ComputeCornerCodes()
{
    for (int z = 0; z + 1 < size[2]; ++z)
        for (int y = 0; y + 1 < size[1]; ++y)
            for (int x = 0; x + 1 < size[0]; ++x) {
                int code = 0;
                for (int l = 0; l < 8; ++l)
                    if (corners.At(x + (l & 1), y + ((l >> 1) & 1), z + ((l >> 2) & 1)) != 0)
                        code |= 1 << l;
                // Empty cells are not written, so bricks without any surface or solid stay as
                // Resize left them.
                if (code > 0)
                    dense.SetVoxel(LRV_Vec3i(x, y, z), code);
            }
}

// Finishes the volume once all models are added. The order matters: corner codes fill the dense
// cells, the collapse needs the finished cells, block sizes need the collapsed bricks, and
// CollectFaces reads the brick cells to decide how to scan each brick.
void QD_PT_Scene::Build()
{
    if (!cube && (kind == kPrimClay || kind == kPrimMarchingCubes) && !corners.cells.empty())
        ComputeCornerCodes();

    if (sparse) {
        ForkCollapseSparseBricks(sparseGrid, threads);
        BuildSparseCoarse();
    } else if (!dense.bricks.cells.empty()) {
        ForkCollapseDenseBricks(dense, threads);
        QD_Pow2Grid<uint16_t>& b = dense.bricks;
        if (cube)
            BuildBlockSizes(b, LRV_Vec3i(), b.size, DenseBlockSide(dense), true);
        else
            BuildEmptyBlockSizes(b, LRV_Vec3i(), b.size, DenseBlockSide(dense), true);
        ForkSpreadBrickSizes(dense, threads);
    }

    if (cube)
        CollectFaces();
    // Where nothing is recorded, values.full keeps the true that Resize gave it, and CanRefresh
    // turns down later refreshes.
    if (RefreshableKind()) {
        // A sparse build that dropped bricks is not refreshed.
        if (sparse && sparseGrid.overflow == 0)
            RecordSparseValues(sparseGrid, values, threads);
        else if (!sparse)
            RecordDenseValues(dense, values, threads);
    }
    // Kind and mode are stored as built, because either can be changed on the scene before the
    // next refresh is asked for.
    m_built = true;
    m_builtKind = kind;
    m_builtSparse = sparse;
}

// Recomputes the block sizes of closed bricks and copies them into the slot grid. Runs after a
// build and again after each sparse refresh that changed bricks.
void QD_PT_Scene::BuildSparseCoarse()
{
    QD_Pow2Grid<uint16_t>& c = sparseGrid.coarse;
    // A size of 0 marks an open brick, which has its own cells in the pool, and is kept. The other
    // cells go back to 1 so that large blocks from the last run cannot survive an edit made inside
    // them.
    for (uint16_t& cell : c.cells)
        if (CellSize(cell) > 0)
            cell = MakeCell(CellValue(cell), 1);
    BuildBlockSizes(c, LRV_Vec3i(), sparseGrid.brickCount, std::min(c.maxSize, 128), true);
    for (int z = 0; z < c.size[2]; ++z)
        for (int y = 0; y < c.size[1]; ++y)
            for (int x = 0; x < c.size[0]; ++x) {
                const uint16_t cell = c.At(x, y, z);
                // Slots of open bricks are skipped because they hold the place of the brick in the
                // atlas.
                if (CellSize(cell) > 0)
                    sparseGrid.slots.At(x, y, z) = MakeSlot(0, 0, CellValue(cell), CellSize(cell));
            }
}

// A counting sort in two passes over the same bricks: the first counts the faces per bucket, the
// second stores them. Both passes have to emit exactly the same faces, or a bucket would run into
// the next one.
void QD_PT_Scene::CollectFaces()
{
    std::fill(std::begin(faceCounts), std::end(faceCounts), 0);
    if (sparse)
        CollectSparseFaces(true);
    else
        CollectDenseFaces(true);
    // Counts become running ends, and each bucket starts at the end of the one before. Counts of
    // 2, 0, 3 give ends 2, 2, 5 and starts 0, 2, 2. The second pass moves each start forward to
    // its end, so faceOffsets finishes equal to faceCounts, the state that RefreshFaces leaves as
    // well.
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

// Buckets group faces by value first and direction second: value 2 with direction 5 goes to bucket
// 17. When storing, the offset of the bucket serves as its write position and moves on by one.
void QD_PT_Scene::EmitFace(int value, int dir, const LRV_Vec3i& p, bool counting)
{
    const int bucket = value * 6 + dir;
    if (counting)
        ++faceCounts[bucket];
    else
        faces[size_t(faceOffsets[bucket]++)] = PackFace(p[0], p[1], p[2]);
}

// In dense mode a position outside the grid reads as empty, so GatherBrick may look one cell past
// the border and solid cells there get an outer face.
int QD_PT_Scene::ValueAt(const LRV_Vec3i& p) const
{
    if (sparse)
        return sparseGrid.ValueAt(p);
    if (!dense.voxels.Contains(p[0], p[1], p[2]))
        return 0;
    return CellValue(dense.voxels.At(p[0], p[1], p[2]));
}

// Copies a brick and the layers touching its six sides into local, indexed z, y, x with one added
// to each coordinate: index 0 is cell -1 and index 9 is cell 8. The origin has to be a multiple of
// 8. One copy spares the face scan a grid lookup for each neighbour.
void QD_PT_Scene::GatherBrick(const LRV_Vec3i& origin, uint8_t local[10][10][10]) const
{
    // The brick itself, straight from its grid.
    const LRV_Vec3i b(origin[0] >> 3, origin[1] >> 3, origin[2] >> 3);
    const QD_Pow2Grid<uint16_t>* cells = &dense.voxels;
    LRV_Vec3i from = origin;
    int uniform = -1;
    if (sparse) {
        // Above 255 the coarse cell carries a size, which means a closed brick of one value. It
        // has no cells of its own in the pool, so its value is repeated and the atlas position is
        // not used.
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

// Emits a face wherever a solid voxel has an empty neighbour. shellOnly is meant for bricks of a
// single solid value: their inner 216 voxels have solid neighbours on all sides, which leaves 296
// of the 512 to test.
template <typename Emit>
void QD_PT_Scene::VisitBrickFaces(const LRV_Vec3i& origin, bool shellOnly, Emit emit) const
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
                    // Each direction moves along a single axis, so this reads the brick or one of
                    // its six side layers and not the edges of local, which GatherBrick leaves
                    // unset.
                    if (local[z + 1 + n[2]][y + 1 + n[1]][x + 1 + n[0]] == 0)
                        emit(value, d, p);
                }
            }
}

void QD_PT_Scene::CollectBrickFaces(const LRV_Vec3i& origin, bool counting, bool shellOnly)
{
    VisitBrickFaces(origin, shellOnly,
                    [&](int value, int dir, const LRV_Vec3i& p) { EmitFace(value, dir, p, counting); });
}

template <typename Emit>
void QD_PT_Scene::VisitGridBrickFaces(const LRV_Vec3i& b, uint16_t cell, Emit emit) const
{
    // Open bricks are scanned whole, uniform ones by their outer layers;
    // empty ones have no faces.
    if (CellSize(cell) == 0)
        VisitBrickFaces(b * 8, false, emit);
    else if (CellValue(cell) != 0)
        VisitBrickFaces(b * 8, true, emit);
}

// Bricks are visited with x fastest and z slowest, which makes the faces in each bucket run in
// brick order. RefreshFaces finds the faces of a brick by binary search and depends on that order.
void QD_PT_Scene::CollectGridFaces(const QD_Pow2Grid<uint16_t>& bricks, const LRV_Vec3i& count, bool counting)
{
    for (int z = 0; z < count[2]; ++z)
        for (int y = 0; y < count[1]; ++y)
            for (int x = 0; x < count[0]; ++x)
                VisitGridBrickFaces(LRV_Vec3i(x, y, z), bricks.At(x, y, z),
                                    [&](int value, int dir, const LRV_Vec3i& p) { EmitFace(value, dir, p, counting); });
}

void QD_PT_Scene::CollectDenseFaces(bool counting)
{
    CollectGridFaces(dense.bricks, dense.brickCount, counting);
}

void QD_PT_Scene::CollectSparseFaces(bool counting)
{
    CollectGridFaces(sparseGrid.coarse, sparseGrid.brickCount, counting);
}

// ---------------------------------------------------------------------------
// Refresh

bool QD_PT_Scene::CanRefresh(const QD_IntBox& box, int64_t sparseBudget, int maxTextureSide) const
{
    if (!m_built || !RefreshableKind() || kind != m_builtKind || sparse != m_builtSparse ||
        sparseBudget != m_builtBudget || maxTextureSide != m_builtMaxSide || box.IsEmpty())
        return false;
    for (int i = 0; i < 3; ++i)
        if (box.min[i] != worldMin[i] || box.max[i] - 1 != worldMax[i])
            return false;
    if (values.full || values.index.empty())
        return false;
    if (sparse ? sparseGrid.overflow != 0 || sparseGrid.pool.cells.empty() : dense.voxels.cells.empty())
        return false;
    if (cube && faces.size() != size_t(faceCounts[QD_FaceBuckets - 1]))
        return false;
    return true;
}

// Starts a refresh of the whole volume. The recorded values move to m_lastValues and values starts
// again from nothing, so all models have to be added again before FinishRefresh compares the two.
bool QD_PT_Scene::BeginRefresh(const QD_IntBox& box, int64_t sparseBudget, int maxTextureSide)
{
    if (!CanRefresh(box, sparseBudget, maxTextureSide))
        return false;
    std::swap(values, m_lastValues);
    values.Reset(m_lastValues.brickCount, m_lastValues.limit);
    m_refreshing = true;
    return true;
}

// Starts a refresh limited to boxes given in volume cells. The values inside them are saved and
// then cleared, while the rest of the volume keeps its values. The caller then adds again the
// models that reach into the region. Each return of false comes before the first change to values.
bool QD_PT_Scene::BeginRegionRefresh(const QD_IntBox& box, int64_t sparseBudget, int maxTextureSide,
                                     const std::vector<QD_IntBox>& region)
{
    if (!CanRefresh(box, sparseBudget, maxTextureSide))
        return false;
    const LRV_Vec3i& count = values.brickCount;
    m_region.clear();
    m_regionBricks.clear();
    for (const QD_IntBox& r : region) {
        // Clipped to whole bricks, so a box may reach into the margin but not past the last brick.
        const QD_IntBox b = ClipToVolume(r, count * 8);
        if (b.IsEmpty())
            continue;
        m_region.push_back(b);
        for (int z = b.min[2] >> 3; z <= (b.max[2] - 1) >> 3; ++z)
            for (int y = b.min[1] >> 3; y <= (b.max[1] - 1) >> 3; ++y)
                for (int x = b.min[0] >> 3; x <= (b.max[0] - 1) >> 3; ++x)
                    m_regionBricks.push_back(values.Number(LRV_Vec3i(x, y, z)));
        // Boxes that overlap may list a brick more than once; far more
        // entries than bricks is a region too large anyway.
        if (m_regionBricks.size() > values.index.size())
            return false;
    }
    // Sorted and without duplicates, so each brick is saved once and the changed list that
    // FinishRefresh derives from this one is in ascending order, as the histogram and face updates
    // expect each brick once.
    std::sort(m_regionBricks.begin(), m_regionBricks.end());
    m_regionBricks.erase(std::unique(m_regionBricks.begin(), m_regionBricks.end()), m_regionBricks.end());
    // Past a quarter of the bricks the whole build is the faster one.
    if (m_regionBricks.size() * 4 > values.index.size())
        return false;
    // 512 bytes per brick, one for each cell. A brick without a record is saved as zeros, since it
    // stands for empty cells.
    m_regionBefore.resize(m_regionBricks.size() * 512);
    for (size_t k = 0; k < m_regionBricks.size(); ++k) {
        uint8_t* to = &m_regionBefore[k * 512];
        if (const uint8_t* from = values.Brick(m_regionBricks[k]))
            std::copy_n(from, 512, to);
        else
            std::fill_n(to, 512, uint8_t(0));
    }
    // The region's cells are written again from nothing.
    for (const QD_IntBox& b : m_region)
        for (int z = b.min[2]; z < b.max[2]; ++z)
            for (int y = b.min[1]; y < b.max[1]; ++y)
                for (int x = b.min[0]; x < b.max[0];) {
                    const size_t n = values.Number(LRV_Vec3i(x >> 3, y >> 3, z >> 3));
                    // Clears one row within one brick at a time. For x from 5 to 20 the steps are
                    // 5 to 7, 8 to 15 and 16 to 19; in the last one stop is 20 and the fill ends
                    // after cell 3 of its brick.
                    const int stop = std::min(b.max[0], (x | 7) + 1);
                    if (values.index[n] != 0) {
                        // index holds the record number plus one, with 0 for a brick without a
                        // record. Inside a record the cell (x, y, z) lies at x + 8y + 64z, so y =
                        // 2 and z = 1 start at byte 80.
                        uint8_t* row = &values.data[size_t(values.index[n] - 1) * 512 + size_t((y & 7) << 3 | (z & 7) << 6)];
                        std::fill(row + (x & 7), row + ((stop - 1) & 7) + 1, uint8_t(0));
                    }
                    x = stop;
                }
    m_regionRefresh = true;
    m_refreshing = true;
    return true;
}

// Undoes a region refresh by copying the saved cells back. A brick that gained its record during
// the refresh receives the zeros saved for it. full is reset as well, because a failed write may
// have set it, and CanRefresh had made sure that it was false at the start.
void QD_PT_Scene::RestoreRegion()
{
    for (size_t k = 0; k < m_regionBricks.size(); ++k) {
        const uint32_t n = m_regionBricks[k];
        if (values.index[n] != 0)
            std::copy_n(&m_regionBefore[k * 512], 512, &values.data[size_t(values.index[n] - 1) * 512]);
    }
    values.full = false;
}

// Compares old and new values and applies the difference to the grids, the histogram and the face
// list. On false those are unchanged and values describes the built volume again; on true the
// caller still has to send the result with UploadChanges.
bool QD_PT_Scene::FinishRefresh()
{
    m_refreshing = false;
    const bool region = m_regionRefresh;
    m_regionRefresh = false;
    m_refreshed.clear();
    m_uploadBricks.clear();
    m_uploadSlots = false;
    // A whole refresh gets its old values back by swapping, a region refresh by copying its saved
    // bricks. This may run only while the grids are untouched, which is why each call comes before
    // the first edit.
    auto giveUp = [&] {
        if (region) {
            RestoreRegion();
            return false;
        }
        std::swap(values, m_lastValues);
        m_lastValues.Clear();
        return false;
    };
    if (values.full)
        return giveUp();
    // The changed bricks and their values before the refresh.
    std::vector<uint32_t> changed;
    std::vector<const uint8_t*> before;
    if (region) {
        static const uint8_t zeros[512] = {};
        for (size_t k = 0; k < m_regionBricks.size(); ++k) {
            const uint8_t* after = values.Brick(m_regionBricks[k]);
            if (std::memcmp(&m_regionBefore[k * 512], after ? after : zeros, 512) != 0) {
                changed.push_back(m_regionBricks[k]);
                // A brick that had no values stands as empty cells, which
                // the histogram does not count.
                before.push_back(&m_regionBefore[k * 512]);
            }
        }
    } else {
        changed = ChangedBricks(m_lastValues, values);
        for (uint32_t n : changed)
            before.push_back(m_lastValues.Brick(n));
    }
    // Past a quarter of the bricks the parallel whole build is the faster one.
    if (changed.size() * 4 > values.index.size())
        return giveUp();
    if (!changed.empty()) {
        // RefreshSparse can still refuse, but does so before it edits anything. The histogram and
        // the faces follow afterwards, as the face scan reads the updated brick cells.
        if (sparse) {
            if (!RefreshSparse(changed))
                return giveUp();
        } else {
            RefreshDense(changed);
        }
        for (size_t k = 0; k < changed.size(); ++k) {
            const uint32_t n = changed[k];
            // Takes out all 512 old cells of the brick and adds all new ones. A null pointer means
            // that the brick had no record, hence nothing that was counted.
            if (before[k])
                for (int i = 0; i < 512; ++i)
                    --histogram[before[k][i]];
            if (const uint8_t* after = values.Brick(n))
                for (int i = 0; i < 512; ++i)
                    ++histogram[after[i]];
        }
        // Empty cells are not counted.
        histogram[0] = 0;
        if (cube)
            RefreshFaces(changed);
    }
    m_refreshed = std::move(changed);
    m_regionRefreshed = region;
    // The old values are kept only for their memory, which the next refresh
    // fills again.
    return true;
}

// Rewrites the changed bricks and then the size blocks around them. The bricks come first, so that
// each block is worked out from final contents.
void QD_PT_Scene::RefreshDense(const std::vector<uint32_t>& changed)
{
    std::vector<size_t> rebuilt;
    std::vector<LRV_Vec3i> blocks;
    const int side = DenseBlockSide(dense);
    for (uint32_t n : changed) {
        const LRV_Vec3i b = values.BrickOf(n);
        RebuildDenseBrick(dense, b, values.Brick(n));
        rebuilt.push_back(dense.bricks.Index(b[0], b[1], b[2]));
        // An open brick has cells that may differ from each other, so it has to be sent. The
        // upload list is also handed to RebuildDenseBlock below.
        if (CellSize(dense.bricks.At(b[0], b[1], b[2])) == 0)
            m_uploadBricks.push_back(b);
        // Rounds the brick down to the origin of its block: with a side of 8, brick 13 belongs to
        // the block at 8. Several changed bricks often share a block, so the list is made unique
        // and each block is rebuilt once.
        blocks.push_back(LRV_Vec3i(b[0] / side, b[1] / side, b[2] / side) * side);
    }
    std::sort(rebuilt.begin(), rebuilt.end());
    auto order = [](const LRV_Vec3i& a, const LRV_Vec3i& b) {
        return std::tie(a[2], a[1], a[0]) < std::tie(b[2], b[1], b[0]);
    };
    std::sort(blocks.begin(), blocks.end(), order);
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    for (const LRV_Vec3i& o : blocks)
        RebuildDenseBlock(dense, o, side, rebuilt, m_uploadBricks);
}

// Rewrites the changed bricks in the pool, giving slots to bricks that open and freeing those of
// bricks that become uniform. All slots are planned and checked against the capacity first, so a
// false result leaves the grid as it was.
bool QD_PT_Scene::RefreshSparse(const std::vector<uint32_t>& changed)
{
    QD_SparseBrickGrid& g = sparseGrid;
    // The slots held by open bricks after the change; the rest below the
    // count are free and handed out lowest first.
    std::vector<uint8_t> used(size_t(g.count), 0);
    for (int z = 0; z < g.brickCount[2]; ++z)
        for (int y = 0; y < g.brickCount[1]; ++y)
            for (int x = 0; x < g.brickCount[0]; ++x)
                if (CellSize(g.coarse.At(x, y, z)) == 0)
                    used[size_t(g.SlotNumber(g.AtlasOrigin(LRV_Vec3i(x, y, z)) / 8))] = 1;
    std::vector<int> slotOf(changed.size(), -1);
    int opening = 0;
    for (size_t i = 0; i < changed.size(); ++i) {
        const LRV_Vec3i b = values.BrickOf(changed[i]);
        const bool open = CellSize(g.coarse.At(b[0], b[1], b[2])) == 0;
        const int slot = open ? g.SlotNumber(g.AtlasOrigin(b) / 8) : -1;
        // Three cases: a brick that becomes uniform gives up its slot, an open brick that stays
        // mixed keeps it, and a closed brick that becomes mixed needs a new one. Slots freed here
        // can be reused in the same refresh, since the new cells come from values and not from the
        // pool.
        if (UniformBrickValue(values.Brick(changed[i])) >= 0) {
            if (open)
                used[size_t(slot)] = 0;
        } else if (open) {
            slotOf[i] = slot;
        } else {
            ++opening;
        }
    }
    std::vector<int> free;
    for (int n = 0; n < g.count && int(free.size()) < opening; ++n)
        if (!used[size_t(n)])
            free.push_back(n);
    // Slots beyond the free ones extend the count. With 10 slots in use, 3 bricks opening and 2
    // free slots, 11 are needed, which still fits a capacity of 11.
    if (g.count + (opening - int(free.size())) > g.capacity)
        return false;
    size_t nextFree = 0;
    for (size_t i = 0; i < changed.size(); ++i) {
        const uint8_t* cells = values.Brick(changed[i]);
        int slot = slotOf[i];
        // A slot of -1 stands for a brick that is or becomes uniform. It has no pool cells to send
        // and reaches the shader through the slot grid, which is why that grid is marked for
        // upload in any case.
        if (slot < 0 && UniformBrickValue(cells) < 0)
            slot = nextFree < free.size() ? free[nextFree++] : g.count++;
        RebuildSparseBrick(g, values.BrickOf(changed[i]), cells, slot);
        if (slot >= 0)
            m_uploadBricks.push_back(g.AtlasBrick(slot));
    }
    BuildSparseCoarse();
    m_uploadSlots = true;
    return true;
}

// Replaces the faces of the changed bricks and their neighbours in the sorted list. Needs the
// brick grids already updated, and faceCounts still holding the bucket ends of the old list.
void QD_PT_Scene::RefreshFaces(const std::vector<uint32_t>& changed)
{
    // The faces of a brick look at the layers beside it: its six
    // neighbours' faces may change too.
    const LRV_Vec3i& c = values.brickCount;
    std::vector<uint32_t> affected;
    for (uint32_t n : changed) {
        const LRV_Vec3i b = values.BrickOf(n);
        affected.push_back(n);
        for (const LRV_Vec3i& d : kDirections) {
            const LRV_Vec3i q = b + d;
            if (q[0] >= 0 && q[1] >= 0 && q[2] >= 0 && q[0] < c[0] && q[1] < c[1] && q[2] < c[2])
                affected.push_back(values.Number(q));
        }
    }
    std::sort(affected.begin(), affected.end());
    affected.erase(std::unique(affected.begin(), affected.end()), affected.end());

    struct NewFace {
        int bucket;
        uint32_t brick;
        uint32_t face;
    };
    std::vector<NewFace> added;
    const QD_Pow2Grid<uint16_t>& grid = sparse ? sparseGrid.coarse : dense.bricks;
    // affected is in ascending order, so the new faces arrive by brick number. The stable sort by
    // bucket keeps that order, and the loop over the splices can walk through added just once.
    for (uint32_t n : affected) {
        const LRV_Vec3i b = values.BrickOf(n);
        VisitGridBrickFaces(b, grid.At(b[0], b[1], b[2]), [&](int value, int dir, const LRV_Vec3i& p) {
            added.push_back({value * 6 + dir, n, PackFace(p[0], p[1], p[2])});
        });
    }
    // Within a bucket the faces run in brick order, and in scan order inside
    // a brick, as the whole pass stores them.
    std::stable_sort(added.begin(), added.end(), [](const NewFace& a, const NewFace& b) { return a.bucket < b.bucket; });

    auto brickOf = [this](uint32_t f) {
        const LRV_Vec3i p = UnpackFace(f);
        return values.Number(LRV_Vec3i(p[0] >> 3, p[1] >> 3, p[2] >> 3));
    };
    // Each affected brick's run in each bucket is replaced by its new faces.
    // The faces of one brick lie in every bucket its values and directions
    // reach, so even a one-brick edit touches runs spread over the whole
    // list; the list is therefore edited in place rather than copied.
    // (Building the list anew, every bucket copied with its runs replaced,
    // made the region refresh after one 9-cubed stamp on a 256-cubed model
    // of half noise about 40 times slower: some 330 ms instead of 9.)
    //
    // The splice: first the runs are found (splices, in list order, each
    // the old run [lo, hi) and its new faces), which also gives the buckets'
    // new ends. Then the kept stretches between the runs move, stretch k
    // (the one before splice k; the last one runs to the old end) by the
    // sum of the size changes of the splices before it (moves[k]). The
    // stretches keep their order, so where they land never overlaps where
    // another lands. A stretch moving down can land only on the old place of
    // stretches before it that move down too: those go first, in ascending
    // order. A stretch moving up can land only on the old place of stretches
    // after it that move up too: those go in descending order. Thus no
    // stretch is overwritten before it has moved, and the new faces are
    // written last into the gaps left between the stretches.
    struct Splice {
        size_t lo, hi;     // the old run
        size_t from, count; // its new faces in `added`
    };
    std::vector<Splice> splices;
    int64_t shift = 0;
    size_t next = 0;
    for (int bucket = 0; bucket < QD_FaceBuckets; ++bucket) {
        const auto first = faces.begin();
        auto cur = first + (bucket > 0 ? faceCounts[bucket - 1] : 0);
        const auto end = first + faceCounts[bucket];
        // Buckets that were empty and stay empty are skipped without searching for the affected
        // bricks.
        if (cur != end || (next < added.size() && added[next].bucket == bucket)) {
            for (uint32_t n : affected) {
                // Finds the old run of the brick by two binary searches, starting where the last
                // run ended. If the brick had no faces here, the run is empty and lo is the place
                // where its new ones belong.
                const auto lo = std::partition_point(cur, end, [&](uint32_t f) { return brickOf(f) < n; });
                cur = std::partition_point(lo, end, [&](uint32_t f) { return brickOf(f) == n; });
                const size_t from = next;
                for (; next < added.size() && added[next].bucket == bucket && added[next].brick == n; ++next) {
                }
                if (cur != lo || next != from) {
                    splices.push_back({size_t(lo - first), size_t(cur - first), from, next - from});
                    shift += int64_t(next - from) - int64_t(cur - lo);
                }
            }
        }
        // The new ends are collected in faceOffsets, because the next bucket still needs the old
        // end of this one from faceCounts. They are copied over after the list has been edited.
        faceOffsets[bucket] = int(faceCounts[bucket] + shift);
    }
    const size_t oldSize = faces.size();
    const size_t newSize = size_t(int64_t(oldSize) + shift);
    // A growing list is enlarged before the stretches move up, and a shrinking one is cut only at
    // the end, when its tail has moved down.
    if (newSize > oldSize) {
        // Some room beyond, so that the next edits seldom move the list.
        if (newSize > faces.capacity())
            faces.reserve(newSize + newSize / 64);
        faces.resize(newSize);
    }
    // Stretch k lies before splice k; the last one runs to the old end.
    std::vector<int64_t> moves(splices.size() + 1, 0);
    // With 12 faces, a run [3, 5) replaced by 4 faces and a run [8, 10) replaced by none, the
    // moves are 0, 2 and 0: faces 5 to 7 go to 7 to 9, the new ones fill 3 to 6, and the last two
    // stay.
    for (size_t k = 0; k < splices.size(); ++k)
        moves[k + 1] = moves[k] + int64_t(splices[k].count) - int64_t(splices[k].hi - splices[k].lo);
    auto moveStretch = [&](size_t k) {
        const size_t start = k == 0 ? 0 : splices[k - 1].hi;
        const size_t stop = k < splices.size() ? splices[k].lo : oldSize;
        // memmove rather than memcpy, as a stretch longer than its move overlaps its own old
        // place.
        if (stop > start)
            std::memmove(faces.data() + int64_t(start) + moves[k], faces.data() + start, (stop - start) * sizeof(uint32_t));
    };
    for (size_t k = 0; k <= splices.size(); ++k)
        if (moves[k] < 0)
            moveStretch(k);
    for (size_t k = splices.size() + 1; k-- > 0;)
        if (moves[k] > 0)
            moveStretch(k);
    for (size_t k = 0; k < splices.size(); ++k)
        for (size_t i = 0; i < splices[k].count; ++i)
            faces[size_t(int64_t(splices[k].lo) + moves[k]) + i] = added[splices[k].from + i].face;
    faces.resize(newSize);
    std::copy(std::begin(faceOffsets), std::end(faceOffsets), std::begin(faceCounts));
}

// Sends what the last successful FinishRefresh changed and then empties the upload lists. Like the
// other texture methods, it needs a current OpenGL context.
void QD_PT_Scene::UploadChanges()
{
    // Partial updates need a texture that already holds this volume. UploadTextures releases
    // slotTexture in dense mode, so its presence shows that a sparse volume was sent last; in
    // dense mode the sizes have to match.
    const bool sent = volumeTexture.id != 0 && (sparse ? slotTexture.id != 0
                                                       : volumeTexture.size[0] == dense.voxels.size[0] &&
                                                             volumeTexture.size[1] == dense.voxels.size[1] &&
                                                             volumeTexture.size[2] == dense.voxels.size[2]);
    if (!sent) {
        UploadTextures();
        m_uploadBricks.clear();
        m_uploadSlots = false;
        return;
    }
    if (sparse) {
        const QD_SparseBrickGrid& g = sparseGrid;
        const int perLayer = g.atlasSize[0] * g.atlasSize[1];
        const int layers = std::clamp((g.count + perLayer - 1) / perLayer, 1, g.atlasSize[2]);
        if (volumeTexture.size[2] < 8 * layers) {
            // The pool grew past the layers sent: all of it goes again.
            m_uploadBricks.clear();
            const int s[3] = {g.pool.size[0], g.pool.size[1], 8 * layers};
            volumeTexture.SetImage(GL_TEXTURE_3D, GL_RG8, s, GL_RG, GL_UNSIGNED_BYTE, g.pool.cells.data());
            SetTextureParams(volumeTexture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);
        }
        if (m_uploadSlots) {
            const int t[3] = {g.slots.size[0], g.slots.size[1], g.slots.size[2]};
            slotTexture.SetImage(GL_TEXTURE_3D, GL_RGBA8, t, GL_RGBA, GL_UNSIGNED_BYTE, g.slots.cells.data());
        }
    }
    // The listed bricks are positions in this grid: atlas bricks in sparse mode and volume bricks
    // in dense mode. In both cases 8 times the brick is the texel offset.
    const QD_Pow2Grid<uint16_t>& cells = sparse ? sparseGrid.pool : dense.voxels;
    std::sort(m_uploadBricks.begin(), m_uploadBricks.end(), [](const LRV_Vec3i& a, const LRV_Vec3i& b) {
        return std::tie(a[2], a[1], a[0]) < std::tie(b[2], b[1], b[0]);
    });
    m_uploadBricks.erase(std::unique(m_uploadBricks.begin(), m_uploadBricks.end()), m_uploadBricks.end());
    // Bricks side by side along x go up as one box.
    std::vector<uint16_t> box;
    for (size_t i = 0; i < m_uploadBricks.size();) {
        const LRV_Vec3i o = m_uploadBricks[i] * 8;
        size_t run = 1;
        // The sort puts x fastest, so neighbours along x follow each other. Bricks 3, 4 and 5 in
        // one row become a single box of 24 by 8 by 8 cells.
        while (i + run < m_uploadBricks.size() && m_uploadBricks[i + run] == m_uploadBricks[i] + LRV_Vec3i(int(run), 0, 0))
            ++run;
        const int w = int(8 * run);
        box.resize(size_t(w) * 64);
        // Gathers the rows into one tightly packed block, because in the grid they lie a whole
        // grid row apart.
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 8; ++y)
                std::copy_n(&cells.At(o[0], o[1] + y, o[2] + z), w, box.data() + size_t(w) * size_t(8 * z + y));
        const int offset[3] = {o[0], o[1], o[2]};
        const int extent[3] = {w, 8, 8};
        volumeTexture.SetSubImage(offset, extent, GL_RG, GL_UNSIGNED_BYTE, box.data());
        i += run;
    }
    m_uploadBricks.clear();
    m_uploadSlots = false;
}

// Sends the whole volume, replacing the images of earlier builds. If the grid in use holds no
// cells, its textures are left as they are.
void QD_PT_Scene::UploadTextures()
{
    if (!corners.cells.empty()) {
        const int s[3] = {corners.size[0], corners.size[1], corners.size[2]};
        cornerTexture.SetImage(GL_TEXTURE_3D, GL_R8, s, GL_RED, GL_UNSIGNED_BYTE, corners.cells.data());
        SetTextureParams(cornerTexture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);
        // The colours are needed on the CPU only until the codes are built and the texture is
        // filled, so their memory is freed here. A later call finds the grid empty and leaves
        // cornerTexture alone.
        corners.Clear();
    }
    if (sparse) {
        const QD_SparseBrickGrid& g = sparseGrid;
        if (g.pool.cells.empty())
            return;
        // Only the atlas layers in use are sent, but at least one: a volume
        // without bricks still gets a texture the shader can sample.
        const int perLayer = g.atlasSize[0] * g.atlasSize[1];
        // Rounds up to whole atlas layers: 100 bricks at 64 per layer need 2. A layer is 8 texels
        // deep, and as z runs slowest in the pool, the layers in use are simply the front part of
        // its memory.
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
        // A slot texture left over from a sparse volume would make UploadChanges take a later
        // sparse volume as already sent.
        slotTexture.Release();
    }
}

// Drops CPU data once the textures hold the volume. Clearing m_built makes CanRefresh refuse from
// then on, so the next change goes through Resize and a whole build.
void QD_PT_Scene::ReleaseHostCaches()
{
    m_built = false;
    values.Clear();
    m_lastValues.Clear();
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
