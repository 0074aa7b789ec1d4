// The console's one argument reader: what each kind of value takes, and the
// message a command refuses its line with when the text is not that value.

#include "editor/command_args.h"
#include "editor/command_bases.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Has no behaviour of its own. It gives the reader a command whose m_refusal receives the message
// and whose m_keyword heads the clamp warnings.
class Probe : public QD_CMD {};

// The value read (or the refusal) for one text.
template <typename T, typename Read>
std::pair<std::string, T> ReadOne(const char* text, Read read)
{
    // A fresh command for each text, so a refusal from one row cannot be mistaken for the next
    // row's.
    Probe cmd;
    cmd.m_keyword = "probe";
    QD_ArgReader in(cmd, text);
    T value{};
    // End runs only after a successful read, so a refused value keeps its own message. It is End
    // that turns unread text into a "left over" refusal.
    const bool ok = read(in, &value) && in.End();
    // The rule every caller relies on: a read fails exactly when a refusal is set. A false return
    // without a message would refuse a line without saying why.
    EXPECT_EQ(ok, cmd.m_refusal.empty()) << (text ? text : "null");
    // The value comes back even with a refusal, because a read may succeed before End objects: "5
    // 6" gives 5 together with "'6' left over".
    return {cmd.m_refusal, value};
}

TEST(ArgReader, WholeNumbers)
{
    // The large rows sit where cutting to 32 bits would give a believable number: 4294967306 is
    // 2^32 + 10 and would become 10, 0x100000020 would become 32. The limit is on bits, not
    // digits, so sixteen hexadecimal digits with leading zeros pass. In octal, 0c37777777777 is
    // 2^32 - 1 and reads as -1, while 0c40000000000 is 2^32 and is refused.
    const struct {
        const char* text;
        int value;
        const char* refusal;
    } cases[] = {
        {"5", 5, ""},
        {"  -5 ", -5, ""},
        {"- 5", -5, ""},
        {"+7", 7, ""},
        {"7.000000", 7, ""},
        {"0x10", 16, ""},
        // Prefixed integers are 32-bit patterns: eight hexadecimal digits
        // read as the lexer reads them, more bits refused, not cut.
        {"0xffffffff", -1, ""},
        {"0x80000000", INT_MIN, ""},
        {"-0x1", -1, ""},
        {"0x0000000000000010", 16, ""},
        {"0c37777777777", -1, ""},
        {"0b11111111111111111111111111111111", -1, ""},
        {"0xFFFFFFFFF", 0, "size 0xFFFFFFFFF does not fit in a 32-bit integer"},
        {"0x100000020", 0, "size 0x100000020 does not fit in a 32-bit integer"},
        {"-0x100000000", 0, "size -0x100000000 does not fit in a 32-bit integer"},
        {"0c40000000000", 0, "size 0c40000000000 does not fit in a 32-bit integer"},
        {"0b100000000000000000000000000000000", 0,
         "size 0b100000000000000000000000000000000 does not fit in a 32-bit integer"},
        {"2147483647", INT_MAX, ""},
        {"-2147483648", INT_MIN, ""},
        {"4294967306", 0, "size 4294967306 does not fit in a 32-bit integer"},
        {"99999999999999999999", 0, "size 99999999999999999999 does not fit in a 32-bit integer"},
        {"2147483648", 0, "size 2147483648 does not fit in a 32-bit integer"},
        {"-4294967301", 0, "size -4294967301 does not fit in a 32-bit integer"},
        {"7.5", 0, "size must be a whole number, not 7.5"},
        {"abc", 0, "size must be a whole number, not 'abc'"},
        {"12abc", 0, "size must be a whole number, not '12abc'"},
        {"", 0, "size is missing"},
        {nullptr, 0, "size is missing"},
        {"5 6", 5, "'6' left over"},
        {"5 \xc3\xb6", 5, "'\xc3\xb6' left over"},
        {"\xc3\xb6 5", 0, "unexpected '\xc3\xb6'"},
    };
    for (const auto& c : cases) {
        const auto [refusal, value] =
            ReadOne<int>(c.text, [](QD_ArgReader& in, int* v) { return in.Int("size", v); });
        EXPECT_EQ(refusal, c.refusal) << (c.text ? c.text : "null");
        // A "left over" row did read its value, so that is compared too. In the other refused rows
        // the value column is only a filler.
        if (refusal.empty() || std::string(c.refusal).find("left over") != std::string::npos) {
            EXPECT_EQ(value, c.value) << (c.text ? c.text : "null");
        }
    }
}

// Both bounds belong to the range: 1 and 256 pass, 0 and 300 are refused. Unlike a colour channel,
// a value outside is not clamped, and the message names the bound it broke.
TEST(ArgReader, RangesRefuseWhatLiesOutside)
{
    const struct {
        const char* text;
        const char* refusal;
    } cases[] = {{"1", ""}, {"256", ""}, {"0", "size 0 is below 1"}, {"-5", "size -5 is below 1"},
                 {"300", "size 300 is above 256"}};
    for (const auto& c : cases) {
        const auto [refusal, value] =
            ReadOne<int>(c.text, [](QD_ArgReader& in, int* v) { return in.Int("size", v, 1, 256); });
        EXPECT_EQ(refusal, c.refusal) << c.text;
    }
}

TEST(ArgReader, Numbers)
{
    // A plain integer may exceed 32 bits here, but a prefixed one may not: 4294967306 is read,
    // 0x10000005A is refused. A C-style suffix, as in 1.5f, makes the text no number.
    const struct {
        const char* text;
        float value;
        const char* refusal;
    } cases[] = {
        {"0.25", 0.25f, ""},
        {"-2", -2.0f, ""},
        {"1e3", 1000.0f, ""},
        {"4294967306", 4294967306.0f, ""}, // read whole, not wrapped
        {"0x10", 16.0f, ""},
        {"0xffffffff", -1.0f, ""}, // as the whole-number reader reads it
        {"-0x80000000", -2147483648.0f, ""},
        {"0x10000005A", 0, "factor 0x10000005A does not fit in a 32-bit integer"},
        {"1e400", 0, "factor 1e400 is out of range"},
        {"abc", 0, "factor must be a number, not 'abc'"},
        {"", 0, "factor is missing"},
        {"1.5f", 0, "factor must be a number, not '1.5f'"},
    };
    for (const auto& c : cases) {
        const auto [refusal, value] =
            ReadOne<float>(c.text, [](QD_ArgReader& in, float* v) { return in.Float("factor", v); });
        EXPECT_EQ(refusal, c.refusal) << c.text;
        if (refusal.empty()) {
            // Exact equality works because both sides round to the same float; 4294967306, for
            // one, becomes 4294967296 on either side.
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ArgReader, Colours)
{
    // One number gives a grey, two leave blue at 0, and alpha is 255 in each accepted form. The #
    // form needs exactly six hexadecimal digits. A channel that fits in an int is clamped to
    // 0..255, but one that does not is refused, under the caller's name for the first number and
    // under the channel's own name for green.
    const struct {
        const char* text;
        LRV_RGBA8 value;
        const char* refusal;
    } cases[] = {
        {"#ff8000", LRV_RGBA8(255, 128, 0, 255), ""},
        {"#102030", LRV_RGBA8(16, 32, 48, 255), ""},
        {"128", LRV_RGBA8(128, 128, 128, 255), ""},
        {"10 20", LRV_RGBA8(10, 20, 0, 255), ""},
        {"10, 20, 30", LRV_RGBA8(10, 20, 30, 255), ""},
        {"0x10 0x20 0x30", LRV_RGBA8(16, 32, 48, 255), ""},
        {"300, -5", LRV_RGBA8(255, 0, 0, 255), ""}, // clamped, and logged
        {"#12", {}, "colour must be #rrggbb or one to three whole numbers, not '#12'"},
        {"#zzzzzz", {}, "colour must be #rrggbb or one to three whole numbers, not '#zzzzzz'"},
        {"#1020304", {}, "colour must be #rrggbb or one to three whole numbers, not '#1020304'"},
        {"# ff8000", {}, "colour must be #rrggbb or one to three whole numbers, not '#'"},
        {"abc", {}, "colour must be #rrggbb or one to three whole numbers, not 'abc'"},
        {"", {}, "colour is missing"},
        {"1 2 3 4", LRV_RGBA8(1, 2, 3, 255), "'4' left over"},
        {"#102030 x", LRV_RGBA8(16, 32, 48, 255), "'x' left over"},
        {"10 4294967296 3", {}, "green 4294967296 does not fit in a 32-bit integer"},
        {"0x1000000FF 0 0", {}, "colour 0x1000000FF does not fit in a 32-bit integer"},
    };
    for (const auto& c : cases) {
        // Clamping prints a warning, so the output is captured around the read alone; this also
        // lets the rows without a clamp prove that they print nothing.
        testing::internal::CaptureStdout();
        const auto [refusal, value] =
            ReadOne<LRV_RGBA8>(c.text, [](QD_ArgReader& in, LRV_RGBA8* v) { return in.Colour("colour", v); });
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(refusal, c.refusal) << c.text;
        if (refusal.empty() || std::string(c.refusal).find("left over") != std::string::npos) {
            EXPECT_EQ(value.ToWord(), c.value.ToWord()) << c.text;
        }
        if (std::string(c.text) == "300, -5")
            EXPECT_EQ(log, "[Warn] probe : red 300 clamped to 255\n[Warn] probe : green -5 clamped to 0\n");
        else
            EXPECT_EQ(log, "") << c.text;
    }
}

TEST(ArgReader, AxisPairs)
{
    // Each number goes to all the letters before it: "x 10 yz 5" gives 10, 5, 5. Empty text is
    // accepted and changes nothing, and one wrong letter refuses its whole group, as in "xq 7".
    const struct {
        const char* text;
        int x, y, z;
        const char* refusal;
    } cases[] = {
        {"x 10 yz 5", 10, 5, 5, ""},
        {"X -3", -3, 9, 9, ""},
        {"", 9, 9, 9, ""},
        {"q 7", 9, 9, 9, "axis must be x, y or z, not 'q'"},
        {"xq 7", 9, 9, 9, "axis must be x, y or z, not 'xq'"},
        {"7 x", 9, 9, 9, "axis must be x, y or z, not '7'"},
        {"x", 9, 9, 9, "x is missing"},
        {"x 99999999999999999999", 9, 9, 9, "x 99999999999999999999 does not fit in a 32-bit integer"},
        {"x 1.5", 9, 9, 9, "x must be a whole number, not 1.5"},
    };
    for (const auto& c : cases) {
        Probe cmd;
        QD_ArgReader in(cmd, c.text);
        // No row assigns 9, so a 9 afterwards means the axis was left alone.
        int v[3] = {9, 9, 9};
        const bool ok = in.AxisInts(v) && in.End();
        EXPECT_EQ(cmd.m_refusal, c.refusal) << c.text;
        EXPECT_EQ(ok, cmd.m_refusal.empty()) << c.text;
        if (ok) {
            EXPECT_EQ((std::tuple(v[0], v[1], v[2])), (std::tuple(c.x, c.y, c.z))) << c.text;
        }
    }
}

TEST(ArgReader, AxisNumbers)
{
    // The first word picks the form. With plain numbers, one fills all three axes and two set z to
    // 0, not to its old value; with letters, unnamed axes keep theirs. In "2 x" the number form
    // has already begun, so x is refused as a bad y.
    const struct {
        const char* text;
        float x, y, z;
        const char* refusal;
    } cases[] = {
        {"2", 2, 2, 2, ""},
        {"2 3", 2, 3, 0, ""},
        {"2 3 4", 2, 3, 4, ""},
        {"y 0.5", 1, 0.5f, 1, ""},
        {"-3", -3, -3, -3, ""},
        {"2 3 4 5", 2, 3, 4, "'5' left over"},
        {"2 x", 1, 1, 1, "y must be a number, not 'x'"},
        {"abc 2", 1, 1, 1, "axis must be x, y or z, not 'abc'"},
    };
    for (const auto& c : cases) {
        Probe cmd;
        QD_ArgReader in(cmd, c.text);
        float v[3] = {1, 1, 1};
        // Kept apart from End so that "2 3 4 5" still has its three values compared, although the
        // line as a whole is refused.
        const bool read = in.AxisFloats(v);
        const bool ok = read && in.End();
        EXPECT_EQ(cmd.m_refusal, c.refusal) << c.text;
        EXPECT_EQ(ok, cmd.m_refusal.empty()) << c.text;
        if (read) {
            EXPECT_EQ((std::tuple(v[0], v[1], v[2])), (std::tuple(c.x, c.y, c.z))) << c.text;
        }
    }
}

TEST(ArgReader, ClampsAreLoggedUnderTheCommandsKeyword)
{
    Probe cmd;
    cmd.m_keyword = "size";
    // The text can be empty because Clamp works on the value it is handed, not on the text.
    QD_ArgReader in(cmd, "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(in.Clamp("size", 300, 1, 256), 256);
    EXPECT_EQ(in.Clamp("size", 40, 1, 256), 40);
    EXPECT_EQ(in.Clamp("factor", 1e6f, 0.5f, 64.0f), 64.0f);
    // Three calls but two warnings: 40 is within its range and passes silently. The first "size"
    // is the keyword, the second the name of the value.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Warn] size : size 300 clamped to 256\n[Warn] size : factor 1e+06 clamped to 64\n");
}

TEST(ArgReader, NoArgumentsAndOptionalText)
{
    Probe cmd;
    EXPECT_TRUE(QD_NoArguments(cmd, ""));
    // A comment counts as no text, so it does not make the line fail.
    EXPECT_TRUE(QD_NoArguments(cmd, "  /* a comment */ "));
    EXPECT_FALSE(QD_NoArguments(cmd, "extra words"));
    EXPECT_EQ(cmd.m_refusal, "'extra words' left over");

    // Starts non-empty to show that absent text succeeds and clears the target, so an old path
    // cannot be taken for a new one.
    std::string text = "stale";
    EXPECT_TRUE(QD_ReadOptionalText(cmd, "", "path", &text));
    EXPECT_EQ(text, "");
    // Double brackets carry a space and a | through as part of the text.
    EXPECT_TRUE(QD_ReadOptionalText(cmd, "[[a b|c.vox]]", "path", &text));
    EXPECT_EQ(text, "a b|c.vox");
    EXPECT_TRUE(QD_ReadOptionalText(cmd, "'x.vox'", "path", &text));
    EXPECT_EQ(text, "x.vox");
    // The refusal of "extra words" is still set, since the successful reads do not need an empty
    // one; clearing it makes the next comparison stand on its own.
    cmd.m_refusal.clear();
    EXPECT_FALSE(QD_ReadOptionalText(cmd, "x.vox", "path", &text));
    EXPECT_EQ(cmd.m_refusal, "path must be quoted text, not 'x.vox'");
    EXPECT_FALSE(QD_ReadOptionalText(cmd, "'a' 'b'", "path", &text));
    // The earlier message was not cleared, so this also shows a new refusal taking its place. The
    // inner quotes come from the text, the outer ones from the message.
    EXPECT_EQ(cmd.m_refusal, "''b'' left over");
}

} // namespace
