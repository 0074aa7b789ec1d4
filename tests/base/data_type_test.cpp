/*
 * Pins down how values of different types are turned to text, read back, copied and boxed through
 * their type descriptors. TypeOf fetches the static descriptor of a type, and the ToText and
 * FromText helpers wrap its calls so that a case fits on one line. The later tests cover bit sets
 * laid over an int, the identity of descriptors, and a store that holds one box per type and uses
 * the same descriptors to tell them apart.
 */
#include "base/data_type.h"
#include "base/file_path.h"
#include "base/meta_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

template <typename T>
const DataTypeInfo* TypeOf()
{
    // Hands out the address of a static object, so two descriptors can be compared as pointers.
    return &DataType<T>::DataTypeInfo;
}

template <typename T>
std::string ToText(const T& v)
{
    // The old content shows that a conversion replaces the string and does not append to it.
    std::string s = "stale";
    EXPECT_TRUE(TypeOf<T>()->ToText(&v, &s));
    return s;
}

// Reads text into a copy of start; returns the parse result and the value.
template <typename T>
std::pair<bool, T> FromText(const std::string& text, T start, const DataTypeInfo* type = TypeOf<T>())
{
    // Working on a copy of start lets a case show what a failed read leaves behind: the value must
    // equal start again.
    T v = start;
    bool ok = type->FromText(&text, &v);
    return {ok, v};
}

} // namespace

TEST(DataType, ToTextForms)
{
    EXPECT_EQ(ToText(true), "1");
    EXPECT_EQ(ToText(false), "0");
    EXPECT_EQ(ToText(-42), "-42");
    EXPECT_EQ(ToText(0.5f), "0.500000");
    // Alpha is not written, so 128 is lost here; the colour round trip below therefore uses alpha
    // 255, which reading restores.
    EXPECT_EQ(ToText(LRV_RGBA8(255, 0, 10, 128)), "255 0 10");
    EXPECT_EQ(ToText(LRV_Vec2i(3, -4)), "3 -4");
    EXPECT_EQ(ToText(std::string("a b")), "a b");
    EXPECT_EQ(ToText(1e20f), "100000002004087734272.000000"); // no length limit
}

TEST(DataType, TextRoundTrips)
{
    // The value other must differ from value, or a FromText that reports success without writing
    // would pass. A failed ASSERT leaves just this lambda, so the remaining round trips still run.
    auto roundTrip = [](auto value, auto other) {
        using T = decltype(value);
        std::string text;
        ASSERT_TRUE(TypeOf<T>()->ToText(&value, &text));
        T back = other;
        ASSERT_TRUE(TypeOf<T>()->FromText(&text, &back)) << text;
        EXPECT_EQ(back, value) << text;
    };
    // Written as a subtraction because 2147483648 does not fit an int: its negation would have a
    // wider type, and T would no longer be int.
    roundTrip(-2147483647 - 1, 0);
    roundTrip(123456, 0);
    roundTrip(true, false);
    roundTrip(false, true);
    roundTrip(-1.25f, 0.0f);
    roundTrip(std::string(""), std::string("x"));
    roundTrip(std::string("with \"quotes\" | bar"), std::string());
    roundTrip(LRV_RGBA8(1, 2, 3, 255), LRV_RGBA8(9, 9, 9, 9));
    roundTrip(LRV_Vec2i(-5, 7), LRV_Vec2i(0, 0));
}

TEST(DataType, FromTextCases)
{
    // A single number fills both parts, and numbers beyond the second are ignored.
    EXPECT_EQ(FromText(std::string("7"), LRV_Vec2i(1, 1)), std::make_pair(true, LRV_Vec2i(7, 7)));
    EXPECT_EQ(FromText(std::string("1 2 3"), LRV_Vec2i()), std::make_pair(true, LRV_Vec2i(1, 2)));
    EXPECT_EQ(FromText(std::string("x"), LRV_Vec2i(1, 1)), std::make_pair(false, LRV_Vec2i(1, 1)));
    // Alpha goes from 7 to 255: reading a colour makes it opaque and does not keep the old alpha.
    EXPECT_EQ(FromText(std::string("10 20 30"), LRV_RGBA8(0, 0, 0, 7)),
              std::make_pair(true, LRV_RGBA8(10, 20, 30, 255)));
    EXPECT_EQ(FromText(std::string("0x10"), 0), std::make_pair(true, 16));
    EXPECT_EQ(FromText(std::string(""), 5), std::make_pair(false, 5));
    EXPECT_EQ(FromText(std::string("1.5"), 5), std::make_pair(false, 5));
    // A bool is read as a number, so the word "true" is refused while 2 counts as true.
    EXPECT_EQ(FromText(std::string("true"), false), std::make_pair(false, false));
    EXPECT_EQ(FromText(std::string("2"), false), std::make_pair(true, true));
    EXPECT_EQ(FromText(std::string("x"), 2.0f), std::make_pair(false, 2.0f));
}

// A slider edits a float and publishes "%f" text; bound to a whole-number
// setting, its value must still arrive. A fraction, a number beyond 32 bits
// and text after the number do not.
TEST(DataType, IntTakesAWholeNumberWrittenWithDecimals)
{
    // Hex may use all 32 bits, so 0xffffffff reads as -1, while decimal 2147483648 is refused.
    // 4294967306 is 2^32 + 10 and would turn into 10 if the upper bits were just dropped. Refused
    // texts leave the starting 5.
    const struct {
        const char* text;
        bool read;
        int value;
    } cases[] = {
        {"7.000000", true, 7},   {"-3.0", true, -3},         {"1e2", true, 100},     {"+12", true, 12},
        {"0xffffffff", true, -1}, {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
        {"2147483647.0", true, INT32_MAX},
        {"7.5", false, 5},       {"4294967306", false, 5},   {"2147483648", false, 5}, {"1e10", false, 5},
        {"7 abc", false, 5},     {"7\xc3\xb6", false, 5},     {"", false, 5},        {"abc", false, 5},
        {"- ", false, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromText(std::string(c.text), 5), std::make_pair(c.read, c.value)) << c.text;
}

TEST(DataType, BitSetDescribesOneBitOfAnIntWord)
{
    const DataTypeInfo* bit4 = TypeOf<BitSet32<0x4>>();
    struct Case {
        const char* text;
        int start;
        bool ok;
        int result;
    };
    // The number is tested for nonzero and not masked: 0x10 shares no bit with 0x4, yet 0x3
    // becomes 0x7. Zero clears just the mask bit, so 0x7 becomes 0x3. Text without a number leaves
    // the word alone.
    const Case cases[] = {
        {"0x10", 0x3, true, 0x7}, // any nonzero value sets the mask bit
        {"1", 0x4, true, 0x4},
        {"-1", 0x0, true, 0x4},
        {"0", 0x7, true, 0x3},
        {" 0 ", 0x4, true, 0x0},
        {"", 0x4, false, 0x4},
        {"on", 0x4, false, 0x4},
        {"-", 0x4, false, 0x4},
    };
    for (const Case& c : cases) {
        int word = c.start;
        std::string text = c.text;
        EXPECT_EQ(bit4->FromText(&text, &word), c.ok) << c.text;
        EXPECT_EQ(word, c.result) << c.text;
    }

    std::string s;
    int word = 0x4;
    ASSERT_TRUE(bit4->ToText(&word, &s));
    EXPECT_EQ(s, "1");
    // The other bits are set here, yet the text is "0", because only the mask bit counts.
    word = 0x3;
    ASSERT_TRUE(bit4->ToText(&word, &s));
    EXPECT_EQ(s, "0");

    int copy = 0;
    word = 0x1234;
    bit4->Copy(&word, &copy);
    EXPECT_EQ(copy, 0x1234); // the whole word

    int flags = 0xF0;
    // The second argument is the mask, the third the new bits: 0xF0 keeps 0xC0 outside 0x3C and
    // takes 0x0C from 0x0F, which gives 0xCC.
    SetFlagBits(&flags, 0x3C, 0x0F);
    EXPECT_EQ(flags, 0xCC);
    EXPECT_TRUE(TestFlagBits(0xCC, 0x0C));
    // Every asked bit must be set: 0xCC has 0x04 but neither bit of 0x03.
    EXPECT_FALSE(TestFlagBits(0xCC, 0x03 | 0x04));
}

TEST(DataType, DescriptorIdentityAndFamilies)
{
    EXPECT_EQ(TypeOf<int>()->family, TypeOf<int>());
    EXPECT_EQ(TypeOf<std::vector<FilePath>>()->family, TypeOf<std::vector<FilePath>>());
    EXPECT_EQ(TypeOf<BitSet32<0>>()->family, TypeOf<BitSet32<0>>());
    // Bit sets of different masks have their own descriptors but share the family of BitSet32<0>.
    // Comparing the family tells that a descriptor is a bit set, which is what makes the cast to
    // BitSetDataTypeInfo below valid.
    EXPECT_EQ(TypeOf<BitSet32<0x10000>>()->family, TypeOf<BitSet32<0>>());
    EXPECT_NE(TypeOf<BitSet32<0x1>>(), TypeOf<BitSet32<0x2>>());
    EXPECT_EQ(static_cast<const BitSetDataTypeInfo*>(TypeOf<BitSet32<0x800>>())->mask, 0x800);

    // Copy-only types copy and have no text form.
    using Selection = std::vector<std::pair<LRV_RGBA8, int>>;
    Selection a = {{LRV_RGBA8(1, 2, 3), 4}}, b;
    TypeOf<Selection>()->Copy(&a, &b);
    EXPECT_EQ(b, a);
    std::string text = "1";
    // Both conversions report failure, and the text passed in stays as it was.
    EXPECT_FALSE(TypeOf<Selection>()->ToText(&a, &text));
    EXPECT_FALSE(TypeOf<Selection>()->FromText(&text, &b));
    EXPECT_EQ(text, "1");
}

TEST(MetaDataStore, PutGetTakeErase)
{
    struct Transform {
        float m[4];
        bool operator==(const Transform&) const = default;
    };
    LRV_MetaDataStore store;
    Transform t{};
    EXPECT_FALSE(store.Get(&t));
    store.Put(Transform{{1, 2, 3, 4}});
    // The type is the key, so a second Put of a Transform replaces the first and the count stays
    // at 1.
    store.Put(Transform{{5, 6, 7, 8}});
    EXPECT_EQ(store.boxes.size(), 1u);
    ASSERT_TRUE(store.Get(&t));
    EXPECT_EQ(t, (Transform{{5, 6, 7, 8}}));
    ASSERT_TRUE(store.Get(&t)); // Get keeps the box
    EXPECT_EQ(store.boxes.begin()->second->GetType(), TypeOf<Transform>());

    std::vector<FilePath> files = {FilePath("a/b.vox"), FilePath("c d|e.png")}, got;
    store.Put(files);
    EXPECT_EQ(store.boxes.size(), 2u);
    EXPECT_TRUE(store.Take(&got));
    EXPECT_EQ(got, files);
    // Emptied first, so that the check after the failed Take proves that nothing was written to
    // it.
    got.clear();
    EXPECT_FALSE(store.Take(&got));
    EXPECT_TRUE(got.empty());

    store.Erase<std::vector<FilePath>>(); // none there: ignored
    store.Erase<Transform>();
    EXPECT_FALSE(store.Get(&t));
    EXPECT_TRUE(store.boxes.empty());

    // A value taken from the store's own box can be put back.
    store.Put(std::string("x"));
    std::string s;
    store.Get(&s);
    store.Put(s + "y");
    store.Get(&s);
    EXPECT_EQ(s, "xy");
}
