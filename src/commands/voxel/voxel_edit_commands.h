#pragma once

// The console keywords of the whole-model voxel edits, one row per keyword,
// for RegisterConsoleCommands: zero, full, fill, rev, del_col, flood, dil,
// ero, prim, flip, loop, scale, x2, xh, shear, rot, rot90, repeat, mir, dia.

#include "editor/console_table.h"

extern const QD_CommandFamily kVoxelEditCommands;
