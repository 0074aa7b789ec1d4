#pragma once

// Sampling parameters of the renderers' textures.

#include "platform/texture.h"

// Binds the texture on unit 0, sets its wrap modes and its minification and
// magnification filter, and unbinds it. Nothing for a texture without an id.
void SetTextureParams(const R_Texture& t, GLint wrapS, GLint wrapT, GLint wrapR, GLint filter);
