#pragma once

// The faces of the scene's models in GL vertex buffers. A model's face list
// (see QD_ShapeModel) goes into a buffer of four bytes per vertex: the cell the
// corner belongs to (x, y, z, each 0..255) and the colour. The corner itself
// follows from the vertex's place in its rectangle (vertex number & 3) and the
// face direction, which the vertex stage adds back (FacePlane below), so the
// positions drawn are the face list's exactly. Rectangles are drawn as two
// triangles each through one shared index buffer.
//
// Models that stand on the same cells (the same size, rotation and
// translation, drawn in the same pass) cover each other: a face of a cell
// whose 26 neighbours are all filled in one of those models (the cover,
// QD_CoverGrid) lies at least a cell deep inside what they fill together, so
// nearer faces hide it from every side. Such a group is meshed apart from
// the models' face lists (PrepareBuilt; see the scene renderer), without
// those faces.
//
// Small face lists (at most kPooledVertices) share buffers, pools, each
// holding the lists of many models one after the other: a buffer of its own
// costs the driver far more than a small model's faces, and a scene of a
// million one-voxel models would spend most of its memory on them. A pool
// grows with what the pools hold (each new one twice what they hold, within
// kPoolVertices); a pool whose lists are all given back goes, and one that
// keeps less than an eighth of its room in use gives its lists back at the
// next DropExpired (their models are meshed and uploaded again when drawn),
// so that dead room never outgrows what is held.
//
// A buffer stays while its model lives and its faces are those it was made
// from (the model's facesStamp) with the same cover (its signature). A model
// can be drawn with several covers in turn (one instance among the nodes
// outside the open group and one inside it stand in a different group in
// each pass, and a pick takes both passes at once), so each model keeps a
// buffer for each of up to kCoversKept covers, the one used longest ago
// given back for a new one. A buffer made from older faces goes as soon as
// the model's faces are built anew, and one made for a group (the same
// models at the same place) as soon as the group is built with a new cover
// (one of its models changed). The
// models whose faces are in buffers keep their face lists (which edits start
// from) up to a budget of vertices in all; the models uploaded beyond it,
// and small models (at most smallModelCells cells) whatever the budget,
// give their lists up (facesDirty becomes kFacesInBuffers), so a large scene
// holds its faces once, compactly, and not twice.
//
// GL life cycle: buffers are made on first use with a context current; the
// destructor (or Release) gives them back, so it runs with the context
// current.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/gl_entry.h"
#include "render/draw_throttle.h"
#include "scene/model.h"

// Uniforms the vertex stage reads for the faces of direction k (-X, +X, -Y,
// +Y, -Z, +Z): the offset of the face plane from the cell and the unit
// vectors of the rectangle's two axes.
struct QD_FacePlane {
    float plane[3];
    float axisP[3];
    float axisQ[3];
};
QD_FacePlane FacePlane(int k);

// A face-list vertex (PackCacheVertex) as its buffer form: the cell of corner
// `corner` (0..3) of a rectangle of direction k, and the colour.
uint32_t CompactFaceVertex(uint64_t vertex, int k, int corner);

// The cells of a size whose 3 x 3 x 3 block lies wholly inside the filled
// cells of a set of models (cells outside the size count as empty), as the
// faces to leave out that a group's meshing starts from (see
// QD_ShapeModel::BuildFacesExcept): all six (0x3f) for such a cell, else none.
struct QD_CoverGrid {
    LRV_Vec3i size{0, 0, 0};
    std::vector<uint8_t> covered; // x fastest

    // Fills the grid from the voxels (colour 0 and cells outside the size
    // fill nothing) of the models, all of this size.
    void Build(const LRV_Vec3i& s, const std::vector<const QD_ShapeModel*>& models);
};

class QD_FaceBuffers {
public:
    // A scene holds one for each of its models: the 32-bit fields sit
    // together (a pool's room, and a face list's length, fit in 32 bits).
    struct Entry {
        std::weak_ptr<const QD_ShapeModel> model;
        uint64_t cover = 0;   // 0: every face; else the signature of the cover it was made with
        uint64_t group = 0;   // with a cover: the key of the group it was made for
        uint64_t lastUse = 0; // 0: the place is free
        GLuint buffer = 0;    // its own or its pool's
        int32_t pool = -1;    // the pool holding the list; -1: a buffer of its own
        uint32_t first : 31 = 0; // the list's first vertex in the buffer (a pool's room is far less)
        uint32_t listed : 1 = 0; // whether the model kept its face list at upload
        uint32_t stamp = 0;
        // Where the faces of each direction end in the list; direction k
        // starts where k - 1 ends (the first at 0). The list's first vertex
        // is not kept: every face list starts at 0.
        int32_t ends[6] = {0, 0, 0, 0, 0, 0};

        int32_t Start(int k) const { return k > 0 ? ends[k - 1] : 0; }
        int32_t Vertices() const { return ends[5]; }
    };
    // Buffers kept per model, each for another cover.
    static constexpr int kCoversKept = 4;
    // Face lists of at most this many vertices go into pools; the room of a
    // pool, in vertices, at most.
    static constexpr int64_t kPooledVertices = int64_t(1) << 12;
    static constexpr int64_t kPoolVertices = int64_t(1) << 20;

    // Face-list vertices kept by models with buffers, beyond which models
    // give their lists up.
    int64_t clientBudget = int64_t(32) << 20;
    // Models of at most this many cells give their lists up once uploaded,
    // whatever the budget: meshing one again for an edit costs little, and
    // a scene of a million small models would keep its faces twice.
    int64_t smallModelCells = int64_t(1) << 12;
    // Bounds the rectangles DrawDirection leaves queued in the driver; the
    // drawing pass ends it (End) when it is done.
    mutable QD_DrawThrottle throttle;

    QD_FaceBuffers() = default;
    ~QD_FaceBuffers();
    QD_FaceBuffers(const QD_FaceBuffers&) = delete;
    QD_FaceBuffers& operator=(const QD_FaceBuffers&) = delete;

    // After the model's faces are up to date (UpdateRenderCache): the entry
    // with every face of its list in a buffer, made or refreshed as needed;
    // null for a model without faces drawn, and when the buffer must be
    // made but the model's face list was given up: then needFaces is set
    // (mesh the model, then ask again).
    const Entry* Prepare(const std::shared_ptr<QD_ShapeModel>& model, bool* needFaces = nullptr);
    // The entry made from faces built apart from the model's face list
    // (BuildFacesExcept, over a cover) for a group (its key, not 0), with
    // the model's stamp and the cover's signature, in place of the model's
    // entry for that group if any; the model's list is neither read nor
    // counted.
    const Entry* PrepareBuilt(const std::shared_ptr<QD_ShapeModel>& model, uint64_t group, uint64_t cover,
                              const uint64_t* faces, const int32_t offsets[7]);
    // The model's current entry for this cover, marked as just used; null
    // when it has none (or one made from older faces).
    const Entry* Use(const QD_ShapeModel& model, uint64_t cover);
    // Draws the rectangles of direction k of an entry (buffer and attribute
    // bound by Bind) as triangles.
    void DrawDirection(const Entry& e, int k, GLint attribute) const;
    // Binds the entry's buffer to the attribute (4 unsigned bytes, not
    // normalised) and the shared index buffer.
    void Bind(const Entry& e, GLint attribute) const;
    // Gives back the buffers of models that no longer live.
    void DropExpired();
    // Gives back every buffer.
    void Release();

    int64_t BufferedVertices() const { return m_vertices; }
    // GL buffers held for faces (own ones and pools; not the index buffer).
    int64_t Buffers() const { return m_buffers; }
    // Buffers made so far.
    int64_t Uploads() const { return m_uploads; }
    // Rectangles drawn so far.
    int64_t DrawnRectangles() const { return m_drawn; }

private:
    // A model's places: the first, and the others once a second cover is
    // asked for (most models are drawn with one).
    struct Kept {
        Entry first;
        std::unique_ptr<std::array<Entry, kCoversKept - 1>> more;

        template <class F>
        void ForEach(F&& f)
        {
            f(first);
            if (more)
                for (Entry& e : *more)
                    f(e);
        }
        template <class F>
        bool Any(F&& f)
        {
            bool any = false;
            ForEach([&](Entry& e) { any = any || f(e); });
            return any;
        }
    };

    void EnsureIndices(int64_t quads);
    // The model's entry for this cover, as it stands; null when none.
    Entry* Find(const QD_ShapeModel& model, uint64_t cover);
    // The place for the model's faces with this cover for this group (0:
    // none): its entry for the cover or else for the group if any, else a
    // free place or the one used longest ago (given back). Entries of
    // another model that lived at the same address, or made from faces
    // older than the model's, are given back first. Marked as just used.
    Entry& Place(const std::shared_ptr<QD_ShapeModel>& model, uint64_t group, uint64_t cover);
    // Makes e's buffer from the faces (offsets as faceOffsets); false when
    // there are none.
    bool Upload(Entry& e, const std::shared_ptr<QD_ShapeModel>& model, uint64_t cover, const uint64_t* faces,
                const int32_t offsets[7]);
    void Free(Entry& e);
    // Room for count vertices at the end of the open pool (a new pool when
    // it has none left); e gets the pool, its buffer and the first vertex.
    void PlaceInPool(Entry& e, int64_t count);

    // A buffer shared by the small face lists: its room, the vertices
    // placed (the next list goes after them) and those still in use.
    struct Pool {
        GLuint buffer = 0; // 0: the place is free
        int64_t room = 0, placed = 0, live = 0;
        bool sparse = false; // its lists to be given back at the next DropExpired
    };
    std::vector<Pool> m_pools;
    int m_openPool = -1;
    int64_t m_pooled = 0; // vertices in use in every pool
    int64_t m_buffers = 0;

    // True when the entry holds the model's current faces.
    static bool Holds(const Entry& e, const QD_ShapeModel& model);

    std::unordered_map<const QD_ShapeModel*, Kept> m_entries;
    uint64_t m_clock = 0;
    GLuint m_indices = 0;
    int64_t m_indexQuads = 0;
    int64_t m_vertices = 0;
    int64_t m_listed = 0;
    int64_t m_uploads = 0;
    mutable int64_t m_drawn = 0;
};
