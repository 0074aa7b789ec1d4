#pragma once

// The text of a message box laid out for the screen: the box takes the width
// of its longest line and does not wrap by itself, so a long line (a path in
// a sentence) would stretch it past the screen's edges.

#include <string>

// The text with line breaks put in so that no line holds more than columns
// characters (UTF-8 sequences count as one): a line breaks at its last blank
// that fits (the blank goes), a word longer than a line after its last '/'
// that fits, else at the column. Line breaks already in the text stay;
// columns below 1 count as 1.
std::string OS_WrapText(const std::string& text, int columns);

// How many characters a line of a message box may hold on a screen of that
// usable width in pixels (about two thirds of it, never fewer than 30 nor
// more than 100); 100 when the width is not known (0 or less).
int OS_MessageColumns(int screenWidth);
