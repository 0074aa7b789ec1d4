#include "platform/program.h"

#include <cstdio>
#include <vector>

namespace {

// The info log of a shader or program, always NUL-terminated.
template <typename GetIv, typename GetLog>
std::vector<char> InfoLog(GLuint object, GetIv getIv, GetLog getLog)
{
    GLint n = 0;
    getIv(object, GL_INFO_LOG_LENGTH, &n);
    if (n < 0)
        n = 0;
    std::vector<char> log(size_t(n) + 1, '\0');
    if (n > 0)
        getLog(object, n, nullptr, log.data());
    log.back() = '\0';
    return log;
}

GLuint CompileStage(GLenum stage, GLsizei count, const char* const* pieces)
{
    GLuint shader = GLEntryTable::glCreateShader(stage);
    GLEntryTable::glShaderSource(shader, count, pieces, nullptr);
    GLEntryTable::glCompileShader(shader);
    CheckShaderCompile(shader);
    return shader;
}

GLsizei CountPieces(const char* const* lines)
{
    GLsizei n = 0;
    while (lines && lines[n])
        ++n;
    return n;
}

bool BuildProgram(GLuint& program, GLsizei vertexCount, const char* const* vertexPieces, GLsizei fragmentCount,
                  const char* const* fragmentPieces)
{
    if (program != 0) {
        GLEntryTable::glDeleteProgram(program);
        program = 0;
    }
    program = GLEntryTable::glCreateProgram();
    GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexCount, vertexPieces);
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragmentCount, fragmentPieces);
    GLEntryTable::glAttachShader(program, vs);
    GLEntryTable::glAttachShader(program, fs);
    bool ok = CheckProgramLink(program);
    GLEntryTable::glDetachShader(program, vs);
    GLEntryTable::glDetachShader(program, fs);
    if (vs)
        GLEntryTable::glDeleteShader(vs);
    if (fs)
        GLEntryTable::glDeleteShader(fs);
    return ok;
}

} // namespace

bool R_Program::Build(const char* vertexSource, const char* fragmentSource)
{
    const char* vs = vertexSource ? vertexSource : "";
    const char* fs = fragmentSource ? fragmentSource : "";
    return BuildProgram(program, 1, &vs, 1, &fs);
}

bool R_Program::BuildFromLines(const char* const* vertexLines, const char* const* fragmentLines)
{
    static const char* const empty[] = {""};
    GLsizei nv = CountPieces(vertexLines);
    GLsizei nf = CountPieces(fragmentLines);
    return BuildProgram(program, nv ? nv : 1, nv ? vertexLines : empty, nf ? nf : 1, nf ? fragmentLines : empty);
}

bool CheckShaderCompile(const GLuint& shader)
{
    GLint status = 0;
    GLEntryTable::glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status)
        return true;
    std::vector<char> log = InfoLog(shader, GLEntryTable::glGetShaderiv, GLEntryTable::glGetShaderInfoLog);
    std::printf("Shader:\n%s\n", log.data());
    std::fflush(stdout);
    return false;
}

bool CheckProgramLink(const GLuint& program)
{
    GLEntryTable::glLinkProgram(program);
    GLint status = 0;
    GLEntryTable::glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status)
        return true;
    std::vector<char> log = InfoLog(program, GLEntryTable::glGetProgramiv, GLEntryTable::glGetProgramInfoLog);
    std::printf("Program:\n%s\n", log.data());
    std::fflush(stdout);
    return false;
}
