/*
 * Sets a texture's sampling state through its binding on unit 0, so whatever that target had bound
 * there is lost and unit 0 stays the active one.
 */
#include "render/gl_texture_util.h"

void SetTextureParams(const R_Texture& t, GLint wrapS, GLint wrapT, GLint wrapR, GLint filter)
{
    if (t.id == 0)
        return;
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(t.target, t.id);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_T, wrapT);
    glTexParameteri(t.target, GL_TEXTURE_WRAP_R, wrapR);
    glTexParameteri(t.target, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(t.target, GL_TEXTURE_MAG_FILTER, filter);
    glBindTexture(t.target, 0);
}
