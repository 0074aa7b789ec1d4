/*
 * Looks a uniform up by name on each call and uploads the value only when a location is found. The
 * lookup names the program, but the glUniform calls write to whichever program is in use, so no
 * other program may be put in use between making the object and the last setter.
 */
#include "render/gl_uniform.h"

R_Uniforms::R_Uniforms(GLuint p) : program(p)
{
    // Program 0 leaves the current program in use, and Location then turns every setter into a
    // no-op.
    if (program != 0)
        GLEntryTable::glUseProgram(program);
}

GLint R_Uniforms::Location(const char* name) const
{
    if (program == 0)
        return -1;
    return GLEntryTable::glGetUniformLocation(program, name);
}

void R_Uniforms::Int(const char* name, int v) const
{
    const GLint l = Location(name);
    if (l >= 0)
        GLEntryTable::glUniform1iv(l, 1, &v);
}

void R_Uniforms::Float(const char* name, float v) const
{
    const GLint l = Location(name);
    if (l >= 0)
        GLEntryTable::glUniform1fv(l, 1, &v);
}

void R_Uniforms::Vec2(const char* name, float x, float y) const
{
    const float v[2] = {x, y};
    Vec2Array(name, v, 1);
}

void R_Uniforms::Vec3(const char* name, float x, float y, float z) const
{
    const float v[3] = {x, y, z};
    Vec3Array(name, v, 1);
}

void R_Uniforms::Vec4(const char* name, float x, float y, float z, float w) const
{
    const float v[4] = {x, y, z, w};
    Vec4Array(name, v, 1);
}

void R_Uniforms::Vec2Array(const char* name, const float* v, int count) const
{
    // count is in vectors, so v must hold 2 * count floats.
    const GLint l = Location(name);
    if (l >= 0)
        GLEntryTable::glUniform2fv(l, count, v);
}

void R_Uniforms::Vec3Array(const char* name, const float* v, int count) const
{
    const GLint l = Location(name);
    if (l >= 0)
        GLEntryTable::glUniform3fv(l, count, v);
}

void R_Uniforms::Vec4Array(const char* name, const float* v, int count) const
{
    const GLint l = Location(name);
    if (l >= 0)
        GLEntryTable::glUniform4fv(l, count, v);
}

void R_Uniforms::Mat2(const char* name, const float m[4]) const
{
    // GL reads m as columns: {1, 2, 3, 4} has first column (1, 2), so the row-by-row product is v
    // * M in the shader.
    const GLint l = Location(name);
    if (l >= 0)
        GLEntryTable::glUniformMatrix2fv(l, 1, GL_FALSE, m);
}

void R_Uniforms::Mat3(const char* name, const float m[9]) const
{
    const GLint l = Location(name);
    if (l >= 0)
        GLEntryTable::glUniformMatrix3fv(l, 1, GL_FALSE, m);
}
