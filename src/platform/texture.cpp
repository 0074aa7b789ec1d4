/*
 * Counts the holders of each GL texture name and uploads pixels into textures held that way. A
 * record takes its reference when SetImage makes a texture or Share duplicates the record, and
 * gives it back through Release, so glDeleteTextures runs only for the last holder. The
 * process-wide map has no lock, and uploads and deletions need the GL context current.
 */
#include "platform/texture.h"

#include "base/log.h"

R_TextureRegistry& R_TextureRegistry::Get()
{
    static R_TextureRegistry registry;
    return registry;
}

int R_TextureRegistry::Count(GLuint id) const
{
    // find rather than operator[], which would add an entry of 0 for an unknown id; entries in the
    // map stay at 1 or more.
    auto it = counts.find(id);
    return it == counts.end() ? 0 : it->second;
}

void RetainTexture(GLuint id)
{
    if (id == 0)
        return;
    ++R_TextureRegistry::Get().counts[id];
}

void ReleaseTexture(GLuint id)
{
    if (id == 0)
        return;
    auto& counts = R_TextureRegistry::Get().counts;
    auto it = counts.find(id);
    if (it == counts.end()) {
        LogWarning("delete invalid texture");
        return;
    }
    if (it->second > 1) {
        --it->second;
        return;
    }
    // The entry goes with the texture: GL may hand the same name out again, and a stale count
    // would keep that new texture alive.
    counts.erase(it);
    glDeleteTextures(1, &id);
}

namespace {

bool KnownTarget(GLenum target)
{
    return target == GL_TEXTURE_1D || target == GL_TEXTURE_2D || target == GL_TEXTURE_3D;
}

void UploadSub(GLenum target, const int offset[3], const int size[3], GLenum format, GLenum type, const void* data)
{
    switch (target) {
    case GL_TEXTURE_1D: glTexSubImage1D(target, 0, offset[0], size[0], format, type, data); break;
    case GL_TEXTURE_2D:
        glTexSubImage2D(target, 0, offset[0], offset[1], size[0], size[1], format, type, data);
        break;
    case GL_TEXTURE_3D:
        GLEntryTable::glTexSubImage3D(target, 0, offset[0], offset[1], offset[2], size[0], size[1], size[2], format,
                                      type, data);
        break;
    default: break;
    }
}

void Bind(GLenum target, GLuint id)
{
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glEnable(target);
    glBindTexture(target, id);
}

void Unbind(GLenum target)
{
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glDisable(target);
    glBindTexture(target, 0);
}

GLenum BindingOf(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_1D: return GL_TEXTURE_BINDING_1D;
    case GL_TEXTURE_2D: return GL_TEXTURE_BINDING_2D;
    default: return GL_TEXTURE_BINDING_3D;
    }
}

} // namespace

R_Texture::R_Texture(R_Texture&& other) noexcept
    : id(other.id), target(other.target), internalFormat(other.internalFormat),
      size{other.size[0], other.size[1], other.size[2]}
{
    // The reference moves with the id. With id zeroed first, Release only clears the other fields;
    // otherwise it would give back the reference this record now holds.
    other.id = 0;
    other.Release();
}

R_Texture& R_Texture::operator=(R_Texture&& other) noexcept
{
    if (this != &other) {
        Release();
        id = other.id;
        target = other.target;
        internalFormat = other.internalFormat;
        for (int i = 0; i < 3; ++i)
            size[i] = other.size[i];
        other.id = 0;
        other.Release();
    }
    return *this;
}

R_Texture R_Texture::Share() const
{
    R_Texture copy;
    // With one holder the count goes from 1 to 2 here; returning the record leaves it alone. An
    // empty record yields another empty one.
    RetainTexture(id);
    copy.id = id;
    copy.target = target;
    copy.internalFormat = internalFormat;
    for (int i = 0; i < 3; ++i)
        copy.size[i] = size[i];
    return copy;
}

R_Texture& R_Texture::SetImage(GLenum target_, GLenum internalFormat_, const int size_[3], GLenum format, GLenum type,
                               const void* data)
{
    if (!KnownTarget(target_))
        return *this;
    // format and type describe only the incoming data, so they are not compared. All three sizes
    // are, unused ones too: a 2D image of {64, 64, 1} after {64, 64, 0} gets a new texture. An
    // upload into kept storage shows for every holder.
    if (id != 0 && target == target_ && internalFormat == internalFormat_ && size[0] == size_[0] &&
        size[1] == size_[1] && size[2] == size_[2]) {
        // Same shape: the storage stays. Without data there is nothing to
        // upload (the storage keeps its contents).
        if (!data)
            return *this;
        const int origin[3] = {0, 0, 0};
        Bind(target, id);
        UploadSub(target, origin, size, format, type, data);
        Unbind(target);
        return *this;
    }

    // Only this record lets go: other holders keep the old texture and its contents. size_ must
    // not point at this record's own size, which Release zeroes.
    Release();
    GLuint name = 0;
    glGenTextures(1, &name);
    RetainTexture(name);
    id = name;
    target = target_;
    internalFormat = internalFormat_;
    size[0] = size_[0];
    size[1] = size_[1];
    size[2] = size_[2];
    if (name != 0)
        Bind(target, name);
    switch (target) {
    case GL_TEXTURE_1D: glTexImage1D(target, 0, GLint(internalFormat), size[0], 0, format, type, data); break;
    case GL_TEXTURE_2D:
        glTexImage2D(target, 0, GLint(internalFormat), size[0], size[1], 0, format, type, data);
        break;
    default:
        GLEntryTable::glTexImage3D(target, 0, GLint(internalFormat), size[0], size[1], size[2], 0, format, type,
                                   data);
        break;
    }
    if (name != 0)
        Unbind(target);
    return *this;
}

R_Texture& R_Texture::SetSubImage(const int offset[3], const int size_[3], GLenum format, GLenum type,
                                  const void* data)
{
    if (id == 0 || !data || !KnownTarget(target))
        return *this;
    // SetImage leaves unit 0 active with nothing bound to the target; here the caller's bindings
    // are read first, so a texture in use for drawing stays bound.
    GLint unit = GL_TEXTURE0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(BindingOf(target), &bound);
    glBindTexture(target, id);
    UploadSub(target, offset, size_, format, type, data);
    glBindTexture(target, GLuint(bound));
    GLEntryTable::glActiveTexture(GLenum(unit));
    return *this;
}

void R_Texture::Release()
{
    const GLuint old = id;
    id = 0;
    target = 0;
    internalFormat = 0;
    size[0] = size[1] = size[2] = 0;
    ReleaseTexture(old);
}

void SetTextureParams(const R_Texture& t, GLint wrapS, GLint wrapT, GLint wrapR, GLint filter)
{
    if (t.id == 0)
        return;
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(t.target, t.id);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_T, wrapT);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_R, wrapR);
    // One value serves both filters, so it must be GL_NEAREST or GL_LINEAR: magnification takes no
    // mipmap filter. GL's default minification filter wants mipmaps, so a texture with level 0
    // alone is incomplete until this is set.
    glTexParameteri(t.target, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(t.target, GL_TEXTURE_MAG_FILTER, filter);
    glBindTexture(t.target, 0);
}
