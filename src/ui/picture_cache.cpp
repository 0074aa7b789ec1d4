#include "ui/picture_cache.h"

#include "platform/gl_extensions.h"

bool operator==(const UI_PictureKey& a, const UI_PictureKey& b)
{
    const R_View &u = a.view, &v = b.view;
    return u.position == v.position && u.axisX == v.axisX && u.axisY == v.axisY && u.axisZ == v.axisZ &&
           u.centre == v.centre && u.halfExtent == v.halfExtent && u.orthographic == v.orthographic &&
           a.viewport[0] == b.viewport[0] && a.viewport[1] == b.viewport[1] && a.viewport[2] == b.viewport[2] &&
           a.viewport[3] == b.viewport[3] && a.drawable[0] == b.drawable[0] && a.drawable[1] == b.drawable[1] &&
           a.state == b.state;
}

UI_PictureCache::~UI_PictureCache()
{
    Release(GL_ContextCurrent());
}

void UI_PictureCache::Release(bool deleteObjects)
{
    if (deleteObjects) {
        if (m_framebuffer)
            GLEntryTable::glDeleteFramebuffers(1, &m_framebuffer);
        const GLuint buffers[2] = {m_colour, m_depth};
        for (GLuint b : buffers)
            if (b)
                GLEntryTable::glDeleteRenderbuffers(1, &b);
    }
    m_framebuffer = m_colour = m_depth = 0;
    m_size[0] = m_size[1] = m_size[2] = 0;
    m_kept = false;
}

bool UI_PictureCache::MakeTarget(int width, int height, int samples)
{
    if (m_framebuffer && m_size[0] == width && m_size[1] == height && m_size[2] == samples)
        return true;
    Release(true);
    GLEntryTable::glGenRenderbuffers(1, &m_colour);
    GLEntryTable::glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    GLEntryTable::glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    GLEntryTable::glGenRenderbuffers(1, &m_depth);
    GLEntryTable::glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    GLEntryTable::glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
    GLEntryTable::glBindRenderbuffer(GL_RENDERBUFFER, 0);
    GLEntryTable::glGenFramebuffers(1, &m_framebuffer);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    GLEntryTable::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    GLEntryTable::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    const bool complete = GLEntryTable::glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_size[0] = width;
    m_size[1] = height;
    m_size[2] = samples;
    return complete;
}

bool UI_PictureCache::Copy(GLuint from, GLuint to)
{
    // The window's rectangle, and where the picture lies in the target: at
    // its corner in a one-sample target of the viewport's size, at the same
    // place in a multisampled one (a blit between multisampled buffers moves
    // no pixel).
    const int* r = m_key.viewport;
    const int t[2] = {m_size[2] > 0 ? r[0] : 0, m_size[2] > 0 ? r[1] : 0};
    const int* s = from == 0 ? r : t;
    const int* d = to == 0 ? r : t;
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLEntryTable::glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    GLEntryTable::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // No scissor or masks of the passes may narrow the copy.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    GLEntryTable::glBlitFramebuffer(s[0], s[1], s[0] + r[2], s[1] + r[3], d[0], d[1], d[0] + r[2], d[1] + r[3],
                                    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

void UI_PictureCache::Keep(const UI_PictureKey& key)
{
    m_kept = false;
    if (!m_usable)
        return;
    // The picture lies inside the drawable, or it is not kept.
    const int* r = key.viewport;
    if (r[2] <= 0 || r[3] <= 0 || r[0] < 0 || r[1] < 0 || r[0] + r[2] > key.drawable[0] ||
        r[1] + r[3] > key.drawable[1])
        return;
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    m_key = key;
    const bool whole = samples > 0;
    if (!MakeTarget(whole ? key.drawable[0] : r[2], whole ? key.drawable[1] : r[3], samples) ||
        !Copy(0, m_framebuffer)) {
        m_usable = false;
        Release(true);
        return;
    }
    m_kept = true;
}

bool UI_PictureCache::Restore()
{
    if (!m_kept)
        return false;
    if (!Copy(m_framebuffer, 0)) {
        m_usable = false;
        Release(true);
        return false;
    }
    return true;
}
