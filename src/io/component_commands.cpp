/*
 * Carries one kind of editor state to and from a settings file the user picks. Export builds the
 * whole text in memory and then writes it; import reads the whole file before handing it to
 * ReadSettingsText, so a cancelled dialog or an unreadable file applies nothing.
 */
#include "io/component_commands.h"

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "io/export_file.h"
#include "io/settings_file.h"
#include "scene/scene.h"
#include "ui/window.h"

#include <cstdio>
#include <vector>

const LRV_ClassInfo QD_CMD_ExportComponent::classInfo{"QD_CMD_ExportComponent", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_ImportComponent::classInfo{"QD_CMD_ImportComponent", &QD_CMD::classInfo};

namespace {

// Label and pattern each end in a null, and the literal's own terminator closes the list.
const char kSettingFilter[] = "Setting (*.txt)\0*.txt\0";

} // namespace

bool QD_CMD_ExportComponent::ParseArgs(const char* text)
{
    m_component = text ? text : "";
    return true;
}

bool QD_CMD_ExportComponent::Execute()
{
    QD_Env& env = *m_env;
    std::string path = env.m_document.m_scene ? GetFileTitle(env.m_document.m_scene->name) : std::string();
    if (path.empty())
        path = "untitled";
    path += "-" + m_component + ".txt";
    if (!env.m_window)
        return Refuse(kRefuseNoWindow);
    // A copy, because the dialog takes the folder by reference and may change it; the shared
    // export folder stays as it is.
    std::string folder = g_editorGlobals.m_exportFolder;
    int filterIndex = 0;
    if (!env.m_window->SaveFileDialog(folder, path, kSettingFilter, filterIndex))
        return Cancel(env.m_window->dialogNote);
    const std::string text = WriteSettingsText(env, m_component);
    return WriteExportFile(path, [&text](FILE* file) {
        // Empty text counts as written, so an unknown kind still yields an empty file. Otherwise a
        // short write reports failure to WriteExportFile.
        return text.empty() || std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
}

bool QD_CMD_ImportComponent::ParseArgs(const char* text)
{
    QD_ArgReader in(*this, text);
    if (!in.Word("component", &m_component) || !in.End())
        return false;
    for (char& c : m_component)
        c = LowerASCII(c);
    return true;
}

bool QD_CMD_ImportComponent::Execute()
{
    QD_Env& env = *m_env;
    if (!env.m_window)
        return Refuse(kRefuseNoWindow);
    // A copy here too, so browsing for a file does not move the export folder.
    std::string folder = g_editorGlobals.m_exportFolder;
    std::string path;
    int filterIndex = 0;
    if (!env.m_window->OpenFileDialog(folder, path, kSettingFilter, filterIndex))
        return Cancel();
    ExpandRootPath(g_editorGlobals, path);
    std::vector<char> text;
    std::string why;
    if (!ReadWholeFile(&text, path, &why))
        return Refuse("cannot read " + EscapeLineBreaks(path) + (why.empty() ? "" : ": " + why));
    ReadSettingsText(env, m_component, text.data());
    return true;
}
