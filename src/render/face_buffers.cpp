/*
 * Keeps the faces of models in GL buffers, packed to four bytes a vertex, and draws them one
 * direction at a time through one shared index buffer. Prepare and PrepareBuilt claim a place per
 * model and cover, Upload packs the faces into a shared pool or a buffer of their own, and Bind
 * followed by DrawDirection draws them. A non-zero lastUse marks a place as taken and orders the
 * places by age. The counters stay right only if an entry goes through Free before it is reset or
 * refilled.
 */
#include "render/face_buffers.h"

#include <algorithm>
#include <vector>

namespace {

// Rectangles per draw: the index buffer holds this many, and longer ranges
// are drawn in pieces with the vertex pointer moved along.
constexpr int64_t kChunkQuads = int64_t(1) << 18;

// Widened before multiplying: 2048 cells along each axis make 2^33, too many for an int.
int64_t CellCount(const LRV_Vec3i& size)
{
    return int64_t(size[0]) * size[1] * size[2];
}

} // namespace

// Gives back what CompactFaceVertex takes off for the same k: one step along the normal for odd k,
// and one along each face axis for the corners on the far side.
QD_FacePlane FacePlane(int k)
{
    const auto [n, p, q] = FaceAxesOf(k);
    QD_FacePlane c{};
    c.plane[n] = float(k & 1);
    c.axisP[p] = 1.0f;
    c.axisQ[q] = 1.0f;
    return c;
}

// Stores the cell beside a corner rather than the corner itself, so that a corner at 256 still
// fits a byte as 255. For odd k, corner 2 at 4 along n, 7 along p and 9 along q becomes 3, 6 and
// 8; corner 0 of the same face loses only the step along n. Anything outside 0..255 after that is
// cut to its low byte.
uint32_t CompactFaceVertex(uint64_t vertex, int k, int corner)
{
    const auto [n, p, q] = FaceAxesOf(k);
    int v[3] = {int(vertex & 0xffff), int((vertex >> 16) & 0xffff), int((vertex >> 32) & 0xffff)};
    const int colour = int((vertex >> 48) & 0xff);
    // Corners 0..3 run (p0, q0), (p1 + 1, q0), (p1 + 1, q1 + 1), (p0, q1 + 1).
    v[n] -= k & 1;
    v[p] -= (corner == 1 || corner == 2) ? 1 : 0;
    v[q] -= corner >= 2 ? 1 : 0;
    return uint32_t(v[0] & 0xff) | uint32_t(v[1] & 0xff) << 8 | uint32_t(v[2] & 0xff) << 16 |
           uint32_t(colour) << 24;
}

// Marks the cells whose whole 3x3x3 neighbourhood is filled by the models taken together, so a
// solid that runs from one model into another counts as one.
void QD_CoverGrid::Build(const LRV_Vec3i& s, const std::vector<const QD_ShapeModel*>& models)
{
    size = s;
    const size_t nx = size_t(s[0]), ny = size_t(s[1]), nz = size_t(s[2]);
    std::vector<uint8_t> filled(nx * ny * nz, 0);
    for (const QD_ShapeModel* m : models) {
        for (uint32_t v : m->voxels) {
            const int x = VoxelX(v), y = VoxelY(v), z = VoxelZ(v);
            if (VoxelColour(v) != 0 && x < s[0] && y < s[1] && z < s[2])
                filled[(size_t(z) * ny + size_t(y)) * nx + size_t(x)] = 1;
        }
    }
    // Erosion axis by axis: a cell stays when it and both neighbours along
    // the axis are filled (outside the size: empty).
    auto erode = [&](std::vector<uint8_t>& cells, int axis) {
        // Written to a second array, since clearing cells in place would make the next cell see an
        // already eroded neighbour and empty the row in turn.
        std::vector<uint8_t> out(cells.size(), 0);
        const size_t stride = axis == 0 ? 1 : (axis == 1 ? nx : nx * ny);
        const int n = s[axis];
#pragma omp parallel for schedule(static)
        for (int64_t z = 0; z < int64_t(nz); ++z)
            for (size_t y = 0; y < ny; ++y)
                for (size_t x = 0; x < nx; ++x) {
                    const size_t i = (size_t(z) * ny + y) * nx + x;
                    const int c = axis == 0 ? int(x) : (axis == 1 ? int(y) : int(z));
                    // The range tests come before the neighbour reads: at c = 0, i - stride would
                    // land in another row or before the array.
                    out[i] = cells[i] && c > 0 && c + 1 < n && cells[i - stride] && cells[i + stride];
                }
        cells.swap(out);
    };
    // Three passes along single axes equal the full 3x3x3 test: a lone solid of 27 cells shrinks
    // to 9, then 3, then its centre.
    for (int axis = 0; axis < 3; ++axis)
        erode(filled, axis);
    for (uint8_t& cell : filled)
        cell = cell ? uint8_t(0x3f) : uint8_t(0);
    covered.swap(filled);
}

QD_FaceBuffers::~QD_FaceBuffers()
{
    Release();
}

// Takes the entry's vertices off the counters and gives up its buffer or pool share. lastUse,
// model and stamp stay, so the caller has to reset or refill the entry.
void QD_FaceBuffers::Free(Entry& e)
{
    if (e.pool >= 0) {
        Pool& pool = m_pools[size_t(e.pool)];
        pool.live -= e.Vertices();
        m_pooled -= e.Vertices();
        if (pool.live <= 0 && e.pool == m_openPool) {
            // Nothing points into the open pool any more, so its buffer is filled again from the
            // start. Short of that, freed room inside a pool is not handed out again.
            pool.placed = pool.live = 0;
        } else if (pool.live <= 0) {
            GLEntryTable::glDeleteBuffers(1, &pool.buffer);
            --m_buffers;
            // The slot is kept because entries refer to pools by number; buffer 0 marks it for
            // reuse in PlaceInPool.
            pool = Pool();
        } else if (e.pool != m_openPool && pool.live * 8 < pool.room) {
            // A closed pool with less than an eighth in use, say 999 live vertices of 8000, is
            // marked for DropExpired to empty. The open pool is left out, as it is still filling.
            pool.sparse = true;
        }
    } else if (e.buffer != 0) {
        GLEntryTable::glDeleteBuffers(1, &e.buffer);
        --m_buffers;
    }
    e.buffer = 0;
    e.pool = -1;
    e.first = 0;
    m_vertices -= e.Vertices();
    if (e.listed)
        m_listed -= e.Vertices();
    // Cleared only after the subtractions above, which need the count.
    e.ends[5] = 0;
    e.listed = 0;
}

void QD_FaceBuffers::Release()
{
    for (auto& [model, kept] : m_entries)
        kept.ForEach([this](Entry& e) { Free(e); });
    m_entries.clear();
    // Freeing the entries deletes closed pools as they empty but only rewinds the open one, so its
    // buffer is still there to delete.
    for (Pool& pool : m_pools)
        if (pool.buffer != 0)
            GLEntryTable::glDeleteBuffers(1, &pool.buffer);
    m_pools.clear();
    m_openPool = -1;
    m_pooled = 0;
    m_buffers = 0;
    if (m_indices != 0)
        GLEntryTable::glDeleteBuffers(1, &m_indices);
    m_indices = 0;
    m_indexQuads = 0;
    m_vertices = 0;
    m_listed = 0;
    throttle.End();
}

void QD_FaceBuffers::DropExpired()
{
    // Read once before the walk: a pool that turns sparse during it may have to wait for the next
    // call.
    const bool sparse = std::any_of(m_pools.begin(), m_pools.end(), [](const Pool& p) { return p.sparse; });
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Kept& kept = it->second;
        if (sparse)
            kept.ForEach([this](Entry& e) {
                // Entries of living models go too. Their next Prepare uploads them into the open
                // pool or a new one, which lets the sparse buffer be deleted.
                if (e.lastUse != 0 && e.pool >= 0 && m_pools[size_t(e.pool)].sparse) {
                    Free(e);
                    e = Entry();
                }
            });
        // All places under one key belong to the same model, so one expired place condemns them
        // all.
        if (!kept.Any([](const Entry& e) { return e.lastUse != 0; }) ||
            kept.Any([](const Entry& e) { return e.lastUse != 0 && e.model.expired(); })) {
            kept.ForEach([this](Entry& e) { Free(e); });
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

bool QD_FaceBuffers::Holds(const Entry& e, const QD_ShapeModel& model)
{
    // A live model at the entry's address is the entry's model.
    return e.lastUse != 0 && !e.model.expired() && e.stamp == model.facesStamp &&
           (model.facesDirty == 0 || model.facesDirty == QD_ShapeModel::kFacesInBuffers);
}

// May return a stale place, as only the cover is compared; Use adds the check against the model.
QD_FaceBuffers::Entry* QD_FaceBuffers::Find(const QD_ShapeModel& model, uint64_t cover)
{
    const auto it = m_entries.find(&model);
    if (it == m_entries.end())
        return nullptr;
    Entry* found = nullptr;
    it->second.ForEach([&](Entry& e) {
        if (!found && e.lastUse != 0 && e.cover == cover)
            found = &e;
    });
    return found;
}

const QD_FaceBuffers::Entry* QD_FaceBuffers::Use(const QD_ShapeModel& model, uint64_t cover)
{
    Entry* e = Find(model, cover);
    if (!e || !Holds(*e, model))
        return nullptr;
    e->lastUse = ++m_clock;
    return e;
}

// Picks the place for a cover: the one already holding it, else one of the same non-zero group,
// else the least recently used. Free places have lastUse 0 and so come first: of 7, 0 and 12 the
// second is taken. The old contents of the chosen place are left for Upload to free.
QD_FaceBuffers::Entry& QD_FaceBuffers::Place(const std::shared_ptr<QD_ShapeModel>& model, uint64_t group,
                                             uint64_t cover)
{
    Kept& kept = m_entries[model.get()];
    Entry* same = nullptr;
    Entry* sameGroup = nullptr;
    Entry* oldest = &kept.first;
    kept.ForEach([&](Entry& e) {
        // Places left by a dead model at this address, or made from older faces, are emptied first
        // so that they count as free below.
        if (e.lastUse != 0 && (e.model.lock() != model || e.stamp != model->facesStamp)) {
            Free(e);
            e = Entry();
        }
        if (e.lastUse != 0 && e.cover == cover)
            same = &e;
        else if (e.lastUse != 0 && group != 0 && e.group == group)
            sameGroup = &e;
        if (e.lastUse < oldest->lastUse)
            oldest = &e;
    });
    // A second cover: the other places (all free) are made.
    if (!same && !sameGroup && oldest->lastUse != 0 && !kept.more) {
        kept.more = std::make_unique<std::array<Entry, kCoversKept - 1>>();
        oldest = &kept.more->front();
    }
    Entry& e = same ? *same : (sameGroup ? *sameGroup : *oldest);
    e.group = group;
    e.lastUse = ++m_clock;
    return e;
}

void QD_FaceBuffers::EnsureIndices(int64_t quads)
{
    // Longer ranges are drawn in pieces, so more indices than one piece needs are not made.
    quads = std::min(quads, kChunkQuads);
    if (m_indices != 0 && m_indexQuads >= quads)
        return;
    // Grows at least twofold to keep rebuilds rare: with 1024 held, a request for 1500 makes 2048
    // and one for 5000 makes 5000.
    quads = std::max<int64_t>(quads, std::min<int64_t>(kChunkQuads, std::max<int64_t>(m_indexQuads * 2, 1024)));
    // Each rectangle as (0, 1, 3) and (1, 2, 3): the split the driver gives
    // quads, so that the values across a face interpolate as they did.
    std::vector<uint32_t> indices(size_t(quads) * 6);
    for (int64_t i = 0; i < quads; ++i) {
        // Rectangle 1 starts at vertex 4 and gives 4, 5, 7 and 5, 6, 7.
        const uint32_t b = uint32_t(i * 4);
        uint32_t* o = &indices[size_t(i) * 6];
        o[0] = b;
        o[1] = b + 1;
        o[2] = b + 3;
        o[3] = b + 1;
        o[4] = b + 2;
        o[5] = b + 3;
    }
    if (m_indices == 0)
        GLEntryTable::glGenBuffers(1, &m_indices);
    GLEntryTable::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices);
    GLEntryTable::glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
                               indices.data(), GL_STATIC_DRAW);
    // Unbound again, since GL reads an index pointer as an offset while an element buffer is
    // bound.
    GLEntryTable::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_indexQuads = quads;
}

// Null has two meanings, told apart by needFaces: true asks the caller to build the model's face
// list and call again, false means there is nothing to draw.
const QD_FaceBuffers::Entry* QD_FaceBuffers::Prepare(const std::shared_ptr<QD_ShapeModel>& model, bool* needFaces)
{
    if (needFaces)
        *needFaces = false;
    if (!model)
        return nullptr;
    // A model without faces keeps its place with no vertices, so it ends here on later calls
    // instead of being uploaded again.
    if (const Entry* e = Use(*model, 0))
        return e->Vertices() > 0 ? e : nullptr;
    // Faces to upload must be in the model's list.
    if (model->facesDirty != 0 || size_t(model->faceOffsets[6]) != model->faceVertices.size()) {
        if (needFaces)
            *needFaces = true;
        return nullptr;
    }
    const int64_t count = model->faceOffsets[6];
    Entry& e = Place(model, 0, 0);
    if (!Upload(e, model, 0, model->faceVertices.data(), model->faceOffsets))
        return nullptr;
    // The list may go only now that the buffer holds the faces. It is kept for larger models while
    // the total fits: with 900 listed and a budget of 1000, a set of 100 stays and one of 200 is
    // dropped.
    if (m_listed + count > clientBudget || CellCount(model->size) <= smallModelCells) {
        model->DropClientFaces();
    } else {
        e.listed = 1;
        m_listed += count;
    }
    return &e;
}

const QD_FaceBuffers::Entry* QD_FaceBuffers::PrepareBuilt(const std::shared_ptr<QD_ShapeModel>& model,
                                                          uint64_t group, uint64_t cover, const uint64_t* faces,
                                                          const int32_t offsets[7])
{
    if (!model)
        return nullptr;
    // Faces passed in replace those held for the same cover, and the model's own list is neither
    // read nor dropped. An empty set returns null but still occupies the place, so Use can later
    // return an entry without vertices.
    Entry& e = Place(model, group, cover);
    return Upload(e, model, cover, faces, offsets) ? &e : nullptr;
}

bool QD_FaceBuffers::Upload(Entry& e, const std::shared_ptr<QD_ShapeModel>& model, uint64_t cover,
                            const uint64_t* in, const int32_t offsets[7])
{
    // The place may still hold an earlier set, whose buffer and counts would be lost once the
    // fields below are overwritten.
    Free(e);
    e.model = model;
    e.stamp = model->facesStamp;
    e.cover = cover;
    const int64_t count = offsets[6];
    // Every vertex is written below: no zero-filling first.
    LRV_NoInitVector<uint32_t> compact(static_cast<size_t>(count));
    for (int k = 0; k < 6; ++k) {
        // Offsets count vertices, four to a rectangle. Looping over rectangles gives each thread
        // whole ones, and each writes only its own four slots.
        const int64_t from = offsets[k] / 4, to = offsets[k + 1] / 4;
#pragma omp parallel for if (to - from >= (1 << 14)) schedule(static)
        for (int64_t r = from; r < to; ++r)
            for (int j = 0; j < 4; ++j)
                compact[size_t(r * 4 + j)] = CompactFaceVertex(in[r * 4 + j], k, j);
    }
    // Direction k ends at ends[k], so the leading offset is left out.
    std::copy(offsets + 1, offsets + 7, e.ends);
    if (count <= 0)
        return false;
    if (count <= kPooledVertices) {
        PlaceInPool(e, count);
        GLEntryTable::glBindBuffer(GL_ARRAY_BUFFER, e.buffer);
        // first counts vertices of four bytes: a set placed at vertex 1000 starts at byte 4000.
        GLEntryTable::glBufferSubData(GL_ARRAY_BUFFER, GLintptr(int64_t(e.first) * 4), GLsizeiptr(count * 4), compact.data());
    } else {
        GLEntryTable::glGenBuffers(1, &e.buffer);
        ++m_buffers;
        GLEntryTable::glBindBuffer(GL_ARRAY_BUFFER, e.buffer);
        GLEntryTable::glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * 4), compact.data(), GL_STATIC_DRAW);
    }
    GLEntryTable::glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_vertices += count;
    ++m_uploads;
    EnsureIndices(count / 4);
    return true;
}

// Hands out room from the front of the open pool onwards; when the set does not fit, that pool is
// closed for good and another one opened.
void QD_FaceBuffers::PlaceInPool(Entry& e, int64_t count)
{
    if (m_openPool < 0 || m_pools[size_t(m_openPool)].placed + count > m_pools[size_t(m_openPool)].room) {
        if (m_openPool >= 0) {
            Pool& closed = m_pools[size_t(m_openPool)];
            // Free has already rewound an emptied pool, so this one is simply too small for the
            // set.
            if (closed.live <= 0) {
                GLEntryTable::glDeleteBuffers(1, &closed.buffer);
                --m_buffers;
                closed = Pool();
            } else if (closed.live * 8 < closed.room) {
                // Checked at closing because Free skips this mark while the pool is open.
                closed.sparse = true;
            }
        }
        const auto free = std::find_if(m_pools.begin(), m_pools.end(), [](const Pool& p) { return p.buffer == 0; });
        // The number is taken before emplace_back, which invalidates the iterator; with no free
        // slot it equals the index of the pool about to be added.
        m_openPool = int(free - m_pools.begin());
        if (free == m_pools.end())
            m_pools.emplace_back();
        Pool& pool = m_pools[size_t(m_openPool)];
        // Twice what the pools hold now, within the two limits, so the first pool gets the lower
        // limit and later ones grow with the scene.
        pool.room = std::max(count, std::clamp(2 * m_pooled, 4 * kPooledVertices, kPoolVertices));
        GLEntryTable::glGenBuffers(1, &pool.buffer);
        ++m_buffers;
        GLEntryTable::glBindBuffer(GL_ARRAY_BUFFER, pool.buffer);
        // Null data only reserves the room; Upload writes each set into its part.
        GLEntryTable::glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(pool.room * 4), nullptr, GL_STATIC_DRAW);
    }
    Pool& pool = m_pools[size_t(m_openPool)];
    e.pool = m_openPool;
    e.buffer = pool.buffer;
    e.first = uint32_t(pool.placed);
    pool.placed += count;
    pool.live += count;
    m_pooled += count;
}

// Has to come before DrawDirection, whose vertex pointer and indices refer to the buffers bound
// here.
void QD_FaceBuffers::Bind(const Entry& e, GLint attribute) const
{
    GLEntryTable::glBindBuffer(GL_ARRAY_BUFFER, e.buffer);
    GLEntryTable::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices);
    if (attribute >= 0)
        GLEntryTable::glEnableVertexAttribArray(GLuint(attribute));
}

void QD_FaceBuffers::DrawDirection(const Entry& e, int k, GLint attribute) const
{
    if (attribute < 0 || m_indices == 0)
        return;
    // Every range starts at a rectangle, so vertex number & 3 is the corner.
    for (int64_t first = e.Start(k); first < e.ends[k];) {
        // A piece is no longer than the index buffer: 600000 rectangles go as 262144, 262144 and
        // 75712 when it is full size.
        const int64_t quads = std::min<int64_t>(std::min(kChunkQuads, m_indexQuads), (e.ends[k] - first) / 4);
        // Without this, a remainder of less than one rectangle would loop for ever.
        if (quads <= 0)
            break;
        // The indices start at 0 for each piece, so the pointer is moved instead, by the set's
        // place in its buffer plus the vertices already drawn.
        GLEntryTable::glVertexAttribPointer(GLuint(attribute), 4, GL_UNSIGNED_BYTE, GL_FALSE, 4,
                                            reinterpret_cast<const void*>((uintptr_t(e.first) + uintptr_t(first)) * 4));
        glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_INT, nullptr);
        // Counted per piece, so a long range can be held back between its pieces.
        throttle.Drawn(quads);
        m_drawn += quads;
        first += quads * 4;
    }
}
