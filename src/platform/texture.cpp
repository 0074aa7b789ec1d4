#include "platform/texture.h"

#include "base/log.h"

R_TextureRegistry& R_TextureRegistry::Get()
{
    static R_TextureRegistry registry;
    return registry;
}

int R_TextureRegistry::Count(GLuint id) const
{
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

} // namespace

R_Texture& R_Texture::SetImage(GLenum target_, GLenum internalFormat_, const int size_[3], GLenum format, GLenum type,
                               const void* data)
{
    if (!KnownTarget(target_))
        return *this;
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

    ReleaseTexture(id);
    *this = R_Texture();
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
    if (id == 0 || !data)
        return *this;
    UploadSub(target, offset, size_, format, type, data);
    return *this;
}

void R_Texture::Release()
{
    ReleaseTexture(id);
    *this = R_Texture();
}
