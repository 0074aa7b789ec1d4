/*
 * Turns the text values of one attribute dictionary into integers, pairs, triples and colours, and
 * reports those that depart from the expected form through the chunk reader. A typed getter
 * fetches its text through Value, which refuses integers beyond int, and has ReadIntegers split
 * it; what it then accepts depends on how many integers came out and whether anything followed
 * them. Say notes the key of each fault in m_said, so a later NotTaken for that key stays silent.
 */
#include "scene/vox_values.h"

#include "base/lexer.h"
#include "base/text.h"

#include <algorithm>

namespace {

// The leading integers of a text, at most max of them.
struct Integers {
    int v[4] = {0, 0, 0, 0};
    int n = 0;
    bool whole = false; // nothing but blanks follows them
};

// max must not exceed 4, the size of v. The end of the text is tested before the count, so "1 2 3"
// with max 3 comes back whole, while "1 2 3 4" gives the same integers with whole false. Empty
// text is whole with n at 0, so callers must test n as well.
Integers ReadIntegers(const std::string& text, int max)
{
    Integers out;
    LRV_Lexer lex(text.c_str(), 0);
    for (;;) {
        lex.SkipBlanks();
        if (lex.error == 0 && lex.cur == lex.end) {
            out.whole = true;
            break;
        }
        int v = 0;
        if (out.n == max || !lex.ReadInt(&v))
            break;
        out.v[out.n++] = v;
    }
    return out;
}

// A value as the faults show it: its first bytes, printable.
std::string Shown(const std::string& value)
{
    constexpr size_t kShown = 32;
    std::string shown = PrintableBytes(std::string_view(value).substr(0, kShown));
    if (value.size() > kShown)
        shown += "...";
    return shown;
}

// "<id> \"<name>\": " as the faults name what a value belongs to; either
// part left out when it has none, and empty when it has neither.
std::string Who(int id, const std::string& name)
{
    std::string who = id >= 0 ? std::to_string(id) : std::string();
    if (!name.empty()) {
        std::string shown;
        // A quote inside the name is escaped so that it cannot pass for the closing one.
        for (char c : PrintableBytes(name))
            shown += c == '"' ? std::string("\\x22") : std::string(1, c);
        who += (who.empty() ? "\"" : " \"") + shown + "\"";
    }
    return who.empty() ? who : who + ": ";
}

} // namespace

void SayBytesLeftOver(LRV_XiffReader& r, const char* part, int id, const std::string& name)
{
    const int64_t left = r.LeftOver();
    const LRV_XiffChunkEntry* chunk = r.OpenedChunk();
    if (left <= 0 || !chunk)
        return;
    r.Fault(FormatString("vox error: %s: bytes after its values: %s%lld: %s\n", part, Who(id, name).c_str(),
                         static_cast<long long>(left), PrintableBytes(std::string_view(chunk->id, 4)).c_str()),
            false);
}

void QD_VoxValues::Say(const char* what, const char* key, const std::string& value)
{
    m_said.emplace_back(key);
    m_reader.Fault(FormatString("vox error: %s: %s: %s%s: %s\n", m_part, what, Who(m_id, m_name).c_str(),
                                PrintableBytes(key).c_str(), Shown(value).c_str()),
                   false);
}

const std::string* QD_VoxValues::Value(const char* key)
{
    auto it = m_dict.find(key);
    if (it == m_dict.end())
        return nullptr;
    if (HoldsIntegerBeyondInt(it->second)) {
        // Never wrapped into int: the value is not read.
        Say("number out of range", key, it->second);
        return nullptr;
    }
    // This points into m_dict, so it holds only while the dictionary keeps the entry.
    return &it->second;
}

void QD_VoxValues::NotTaken(const char* key)
{
    if (std::find(m_said.begin(), m_said.end(), key) != m_said.end())
        return;
    auto it = m_dict.find(key);
    Say("value not read as written", key, it == m_dict.end() ? std::string() : it->second);
}

bool QD_VoxValues::Int(const char* key, int& out)
{
    const std::string* value = Value(key);
    if (!value)
        return false;
    const Integers read = ReadIntegers(*value, 1);
    if (read.n != 1 || !read.whole)
        NotTaken(key);
    // Trailing text is a fault but does not cost the integer: "7 x" is said and still gives 7.
    if (read.n == 0)
        return false;
    out = read.v[0];
    return true;
}

bool QD_VoxValues::Pair(const char* key, int32_t out[2])
{
    const std::string* value = Value(key);
    if (!value)
        return false;
    const Integers read = ReadIntegers(*value, 2);
    const bool one = read.n == 1 && read.whole;
    if (!read.whole || read.n == 0)
        NotTaken(key);
    // A lone integer fills both places only when nothing but blanks follows it: "5" gives 5 5, "5
    // x" is said and refused, "1 2 3" is said but gives 1 2.
    if (read.n == 0 || (read.n == 1 && !one))
        return false;
    out[0] = read.v[0];
    out[1] = one ? read.v[0] : read.v[1];
    return true;
}

bool QD_VoxValues::GetDictVec3i(const char* key, int32_t out[3])
{
    const std::string* value = Value(key);
    if (!value)
        return false;
    const Integers read = ReadIntegers(*value, 3);
    const bool one = read.n == 1 && read.whole;
    if (!(one || (read.n == 3 && read.whole)))
        NotTaken(key);
    // "1 2" is said and leaves out alone, while "1 2 3 4" is said and gives 1 2 3.
    if (!one && read.n != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = read.v[one ? 0 : i];
    return true;
}

bool QD_VoxValues::Colour(const char* key, LRV_RGBA8& out)
{
    const std::string* value = Value(key);
    if (!value)
        return false;
    const Integers read = ReadIntegers(*value, 4);
    bool asWritten = read.n >= 3 && read.whole;
    // Alpha starts opaque, so three components are enough. "300 20" gives 255 20 0 255 and is
    // said, both for the clamped 300 and for having fewer than three integers.
    uint8_t c[4] = {0, 0, 0, 255};
    for (int i = 0; i < read.n; ++i) {
        c[i] = static_cast<uint8_t>(std::clamp(read.v[i], 0, 255));
        asWritten = asWritten && c[i] == read.v[i];
    }
    if (!asWritten)
        NotTaken(key);
    // Any text gives a colour: the components that cannot be read are 0.
    if (value->empty())
        return false;
    out = LRV_RGBA8(c[0], c[1], c[2], c[3]);
    return true;
}
