/*
 * Compiles voxel shader text files and runs them as edits of a volume, using either a shared
 * program kept in the editor globals or a file named on the command line. Loading the shared
 * shader replaces its program and argument slots and refills the panel; a later run without
 * arguments takes program, values and iteration count from those globals. A named run compiles its
 * own program when it is applied and deletes it afterwards. Both ways read files through
 * LoadShaderFile and run them through RunShader.
 */
#include "commands/voxel/voxel_shader_commands.h"

#include "base/file.h"
#include "base/lexer.h"
#include "base/log.h"
#include "base/path.h"
#include "base/text.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/model_renderer.h"
#include "render/voxel_shader.h"
#include "scene/scene.h"
#include "scene/volume.h"
#include "ui/label.h"
#include "ui/resizer.h"
#include "ui/text_field.h"
#include "ui/window.h"

#include <algorithm>
#include <vector>

const LRV_ClassInfo QD_CMD_VoxelShader::classInfo{"QD_CMD_VoxelShader", &QD_CMD_ModelEdit::classInfo};
const LRV_ClassInfo QD_CMD_XS_Load::classInfo{"QD_CMD_XS_Load", &QD_CMD::classInfo};

namespace {

// Console arguments: [[ ]] long blocks, dots inside names (file names).
constexpr int kArgOptions = LRV_LEX_LONG_BLOCKS | LRV_LEX_DOT_NAMES;

bool IsPunct(const LRV_Token& t, char c)
{
    return (t.flags & LRV_TOKEN_PUNCT) && t.length == 1 && t.text[0] == c;
}

// Either kind of quoted token will do for a shader name, besides a plain name.
bool IsQuoted(const LRV_Token& t)
{
    return (t.flags & (LRV_TOKEN_STRING | LRV_TOKEN_LITERAL)) != 0;
}

// The model renderer once its GL state exists; null before (or without) it.
QD_ModelRenderer* GpuRenderer(QD_Env* env)
{
    // A framebuffer of 0 means the GL state is not there yet, so callers need only test the
    // returned pointer before they touch GL.
    if (!env || !env->m_modelRenderer || env->m_modelRenderer->m_mapFramebuffer == 0)
        return nullptr;
    return env->m_modelRenderer.get();
}

// Zeroes the caller's handle, so a second call on the same variable does nothing; Apply and the
// destructor both rely on this for m_program.
void DeleteProgram(GLuint& program)
{
    if (program != 0)
        GLEntryTable::glDeleteProgram(program);
    program = 0;
}

// Reads and compiles a shader file, printing what failed. Without GL the
// header is still read into the slots.
bool LoadShaderFile(QD_Env* env, const std::string& path, GLuint* program, std::span<QD_XsArg> slots)
{
    std::vector<char> bytes;
    if (!ReadWholeFile(&bytes, path)) {
        LogError("failed to load shader : %s", EscapeLineBreaks(path).c_str());
        return false;
    }
    // The string supplies the terminating null that the compile and parse calls below need from
    // c_str().
    const std::string text(bytes.begin(), bytes.end());
    bool compiled = false;
    // Without GL compiled stays false, so the caller gets false although the slots have been
    // filled.
    if (GpuRenderer(env))
        compiled = CompileVoxelShader(text.c_str(), program, slots);
    else
        ParseXsArgs(text.c_str(), slots);
    if (!compiled)
        LogError("failed to compile shader : %s", EscapeLineBreaks(path).c_str());
    return compiled;
}

std::string FormatOfDecimals(int decimals)
{
    switch (decimals) {
    case 1:
        return "f.1";
    case 2:
        return "f.2";
    case 3:
        return "f.3";
    default:
        return "i";
    }
}

} // namespace

// ---- xs ----

QD_CMD_VoxelShader::~QD_CMD_VoxelShader()
{
    // Covers a program left by a call to LoadOwnShader outside Apply, which deletes its own after
    // the run.
    DeleteProgram(m_program);
}

// Reads options, then the name, then the numbers, and opens no file: a missing shader shows only
// when the edit is applied. For example "-n 3 foo 1.5 2" gives 3 iterations, m_argCount 2 and
// m_args starting 1.5, 2.
bool QD_CMD_VoxelShader::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args, kArgOptions);
    m_useLoaded = in.AtEnd();
    if (m_useLoaded)
        return true;

    LRV_Lexer& lexer = in.Lexer();
    LRV_Token tok;
    for (;;) {
        // The lexer is copied before each look ahead. A token other than '-' already belongs to
        // the shader name, so restoring the copy puts it back for the code after the loop.
        const LRV_Lexer before = lexer;
        if (!lexer.NextToken(&tok) || !IsPunct(tok, '-')) {
            lexer = before;
            break;
        }
        std::string word;
        if (!in.Word("option", &word))
            return false;
        if (word == "prev") {
            m_prevOption = true;
        } else if (word == "cur") {
            m_prevOption = false;
        } else if (word == "n") {
            int n = 0;
            // Tested before Int so that a missing number gets this message.
            if (!in.NumberFollows())
                return Refuse("XS : invalid numIterations");
            if (!in.Int("iterations", &n, 1, INT_MAX))
                return false;
            // A pass per iteration on the only thread: keep it bounded.
            m_iterations = in.Clamp("iterations", n, 1, kMaxIterations);
        } else {
            return Refuse("XS : invalid option : " + word);
        }
    }

    std::string name;
    const LRV_Lexer before = lexer;
    if (!lexer.NextToken(&tok) || !((tok.flags & LRV_TOKEN_NAME) || IsQuoted(tok))) {
        lexer = before;
        return in.Word("shader", &name);
    }
    tok.GetText(&name);
    m_path = g_editorGlobals.m_xsShaderFolder + name;
    AppendFileExtension(m_path, "txt");

    m_argCount = 0;
    // Stops at the last slot, so a surplus number stays unread for End() to find. m_argCount then
    // tells Apply how many values were typed.
    for (; m_argCount < kXsArgSlots && !in.AtEnd(); ++m_argCount)
        if (!in.Float(FormatString("argument %d", m_argCount + 1).c_str(), &m_args[m_argCount]))
            return false;
    return in.End();
}

bool QD_CMD_VoxelShader::LoadOwnShader()
{
    // Deleted first, because loading again into m_program would otherwise lose the previous
    // handle.
    DeleteProgram(m_program);
    return LoadShaderFile(m_env, m_path, &m_program, m_slots);
}

bool QD_CMD_VoxelShader::RunShader(const QD_Volume& source, QD_Volume& destination, const GLuint* program,
                                   int iterations)
{
    // Expects m_args to hold the final values already, since the slots are not consulted here. Of
    // the checks below only the missing renderer is refused with a message of its own.
    QD_ModelRenderer* renderer = GpuRenderer(m_env);
    const std::shared_ptr<QD_Scene>& scene = m_env->m_document.m_scene;
    if (!renderer)
        return Refuse("voxel shaders run on the GPU, whose renderer has not started");
    if (!program || *program == 0 || !scene || !scene->palette)
        return false;
    float rand[4];
    // Drawn once per call, so one set of four numbers is handed over for all the iterations
    // together.
    m_random.NextFloat4(rand);
    return renderer->RunVoxelShaderPasses(*program, *scene->palette, source, destination, iterations, m_args,
                                          rand);
}

bool QD_CMD_VoxelShader::Apply(const QD_Volume& source, QD_Volume& destination)
{
    if (!m_env)
        return false;
    QD_EditorGlobals& g = g_editorGlobals;
    if (m_useLoaded) {
        // Without a loaded program there is nothing to run.
        if (g.m_xsProgram == 0)
            return Refuse("no shader is loaded (xs_load)");
        // Copied at apply time, not when parsed, so values changed since the command was typed are
        // the ones used.
        for (int i = 0; i < kXsArgSlots; ++i)
            m_args[i] = g.m_xsArgs[i].value;
        const GLuint program = g.m_xsProgram;
        // m_xsIter does not pass through ParseArgs, so the upper limit is applied again here; a
        // count of 200 runs as 64.
        return RunShader(source, destination, &program, std::min(g.m_xsIter, kMaxIterations));
    }
    if (!LoadOwnShader())
        return false;
    // Must follow the load, because rounding needs the slot's declaration from the header. With
    // two numbers typed, slots 0 and 1 take them rounded and the rest keep the values the load
    // gave them.
    for (int i = 0; i < kXsArgSlots; ++i) {
        if (i < m_argCount)
            m_slots[i].value = RoundXsArgValue(m_slots[i], m_args[i]);
        m_args[i] = m_slots[i].value;
    }
    const bool ran = RunShader(source, destination, &m_program, m_iterations);
    // Deleted whether or not the passes ran; another Apply compiles the file again.
    DeleteProgram(m_program);
    return ran;
}

// ---- xs_load ----

bool QD_CMD_XS_Load::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args, kArgOptions);
    std::string path;
    if (!in.AtEnd() && !in.Quoted("path", &path))
        return false;
    if (!in.End())
        return false;
    // Stored only once the whole line has parsed, so a refused line keeps the earlier path, as
    // does an empty one.
    if (!path.empty())
        g_editorGlobals.m_xsPath = path;
    return true;
}

bool QD_CMD_XS_Load::Execute()
{
    if (!m_env)
        return false;
    QD_EditorGlobals& g = g_editorGlobals;
    // The old program and slots go before the load, so a file that fails does not leave the
    // previous shader running under the new path. The panel is rebuilt in either case to match the
    // slots.
    DeleteProgram(g.m_xsProgram);
    for (QD_XsArg& slot : g.m_xsArgs)
        slot = QD_XsArg();
    const bool loaded = LoadSharedVoxelShader(*m_env);
    BuildVoxelShaderPanel(*m_env);
    return loaded;
}

bool LoadSharedVoxelShader(QD_Env& env)
{
    // Neither deletes the old program nor clears the slots; QD_CMD_XS_Load::Execute does both
    // before calling this.
    QD_EditorGlobals& g = g_editorGlobals;
    return LoadShaderFile(&env, g.m_xsPath, &g.m_xsProgram, g.m_xsArgs);
}

void BuildVoxelShaderPanel(QD_Env& env)
{
    QD_EditorGlobals& g = g_editorGlobals;
    UI_View* root = env.m_window ? env.m_window->GetRoot() : nullptr;
    if (UI_View* panel = UI_View::FindView(root, "xs", &UI_View::classInfo)) {
        // The layout decides how many rows there are: slots without a row are not shown, and
        // children beyond kXsArgSlots are left untouched.
        const size_t rows = std::min<size_t>(panel->children.size(), kXsArgSlots);
        for (size_t i = 0; i < rows; ++i) {
            UI_View* row = panel->children[i].get();
            const QD_XsArg& slot = g.m_xsArgs[i];
            // A slot counts as declared when its index equals its own position.
            if (slot.index != int(i)) {
                row->SetHidden(true);
                continue;
            }
            row->SetHidden(false);
            for (const std::shared_ptr<UI_View>& child : row->children) {
                UI_View* w = child.get();
                // The widgets of a row are told apart by class, so the layout may put them in any
                // order.
                if (IsKindOf<UI_Label>(w))
                    w->SetAttributes({{"text", slot.text}});
                else if (IsKindOf<UI_TextField>(w))
                    w->SetAttributes({{"format", FormatOfDecimals(slot.format)},
                                      {"value", FormatString("%f", slot.value)}});
                else if (IsKindOf<UI_Resizer>(w))
                    w->SetAttributes({{"range", FormatString("%f %f", slot.rangeMin, slot.rangeMax)},
                                      {"step", FormatString("%f", slot.step)}});
            }
        }
    }
    if (UI_View* files = UI_View::FindView(root, "file_xs", &UI_View::classInfo))
        files->SetAttributes({{"selected", g.m_xsPath}});
    env.SetIntValue(&g.m_xsIter, 1);
    env.m_modelEditor.m_previewChanged.MarkDirty();
}

namespace {

const QD_CommandFactory kRows[] = {
    {"xs", kGeneralCommands, NewCommand<QD_CMD_VoxelShader>},
    {"xs_load", kGeneralCommands, NewCommand<QD_CMD_XS_Load>},
};

} // namespace

const QD_CommandFamily kVoxelShaderCommands{kRows};
