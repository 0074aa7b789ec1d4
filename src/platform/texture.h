#pragma once

// GL textures shared between several holders. Every holder of a texture name
// keeps one reference in the process-wide registry and gives it back instead
// of deleting the texture; the last one given back deletes it.

#include <unordered_map>

#include "platform/gl_entry.h"

class R_TextureRegistry {
public:
    static R_TextureRegistry& Get();
    // The number of references held on id (0 when it is not registered).
    int Count(GLuint id) const;

    std::unordered_map<GLuint, int> counts;
};

// Adds one reference to id; id 0 is ignored.
void RetainTexture(GLuint id);
// Removes one reference; the last one deletes the GL texture. An id without a
// reference prints the warning "delete invalid texture"; id 0 is ignored.
void ReleaseTexture(GLuint id);

// A texture and the shape its storage was allocated with. A record with a
// non-zero id holds one reference in the registry. Records are not copied:
// moving hands the reference over, and a second holder gets its own
// reference through Share.
struct R_Texture {
    GLuint id = 0;
    GLenum target = 0; // GL_TEXTURE_1D, GL_TEXTURE_2D or GL_TEXTURE_3D
    GLenum internalFormat = 0;
    int size[3] = {0, 0, 0};

    R_Texture() = default;
    R_Texture(const R_Texture&) = delete;
    R_Texture& operator=(const R_Texture&) = delete;
    // The source is left empty.
    R_Texture(R_Texture&& other) noexcept;
    // Gives this record's reference back first; the source is left empty.
    R_Texture& operator=(R_Texture&& other) noexcept;
    // A record of the same texture that holds its own reference.
    R_Texture Share() const;

    // Uploads a whole image. With the same target, internal format and size
    // as before the storage is reused (a sub-image upload, skipped when data
    // is null); otherwise the old texture is released and a new one made, its
    // contents data or undefined when data is null. Sampling parameters are
    // the caller's; the texture is left unbound.
    R_Texture& SetImage(GLenum target, GLenum internalFormat, const int size[3], GLenum format, GLenum type,
                        const void* data);
    // Uploads a region into the texture. It is bound on texture unit 0 for
    // the upload, and what was bound there (and the active unit) is bound
    // again afterwards. Nothing without an id or without data.
    R_Texture& SetSubImage(const int offset[3], const int size[3], GLenum format, GLenum type, const void* data);
    // Gives the reference back and clears the record.
    void Release();
};

// Binds the texture on unit 0, sets its wrap modes and its minification and
// magnification filter, and unbinds it. Nothing for a texture without an id.
void SetTextureParams(const R_Texture& t, GLint wrapS, GLint wrapT, GLint wrapR, GLint filter);
