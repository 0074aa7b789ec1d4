#pragma once

// One-model scene files for the e2e cases, written by the program's own
// writer, and the one model of a saved scene read back as a volume.

#include "base/vec.h"
#include "scene/volume.h"

#include <functional>
#include <string>

// A scene of one model of the given size at the origin, with the default
// palette; colour(x, y, z) gives each cell (0 empty). False when unwritable.
bool WriteModelFixture(const std::string& path, LRV_Vec3i size, const std::function<int(int, int, int)>& colour);
// The cells of the saved scene's one model; size 0 when the file is
// unreadable or holds anything else.
QD_Volume ReadSavedVolume(const std::string& path);
