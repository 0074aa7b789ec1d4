#pragma once

// Where a line of text that is too long breaks. The caller knows how many of
// the line's characters fit (a count of columns, or glyph widths against a
// frame); this picks the break among them the way a reader expects: after
// the last blank that fits, else (a path, a long word) after the last '/',
// else at the edge.

#include <cstddef>

// A line runs from its first character up to `end`; the next starts at
// `next` (past the blank the line broke at; equal to end otherwise).
struct LRV_LineBreak {
    size_t end = 0;
    size_t next = 0;
};

// The break of the line that starts at character `first` when the
// characters [first, limit) fit and the one at limit does not (limit >
// first). A blank at any index in (first, limit] ends the line before it
// and is skipped; else a '/' at an index in (first, limit) ends the line
// after it; else the line ends at limit. charAt(i) is the character at i.
template <typename CharAt>
LRV_LineBreak LRV_FindLineBreak(CharAt charAt, size_t first, size_t limit)
{
    for (size_t i = limit; i > first; --i)
        if (charAt(i) == ' ')
            return LRV_LineBreak{i, i + 1};
    for (size_t i = limit - 1; i > first; --i)
        if (charAt(i) == '/')
            return LRV_LineBreak{i + 1, i + 1};
    return LRV_LineBreak{limit, limit};
}
