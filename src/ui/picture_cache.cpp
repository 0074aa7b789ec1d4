/*
 * Saves the pixels of a view's rectangle of the window and puts them back later instead of running
 * the scene passes again. Keep stores the key and the bound framebuffer's sample count, then takes
 * the picture with ReadBack (one sample) or Copy into the offscreen target (more samples). Restore
 * reads that stored count to choose the matching way back, DrawBack or Copy. The helpers take
 * their rectangle from m_key, so the key has to be stored before they run. A helper that ends with
 * a GL error leads to GiveUp.
 */
#include "ui/picture_cache.h"

#include "platform/gl_extensions.h"
#include "platform/vertex_batch.h"

// A field added to UI_PictureKey has to be compared here too, or Holds would accept a picture that
// no longer matches the view.
bool operator==(const UI_PictureKey& a, const UI_PictureKey& b)
{
    const R_View &u = a.view, &v = b.view;
    return u.position == v.position && u.axisX == v.axisX && u.axisY == v.axisY && u.axisZ == v.axisZ &&
           u.centre == v.centre && u.halfExtent == v.halfExtent && u.orthographic == v.orthographic &&
           a.viewport[0] == b.viewport[0] && a.viewport[1] == b.viewport[1] && a.viewport[2] == b.viewport[2] &&
           a.viewport[3] == b.viewport[3] && a.drawable[0] == b.drawable[0] && a.drawable[1] == b.drawable[1] &&
           a.state == b.state;
}

namespace {

// Errors left over from earlier GL calls would otherwise be read by the step's closing glGetError
// as its own failure and turn the cache off for good. The loop is bounded because glGetError may
// go on reporting an error, for instance without a current context.
void ClearErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Rows packed and unpacked tightly, from and to client memory.
class TightPixelStore {
public:
    TightPixelStore()
    {
        // With a pixel buffer bound, GL takes the pointer given to glReadPixels or glTexImage2D as
        // an offset into that buffer. Both bindings are noted here for the destructor and then
        // cleared, so that m_pixels.data() is a real address.
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &m_pack);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &m_unpack);
        GLEntryTable::glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        GLEntryTable::glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        for (GLenum name : {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_SWAP_BYTES,
                            GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SWAP_BYTES})
            glPixelStorei(name, 0);
        // A pixel is 4 bytes, so alignment 4 adds no padding: a row of 3 pixels takes 12 bytes,
        // which matches the size ReadBack gives m_pixels.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    ~TightPixelStore()
    {
        glPopClientAttrib();
        GLEntryTable::glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(m_pack));
        GLEntryTable::glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(m_unpack));
    }
    TightPixelStore(const TightPixelStore&) = delete;
    TightPixelStore& operator=(const TightPixelStore&) = delete;

private:
    GLint m_pack = 0, m_unpack = 0;
};

} // namespace

UI_PictureCache::~UI_PictureCache()
{
    // GL names can be deleted only with a context; without one they are just forgotten.
    Release(GL_ContextCurrent());
}

void UI_PictureCache::Release(bool deleteObjects)
{
    m_target.Release(deleteObjects);
    if (deleteObjects && m_texture)
        glDeleteTextures(1, &m_texture);
    m_texture = 0;
    // A zero size makes the next DrawBack allocate storage with glTexImage2D for its new texture
    // name.
    m_textureSize[0] = m_textureSize[1] = 0;
    // The swap frees the memory; clear() would keep the capacity. m_usable is left as it is, so
    // Keep can start again after a plain Release.
    std::vector<uint8_t>().swap(m_pixels);
    m_uploaded = false;
    m_kept = false;
}

void UI_PictureCache::GiveUp()
{
    m_usable = false;
    Release(true);
}

void UI_PictureCache::Keep(const UI_PictureKey& key)
{
    // The old picture is dropped first, so that each early return below leaves none kept.
    m_kept = false;
    if (!m_usable)
        return;
    // The picture lies inside the drawable, or it is not kept.
    const int* r = key.viewport;
    // Example: in a drawable 800 wide, x 700 with width 101 ends at 801 and is refused, while
    // width 100 still fits.
    if (r[2] <= 0 || r[3] <= 0 || r[0] < 0 || r[1] < 0 || r[0] + r[2] > key.drawable[0] ||
        r[1] + r[3] > key.drawable[1])
        return;
    GLint samples = 0;
    // GL_SAMPLES describes the framebuffer bound at this moment, hence the need for the window's
    // to be bound.
    glGetIntegerv(GL_SAMPLES, &samples);
    m_key = key;
    m_samples = samples;
    const bool kept = samples > 0 ? m_target.Make(key.drawable[0], key.drawable[1], samples) &&
                                        Copy(0, m_target.framebuffer)
                                  : ReadBack();
    if (!kept) {
        GiveUp();
        return;
    }
    m_kept = true;
}

bool UI_PictureCache::Restore()
{
    if (!m_kept)
        return false;
    // Takes no key: the caller asks Holds first. m_samples comes from Keep, so the way back
    // matches the way the picture was taken, whatever is bound now.
    if (!(m_samples > 0 ? Copy(m_target.framebuffer, 0) : DrawBack())) {
        GiveUp();
        return false;
    }
    return true;
}

// ---- One sample: read back, drawn back ------------------------------------------

bool UI_PictureCache::ReadBack()
{
    const int* r = m_key.viewport;
    ClearErrors();
    m_pixels.resize(size_t(r[2]) * size_t(r[3]) * 4);
    // The texture, if there is one, still shows the previous picture; this makes the next DrawBack
    // upload the new pixels.
    m_uploaded = false;
    GLint readBuffer = GL_BACK;
    // The read buffer is a setting of the bound framebuffer, so the window is bound before it is
    // queried, changed and put back.
    GLEntryTable::glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(GL_BACK);
    {
        const TightPixelStore store;
        glReadPixels(r[0], r[1], r[2], r[3], GL_BGRA, GL_UNSIGNED_BYTE, m_pixels.data());
    }
    glReadBuffer(GLenum(readBuffer));
    return glGetError() == GL_NO_ERROR;
}

bool UI_PictureCache::DrawBack()
{
    const int* r = m_key.viewport;
    ClearErrors();
    GLint program = 0, unit = GL_TEXTURE0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    GLEntryTable::glUseProgram(0);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Unit 0 is made active before this push, so the texture state saved and restored includes the
    // unit changed below.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_VIEWPORT_BIT |
                 GL_SCISSOR_BIT | GL_POLYGON_BIT | GL_LIGHTING_BIT | GL_FOG_BIT | GL_CURRENT_BIT |
                 GL_TRANSFORM_BIT);

    if (m_texture == 0)
        glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // One upload serves repeated restores of the same picture. With an unchanged size the storage
    // is reused and just its contents are replaced.
    if (!m_uploaded) {
        const TightPixelStore store;
        if (m_textureSize[0] != r[2] || m_textureSize[1] != r[3]) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // The texture has a single level, and this tells GL to expect no others.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, r[2], r[3], 0, GL_BGRA, GL_UNSIGNED_BYTE, m_pixels.data());
            m_textureSize[0] = r[2];
            m_textureSize[1] = r[3];
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, r[2], r[3], GL_BGRA, GL_UNSIGNED_BYTE, m_pixels.data());
        }
        m_uploaded = true;
    }

    // One texel a pixel, the texel's colour as it is: no test, blend or
    // mask of the passes' state (nor the scissor: the copy it replaces was
    // not narrowed either).
    for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE, GL_LIGHTING,
                       GL_ALPHA_TEST, GL_FOG, GL_COLOR_LOGIC_OP, GL_POLYGON_STIPPLE, GL_COLOR_SUM, GL_TEXTURE_1D,
                       GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
        glDisable(cap);
    // 3D and cube map textures take precedence over 2D in fixed-function texturing, which is why
    // the loop turned them off.
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glViewport(r[0], r[1], r[2], r[3]);
    // Matrix contents are not part of glPushAttrib, so the three stacks are pushed by hand. With
    // identity matrices the quad from -1 to 1 fills the viewport, which has the texture's size.
    for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
        glMatrixMode(mode);
        glPushMatrix();
        glLoadIdentity();
    }
    R_VertexBatch quad;
    quad.SetScreenQuad(-1, -1, 1, 1);
    quad.Draw();
    for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(mode);
        glPopMatrix();
    }

    glPopAttrib();
    // glPopAttrib brings back unit 0, the active one at the push, so the caller's unit has to be
    // set after it. The program is not covered by the attribute stack at all.
    GLEntryTable::glActiveTexture(GLenum(unit));
    GLEntryTable::glUseProgram(GLuint(program));
    return glGetError() == GL_NO_ERROR;
}

// ---- More samples: blits ----------------------------------------------------------

bool UI_PictureCache::Copy(GLuint from, GLuint to)
{
    // The same rectangle of the window and of the target (of the drawable's
    // size): a blit between multisampled buffers moves no pixel.
    const int* r = m_key.viewport;
    ClearErrors();
    GLEntryTable::glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    GLEntryTable::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // No scissor or masks of the passes may narrow the copy.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    // Blits take corners, not sizes, hence r[0] + r[2] and r[1] + r[3]. GL allows no filter but
    // GL_NEAREST when depth or stencil is copied.
    GLEntryTable::glBlitFramebuffer(r[0], r[1], r[0] + r[2], r[1] + r[3], r[0], r[1], r[0] + r[2], r[1] + r[3],
                                    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}
