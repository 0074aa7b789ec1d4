#pragma once

// A layer of the scene. Transform nodes point to it; a hidden layer hides every
// transform node on it.

#include "base/vec.h"

#include <cstdint>
#include <memory>
#include <string>

struct QD_Layer {
    int32_t index = 0;
    int32_t hidden = 0;
    LRV_RGBA8 colour{150, 150, 150, 255};
    std::string name;

    QD_Layer() = default;
    // A default layer: hidden 0, empty name, the default colour of its index.
    explicit QD_Layer(int32_t i);
};

// Colour of a new layer: layers 0..7 have their own, the others grey.
LRV_RGBA8 DefaultLayerColour(int index);
