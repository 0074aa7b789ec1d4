#include "base/array.h"
#include "base/bit_grid.h"
#include "base/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace {

template <typename T>
std::vector<T> Items(const LRV_Array<T>& a)
{
    return std::vector<T>(a.begin(), a.end());
}

TEST(Array, CapacityGrowsInGranularitySteps)
{
    LRV_Array<int> a;
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.Push(1), 0);
    EXPECT_EQ(a.capacity, 16);
    for (int i = 2; i <= 17; ++i)
        EXPECT_EQ(a.Push(i), i - 1);
    EXPECT_EQ(a.capacity, 32);
    EXPECT_EQ(a.count, 17);

    // Resize down keeps the storage and resets the dropped slots.
    a.Resize(3);
    EXPECT_EQ(a.capacity, 32);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3}));
    for (int i = 3; i < 32; ++i)
        EXPECT_EQ(a.data[i], 0) << i;
    a.Resize(5);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 0, 0}));

    LRV_Array<uint32_t> voxels;
    voxels.granularity = 128;
    voxels.Reserve(1);
    EXPECT_EQ(voxels.capacity, 128);
    voxels.Reserve(129);
    EXPECT_EQ(voxels.capacity, 256);
    voxels.Reserve(3); // never shrinks
    EXPECT_EQ(voxels.capacity, 256);
}

TEST(Array, ResizeForOverwriteKeepsElementsAndZeroesTheTail)
{
    LRV_Array<uint32_t> a;
    a.granularity = 128;
    a.Push(7);
    a.Push(8);
    a.ResizeForOverwrite(130); // grows to 256 slots
    EXPECT_EQ(a.count, 130);
    EXPECT_EQ(a.capacity, 256);
    EXPECT_EQ(a.data[0], 7u);
    EXPECT_EQ(a.data[1], 8u);
    for (int i = 130; i < a.capacity; ++i)
        ASSERT_EQ(a.data[i], 0u) << i;
    for (int i = 2; i < 130; ++i)
        a.data[i] = uint32_t(i);
    // Cutting back resets what was dropped, so growing again shows zeros.
    a.Resize(100);
    a.Resize(140);
    EXPECT_EQ(a.data[99], 99u);
    EXPECT_EQ(a.data[100], 0u);
    EXPECT_EQ(a.data[129], 0u);
    // Shrinking through it acts as Resize.
    a.ResizeForOverwrite(1);
    EXPECT_EQ(Items(a), (std::vector<uint32_t>{7}));
    EXPECT_EQ(a.data[1], 0u);

    // Element types that are not plain bytes are constructed as with Resize.
    LRV_Array<std::string> s;
    s.ResizeForOverwrite(3);
    EXPECT_EQ(Items(s), (std::vector<std::string>{"", "", ""}));
}

// A list read whole holds no spare slots; an append after it grows it back to
// the granularity's steps, so edits after a read stay cheap.
TEST(Array, ResizeForOverwriteExactHoldsNoSpareSlots)
{
    struct Case {
        int start, n, capacity, capacityAfterPush;
    };
    const Case cases[] = {
        {0, 1, 1, 128},     // one voxel: one slot, not 128
        {0, 200, 200, 256}, // not rounded up to 256 at the read
        {2, 128, 128, 256}, // grows from a list that holds some already
        {0, 0, 0, 128},     // nothing read, nothing held
    };
    for (const Case& c : cases) {
        LRV_Array<uint32_t> a;
        a.granularity = 128;
        for (int i = 0; i < c.start; ++i)
            a.Push(uint32_t(i + 1));
        if (c.start > 0)
            a.SetCapacity(c.start); // rounds to 128
        a.ResizeForOverwrite(c.n, true);
        EXPECT_EQ(a.count, c.n) << c.n;
        EXPECT_EQ(a.capacity, c.start > 0 ? std::max(c.capacity, 128) : c.capacity) << c.n;
        for (int i = 0; i < c.start && i < c.n; ++i)
            EXPECT_EQ(a.data[i], uint32_t(i + 1)) << c.n;
        a.Push(9);
        EXPECT_EQ(a.capacity, c.capacityAfterPush) << c.n;
        EXPECT_EQ(a.data[c.n], 9u) << c.n;
    }
    // Element types that are not plain bytes are held exactly too.
    LRV_Array<std::string> s;
    s.ResizeForOverwrite(3, true);
    EXPECT_EQ(s.capacity, 3);
    EXPECT_EQ(Items(s), (std::vector<std::string>{"", "", ""}));
}

TEST(Array, SetCapacityRoundsShrinksAndFrees)
{
    LRV_Array<int> a;
    for (int i = 0; i < 40; ++i)
        a.Push(i);
    EXPECT_EQ(a.capacity, 48);
    a.SetCapacity(20);
    EXPECT_EQ(a.capacity, 32);
    EXPECT_EQ(a.count, 32);
    EXPECT_EQ(a[31], 31);
    a.SetCapacity(33);
    EXPECT_EQ(a.capacity, 48);
    EXPECT_EQ(a.count, 32);
    EXPECT_EQ(a[32 + 5], 0); // new storage is zero-filled
    a.SetCapacity(0);
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.granularity, 16);

    a.Push(5);
    a.Free();
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.count, 0);

    // Capacities that overflow int when rounded are refused.
    EXPECT_THROW(a.Reserve(INT_MAX - 3), std::bad_alloc);
    EXPECT_EQ(a.capacity, 0);
}

TEST(Array, ReserveMoreDoublesAndRefusesImpossibleTotals)
{
    LRV_Array<uint8_t> a;
    ReserveMore(a, 1, 4096);
    EXPECT_EQ(a.capacity, 4096);
    a.Resize(4096);
    ReserveMore(a, 1, 4096);
    EXPECT_EQ(a.capacity, 8192); // doubled, not one granularity step
    ReserveMore(a, 10000);
    EXPECT_EQ(a.capacity, 16384); // doubled again covers the total
    ReserveMore(a, 100000);
    EXPECT_EQ(a.capacity, 4096 + 100000); // the total exceeds the doubling
    ReserveMore(a, 5); // room enough: unchanged
    EXPECT_EQ(a.capacity, 4096 + 100000);
    EXPECT_THROW(ReserveMore(a, INT_MAX), std::bad_alloc);
    EXPECT_EQ(a.count, 4096);
}

TEST(Array, RemoveSwapLastAndAssign)
{
    LRV_Array<int> a;
    for (int v : {5, 6, 7})
        a.Push(v);
    EXPECT_FALSE(a.RemoveSwapLast(3));
    EXPECT_FALSE(a.RemoveSwapLast(-1));
    EXPECT_TRUE(a.RemoveSwapLast(0));
    EXPECT_EQ(Items(a), (std::vector<int>{7, 6}));
    EXPECT_EQ(a.data[2], 0);
    EXPECT_TRUE(a.RemoveSwapLast(1));
    EXPECT_TRUE(a.RemoveSwapLast(0));
    EXPECT_FALSE(a.RemoveSwapLast(0));

    LRV_Array<int> b;
    for (int v : {1, 2, 3, 4})
        b.Push(v);
    a.Push(99);
    a.Assign(b);
    EXPECT_EQ(Items(a), Items(b));
    a.Assign(a);
    EXPECT_EQ(Items(a), Items(b));

    LRV_Array<uint8_t> bytes;
    bytes.Push(9);
    bytes.AssignZeros(20);
    EXPECT_EQ(bytes.count, 20);
    EXPECT_EQ(bytes.capacity, 32);
    EXPECT_EQ(Items(bytes), std::vector<uint8_t>(20, 0));
}

TEST(Array, PushOfOwnElementSurvivesGrowth)
{
    LRV_Array<std::string> a;
    for (int i = 0; i < 16; ++i)
        a.Push("element " + std::to_string(i));
    ASSERT_EQ(a.count, a.capacity);
    a.Push(a[3]); // reallocates while the argument lives in the old storage
    EXPECT_EQ(a[16], "element 3");
}

struct Transform {
    int rotation = 1; // identity by default
    int offset[3] = {0, 0, 0};
};

TEST(Array, ClassAndArrayElementsResetToTheirDefault)
{
    LRV_Array<Transform> t;
    Transform moved;
    moved.rotation = 9;
    moved.offset[1] = 4;
    t.Push(moved);
    t.Push(moved);
    EXPECT_EQ(t[5].rotation, 1); // spare slots are default-constructed
    t.RemoveSwapLast(1);
    EXPECT_EQ(t.data[1].rotation, 1);
    EXPECT_EQ(t.data[1].offset[1], 0);
    t.Resize(0);
    EXPECT_EQ(t.data[0].rotation, 1);

    LRV_Array<int[3]> cells;
    const int cell[3] = {1, 2, 3};
    cells.Push(cell);
    cells.Push(cells[0]);
    EXPECT_EQ(cells[1][2], 3);
    cells.RemoveSwapLast(0);
    EXPECT_EQ(cells.count, 1);
    EXPECT_EQ(cells.data[1][0], 0);

    LRV_Array<LRV_Array<int>> nested;
    LRV_Array<int> inner;
    inner.Push(4);
    nested.Push(inner);
    nested.Push(inner);
    nested[1].Push(5);
    EXPECT_EQ(nested[0].count, 1);
    EXPECT_EQ(nested[1].count, 2);
    LRV_Array<LRV_Array<int>> copy(nested);
    EXPECT_EQ(copy[1][1], 5);
}

// Arrays with two elements inline, as a model's voxel list: contents must
// survive every crossing between the inline storage and a block, and an
// array's inline elements must never be reached through another array.
using Small = LRV_SmallArray<uint32_t, 2>;

std::vector<uint32_t> Sequence(int n, uint32_t first)
{
    std::vector<uint32_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(first + uint32_t(i));
    return v;
}

void FillWith(LRV_Array<uint32_t>& a, const std::vector<uint32_t>& v)
{
    a.Resize(0);
    for (uint32_t x : v)
        a.Push(x);
}

// Storage as it must be for n elements pushed one at a time: none, inline
// (its data inside the array object) or a block.
void ExpectStorage(const Small& a, int n, const char* what)
{
    const auto* lo = reinterpret_cast<const unsigned char*>(&a);
    const auto* p = reinterpret_cast<const unsigned char*>(a.data);
    const bool inside = a.data != nullptr && p >= lo && p < lo + sizeof(a);
    EXPECT_EQ(a.IsInline(), inside) << what << " n " << n;
    if (n == 0 && a.capacity == 0)
        EXPECT_EQ(a.data, nullptr) << what;
    if (n >= 1 && n <= 2 && a.capacity <= 2) {
        EXPECT_TRUE(inside) << what << " n " << n;
        EXPECT_EQ(a.capacity, 2) << what << " n " << n;
    }
    if (n > 2)
        EXPECT_FALSE(inside) << what << " n " << n;
}

TEST(SmallArray, ElementsLieInsideUntilTheyOutgrowIt)
{
    EXPECT_EQ(sizeof(LRV_Array<uint32_t>), 3 * sizeof(int) + 4 + sizeof(uint32_t*));
    EXPECT_EQ(sizeof(Small), sizeof(LRV_Array<uint32_t>) + 2 * sizeof(uint32_t));
    Small a;
    a.granularity = 128;
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.data, nullptr);
    for (int n = 1; n <= 5; ++n) {
        a.Push(uint32_t(n));
        EXPECT_EQ(Items<uint32_t>(a), Sequence(n, 1)) << n;
        ExpectStorage(a, n, "push");
    }
    EXPECT_EQ(a.capacity, 128);
    // Shrinking the storage brings the elements back inside; Free gives all up.
    a.SetCapacity(2);
    EXPECT_EQ(Items<uint32_t>(a), Sequence(2, 1));
    ExpectStorage(a, 2, "shrunk");
    a.RemoveSwapLast(0);
    EXPECT_EQ(Items<uint32_t>(a), (std::vector<uint32_t>{2}));
    EXPECT_EQ(a.data[1], 0u); // the dropped slot is reset
    a.Free();
    EXPECT_EQ(a.capacity, 0);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.granularity, 128);
}

TEST(SmallArray, GrowAndShrinkAcrossTheInlineStorage)
{
    // From n pushed elements: Resize, SetCapacity, Reserve and
    // ResizeForOverwrite (plain and exact) to m.
    for (int n = 0; n <= 4; ++n) {
        for (int m = 0; m <= 4; ++m) {
            Small a;
            FillWith(a, Sequence(n, 10));
            const bool heldBlock = n > 2;
            std::vector<uint32_t> want = Sequence(std::min(n, m), 10);
            want.resize(size_t(m), 0u);

            Small r(a);
            r.Resize(m);
            EXPECT_EQ(Items<uint32_t>(r), want) << n << " resize " << m;
            // Resize never gives storage up: the larger count decides.
            const int most = std::max(n, m);
            EXPECT_EQ(r.IsInline(), most >= 1 && most <= 2) << n << " resize " << m;

            Small c;
            FillWith(c, Sequence(n, 10));
            c.SetCapacity(m);
            // The count is cut to the new capacity, not to m.
            EXPECT_EQ(Items<uint32_t>(c), Sequence(std::min(n, c.capacity), 10)) << n << " capacity " << m;
            EXPECT_EQ(c.IsInline(), m >= 1 && m <= 2) << n << " capacity " << m;
            EXPECT_EQ(c.capacity, m == 0 ? 0 : m <= 2 ? 2 : 16) << n << " capacity " << m;

            Small v;
            FillWith(v, Sequence(n, 10));
            v.Reserve(m);
            EXPECT_EQ(Items<uint32_t>(v), Sequence(n, 10)) << n << " reserve " << m;
            EXPECT_GE(v.capacity, m);

            for (bool exact : {false, true}) {
                Small o;
                FillWith(o, Sequence(n, 10));
                o.ResizeForOverwrite(m, exact);
                for (int i = n; i < m; ++i)
                    o.data[i] = 99;
                std::vector<uint32_t> over = Sequence(std::min(n, m), 10);
                over.resize(size_t(m), 99u);
                EXPECT_EQ(Items<uint32_t>(o), over) << n << " overwrite " << m << " exact " << exact;
                EXPECT_EQ(o.IsInline(), most >= 1 && most <= 2) << n << " overwrite " << m;
                if (exact && m > 2 && !heldBlock)
                    EXPECT_EQ(o.capacity, m) << n << " overwrite " << m;
                for (int i = m; i < o.capacity; ++i)
                    EXPECT_EQ(o.data[i], 0u) << n << " overwrite " << m << " slot " << i;
            }
        }
    }
}

TEST(SmallArray, MovesSwapsAndCopiesKeepContents)
{
    const int counts[] = {0, 1, 2, 3, 20};
    for (int n : counts) {
        for (int m : counts) {
            const std::vector<uint32_t> x = Sequence(n, 100), y = Sequence(m, 500);
            // Writing to one array afterwards must leave the other as it was.
            auto apart = [n, m](Small& first, Small& second, const char* what) {
                const std::vector<uint32_t> before = Items<uint32_t>(second);
                first.Push(7);
                first.data[0] = 8;
                EXPECT_EQ(Items<uint32_t>(second), before) << what << " " << n << " " << m;
            };

            Small a, b;
            FillWith(a, x);
            FillWith(b, y);
            Small copied(a);
            EXPECT_EQ(Items<uint32_t>(copied), x) << n;
            ExpectStorage(copied, n, "copy");
            apart(copied, a, "copy");

            Small assigned;
            FillWith(assigned, y);
            assigned = a;
            EXPECT_EQ(Items<uint32_t>(assigned), x) << n << " " << m;
            apart(assigned, a, "assign");

            Small from;
            FillWith(from, x);
            const bool block = n > 2;
            const uint32_t* blockData = from.data;
            Small moved(std::move(from));
            EXPECT_EQ(Items<uint32_t>(moved), x) << n;
            EXPECT_EQ(from.Count(), 0) << n;
            EXPECT_EQ(from.data, nullptr) << n;
            EXPECT_EQ(from.capacity, 0) << n;
            ExpectStorage(moved, n, "move");
            if (block)
                EXPECT_EQ(moved.data, blockData) << n; // a block is handed over, not copied
            apart(moved, from, "move");

            Small target;
            FillWith(target, y);
            FillWith(from, x);
            target = std::move(from);
            EXPECT_EQ(Items<uint32_t>(target), x) << n << " " << m;
            EXPECT_EQ(from.Count(), 0);
            EXPECT_EQ(from.data, nullptr);
            ExpectStorage(target, n, "move assign");
            apart(target, from, "move assign");

            FillWith(a, x);
            FillWith(b, y);
            std::swap(a, b);
            EXPECT_EQ(Items<uint32_t>(a), y) << n << " " << m;
            EXPECT_EQ(Items<uint32_t>(b), x) << n << " " << m;
            ExpectStorage(a, m, "swap");
            ExpectStorage(b, n, "swap");
            apart(a, b, "swap");
            apart(b, a, "swap");

            // To and from plain arrays.
            Small fresh;
            FillWith(fresh, x);
            LRV_Array<uint32_t> plain(std::move(fresh));
            EXPECT_EQ(Items(plain), x) << n;
            EXPECT_FALSE(plain.IsInline());
            EXPECT_EQ(fresh.data, nullptr);
            if (n > 0 && n <= 2)
                EXPECT_EQ(plain.capacity, n) << n; // an exact block for elements that were inline
            LRV_Array<uint32_t> other;
            FillWith(other, y);
            a = std::move(other);
            EXPECT_EQ(Items<uint32_t>(a), y) << m;
            EXPECT_EQ(other.data, nullptr);
            a = plain;
            EXPECT_EQ(Items<uint32_t>(a), x) << n;
            ExpectStorage(a, n, "from plain");
            apart(a, b, "from plain");
            Small fromPlain(plain);
            EXPECT_EQ(Items<uint32_t>(fromPlain), x) << n;
            ExpectStorage(fromPlain, n, "from plain");
            LRV_Array<uint32_t> plainCopy(fromPlain);
            EXPECT_EQ(Items(plainCopy), x) << n;
            EXPECT_FALSE(plainCopy.IsInline());

            // Through a reference to the plain array type, as the model's
            // helpers take the list.
            FillWith(a, x);
            FillWith(b, y);
            LRV_Array<uint32_t>& ref = b;
            ref = std::move(a);
            EXPECT_EQ(Items<uint32_t>(b), x) << n << " " << m;
            ExpectStorage(b, n, "through a reference");
            apart(b, a, "through a reference");
        }
    }
}

TEST(BitGrid, BitsByCellAndStrides)
{
    LRV_BitGrid g(3, 4, 5);
    EXPECT_EQ(g.strideX, 1);
    EXPECT_EQ(g.strideY, 3);
    EXPECT_EQ(g.strideZ, 12);
    EXPECT_EQ(g.bits.count, (60 + 7) / 8);
    g.Set(2, 3, 4);
    g.Set(1, 0, 0);
    EXPECT_TRUE(g.Get(2, 3, 4));
    EXPECT_TRUE(g.Get(1, 0, 0));
    EXPECT_FALSE(g.Get(0, 0, 0));
    EXPECT_EQ(g.bits[59 >> 3], 1 << (59 & 7));
    g.Set(2, 3, 4, false);
    EXPECT_FALSE(g.Get(2, 3, 4));
    // Outside the box: reads clear, writes ignored.
    g.Set(3, 0, 0);
    EXPECT_FALSE(g.Get(3, 0, 0));
    EXPECT_FALSE(g.Get(-1, 0, 0));

    LRV_BitGrid empty(-2, 4, 4);
    EXPECT_EQ(empty.sizeX, 0);
    EXPECT_EQ(empty.bits.count, 0);
    EXPECT_FALSE(empty.Get(0, 0, 0));
}

struct Item {
    explicit Item(int v) : value(v), hook(this) {}
    int value;
    LRV_ListNode hook;
};

std::vector<int> Walk(const LRV_ListNode& head)
{
    std::vector<int> out;
    for (const LRV_ListNode* n = head.next; n != &head; n = n->next)
        out.push_back(n->Owner<Item>()->value);
    return out;
}

TEST(ListNode, RingLinkAndUnlink)
{
    LRV_ListNode head(nullptr);
    Item a(1), b(2), c(3);
    EXPECT_FALSE(head.IsLinked());
    a.hook.LinkBefore(&head);
    b.hook.LinkBefore(&head);
    c.hook.LinkAfter(&head);
    EXPECT_EQ(Walk(head), (std::vector<int>{3, 1, 2}));

    a.hook.Unlink();
    EXPECT_EQ(Walk(head), (std::vector<int>{3, 2}));
    EXPECT_EQ(a.hook.next, &a.hook);
    EXPECT_EQ(a.hook.prev, &a.hook);
    a.hook.Unlink(); // safe on an unlinked hook
    EXPECT_EQ(a.hook.owner, &a);

    // Taking the head out leaves the others linked among themselves.
    head.Unlink();
    EXPECT_FALSE(head.IsLinked());
    EXPECT_EQ(b.hook.next, &c.hook);
    EXPECT_EQ(c.hook.next, &b.hook);
    {
        Item d(4);
        d.hook.LinkAfter(&b.hook);
    } // d leaves the ring when it dies
    EXPECT_EQ(b.hook.next, &c.hook);
}

} // namespace
