#pragma once

// The kept picture of a 3D view's scene: the pixels (colour, depth and
// stencil) that the view's scene passes left in its rectangle of the window,
// copied after they ran into an offscreen target of the window's own kind
// (its samples; the rectangle's size with one sample, the drawable's with
// more, as multisampled pixels cannot be moved), and copied back in place of
// the passes while nothing the picture shows has changed. Both copies are
// framebuffer blits of one rectangle's size, so nothing is scaled and the
// picture comes back as it was drawn. A driver that refuses a copy (a GL
// error) turns the picture off for good: the passes then run every frame.
//
// The key names what the picture shows: the camera, the rectangle in
// pixels, the drawable's size and the owner's state word (its scene, mode,
// settings and what lies under the view).

#include <cstdint>

#include "platform/gl_entry.h"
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
    // Whether pictures can be kept with this driver (no copy failed so far).
    bool Usable() const { return m_usable; }
    // The window's pixels of key.viewport into the target (made anew for a
    // new size or sample count), kept under key. Needs the window's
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
    bool MakeTarget(int width, int height, int samples);
    // A blit of the key's viewport between the window (0) and the target.
    bool Copy(GLuint from, GLuint to);

    GLuint m_framebuffer = 0;
    GLuint m_colour = 0;
    GLuint m_depth = 0;
    int m_size[3] = {0, 0, 0}; // width, height, samples of the target
    UI_PictureKey m_key;
    bool m_kept = false;
    bool m_usable = true;
};
