#pragma once

// An offscreen framebuffer of the window's kind: an RGBA8 colour and a
// 24-bit depth with 8-bit stencil renderbuffer of one size and sample count
// (0: one sample). No GL object exists before Make; the owner gives them
// back with Release while the context is current (or forgets them after it
// went). Records are not copied.

#include "platform/gl_entry.h"

struct R_SampledTarget {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    int width = 0, height = 0, samples = 0;

    R_SampledTarget() = default;
    R_SampledTarget(const R_SampledTarget&) = delete;
    R_SampledTarget& operator=(const R_SampledTarget&) = delete;

    // The target of that size and samples, made anew unless it is that
    // already; false when the driver calls the framebuffer incomplete. Leaves
    // framebuffer 0 bound.
    bool Make(int width, int height, int samples);
    // Deletes the objects (deleteObjects, the context current) or forgets
    // them.
    void Release(bool deleteObjects);
};
