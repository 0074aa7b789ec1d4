#pragma once

// The console words of the palette: colour choice, palette selection, colour
// edits, whole-palette operations, palette files, and the materials that go
// with the palette's colours.

#include "editor/console_table.h"

extern const QD_CommandFamily kPaletteCommands;
