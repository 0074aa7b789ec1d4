// The path tracer's program builder: the option mask picks the switches, the
// four programs are compiled from the define texts and the GLSL pieces.

#include <algorithm>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/text.h"
#include "platform/gl_extensions.h"
#include "platform/program.h"
#include "render/path_tracer.h"
#include "render/pt_glsl.h"
#include "render/pt_options.h"

namespace {

// What did not build and why, one line each; essential: without it the
// tracer makes no picture.
struct Failure {
    const char* what;
    std::string why;
    bool essential;
};
using Failures = std::vector<Failure>;

// The driver's reason, on one line; a driver short of the GLSL version the
// programs are written for (lacks: what it lacks, else empty) is said to lack
// it, whatever its compiler's words.
std::string Reason(const std::string& log, const std::string& lacks)
{
    return lacks.empty() ? EscapeLineBreaks(FirstLogLine(log)) : "the driver lacks " + lacks;
}

// Compiles one fragment stage from its strings and links it with the vertex
// stage into a new program, replacing the old one. A program that does not
// build is deleted (0) and noted in failures (unless its vertex stage, noted
// already, is why).
void BuildProgram(GLuint& program, const char* what, bool essential, GLuint vertex, bool vertexOk,
                  const std::vector<const char*>& strings, const std::string& lacks, Failures& failures)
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
            failures.push_back({what, Reason(log, lacks), essential});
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
    const std::string lacks = GL_LacksShadingLanguage(GL_ShaderTextVersion(QD_PtVersionLine));
    const bool vertexOk = CheckShaderCompile(vertex, &log);
    if (!vertexOk)
        failures.push_back({"vertex stage", Reason(log, lacks), true});

    // The version line goes first in every stage, before any define.
    const char* V = QD_PtVersionLine;
    BuildProgram(m_probeProgram, "probe program", false, vertex, vertexOk,
                 {V, B, A, P[1], P[5], P[6], P[7], P[10], P[11]}, lacks, failures);
    BuildProgram(m_traceProgram, "trace program", true, vertex, vertexOk,
                 {V, C, B, A, P[1], P[2], P[3], P[4], P[5], P[6], P[7], P[8], P[9], P[10], P[12]}, lacks, failures);
    BuildProgram(m_displayProgram, "display program", true, vertex, vertexOk, {V, P[13]}, lacks, failures);
    BuildProgram(m_bloomProgram, "bloom program", false, vertex, vertexOk, {V, P[1], P[2], P[3], P[14]}, lacks,
                 failures);
    GLEntryTable::glDeleteShader(vertex);
    m_canRun = m_traceProgram != 0 && m_displayProgram != 0;
    // For the user: what the driver lacks, else the first of the vertex
    // stage, trace and display program that did not build, and why.
    m_whyCannotRun.clear();
    const auto essential = std::find_if(failures.begin(), failures.end(), [](const Failure& f) { return f.essential; });
    if (!m_canRun && !lacks.empty())
        m_whyCannotRun = "it lacks " + lacks;
    else if (!m_canRun && essential != failures.end())
        m_whyCannotRun = std::string("the path tracer's ") + essential->what + " did not build: " + essential->why;
    // Said once: the builds for other options that fail alike stay quiet
    // until one succeeds.
    if (!m_buildFailureSaid)
        for (const Failure& f : failures)
            LogError("path tracer: its %s did not build: %s", f.what, f.why.c_str());
    m_buildFailureSaid = !failures.empty();
}

bool QD_PathTracer::CheckCanRun(std::string& why)
{
    if (m_builtKind < 0)
        PrepareMaterialsAndShader();
    if (m_canRun)
        return true;
    why = "Rendering is not available on this graphics driver: " + m_whyCannotRun;
    return false;
}
