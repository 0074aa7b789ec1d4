/*
 * Compiles a vertex and a fragment stage, links them into one GL program and turns the driver's
 * logs into text. Build and BuildFromLines both prepare their sources for BuildProgram, which
 * works directly on the handle held in R_Program, so the old program is gone even when the new one
 * fails. Failed checks fetch the log through InfoLog and pass it to Report. A GL context must be
 * current and the entry points loaded.
 */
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
    // One byte more than the driver reports, so a length of 0 still gives a valid empty C string.
    std::vector<char> log(size_t(n) + 1, '\0');
    if (n > 0)
        getLog(object, n, nullptr, log.data());
    log.back() = '\0';
    return log;
}

// The log printed under its heading, or appended to log.
void Report(const char* heading, const std::vector<char>& text, std::string* log)
{
    if (log) {
        log->append(text.data());
        // Both stages may append to the same log; the line end keeps the second from running into
        // the first, and FirstLogLine splits on it.
        if (!log->empty() && log->back() != '\n')
            log->push_back('\n');
        return;
    }
    std::printf("%s:\n%s\n", heading, text.data());
    std::fflush(stdout);
}

GLuint CompileStage(GLenum stage, GLsizei count, const char* const* pieces, bool& ok, std::string* log)
{
    GLuint shader = GLEntryTable::glCreateShader(stage);
    GLEntryTable::glShaderSource(shader, count, pieces, nullptr);
    GLEntryTable::glCompileShader(shader);
    // The check stands left of && so that it runs, and logs, even when the earlier stage has
    // failed.
    ok = CheckShaderCompile(shader, log) && ok;
    return shader;
}

// The terminating null is not counted, and a null list counts as 0.
GLsizei CountPieces(const char* const* lines)
{
    GLsizei n = 0;
    while (lines && lines[n])
        ++n;
    return n;
}

bool BuildProgram(GLuint& program, GLsizei vertexCount, const char* const* vertexPieces, GLsizei fragmentCount,
                  const char* const* fragmentPieces, std::string* log)
{
    if (program != 0) {
        GLEntryTable::glDeleteProgram(program);
        program = 0;
    }
    program = GLEntryTable::glCreateProgram();
    bool ok = true;
    GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexCount, vertexPieces, ok, log);
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragmentCount, fragmentPieces, ok, log);
    GLEntryTable::glAttachShader(program, vs);
    GLEntryTable::glAttachShader(program, fs);
    // A stage that did not compile leaves nothing worth linking (the
    // driver's link log would only repeat that a stage lacks its main).
    ok = ok && CheckProgramLink(program, log);
    // GL keeps a deleted shader alive while it is attached, so detaching first lets the deletes
    // below free both stages at once.
    GLEntryTable::glDetachShader(program, vs);
    GLEntryTable::glDetachShader(program, fs);
    if (vs)
        GLEntryTable::glDeleteShader(vs);
    if (fs)
        GLEntryTable::glDeleteShader(fs);
    if (!ok && program != 0) {
        GLEntryTable::glDeleteProgram(program);
        program = 0;
    }
    return ok;
}

} // namespace

bool R_Program::Build(const char* vertexSource, const char* fragmentSource, std::string* log)
{
    const char* vs = vertexSource ? vertexSource : "";
    const char* fs = fragmentSource ? fragmentSource : "";
    return BuildProgram(program, 1, &vs, 1, &fs, log);
}

bool R_Program::BuildFromLines(const char* const* vertexLines, const char* const* fragmentLines, std::string* log)
{
    // Stands in for a null or empty list, so a stage gets one empty piece instead of none.
    static const char* const empty[] = {""};
    GLsizei nv = CountPieces(vertexLines);
    GLsizei nf = CountPieces(fragmentLines);
    return BuildProgram(program, nv ? nv : 1, nv ? vertexLines : empty, nf ? nf : 1, nf ? fragmentLines : empty,
                        log);
}

bool CheckShaderCompile(const GLuint& shader, std::string* log)
{
    GLint status = 0;
    GLEntryTable::glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status)
        return true;
    Report("Shader", InfoLog(shader, GLEntryTable::glGetShaderiv, GLEntryTable::glGetShaderInfoLog), log);
    return false;
}

// The link happens in here, so both stages must be attached before the call.
bool CheckProgramLink(const GLuint& program, std::string* log)
{
    GLEntryTable::glLinkProgram(program);
    GLint status = 0;
    GLEntryTable::glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status)
        return true;
    Report("Program", InfoLog(program, GLEntryTable::glGetProgramiv, GLEntryTable::glGetProgramInfoLog), log);
    return false;
}

std::string FirstLogLine(const std::string& log)
{
    // Walks line by line: "\n  \n 0:1: error\r\n" skips an empty and a blank line, then gives
    // "0:1: error".
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        const size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos)
            return line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        // After a last line without a line end this is size + 1, which ends the loop.
        start = end + 1;
    }
    return "no reason given";
}
