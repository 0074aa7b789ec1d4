/*
 * Turns an argument text into typed values through one lexer, whose position every read of a
 * QD_ArgReader advances. Numbers go through NumberToken, words and quoted texts mostly through
 * TokenOf, and axis names through AxisLetters. A read that meets the wrong token usually puts back
 * a saved copy of the lexer before it refuses, because WordHere quotes from the current position.
 * AxisNames and the name/number pairs run to the end of the text, so they have to come last in a
 * chain of reads.
 */
#include "editor/command_args.h"

#include "base/log.h"
#include "base/text.h"
#include "editor/command_bases.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

bool IsBlankByte(char c)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass as
    // blanks.
    return static_cast<unsigned char>(c) <= 0x20;
}

// At most 40 characters of the user's text in a message; a text cut there
// ends with an ellipsis.
std::string Quote(const char* begin, const char* end)
{
    std::string s(begin, end);
    TrimString(&s);
    // Measured after trimming, so dropped blanks alone bring no ellipsis. Line breaks are escaped
    // last and do not count towards the 40.
    const size_t whole = s.size();
    CutToUtf8Characters(&s, 40);
    if (s.size() < whole)
        s += "\u2026";
    return EscapeLineBreaks(s);
}

bool IsPunct(const LRV_Token& t, char c)
{
    // The length test keeps a longer punctuation token that merely begins with c from matching.
    return (t.flags & LRV_TOKEN_PUNCT) && t.length == 1 && t.text[0] == c;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerASCII(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A hexadecimal, octal or binary integer: 32 bits at most, read as an int.
bool IsPrefixedInteger(const LRV_Token& t)
{
    return (t.flags & LRV_TOKEN_INTEGER) && !(t.flags & LRV_TOKEN_DECIMAL);
}

std::string FloatText(double v)
{
    // %g keeps six significant digits, so 1234567 appears in a message as 1.23457e+06.
    return FormatString("%g", v);
}

} // namespace

QD_ArgReader::QD_ArgReader(QD_ICMD& command, const char* text, int lexerOptions)
    : m_command(command), m_lexer(text ? text : "", lexerOptions)
{
}

bool QD_ArgReader::Refuse(const std::string& why)
{
    return m_command.Refuse(why);
}

bool QD_ArgReader::SkipBlanks()
{
    const char* from = m_lexer.cur;
    m_lexer.SkipBlanks();
    // The lexer passes over bytes from 0x80 up as if they were blanks, so the stretch it skipped,
    // comments included, is searched for them. The position goes back to the first one found,
    // which makes WordHere quote the text from there.
    for (const char* p = from; p < m_lexer.cur; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) {
            m_lexer.cur = p;
            return Refuse("unexpected '" + WordHere() + "'");
        }
    return true;
}

std::string QD_ArgReader::WordHere() const
{
    // Walks its own pointers and leaves the read position alone. Only a blank ends the word, so
    // "5,6" is quoted whole; at the end of the text the result is empty.
    const char* p = m_lexer.cur;
    const char* end = m_lexer.end;
    while (p < end && IsBlankByte(*p))
        ++p;
    const char* q = p;
    while (q < end && !IsBlankByte(*q))
        ++q;
    return Quote(p, q);
}

bool QD_ArgReader::AtEnd()
{
    // A lookahead: unless the end is reached, position and error state are restored, so the next
    // read meets the same blanks and reports them itself. A lexer error while skipping counts as
    // text being left.
    const char* from = m_lexer.cur;
    const int error = m_lexer.error;
    m_lexer.SkipBlanks();
    bool end = m_lexer.error == 0 && m_lexer.cur == m_lexer.end;
    for (const char* p = from; end && p < m_lexer.cur; ++p)
        end = static_cast<unsigned char>(*p) < 0x80;
    if (!end) {
        m_lexer.cur = from;
        m_lexer.error = error;
    }
    return end;
}

bool QD_ArgReader::End()
{
    if (AtEnd())
        return true;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 at -O3 takes the text put before the moved string for a copy of
// more than 2^63 bytes that may overlap: a false positive of its -Wrestrict
// on "text" + std::string.
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    // AtEnd has put the position back, so the quote starts right after the last value read and
    // covers all the rest, not just one word.
    return Refuse("'" + Quote(m_lexer.cur, m_lexer.end) + "' left over");
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
}

bool QD_ArgReader::ReadSign(bool* negative)
{
    *negative = false;
    // The sign is optional: any other token is put back and the result is still true. Blanks may
    // stand between sign and number, so "- 5" reads as -5.
    LRV_Lexer before = m_lexer;
    LRV_Token t;
    if (m_lexer.NextToken(&t) && (IsPunct(t, '-') || IsPunct(t, '+'))) {
        *negative = t.text[0] == '-';
        return SkipBlanks();
    }
    m_lexer = before;
    return true;
}

bool QD_ArgReader::NumberToken(const char* what, const char* kindWords, LRV_Token* t, bool* negative,
                               const char** start)
{
    if (!SkipBlanks())
        return false;
    if (AtEnd())
        return Refuse(std::string(what) + " is missing");
    // Saved ahead of the sign, so that a refused "-x" is quoted with its minus. The start pointer
    // serves the same end for callers that refuse the value later.
    const LRV_Lexer before = m_lexer;
    *start = m_lexer.cur;
    if (ReadSign(negative) && m_lexer.NextToken(t) && (t->flags & LRV_TOKEN_NUMBER))
        return true;
    m_lexer = before;
    return Refuse(std::string(what) + " must be " + kindWords + ", not '" + WordHere() + "'");
}

bool QD_ArgReader::Int(const char* what, int* out)
{
    LRV_Token t;
    bool negative = false;
    const char* start = nullptr;
    if (!NumberToken(what, "a whole number", &t, &negative, &start))
        return false;
    int v = 0;
    if (!WholeNumberOfToken(t, negative, &v)) {
        const std::string number = Quote(start, m_lexer.cur);
        // The conversion fails either for size or for a fraction, and the value tells which:
        // 4294967306 equals its floor and does not fit, 7.5 is not whole. A prefixed integer has
        // no fraction, so 0.0 stands in to select the size message.
        const double d = IsPrefixedInteger(t) ? 0.0 : DecimalToDouble(t.text, t.length);
        if (d == std::floor(d))
            return Refuse(std::string(what) + " " + number + " does not fit in a 32-bit integer");
        return Refuse(std::string(what) + " must be a whole number, not " + number);
    }
    *out = v;
    return true;
}

bool QD_ArgReader::Int(const char* what, int* out, int least, int most)
{
    // Read into a local, so the caller's value survives a refusal for range.
    int v;
    if (!Int(what, &v))
        return false;
    if (v < least)
        return Refuse(FormatString("%s %d is below %d", what, v, least));
    if (v > most)
        return Refuse(FormatString("%s %d is above %d", what, v, most));
    *out = v;
    return true;
}

bool QD_ArgReader::Float(const char* what, float* out)
{
    LRV_Token t;
    bool negative = false;
    const char* start = nullptr;
    if (!NumberToken(what, "a number", &t, &negative, &start))
        return false;
    double v;
    if (IsPrefixedInteger(t)) {
        // The bits as a whole number reads them: 0xFFFFFFFF is -1 here too.
        int bits = 0;
        if (!WholeNumberOfToken(t, negative, &bits))
            return Refuse(std::string(what) + " " + Quote(start, m_lexer.cur) + " does not fit in a 32-bit integer");
        v = bits;
    } else {
        // Decimal integers come here too, so 4294967306 is accepted as a float although Int
        // refuses it.
        v = DecimalToDouble(t.text, t.length);
        if (negative)
            v = -v;
    }
    // Written as a negated comparison so that NaN is refused along with infinity. The limit is
    // float's, not double's: 1e39 is a valid double but is refused before the narrowing below.
    if (!(std::fabs(v) <= double(FLT_MAX)))
        return Refuse(std::string(what) + " " + Quote(start, m_lexer.cur) + " is out of range");
    *out = float(v);
    return true;
}

bool QD_ArgReader::Float(const char* what, float* out, float least, float most)
{
    float v;
    if (!Float(what, &v))
        return false;
    if (v < least)
        return Refuse(std::string(what) + " " + FloatText(v) + " is below " + FloatText(least));
    if (v > most)
        return Refuse(std::string(what) + " " + FloatText(v) + " is above " + FloatText(most));
    *out = v;
    return true;
}

bool QD_ArgReader::Bool(const char* what, bool* out)
{
    if (!SkipBlanks())
        return false;
    // The word is tried on a copy, which becomes the real position only for true or false. A
    // refused word is therefore still ahead for WordHere, and anything that is not a name falls
    // through to Float, where 0.5 is true and -0 is false.
    LRV_Lexer probe = m_lexer;
    LRV_Token t;
    if (probe.NextToken(&t) && (t.flags & LRV_TOKEN_NAME)) {
        if (!t.Equals("true") && !t.Equals("false"))
            return Refuse(std::string(what) + " must be true, false or a number, not '" + WordHere() + "'");
        m_lexer = probe;
        *out = t.Equals("true");
        return true;
    }
    float v = 0;
    if (!Float(what, &v))
        return false;
    *out = v != 0.0f;
    return true;
}

bool QD_ArgReader::TokenOf(const char* what, int kinds, const char* kindWords, std::string* out)
{
    if (!SkipBlanks())
        return false;
    if (AtEnd())
        return Refuse(std::string(what) + " is missing");
    LRV_Lexer before = m_lexer;
    LRV_Token t;
    // One matching flag is enough, which lets Quoted accept two kinds of token in one call.
    if (!m_lexer.NextToken(&t) || !(t.flags & kinds)) {
        m_lexer = before;
        return Refuse(std::string(what) + " must be " + kindWords + ", not '" + WordHere() + "'");
    }
    t.GetText(out);
    return true;
}

bool QD_ArgReader::Word(const char* what, std::string* out)
{
    return TokenOf(what, LRV_TOKEN_NAME, "a word", out);
}

bool QD_ArgReader::OneOf(const char* what, std::initializer_list<const char*> words, std::string* out)
{
    std::string list;
    size_t i = 0;
    for (const char* w : words) {
        // Three words join as "a, b or c", two as "a or b".
        if (i > 0)
            list += i + 1 == words.size() ? " or " : ", ";
        list += w;
        ++i;
    }
    if (!SkipBlanks())
        return false;
    if (AtEnd())
        return Refuse(std::string(what) + " is missing");
    const LRV_Lexer before = m_lexer;
    LRV_Token t;
    if (m_lexer.NextToken(&t) && (t.flags & LRV_TOKEN_NAME)) {
        // Stored before the comparison, so after a refusal out may hold a word that is not in the
        // list. Use it only when the result is true.
        t.GetText(out);
        for (const char* w : words)
            if (*out == w)
                return true;
    }
    m_lexer = before;
    return Refuse(std::string(what) + " must be " + list + ", not '" + WordHere() + "'");
}

bool QD_ArgReader::Quoted(const char* what, std::string* out)
{
    return TokenOf(what, LRV_TOKEN_STRING | LRV_TOKEN_LITERAL, "quoted text", out);
}

bool QD_ArgReader::Colour(const char* what, LRV_RGBA8* out)
{
    if (!SkipBlanks())
        return false;
    if (AtEnd())
        return Refuse(std::string(what) + " is missing");
    const std::string bad = std::string(what) + " must be #rrggbb or one to three whole numbers, not '";
    // The digits are taken straight from the bytes, not as tokens. #ff8000 gives the pairs
    // 16*15+15, 16*8+0 and 0, which is 255, 128, 0.
    if (*m_lexer.cur == '#') {
        const char* p = m_lexer.cur + 1;
        int d[6];
        int n = 0;
        while (n < 6 && p + n < m_lexer.end && (d[n] = HexDigit(p[n])) >= 0)
            ++n;
        // What follows the sixth digit must be a blank, a comma or the end, so "#11223344" is
        // refused, not cut to six digits. A comma is left unread.
        if (n < 6 || (p + 6 < m_lexer.end && !IsBlankByte(p[6]) && p[6] != ','))
            return Refuse(bad + WordHere() + "'");
        *out = LRV_RGBA8(uint8_t(16 * d[0] + d[1]), uint8_t(16 * d[2] + d[3]), uint8_t(16 * d[4] + d[5]), 255);
        m_lexer.cur = p + 6;
        return true;
    }
    // Checked first so that a wrong opening token is answered with both colour forms instead of
    // Int's narrower message.
    if (!NumberFollows())
        return Refuse(bad + WordHere() + "'");
    static const char* const kChannels[] = {"red", "green", "blue"};
    int v[3] = {};
    int count = 0;
    while (count < 3) {
        // The first number goes by the colour's own name, since it may turn out to be a grey.
        if (!Int(count == 0 ? what : kChannels[count], &v[count]))
            return false;
        ++count;
        // One optional comma after a number; the colour goes on while
        // another number follows.
        LRV_Lexer before = m_lexer;
        LRV_Token comma;
        if (!(m_lexer.NextToken(&comma) && IsPunct(comma, ',')))
            m_lexer = before;
        // The comma is already consumed here, so "10, 20," ends as two numbers with nothing left
        // over.
        if (!NumberFollows())
            break;
    }
    if (count == 1)
        v[1] = v[2] = v[0];
    else if (count == 2)
        v[2] = 0;
    // Clamped before narrowing to a byte, which would otherwise wrap 300 to 44. "300 20" ends as
    // 255, 20, 0.
    uint8_t c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = uint8_t(Clamp(count == 1 ? what : kChannels[i], v[i], 0, 255));
    *out = LRV_RGBA8(c[0], c[1], c[2], 255);
    return true;
}

bool QD_ArgReader::NumberFollows() const
{
    // Works on a copy and refuses nothing, so callers can ask without disturbing the next read.
    LRV_Lexer probe = m_lexer;
    LRV_Token t;
    if (!probe.NextToken(&t))
        return false;
    if ((IsPunct(t, '-') || IsPunct(t, '+')) && !probe.NextToken(&t))
        return false;
    return (t.flags & LRV_TOKEN_NUMBER) != 0;
}

bool QD_ArgReader::AxisLetters(const char* what, std::string* out)
{
    const LRV_Lexer before = m_lexer;
    std::string name;
    if (!TokenOf(what, LRV_TOKEN_NAME, "x, y or z", &name))
        return false;
    for (char c : name)
        if (QD_AxisOfLetter(c) < 0) {
            // TokenOf has already moved past the name, so the position goes back for the message
            // to quote it.
            m_lexer = before;
            return Refuse(std::string(what) + " must be x, y or z, not '" + WordHere() + "'");
        }
    *out = name;
    return true;
}

bool QD_ArgReader::AxisNames(int marked[3])
{
    while (!AtEnd()) {
        std::string axes;
        if (!AxisLetters("axis", &axes))
            return false;
        for (char c : axes)
            marked[QD_AxisOfLetter(c)] = 1;
    }
    return true;
}

bool QD_ArgReader::Axis(const char* what, int* axis)
{
    LRV_Lexer before = m_lexer;
    std::string name;
    if (!AxisLetters(what, &name))
        return false;
    // AxisLetters also accepts "xy", but a single axis is wanted here, so longer names are put
    // back and refused.
    if (name.size() != 1) {
        m_lexer = before;
        return Refuse(std::string(what) + " must be one of x, y, z, not '" + WordHere() + "'");
    }
    *axis = QD_AxisOfLetter(name[0]);
    return true;
}

bool QD_ArgReader::ReadAxisPairs(int* ints, float* floats)
{
    for (;;) {
        if (!SkipBlanks())
            return false;
        if (AtEnd())
            return true;
        std::string name;
        if (!AxisLetters("axis", &name))
            return false;
        int i = 0;
        float f = 0;
        // A non-null ints selects whole numbers, otherwise floats must be given. The name itself
        // labels the value, so an error reads "yz must be ...".
        if (ints ? !Int(name.c_str(), &i) : !Float(name.c_str(), &f))
            return false;
        // Stored pair by pair: a repeated axis takes its last number ("x 1 xy 2" gives x 2), and
        // pairs before a failing one are already written.
        for (char c : name) {
            if (ints)
                ints[QD_AxisOfLetter(c)] = i;
            else
                floats[QD_AxisOfLetter(c)] = f;
        }
    }
}

bool QD_ArgReader::AxisInts(int out[3])
{
    return ReadAxisPairs(out, nullptr);
}

bool QD_ArgReader::AxisFloats(float out[3])
{
    if (!SkipBlanks())
        return false;
    LRV_Lexer probe = m_lexer;
    LRV_Token first;
    // An empty text is sent on to the pair reader, which accepts it and leaves out as it was.
    if (!(probe.NextToken(&first) && (first.flags & LRV_TOKEN_NAME)) && !AtEnd()) {
        static const char* const kNames[] = {"x", "y", "z"};
        // Gathered apart so that a bad later number leaves out untouched. A fourth number is not
        // read here; it stays for End to refuse.
        float v[3] = {};
        int count = 0;
        for (; count < 3 && !AtEnd(); ++count)
            if (!Float(kNames[count], &v[count]))
                return false;
        out[0] = v[0];
        // "5" becomes 5, 5, 5 and "5 6" becomes 5, 6, 0.
        out[1] = count == 1 ? v[0] : v[1];
        out[2] = count == 1 ? v[0] : (count == 2 ? 0.0f : v[2]);
        return true;
    }
    return ReadAxisPairs(nullptr, out);
}

int QD_ArgReader::Clamp(const char* what, int value, int least, int most) const
{
    // std::clamp requires least to be no greater than most. A clamp only logs; the command is not
    // refused.
    const int c = std::clamp(value, least, most);
    if (c != value)
        LogWarning("%s : %s %d clamped to %d", m_command.m_keyword.c_str(), what, value, c);
    return c;
}

float QD_ArgReader::Clamp(const char* what, float value, float least, float most, const char* why) const
{
    const float c = std::clamp(value, least, most);
    if (c != value)
        LogWarning("%s : %s %s clamped to %s%s%s", m_command.m_keyword.c_str(), what, FloatText(value).c_str(),
                   FloatText(c).c_str(), why ? ": " : "", why ? why : "");
    return c;
}

int QD_AxisOfLetter(char c)
{
    // Callers index arrays with the result, so -1 has to be ruled out first, as AxisLetters does
    // for whole names.
    switch (LowerASCII(c)) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    default: return -1;
    }
}

bool QD_ReadOptionalText(QD_ICMD& command, const char* text, const char* what, std::string* out)
{
    // Cleared first, so an absent text gives an empty result and not the caller's old value.
    out->clear();
    QD_ArgReader in(command, text, LRV_LEX_LONG_BLOCKS);
    // Quoted runs only when something is left, and End then refuses whatever follows the text.
    return (in.AtEnd() || in.Quoted(what, out)) && in.End();
}

bool QD_NoArguments(QD_ICMD& command, const char* text)
{
    QD_ArgReader in(command, text);
    return in.End();
}
