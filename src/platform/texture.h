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
// non-zero id holds one reference in the registry.
struct R_Texture {
    GLuint id = 0;
    GLenum target = 0; // GL_TEXTURE_1D, GL_TEXTURE_2D or GL_TEXTURE_3D
    GLenum internalFormat = 0;
    int size[3] = {0, 0, 0};

    // Uploads a whole image. With the same target, internal format and size
    // as before the storage is reused (a sub-image upload, skipped when data
    // is null); otherwise the old texture is released and a new one made, its
    // contents data or undefined when data is null. Sampling parameters are
    // the caller's; the texture is left unbound.
    R_Texture& SetImage(GLenum target, GLenum internalFormat, const int size[3], GLenum format, GLenum type,
                        const void* data);
    // Uploads a region into the texture, which the caller has bound. Nothing
    // without an id or without data.
    R_Texture& SetSubImage(const int offset[3], const int size[3], GLenum format, GLenum type, const void* data);
    // Gives the reference back and clears the record.
    void Release();
};
