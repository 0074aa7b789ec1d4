#pragma once

// The console words of the palette: colour choice, palette selection, colour
// edits, whole-palette operations and palette files.

#include "editor/console_table.h"

extern const QD_CommandFamily kPaletteCommands;
