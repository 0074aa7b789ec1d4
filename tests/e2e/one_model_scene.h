#pragma once

// Scene files of one model, as the end-to-end cases write their fixtures and
// read back what the program saved.

#include "base/vec.h"
#include "scene/volume.h"

#include <functional>
#include <memory>
#include <string>

class QD_ShapeModel;

// A scene of the one model with the default palette, through the scene writer.
bool WriteOneModelScene(const std::string& path, const std::shared_ptr<QD_ShapeModel>& model);
// The same for a model of the given size at the origin; colour(x, y, z) gives
// each cell (0 empty). False when unwritable.
bool WriteModelFixture(const std::string& path, LRV_Vec3i size, const std::function<int(int, int, int)>& colour);

// The cells of the one model of a saved scene and its size; false when the
// file cannot be read or holds another number of models.
bool ReadOneModelScene(const std::string& path, QD_Volume& cells, LRV_Vec3i& size);
// The cells alone; size 0 when the file is unreadable or holds anything else.
QD_Volume ReadSavedVolume(const std::string& path);
