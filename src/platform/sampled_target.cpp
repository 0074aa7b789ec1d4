/*
 * Keeps a multisampled framebuffer with a colour and a depth-stencil renderbuffer, made again when
 * the size or sample count changes. Make needs a current context and leaves framebuffer 0 bound,
 * so a caller binds the target itself before drawing.
 */
#include "platform/sampled_target.h"

bool R_SampledTarget::Make(int w, int h, int n)
{
    if (framebuffer && width == w && height == h && samples == n)
        return true;
    // The names are overwritten below, so the old objects must be deleted first or they would
    // leak.
    Release(true);
    const auto storage = [w, h, n](GLuint& name, GLenum format) {
        GLEntryTable::glGenRenderbuffers(1, &name);
        GLEntryTable::glBindRenderbuffer(GL_RENDERBUFFER, name);
        GLEntryTable::glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, format, w, h);
    };
    storage(colour, GL_RGBA8);
    storage(depth, GL_DEPTH24_STENCIL8);
    GLEntryTable::glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLEntryTable::glGenFramebuffers(1, &framebuffer);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLEntryTable::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    GLEntryTable::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool complete = GLEntryTable::glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    width = w;
    height = h;
    samples = n;
    return complete;
}

// With false the names are forgotten without a GL call, which suits a context that is already
// gone; under a live one the objects would stay allocated.
void R_SampledTarget::Release(bool deleteObjects)
{
    if (deleteObjects) {
        if (framebuffer)
            GLEntryTable::glDeleteFramebuffers(1, &framebuffer);
        for (GLuint* r : {&colour, &depth})
            if (*r)
                GLEntryTable::glDeleteRenderbuffers(1, r);
    }
    framebuffer = colour = depth = 0;
    width = height = samples = 0;
}
