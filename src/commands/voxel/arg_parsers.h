#pragma once

// Readers of the argument texts that name per-axis values or a colour.
// Letters are compared without regard to case; values the text does not name
// keep what the caller put there; a null text gives false. They print nothing.
//
// Per-axis text is a list of name/number pairs; every x, y or z letter of a
// name sets that axis ("x 10 yz 5" sets 10, 5, 5). ParseAxisFloats also takes
// one to three bare numbers ("2" sets all three, "2 3" sets 2, 3, 0). A colour
// is "#rrggbb" (missing digits count as 0) or one to three integers with
// optional commas ("128" is grey, "300, -5" is 255, 0, 0); alpha is 255.

#include "base/vec.h"

bool ParseAxisInts(const char* text, int out[3]);
// Names only: every axis letter sets its axis to 1 ("flip xz").
bool ParseAxisNames(const char* text, int out[3]);
bool ParseAxisFloats(const char* text, float out[3]);
bool ParseColorArg(const char* text, LRV_RGBA8& out);

// The axis (0, 1, 2) named by a letter x, y or z in either case; -1 otherwise.
int AxisOfLetter(char c);
