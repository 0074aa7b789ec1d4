/*
 * Checks how a string moves between its 20-byte inline buffer and separate storage, and that
 * assigning, appending, copying, formatting and trimming keep the text right across that move.
 * Comparing data with buffer tells which of the two is in use.
 */
#include "base/small_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SmallString, ReserveKeepsInlineBufferBelowTwentyBytes)
{
    LRV_String s;
    EXPECT_EQ(s.capacity, 20);
    EXPECT_EQ(s.data, s.buffer);
    // 19 characters and the terminator just fill the 20 bytes; one more has to move to storage of
    // 32.
    s.Reserve(19);
    EXPECT_EQ(s.capacity, 20);
    EXPECT_EQ(s.data, s.buffer);

    s.Assign("abc");
    s.Reserve(20);
    EXPECT_EQ(s.capacity, 32);
    EXPECT_NE(s.data, s.buffer);
    EXPECT_EQ(s.View(), "abc");
    s.Reserve(40);
    EXPECT_EQ(s.capacity, 64);
    EXPECT_EQ(s.View(), "abc");
    s.Reserve(10); // never shrinks
    EXPECT_EQ(s.capacity, 64);

    s.Reserve(0x7FFFFFFF); // no storage can hold that: the string is emptied
    EXPECT_EQ(s.capacity, 20);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.data, s.buffer);

    s.Assign("abc");
    s.Clear();
    EXPECT_EQ(s.capacity, 20);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.buffer[0], 0);
}

TEST(SmallString, AssignFromOwnTextKeepsTheTail)
{
    LRV_String s("hello world, a long text");
    ASSERT_NE(s.data, s.buffer);
    // The source lies inside the string's own storage, so the copy overlaps and the old text must
    // not be cleared first.
    s.Assign(s.data + 6);
    EXPECT_EQ(s.View(), "world, a long text");
    s.AssignN(s.data + 7, 3);
    EXPECT_EQ(s.View(), "a l");
    s.Assign(s.data);
    EXPECT_EQ(s.View(), "a l");

    LRV_String t("short one");
    t.Assign(t.data + 6);
    EXPECT_EQ(t.View(), "one");
}

TEST(SmallString, AssignAppendAndCopy)
{
    LRV_String s;
    s.AssignN("abcdef", 3);
    EXPECT_EQ(s.View(), "abc");
    // The count is an upper limit: copying ends at the terminator after two characters.
    s.AssignN("ab", 10);
    EXPECT_EQ(s.View(), "ab");
    s.AssignN("ab", 0);
    EXPECT_EQ(s.length, 0);
    s.Assign("x");
    s.Assign(nullptr);
    EXPECT_EQ(s.length, 0);

    s.Assign("glGen");
    s.Append("Buffers");
    s.AppendInt(-12);
    EXPECT_EQ(s.View(), "glGenBuffers-12");
    EXPECT_STREQ(s.CStr(), "glGenBuffers-12");

    // Growing past the inline buffer, and appending the string to itself.
    s.Append(s.CStr());
    // The source was in the inline buffer being outgrown. Twice 15 characters and the terminator
    // need 31 bytes, hence 32.
    EXPECT_EQ(s.View(), "glGenBuffers-12glGenBuffers-12");
    EXPECT_EQ(s.capacity, 32);

    LRV_String copy(s);
    EXPECT_EQ(copy.View(), s.View());
    EXPECT_NE(copy.data, s.data);
    LRV_String small("tiny");
    LRV_String smallCopy(small);
    // A copy of an inline string must point to its own buffer, not to that of the source.
    EXPECT_EQ(smallCopy.data, smallCopy.buffer);
    smallCopy = copy;
    EXPECT_EQ(smallCopy.View(), s.View());
}

TEST(SmallString, PrintfAndTrim)
{
    LRV_String s;
    s.Printf("%s=%d", "size", 40);
    EXPECT_EQ(s.View(), "size=40");
    s.Printf("%s", std::string(400, 'z').c_str());
    // Printf cuts its result to 255 characters.
    EXPECT_EQ(s.length, 255);

    struct Case {
        const char* in;
        const char* out;
    };
    // The last row has bytes above 127, which are negative where char is signed and must not count
    // as blanks.
    const Case cases[] = {{"  ab  ", "ab"}, {"    ", ""}, {"\t\na b\r", "a b"}, {"\xC3\xA9", "\xC3\xA9"}};
    for (const Case& c : cases) {
        s.Assign(c.in);
        s.Trim();
        EXPECT_EQ(s.View(), c.out) << c.in;
    }
}

} // namespace
