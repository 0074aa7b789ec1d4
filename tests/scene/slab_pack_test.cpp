// The slab form of packed cells: a volume packed after an edit shares every
// slab but the ones the edit touched with the model packed before it, and
// reads back as the volume; the slabs in which two packs differ are found
// and only they are read back.

#include "scene/model.h"
#include "scene/volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// 300 x 200 x 9 cells: one plane per slab (60000 cells).
QD_Volume Noise(LRV_Vec3i size, unsigned seed)
{
    QD_Volume v(size);
    std::mt19937 rng(seed);
    for (uint8_t& c : v.cells)
        c = (rng() % 3 == 0) ? uint8_t(1 + rng() % 5) : uint8_t(0);
    v.isEmpty = false;
    return v;
}

TEST(SlabPack, AnEditRepacksOnlyTheSlabsItTouched)
{
    const LRV_Vec3i size(300, 200, 9);
    ASSERT_EQ(PackSlabPlanes(size), 1);
    QD_Volume v = Noise(size, 7);
    QD_Model before(size);
    v.PackSlabsInto(before, nullptr, QD_IntBox());
    ASSERT_EQ(before.Slabs().size(), 9u);

    // Cells changed in planes 3 and 4 only.
    v.Set(LRV_Vec3i(10, 20, 3), 77);
    v.Set(LRV_Vec3i(299, 199, 4), 78);
    const QD_IntBox changed(LRV_Vec3i(10, 20, 3), LRV_Vec3i(300, 200, 5));
    QD_Model after(size);
    v.PackSlabsInto(after, &before, changed);
    for (size_t k = 0; k < 9; ++k)
        EXPECT_EQ(after.Slabs()[k] == before.Slabs()[k], k != 3 && k != 4) << "slab " << k;
    EXPECT_FALSE(after.Equals(before));

    // Both read back whole; the difference is the two planes, and reading
    // only them turns the old volume into the new one.
    QD_Volume read;
    after.UnpackTo(read);
    EXPECT_TRUE(read.cells == v.cells);
    QD_Volume old;
    before.UnpackTo(old);
    const QD_IntBox diff = old.SlabDifference(before, after);
    EXPECT_EQ(diff, QD_IntBox(LRV_Vec3i(0, 0, 3), LRV_Vec3i(300, 200, 5)));
    ASSERT_TRUE(old.UnpackSlabs(after, diff));
    EXPECT_TRUE(old.cells == v.cells);

    // A pack of the same cells equals the first one.
    QD_Model again(size);
    read.isEmpty = false;
    read.PackSlabsInto(again, nullptr, QD_IntBox());
    EXPECT_TRUE(again.Equals(after));
}

TEST(SlabPack, SmallPlanesShareSlabsAndOtherFormsReadWhole)
{
    const LRV_Vec3i size(20, 30, 250); // 109 planes per slab: three slabs
    ASSERT_EQ(PackSlabPlanes(size), 109);
    QD_Volume v = Noise(size, 3);
    QD_Model a(size);
    v.PackSlabsInto(a, nullptr, QD_IntBox());
    ASSERT_EQ(a.Slabs().size(), 3u);
    v.Set(LRV_Vec3i(0, 0, 240), 77);
    v.Set(LRV_Vec3i(1, 0, 240), 78);
    QD_Model b(size);
    v.PackSlabsInto(b, &a, QD_IntBox(LRV_Vec3i(0, 0, 240), LRV_Vec3i(2, 1, 241)));
    EXPECT_EQ(a.Slabs()[0], b.Slabs()[0]);
    EXPECT_EQ(a.Slabs()[1], b.Slabs()[1]);
    EXPECT_EQ(v.SlabDifference(a, b), QD_IntBox(LRV_Vec3i(0, 0, 218), LRV_Vec3i(20, 30, 250)));

    // A model in the whole packed form, or of another size, differs everywhere.
    QD_Model whole(size);
    v.PackInto(whole);
    EXPECT_TRUE(whole.Slabs().empty());
    EXPECT_EQ(v.SlabDifference(a, whole), QD_IntBox(LRV_Vec3i(0, 0, 0), size));
    QD_Volume other = Noise(LRV_Vec3i(20, 30, 249), 3);
    EXPECT_FALSE(other.UnpackSlabs(a, QD_IntBox(LRV_Vec3i(0, 0, 0), size)));

    // An empty volume packs to no slabs.
    QD_Volume empty(size);
    empty.isEmpty = true;
    QD_Model e(size);
    empty.PackSlabsInto(e, &a, QD_IntBox());
    EXPECT_TRUE(e.Slabs().empty());
    QD_Volume read = Noise(size, 1);
    e.UnpackTo(read);
    EXPECT_TRUE(std::all_of(read.cells.begin(), read.cells.end(), [](uint8_t c) { return c == 0; }));
}

} // namespace
