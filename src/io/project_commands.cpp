#include "io/project_commands.h"

#include "base/command_text.h"
#include "base/file_path.h"
#include "base/log.h"
#include "base/path.h"
#include "base/text.h"
#include "editor/app_event.h"
#include "editor/backup_files.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/render_automata.h"
#include "editor/render_file_settings.h"
#include "editor/scene_file.h"
#include "editor/setting_callbacks.h"
#include "io/ibl_command.h"
#include "io/volume_io.h"
#include "platform/file_system.h"
#include "platform/trash.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/scene.h"
#include "scene/traversal.h"
#include "ui/window.h"

#include <vector>

const LRV_ClassInfo QD_CMD_ProjectFile::classInfo{"QD_CMD_ProjectFile", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_NewProject::classInfo{"QD_CMD_NewProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_LoadProject::classInfo{"QD_CMD_LoadProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_RecoverProject::classInfo{"QD_CMD_RecoverProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_SaveProject::classInfo{"QD_CMD_SaveProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_SaveAsProject::classInfo{"QD_CMD_SaveAsProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_RenameProject::classInfo{"QD_CMD_RenameProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_DeleteProject::classInfo{"QD_CMD_DeleteProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_DupProject::classInfo{"QD_CMD_DupProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_QuitProject::classInfo{"QD_CMD_QuitProject", &QD_CMD_ProjectFile::classInfo};

namespace {

// The file dialogs' one filter.
const char kSceneFilter[] = "Quadrell (.vox)\0*.vox\0";
const char kExtension[] = "vox";
const char kUnsavedModel[] = "Model unsaved. Save changes to file?";
const char kUnsavedScene[] = "Scene unsaved. Save changes to file?";
const int kNewModelSize = 40;

void AddExtensionWhenMissing(std::string& path)
{
    if (!HasFileExtension(path, kExtension))
        AppendFileExtension(path, kExtension);
}

// The question about unsaved work names what the user has made: the model
// when the scene shows at most one, else the scene (shared instances of one
// model count once).
const char* UnsavedQuestion(const QD_Scene* scene)
{
    int models = 0;
    if (scene && scene->root)
        for (const auto& entry : CountReferences(scene->root->child.get()))
            models += IsKindOf<QD_ShapeNode>(entry.first) ? 1 : 0;
    return models > 1 ? kUnsavedScene : kUnsavedModel;
}

} // namespace

std::string QD_CMD_ProjectFile::ReadPathArgument(const char* text)
{
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::FileName);
    return ReadQuotedArgument(text);
}

bool QD_CMD_ProjectFile::ArgumentPath(const std::string& argument, std::string& path) const
{
    if (argument != "<drop>") {
        path = argument;
        return true;
    }
    std::vector<FilePath> dropped;
    if (!m_env->m_clipboard.Get(&dropped) || dropped.empty() || dropped.front().IsEmpty())
        return false;
    path = dropped.front().Str();
    return true;
}

bool QD_CMD_ProjectFile::SaveScene(std::string path, const char* defaultName)
{
    QD_Env& env = *m_env;
    QD_EditorGlobals& g = g_editorGlobals;
    const std::shared_ptr<QD_Scene> scene = env.m_document.m_scene;
    if (!scene)
        return false;
    if (path.empty()) {
        std::string proposed = scene->name;
        if (!proposed.empty()) {
            g.m_modelFolder = GetDirectoryPart(proposed);
        } else {
            proposed = g.m_modelFolder;
            AppendPathSeparator(proposed);
            proposed += defaultName;
            AppendFileExtension(proposed, kExtension);
        }
        if (!env.m_window)
            return false;
        int filterIndex = 0;
        if (!env.m_window->SaveFileDialog(g.m_modelFolder, proposed, kSceneFilter, filterIndex))
            return false;
        path = proposed;
        if (!HasFileExtension(path, kExtension)) {
            AppendFileExtension(path, kExtension);
            // The dialog confirmed the name without the extension: a file of
            // the longer name is not replaced unasked.
            if (!env.m_window->MayReplaceFile(path))
                return false;
        }
    }
    if (IsInCacheFolder(path)) {
        LogError("the cache folder keeps the automatic backups, not projects : %s", path.c_str());
        LogError("failed to save scene : %s", path.c_str());
        return false;
    }
    if (!SaveVoxScene(env, path, g.m_saveFlags)) {
        LogError("failed to save scene : %s", EscapeLineBreaks(path).c_str());
        return false;
    }
    env.m_document.SetFileName(path);
    env.m_history.MarkClean();
    return true;
}

bool QD_CMD_ProjectFile::AskToSave(const char* title)
{
    QD_Env& env = *m_env;
    if (!env.m_window || !env.m_history.IsModified())
        return true;
    switch (env.m_window->AskYesNoCancel(title, UnsavedQuestion(env.m_document.m_scene.get()))) {
    case 1:
        return SaveScene(env.m_document.m_scene ? env.m_document.m_scene->name : std::string(), "untitled");
    case 2:
        return true;
    default:
        return false;
    }
}

namespace {

// The open dialog, starting in the open file's folder when there is one.
bool ChooseFileToOpen(QD_Env& env, std::string& path)
{
    QD_EditorGlobals& g = g_editorGlobals;
    if (env.m_document.m_scene && !env.m_document.m_scene->name.empty())
        g.m_modelFolder = GetDirectoryPart(env.m_document.m_scene->name);
    if (!env.m_window)
        return false;
    int filterIndex = 0;
    if (!env.m_window->OpenFileDialog(g.m_modelFolder, path, kSceneFilter, filterIndex))
        return false;
    AddExtensionWhenMissing(path);
    return true;
}

} // namespace

bool QD_CMD_ProjectFile::OpenScene(std::string path)
{
    QD_Env& env = *m_env;
    if (path.empty() && !ChooseFileToOpen(env, path))
        return false;
    if (!AskToSave("Open Model"))
        return false;
    QD_IRenderFileSettings* render = env.m_renderFile.get();
    const std::string keptLight = render ? render->GetLightName() : std::string();
    std::string source;
    std::shared_ptr<QD_Scene> scene = LoadVoxScene(env, path, -1, &source);
    if (!scene) {
        LogError("failed to open scene : %s", EscapeLineBreaks(path).c_str());
        return false;
    }
    std::string light;
    if (render) {
        light = render->GetLightName();
        render->SetLightName(keptLight);
    }
    env.m_document.SetScene(scene);
    AdoptFileName(path, source);
    // The name comes from the file: it is the light command's data and never
    // becomes part of a console line.
    RunImportIBL(env, light);
    return true;
}

bool QD_CMD_ProjectFile::RecoverScene(std::string path)
{
    QD_Env& env = *m_env;
    if (path.empty() && !ChooseFileToOpen(env, path))
        return false;
    if (!AskToSave("Recover Model"))
        return false;
    std::shared_ptr<QD_Scene> scene = RecoverVoxModels(path);
    if (!scene) {
        LogError("failed to recover scene : %s", EscapeLineBreaks(path).c_str());
        return false;
    }
    env.m_document.SetScene(scene);
    AdoptFileName(path, std::string());
    return true;
}

void QD_CMD_ProjectFile::AdoptFileName(const std::string& path, const std::string& source)
{
    QD_Env& env = *m_env;
    if (!IsInCacheFolder(path)) {
        env.m_document.SetFileName(path);
        return;
    }
    env.m_document.SetFileName(IsInCacheFolder(source) ? std::string() : source);
    env.m_history.MarkModified();
}

bool QD_CMD_ProjectFile::RenameScene(const std::string& newName)
{
    QD_Env& env = *m_env;
    std::string title = newName;
    ToFileTitle(title);
    if (title.empty() || !env.m_document.m_scene)
        return false;
    QD_Scene& scene = *env.m_document.m_scene;
    const std::string current = scene.name;
    if (current.empty() || !FileExists(current))
        return SaveScene(std::string(), title.c_str());
    const std::string folder = GetDirectoryPart(current);
    if (folder.empty()) {
        LogInfo("rename : src folder is unknown : %s", EscapeLineBreaks(current).c_str());
        return false;
    }
    const std::string target = folder + title + "." + kExtension;
    if (target == current)
        return false;
    if (!RenameFile(current, target)) {
        LogInfo("rename : failed from : %s to : %s", EscapeLineBreaks(current).c_str(),
                EscapeLineBreaks(target).c_str());
        return false;
    }
    scene.name = target;
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::FileName | QD_ModelChange::FileLists);
    return true;
}

bool QD_CMD_NewProject::Execute()
{
    if (!AskToSave("New Model"))
        return false;
    QD_SceneDocument& doc = m_env->m_document;
    auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(kNewModelSize, kNewModelSize, kNewModelSize));
    const int colour = g_editorGlobals.m_colorIndex & 255;
    if (colour != 0) {
        std::vector<uint32_t> voxels;
        voxels.reserve(size_t(kNewModelSize) * kNewModelSize * kNewModelSize);
        for (int z = 0; z < kNewModelSize; ++z)
            for (int y = 0; y < kNewModelSize; ++y)
                for (int x = 0; x < kNewModelSize; ++x)
                    voxels.push_back(PackVoxel(x, y, z, colour));
        StoreVoxels(*model, voxels);
    }
    auto scene = std::make_shared<QD_Scene>();
    std::vector<std::shared_ptr<QD_ShapeModel>> models{model};
    scene->BuildFromModels(models);
    if (doc.m_scene)
        scene->palette = doc.m_scene->palette;
    doc.SetScene(scene);
    return true;
}

bool QD_CMD_LoadProject::ParseArgs(const char* text)
{
    m_path = ReadPathArgument(text);
    return true;
}

bool QD_CMD_LoadProject::Execute()
{
    std::string path;
    if (!ArgumentPath(m_path, path) || !OpenScene(path))
        return false;
    // The running render action restarts on the new scene.
    QD_InvalidateTask(*m_env, RenderRestartFlag::RESTART);
    return true;
}

bool QD_CMD_RecoverProject::ParseArgs(const char* text)
{
    m_path = ReadPathArgument(text);
    return true;
}

bool QD_CMD_RecoverProject::Execute()
{
    std::string path;
    return ArgumentPath(m_path, path) && RecoverScene(path);
}

bool QD_CMD_SaveProject::Execute()
{
    const auto& scene = m_env->m_document.m_scene;
    return SaveScene(scene ? scene->name : std::string(), "untitled");
}

bool QD_CMD_SaveAsProject::Execute()
{
    return SaveScene(std::string(), "untitled");
}

bool QD_CMD_RenameProject::ParseArgs(const char* text)
{
    m_name = ReadPathArgument(text);
    return true;
}

bool QD_CMD_RenameProject::Execute()
{
    return RenameScene(m_name);
}

bool QD_CMD_DeleteProject::Execute()
{
    const auto& scene = m_env->m_document.m_scene;
    const std::string path = scene ? scene->name : std::string();
    if (path.empty()) {
        LogError("failed to trash model : path is empty");
        return false;
    }
    if (!MoveToTrash(path)) {
        LogError("failed to trash model : %s", EscapeLineBreaks(path).c_str());
        return false;
    }
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::FileLists);
    return true;
}

bool QD_CMD_DupProject::Execute()
{
    const auto& scene = m_env->m_document.m_scene;
    if (!scene || scene->name.empty())
        return false;
    if (!AskToSave("Duplicate Model"))
        return false;
    scene->name.clear();
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::FileName | QD_ModelChange::FileLists);
    m_env->m_history.Clear();
    m_env->m_history.MarkModified();
    return true;
}

bool QD_CMD_QuitProject::Execute()
{
    if (!AskToSave("Quit"))
        return false;
    m_env->m_history.MarkClean();
    RotateBackupFiles();
    return true;
}

std::shared_ptr<LRV_Command> MakeLoadProjectCommand(const std::string& path)
{
    auto cmd = std::make_shared<QD_CMD_LoadProject>();
    cmd->m_path = path;
    return cmd;
}

std::shared_ptr<LRV_Command> MakeQuitProjectCommand()
{
    return std::make_shared<QD_CMD_QuitProject>();
}
