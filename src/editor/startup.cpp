#include "editor/startup.h"

#include "base/command_text.h"
#include "base/log.h"
#include "base/text.h"
#include "editor/app.h"
#include "editor/backup_files.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/view_attribute.h"

namespace {

bool OpenFirstScene(QD_Env& env, const std::string& path, const QD_AppServices& services)
{
    if (!services.makeLoadProject) {
        LogWarning("cannot open %s: this build has no scene loader", EscapeLineBreaks(path).c_str());
        return false;
    }
    return ExecuteBuiltCommand(env, services.makeLoadProject(path));
}

} // namespace

bool RunPathCommand(QD_Env& env, const char* keyword, const std::string& path)
{
    return env.ExecuteCommand(env.FindCommand(keyword, 0), QuoteAsLongBlock(path));
}

void SetFileListRoots(QD_Env& env)
{
    const QD_EditorGlobals& g = g_editorGlobals;
    SetViewAttribute(env, "file", "root", g.m_modelFolder);
    SetViewAttribute(env, "file_patt", "root", g.m_patternFolder);
    SetViewAttribute(env, "file_xs", "root", g.m_xsShaderFolder);
}

void RunStartupScript(QD_Env& env, int argc, char** argv, const QD_AppServices& services)
{
    const QD_EditorGlobals& g = g_editorGlobals;
    env.m_history.Clear();
    env.RunCommandText("index 79", "");
    SetFileListRoots(env);
    env.RunCommandText("set pt_image 960 800", "");
    RunPathCommand(env, "xs_load", g.m_xsShaderFolder + "sphere.txt");
    // Quietly, as the light of a scene file is looked for: the default
    // light need not be there.
    RunPathCommand(env, "ibl", "HDR_041_Path_Env.hdr");
    env.RunCommandText(FormatString("ui scale %f", g.m_uiScale), "");

    bool loaded = false, recovered = false;
    if (argc > 1 && argv[1]) {
        // The file asked for is opened; unsaved work of an earlier run is
        // kept aside, never overwritten by this run's automatic backup.
        SetAsideUnsavedBackup(argv[1], env.m_backupRun);
        loaded = OpenFirstScene(env, argv[1], services);
    } else {
        const std::string backup = TakeStartupBackup(env.m_backupRun);
        if (!backup.empty()) {
            recovered = loaded = OpenFirstScene(env, backup, services);
            if (!loaded)
                SetAsideUnopenedBackup(backup, env.m_backupRun);
        }
    }
    if (!loaded) {
        env.RunCommandText("size 40", "");
        env.RunCommandText("new", "");
        env.RunCommandText("pal mac", "");
        env.RunCommandText("full", "");
    }
    env.m_history.Clear();
    // Recovered work is in no user's file yet.
    if (recovered)
        env.m_history.MarkModified();
}
