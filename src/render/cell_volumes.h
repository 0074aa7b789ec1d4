#pragma once

// The cells of the scene's models that are drawn by casting rays through
// them rather than by their faces: per model a 3D texture of its colour
// indices (one byte per cell, 0 empty; outside the size reads 0) and the
// coarse pyramid of its empty blocks (one texel per 4^3 cells: the edge, in
// coarse cells, of the largest aligned cube of empty blocks holding it, 0 for
// a block with a voxel), which lets a ray cross empty space in long steps.
//
// A volume stays while its model lives and its cells are those it was made
// from: the model's facesStamp at upload, its faces counted as handed to the
// renderer (facesDirty kFacesInBuffers, or 0 once built again for another
// use); an edit in place (facesDirty 1) or a new stamp makes it stale.
//
// GL life cycle: textures are made with a context current; the destructor
// (or Release) gives them back, so it runs with the context current.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/texture.h"
#include "scene/model.h"
#include "scene/pow2_grid.h"

class QD_CellVolumes {
public:
    struct Entry {
        std::weak_ptr<const QD_ShapeModel> model;
        uint32_t stamp = 0;
        LRV_Vec3i size{0, 0, 0};      // the model's cells
        LRV_Vec3i blockGrid{0, 0, 0}; // the pyramid's texels per axis
        R_Texture cells;
        R_Texture blocks;
        int64_t bytes = 0; // of both textures
    };

    // Without blocks: the cells' texture alone (no pyramid is made).
    explicit QD_CellVolumes(bool withBlocks = true) : m_withBlocks(withBlocks) {}
    ~QD_CellVolumes();
    QD_CellVolumes(const QD_CellVolumes&) = delete;
    QD_CellVolumes& operator=(const QD_CellVolumes&) = delete;

    // The model's volume when it holds the model's current cells; null
    // otherwise.
    const Entry* Use(const QD_ShapeModel& model) const;
    // Makes the model's volume from the cells of grid (cell (x, y, z) of the
    // model at the grid's index, the cells inside the model's size only are
    // read) with the model's current stamp. Null when the textures could not
    // be made.
    const Entry* Upload(const std::shared_ptr<QD_ShapeModel>& model, const QD_Pow2Grid<uint8_t>& grid);
    // Gives back the volumes of models that no longer live.
    void DropExpired();
    // Gives back every volume.
    void Release();

    // Bytes of the textures held.
    int64_t Bytes() const { return m_bytes; }
    // Volumes made so far.
    int64_t Uploads() const { return m_uploads; }

private:
    static bool Holds(const Entry& e, const QD_ShapeModel& model);
    void Free(Entry& e);

    std::unordered_map<const QD_ShapeModel*, Entry> m_entries;
    QD_Pow2Grid<uint8_t> m_blocks; // the pyramid being built
    bool m_withBlocks = true;
    int64_t m_bytes = 0;
    int64_t m_uploads = 0;
};
