#pragma once

// The render cache of a shape model: its exposed faces merged into
// rectangles, its outline edges and its voxel bounds, with what must be
// built again and where the next build may start from. It is one value:
// a copied model copies it, FreeRenderCache resets it and DropClientFaces
// gives up its face list, each as a whole.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/no_init_allocator.h"
#include "scene/int_box.h"

class QD_ShapeModel;

struct QD_ShapeRenderCache {
    // 1 (or any value but 0 and kFacesInBuffers): the faces must be built
    // again; kFacesInBuffers: the faces were built and handed to the scene
    // renderer's buffers, and the face list here was given up (see
    // DropFaceList).
    static constexpr uint8_t kFacesInBuffers = 2;

    // The face vertices of direction k (-X, +X, -Y, +Y, -Z, +Z) are
    // faceVertices[faceOffsets[k] .. faceOffsets[k + 1]), four per
    // rectangle, each (x, y, z, colour); edge vertices come in pairs (x, y, z, 1).
    // Both lists grow without zero-filling: the pass writes every vertex.
    int32_t faceOffsets[7] = {0, 0, 0, 0, 0, 0, 0};
    LRV_NoInitVector<uint64_t> faceVertices;
    LRV_NoInitVector<uint64_t> edgeVertices;
    uint8_t facesDirty = 1;
    uint8_t edgesDirty = 1;
    QD_IntBox bounds;
    uint8_t boundsDirty = 1;
    // The rectangles of each (direction k, slice c along its normal) in the
    // face vertices, at SliceIndex(size, k, c) (scene/slice_table.h: one
    // entry per slice the model has), in list order: empty when not known.
    std::vector<int32_t> sliceRects;
    // While facesDirty: the model whose faces the next update starts from
    // (see QD_ShapeModel::AdoptFaces), its slice table when adopted, and the
    // box (max exclusive) outside which its cells are these.
    std::shared_ptr<const QD_ShapeModel> facesSource;
    std::vector<int32_t> sourceSliceRects;
    QD_IntBox facesChangedBox;

    // Everything freed and marked to be built again.
    void ResetCache() { *this = QD_ShapeRenderCache(); }
    // The face list and its slice table freed once a renderer holds the
    // faces; the offsets stay.
    void DropFaceList()
    {
        LRV_NoInitVector<uint64_t>().swap(faceVertices);
        std::vector<int32_t>().swap(sliceRects);
        facesDirty = kFacesInBuffers;
    }
};
