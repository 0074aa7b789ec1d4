#pragma once

// The faces of the scene's models in GL vertex buffers. A model's face list
// (see QD_ShapeModel) goes into a buffer of four bytes per vertex: the cell the
// corner belongs to (x, y, z, each 0..255) and the colour. The corner itself
// follows from the vertex's place in its rectangle (vertex number & 3) and the
// face direction, which the vertex stage adds back (FaceCorner below), so the
// positions drawn are the face list's exactly. Rectangles are drawn as two
// triangles each through one shared index buffer.
//
// A buffer stays while its model lives and its faces are those it was made
// from (the model's facesStamp). Once the buffers hold more than a budget of
// vertices, the models uploaded after that give up their client copy of the
// faces (facesDirty becomes kFacesInBuffers), so a large scene holds its
// faces once, compactly, and not twice.
//
// GL life cycle: buffers are made on first use with a context current; the
// destructor (or Release) gives them back, so it runs with the context
// current.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/gl_entry.h"
#include "scene/model.h"

// Uniforms the vertex stage reads for the faces of direction k (-X, +X, -Y,
// +Y, -Z, +Z): the offset of the face plane from the cell and the unit
// vectors of the rectangle's two axes.
struct QD_FaceCorner {
    float plane[3];
    float axisP[3];
    float axisQ[3];
};
QD_FaceCorner FaceCorner(int k);

// A face-list vertex (PackCacheVertex) as its buffer form: the cell of corner
// `corner` (0..3) of a rectangle of direction k, and the colour.
uint32_t CompactFaceVertex(uint64_t vertex, int k, int corner);

class QD_FaceBuffers {
public:
    struct Entry {
        std::weak_ptr<const QD_ShapeModel> model;
        GLuint buffer = 0;
        uint32_t stamp = 0;
        int32_t offsets[7] = {0, 0, 0, 0, 0, 0, 0};
    };

    // Vertices held in buffers beyond which models drop their client faces.
    int64_t clientBudget = int64_t(32) << 20;

    QD_FaceBuffers() = default;
    ~QD_FaceBuffers();
    QD_FaceBuffers(const QD_FaceBuffers&) = delete;
    QD_FaceBuffers& operator=(const QD_FaceBuffers&) = delete;

    // True when the model's faces are in a buffer and current, so that the
    // model need not be meshed again to be drawn.
    bool IsCurrent(const QD_ShapeModel& model) const;
    // After the model's faces are up to date (UpdateRenderCache): the entry
    // with its faces in a buffer, made or refreshed as needed; null for a
    // model without faces.
    const Entry* Prepare(const std::shared_ptr<QD_ShapeModel>& model);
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

private:
    void EnsureIndices(int64_t quads);
    void Free(Entry& e);

    std::unordered_map<const QD_ShapeModel*, Entry> m_entries;
    GLuint m_indices = 0;
    int64_t m_indexQuads = 0;
    int64_t m_vertices = 0;
};
