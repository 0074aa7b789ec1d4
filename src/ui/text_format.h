#pragma once

// Number formats of the text field: inFormat turns an incoming value text
// into the text shown, outFormat turns the typed text back into the value
// committed. A text that does not start with a number passes unchanged.
//
//   word          shown (in)                              committed (out)
//   "%"           floor(v * 100 + 0.5)                    typed * 0.01, "%f"
//   "ie3"         v * 1000 rounded half away from zero    typed * 0.001, "%f"
//   "i"           floor(v + 0.5)                          (the typed text)
//   "f.1" .. "f.3" "%.1f" .. "%.3f"                       (the typed text)
//
// Integers shown are clamped into the int range first.

#include <string>

using UI_TextFormatter = std::string (*)(const std::string&);

struct UI_TextFormat {
    UI_TextFormatter in = nullptr;
    UI_TextFormatter out = nullptr;
};

// The formatters of a format word; both null for any other word.
UI_TextFormat UI_FindTextFormat(const std::string& word);
