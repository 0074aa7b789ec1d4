#pragma once

// A framebuffer with one colour texture, and the progressive state of the
// picture drawn into it: the number of samples averaged so far, the limit at
// which the count stops, and the generator that draws the samples' random
// numbers. Targets are swapped as a whole.

#include "base/random.h"
#include "base/vec.h"
#include "platform/texture.h"

struct QD_RenderTarget {
    GLuint fbo = 0;
    R_Texture texture;
    int width = 0;
    int height = 0;
    int samples = 0;
    int limit = 1024;
    LRV_Random random; // 17, 59, 103, 157

    // (Re)creates the texture (GL_TEXTURE_2D of the internal format, no data,
    // clamped, nearest) and the framebuffer around it. The sample count, the
    // limit and the generator are left as they are.
    void Create(const LRV_Vec2i& size, GLenum internalFormat);
    // Gives the texture back; the framebuffer name stays.
    void Destroy();
    // Exchanges everything with the other target.
    void Swap(QD_RenderTarget& other);
};
