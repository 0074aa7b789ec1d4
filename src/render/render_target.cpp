/*
 * Builds and tears down an off-screen colour target. Only Create makes GL objects, the texture
 * before the framebuffer that attaches it.
 */
#include "render/render_target.h"

#include <utility>

#include "platform/texture.h"

void QD_RenderTarget::Create(const LRV_Vec2i& size, GLenum internalFormat)
{
    width = size[0];
    height = size[1];
    texture.Release();
    const int s[3] = {width, height, 1};
    texture.SetImage(GL_TEXTURE_2D, internalFormat, s, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    SetTextureParams(texture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST);
    // The old framebuffer goes as well, so a resize leaks no name; the new one is left unbound,
    // with framebuffer 0 current.
    if (fbo != 0) {
        GLEntryTable::glDeleteFramebuffers(1, &fbo);
        fbo = 0;
    }
    GLEntryTable::glGenFramebuffers(1, &fbo);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLEntryTable::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void QD_RenderTarget::Destroy()
{
    texture.Release();
}

void QD_RenderTarget::Swap(QD_RenderTarget& other)
{
    std::swap(*this, other);
}
