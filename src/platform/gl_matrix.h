#pragma once

// The fixed-function matrix stacks from the program's row-major matrices
// (translation in the last column), handed to GL in its column order.

#include "base/vec.h"
#include "platform/gl_entry.h"

struct R_View;

// Replaces the current matrix of mode with m.
void R_LoadMatrix(GLenum mode, const LRV_Mat4& m);
// Multiplies the current matrix of mode by m (m applied first).
void R_MultMatrix(GLenum mode, const LRV_Mat4& m);
// The view's projection and view matrices into GL_PROJECTION and
// GL_MODELVIEW; the model-view stack is left current.
void R_LoadViewMatrices(const R_View& view);
