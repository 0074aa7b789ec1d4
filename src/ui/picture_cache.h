#pragma once

// The kept picture of a 3D view's scene: the pixels that the view's scene
// passes left in its rectangle of the window, taken after they ran and put
// back in place of the passes while nothing the picture shows has changed.
// How it is kept depends on the window's samples:
// - one sample (a software rasteriser): the colours are read back into
//   memory, and put back as a texture drawn over the rectangle, one texel a
//   pixel, without blending. No depth is kept: an overlay that tests against
//   the scene's depth needs the passes run (the view does not keep then).
//   A copy between the window and a framebuffer would cost a shader of the
//   driver's own, built at the first copy (the window's rows run the other
//   way), which costs more than the reading on such a rasteriser.
// - more samples: colour, depth and stencil are copied by framebuffer blits
//   into an offscreen target of the window's kind and size (multisampled
//   pixels move only between buffers of the same size), and back.
// Either way nothing is scaled and the picture comes back as it was drawn. A
// driver that refuses a step (a GL error) turns the picture off for good:
// the passes then run every frame.
//
// The key names what the picture shows: the camera, the rectangle in
// pixels, the drawable's size and the owner's state word (its scene, mode,
// settings and what lies under the view).

#include <cstdint>
#include <vector>

#include "platform/gl_entry.h"
#include "platform/sampled_target.h"
#include "platform/view.h"

struct UI_PictureKey {
    R_View view;
    int viewport[4] = {0, 0, 0, 0}; // x, y, width, height in pixels
    int drawable[2] = {0, 0};
    uint64_t state = 0;

    friend bool operator==(const UI_PictureKey& a, const UI_PictureKey& b);
};

class UI_PictureCache {
public:
    UI_PictureCache() = default;
    ~UI_PictureCache();
    UI_PictureCache(const UI_PictureCache&) = delete;
    UI_PictureCache& operator=(const UI_PictureCache&) = delete;

    // Whether the picture kept is the one of that key.
    bool Holds(const UI_PictureKey& key) const { return m_kept && m_key == key; }
    // Whether pictures can be kept with this driver (no step failed so far).
    bool Usable() const { return m_usable; }
    // The window's pixels of key.viewport kept under key. Needs the window's
    // framebuffer bound and its context current.
    void Keep(const UI_PictureKey& key);
    // The kept picture back into the window's framebuffer. False (nothing
    // drawn) without one.
    bool Restore();
    // No picture kept.
    void Forget() { m_kept = false; }
    // The GL objects deleted (context current) or, after the context went,
    // forgotten.
    void Release(bool deleteObjects);

private:
    // One sample: the colours read back, and drawn back as a texture.
    bool ReadBack();
    bool DrawBack();
    // More samples: a blit of the key's viewport between the window (0) and
    // the target.
    bool Copy(GLuint from, GLuint to);
    // After a step the driver refused: no picture, and none again.
    void GiveUp();

    // One sample.
    std::vector<uint8_t> m_pixels; // BGRA rows, bottom first
    GLuint m_texture = 0;
    int m_textureSize[2] = {0, 0};
    bool m_uploaded = false; // m_pixels are in the texture
    // More samples: of the drawable's size.
    R_SampledTarget m_target;

    int m_samples = 0; // of the window when the picture was kept
    UI_PictureKey m_key;
    bool m_kept = false;
    bool m_usable = true;
};
