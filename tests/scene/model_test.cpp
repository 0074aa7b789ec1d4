/*
 * Checks a voxel model in its three forms: the voxel list, the run-length packed cells, and the
 * render cache of merged face rectangles and edges. PackInto and UnpackTo move cells between a
 * volume and the packed form, and unpacking can start from a voxel list as well. UpdateRenderCache
 * builds faces and, on request, edges from the list, but only while the model's dirty flags are
 * set. The parallel cache pass is compared with itself on one and eight threads and with a serial
 * pass written out here. Code that changes the voxels or reruns the pass must therefore mark the
 * model dirty first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "heap_watch.h"
#include "scene/model.h"
#include "scene/slice_table.h"
#include "scene/volume.h"

#include <omp.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(size_t n, uint8_t v)
{
    // Parentheses choose the count and value constructor; braces would ask for a list of two
    // bytes.
    return Bytes(n, v);
}

// Even positions hold 0 to 96 and odd ones 200 to 206. The ranges do not overlap, so the encoder
// finds no run in this input.
Bytes Distinct(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i % 2 ? 200 + i % 7 : i % 97); // no two neighbours equal
    return b;
}

Bytes Pack(const Bytes& in)
{
    Bytes out;
    PackCells(in.data(), in.data() + in.size(), out);
    return out;
}

Bytes Unpack(const Bytes& packed, size_t n)
{
    // The filler 0xAB makes a cell that the decoder counts but does not write stand out after the
    // cut to the returned length.
    Bytes out(n, 0xAB);
    size_t w = UnpackCells(packed.data(), packed.data() + packed.size(), out.data(), out.size());
    out.resize(w);
    return out;
}

// Builds the record expected for cells that are not a run: a 0, the count less one, then the
// cells. n must be 1 to 256, since the count less one has to fit a byte; 0 would wrap to 255.
Bytes Literal(const Bytes& in, size_t from, size_t n)
{
    Bytes r{0, uint8_t(n - 1)};
    for (size_t i = from; i < from + n; ++i)
        r.push_back(in[i]);
    return r;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes r;
    for (const Bytes& p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

// Each entry is x, y, z, colour. Positions are not checked against the size, which lets a test
// hand over a voxel lying outside.
QD_ShapeModel ModelOf(LRV_Vec3i size, std::initializer_list<std::array<int, 4>> voxels)
{
    QD_ShapeModel m(size);
    for (const auto& v : voxels)
        m.voxels.Push(PackVoxel(v[0], v[1], v[2], v[3]));
    return m;
}

struct Vtx {
    int x, y, z, w;
};

// A cache vertex holds four 16-bit fields, x lowest and w highest. In face vertices w is the
// colour; in edge vertices it is 1.
Vtx Unpack(uint64_t v)
{
    return {int(v & 0xffff), int((v >> 16) & 0xffff), int((v >> 32) & 0xffff), int(v >> 48)};
}

// faceOffsets counts vertices, and a rectangle has four. The entry after k marks the end of
// direction k.
int Rectangles(const QD_ShapeModel& m, int k)
{
    return (m.faceOffsets[k + 1] - m.faceOffsets[k]) / 4;
}

int TotalRectangles(const QD_ShapeModel& m)
{
    return m.faceOffsets[6] / 4;
}

// Edge segments as sorted endpoint pairs, for duplicate and lookup checks.
using Segment = std::tuple<int, int, int, int, int, int>;
// Endpoints are kept in stored order, so two copies of an edge compare equal when both run the
// same way. Testing i + 1 < size() also copes with an empty list, where size() - 1 would wrap
// around.
std::vector<Segment> Segments(const QD_ShapeModel& m)
{
    std::vector<Segment> s;
    for (size_t i = 0; i + 1 < m.EdgeVertices().size(); i += 2) {
        Vtx a = Unpack(m.EdgeVertices()[i]), b = Unpack(m.EdgeVertices()[i + 1]);
        EXPECT_EQ(a.w, 1);
        s.emplace_back(a.x, a.y, a.z, b.x, b.y, b.z);
    }
    return s;
}

} // namespace

TEST(RunLength, EncoderRecords)
{
    const Bytes d300 = Distinct(300);
    const Bytes d3 = Distinct(3);
    // Records have two forms. A first byte L above 0 is a run of L + 1 copies of the second byte;
    // a first byte of 0 starts a literal whose second byte is its length less one. Runs are
    // written from 9 cells up and hold at most 256, so 265 equal cells become 256 + 9, while 257
    // become a full run and a literal of one. With 260 equal cells, the 4 left over share a
    // literal with the 3 that follow, hence length byte 6.
    struct Case {
        const char* name;
        Bytes in, packed;
    } cases[] = {
        {"8 equal", Repeat(8, 5), Cat({{0, 7}, Repeat(8, 5)})},
        {"9 equal", Repeat(9, 5), {8, 5}},
        {"256 equal", Repeat(256, 5), {255, 5}},
        {"257 equal", Repeat(257, 5), {255, 5, 0, 0, 5}},
        {"265 equal", Repeat(265, 5), {255, 5, 8, 5}},
        {"300 distinct", d300, Cat({Literal(d300, 0, 256), Literal(d300, 256, 44)})},
        {"one byte", {42}, {0, 0, 42}},
        {"short runs stay literal", {1, 1, 2, 2, 2, 3}, {0, 5, 1, 1, 2, 2, 2, 3}},
        {"literal then run then literal", Cat({d3, Repeat(12, 9), d3}),
         Cat({Literal(d3, 0, 3), {11, 9}, Literal(d3, 0, 3)})},
        {"run tail of 1..8 joins the next literal", Cat({Repeat(260, 4), d3}),
         Cat({{255, 4}, {0, 6, 4, 4, 4, 4}, d3})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Pack(c.in), c.packed) << c.name;
        EXPECT_EQ(Unpack(c.packed, c.in.size()), c.in) << c.name;
    }
    Bytes none;
    // The return value is packed size over input size; an empty input gives 0 instead of a
    // division by zero.
    EXPECT_EQ(PackCells(none.data(), none.data(), none), 0.0f);
    EXPECT_TRUE(none.empty());
}

TEST(RunLength, EmptyFullVolumePacksToRunRecords)
{
    QD_Volume v(LRV_Vec3i(256, 256, 256));
    QD_Model m(LRV_Vec3i(256, 256, 256));
    v.PackInto(m);
    // 256^3 cells make 65536 runs of 256, at 2 bytes each.
    ASSERT_EQ(m.Packed().size(), 131072u);
    for (size_t i = 0; i < m.Packed().size(); i += 2) {
        ASSERT_EQ(m.Packed()[i], 255);
        ASSERT_EQ(m.Packed()[i + 1], 0);
    }
    Bytes again;
    // Packing the whole cell array in one call must give the same bytes as PackInto.
    EXPECT_FLOAT_EQ(PackCells(v.cells.data(), v.cells.data() + v.cells.size(), again), 131072.0f / 16777216.0f);
    EXPECT_EQ(again, m.Packed());
}

TEST(RunLength, RandomVolumesRoundTrip)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        LRV_Vec3i s(1 + int(rng() % 40), 1 + int(rng() % 40), 1 + int(rng() % 40));
        QD_Volume v(s);
        // Mixed content: solid runs of random lengths, sparse noise, dense noise.
        const int density = int(rng() % 4);
        size_t i = 0;
        while (i < v.cells.size()) {
            // Density 0 allows stretches of up to 600 cells, longer than one run record can hold;
            // the others stay at 12 or fewer, around the shortest run that is written.
            size_t len = 1 + rng() % (density == 0 ? 600 : 12);
            uint8_t c = (density == 3 || rng() % 3 == 0) ? uint8_t(rng() % 4) : uint8_t(0);
            for (size_t k = 0; k < len && i < v.cells.size(); ++k, ++i)
                v.cells[i] = density >= 2 ? uint8_t(rng() % 3) : c;
        }
        QD_Model m(s);
        v.PackInto(m);
        QD_Volume back;
        m.UnpackTo(back);
        // The size is asserted first, because cells can only be compared position by position if
        // both volumes have the same shape.
        ASSERT_EQ(back.size, s);
        ASSERT_EQ(back.cells, v.cells) << "round " << round;
        // The encoder never grows data by more than its literal headers.
        EXPECT_LE(m.Packed().size(), v.cells.size() + 2 * ((v.cells.size() + 255) / 256));
    }
}

// In the first input, header 1 repeats 7 twice, then 0, 1 announces the two literal cells 3 and 4.
// The inputs after it test both limits: the end of the target and the end of the packed bytes.
TEST(RunLength, DecoderAcceptsAnyRunLengthAndStaysInBounds)
{
    // Runs shorter than the encoder writes are still runs.
    EXPECT_EQ(Unpack({1, 7, 0, 1, 3, 4}, 4), (Bytes{7, 7, 3, 4}));
    // A run longer than the target is cut at the target's end.
    EXPECT_EQ(Unpack({255, 9}, 10), Repeat(10, 9));
    // A literal that claims more bytes than follow copies what is there.
    EXPECT_EQ(Unpack({0, 200, 1, 2, 3}, 50), (Bytes{1, 2, 3}));
    // A lone header byte at the end is ignored.
    EXPECT_EQ(Unpack({2, 6, 9}, 50), (Bytes{6, 6, 6}));

    // A model whose packed bytes describe more cells than its size: no write past the volume.
    QD_Model m(LRV_Vec3i(2, 2, 2));
    // These records describe 512 cells for a model of 8.
    m.SetPacked({255, 3, 255, 3});
    QD_Volume v;
    m.UnpackTo(v);
    EXPECT_EQ(v.cells, Repeat(8, 3));
    // Fewer cells than the size: the rest is empty.
    m.SetPacked({2, 5});
    // v still holds eight 3s from the unpack before, so the zeros after the three 5s show that the
    // target is cleared first.
    m.UnpackTo(v);
    EXPECT_EQ(v.cells, (Bytes{5, 5, 5, 0, 0, 0, 0, 0}));
}

TEST(RunLength, PackIntoRepacksStaleBytesAndReleasesEmptyVolumes)
{
    QD_Volume v(LRV_Vec3i(4, 4, 4));
    v.cells[5] = 9;
    QD_Model m(LRV_Vec3i(4, 4, 4));
    v.PackInto(m);
    // A copy, since the next PackInto replaces the model's bytes.
    const Bytes first = m.Packed();

    // The volume changes: the model must follow, not keep the old cells.
    v.cells[6] = 2;
    v.PackInto(m);
    EXPECT_NE(m.Packed(), first);
    QD_Volume back;
    m.UnpackTo(back);
    EXPECT_EQ(back.cells, v.cells);

    // A voxel list left in the model would shadow the packed cells.
    m.voxels.Push(PackVoxel(0, 0, 0, 1));
    v.PackInto(m);
    EXPECT_EQ(m.voxels.count, 0);
    m.UnpackTo(back);
    EXPECT_EQ(back.cells, v.cells);

    // The flag is set by hand while cells 5 and 6 are still filled. PackInto goes by the flag, not
    // the cells, so whoever fills cells must keep it correct.
    v.isEmpty = true;
    v.PackInto(m);
    EXPECT_TRUE(m.Packed().empty());
    // A capacity of 0 shows that the memory is given back, not merely marked unused.
    EXPECT_EQ(m.Packed().capacity(), 0u);
    m.UnpackTo(back);
    EXPECT_EQ(std::count(back.cells.begin(), back.cells.end(), 0), 64);
}

TEST(Model, UnpackFromVoxelsReleasesTheList)
{
    QD_Model m(LRV_Vec3i(3, 2, 1));
    m.voxels.Push(PackVoxel(2, 1, 0, 7));
    m.voxels.Push(PackVoxel(0, 0, 0, 4));
    QD_Volume v;
    m.UnpackTo(v);
    EXPECT_EQ(v.size, LRV_Vec3i(3, 2, 1));
    // Cells lie with x fastest, then y, then z: voxel (2, 1, 0) in a 3 x 2 x 1 model is cell 2 + 3
    // * 1 = 5.
    EXPECT_EQ(v.cells, (Bytes{4, 0, 0, 0, 0, 7}));
    EXPECT_EQ(m.voxels.count, 0);
    EXPECT_EQ(m.voxels.capacity, 0);

    // Voxels outside the size are dropped, never written.
    LRV_Array<uint32_t> list;
    list.Push(PackVoxel(200, 0, 0, 1));
    list.Push(PackVoxel(1, 1, 1, 2));
    // The volume takes on the size passed in, replacing the 3 x 2 x 1 it had.
    ScatterVoxels(LRV_Vec3i(2, 2, 2), list, v);
    EXPECT_EQ(v.size, LRV_Vec3i(2, 2, 2));
    EXPECT_EQ(v.cells[7], 2);
    EXPECT_EQ(std::count(v.cells.begin(), v.cells.end(), 0), 7);
}

TEST(Model, SizesAreClampedAndModelsCounted)
{
    // Counted relative to this value, as models alive elsewhere would be included.
    const int before = QD_Model::LiveCount();
    {
        // Each side is held to 1..256, so 0 and -4 become 1 and 300 becomes 256. The inner scope
        // destroys both models before the final count.
        QD_Model a(LRV_Vec3i(0, 300, -4));
        EXPECT_EQ(a.size, LRV_Vec3i(1, 256, 1));
        QD_ShapeModel b;
        EXPECT_EQ(b.size, LRV_Vec3i(1, 1, 1));
        // b is a QD_ShapeModel, which counts as a model as well.
        EXPECT_EQ(QD_Model::LiveCount(), before + 2);
        a.Reset(LRV_Vec3i(500, 2, 3));
        EXPECT_EQ(a.size, LRV_Vec3i(256, 2, 3));
    }
    EXPECT_EQ(QD_Model::LiveCount(), before);
}

TEST(Model, FillBoundsCropTrim)
{
    QD_Model m(LRV_Vec3i(2, 2, 2));
    m.Fill(3);
    ASSERT_EQ(m.voxels.count, 8);
    // The fill runs with x fastest, the same order as the cells of a volume.
    EXPECT_EQ(m.voxels.data[0], PackVoxel(0, 0, 0, 3));
    EXPECT_EQ(m.voxels.data[1], PackVoxel(1, 0, 0, 3));
    EXPECT_EQ(m.voxels.data[7], PackVoxel(1, 1, 1, 3));

    // Voxels touching all six faces: Trim changes nothing.
    EXPECT_EQ(m.Trim(), LRV_Vec3i(0, 0, 0));
    EXPECT_EQ(m.size, LRV_Vec3i(2, 2, 2));

    QD_Model s(LRV_Vec3i(10, 10, 10));
    s.voxels.Push(PackVoxel(3, 4, 5, 1));
    s.voxels.Push(PackVoxel(6, 4, 7, 2));
    QD_IntBox b = s.GetBounds();
    EXPECT_EQ(b.MinCorner(), LRV_Vec3i(3, 4, 5));
    // The maximum is exclusive: the largest voxel coordinates, (6, 4, 7), give the corner (7, 5,
    // 8).
    EXPECT_EQ(b.MaxCorner(), LRV_Vec3i(7, 5, 8));
    // Trim returns the corner it subtracts from each voxel, so a caller can shift the model's
    // placement to match. Voxel (6, 4, 7) moves to (3, 0, 2).
    EXPECT_EQ(s.Trim(), LRV_Vec3i(3, 4, 5));
    EXPECT_EQ(s.size, LRV_Vec3i(4, 1, 3));
    EXPECT_EQ(s.voxels.data[1], PackVoxel(3, 0, 2, 2));

    QD_IntBox crop(LRV_Vec3i(1, 0, 0), LRV_Vec3i(4, 1, 2));
    s.CropToBox(crop);
    EXPECT_EQ(s.size, LRV_Vec3i(3, 1, 2));
    EXPECT_EQ(s.voxels.count, 0); // (0,0,0) falls off the low x side, (3,0,2) past z
    QD_Model empty;
    // Without voxels the bounds are inverted, minimum above maximum, so callers need to test for
    // that before using them as a size.
    EXPECT_GT(empty.GetBounds().min[0], empty.GetBounds().max[0]);
}

TEST(Model, TurnsAndRotations)
{
    QD_Model m(LRV_Vec3i(3, 2, 1));
    m.voxels.Push(PackVoxel(2, 0, 0, 5));
    m.TurnAboutAxis(2, 1); // x' = sizeY - 1 - y, y' = x
    EXPECT_EQ(m.size, LRV_Vec3i(2, 3, 1));
    // With sizeY = 2, voxel (2, 0) goes to x' = 2 - 1 - 0 = 1 and y' = 2, and the sizes along x
    // and y change places.
    EXPECT_EQ(m.voxels.data[0], PackVoxel(1, 2, 0, 5));

    QD_Model a(LRV_Vec3i(4, 3, 2)), b(LRV_Vec3i(4, 3, 2));
    a.voxels.Push(PackVoxel(1, 2, 1, 9));
    b.voxels.Push(PackVoxel(1, 2, 1, 9));
    a.TurnAboutAxis(0, -1);
    // One quarter turn backwards equals three forwards, so negative counts have to wrap. Four
    // turns, tried below, change nothing.
    b.TurnAboutAxis(0, 3);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.voxels.data[0], b.voxels.data[0]);
    a.TurnAboutAxis(1, 4);
    EXPECT_EQ(a.voxels.data[0], b.voxels.data[0]);

    // The matrix form agrees with the quarter turn about z.
    QD_Model r(LRV_Vec3i(3, 2, 1));
    r.voxels.Push(PackVoxel(2, 0, 0, 5));
    // Read row by row, this sends x to -y and y to x. The rotated voxel would land at x = 0 with
    // cells down to -1, so the result is shifted by sizeY - 1 to begin at 0, which gives 1.
    const int quarterZ[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    r.Rotate(quarterZ);
    EXPECT_EQ(r.size, LRV_Vec3i(2, 3, 1));
    EXPECT_EQ(r.voxels.data[0], PackVoxel(1, 2, 0, 5));

    QD_Model c(LRV_Vec3i(4, 4, 4));
    c.voxels.Push(PackVoxel(3, 1, 0, 0));
    c.voxels.Push(PackVoxel(1, 1, 1, 0));
    c.voxels.Push(PackVoxel(0, 0, 0, 7));
    // Voxel (3, 1, 0) lies past the new x size of 2 and is dropped. The colour 6 goes only to
    // voxels of colour 0, so 7 stays.
    c.ClipAndColor(LRV_Vec3i(2, 4, 4), 6);
    ASSERT_EQ(c.voxels.count, 2);
    // A set, because clipping may change the order of the remaining voxels.
    std::set<uint32_t> left(c.voxels.data, c.voxels.data + c.voxels.count);
    EXPECT_EQ(left, (std::set<uint32_t>{PackVoxel(1, 1, 1, 6), PackVoxel(0, 0, 0, 7)}));
}

TEST(Model, EqualsComparesPackedSnapshots)
{
    QD_Model a(LRV_Vec3i(2, 2, 2)), b(LRV_Vec3i(2, 2, 2));
    a.SetPacked({7, 1});
    b.SetPacked({7, 1});
    EXPECT_TRUE(a.Equals(b));
    b.SetPacked({7, 2});
    EXPECT_FALSE(a.Equals(b));
    b.SetPacked({7, 1});
    // The packed bytes match again here, so the difference has to come from the size.
    b.size = LRV_Vec3i(2, 2, 1);
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(a.Equals(a));
}

TEST(ShapeModel, CopyKeepsCacheButNotIdOrPackedCells)
{
    QD_ShapeModel m = ModelOf(LRV_Vec3i(4, 4, 4), {{{1, 1, 1, 3}}});
    m.id = 12;
    // Given so that the copy has packed bytes to leave behind; the render cache is built from the
    // voxel list.
    m.SetPacked({1, 2});
    QD_MeshScratch ctx;
    m.UpdateRenderCache(ctx, true);
    QD_ShapeModel c(m);
    EXPECT_EQ(c.id, -1);
    EXPECT_TRUE(c.Packed().empty());
    EXPECT_EQ(c.size, m.size);
    EXPECT_EQ(c.voxels.count, 1);
    EXPECT_EQ(c.faceVertices, m.faceVertices);
    EXPECT_EQ(c.EdgeVertices(), m.EdgeVertices());
    EXPECT_EQ(c.facesDirty, 0);
    EXPECT_EQ(c.faceOffsets[6], 24);
    // The edge list and slice table, held apart from the cache, are the
    // copy's own: the original giving its faces up leaves the copy's whole.
    ASSERT_EQ(m.SliceRects().size(), size_t(SliceCount(m.size)));
    EXPECT_EQ(c.SliceRects(), m.SliceRects());
    // Taken before the faces are dropped, as the model's own table is empty afterwards and could
    // no longer serve for comparison.
    const std::vector<int32_t> slices = m.SliceRects();
    const LRV_NoInitVector<uint64_t> edges = m.EdgeVertices();
    ASSERT_FALSE(edges.empty());
    // Gives up the slice table along with the faces but leaves the edges, which only go with
    // FreeRenderCache.
    m.DropClientFaces();
    EXPECT_TRUE(m.SliceRects().empty());
    EXPECT_EQ(m.EdgeVertices(), edges);
    EXPECT_EQ(c.SliceRects(), slices);
    EXPECT_EQ(c.EdgeVertices(), edges);
    m.FreeRenderCache();
    EXPECT_TRUE(m.EdgeVertices().empty());
    EXPECT_EQ(c.EdgeVertices(), edges);
}

TEST(VisibleFaces, OneVoxel)
{
    QD_ShapeModel m = ModelOf(LRV_Vec3i(3, 3, 3), {{{1, 1, 1, 7}}});
    QD_MeshScratch ctx;
    m.UpdateRenderCache(ctx, true);
    EXPECT_EQ(m.facesDirty, 0);
    EXPECT_EQ(m.edgesDirty, 0);
    ASSERT_EQ(m.faceVertices.size(), 24u);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(m.faceOffsets[k], 4 * k);
    // Direction order -X, +X, -Y, +Y, -Z, +Z: the normal coordinate is 1 or 2.
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 4; ++j) {
            Vtx v = Unpack(m.faceVertices[size_t(4 * k + j)]);
            const int n[3] = {v.x, v.y, v.z};
            // k >> 1 is the axis and k & 1 the side: a voxel at 1 spans 1 to 2, so its negative
            // face lies at 1 and its positive face at 2.
            EXPECT_EQ(n[k >> 1], 1 + (k & 1)) << k;
            EXPECT_EQ(v.w, 7);
        }
    // The -Z face: (P, Q) = (x, y) corners in order (p0,q0), (p1+1,q0), (p1+1,q1+1), (p0,q1+1).
    Vtx c0 = Unpack(m.faceVertices[16]), c1 = Unpack(m.faceVertices[17]), c2 = Unpack(m.faceVertices[18]),
        c3 = Unpack(m.faceVertices[19]);
    EXPECT_EQ(std::tie(c0.x, c0.y, c0.z), std::make_tuple(1, 1, 1));
    EXPECT_EQ(std::tie(c1.x, c1.y, c1.z), std::make_tuple(2, 1, 1));
    EXPECT_EQ(std::tie(c2.x, c2.y, c2.z), std::make_tuple(2, 2, 1));
    EXPECT_EQ(std::tie(c3.x, c3.y, c3.z), std::make_tuple(1, 2, 1));

    std::vector<Segment> segs = Segments(m);
    // A cube has 12 edges. Comparing the list with a set below shows that none is stored twice.
    EXPECT_EQ(segs.size(), 12u);
    EXPECT_EQ(std::set<Segment>(segs.begin(), segs.end()).size(), 12u);

    // Nothing dirty: nothing is rebuilt, even if the voxels changed behind the cache's back.
    m.voxels.Push(PackVoxel(0, 0, 0, 1));
    // Pushing to the list sets no flag, so code that edits voxels directly has to mark the faces
    // and edges dirty itself.
    m.UpdateRenderCache(ctx, true);
    EXPECT_EQ(m.faceVertices.size(), 24u);
}

// A scene of many small models holds their render caches at once: each
// cache is as large as its faces, not as large as the largest model. A
// one-voxel model's cache (24 face vertices, their table of slices) once
// held a table of every slice a 256^3 model could have, 6 KB.
TEST(VisibleFaces, SmallModelsCacheInProportionToTheirFaces)
{
    if (!HeapWatch::Available())
        GTEST_SKIP() << "counting bytes needs the sanitizer's allocator";
    constexpr int kModels = 1000;
    QD_MeshScratch ctx;
    // Run before counting starts, so the memory the shared scratch grows into is not charged to
    // the models.
    ModelOf(LRV_Vec3i(2, 2, 2), {{{0, 0, 0, 1}}}).UpdateRenderCache(ctx, false); // the scratch grown once
    std::vector<QD_ShapeModel> models;
    models.reserve(kModels);
    // Colours run from 1 to 255, avoiding 0, which stands for an empty cell.
    for (int i = 0; i < kModels; ++i)
        models.push_back(ModelOf(LRV_Vec3i(1, 1, 1), {{{0, 0, 0, 1 + i % 255}}}));
    // Created once the models exist, so the peak covers the caches and not the voxel lists.
    HeapWatch watch;
    for (QD_ShapeModel& m : models)
        m.UpdateRenderCache(ctx, false);
    const size_t perModel = watch.PeakBytes() / kModels;
    for (const QD_ShapeModel& m : models) {
        ASSERT_EQ(m.faceOffsets[6], 24);
        // The slice entries add up to the number of rectangles, one for each side of the single
        // voxel.
        ASSERT_EQ(std::accumulate(m.SliceRects().begin(), m.SliceRects().end(), 0), 6);
    }
    // The faces take 192 bytes; the slices 24.
    EXPECT_LE(perModel, 512u);
}

// A model large enough for the pass to run on several threads, faces only:
// the shares past the first must not reach for the edge list that was never
// made (the sanitizers stop the run when they do).
TEST(VisibleFaces, FacesWithoutEdgesOnSeveralThreads)
{
    QD_ShapeModel m(LRV_Vec3i(40, 40, 40));
    m.Fill(3);
    // The thread count is a process-wide setting of this thread's later parallel regions, so it is
    // put back for the tests that follow.
    const int before = omp_get_max_threads();
    omp_set_num_threads(4);
    QD_MeshScratch ctx;
    m.UpdateRenderCache(ctx, false);
    omp_set_num_threads(before);
    // 64000 voxels of one colour merge into a single rectangle per direction.
    EXPECT_EQ(TotalRectangles(m), 6);
    EXPECT_TRUE(m.EdgeVertices().empty());
}

TEST(VisibleFaces, TwoVoxelsMergeOnlyWithTheSameColour)
{
    struct Case {
        int colourB;
        // With equal colours the block shows six rectangles. With different ones the two end faces
        // stay single and the four long sides split in two: 2 + 4 * 2 = 10.
        int rectangles;
    } cases[] = {{4, 6}, {5, 10}};
    for (const Case& c : cases) {
        QD_ShapeModel m = ModelOf(LRV_Vec3i(2, 1, 1), {{{0, 0, 0, 4}}, {{1, 0, 0, c.colourB}}});
        QD_MeshScratch ctx;
        m.UpdateRenderCache(ctx, false);
        EXPECT_EQ(TotalRectangles(m), c.rectangles);
        EXPECT_EQ(Rectangles(m, 0), 1);
        EXPECT_EQ(Rectangles(m, 1), 1);
        EXPECT_EQ(m.edgesDirty, 1); // edges were not asked for
        EXPECT_TRUE(m.EdgeVertices().empty());
        // 10 exposed faces in the visible masks.
        int faces = 0;
        // The top byte of a visible entry is the mask of that voxel's exposed faces, one bit per
        // direction.
        for (uint32_t e : ctx.visible)
            faces += __builtin_popcount(e >> 24);
        // The same for both cases: the two touching faces are hidden whatever the colours, leaving
        // 12 - 2.
        EXPECT_EQ(faces, 10);
    }
}

TEST(VisibleFaces, ConcaveCreaseIsDrawnOnce)
{
    QD_ShapeModel m = ModelOf(LRV_Vec3i(2, 2, 1), {{{0, 0, 0, 1}}, {{1, 0, 0, 1}}, {{1, 1, 0, 1}}});
    QD_MeshScratch ctx;
    m.UpdateRenderCache(ctx, true);
    std::vector<Segment> segs = Segments(m);
    // The inner corner of the L, where the +Y side of voxel (0,0,0) meets the -X side of (1,1,0).
    // Both voxels touch this line, so each could add it.
    const Segment crease(1, 1, 0, 1, 1, 1);
    EXPECT_EQ(std::count(segs.begin(), segs.end(), crease), 1);
    EXPECT_EQ(std::set<Segment>(segs.begin(), segs.end()).size(), segs.size());
    // No edge inside the flat bottom between (0,0,0) and (1,0,0).
    EXPECT_EQ(std::count(segs.begin(), segs.end(), Segment(1, 0, 0, 1, 1, 0)), 0);
}

TEST(VisibleFaces, RandomModelsCoverEveryExposedFaceOnce)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 20; ++round) {
        LRV_Vec3i s(1 + int(rng() % 9), 1 + int(rng() % 9), 1 + int(rng() % 9));
        QD_ShapeModel m(s);
        QD_Volume v(s);
        for (int i = 0; i < v.CellCount(); ++i)
            if (rng() % 2)
                v.cells[size_t(i)] = uint8_t(1 + rng() % 2);
        v.ToVoxelList(m.voxels);
        QD_MeshScratch ctx;
        m.UpdateRenderCache(ctx, true);

        // Rasterise the rectangles back into unit faces and compare with the grid.
        std::map<std::tuple<int, int, int, int>, int> faces; // (k, x, y, z) -> colour
        for (int k = 0; k < 6; ++k) {
            // n is the axis the face looks along; p and q are the other two in ascending order,
            // the same layout the cache uses for its corners.
            const int n = k >> 1, p = n == 0 ? 1 : 0, q = n == 2 ? 1 : 2;
            for (int i = m.faceOffsets[k]; i < m.faceOffsets[k + 1]; i += 4) {
                // Corners 0 and 2 are opposite, the low and the high one, and so give the whole
                // extent of the rectangle.
                Vtx a = Unpack(m.faceVertices[size_t(i)]), c = Unpack(m.faceVertices[size_t(i + 2)]);
                const int va[3] = {a.x, a.y, a.z}, vc[3] = {c.x, c.y, c.z};
                for (int pp = va[p]; pp < vc[p]; ++pp)
                    for (int qq = va[q]; qq < vc[q]; ++qq) {
                        int cell[3];
                        // A positive face lies one past its cell, so 1 is taken off to get back to
                        // the cell.
                        cell[n] = va[n] - (k & 1);
                        cell[p] = pp;
                        cell[q] = qq;
                        auto key = std::make_tuple(k, cell[0], cell[1], cell[2]);
                        EXPECT_EQ(faces.count(key), 0u) << "face covered twice";
                        faces[key] = a.w;
                    }
            }
        }
        static const int d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        size_t expected = 0;
        for (int z = 0; z < s[2]; ++z)
            for (int y = 0; y < s[1]; ++y)
                for (int x = 0; x < s[0]; ++x) {
                    uint8_t c = v.Get(LRV_Vec3i(x, y, z));
                    if (!c)
                        continue;
                    // Reading outside the volume gives 0, so faces on the outer boundary count as
                    // exposed.
                    for (int k = 0; k < 6; ++k)
                        if (!v.Get(LRV_Vec3i(x + d[k][0], y + d[k][1], z + d[k][2]))) {
                            ++expected;
                            auto it = faces.find(std::make_tuple(k, x, y, z));
                            ASSERT_NE(it, faces.end());
                            EXPECT_EQ(it->second, c);
                        }
                }
        // Each expected face was found above, so equal totals also rule out faces the cache should
        // not hold.
        EXPECT_EQ(faces.size(), expected);
        std::vector<Segment> segs = Segments(m);
        EXPECT_EQ(std::set<Segment>(segs.begin(), segs.end()).size(), segs.size()) << "edge drawn twice";
    }
}

TEST(VisibleFaces, EmptyModelAndOutOfRangeVoxels)
{
    QD_ShapeModel m(LRV_Vec3i(4, 4, 4));
    // Stale faces from an earlier build, which the update of an empty model has to clear.
    m.faceVertices.assign(8, 1);
    m.faceOffsets[6] = 8;
    QD_MeshScratch ctx;
    m.UpdateRenderCache(ctx, false);
    EXPECT_TRUE(m.faceVertices.empty());
    EXPECT_EQ(m.faceOffsets[6], 0);
    EXPECT_EQ(m.facesDirty, 0);
    // Cleared although edges were not asked for: with no voxels there are none to build. In a
    // model with voxels the flag stays set.
    EXPECT_EQ(m.edgesDirty, 0);

    // A voxel beyond the size (from a careless caller) is ignored, not written outside the grid.
    QD_ShapeModel o = ModelOf(LRV_Vec3i(2, 2, 2), {{{200, 1, 1, 3}}, {{1, 1, 1, 3}}});
    // Only the voxel at (1, 1, 1) is left, and it shows six rectangles.
    o.UpdateRenderCache(ctx, true);
    EXPECT_EQ(TotalRectangles(o), 6);
}

// ---------------------------------------------------------------------------
// The parallel pass against a plain serial one, and against itself on 1 and 8
// threads.

namespace {

// Solid fills the box and gives large rectangles, Shell is a hollow ball with curved surfaces, and
// Noise fills about half the cells at random, which yields many small faces and creases.
enum class Shape { Solid, Shell, Noise };

// A model of the shape filling its size, its voxel list in shuffled order.
QD_ShapeModel ShapeOf(Shape shape, LRV_Vec3i s, uint32_t seed)
{
    std::mt19937 rng(seed);
    QD_ShapeModel m(s);
    const float c[3] = {s[0] * 0.5f, s[1] * 0.5f, s[2] * 0.5f};
    // The ball is sized by the shortest side: for 48 cells the radii are 23 and 20, leaving it one
    // cell clear of the box.
    const float outer = std::min({c[0], c[1], c[2]}) - 1.0f, inner = outer - 3.0f;
    for (int z = 0; z < s[2]; ++z)
        for (int y = 0; y < s[1]; ++y)
            for (int x = 0; x < s[0]; ++x) {
                int colour = 0;
                const float dx = x + 0.5f - c[0], dy = y + 0.5f - c[1], dz = z + 0.5f - c[2];
                const float d2 = dx * dx + dy * dy + dz * dz;
                switch (shape) {
                case Shape::Solid:
                    // Colours change every 16 cells, so merging has to stop at borders inside a
                    // flat side as well as at its rim.
                    colour = 1 + (x / 16 + y / 16 + z / 16) % 4;
                    break;
                case Shape::Shell:
                    colour = d2 <= outer * outer && d2 >= inner * inner ? 1 + (z / 8) % 8 : 0;
                    break;
                case Shape::Noise:
                    colour = rng() % 2 ? int(1 + rng() % 3) : 0;
                    break;
                }
                if (colour)
                    m.voxels.Push(PackVoxel(x, y, z, colour));
            }
    // List order and grid order now differ, so a pass that emitted edges in grid order would fail
    // the ordered comparison.
    std::shuffle(m.voxels.begin(), m.voxels.end(), rng);
    return m;
}

// The pass as a plain serial loop over the voxel list: masks from the six
// neighbours, edges along x, y, z, rectangles per direction grown from each
// visible voxel in list order.
struct Reference {
    // Two vertices per edge, kept in the order found, because the cache is expected to list them
    // in that order.
    std::vector<uint64_t> edges;
    std::vector<std::vector<uint64_t>> rectangles; // per direction: sorted quads packed as their first and third corner
};

Reference ReferencePass(const QD_ShapeModel& m)
{
    const LRV_Vec3i s = m.size;
    QD_Volume colours(s), masks(s);
    for (uint32_t v : m.voxels)
        colours.Set(LRV_Vec3i(VoxelX(v), VoxelY(v), VoxelZ(v)), uint8_t(VoxelColour(v)));
    static const int d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    std::vector<LRV_Vec3i> visible;
    for (uint32_t v : m.voxels) {
        LRV_Vec3i p(VoxelX(v), VoxelY(v), VoxelZ(v));
        int mask = 0;
        // Bit k is set when the neighbour in direction k is empty or outside the volume. Voxels
        // with no bit set are enclosed and take no further part.
        for (int k = 0; k < 6; ++k)
            if (!colours.Get(p + LRV_Vec3i(d[k][0], d[k][1], d[k][2])))
                mask |= 1 << k;
        if (mask) {
            masks.Set(p, uint8_t(mask));
            visible.push_back(p);
        }
    }
    Reference r;
    for (int a = 0; a < 3; ++a) {
        // u and w are the two axes across the edge; the four sign pairs su, sw are the voxel's
        // four edges along a.
        const int u = a == 0 ? 1 : 0, w = a == 2 ? 1 : 2;
        for (const LRV_Vec3i& p : visible) {
            const int mask = masks.Get(p);
            for (int su : {1, -1})
                for (int sw : {1, -1}) {
                    const bool fu = mask & (1 << (2 * u + (su > 0))), fw = mask & (1 << (2 * w + (sw > 0)));
                    LRV_Vec3i diag = p;
                    diag[u] += su;
                    diag[w] += sw;
                    const bool filled = colours.Get(diag) != 0;
                    // Decides which voxel adds an edge shared by several. On the su > 0 side it is
                    // added for two open faces, or for one open face with the diagonal cell
                    // filled, a crease. On the other side it needs two open faces and an empty
                    // diagonal. With three of the four cells around an edge filled, the two voxels
                    // beside the gap both see the crease, and only the one with su > 0 adds it.
                    if (su > 0 ? !((fu && fw) || (fu != fw && filled)) : !(fu && fw && !filled))
                        continue;
                    LRV_Vec3i c = p;
                    c[u] += su > 0;
                    c[w] += sw > 0;
                    r.edges.push_back(PackCacheVertex(c[0], c[1], c[2], 1));
                    // The second endpoint lies one cell further along a, so each edge is a unit
                    // segment running in the positive direction.
                    c[a] += 1;
                    r.edges.push_back(PackCacheVertex(c[0], c[1], c[2], 1));
                }
        }
    }
    r.rectangles.resize(6);
    for (int k = 0; k < 6; ++k) {
        const int n = k >> 1, pa = n == 0 ? 1 : 0, qa = n == 2 ? 1 : 2;
        // Reads the masks as they stand now. Faces already covered have lost their bit and no
        // longer match, and cells outside the volume have mask 0, which stops growth at the
        // border.
        auto matches = [&](LRV_Vec3i c, int g) { return (masks.Get(c) & (1 << k)) && colours.Get(c) == g; };
        for (const LRV_Vec3i& seed : visible) {
            // An earlier rectangle may have covered this face, since the seeds are taken in list
            // order.
            if (!(masks.Get(seed) & (1 << k)))
                continue;
            const int g = colours.Get(seed);
            auto at = [&](int p, int q) {
                LRV_Vec3i c = seed;
                c[pa] = p;
                c[qa] = q;
                return c;
            };
            int p0 = seed[pa], p1 = seed[pa], q0 = seed[qa], q1 = seed[qa];
            // Growth goes along p first and then along q by whole rows. The order is part of the
            // result: growing q first would split an L-shaped area differently.
            while (matches(at(p1 + 1, q0), g))
                ++p1;
            while (matches(at(p0 - 1, q0), g))
                --p0;
            auto row = [&](int q) {
                for (int p = p0; p <= p1; ++p)
                    if (!matches(at(p, q), g))
                        return false;
                return true;
            };
            while (row(q1 + 1))
                ++q1;
            while (row(q0 - 1))
                --q0;
            for (int q = q0; q <= q1; ++q)
                for (int p = p0; p <= p1; ++p) {
                    LRV_Vec3i c = at(p, q);
                    // Only bit k is cleared, so the voxel's other faces stay available to later
                    // directions.
                    masks.Set(c, uint8_t(masks.Get(c) & ~(1 << k)));
                }
            LRV_Vec3i lo = at(p0, q0), hi = at(p1 + 1, q1 + 1);
            // Both corners lie in the plane of the face, which for a positive direction is one
            // past the cell.
            lo[n] = hi[n] = seed[n] + (k & 1);
            // The shift binds tighter than the ^, so only the high corner is shifted. The value
            // serves as a comparison key; the test that compares rectangles has to combine its
            // corners the same way.
            r.rectangles[size_t(k)].push_back(PackCacheVertex(lo[0], lo[1], lo[2], g) ^
                                              PackCacheVertex(hi[0], hi[1], hi[2], g) << 1);
        }
        std::sort(r.rectangles[size_t(k)].begin(), r.rectangles[size_t(k)].end());
    }
    return r;
}

struct PassOutput {
    std::vector<uint64_t> faces, edges;
    std::vector<int32_t> offsets;
    std::vector<uint32_t> visible;
};

// Runs the full pass with a given thread count and returns copies, so that the same model can be
// run again and the results compared.
PassOutput RunPass(QD_ShapeModel& m, int threads)
{
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    // A new scratch for each run, so nothing carries over from the one before.
    QD_MeshScratch ctx;
    // Without this a second run on the same model would find nothing dirty and return the first
    // run's cache.
    m.facesDirty = m.edgesDirty = 1;
    m.UpdateRenderCache(ctx, true);
    omp_set_num_threads(before);
    return {std::vector<uint64_t>(m.faceVertices.begin(), m.faceVertices.end()),
            std::vector<uint64_t>(m.EdgeVertices().begin(), m.EdgeVertices().end()),
            std::vector<int32_t>(m.faceOffsets, m.faceOffsets + 7),
            std::vector<uint32_t>(ctx.visible.begin(), ctx.visible.end())};
}

const struct ShapeCase {
    const char* name;
    Shape shape;
    LRV_Vec3i size;
} kShapeCases[] = {
    {"solid", Shape::Solid, LRV_Vec3i(70, 33, 41)},
    {"shell", Shape::Shell, LRV_Vec3i(48, 48, 48)},
    {"noise", Shape::Noise, LRV_Vec3i(40, 66, 29)},
};

} // namespace

TEST(VisibleFaces, OneAndEightThreadsGiveTheSameBytes)
{
    for (const ShapeCase& c : kShapeCases) {
        SCOPED_TRACE(c.name);
        QD_ShapeModel m = ShapeOf(c.shape, c.size, 5);
        PassOutput one = RunPass(m, 1);
        PassOutput eight = RunPass(m, 8);
        // Two empty results would compare equal, so the test first makes sure there is something
        // to compare.
        ASSERT_FALSE(one.faces.empty());
        EXPECT_EQ(one.offsets, eight.offsets);
        EXPECT_TRUE(one.faces == eight.faces);
        EXPECT_TRUE(one.edges == eight.edges);
        EXPECT_TRUE(one.visible == eight.visible);
    }
}

TEST(VisibleFaces, RectanglesAndEdgesMatchASerialPass)
{
    for (const ShapeCase& c : kShapeCases) {
        SCOPED_TRACE(c.name);
        QD_ShapeModel m = ShapeOf(c.shape, c.size, 9);
        PassOutput out = RunPass(m, 8);
        // Walks the same voxel list as the pass did, and the edges are compared in order, so the
        // list must not be reordered between the two.
        Reference ref = ReferencePass(m);
        // Edges come in the same order; rectangles as the same set per direction.
        EXPECT_TRUE(out.edges == ref.edges) << out.edges.size() << " edge vertices, expected " << ref.edges.size();
        for (int k = 0; k < 6; ++k) {
            std::vector<uint64_t> rects;
            // Vertices 0 and 2 of each rectangle are its low and high corners, combined by the
            // same expression as in ReferencePass. Sorting then removes the order, which may
            // differ.
            for (int i = out.offsets[size_t(k)]; i < out.offsets[size_t(k) + 1]; i += 4)
                rects.push_back(out.faces[size_t(i)] ^ out.faces[size_t(i) + 2] << 1);
            std::sort(rects.begin(), rects.end());
            EXPECT_TRUE(rects == ref.rectangles[size_t(k)]) << "direction " << k << ": " << rects.size()
                                                             << " rectangles, expected " << ref.rectangles[size_t(k)].size();
        }
    }
}
