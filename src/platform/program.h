#pragma once

// GLSL programs built from one vertex and one fragment stage. The driver's
// compile and link logs are printed on failure ("Shader:\n<log>\n",
// "Program:\n<log>\n"), or handed to the caller who asks for them, so that
// it can say in its own words what is lost. A program that fails to build is
// deleted: the handle is 0 and nothing can draw with it. Uniforms are set by
// the callers through GLEntryTable.

#include <string>

#include "platform/gl_entry.h"

struct R_Program {
    GLuint program = 0; // 0 = none; the owner deletes it with glDeleteProgram

    // Deletes the program held, builds a new one from the two sources and
    // returns whether it compiled and linked; when it did not, the program
    // is deleted and 0 is kept. A null source counts as an empty one. With
    // log, the driver's logs are appended there instead of being printed.
    bool Build(const char* vertexSource, const char* fragmentSource, std::string* log = nullptr);
    // The same from two lists of text pieces, each ended by a null pointer;
    // the pieces of a stage are joined as they stand.
    bool BuildFromLines(const char* const* vertexLines, const char* const* fragmentLines, std::string* log = nullptr);
};

// Reads the compile status; on failure prints the log (or, with log, appends
// it there) and returns false.
bool CheckShaderCompile(const GLuint& shader, std::string* log = nullptr);
// Links the program and reads the link status; on failure prints the log
// (or, with log, appends it there) and returns false.
bool CheckProgramLink(const GLuint& program, std::string* log = nullptr);
// The first line of a driver's log that says something (not blank), without
// the blanks around it; "no reason given" when there is none. For one-line
// messages about a program that failed.
std::string FirstLogLine(const std::string& log);
