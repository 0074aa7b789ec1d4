/*
 * Cuts a NUL-terminated text into tokens and turns tokens into values. NextToken skips blanks and
 * comments, notes the position, picks a Read function by the first character and learns of failure
 * through the shared error field. Tokens are slices of the caller's text, not copies, so that text
 * must outlive them; quoted ones keep their escapes until GetText decodes them. ReadInt, ReadFloat
 * and ReadBool each take the next token, with an optional sign before a number, and convert it.
 */
#include "base/lexer.h"

#include "base/log.h"
#include "base/text.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// Lengths and columns are stored as int; a distance beyond INT_MAX is cut to it instead of
// wrapping to a negative number.
int ClampToInt(std::ptrdiff_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

// Longest entries first, so that ">>=" wins over ">>" and ">".
const char* const kPunctuation[] = {
    ">>=", "<<=", "...",
    "##", "&&", "||", ">=", "<=", "==", "!=", "@=", "*=", "/=", "%=", "+=", "-=", "++", "--",
    "&=", "|=", "^=", ">>", "<<", "->", "::", ".*",
    "*", "/", "%", "+", "-", "=", "&", "|", "^", "~", "!", ">", "<", ".", ",", ";", ":", "?",
    "(", ")", "{", "}", "[", "]", "\\", "@", "#", "$",
};
static_assert(sizeof kPunctuation / sizeof kPunctuation[0] == 54);

// A code without a text here gives null, and Fail then sets the error without logging it.
const char* ErrorMessage(int code)
{
    switch (code) {
    case LRV_LEX_ERR_END: return "script ended";
    case LRV_LEX_ERR_STRING_UNCLOSED: return "string no trailing \"";
    case LRV_LEX_ERR_LITERAL_UNCLOSED: return "literal no trailing '";
    case LRV_LEX_ERR_BLOCK_UNCLOSED: return "string block no trailing ]---]";
    case LRV_LEX_ERR_COMMENT_UNCLOSED: return "comment no trailing */";
    case LRV_LEX_ERR_NEWLINE_IN_STRING: return "new line in string";
    case LRV_LEX_ERR_NEWLINE_IN_LITERAL: return "new line in literal";
    case LRV_LEX_ERR_SINGLE_QUOTE_IN_STRING: return "single quotes in string";
    case LRV_LEX_ERR_DOUBLE_QUOTE_IN_LITERAL: return "double quotes in literal";
    case LRV_LEX_ERR_PUNCTUATION: return "undefined punctuation";
    case LRV_LEX_ERR_MULTIPLE_LITERALS: return "multiple literals";
    case LRV_LEX_ERR_EMPTY_LITERAL: return "empty literal";
    case LRV_LEX_ERR_INTEGER_SUFFIX: return "integer bad suffix";
    case LRV_LEX_ERR_FLOAT_SUFFIX: return "float bad suffix";
    case LRV_LEX_ERR_EMPTY_EXPONENT: return "float empty exponent";
    default: return nullptr;
    }
}

// Position after the escape at p (*p is the backslash) while scanning a
// quoted text. An escape that is not recognised consumes only the backslash.
const char* SkipEscape(const char* p)
{
    // The closing NUL stops the loops here. The extent must agree with DecodeEscape, or a token
    // would be cut differently from how it is decoded. For a backslash at the end of the text the
    // result points at the NUL, which ReadQuoted reports as unclosed.
    const char* q = p + 1;
    switch (*q) {
    case '"': case '\'': case '\\': case '0': case '?':
    case 'a': case 'b': case 'f': case 'n': case 'r': case 't': case 'v':
        return q + 1;
    case 'c': case 'C':
        ++q;
        while (IsOctalDigit(*q))
            ++q;
        return q;
    case 'x': case 'X':
        ++q;
        while (IsHexDigit(*q))
            ++q;
        return q;
    default:
        while (IsDigit(*q))
            ++q;
        return q;
    }
}

bool IsDecimalInteger(const LRV_Token& t)
{
    return (t.flags & LRV_TOKEN_INTEGER) && (t.flags & LRV_TOKEN_DECIMAL);
}

// The value of a number token: prefixed integers are 32-bit patterns, decimal
// numbers keep every digit.
double NumberValue(const LRV_Token& t)
{
    // The unsigned cast makes 0xFFFFFFFF read as 4294967295 rather than -1. Decimal integers go
    // the other way because GetInt would wrap them: 4294967296 would come out as 0.
    if ((t.flags & LRV_TOKEN_INTEGER) && !IsDecimalInteger(t))
        return static_cast<double>(static_cast<uint32_t>(t.GetInt()));
    return DecimalToDouble(t.text, t.length);
}

} // namespace

// ---------------------------------------------------------------------------
// Tokens

void LRV_Token::GetText(std::string* out) const
{
    out->clear();
    if (!text || length <= 0)
        return;
    if (!(flags & LRV_TOKEN_ESCAPED)) {
        out->assign(text, static_cast<size_t>(length));
        return;
    }
    const char* p = text;
    const char* e = text + length;
    while (p < e && *p) {
        if (*p != '\\') {
            out->push_back(*p++);
            continue;
        }
        int value = 0;
        p = DecodeEscape(p, e, &value);
        // A zero code ends the text, as a NUL would: ab\0cd gives ab.
        if (value == 0)
            break;
        uint32_t v = static_cast<uint32_t>(value);
        // One escape can give up to four characters, high byte first, with zero bytes left out:
        // \x4142 gives AB, \x41 just A.
        for (int shift = 24; shift >= 0; shift -= 8) {
            char b = static_cast<char>((v >> shift) & 0xFF);
            if (b)
                out->push_back(b);
        }
    }
}

bool LRV_Token::Equals(const std::string& s) const
{
    if (flags & LRV_TOKEN_ESCAPED) {
        std::string decoded;
        GetText(&decoded);
        return decoded == s;
    }
    int n = (text && length > 0) ? length : 0;
    return s.size() == static_cast<size_t>(n) && (n == 0 || std::memcmp(text, s.data(), s.size()) == 0);
}

bool LRV_Token::EqualsNoCase(const std::string& s) const
{
    // Declared out here because t may point into it until the comparison is done.
    std::string decoded;
    const char* t = text;
    size_t n = (text && length > 0) ? static_cast<size_t>(length) : 0;
    if (flags & LRV_TOKEN_ESCAPED) {
        GetText(&decoded);
        t = decoded.data();
        n = decoded.size();
    }
    return EqualsNoCaseASCII(std::string_view(t, n), s);
}

// Reads the digits in the base the flags give, modulo 2^32, without checking the characters, so
// callers test LRV_TOKEN_INTEGER first. Hex 1F gives 1 * 16 + 15 = 31; decimal 4294967295 gives
// -1.
int LRV_Token::GetInt() const
{
    uint32_t v = 0;
    for (int i = 0; text && i < length; ++i) {
        uint32_t c = static_cast<unsigned char>(text[i]);
        if (flags & LRV_TOKEN_HEX) {
            // 'a' is 97, less 87 is 10; 'A' is 65, less 55 is 10.
            uint32_t d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'z')
                d = c - 87;
            else
                d = c - 55;
            v = v * 16 + d;
        } else if (flags & LRV_TOKEN_OCTAL) {
            v = v * 8 + (c - '0');
        } else if (flags & LRV_TOKEN_BINARY) {
            v = v * 2 + (c - '0');
        } else {
            v = v * 10 + (c - '0');
        }
    }
    return static_cast<int>(v);
}

// Reads no further than end; a backslash with nothing after it gives 0. Long numbers wrap modulo
// 2^32. \x41, \c101 (octal) and \65 (decimal) all give 65.
const char* DecodeEscape(const char* backslash, const char* end, int* value)
{
    const char* p = backslash + 1;
    *value = 0;
    if (p >= end)
        return end;
    uint32_t v = 0;
    switch (*p) {
    case '"': *value = 34; return p + 1;
    case '\'': *value = 39; return p + 1;
    case '0': *value = 0; return p + 1;
    case '?': *value = 63; return p + 1;
    case '\\': *value = 92; return p + 1;
    case 'a': *value = 7; return p + 1;
    case 'b': *value = 8; return p + 1;
    case 'f': *value = 12; return p + 1;
    case 'n': *value = 10; return p + 1;
    case 'r': *value = 13; return p + 1;
    case 't': *value = 9; return p + 1;
    case 'v': *value = 11; return p + 1;
    case 'c': case 'C':
        ++p;
        while (p < end && IsOctalDigit(*p))
            v = v * 8 + static_cast<uint32_t>(*p++ - '0');
        break;
    case 'x': case 'X':
        ++p;
        while (p < end && IsHexDigit(*p)) {
            char c = *p++;
            uint32_t d = IsDigit(c) ? static_cast<uint32_t>(c - '0')
                                    : static_cast<uint32_t>(LowerASCII(c) - 'a' + 10);
            v = v * 16 + d;
        }
        break;
    default:
        while (p < end && IsDigit(*p))
            v = v * 10 + static_cast<uint32_t>(*p++ - '0');
        break;
    }
    *value = static_cast<int>(v);
    return p;
}

// Expects the shape ReadNumber accepts. 12.5e-2 builds 12, adds 5 * 0.1 for 12.5, then multiplies
// by 0.1 twice to about 0.125. Each step rounds, so the last digits may differ from what strtod
// gives.
double DecimalToDouble(const char* text, int length)
{
    if (!text || length <= 0)
        return 0.0;
    int i = 0;
    double v = 0.0;
    while (i < length && IsDigit(text[i]))
        v = v * 10.0 + (text[i++] - '0');
    if (i < length && text[i] == '.') {
        ++i;
        double w = 0.1;
        while (i < length && IsDigit(text[i])) {
            v += (text[i++] - '0') * w;
            w *= 0.1;
        }
    }
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        double factor = 10.0;
        if (i < length && text[i] == '-') {
            factor = 0.1;
            ++i;
        } else if (i < length && text[i] == '+') {
            ++i;
        }
        // The exponent saturates: past this many steps every finite non-zero
        // value has long reached zero or infinity.
        const long kMaxExponent = 100000;
        long n = 0;
        for (; i < length; ++i) {
            // With n held to 100000 after each digit, this reaches 1000009 at most, which fits
            // even a 32-bit long.
            n = n * 10 + (text[i] - '0');
            if (n > kMaxExponent)
                n = kMaxExponent;
            else if (n < 0)
                n = 0;
        }
        double f = factor;
        // An exponent of 19 takes two rounds of eight and three single steps. Both loops stop once
        // v is zero or infinite, since more steps would not change it.
        while (n >= 8 && v != 0.0 && !std::isinf(v)) {
            v = v * f * f * f * f * f * f * f * f;
            n -= 8;
        }
        while (n > 0 && v != 0.0 && !std::isinf(v)) {
            v *= f;
            --n;
        }
    }
    return v;
}

// ---------------------------------------------------------------------------
// Lexer

LRV_Lexer::LRV_Lexer(const char* text, int opts) : options(opts)
{
    // Returns before begin is set; NextToken tests begin and reports this same error at each call.
    if (!text) {
        error = LRV_LEX_ERR_NO_TEXT;
        return;
    }
    size_t n = std::strlen(text);
    begin = cur = lineStart = text;
    end = text + n;
    length = n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

int LRV_Lexer::ColumnOf(const char* p) const { return ClampToInt(p - lineStart); }

// Wherever the scanner passes a newline it must call this once: a missed call puts later positions
// wrong, a second one counts the line twice.
void LRV_Lexer::NewLine(const char* afterNewline)
{
    if (line < INT_MAX)
        ++line;
    lineStart = afterNewline;
}

// Returns false so that a bool caller can return it directly; the void Read functions leave
// NextToken to look at error. errorLine and errorColumn must be set before the call; they count
// from 0 and are logged from 1.
bool LRV_Lexer::Fail(int code)
{
    error = code;
    const char* message = ErrorMessage(code);
    if ((options & LRV_LEX_PRINT_ERRORS) && message)
        LogError("LRV_Lexer :: ( %d : %d ) : %s", errorLine + 1, errorColumn + 1, message);
    return false;
}

void LRV_Lexer::SkipBlanks()
{
    if (!begin)
        return;
    for (;;) {
        // The signed cast makes bytes 0x80 to 0xFF negative, so between tokens they are skipped
        // like spaces and control characters, whatever the platform's char is.
        while (*cur != 0 && static_cast<signed char>(*cur) <= 32) {
            if (*cur == '\n')
                NewLine(cur + 1);
            ++cur;
        }
        if (cur[0] == '/' && cur[1] == '*') {
            int startLine = line;
            int startColumn = ColumnOf(cur);
            // Passes both opening characters first, so that the opening star cannot also serve as
            // the closing one. Comments do not nest.
            cur += 2;
            while (*cur && !(cur[0] == '*' && cur[1] == '/')) {
                if (*cur == '\n')
                    NewLine(cur + 1);
                ++cur;
            }
            if (*cur) {
                cur += 2;
                continue;
            }
            if (options & LRV_LEX_UNCLOSED_COMMENT_ERROR) {
                // Report at the comment's opening.
                errorLine = startLine;
                errorColumn = startColumn;
                Fail(LRV_LEX_ERR_COMMENT_UNCLOSED);
            }
            // cur is at the end of the text: without the option, NextToken goes on to report the
            // end as usual.
            return;
        }
        if (cur[0] == '/' && cur[1] == '/' && !(options & LRV_LEX_NO_LINE_COMMENTS)) {
            cur += 2;
            while (*cur && *cur != '\n')
                ++cur;
            if (*cur == '\n') {
                NewLine(cur + 1);
                ++cur;
            }
            continue;
        }
        return;
    }
}

// False both at the end of the text (LRV_LEX_ERR_END) and on a fault; error tells them apart.
// After a fault out may be partly filled: an unclosed string has its text and length but no flags.
bool LRV_Lexer::NextToken(LRV_Token* out)
{
    for (;;) {
        *out = LRV_Token();
        if (!begin) {
            error = LRV_LEX_ERR_NO_TEXT;
            return false;
        }
        error = 0;
        SkipBlanks();
        if (error)
            return false;
        // Noted after the blanks and before the token: a string may span lines, and its error
        // belongs to its start.
        errorLine = line;
        errorColumn = ColumnOf(cur);
        if (cur == end)
            return Fail(LRV_LEX_ERR_END);

        char c = *cur;
        if (IsLetter(c) || c == '_') {
            ReadName(out);
        } else if (IsDigit(c)) {
            if (options & LRV_LEX_DIGIT_NAMES)
                ReadName(out);
            else
                ReadNumber(out);
        } else if (c == '.' && IsDigit(cur[1])) {
            ReadNumber(out);
        } else if (c == '\'' || c == '"') {
            ReadQuoted(out, c);
        } else if (c == '[' && (options & LRV_LEX_LONG_BLOCKS)) {
            // A block opens with two brackets and perhaps dashes between: for [--[ q stops at the
            // second bracket and the count passed is 2. In [-x the first bracket is plain
            // punctuation.
            const char* q = cur + 1;
            while (*q == '-')
                ++q;
            if (*q == '[')
                ReadLongBlock(out, q + 1, static_cast<long>(q - (cur + 1)));
            else
                ReadPunctuation(out);
        } else if (c == '\\' && (options & LRV_LEX_BACKSLASH_COMMENTS)) {
            while (*cur && *cur != '\n')
                ++cur;
            if (*cur == '\n') {
                NewLine(cur + 1);
                ++cur;
            }
            continue;
        } else {
            ReadPunctuation(out);
        }
        return error == 0;
    }
}

void LRV_Lexer::ReadName(LRV_Token* out)
{
    // NextToken has checked the first character; the options widen what may follow it. With
    // LRV_LEX_SLASH_NAMES a//b is one name, as comments are not looked for inside it.
    const char* p = cur;
    for (;; ++p) {
        char c = *p;
        if (IsLetter(c) || IsDigit(c) || c == '_')
            continue;
        if ((options & LRV_LEX_SLASH_NAMES) && (c == '/' || c == '\\'))
            continue;
        if ((options & LRV_LEX_DOT_NAMES) && c == '.')
            continue;
        if ((options & LRV_LEX_DASH_NAMES) && c == '-')
            continue;
        break;
    }
    out->text = cur;
    out->length = ClampToInt(p - cur);
    out->flags = LRV_TOKEN_NAME;
    cur = p;
}

void LRV_Lexer::ReadNumber(LRV_Token* out)
{
    const char* p = cur;
    char prefix = (p[0] == '0') ? LowerASCII(p[1]) : 0;

    // The slice starts after the prefix, so the flags alone tell the base. A bare 0x, or a letter
    // after the digits as in 0xFFg, is an error.
    if (prefix == 'x') {
        const char* digits = p + 2;
        p = digits;
        while (IsHexDigit(*p))
            ++p;
        out->text = digits;
        out->length = ClampToInt(p - digits);
        out->flags = LRV_TOKEN_NUMBER | LRV_TOKEN_HEX | LRV_TOKEN_INTEGER | LRV_TOKEN_NUMERIC;
        cur = p;
        if (p == digits || IsLetter(*p))
            Fail(LRV_LEX_ERR_INTEGER_SUFFIX);
        return;
    }
    // Octal is written 0c17, which is 15; 017 has no prefix letter and is decimal 17. A digit too
    // large for the base, as in 0b102, is an error, not a new number.
    if (prefix == 'b' || prefix == 'c') {
        char maxDigit = prefix == 'b' ? '1' : '7';
        const char* digits = p + 2;
        p = digits;
        while (*p >= '0' && *p <= maxDigit)
            ++p;
        out->text = digits;
        out->length = ClampToInt(p - digits);
        out->flags = LRV_TOKEN_NUMBER | LRV_TOKEN_INTEGER | LRV_TOKEN_NUMERIC |
                     (prefix == 'b' ? LRV_TOKEN_BINARY : LRV_TOKEN_OCTAL);
        cur = p;
        if (p == digits || IsLetter(*p) || IsDigit(*p))
            Fail(LRV_LEX_ERR_INTEGER_SUFFIX);
        return;
    }

    // Also handles .5, where this loop finds no digits, and 1. with none after the point. Signs
    // are left to SkipSign.
    const char* start = p;
    bool integer = true;
    while (IsDigit(*p))
        ++p;
    if (*p == '.') {
        integer = false;
        ++p;
        while (IsDigit(*p))
            ++p;
    }
    bool emptyExponent = false;
    if (*p == 'e' || *p == 'E') {
        integer = false;
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        const char* digits = p;
        while (IsDigit(*p))
            ++p;
        emptyExponent = p == digits;
    }
    out->text = start;
    out->length = ClampToInt(p - start);
    out->flags = LRV_TOKEN_NUMBER | LRV_TOKEN_DECIMAL | LRV_TOKEN_NUMERIC | (integer ? LRV_TOKEN_INTEGER : 0);
    cur = p;
    // The exponent is tested first, so 1ex reports that and not a suffix. 12px is a bad integer
    // suffix, 1.5f a bad float one; an underscore is no letter here, so 12_a gives 12 and then a
    // name.
    if (emptyExponent)
        Fail(LRV_LEX_ERR_EMPTY_EXPONENT);
    else if (IsLetter(*p))
        Fail(integer ? LRV_LEX_ERR_INTEGER_SUFFIX : LRV_LEX_ERR_FLOAT_SUFFIX);
}

void LRV_Lexer::ReadQuoted(LRV_Token* out, char quote)
{
    const bool isString = quote == '"';
    const char* p = cur + 1;
    bool escaped = false;
    out->text = p;
    for (;;) {
        char c = *p;
        if (c == 0) {
            out->length = ClampToInt(p - out->text);
            cur = p;
            Fail(isString ? LRV_LEX_ERR_STRING_UNCLOSED : LRV_LEX_ERR_LITERAL_UNCLOSED);
            return;
        }
        if (c == quote)
            break;
        if (c == '\\') {
            // The escape is passed whole, so that an escaped quote does not end the text.
            p = SkipEscape(p);
            escaped = true;
            continue;
        }
        if (isString && c == '\'' && (options & LRV_LEX_NO_SINGLE_QUOTE_IN_STRING)) {
            cur = p;
            Fail(LRV_LEX_ERR_SINGLE_QUOTE_IN_STRING);
            return;
        }
        if (!isString && c == '"' && (options & LRV_LEX_NO_DOUBLE_QUOTE_IN_LITERAL)) {
            cur = p;
            Fail(LRV_LEX_ERR_DOUBLE_QUOTE_IN_LITERAL);
            return;
        }
        if (c == '\n') {
            NewLine(p + 1);
            if (options & (isString ? LRV_LEX_NO_NEWLINE_IN_STRING : LRV_LEX_NO_NEWLINE_IN_LITERAL)) {
                // Past the newline, because NewLine has counted it already; stopping on it would
                // make the next call count it again.
                cur = p + 1;
                Fail(isString ? LRV_LEX_ERR_NEWLINE_IN_STRING : LRV_LEX_ERR_NEWLINE_IN_LITERAL);
                return;
            }
        }
        ++p;
    }
    out->length = ClampToInt(p - out->text);
    out->flags = (isString ? LRV_TOKEN_STRING : LRV_TOKEN_LITERAL) | (escaped ? LRV_TOKEN_ESCAPED : 0);
    cur = p + 1;
    if (!isString && (options & LRV_LEX_ONE_CHAR_LITERALS)) {
        if (out->length > 1)
            Fail(LRV_LEX_ERR_MULTIPLE_LITERALS);
        else if (out->length == 0)
            Fail(LRV_LEX_ERR_EMPTY_LITERAL);
    }
}

// Content is taken as it stands, without escapes, and closes at two brackets around as many dashes
// as the opening had: after [-[ the text a]]b]-] yields a]]b.
void LRV_Lexer::ReadLongBlock(LRV_Token* out, const char* content, long dashes)
{
    out->text = content;
    for (const char* p = content;; ++p) {
        char c = *p;
        if (c == 0) {
            out->length = ClampToInt(p - content);
            cur = p;
            Fail(LRV_LEX_ERR_BLOCK_UNCLOSED);
            return;
        }
        if (c == '\n') {
            NewLine(p + 1);
            continue;
        }
        if (c != ']')
            continue;
        // Count at most dashes + 1 dashes: more than the opening's never closes.
        const char* d = p + 1;
        long n = 0;
        while (*d == '-' && n <= dashes) {
            ++d;
            ++n;
        }
        // A near miss moves on by one character, so in ]]-] the second bracket can still close a
        // one-dash block.
        if (n == dashes && *d == ']') {
            out->length = ClampToInt(p - content);
            out->flags = LRV_TOKEN_STRING;
            cur = d + 1;
            return;
        }
    }
}

void LRV_Lexer::ReadPunctuation(LRV_Token* out)
{
    // At the end of the text the NUL equals no entry character, so the comparison does not run
    // past it.
    for (const char* entry : kPunctuation) {
        int i = 0;
        while (entry[i] && cur[i] == entry[i])
            ++i;
        if (entry[i] == 0) {
            out->text = cur;
            out->length = i;
            out->flags = LRV_TOKEN_PUNCT;
            cur += i;
            return;
        }
    }
    // cur has not moved, so a further call fails on the same character, for example a backquote.
    Fail(LRV_LEX_ERR_PUNCTUATION);
}

// ---------------------------------------------------------------------------
// Value readers

// tok holds the token just read; a "-" or "+" is replaced by the token after it.
// False for any other punctuation or when no token follows the sign.
bool LRV_Lexer::SkipSign(LRV_Token* tok, bool* negative)
{
    *negative = false;
    // A ++ or -- token is refused. Blanks may stand between sign and number, as the number is read
    // by NextToken. A second sign, as in - - 5, comes back as the token and fails the caller's
    // flag test.
    if (tok->flags & LRV_TOKEN_PUNCT) {
        if (tok->length != 1 || (tok->text[0] != '-' && tok->text[0] != '+'))
            return false;
        *negative = tok->text[0] == '-';
        if (!NextToken(tok))
            return false;
    }
    return true;
}

bool LRV_Lexer::ReadInt(int* out)
{
    *out = 0;
    LRV_Token tok;
    bool negative = false;
    // A token of the wrong kind is used up and leaves error at 0, so false without an error means
    // the text held something else.
    if (!NextToken(&tok) || !SkipSign(&tok, &negative) || !(tok.flags & LRV_TOKEN_INTEGER))
        return false;
    uint32_t v = static_cast<uint32_t>(tok.GetInt());
    // Unsigned negation wraps without overflow: -2147483648 is read as 0x80000000, whose negation
    // has the same bits, the smallest int.
    if (negative)
        v = 0u - v;
    *out = static_cast<int>(v);
    return true;
}

bool LRV_Lexer::ReadFloat(double* out)
{
    *out = 0.0;
    LRV_Token tok;
    bool negative = false;
    if (!NextToken(&tok) || !SkipSign(&tok, &negative) || !(tok.flags & LRV_TOKEN_NUMBER))
        return false;
    // Integer tokens pass too: -0x10 gives -16.
    const double v = NumberValue(tok);
    *out = negative ? -v : v;
    return true;
}

bool LRV_Lexer::ReadBool(bool* out)
{
    *out = false;
    LRV_Token tok;
    if (!NextToken(&tok))
        return false;
    if (tok.flags & LRV_TOKEN_NAME) {
        if (tok.Equals("true")) {
            *out = true;
            return true;
        }
        // The value is false already; the result says whether the word was exactly that, and
        // another name fails the read.
        return tok.Equals("false");
    }
    bool negative = false; // the sign does not change truth
    if (!SkipSign(&tok, &negative) || !(tok.flags & LRV_TOKEN_NUMBER))
        return false;
    *out = NumberValue(tok) != 0.0;
    return true;
}
