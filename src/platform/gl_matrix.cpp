/*
 * Hands row-major matrices to GL's fixed-function stacks, passing each through Transpose into a
 * local array first.
 */
#include "platform/gl_matrix.h"

#include "platform/view.h"

namespace {

void Transpose(const LRV_Mat4& m, float t[16])
{
    // Entry (r, c) moves from r * 4 + c to c * 4 + r: the x translation goes from 3 to 12.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[c * 4 + r] = m.m[r * 4 + c];
}

} // namespace

void R_LoadMatrix(GLenum mode, const LRV_Mat4& m)
{
    float t[16];
    Transpose(m, t);
    glMatrixMode(mode);
    glLoadMatrixf(t);
}

void R_MultMatrix(GLenum mode, const LRV_Mat4& m)
{
    float t[16];
    Transpose(m, t);
    glMatrixMode(mode);
    glMultMatrixf(t);
}

void R_LoadViewMatrices(const R_View& view)
{
    LRV_Mat4 m;
    view.GetProjectionMatrix(m);
    R_LoadMatrix(GL_PROJECTION, m);
    view.GetViewMatrix(m);
    R_LoadMatrix(GL_MODELVIEW, m);
}
