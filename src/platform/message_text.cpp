#include "platform/message_text.h"

#include <algorithm>
#include <vector>

#include "base/line_break.h"

namespace {

// A message box's glyphs are at most this wide on the average, in pixels.
constexpr int kCharPixels = 9;

// The byte offsets where the characters of a line start, and its end.
std::vector<size_t> CharStarts(const std::string& line)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(line.size());
    return starts;
}

void WrapLine(const std::string& line, size_t columns, std::string& out)
{
    std::vector<size_t> starts = CharStarts(line);
    const auto charAt = [&](size_t i) { return line[starts[i]]; };
    size_t first = 0; // the character the current piece starts at
    while (starts.size() - 1 - first > columns) {
        const LRV_LineBreak cut = LRV_FindLineBreak(charAt, first, first + columns);
        out.append(line, starts[first], starts[cut.end] - starts[first]);
        out += '\n';
        first = cut.next;
    }
    out.append(line, starts[first], std::string::npos);
}

} // namespace

std::string OS_WrapText(const std::string& text, int columns)
{
    const size_t width = size_t(std::max(columns, 1));
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        WrapLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start), width, out);
        if (end == std::string::npos)
            return out;
        out += '\n';
        start = end + 1;
    }
}

int OS_MessageColumns(int screenWidth)
{
    if (screenWidth <= 0)
        return 100;
    return std::clamp(screenWidth * 2 / 3 / kCharPixels, 30, 100);
}
