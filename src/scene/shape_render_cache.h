#pragma once

// The render cache of a shape model: its exposed faces merged into
// rectangles, its outline edges and its voxel bounds, with what must be
// built again and where the next build may start from. It is one value
// (its parts held apart included): a copied model copies it, FreeRenderCache
// resets it and DropClientFaces gives up its face list, each as a whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/copied_ptr.h"
#include "base/held_apart.h"
#include "base/no_init_allocator.h"
#include "scene/int_box.h"

class QD_ShapeModel;

// While a shape model's faces are to be built again from another model's
// (see QD_ShapeModel::AdoptFaces): that model, its slice table when adopted,
// and the box (max exclusive) outside which its cells are these.
struct QD_AdoptedFaces {
    std::shared_ptr<const QD_ShapeModel> source;
    std::vector<int32_t> sourceSliceRects;
    QD_IntBox changedBox;
};

// The parts of a render cache that a model holds only for a while: its edge
// list (while outlined), its slice table (until its faces go to a renderer's
// buffers) and its adopted faces (during an edit). Most models of a scene
// hold none of them once their faces are uploaded, so they are held apart,
// and not at all while empty.
struct QD_RenderCacheParts {
    LRV_NoInitVector<uint64_t> edgeVertices;
    // The rectangles of each (direction k, slice c along its normal) in the
    // face vertices, at SliceIndex(size, k, c) (scene/slice_table.h: one
    // entry per slice the model has), in list order: empty when not known.
    std::vector<int32_t> sliceRects;
    // While facesDirty: where the next update starts from; null when the
    // faces are to be built whole.
    LRV_CopiedPtr<QD_AdoptedFaces> adopted;

    bool empty() const { return edgeVertices.empty() && sliceRects.empty() && !adopted; }
};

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
    // (The small fields sit together: a scene holds a cache per model.)
    int32_t faceOffsets[7] = {0, 0, 0, 0, 0, 0, 0};
    uint8_t facesDirty = 1;
    uint8_t edgesDirty = 1;
    uint8_t boundsDirty = 1;
    LRV_NoInitVector<uint64_t> faceVertices;
    QD_IntBox bounds;

    // The parts held apart (see QD_RenderCacheParts); empty where not held.
    const LRV_NoInitVector<uint64_t>& EdgeVertices() const { return m_parts.Get().edgeVertices; }
    const std::vector<int32_t>& SliceRects() const { return m_parts.Get().sliceRects; }
    const QD_AdoptedFaces* Adopted() const { return m_parts.Get().adopted.get(); }
    // The parts to write, made where the cache holds none; DropEmptyParts
    // gives them back once empty.
    QD_RenderCacheParts& Parts() { return m_parts.Edit(); }
    void DropEmptyParts() { m_parts.Settle(); }
    void DropAdoptedFaces()
    {
        if (m_parts.IsHeld())
            m_parts.Edit().adopted.reset();
        m_parts.Settle();
    }

    // Everything freed and marked to be built again.
    void ResetCache() { *this = QD_ShapeRenderCache(); }
    // The face list and its slice table freed once a renderer holds the
    // faces; the offsets stay.
    void DropFaceList()
    {
        LRV_NoInitVector<uint64_t>().swap(faceVertices);
        if (m_parts.IsHeld())
            std::vector<int32_t>().swap(m_parts.Edit().sliceRects);
        m_parts.Settle();
        facesDirty = kFacesInBuffers;
    }

private:
    LRV_HeldApart<QD_RenderCacheParts> m_parts;
};
