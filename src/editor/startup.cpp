#include "editor/startup.h"

#include "base/command_text.h"
#include "base/log.h"
#include "base/text.h"
#include "editor/app.h"
#include "editor/file_safety/backup_files.h"
#include "editor/file_safety/backup_store.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/scene_file.h"
#include "editor/view_attribute.h"
#include "platform/file_system.h"
#include "scene/scene.h"
#include "ui/window.h"

#include <string>
#include <vector>

namespace {

bool OpenFirstScene(QD_Env& env, const std::string& path, const QD_AppServices& services)
{
    if (!services.makeLoadProject) {
        LogWarning("cannot open %s: this build has no scene loader", EscapeLineBreaks(path).c_str());
        return false;
    }
    return ExecuteBuiltCommand(env, services.makeLoadProject(path));
}

// Paths in double quotes as the user knows them (the real folders the
// program folder's links lead to), joined by ", " and a last " and ".
std::string QuotedList(const std::vector<std::string>& paths)
{
    std::string out;
    for (size_t i = 0; i < paths.size(); ++i) {
        out += i == 0 ? "" : i + 1 == paths.size() ? " and " : ", ";
        out += '"';
        out += ShownPath(paths[i]);
        out += '"';
    }
    return out;
}

// What became of an earlier run's unsaved work, told as every notice about
// work lost or kept is (a message box while the window is not yet shown).
void TellUnsavedWork(QD_Env& env, const std::string& text)
{
    env.TellUser("Unsaved work", text, UI_NoticeKind::Warning);
}

// Crashed work that start-up took over and could not open is set aside, so
// that this run's backups never write over it, and the window names where.
void SetAsideUnopened(QD_Env& env, const std::string& backup)
{
    const std::string aside = env.m_backups.SetAsideOwn();
    TellUnsavedWork(env, "The unsaved work of an earlier run that ended without quitting could not be opened. It is "
                         "kept in " +
                             QuotedList({aside.empty() ? backup : aside}) + ".");
}

// What the backup store could not do with an earlier run's work (a file it
// could not set aside, one whose lock cannot be tried), in one message.
void TellTroubles(QD_Env& env)
{
    std::string text;
    for (const std::string& trouble : env.m_backups.TakeTroubles())
        text += (text.empty() ? "" : " ") + trouble;
    if (!text.empty())
        TellUnsavedWork(env, text);
}

// The crashed work a start with a file set aside, told by whose it is: older
// work of the file named (its open gives it back later), work of which the
// file named is a copy (not given to it; an open of its own file gives it
// back), the work of other scenes.
void TellSetAside(QD_Env& env, const std::string& named, const std::vector<QD_BackupStore::SetAsideWork>& asides)
{
    std::vector<std::string> others;
    for (const QD_BackupStore::SetAsideWork& a : asides) {
        if (a.of == QD_WorkOf::Its) {
            TellUnsavedWork(env, "Older unsaved work of \"" + ShownPath(named) +
                                     "\", left by another run that ended without quitting, is kept in " +
                                     QuotedList({a.path}) +
                                     ": the next open of the file gives it back, once the work given back now is "
                                     "saved or declined.");
        } else if (a.of == QD_WorkOf::Copy) {
            TellUnsavedWork(env, "The unsaved work of " +
                                     (a.file.empty() ? std::string("another file") : QuotedList({a.file})) +
                                     ", left by an earlier run that ended without quitting, is not given to \"" +
                                     ShownPath(named) +
                                     "\": that file holds the same content but is another file, a copy. The work is "
                                     "kept in " +
                                     QuotedList({a.path}) +
                                     ", and an open of its own file (renamed or moved too) gives it back.");
        } else {
            others.push_back(a.path);
        }
    }
    if (!others.empty())
        TellUnsavedWork(env, "A file was named at start, so the unsaved work of another scene, left by an earlier "
                             "run that ended without quitting, is not opened. It is kept in " +
                                 QuotedList(others) + ".");
}

// A line of the start-up's own, its result ignored: a refusal (the size of
// a model not made yet, the palette it has already) is no news to the user,
// so it is neither logged nor shown in the command bar.
void RunStartupLine(QD_Env& env, const std::string& line)
{
    std::vector<std::pair<std::string, std::string>> pieces;
    const int category = ParseCommandText(&pieces, line.c_str(), "");
    for (const auto& [keyword, args] : pieces)
        if (!keyword.empty())
            env.ExecuteCommand(env.FindCommand(keyword, category), args);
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
    RunStartupLine(env, "index 79");
    SetFileListRoots(env);
    RunStartupLine(env, "set pt_image 960 800");
    RunPathCommand(env, "xs_load", g.m_xsShaderFolder + "sphere.txt");
    // Quietly, as the light of a scene file is looked for: the default
    // light need not be there.
    RunPathCommand(env, "ibl", "HDR_041_Path_Env.hdr");
    RunStartupLine(env, FormatString("ui scale %f", g.m_uiScale));

    bool loaded = false, modified = false;
    QD_BackupStore& backups = env.m_backups;
    if (argc > 1 && argv[1]) {
        // The file asked for is opened; unsaved work of an earlier run is
        // set aside, never overwritten by this run's automatic backup. The
        // work of that file itself stays: its open gives it back.
        const std::vector<QD_BackupStore::SetAsideWork> asides = backups.SetAsideCrashedWork(argv[1]);
        // The file named may be that work itself: then this run owns it.
        const std::string named = backups.OwnPath();
        env.m_history.Clear();
        loaded = OpenFirstScene(env, argv[1], services);
        modified = env.m_history.IsModified();
        if (!loaded && !named.empty())
            SetAsideUnopened(env, named);
        TellSetAside(env, argv[1], asides);
        TellTroubles(env);
    } else {
        const std::string backup = backups.TakeCrashedWork();
        if (!backup.empty()) {
            env.m_history.Clear();
            loaded = OpenFirstScene(env, backup, services);
            // Work given back is in no user's file yet: it stays modified.
            modified = loaded && env.m_history.IsModified();
            if (!loaded) {
                SetAsideUnopened(env, backup);
            } else if (backups.OwnPath() == backup) {
                const std::string name = env.m_document.m_scene ? env.m_document.m_scene->name : std::string();
                // The file the work recorded, when it is no longer there.
                QD_BackupSource recorded;
                const std::string gone =
                    name.empty() && ReadBackupOwner(backup, &recorded) && !IsInCacheFolder(recorded.file)
                        ? recorded.file
                        : std::string();
                LogInfoPath("the unsaved work of an earlier run is given back, kept in", backup);
                TellUnsavedWork(env, GivenBackText(backup, name, gone));
            }
        }
        TellTroubles(env);
    }
    if (!loaded) {
        RunStartupLine(env, "size 40");
        RunStartupLine(env, "new");
        RunStartupLine(env, "pal mac");
        RunStartupLine(env, "full");
    }
    env.m_history.Clear();
    // Work given back or content a kept copy held: neither is in a user's
    // file yet (the opening decided it, as for every way in).
    if (modified)
        env.m_history.MarkModified();
}
