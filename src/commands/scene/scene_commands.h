#pragma once

// The console commands of the scene-graph library, one row per keyword, for
// RegisterConsoleCommands (categories and maps come from the vocabulary).

#include "editor/console_table.h"

extern const QD_CommandFamily kSceneCommands;
