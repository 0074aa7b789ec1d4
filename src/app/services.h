#pragma once

// The one place where start-up meets every library above the editor: the
// file plug-ins, the console commands of each command family, the render
// actions, the brushes, the editor's views and the commands start-up builds
// directly. The program's main and the end-to-end driver both start from it,
// so a library that lands adds its registration here once.

#include "editor/app.h"

QD_AppServices QD_MakeAppServices();
