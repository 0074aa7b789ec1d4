#pragma once

// Reading window captures of the end-to-end runs: view frames from the
// driver's "frame" lines, and pixels at window points (y up, as the frames).

#include "base/vec.h"
#include "base/image.h"

#include <cstdint>
#include <string>
#include <vector>

// "e2e: frame <view> x0 y0 x1 y1" of the output; false when there is none.
bool ReadFrame(const std::string& output, const std::string& view, float frame[4]);

// Every "e2e: text <view> <width> <room> <text>" line of the output, in order.
struct E2E_ShownText {
    float width = 0, room = 0;
    std::string text;
};
std::vector<E2E_ShownText> ReadShownTexts(const std::string& output, const std::string& view);

// The pixel at a window point of a capture.
const uint8_t* PixelAt(const LRV_Image& image, float x, float y);

// Pixels of exactly the colour inside a frame.
int CountColour(const LRV_Image& image, const float frame[4], const LRV_RGBA8& c);
