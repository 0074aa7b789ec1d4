/*
 * Gives a layer its starting colour: indices 0 to 7 take their table entry, while a negative or
 * higher index falls back to grey.
 */
#include "scene/layer.h"

namespace {

const LRV_RGBA8 kLayerColours[8] = {
    {255, 204, 153, 255}, {255, 80, 80, 255}, {246, 129, 143, 255}, {177, 83, 200, 255},
    {86, 135, 210, 255},  {80, 85, 200, 255}, {60, 165, 163, 255},  {144, 180, 75, 255},
};

} // namespace

LRV_RGBA8 DefaultLayerColour(int index)
{
    if (index >= 0 && index < 8)
        return kLayerColours[index];
    return LRV_RGBA8(150, 150, 150, 255);
}

QD_Layer::QD_Layer(int32_t i) : index(i), colour(DefaultLayerColour(i)) {}
