/*
 * Reads per-axis values and colours out of argument texts with LRV_Lexer. The integer, float and
 * name forms share the loop in ParseAxisList and differ only in what is read after each name. The
 * float and colour readers try one notation first and, if it does not fit, start again at the
 * beginning of the text with a new lexer. Axis lists are stored as they are read, so a false
 * result can leave the axes of earlier names already set.
 */
#include "commands/voxel/arg_parsers.h"

#include "base/lexer.h"
#include "base/text.h"

#include <algorithm>

int AxisOfLetter(char c)
{
    switch (LowerASCII(c)) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    default: return -1;
    }
}

namespace {

// The two overloads let ParseAxisPairs choose the reader by the type of its output array.
bool ReadNumber(LRV_Lexer& lexer, int* out) { return lexer.ReadInt(out); }

bool ReadNumber(LRV_Lexer& lexer, float* out)
{
    double v = 0.0;
    if (!lexer.ReadFloat(&v))
        return false;
    *out = float(v);
    return true;
}

// Names, each followed by what read(lexer, value) reads, until the end of
// the text; every axis letter of a name takes the value.
template <typename T, typename Read>
bool ParseAxisList(LRV_Lexer& lexer, T out[3], Read read)
{
    for (;;) {
        // Without this, blanks at the end of the text would be taken for a missing name. An empty
        // text succeeds and sets nothing.
        lexer.SkipBlanks();
        if (lexer.error || lexer.cur >= lexer.end)
            return lexer.error == 0;
        LRV_Token name;
        if (!lexer.NextToken(&name) || !(name.flags & LRV_TOKEN_NAME))
            return false;
        T value{};
        if (!read(lexer, &value))
            return false;
        // Other letters in a name are ignored, and later pairs win: "xy 1 y 2" gives x = 1, y = 2.
        // The value has been read by now, so a name without one sets no axis.
        for (int i = 0; i < name.length; ++i)
            if (int axis = AxisOfLetter(name.text[i]); axis >= 0)
                out[axis] = value;
    }
}

template <typename T>
bool ParseAxisPairs(LRV_Lexer& lexer, T out[3])
{
    return ParseAxisList(lexer, out, [](LRV_Lexer& l, T* value) { return ReadNumber(l, value); });
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerASCII(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

bool ParseAxisInts(const char* text, int out[3])
{
    if (!text)
        return false;
    LRV_Lexer lexer(text);
    return ParseAxisPairs(lexer, out);
}

bool ParseAxisNames(const char* text, int out[3])
{
    if (!text)
        return false;
    LRV_Lexer lexer(text);
    // The reader consumes nothing, so the next token must again be a name: "x 5" sets x to 1 and
    // then fails at the 5.
    return ParseAxisList(lexer, out, [](LRV_Lexer&, int* value) {
        *value = 1;
        return true;
    });
}

bool ParseAxisFloats(const char* text, float out[3])
{
    if (!text)
        return false;
    // Bare numbers are collected here first, so out is untouched if the text turns out to hold
    // pairs.
    float v[3] = {};
    int count = 0;
    {
        LRV_Lexer lexer(text);
        while (count < 3 && ReadNumber(lexer, &v[count]))
            ++count;
    }
    switch (count) {
    case 1:
        out[0] = out[1] = out[2] = v[0];
        return true;
    case 2:
        out[0] = v[0];
        out[1] = v[1];
        out[2] = 0.0f;
        return true;
    case 3:
        std::copy(v, v + 3, out);
        return true;
    default:
        break;
    }
    LRV_Lexer lexer(text);
    return ParseAxisPairs(lexer, out);
}

bool ParseColorArg(const char* text, LRV_RGBA8& out)
{
    if (!text)
        return false;
    {
        LRV_Lexer lexer(text);
        LRV_Token first;
        if (lexer.NextToken(&first) && (first.flags & LRV_TOKEN_PUNCT) && first.length == 1 &&
            first.text[0] == '#') {
            // Digits are taken from the raw characters after the '#', up to six or the first that
            // is not hexadecimal. "#ff8" fills 15, 15, 8, 0, 0, 0 and gives 255, 128, 0; it is not
            // read as a three-digit short form.
            int d[6] = {};
            const char* p = first.text + 1;
            for (int i = 0; i < 6 && p < lexer.end; ++i, ++p) {
                int h = HexDigit(*p);
                if (h < 0)
                    break;
                d[i] = h;
            }
            out = LRV_RGBA8(uint8_t(16 * d[0] + d[1]), uint8_t(16 * d[2] + d[3]), uint8_t(16 * d[4] + d[5]), 255);
            return true;
        }
    }
    LRV_Lexer lexer(text);
    int v[3] = {};
    int count = 0;
    while (count < 3 && lexer.ReadInt(&v[count])) {
        ++count;
        // One optional comma; anything else is read again as the next number.
        LRV_Lexer before = lexer;
        LRV_Token comma;
        if (!lexer.NextToken(&comma) || !(comma.flags & LRV_TOKEN_PUNCT) || comma.length != 1 || comma.text[0] != ',')
            lexer = before;
    }
    if (count == 0)
        return false;
    if (count == 1)
        v[1] = v[2] = v[0];
    else if (count == 2)
        v[2] = 0;
    // Clamped before the cast, which would otherwise wrap: 300 would become 44 instead of 255.
    auto channel = [](int c) { return uint8_t(std::clamp(c, 0, 255)); };
    out = LRV_RGBA8(channel(v[0]), channel(v[1]), channel(v[2]), 255);
    return true;
}
