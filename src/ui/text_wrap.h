#pragma once

// Text laid out on as many lines as it needs in a frame of a given width:
// the lines of a text in a style's font and size, none wider than the width
// (a single character wider than it has a line of its own). A line breaks as
// LRV_FindLineBreak says (after the last blank that fits, else after a '/',
// else at the edge) and keeps the blank it broke at at its end, so that the
// lines joined give the text back; a line break in the text ends its line
// and is dropped.

#include <string>
#include <vector>

#include "ui/styles.h"

// The lines of text in the style at most width points wide; one line per
// line of the text when the width is not above 0.
std::vector<std::u16string> UI_WrapText(const UI_TextStyle& style, const std::u16string& text, float width);

// The width a wrapped line shows: its advances without the blanks at its end.
float UI_WrappedLineWidth(const UI_TextStyle& style, const std::u16string& line);
