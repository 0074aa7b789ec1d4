#pragma once

// "locale.txt": the text dictionary the layout's texts are translated
// through, and the fonts of the UI's eight slots with their scales. Read once
// at start-up, before the main window and its layout exist; the common glyphs
// are rendered ahead so that the first frame does not stall.
//
//   dict : '$/config/locale/en.txt'
//   font_std : { path : '$/config/font/DejaVuSans.ttf'  scale : '1' }
//
// Font keys and their slots: font_std 0, font_mono 1 (monospace), font_utf 2,
// font_symbol 3, font_icon 4, font_user0..font_user2 5..7. Paths starting
// with "$/" lie below the program folder; scale is one number or two (x y).

#include <string>

// A file that cannot be read prints "failed to load locale file: <path>" as
// an error and loads nothing (no dictionary, no FreeType, no fonts).
void LoadLocale(const std::string& path);
