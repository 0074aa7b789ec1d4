#pragma once

// Uniform uploads by name on a given program. A name the program does not
// declare (or that the driver optimised away) is ignored, as GL ignores
// location -1. Making the object puts its program in use.

#include "platform/gl_entry.h"

struct R_Uniforms {
    GLuint program;

    explicit R_Uniforms(GLuint p);
    GLint Location(const char* name) const;

    void Int(const char* name, int v) const;
    void Float(const char* name, float v) const;
    void Vec2(const char* name, float x, float y) const;
    void Vec3(const char* name, float x, float y, float z) const;
    void Vec3(const char* name, const float v[3]) const { Vec3(name, v[0], v[1], v[2]); }
    void Vec4(const char* name, float x, float y, float z, float w) const;
    void Vec2Array(const char* name, const float* v, int count) const;
    void Vec3Array(const char* name, const float* v, int count) const;
    void Vec4Array(const char* name, const float* v, int count) const;
    // The matrices as stored, row after row, handed to GL untransposed.
    void Mat2(const char* name, const float m[4]) const;
    void Mat3(const char* name, const float m[9]) const;
};
