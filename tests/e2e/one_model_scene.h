#pragma once

// Scene files of one model, as the end-to-end cases write their fixtures and
// read back what the program saved.

#include "scene/volume.h"

#include <memory>
#include <string>

class QD_ShapeModel;

// A scene of the one model with the default palette, through the scene writer.
bool WriteOneModelScene(const std::string& path, const std::shared_ptr<QD_ShapeModel>& model);

// The cells of the one model of a saved scene and its size; false when the
// file cannot be read or holds another number of models.
bool ReadOneModelScene(const std::string& path, QD_Volume& cells, LRV_Vec3i& size);
