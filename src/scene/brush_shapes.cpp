/*
 * Selects and fills cells of a voxel volume for the brushes and marks brush footprints in plane
 * masks. The region selections check their seed and then share GrowRegion, which floods outwards
 * through a queue and uses the selection volume itself as the visited set. The fills write to
 * empty cells and return how many they changed, so overlapping mirror images are not counted
 * twice. Box brushes are spanned, clipped to the volume and then mirrored; balls are mirrored
 * before clipping, so that their centre and radius survive.
 */
#include "scene/brush_shapes.h"

#include <algorithm>

#include "base/frustum.h"
#include "scene/volume.h"

namespace {

// In-plane neighbours (du, dv): the first four are 4-connected.
const int kPlane8[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// Face-direction order, then the twelve edge neighbours, then the corners.
const LRV_Vec3i kNeighbours26[26] = {
    {-1, 0, 0},  {1, 0, 0},   {0, -1, 0},  {0, 1, 0},  {0, 0, -1},  {0, 0, 1},  {0, -1, -1},
    {0, 1, -1},  {0, -1, 1},  {0, 1, 1},   {-1, 0, -1}, {-1, 0, 1},  {1, 0, -1}, {1, 0, 1},
    {-1, -1, 0}, {1, -1, 0},  {-1, 1, 0},  {1, 1, 0},  {-1, -1, -1}, {1, -1, -1}, {-1, 1, -1},
    {1, 1, -1},  {-1, -1, 1}, {1, -1, 1},  {-1, 1, 1}, {1, 1, 1}};

// Two faces per axis, negative side first, so face >> 1 is the axis. SelectFaceRegion relies on
// this order.
const LRV_Vec3i kFaceDir[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

// Appends to a region queue, growing its storage geometrically: the queue
// only holds what the region reaches, never one record per cell up front.
void PushCell(LRV_Array<QD_RegionCell>& queue, const LRV_Vec3i& c, int colour)
{
    ReserveMore(queue, 1, 4096);
    QD_RegionCell r;
    r.x = c[0];
    r.y = c[1];
    r.z = c[2];
    r.colour = colour;
    queue.Push(r);
}

// Widens box to the whole size on every spanned axis.
void SpanAxes(QD_IntBox& box, const LRV_Vec3i& size, const LRV_Vec3i& span)
{
    for (int i = 0; i < 3; ++i)
        if (span[i]) {
            box.min[i] = 0;
            box.max[i] = size[i] - 1;
        }
}

// The pieces of a box brush: spanned axes are widened (and not mirrored), the
// box is clipped to size and written back, then split into its mirror images.
// Returns the piece count, 0 when nothing of the box is inside.
int BoxBrushPieces(const LRV_Vec3i& size, QD_IntBox& box, LRV_Vec3i mirror, const LRV_Vec3i& span,
                   QD_IntBox pieces[8])
{
    // Widening comes before clipping, so a box that lies outside on a spanned axis still counts.
    // The mirror is dropped there because the image of a full range is the same range.
    SpanAxes(box, size, span);
    for (int i = 0; i < 3; ++i)
        if (span[i])
            mirror[i] = 0;
    if (!ClipInclusiveBox(size, box))
        return 0;
    return MirrorBoxes(size, mirror, box, pieces);
}

// The empty-front test of face regions: the cell in front of c is outside the
// volume or empty in both volumes.
bool FrontOpen(const QD_Volume& a, const QD_Volume& b, const LRV_Vec3i& front)
{
    if (!a.Contains(front))
        return true;
    return a.Get(front) == 0 && b.Get(front) == 0;
}

// Grows a region from seed (inside vol) in queue order: the seed and then
// every neighbour(c, k), k < n, of a queued cell that lies inside vol, is not
// yet marked and passes accept(p, value) is marked in selection and queued
// with its value. selection has vol's size. Returns the region's cell count.
template <typename Neighbour, typename Accept>
int GrowRegion(const QD_Volume& vol, QD_Volume& selection, LRV_Array<QD_RegionCell>& queue, const LRV_Vec3i& seed,
               uint8_t mark, int n, Neighbour neighbour, Accept accept)
{
    // The seed skips the accept test, so each caller checks it beforehand.
    PushCell(queue, seed, vol.cells[vol.Index(seed)]);
    selection.cells[vol.Index(seed)] = mark;
    for (int i = 0; i < queue.count; ++i) {
        // A copy, since PushCell may move the queue's storage.
        const LRV_Vec3i c(queue.data[i].x, queue.data[i].y, queue.data[i].z);
        for (int k = 0; k < n; ++k) {
            const LRV_Vec3i p = neighbour(c, k);
            if (!vol.Contains(p))
                continue;
            const int idx = vol.Index(p);
            const uint8_t v = vol.cells[idx];
            if (selection.cells[idx] || !accept(p, v))
                continue;
            // Marked when queued, not when visited, so a cell reachable from several neighbours
            // enters the queue once. This needs a nonzero mark.
            selection.cells[idx] = mark;
            PushCell(queue, p, v);
        }
    }
    return queue.count;
}

// The in-plane neighbour k of c on the axes e and g.
LRV_Vec3i PlaneNeighbour(LRV_Vec3i c, int e, int g, int k)
{
    c[e] += kPlane8[k][0];
    c[g] += kPlane8[k][1];
    return c;
}

} // namespace

int QD_Volume::SelectInsideShape(QD_Volume& selection, const LRV_Frustum& shape) const
{
    // Unlike the region selections, this does not resize selection, so it has to arrive with this
    // volume's size.
    selection.Clear();
    const LRV_Vec3f half(0.5f, 0.5f, 0.5f);
    int hits = 0;
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x) {
                if (!At(x, y, z))
                    continue;
                LRV_Vec3f c(float(x) + 0.5f, float(y) + 0.5f, float(z) + 0.5f);
                bool hit = shape.orthographic ? shape.OverlapsBoxOrtho(c, half) : shape.OverlapsBoxPerspective(c, half);
                if (hit) {
                    selection.Set(LRV_Vec3i(x, y, z), 255);
                    ++hits;
                }
            }
    return hits;
}

int QD_Volume::SelectRegion(QD_Volume& selection, LRV_Array<QD_RegionCell>& queue, bool sixConnected,
                            bool sameColour, LRV_Vec3i seed, int mark) const
{
    queue.Resize(0);
    selection.Resize(size);
    selection.Clear();
    if (!Contains(seed) || !cells[Index(seed)])
        return 0;
    // A mark of 0 would leave cells looking unvisited.
    const uint8_t m = uint8_t(mark) ? uint8_t(mark) : uint8_t(255);
    const int origin = cells[Index(seed)];
    // The face neighbours are the first six entries of kNeighbours26, so passing 6 or 26 is all
    // that selects the connectivity.
    return GrowRegion(
        *this, selection, queue, seed, m, sixConnected ? 6 : 26,
        [](const LRV_Vec3i& c, int k) { return c + kNeighbours26[k]; },
        [&](const LRV_Vec3i&, uint8_t v) { return v && !(sameColour && v != origin); });
}

int QD_Volume::SelectFaceRegion(const QD_Volume& other, QD_Volume& selection, LRV_Array<QD_RegionCell>& queue,
                                bool fourConnected, bool sameColour, int face, LRV_Vec3i seed) const
{
    queue.Resize(0);
    selection.Resize(size);
    selection.Clear();
    if (face < 0 || face > 5)
        return 0;
    const LRV_Vec3i d = kFaceDir[face];
    // The in-plane axes follow the face's axis in cyclic order: face 3 points to +y, so the axis
    // is 1, e is 2 and g is 0.
    const int e = ((face >> 1) + 1) % 3, g = ((face >> 1) + 2) % 3;
    if (!Contains(seed) || !cells[Index(seed)])
        return 0;
    const int w = cells[Index(seed)];
    if (!FrontOpen(*this, other, seed + d))
        return 0;
    // Steps change just e and g, so the region stays in the seed's layer and one layer of records
    // is enough.
    queue.Reserve(size[e] * size[g]);
    return GrowRegion(
        *this, selection, queue, seed, 255, fourConnected ? 4 : 8,
        [&](const LRV_Vec3i& c, int k) { return PlaneNeighbour(c, e, g, k); },
        [&](const LRV_Vec3i& p, uint8_t v) { return v && !(sameColour && v != w) && FrontOpen(*this, other, p + d); });
}

int QD_Volume::SelectEmptyPlaneRegion(const QD_Volume& other, QD_Volume& selection, LRV_Array<QD_RegionCell>& queue,
                                      int axis, bool fourConnected, LRV_Vec3i seed) const
{
    queue.Resize(0);
    selection.Resize(size);
    selection.Clear();
    if (axis < 0 || axis > 2)
        return 0;
    const int e = (axis + 1) % 3, g = (axis + 2) % 3;
    // A cell has to be empty in both volumes, so the value GrowRegion passes to accept, which
    // comes from this volume alone, is ignored below.
    auto empty = [&](const LRV_Vec3i& p) { return cells[Index(p)] == 0 && other.Get(p) == 0; };
    if (!Contains(seed) || !empty(seed))
        return 0;
    queue.Reserve(size[e] * size[g]);
    return GrowRegion(
        *this, selection, queue, seed, 255, fourConnected ? 4 : 8,
        [&](const LRV_Vec3i& c, int k) { return PlaneNeighbour(c, e, g, k); },
        [&](const LRV_Vec3i& p, uint8_t) { return empty(p); });
}

int QD_Volume::FillMirrored(LRV_Vec3i point, LRV_Vec3i mirror, int colour)
{
    if (!Contains(point))
        return 0;
    LRV_Vec3i images[8];
    int n = MirrorPoints(size, mirror, point, images);
    int changed = 0;
    // Images can coincide when the point lies on a mirror plane. The first write makes the cell
    // nonzero, so the repeat is not counted; this relies on colour having a nonzero low byte.
    for (int i = 0; i < n; ++i) {
        if (!Contains(images[i]))
            continue;
        uint8_t& c = cells[Index(images[i])];
        if (c == 0) {
            c = uint8_t(colour);
            ++changed;
        }
    }
    return changed;
}

int QD_Volume::FillBoxClipped(QD_IntBox& box, int colour)
{
    if (!ClipInclusiveBox(size, box))
        return 0;
    int changed = 0;
    const uint8_t value = uint8_t(colour);
    for (int z = box.min[2]; z <= box.max[2]; ++z)
        for (int y = box.min[1]; y <= box.max[1]; ++y) {
            uint8_t* row = cells.data() + Index(0, y, z);
            for (int x = box.min[0]; x <= box.max[0]; ++x)
                if (row[x] == 0) {
                    row[x] = value;
                    ++changed;
                }
        }
    return changed;
}

int QD_Volume::FillBox(QD_IntBox& box, LRV_Vec3i mirror, LRV_Vec3i span, int colour)
{
    QD_IntBox pieces[8];
    const int n = BoxBrushPieces(size, box, mirror, span, pieces);
    int changed = 0;
    for (int i = 0; i < n; ++i)
        changed += FillBoxClipped(pieces[i], colour);
    return changed;
}

namespace {

// The ball of the largest half extent of box, cut by the box clipped to size:
// calls fn(x, y, z) for every cell inside it. Spanned axes must already be [0, 0].
template <typename F>
bool ForEachBallCell(const LRV_Vec3i& size, QD_IntBox& box, F fn)
{
    // Centre and radius come from the box before clipping, so a ball over the volume's edge is cut
    // off, not shrunk. For a box of 0 to 3 on each axis the centre is 2 and r is 2: cell 0 has an
    // offset of -1.5, and the corner's 3 * 2.25 = 6.75 exceeds r2 = 4, so the corner is left out.
    float c[3], r = 0.0f;
    for (int i = 0; i < 3; ++i) {
        c[i] = float(box.min[i] + box.max[i] + 1) * 0.5f;
        r = std::max(r, float(box.max[i] + 1) - c[i]);
    }
    if (!ClipInclusiveBox(size, box))
        return false;
    const float r2 = r * r;
    for (int z = box.min[2]; z <= box.max[2]; ++z) {
        float dz = float(z) - c[2] + 0.5f;
        for (int y = box.min[1]; y <= box.max[1]; ++y) {
            float dy = float(y) - c[1] + 0.5f;
            for (int x = box.min[0]; x <= box.max[0]; ++x) {
                float dx = float(x) - c[0] + 0.5f;
                if (dx * dx + dy * dy + dz * dz <= r2)
                    fn(x, y, z);
            }
        }
    }
    return true;
}

} // namespace

int QD_Volume::FillSphere(QD_IntBox& box, int colour)
{
    int changed = 0;
    const uint8_t value = uint8_t(colour);
    ForEachBallCell(size, box, [&](int x, int y, int z) {
        uint8_t& cell = cells[Index(x, y, z)];
        if (cell == 0) {
            cell = value;
            ++changed;
        }
    });
    return changed;
}

int QD_Volume::FillSphereMirrored(const QD_IntBox& box, LRV_Vec3i mirror, LRV_Vec3i span, int colour)
{
    bool anySpan = false;
    for (int i = 0; i < 3; ++i)
        if (span[i]) {
            // A spanned axis is filled from end to end, so mirroring it would repeat the same
            // cells.
            mirror[i] = 0;
            anySpan = true;
        }
    // The box and its mirror images, x fastest, the box's own range first.
    QD_IntBox boxes[8];
    int n = 0;
    for (int k = 0; k <= (mirror[2] ? 1 : 0); ++k)
        for (int j = 0; j <= (mirror[1] ? 1 : 0); ++j)
            for (int i = 0; i <= (mirror[0] ? 1 : 0); ++i) {
                QD_IntBox b = box;
                const int flip[3] = {i, j, k};
                for (int a = 0; a < 3; ++a)
                    if (flip[a]) {
                        // Low and high ends change places: with size 10, 1 to 3 becomes 6 to 8.
                        // The unclipped box is reflected, since a clipped one would give a ball of
                        // another centre and radius.
                        b.min[a] = size[a] - 1 - box.max[a];
                        b.max[a] = size[a] - 1 - box.min[a];
                    }
                boxes[n++] = b;
            }
    int changed = 0;
    for (int i = 0; i < n; ++i) {
        QD_IntBox b = boxes[i];
        if (!anySpan) {
            changed += FillSphere(b, colour);
            continue;
        }
        // Collapsing the spanned axes to cell 0 turns the ball into a disc: there the offset is 0
        // - 0.5 + 0.5 = 0 and adds nothing to the distance. Disc cells are then stretched along
        // the spanned axes.
        for (int a = 0; a < 3; ++a)
            if (span[a])
                b.min[a] = b.max[a] = 0;
        ForEachBallCell(size, b, [&](int x, int y, int z) {
            if (cells[Index(x, y, z)] != 0)
                return;
            QD_IntBox column(LRV_Vec3i(x, y, z), LRV_Vec3i(x, y, z));
            SpanAxes(column, size, span);
            changed += FillBoxClipped(column, colour);
        });
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Plane masks

namespace {

// Each mask cell has four bytes and each row 256 cells, so the mask needs 256 * 256 * 4 = 262144
// bytes, and hi and lo must lie in 0 to 255. Plane 1, hi 2, lo 3 lands at (512 + 3) * 4 + 1 =
// 2061.
inline void SetPlane(uint8_t* mask, int plane, int hi, int lo, uint8_t value)
{
    mask[((hi << 8) | lo) * 4 + plane] = value;
}

// The three axis projections of an inclusive box already clipped to 0..255.
void MarkProjections(uint8_t* mask, const QD_IntBox& b, bool planes[3], uint8_t value)
{
    // For plane p, lo is axis (p + 1) % 3 and hi is axis (p + 2) % 3. MarkDiscInPlaneMask computes
    // h and g by the same rule, so the two must change together.
    if (planes[0])
        for (int z = b.min[2]; z <= b.max[2]; ++z)
            for (int y = b.min[1]; y <= b.max[1]; ++y)
                SetPlane(mask, 0, z, y, value);
    if (planes[1])
        for (int x = b.min[0]; x <= b.max[0]; ++x)
            for (int z = b.min[2]; z <= b.max[2]; ++z)
                SetPlane(mask, 1, x, z, value);
    if (planes[2])
        for (int y = b.min[1]; y <= b.max[1]; ++y)
            for (int x = b.min[0]; x <= b.max[0]; ++x)
                SetPlane(mask, 2, y, x, value);
}

// Volume sizes as far as the 256 x 256 mask can show them.
LRV_Vec3i MaskExtent(const LRV_Vec3i& size)
{
    return LRV_Vec3i(std::min(size[0], 256), std::min(size[1], 256), std::min(size[2], 256));
}

} // namespace

void MarkBoxInPlaneMasks(LRV_Vec3i size, uint8_t* mask, QD_IntBox& box, LRV_Vec3i mirror, LRV_Vec3i span, int value)
{
    // Limited before clipping so that no coordinate of a clipped box passes 255, the bound
    // SetPlane needs.
    size = MaskExtent(size);
    QD_IntBox pieces[8];
    const int n = BoxBrushPieces(size, box, mirror, span, pieces);
    bool planes[3] = {true, true, true};
    for (int i = 0; i < n; ++i)
        if (ClipInclusiveBox(size, pieces[i]))
            MarkProjections(mask, pieces[i], planes, uint8_t(value));
}

bool MarkDiscInPlaneMask(uint8_t* mask, LRV_Vec3i size, LRV_Vec3i centre, int axis, int radius, bool even,
                         bool circle, bool includeCentre, LRV_Vec3i mirror, int value)
{
    if (axis < 0 || axis > 2)
        return false;
    size = MaskExtent(size);
    const int h = (axis + 1) % 3, g = (axis + 2) % 3;
    // An even shape has one more cell on the low side: radius 2 covers centre - 3 to centre + 2,
    // six cells, against five for an odd one.
    const int ev = even ? 1 : 0;
    QD_IntBox box(centre, centre);
    box.min[h] = centre[h] - (radius + ev);
    box.max[h] = centre[h] + radius;
    box.min[g] = centre[g] - (radius + ev);
    box.max[g] = centre[g] + radius;
    if (!ClipInclusiveBox(size, box))
        return false;

    // The half cell widens the disc: radius 2 gives 6.25, cut to 6, so offset (2, 1) with 5 is in
    // and (2, 2) with 8 is out.
    const float rr = (float(radius) + 0.5f) * (float(radius) + 0.5f);
    const int rsq = int(rr);
    const uint8_t v = uint8_t(value);
    for (int j = box.min[g]; j <= box.max[g]; ++j)
        for (int k = box.min[h]; k <= box.max[h]; ++k) {
            int du = k - centre[h], dv = j - centre[g];
            // Negative offsets move one towards zero, so -3 to 2 becomes -2 to 2 and the two
            // middle cells both count as 0, which centres the shape between them.
            if (even) {
                if (du < 0)
                    du += 1;
                if (dv < 0)
                    dv += 1;
            }
            du = du < 0 ? -du : du;
            dv = dv < 0 ? -dv : dv;
            bool take;
            if (!circle) {
                take = !(radius > 0 && !includeCentre && std::max(du, dv) < 0.5f);
            } else {
                int r2 = du * du + dv * dv;
                take = radius < 1 || ((includeCentre || r2 >= 1) && r2 <= rsq);
            }
            if (!take)
                continue;
            LRV_Vec3i p;
            p[axis] = centre[axis];
            p[h] = k;
            p[g] = j;
            LRV_Vec3i images[8];
            int n = MirrorPoints(size, mirror, p, images);
            for (int i = n - 1; i >= 0; --i) {
                const LRV_Vec3i& q = images[i];
                // The unsigned cast turns a negative coordinate into a huge one, so one comparison
                // checks both ends.
                if (unsigned(q[g]) < 256u && unsigned(q[h]) < 256u)
                    SetPlane(mask, axis, q[g], q[h], v);
            }
        }

    LRV_Vec3i flags = mirror;
    QD_IntBox pieces[8];
    int n = MirrorBoxes(size, flags, box, pieces);
    bool planes[3] = {true, true, true};
    // The disc is already drawn in its own plane; the other two show its box edge on, one cell
    // thick along axis, and with 255 instead of value.
    planes[axis] = false;
    for (int i = 0; i < n; ++i)
        if (ClipInclusiveBox(size, pieces[i]))
            MarkProjections(mask, pieces[i], planes, 255);
    return true;
}
