#pragma once

// The record through which single models travel to and from files: a model,
// a name (never stored in the model files) and a palette.

#include "scene/model.h"
#include "scene/palette.h"

#include <string>

struct QD_PaletteModel {
    QD_Model model;
    std::string name;
    QD_Palette palette;
};
