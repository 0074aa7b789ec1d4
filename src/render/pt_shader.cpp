// The path tracer's program builder: the option mask picks the switches, the
// four programs are compiled from the define texts and the GLSL pieces.

#include <string>
#include <vector>

#include "base/log.h"
#include "base/text.h"
#include "platform/program.h"
#include "render/path_tracer.h"
#include "render/pt_glsl.h"
#include "render/pt_options.h"

namespace {

// What did not build and the driver's reason, one line each.
using Failures = std::vector<std::string>;

std::string Failure(const char* what, const std::string& log)
{
    return std::string("path tracer: its ") + what + " did not build: " + EscapeLineBreaks(FirstLogLine(log));
}

// Compiles one fragment stage from its strings and links it with the vertex
// stage into a new program, replacing the old one. A program that does not
// build is deleted (0) and noted in failures (unless its vertex stage, noted
// already, is why).
void BuildProgram(GLuint& program, const char* what, GLuint vertex, bool vertexOk,
                  const std::vector<const char*>& strings, Failures& failures)
{
    std::string log;
    const GLuint fragment = GLEntryTable::glCreateShader(GL_FRAGMENT_SHADER);
    GLEntryTable::glShaderSource(fragment, GLsizei(strings.size()), strings.data(), nullptr);
    GLEntryTable::glCompileShader(fragment);
    bool ok = CheckShaderCompile(fragment, &log) && vertexOk;
    if (program != 0)
        GLEntryTable::glDeleteProgram(program);
    program = GLEntryTable::glCreateProgram();
    GLEntryTable::glAttachShader(program, vertex);
    GLEntryTable::glAttachShader(program, fragment);
    ok = ok && CheckProgramLink(program, &log);
    GLEntryTable::glDetachShader(program, vertex);
    GLEntryTable::glDetachShader(program, fragment);
    GLEntryTable::glDeleteShader(fragment);
    if (!ok) {
        GLEntryTable::glDeleteProgram(program);
        program = 0;
        if (vertexOk)
            failures.push_back(Failure(what, log));
    }
}

} // namespace

void QD_PathTracer::BuildShader(bool force)
{
    const QD_PT_Scene& s = *scene;
    const uint32_t mask = ComputeOptionMask(*this, s);
    if (!force && mask == m_optionMask && s.kind == m_builtKind)
        return;
    m_optionMask = mask;
    m_builtKind = s.kind;
    const QD_ShaderDefines d = BuildShaderDefines(mask, s);
    const char* A = d.volume.c_str();
    const char* B = d.projection.c_str();
    const char* C = d.options.c_str();
    const char* const* P = QD_PtPieces;

    const GLuint vertex = GLEntryTable::glCreateShader(GL_VERTEX_SHADER);
    const char* vertexStrings[2] = {QD_PtVersionLine, QD_PtVertexShader};
    GLEntryTable::glShaderSource(vertex, 2, vertexStrings, nullptr);
    GLEntryTable::glCompileShader(vertex);
    std::string log;
    Failures failures;
    const bool vertexOk = CheckShaderCompile(vertex, &log);
    if (!vertexOk)
        failures.push_back(Failure("vertex stage", log));

    // The version line goes first in every stage, before any define.
    const char* V = QD_PtVersionLine;
    BuildProgram(m_probeProgram, "probe program", vertex, vertexOk, {V, B, A, P[1], P[5], P[6], P[7], P[10], P[11]},
                 failures);
    BuildProgram(m_traceProgram, "trace program", vertex, vertexOk,
                 {V, C, B, A, P[1], P[2], P[3], P[4], P[5], P[6], P[7], P[8], P[9], P[10], P[12]}, failures);
    BuildProgram(m_displayProgram, "display program", vertex, vertexOk, {V, P[13]}, failures);
    BuildProgram(m_bloomProgram, "bloom program", vertex, vertexOk, {V, P[1], P[2], P[3], P[14]}, failures);
    GLEntryTable::glDeleteShader(vertex);
    m_canRun = m_traceProgram != 0 && m_displayProgram != 0;
    // Said once: the builds for other options that fail alike stay quiet
    // until one succeeds.
    if (!m_buildFailureSaid)
        for (const std::string& f : failures)
            LogError("%s", f.c_str());
    m_buildFailureSaid = !failures.empty();
}
