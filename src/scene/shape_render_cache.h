#pragma once

// The render cache of a shape model: its exposed faces merged into
// rectangles, its outline edges and its voxel bounds, with what must be
// built again and where the next build may start from. It is one value:
// a copied model copies it, FreeRenderCache resets it and DropClientFaces
// gives up its face list, each as a whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/no_init_allocator.h"
#include "scene/int_box.h"

class QD_ShapeModel;

// While a shape model's faces are to be built again from another model's
// (see QD_ShapeModel::AdoptFaces): that model, its slice table when adopted,
// and the box (max exclusive) outside which its cells are these. Held apart
// from the cache, which most models never need it in; a copied cache copies
// it.
struct QD_AdoptedFaces {
    std::shared_ptr<const QD_ShapeModel> source;
    std::vector<int32_t> sourceSliceRects;
    QD_IntBox changedBox;
};

// The adopted faces of a render cache: null, or a record of its own.
class QD_AdoptedFacesPtr {
public:
    QD_AdoptedFacesPtr() = default;
    QD_AdoptedFacesPtr(const QD_AdoptedFacesPtr& other) { *this = other; }
    QD_AdoptedFacesPtr(QD_AdoptedFacesPtr&&) noexcept = default;
    QD_AdoptedFacesPtr& operator=(const QD_AdoptedFacesPtr& other)
    {
        if (this != &other)
            m_faces = other.m_faces ? std::make_unique<QD_AdoptedFaces>(*other.m_faces) : nullptr;
        return *this;
    }
    QD_AdoptedFacesPtr& operator=(QD_AdoptedFacesPtr&&) noexcept = default;

    void reset(std::unique_ptr<QD_AdoptedFaces> faces = nullptr) { m_faces = std::move(faces); }
    const QD_AdoptedFaces* operator->() const { return m_faces.get(); }
    explicit operator bool() const { return m_faces != nullptr; }
    bool operator==(std::nullptr_t) const { return m_faces == nullptr; }

private:
    std::unique_ptr<QD_AdoptedFaces> m_faces;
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
    LRV_NoInitVector<uint64_t> edgeVertices;
    QD_IntBox bounds;
    // The rectangles of each (direction k, slice c along its normal) in the
    // face vertices, at SliceIndex(size, k, c) (scene/slice_table.h: one
    // entry per slice the model has), in list order: empty when not known.
    std::vector<int32_t> sliceRects;
    // While facesDirty: where the next update starts from; null when the
    // faces are to be built whole.
    QD_AdoptedFacesPtr adopted;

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
