/*
 * Edits a line of UTF-16 text in a fixed order: text changes first, advances is rebuilt from it,
 * and then the caret and the window of visible units are placed. The order matters because
 * FillForward, FillBackward, ScrollTo and Width read advances, which needs one entry per unit of
 * text. Code elsewhere that changes text, font or textSize directly has to call ComputeAdvances
 * before it moves the window. Typed and pasted input both drop the selection and then go through
 * InsertAtCaret.
 */
#include "ui/text_edit_buffer.h"

#include <algorithm>

#include "base/text.h"
#include "ui/font.h"

namespace {

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
// True when index lies between the two units of a pair.
bool SplitsPair(const std::u16string& s, int index)
{
    return index > 0 && index < int(s.size()) && IsHighSurrogate(s[size_t(index) - 1]) &&
           IsLowSurrogate(s[size_t(index)]);
}

} // namespace

void UI_TextEditBuffer::ComputeAdvances()
{
    // Zeros go in first, so the early return below still leaves one entry per unit.
    advances.assign(text.size(), 0.0f);
    UI_Font* f = UI_FontTable::Get().GetFont(font);
    if (!f || !(textSize.x() > 0) || !(f->baseSize > 0))
        return;
    const float scaled = textSize.x() * f->scale.x();
    const float unit = scaled / f->baseSize;
    if (f->loaded) {
        if (f->isBitmap)
            f->CacheGlyphsBitmap(text);
        else
            f->CacheGlyphsFreeType(text);
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const UI_Glyph* g = f->FindGlyph(uint16_t(text[i]));
        // With scaled 32 and baseSize 64, unit is 0.5 and a glyph advance of 30 becomes 15; a unit
        // without a glyph takes the full 32.
        advances[i] = g ? unit * g->advance : scaled;
    }
}

int UI_TextEditBuffer::WholePairs(const std::u16string& s, int count)
{
    return SplitsPair(s, count) ? count - 1 : count;
}

int UI_TextEditBuffer::PairBoundaryAtOrBefore(int index) const
{
    index = std::clamp(index, 0, Length());
    return SplitsPair(text, index) ? index - 1 : index;
}

float UI_TextEditBuffer::Width(int from, int to) const
{
    from = std::max(from, 0);
    to = std::min(to, int(advances.size()));
    float w = 0;
    for (int i = from; i < to; ++i)
        w += advances[size_t(i)];
    return w;
}

// The test is strict, so a unit that would fill the window exactly stays out: width 100 and
// advances of 25 show three units from index 0.
void UI_TextEditBuffer::FillForward(int index)
{
    const int count = int(advances.size());
    windowStart = windowEnd = std::clamp(index, 0, count);
    float sum = 0;
    while (windowEnd < count && sum + advances[size_t(windowEnd)] < windowWidth)
        sum += advances[size_t(windowEnd++)];
}

// Grows the window leftwards from index. An exact fit counts here: width 100 and advances of 25
// show four units.
void UI_TextEditBuffer::FillBackward(int index)
{
    if (index < 0) {
        windowStart = windowEnd = 0;
        return;
    }
    const int count = int(advances.size());
    windowStart = windowEnd = std::min(count, index);
    float sum = 0;
    while (windowStart > 0 && sum + advances[size_t(windowStart - 1)] <= windowWidth)
        sum += advances[size_t(--windowStart)];
}

// Puts up to half the window before position and the rest after it. With width 100, advances of 10
// and position 20 in a long text, the window becomes [15, 25).
void UI_TextEditBuffer::ScrollTo(int position)
{
    const int count = int(advances.size());
    int start = 0;
    float left = 0;
    if (position < 0) {
        windowStart = windowEnd = 0;
    } else {
        start = std::min(count, position);
        windowStart = windowEnd = start;
        while (windowStart > 0 && left + advances[size_t(windowStart - 1)] <= windowWidth * 0.5f)
            left += advances[size_t(--windowStart)];
    }
    float sum = 0;
    windowEnd = start;
    while (windowEnd < count && sum + advances[size_t(windowEnd)] <= windowWidth - left)
        sum += advances[size_t(windowEnd++)];
}

void UI_TextEditBuffer::SetText(const std::string& utf8)
{
    text = Utf8ToWide(utf8);
    if (maxLength > 0 && int(text.size()) > maxLength)
        text.resize(size_t(WholePairs(text, maxLength)));
    ComputeAdvances();
    caret = anchor = Length();
    FillBackward(caret);
}

void UI_TextEditBuffer::Clear()
{
    text.clear();
    ComputeAdvances();
    caret = anchor = 0;
    FillForward(0);
}

std::string UI_TextEditBuffer::GetText() const
{
    return WideToUtf8(text);
}

std::string UI_TextEditBuffer::GetSelectedText() const
{
    if (!HasSelection())
        return std::string();
    const int lo = std::clamp(SelectionStart(), 0, Length());
    const int hi = std::clamp(SelectionEnd(), lo, Length());
    return WideToUtf8(text.substr(size_t(lo), size_t(hi - lo)));
}

void UI_TextEditBuffer::DeleteRange(int a, int b)
{
    if (a == b)
        return;
    const int length = Length();
    int lo = std::clamp(std::min(a, b), 0, length);
    // The length is capped by what follows lo: a = 2 and b = 5 in a text of 4 units remove [2, 4).
    int hi = lo + std::min(std::abs(a - b), length - lo);
    if (SplitsPair(text, lo))
        --lo;
    if (SplitsPair(text, hi))
        ++hi;
    text.erase(size_t(lo), size_t(hi - lo));
    ComputeAdvances();
    caret = anchor = lo;
    // The text is shorter now, so the window must be trimmed before it is compared with lo.
    windowEnd = std::min(windowEnd, Length());
    windowStart = std::min(windowStart, windowEnd);
    if (align == 1 && lo < windowStart)
        ScrollTo(lo);
}

void UI_TextEditBuffer::InsertAtCaret(const std::u16string& s, int count)
{
    caret = PairBoundaryAtOrBefore(caret);
    text.insert(size_t(caret), s, 0, size_t(count));
    ComputeAdvances();
    caret = anchor = caret + count;
    if (align == 1) {
        // The start stays where it was, so the text does not jump while the caret remains in view.
        FillForward(windowStart);
        if (windowEnd < caret)
            ScrollTo(caret);
    }
}

void UI_TextEditBuffer::InsertText(const std::string& utf8)
{
    if (HasSelection())
        DeleteRange(anchor, caret);
    const std::u16string s = Utf8ToWide(utf8);
    const int length = Length();
    // The cap keeps length + n within int for texts up to the same size.
    int n = int(std::min<size_t>(s.size(), size_t(INT32_MAX / 2)));
    // With maxLength 10, length 8 and 5 new units, n becomes 2. A text already over the limit
    // gives a negative n, which the test below rejects.
    if (maxLength > 0)
        n = std::min(length + n, maxLength) - length;
    n = WholePairs(s, n);
    if (n > 0)
        InsertAtCaret(s, n);
}

void UI_TextEditBuffer::InsertChar(char16_t c)
{
    // Tested before the selection is deleted, so a control character cannot erase it.
    if (c < 32)
        return;
    if (HasSelection())
        DeleteRange(anchor, caret);
    const int length = Length();
    if (maxLength > 0 && length >= maxLength)
        return;
    // A pair arrives as two units: the first only with room for both, the
    // second only right after its first.
    if (IsHighSurrogate(c) && maxLength > 0 && length + 2 > maxLength)
        return;
    if (IsLowSurrogate(c) && !(caret > 0 && caret <= length && IsHighSurrogate(text[size_t(caret) - 1])))
        return;
    InsertAtCaret(std::u16string(1, c), 1);
}

void UI_TextEditBuffer::SelectAll()
{
    caret = Length();
    anchor = 0;
    FillBackward(caret);
}

bool UI_TextEditBuffer::MoveRight(bool extend)
{
    const int length = Length();
    const int step = SplitsPair(text, caret + 1) ? 2 : 1;
    if (extend) {
        if (caret >= length)
            return false;
        caret = std::min(caret + step, length);
    } else if (HasSelection()) {
        // A plain move with a selection just collapses it to its right end, without a further
        // step.
        caret = anchor = SelectionEnd();
    } else {
        if (caret >= length)
            return false;
        caret = anchor = std::min(caret + step, length);
    }
    // The caret becomes the right edge of the window; MoveLeft mirrors this with the left edge.
    if (align == 1 && windowEnd < caret)
        FillBackward(caret);
    return true;
}

bool UI_TextEditBuffer::MoveLeft(bool extend)
{
    const int step = SplitsPair(text, caret - 1) ? 2 : 1;
    if (extend) {
        if (caret <= 0)
            return false;
        caret = std::max(caret - step, 0);
    } else if (HasSelection()) {
        caret = anchor = SelectionStart();
    } else {
        if (caret <= 0)
            return false;
        caret = anchor = std::max(caret - step, 0);
    }
    if (align == 1 && caret < windowStart)
        FillForward(caret);
    return true;
}
