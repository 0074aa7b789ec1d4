#pragma once

// The path tracer's scene volume: the visible scene baked into one voxel
// volume in world coordinates, with an empty margin around it, uploaded as 3D
// textures (a dense brick volume, or a sparse brick atlas with its slot
// texture). Beside the cells it keeps a histogram of the palette indices
// written and, for cube volumes, the exposed faces of every palette index
// and direction, which the area-light sampling draws from.
//
// Volume coordinate = world coordinate + offset; the scene's voxels lie in
// [innerMin, innerMax] (inclusive), the volume is `size` voxels per axis.
// Primitive kinds: 0 cube, 1 sphere, 2 cylinder, 3 studded brick, 4 clay,
// 5 marching cubes. Clay and marching cubes keep the colours in a corner grid
// and write 8-bit corner codes into the volume instead.
//
// Face buckets: palette index * 6 + direction (0 -x, 1 +x, 2 -y, 3 +y, 4 -z,
// 5 +z); a face is stored as its voxel's position x | y << 11 | z << 22.
// After Build the counts are running sums: bucket b holds the faces
// [counts[b - 1], counts[b]).

#include <cstdint>
#include <vector>

#include "platform/texture.h"
#include "render/brick_volume.h"
#include "scene/int_box.h"

class QD_Model;
struct QD_Transform;

enum QD_PrimitiveKind { kPrimCube = 0, kPrimSphere, kPrimCylinder, kPrimBrick, kPrimClay, kPrimMarchingCubes };

constexpr int QD_FaceBuckets = 1536;

inline uint32_t PackFace(int x, int y, int z)
{
    return uint32_t(x & 2047) | uint32_t(y & 2047) << 11 | uint32_t(z & 1023) << 22;
}
inline LRV_Vec3i UnpackFace(uint32_t f)
{
    return LRV_Vec3i(int(f & 2047), int((f >> 11) & 2047), int((f >> 22) & 1023));
}

// The 4096-byte table of the clay and marching-cube primitives: four RGBA8
// texels per 8-bit corner code (corner l = (l & 1, l >> 1 & 1, l >> 2 & 1)
// of the cell is solid when bit l is set). Texel 0: the surface plane's
// normal (pointing from the solid corners to the empty ones) as n * 127.5 +
// 127.5, and 255 in alpha; texel 1: the plane's offset from the cell centre
// along the normal as d * 127.5 + 127.5, and the number of solid corners.
// Rows 0 and 255 (no surface) are zero.
const uint8_t* CornerCodeTable();

class QD_PT_Scene {
public:
    int kind = kPrimCube;
    int margin = 1;
    bool cube = true;
    LRV_Vec3i worldMin, worldMax; // max inclusive
    LRV_Vec3i size;
    LRV_Vec3i innerMin, innerMax; // inclusive
    LRV_Vec3i offset;
    bool sparse = false;
    QD_BrickVolume dense;
    QD_SparseBrickGrid sparseGrid;
    QD_Pow2Grid<uint8_t> corners;
    int histogram[256] = {};
    int faceCounts[QD_FaceBuckets] = {};
    int faceOffsets[QD_FaceBuckets] = {};
    std::vector<uint32_t> faces;
    // The values of the volume brick by brick, recorded at the end of a
    // build (cubes, spheres, cylinders, sparse) and written by AddModel while
    // refreshing: what a refresh compares with.
    QD_BrickValues values;
    R_Texture volumeTexture; // GL_RG8: low byte in red, size byte in green
    R_Texture slotTexture;   // GL_RGBA8, sparse only
    R_Texture cornerTexture; // GL_R8, clay and marching cubes only
    // OpenMP team of the brick loops; 0 is the runtime's default.
    int threads = 0;

    QD_PT_Scene() = default;
    ~QD_PT_Scene();
    QD_PT_Scene(const QD_PT_Scene&) = delete;
    QD_PT_Scene& operator=(const QD_PT_Scene&) = delete;

    // Switches between the dense volume (margin 1) and the sparse one (margin 8).
    void SetSparse(bool on);

    // The world box of an upload: clamped so that volume coordinates fit the
    // face packing and nothing lies below z = 0, and for a dense volume
    // cropped in x and y to a square around its centre so that the 16-bit
    // volume fits denseBufferMB megabytes (a power of two).
    void FitWorldBox(QD_IntBox& box, int denseBufferMB) const;

    // Sizes the volume for a world box (max exclusive) and clears it.
    // sparseBudget is the pool budget in bytes, maxTextureSide the largest 3D
    // texture side the driver takes. False, with "[Error] Not enough memory"
    // (or "... : ct" for the corner grid), when a grid cannot be had.
    bool Resize(const QD_IntBox& box, int64_t sparseBudget, int maxTextureSide);
    // Writes the model's voxels placed by the transform; the first writer of a
    // cell keeps it. False once the sparse pool has overflowed (the voxels of
    // bricks that do not fit are dropped).
    bool AddModel(const QD_Model& model, const QD_Transform& transform);
    // The same for the voxels of the list range [first, last) (last -1: to
    // the end) whose cells lie in `cells` (model cells, max exclusive).
    bool AddModel(const QD_Model& model, const QD_Transform& transform, const QD_IntBox& cells, int32_t first,
                  int32_t last);
    // The volume cells (inside the inner box) that model cells land on under
    // a transform; the empty box when none do.
    QD_IntBox PlacedCells(const QD_Transform& transform, const QD_IntBox& cells) const;
    // The host part of the upload: corner codes, block sizes, face lists.
    void Build();
    // The GL part: the corner, volume and slot textures.
    void UploadTextures();
    void Upload()
    {
        Build();
        UploadTextures();
    }

    // A refresh brings the last build up to date by redoing only the bricks
    // whose values changed, with the same result as a whole build (only the
    // pool slots of a sparse volume may be handed out in another order).
    // BeginRefresh starts one when the last build allows it: the same world
    // box, layout, primitive kind (cubes, spheres or cylinders) and limits,
    // built with nothing dropped, host grids kept. AddModel then writes only
    // the value bricks.
    bool BeginRefresh(const QD_IntBox& box, int64_t sparseBudget, int maxTextureSide);
    // A refresh of the cells inside `region` (volume cells, max exclusive)
    // alone, when the caller knows the scene changed nowhere else: those
    // cells are emptied and AddModel writes only there, so each model whose
    // voxels may land there must be added again, in scene order. False (and
    // nothing started) when a refresh is not possible or the region is too
    // large to gain anything.
    bool BeginRegionRefresh(const QD_IntBox& box, int64_t sparseBudget, int maxTextureSide,
                            const std::vector<QD_IntBox>& region);
    // Finds the changed bricks and rebuilds them, the pyramid around them,
    // the histogram and the face lists. False, with the host structures as
    // they were, when the new values do not fit or the change is too large
    // to gain anything (a whole build is then due).
    bool FinishRefresh();
    // The GL part of a refresh: only the changed parts of the textures (all
    // of them when they were never sent, or the pool grew past the layers sent).
    void UploadChanges();
    // Bricks rebuilt by the last refresh (brick numbers, x fastest).
    const std::vector<uint32_t>& RefreshedBricks() const { return m_refreshed; }
    // Whether the last refresh wrote only a region (else it read every model).
    bool RegionRefreshed() const { return m_regionRefreshed; }

    // Face passes: with counting set each face is counted in its bucket,
    // otherwise stored at faceOffsets[bucket]++.
    void CollectSparseFaces(bool counting);
    void CollectDenseFaces(bool counting);
    // The faces of the voxels of the brick at origin (a multiple of 8); with
    // shellOnly only its outer layers are looked at (a uniform brick).
    void CollectBrickFaces(const LRV_Vec3i& origin, bool counting, bool shellOnly);

    // Value byte of the cell at a volume position (0 outside the volume).
    int ValueAt(const LRV_Vec3i& p) const;
    // Number of faces in a bucket (after Build).
    int FaceCount(int bucket) const
    {
        return faceCounts[bucket] - (bucket > 0 ? faceCounts[bucket - 1] : 0);
    }

    // Gives back the host memory kept after an upload: the dense volume, the
    // corner grid and the face list.
    void ReleaseHostCaches();
    // Releases the three textures.
    void ReleaseTextures();

private:
    bool CanRefresh(const QD_IntBox& box, int64_t sparseBudget, int maxTextureSide) const;
    bool InRegion(const LRV_Vec3i& p) const;
    // Puts the bricks saved by a region refresh back.
    void RestoreRegion();
    bool RefreshableKind() const { return sparse || kind == kPrimCube || kind == kPrimSphere || kind == kPrimCylinder; }
    // The closed cells of the sparse coarse grid restart at size 1 and merge
    // again; their slots then carry value and block size.
    void BuildSparseCoarse();
    void RefreshDense(const std::vector<uint32_t>& changed);
    bool RefreshSparse(const std::vector<uint32_t>& changed);
    void RefreshFaces(const std::vector<uint32_t>& changed);
    template <typename Emit>
    void VisitBrickFaces(const LRV_Vec3i& origin, bool shellOnly, Emit emit) const;
    // The faces of brick b whose brick cell is `cell`, as the face passes see them.
    template <typename Emit>
    void VisitGridBrickFaces(const LRV_Vec3i& b, uint16_t cell, Emit emit) const;

    // What the last Build was made for.
    bool m_built = false;
    int m_builtKind = -1;
    bool m_builtSparse = false;
    int64_t m_builtBudget = -1;
    int m_builtMaxSide = -1;
    bool m_refreshing = false;
    // A region refresh: its boxes, the bricks they reach (ascending) and
    // those bricks' values before it (512 bytes each, empty cells for a
    // brick that had none).
    bool m_regionRefresh = false;
    bool m_regionRefreshed = false;
    std::vector<QD_IntBox> m_region;
    std::vector<uint32_t> m_regionBricks;
    std::vector<uint8_t> m_regionBefore;
    QD_BrickValues m_lastValues; // the values before the refresh; then spare memory
    std::vector<uint32_t> m_refreshed;
    // The refresh's uploads: dense voxel bricks, or sparse atlas bricks and
    // the slot texture.
    std::vector<LRV_Vec3i> m_uploadBricks;
    bool m_uploadSlots = false;
    // The values of a brick and of the layers beside it:
    // local[z + 1][y + 1][x + 1] is the value at origin + (x, y, z).
    void GatherBrick(const LRV_Vec3i& origin, uint8_t local[10][10][10]) const;
    void CollectGridFaces(const QD_Pow2Grid<uint16_t>& bricks, const LRV_Vec3i& count, bool counting);
    void Fail(const char* message);
    void ComputeCornerCodes();
    void CollectFaces();
    void EmitFace(int value, int dir, const LRV_Vec3i& p, bool counting);
};
