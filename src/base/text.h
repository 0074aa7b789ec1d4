#pragma once

// Values to text and back, string helpers and UTF-8 / UTF-16 conversion.
// Every value parser reads with its own lexer (options 0), fails on an empty
// text and writes its output only on success.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "base/vec.h"

struct LRV_Token;

// ---- Value to text ---------------------------------------------------------

std::string ColorToText(const LRV_RGBA8& c);            // "%d %d %d" (alpha not written)
std::string RGBToText(const uint8_t rgb[3]);            // "%d %d %d"
std::string Vec2ToText(const float v[2]);               // "%f %f"
std::string Vec2iToText(const LRV_Vec2i& v);            // "%d %d"
std::string Vec3ToText(const float v[3]);               // "%g %g %g"
std::string Vec3ToText(const LRV_Vec3f& v);             // "%g %g %g"
std::string PaletteEntryToText(int index, const uint8_t rgb[3]); // " %d %d %d %d"

// printf into a string of any length.
std::string FormatString(const char* format, ...) LRV_PRINTF_LIKE(1, 2);

// ---- Text to value ---------------------------------------------------------

bool ParseInt(const std::string& text, int* out);
// The text is one whole number and nothing more: an optional sign and either
// an integer or a decimal number whose fraction is zero ("7.000000"). A
// decimal value must lie in the range of an int. A hexadecimal, octal or
// binary integer is a 32-bit pattern read as the lexer reads it, so eight
// hexadecimal digits are any int ("0xFFFFFFFF" is -1), and one that needs
// more than 32 bits ("0x100000000") is refused, not cut to its low bits.
bool ParseWholeNumber(const std::string& text, int* out);
// The whole number a number token stands for, as ParseWholeNumber reads it,
// with the sign read before the token.
bool WholeNumberOfToken(const LRV_Token& token, bool negative, int* out);
// The bits of a hexadecimal, octal or binary integer token; false when it is
// another token or its value needs more than 32 bits (leading zeros take
// none).
bool PrefixedIntegerBits(const LRV_Token& token, uint32_t* out);
// Whether the text holds an integer that the lexer would have to cut to fit
// an int: a decimal integer outside the range of int, or a hexadecimal,
// octal or binary one that needs more than 32 bits (as ParseWholeNumber
// refuses them). Texts read from files check this before ParseInt and the
// other lexer readers, which wrap such a number around.
bool HoldsIntegerBeyondInt(const std::string& text);
// An integer; non-zero is true. The words true and false are not accepted.
bool ParseBool(const std::string& text, bool* out);
bool ParseFloat(const std::string& text, float* out);
// Starts from (0, 0, 0, 255) and reads up to four integers, each clamped to
// 0..255, into red, green, blue and alpha; stops at the first that cannot be
// read. True for any non-empty text.
bool ParseColor(const std::string& text, LRV_RGBA8* out);
// One number alone fills every component; otherwise exactly two (three).
bool ParseVec2i(const std::string& text, LRV_Vec2i* out);
bool ParseVec2(const std::string& text, float out[2]);
bool ParseVec3(const std::string& text, LRV_Vec3f* out);
// Whether a reader above takes the text as written, nothing after what it
// reads but blanks and comments: ParseInt (integers) or ParseFloat, ParseVec2,
// ParseVec3 (n numbers: one alone or n); ParseColor (three or four integers
// of 0..255). A value of which only a part is read is not taken as written.
bool NumbersReadWhole(const std::string& text, int n, bool integers);
bool ColourReadWhole(const std::string& text);

// ---- Strings ---------------------------------------------------------------

// Names for one sentence: the first `shown` of them joined by ", " and a last
// " and ", the rest counted: "a", "a and b", "a, b and c",
// "a, b, c and 5 more" (shown 3 of 8).
std::string NamesAndMore(const std::vector<std::string>& names, size_t shown);
// Removes bytes 0x00-0x20 at both ends; bytes 0x80-0xFF count as text.
void TrimString(std::string* s);
// Keeps the first `count` UTF-8 characters: cuts before the byte that starts
// the next one (bytes 0x80-0xBF continue a character).
void CutToUtf8Characters(std::string* s, size_t count);
// Keeps at most `bytes` bytes, never cutting inside a UTF-8 character: a
// character that would not fit whole goes (a name cut to a limit on bytes).
// Bytes that are no UTF-8 there (a name may hold any) are cut where the
// limit falls: at most the three bytes of one character are backed over.
void CutToUtf8Bytes(std::string* s, size_t bytes);
// For a name written into a line of a text file: every control byte (0x00-0x1F
// and 0x7F, line breaks and tabs among them) becomes '_', so the name stays on
// its line.
std::string NameForTextLine(std::string_view name);
// Every byte outside the printable ASCII range (0x20-0x7E) written as its
// hexadecimal value "\xNN", so that text from a file shows whole: a zero
// byte cuts nothing short and no control byte reaches the terminal.
std::string PrintableBytes(std::string_view text);
// For a name printed inside a log line: line feeds and carriage returns become
// the two characters \n and \r, so one diagnostic stays one line.
std::string EscapeLineBreaks(std::string_view text);
// A-Z to a-z; every other byte is returned unchanged.
inline char LowerASCII(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// True when the texts are equal with A-Z and a-z taken as equal.
bool EqualsNoCaseASCII(std::string_view a, std::string_view b);
// Index of the first entry of a null-terminated table that equals text
// ignoring ASCII case; -1 when none does.
int FindStringIndexNoCase(const char* const* table, const char* text);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(const std::u16string& text);
std::string WideCharsToUtf8(const char16_t* text);
// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToWide(std::string_view text);

// Copy a character range, turning one separator into the other.
template <typename In, typename Out>
Out BackslashesToSlashes(In first, In last, Out out)
{
    for (; first != last; ++first, ++out)
        *out = (*first == '\\') ? '/' : *first;
    return out;
}

template <typename In, typename Out>
Out SlashesToBackslashes(In first, In last, Out out)
{
    for (; first != last; ++first, ++out)
        *out = (*first == '/') ? '\\' : *first;
    return out;
}
