#pragma once

// Copies of what GL drew, for snapshots and saved renders. Rows come in GL
// order: the first row of the image is the bottom row; nothing is flipped.

#include "base/image.h"
#include "base/vec.h"
#include "platform/texture.h"

// The buffer that holds the last presented frame. Mesa's software driver
// keeps its back buffer through a swap (the swap copies it to the window) and
// has no front buffer of its own beyond what was drawn into it directly, so
// the presented frame is read from the back buffer.
constexpr GLenum R_PRESENTED_FRAME_BUFFER = GL_BACK;

// Reads rectangle r (pixels, from the bottom-left corner of the window) of
// the presented frame as 8-bit GL_RGB or GL_RGBA (alpha forced to 255). An
// empty rectangle or another format gives the empty image.
void ReadPixelsToImage(const LRV_Rect& r, LRV_Image& out, GLenum format);

// Reads the texture as 8-bit GL_RGB or GL_RGBA and copies the size.x by size.y
// region that starts at its first texel into out; the part of the region
// outside the texture stays zero. Then FixAlpha(unpremultiply) on out.
void ReadTextureToImage(const LRV_Vec<2, int>& size, const R_Texture& texture, LRV_Image& out, GLenum format,
                        bool unpremultiply);
