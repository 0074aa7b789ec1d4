/*
 * Reads the argument declarations from a shader's comment header into slots and rounds their
 * values. ParseXsArgs walks the text line by line, gives each // line to the tree reader and
 * passes the list of an arg line to ReadSlot, which overwrites only the fields whose keys it can
 * read. ReadSlot ends by putting the slot's value through RoundXsArgValue, so a parsed value
 * already obeys its own range and decimals.
 */
#include "editor/xs_args.h"

#include "base/lexer.h"
#include "base/tree_document.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The first element of a line's first entry, when that is a value.
LRV_TreeNode FirstWord(const LRV_TreeDoc& doc)
{
    // An arg line parses as a chain of the word and its list; a lone word such as xs_begin is the
    // entry itself.
    LRV_TreeNode entry = doc.Root().FirstElement();
    return entry.IsChain() ? entry.FirstElement() : entry;
}

bool IsWord(const LRV_TreeNode& node, const char* word)
{
    return node.IsValue() && node.Token().EqualsNoCase(word);
}

// The text of key in the list, empty when absent.
std::string KeyText(const LRV_TreeNode& list, const char* key)
{
    return list.FindChild(key).GetText();
}

// Up to two numbers of a text; returns how many were read.
int ReadFloats(const std::string& text, float out[2])
{
    // Elements past the count stay unset, so callers must go by the result: "0.5" fills out[0]
    // alone and returns 1.
    LRV_Lexer lexer(text.c_str(), 0);
    int n = 0;
    double v = 0.0;
    while (n < 2 && lexer.ReadFloat(&v))
        out[n++] = static_cast<float>(v);
    return n;
}

// Leaves *out alone when the key is absent or holds no number, so the slot's default stands.
void ReadFloatKey(const LRV_TreeNode& list, const char* key, float* out)
{
    float v[2];
    if (ReadFloats(KeyText(list, key), v) > 0)
        *out = v[0];
}

void ReadIntKey(const LRV_TreeNode& list, const char* key, int* out)
{
    const std::string text = KeyText(list, key);
    LRV_Lexer lexer(text.c_str(), 0);
    int v = 0;
    if (lexer.ReadInt(&v))
        *out = v;
}

void ReadSlot(const LRV_TreeNode& list, int index, QD_XsArg& slot)
{
    slot.index = index;
    if (std::string t = KeyText(list, "var"); !t.empty())
        slot.name = t;
    if (std::string t = KeyText(list, "name"); !t.empty())
        slot.text = t;
    float range[2];
    // A single number pins the range: "3" gives 3..3, which also forces the value to 3.
    switch (ReadFloats(KeyText(list, "range"), range)) {
    case 1:
        slot.rangeMin = slot.rangeMax = range[0];
        break;
    case 2:
        slot.rangeMin = range[0];
        slot.rangeMax = range[1];
        break;
    default:
        break;
    }
    ReadFloatKey(list, "step", &slot.step);
    ReadFloatKey(list, "value", &slot.value);
    ReadIntKey(list, "precision", &slot.format);
    // Read after precision, so decimal wins when a list has both.
    ReadIntKey(list, "decimal", &slot.format);
    // Range and format must be final before the value is rounded, since the rounding reads both.
    // Range "1 0", precision "2" and value "0.256" give 0..1 and 0.25.
    if (slot.rangeMin > slot.rangeMax)
        std::swap(slot.rangeMin, slot.rangeMax);
    slot.format = std::clamp(slot.format, 0, 3);
    slot.value = RoundXsArgValue(slot, slot.value);
}

} // namespace

float RoundXsArgValue(const QD_XsArg& slot, float value)
{
    double scale = 1.0;
    for (int i = 0; i < std::clamp(slot.format, 0, 3); ++i)
        scale *= 10.0;
    double v = static_cast<double>(value);
    if (std::isfinite(v)) {
        // 2.3 with one decimal is stored as about 2.2999999, which scales to 22.999999; without
        // the nudge the floor would give 2.2.
        const double scaled = v * scale;
        // A float carries about 7 digits: the nudge covers its error at any
        // magnitude, and is far below one step of the last decimal.
        const double nudge = 1e-4 + std::fabs(scaled) * std::numeric_limits<float>::epsilon();
        v = std::floor(scaled + nudge) / scale;
    } else if (std::isnan(v)) {
        // NaN fails both comparisons below and would otherwise be returned. An infinity needs no
        // case, as the clamp catches it.
        v = slot.rangeMin;
    }
    // Rounding down can itself leave the range: 0.25 with one decimal becomes 0.2, and a minimum
    // of 0.25 brings it back.
    if (v < slot.rangeMin)
        return slot.rangeMin;
    if (v > slot.rangeMax)
        return slot.rangeMax;
    return static_cast<float>(v);
}

void ParseXsArgs(const char* text, std::span<QD_XsArg> slots)
{
    // Comes before the null test, so a null text still clears the slots of the previous shader.
    for (QD_XsArg& slot : slots)
        slot = QD_XsArg();
    if (!text)
        return;
    const int capacity = static_cast<int>(std::min<size_t>(slots.size(), kXsArgSlots));
    bool inHeader = false;
    int next = 0;
    const char* p = text;
    for (;;) {
        // Blanks (line ends too) and /* */ comments before the line's text.
        for (;;) {
            while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v')
                ++p;
            if (p[0] == '/' && p[1] == '*') {
                const char* close = std::strstr(p + 2, "*/");
                // May stop in mid-line, so a // right after the closing mark still counts as a
                // header line; an unclosed comment ends the scan.
                p = close ? close + 2 : p + std::strlen(p);
                continue;
            }
            break;
        }
        if (!*p)
            return;
        const char* lineEnd = std::strchr(p, '\n');
        if (!lineEnd)
            lineEnd = p + std::strlen(p);
        if (p[0] == '/' && p[1] == '/') {
            const std::string line(p + 2, lineEnd);
            LRV_TreeDoc doc;
            if (doc.Parse(line.c_str())) {
                const LRV_TreeNode word = FirstWord(doc);
                if (!inHeader) {
                    inHeader = IsWord(word, "xs_begin");
                } else if (IsWord(word, "xs_end")) {
                    return;
                } else if (IsWord(word, "arg") && next < capacity) {
                    const LRV_TreeNode entry = doc.Root().FirstElement();
                    LRV_TreeNode list = word.Next();
                    // Without a chain, word is the entry itself and Next would not be its list. A
                    // rejected line leaves next unchanged.
                    if (entry.IsChain() && list.IsList()) {
                        ReadSlot(list, next, slots[size_t(next)]);
                        ++next;
                    }
                }
            }
        }
        p = lineEnd;
    }
}
