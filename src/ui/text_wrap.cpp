/*
 * Breaks a text into lines for a given width, in two levels: UI_WrapText splits at the line breaks
 * of the text, and WrapParagraph fills each piece greedily from the measured advances of its
 * characters. Both append to one list, so the order of the text is kept.
 */
#include "ui/text_wrap.h"

#include "base/line_break.h"
#include "ui/batch.h"

namespace {

// The lines of one line of the text (no line breaks in it).
void WrapParagraph(const UI_TextStyle& style, const std::u16string& text, float width,
                   std::vector<std::u16string>& lines)
{
    const std::vector<float> advances = UI_TextAdvances(style, text);
    const size_t n = text.size();
    const auto charAt = [&](size_t i) { return i < n ? text[i] : char16_t(0); };
    size_t first = 0;
    // The body runs at least once, so an empty paragraph still gives one empty line.
    do {
        size_t limit = first;
        float used = 0;
        while (limit < n && used + advances[limit] <= width)
            used += advances[limit++];
        if (limit == n) {
            lines.push_back(text.substr(first));
            return;
        }
        // Keeps at least one character in the range handed to the line breaker, so there is
        // something to cut even when nothing fits.
        if (limit == first)
            ++limit; // wider than the frame on its own: it still shows
        const LRV_LineBreak cut = LRV_FindLineBreak(charAt, first, limit);
        lines.push_back(text.substr(first, cut.next - first));
        first = cut.next;
    } while (first < n);
}

} // namespace

std::vector<std::u16string> UI_WrapText(const UI_TextStyle& style, const std::u16string& text, float width)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u'\n', start);
        const std::u16string line = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (width > 0)
            WrapParagraph(style, line, width, lines);
        else
            lines.push_back(line);
        if (end == std::u16string::npos)
            return lines;
        // A text that ends in a line break gets a last empty line: "a\n" gives "a" and "".
        start = end + 1;
    }
}

float UI_WrappedLineWidth(const UI_TextStyle& style, const std::u16string& line)
{
    // A line of blanks alone has width 0.
    const size_t last = line.find_last_not_of(u' ');
    return last == std::u16string::npos ? 0.0f : UI_TextWidth(style, line.substr(0, last + 1));
}
