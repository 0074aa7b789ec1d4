#pragma once

// GLSL programs built from one vertex and one fragment stage, with the
// driver's compile and link logs printed on failure ("Shader:\n<log>\n",
// "Program:\n<log>\n"). Uniforms are set by the callers through GLEntryTable.

#include "platform/gl_entry.h"

struct R_Program {
    GLuint program = 0; // 0 = none; the owner deletes it with glDeleteProgram

    // Deletes the program held, builds a new one from the two sources and
    // returns whether it linked. The new program name is kept even when it
    // did not. A null source counts as an empty one.
    bool Build(const char* vertexSource, const char* fragmentSource);
    // The same from two lists of text pieces, each ended by a null pointer;
    // the pieces of a stage are joined as they stand.
    bool BuildFromLines(const char* const* vertexLines, const char* const* fragmentLines);
};

// Reads the compile status; on failure prints the log and returns false.
bool CheckShaderCompile(const GLuint& shader);
// Links the program and reads the link status; on failure prints the log and
// returns false.
bool CheckProgramLink(const GLuint& program);
