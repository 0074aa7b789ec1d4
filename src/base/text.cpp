/*
 * Turns values into text and text back into values, and holds the string helpers around that:
 * trimming, cutting, comparing, escaping and converting between UTF-8 and UTF-16. Numbers are read
 * through LRV_Lexer in two ways. The Parse functions for components are lenient and may ignore
 * what follows the numbers, while NumbersReadWhole, ColourReadWhole and ParseWholeNumber demand
 * that the whole text is used. The parsers write their output only when they return true.
 */
#include "base/text.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "base/lexer.h"

namespace {

// Appends one code point as one to four bytes, the lead byte carrying the top bits and each later
// byte six more: 0x20AC becomes E2 82 AC. The caller must pass no surrogate and nothing above
// 0x10FFFF, since neither is checked here.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string WideRangeToUtf8(const char16_t* p, size_t n)
{
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = p[i];
        // A high surrogate counts only with a low one right after it, and the pair is consumed
        // together: D83D DE00 gives 0x1F600. The i + 1 < n test keeps the look-ahead inside the
        // range.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            uint32_t lo = p[++i];
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A surrogate without its partner becomes the replacement character, so the output
            // stays valid UTF-8.
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

} // namespace

// ---- Value to text ---------------------------------------------------------

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // pass that writes.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        // The size passed includes the NUL, which lands on the string's own terminator. When
        // formatting fails or gives nothing, n is not positive and the result stays empty.
        std::vsnprintf(out.data(), static_cast<size_t>(n) + 1, format, args);
    }
    va_end(args);
    return out;
}

std::string ColorToText(const LRV_RGBA8& c)
{
    // Alpha is not written, so a colour that relies on it does not survive a round trip through
    // this text.
    return FormatString("%d %d %d", c.r, c.g, c.b);
}

std::string RGBToText(const uint8_t rgb[3])
{
    return FormatString("%d %d %d", rgb[0], rgb[1], rgb[2]);
}

std::string Vec2ToText(const float v[2])
{
    // Writes six decimals, unlike Vec3ToText, whose %g keeps six significant digits and may use an
    // exponent: 1234567 comes out there as 1.23457e+06.
    return FormatString("%f %f", static_cast<double>(v[0]), static_cast<double>(v[1]));
}

std::string Vec2iToText(const LRV_Vec2i& v)
{
    return FormatString("%d %d", v[0], v[1]);
}

std::string Vec3ToText(const float v[3])
{
    return FormatString("%g %g %g", static_cast<double>(v[0]), static_cast<double>(v[1]),
                        static_cast<double>(v[2]));
}

std::string Vec3ToText(const LRV_Vec3f& v)
{
    return Vec3ToText(v.v);
}

std::string PaletteEntryToText(int index, const uint8_t rgb[3])
{
    // The leading blank lets entries be joined directly one after another.
    return FormatString(" %d %d %d %d", index, rgb[0], rgb[1], rgb[2]);
}

// ---- Strings ---------------------------------------------------------------

std::string NamesAndMore(const std::vector<std::string>& names, size_t shown)
{
    const size_t listed = names.size() > shown ? shown : names.size();
    std::string out;
    for (size_t i = 0; i < listed; ++i) {
        // The word "and" goes before the last name only if no count follows: three names with
        // shown = 3 give "a, b and c", five names with shown = 2 give "a, b and 3 more".
        if (i > 0)
            out += i + 1 == listed && listed == names.size() ? " and " : ", ";
        out += names[i];
    }
    if (listed < names.size())
        out += (listed > 0 ? " and " : "") + std::to_string(names.size() - listed) + " more";
    return out;
}

void TrimString(std::string* s)
{
    size_t n = s->size();
    size_t b = 0;
    while (b < n && static_cast<unsigned char>((*s)[b]) <= 0x20)
        ++b;
    size_t e = n;
    while (e > b && static_cast<unsigned char>((*s)[e - 1]) <= 0x20)
        --e;
    // The tail goes first, because erasing the front would shift the position e refers to.
    s->erase(e);
    s->erase(0, b);
}

// Counts the bytes that start a character and cuts at the start of the one after the last allowed.
// Cutting there, and not as soon as the count is reached, keeps the continuation bytes of the last
// character.
void CutToUtf8Characters(std::string* s, size_t count)
{
    size_t started = 0;
    for (size_t i = 0; i < s->size(); ++i) {
        const unsigned char c = static_cast<unsigned char>((*s)[i]);
        if (c >= 0x80 && c <= 0xBF)
            continue;
        if (started == count) {
            s->erase(i);
            return;
        }
        ++started;
    }
}

void CutToUtf8Bytes(std::string* s, size_t bytes)
{
    if (s->size() <= bytes)
        return;
    // The lead byte of a character the cut falls inside: at most three
    // continuation bytes before the cut, and a lead byte whose character is
    // longer than what lies before the cut.
    size_t lead = bytes;
    // Steps back from the first byte that would be dropped. For "a" followed by C3 A9 and a limit
    // of 2, that byte is A9, so lead goes to 1; C3 needs two bytes but has one before the cut, and
    // the text is cut to 1 byte.
    while (lead > 0 && bytes - lead < 3 && (static_cast<unsigned char>((*s)[lead]) & 0xC0) == 0x80)
        --lead;
    const unsigned char first = static_cast<unsigned char>((*s)[lead]);
    const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (lead < bytes && first >= 0xC0 && first < 0xF8 && length > bytes - lead)
        bytes = lead;
    s->resize(bytes);
}

bool EqualsNoCaseASCII(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerASCII(a[i]) != LowerASCII(b[i]))
            return false;
    return true;
}

// The table must end with a null pointer. With entries that differ only in case, the first one
// wins.
int FindStringIndexNoCase(const char* const* table, const char* text)
{
    if (!table || !text)
        return -1;
    for (int i = 0; table[i]; ++i)
        if (EqualsNoCaseASCII(table[i], text))
            return i;
    return -1;
}

// Converts by the string's size, so zero units inside the text are kept; WideCharsToUtf8 stops at
// the first one.
std::string WideToUtf8(const std::u16string& text)
{
    return WideRangeToUtf8(text.data(), text.size());
}

std::string WideCharsToUtf8(const char16_t* text)
{
    if (!text)
        return std::string();
    size_t n = 0;
    while (text[n])
        ++n;
    return WideRangeToUtf8(text, n);
}

// Decodes each sequence from its lead byte, which sets the number of continuation bytes and the
// smallest value that length may encode. Malformed input never fails the call but yields
// replacement characters. The reserve is enough, as no sequence gives more units than it has
// bytes.
std::u16string Utf8ToWide(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0, n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp;
        size_t extra;
        uint32_t min;
        if (c < 0x80) {
            out += static_cast<char16_t>(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            extra = 1;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            extra = 2;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            extra = 3;
            min = 0x10000;
        } else {
            out += u'\xFFFD';
            ++i;
            continue;
        }
        // When the loop ends, j is the number of bytes accepted, lead included. In E2 82 41 it
        // stops at j = 2, so one replacement is written and 41 is then read as an ordinary
        // character.
        size_t j = 1;
        for (; j <= extra && i + j < n; ++j) {
            unsigned char cc = static_cast<unsigned char>(text[i + j]);
            if ((cc & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses truncated sequences, overlong ones (cp below min), values past the Unicode range
        // and encoded surrogates.
        if (j <= extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Malformed: one replacement for the lead byte and the continuation
            // bytes that followed it.
            out += u'\xFFFD';
            i += j;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits the remaining 20 bits over two units: 0x1F600 leaves 0xF600, whose top ten
            // bits give D83D and low ten bits DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += extra + 1;
    }
    return out;
}

// ---- Text to value ---------------------------------------------------------

namespace {

// True when nothing but blanks and comments remains.
bool AtEnd(LRV_Lexer& lex)
{
    lex.SkipBlanks();
    return lex.error == 0 && lex.cur == lex.end;
}

// Reads one number alone (filling every component) or exactly n numbers.
template <typename T, typename Read>
bool ParseComponents(const std::string& text, T* out, int n, Read read)
{
    if (text.empty())
        return false;
    LRV_Lexer lex(text.c_str(), 0);
    T v[4];
    // Values gather in v first, so a failure further on leaves out untouched. The array holds
    // four, so n must not exceed 4.
    if (!read(lex, &v[0]))
        return false;
    // A lone number fills all components: "5" read for n = 3 gives 5 5 5, while "5 6" fails at the
    // third read.
    if (AtEnd(lex)) {
        for (int i = 0; i < n; ++i)
            out[i] = v[0];
        return true;
    }
    for (int i = 1; i < n; ++i)
        if (!read(lex, &v[i]))
            return false;
    // What follows the nth number is not looked at, so longer texts are accepted here.
    for (int i = 0; i < n; ++i)
        out[i] = v[i];
    return true;
}

bool ReadIntValue(LRV_Lexer& lex, int* out)
{
    return lex.ReadInt(out);
}

bool ReadFloatValue(LRV_Lexer& lex, float* out)
{
    double d;
    if (!lex.ReadFloat(&d))
        return false;
    *out = static_cast<float>(d);
    return true;
}

// The numbers ParseComponents reads, and nothing else but blanks after them.
template <typename T, typename Read>
bool ComponentsWhole(const std::string& text, int n, Read read)
{
    if (text.empty())
        return false;
    LRV_Lexer lex(text.c_str(), 0);
    T v;
    if (!read(lex, &v))
        return false;
    if (AtEnd(lex))
        return true;
    for (int i = 1; i < n; ++i)
        if (!read(lex, &v))
            return false;
    // With n = 1 the test above has already found something after the number, so the answer is no.
    // Otherwise "1 2 3" passes for n = 3, and "1 2" and "1 2 3 4" do not.
    return n > 1 && AtEnd(lex);
}

} // namespace

bool NumbersReadWhole(const std::string& text, int n, bool integers)
{
    return integers ? ComponentsWhole<int>(text, n, ReadIntValue) : ComponentsWhole<float>(text, n, ReadFloatValue);
}

// Stricter than ParseColor, which clamps components and fills in missing ones: here each must lie
// in 0 to 255 and there must be three or four.
bool ColourReadWhole(const std::string& text)
{
    LRV_Lexer lex(text.c_str(), 0);
    const auto component = [&lex] {
        int v = 0;
        return lex.ReadInt(&v) && v >= 0 && v <= 255;
    };
    // Red, green, blue, and alpha when more follows.
    if (!component() || !component() || !component())
        return false;
    // The order matters, since each call to component moves the lexer on: the fourth number is
    // read only once the text is known not to end after three.
    return AtEnd(lex) || (component() && AtEnd(lex));
}

bool ParseInt(const std::string& text, int* out)
{
    return ParseComponents(text, out, 1, ReadIntValue);
}

// Handles integers written in hexadecimal, octal or binary and refuses decimal ones. The token's
// text is taken to be digits alone: "ff" with the hex flag gives 15 * 16 + 15 = 255.
bool PrefixedIntegerBits(const LRV_Token& token, uint32_t* out)
{
    if (!(token.flags & LRV_TOKEN_INTEGER) || (token.flags & LRV_TOKEN_DECIMAL))
        return false;
    const uint64_t radix = (token.flags & LRV_TOKEN_HEX) ? 16 : (token.flags & LRV_TOKEN_OCTAL) ? 8 : 2;
    uint64_t v = 0;
    for (int i = 0; i < token.length; ++i) {
        const char c = LowerASCII(token.text[i]);
        v = v * radix + uint64_t(c >= 'a' ? c - 'a' + 10 : c - '0');
        // Checked after each digit, so v is at most 32 bits wide before the next multiplication
        // and the 64-bit sum cannot overflow, however long the token.
        if (v > UINT32_MAX)
            return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

bool WholeNumberOfToken(const LRV_Token& token, bool negative, int* out)
{
    if (!(token.flags & LRV_TOKEN_NUMBER))
        return false;
    if ((token.flags & LRV_TOKEN_INTEGER) && !(token.flags & LRV_TOKEN_DECIMAL)) {
        uint32_t v = 0;
        if (!PrefixedIntegerBits(token, &v))
            return false;
        *out = static_cast<int>(negative ? 0u - v : v);
        return true;
    }
    double v;
    if (token.flags & LRV_TOKEN_INTEGER) {
        // Exact up to the point where it can no longer fit.
        int64_t n = 0;
        // Stops once n passes 2 to the power 32, long before int64_t could overflow; such a value
        // fails the range test below anyway.
        for (int i = 0; i < token.length && n <= int64_t(1) << 32; ++i)
            n = n * 10 + (token.text[i] - '0');
        v = static_cast<double>(n);
    } else {
        v = DecimalToDouble(token.text, token.length);
    }
    // Must come before the range test, because 2147483648 fits only with a minus.
    if (negative)
        v = -v;
    // Written as a negated condition so that a NaN, which fails both comparisons, is refused too.
    if (!(v >= double(INT32_MIN) && v <= double(INT32_MAX)) || v != std::floor(v))
        return false;
    *out = static_cast<int>(v);
    return true;
}

bool ParseWholeNumber(const std::string& text, int* out)
{
    // The lexer passes over bytes 0x80-0xFF as blanks; here they are text.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    LRV_Lexer lex(text.c_str(), 0);
    LRV_Token token;
    bool negative = false;
    if (!lex.NextToken(&token))
        return false;
    // A sign arrives as a token of its own. Just one is accepted, since the token after it has to
    // be a number.
    if (token.flags & LRV_TOKEN_PUNCT) {
        if (token.length != 1 || (token.text[0] != '-' && token.text[0] != '+'))
            return false;
        negative = token.text[0] == '-';
        if (!lex.NextToken(&token))
            return false;
    }
    int v;
    if (!WholeNumberOfToken(token, negative, &v) || !AtEnd(lex))
        return false;
    *out = v;
    return true;
}

// Looks for an integer token that WholeNumberOfToken refuses, which for an integer means it is out
// of range: 2147483648 is reported, but not with a minus before it. Numbers that are not integer
// tokens are passed over.
bool HoldsIntegerBeyondInt(const std::string& text)
{
    LRV_Lexer lex(text.c_str(), 0);
    LRV_Token token;
    bool negative = false;
    while (lex.NextToken(&token)) {
        if ((token.flags & LRV_TOKEN_PUNCT) && token.length == 1 && (token.text[0] == '-' || token.text[0] == '+')) {
            negative = token.text[0] == '-';
            continue;
        }
        int v;
        if ((token.flags & LRV_TOKEN_INTEGER) && !WholeNumberOfToken(token, negative, &v))
            return true;
        // A sign applies only to the token right after it.
        negative = false;
    }
    return false;
}

bool ParseBool(const std::string& text, bool* out)
{
    int v;
    if (!ParseInt(text, &v))
        return false;
    *out = v != 0;
    return true;
}

bool ParseFloat(const std::string& text, float* out)
{
    return ParseComponents(text, out, 1, ReadFloatValue);
}

bool ParseColor(const std::string& text, LRV_RGBA8* out)
{
    if (text.empty())
        return false;
    LRV_Lexer lex(text.c_str(), 0);
    // Components that cannot be read keep these defaults, so "10 20" gives 10 20 0 with full
    // alpha. A text that is not empty always succeeds, even if no number is found.
    uint8_t c[4] = {0, 0, 0, 255};
    for (int i = 0; i < 4; ++i) {
        int v;
        if (!lex.ReadInt(&v))
            break;
        c[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    *out = LRV_RGBA8(c[0], c[1], c[2], c[3]);
    return true;
}

bool ParseVec2i(const std::string& text, LRV_Vec2i* out)
{
    return ParseComponents(text, out->v, 2, ReadIntValue);
}

bool ParseVec2(const std::string& text, float out[2])
{
    return ParseComponents(text, out, 2, ReadFloatValue);
}

bool ParseVec3(const std::string& text, LRV_Vec3f* out)
{
    return ParseComponents(text, out->v, 3, ReadFloatValue);
}

// Replaces control bytes, line breaks and tabs among them, one for one, so the length stays the
// same. Bytes from 0x80 up are kept, which leaves UTF-8 names intact.
std::string NameForTextLine(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F)
            c = '_';
    return out;
}

// Works byte by byte, so a two-byte UTF-8 character such as C3 A9 shows as \xC3\xA9. A backslash
// is printable and passes unchanged, so the result is meant for reading, not for decoding.
std::string PrintableBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte <= 0x7E) {
            out += c;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// Puts a text on one line: a CR LF pair becomes the four characters \r\n, and other bytes pass
// unchanged.
std::string EscapeLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}
