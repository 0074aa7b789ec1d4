#include "editor/main_window.h"

#include "base/dict.h"
#include "base/file_path.h"
#include "editor/app.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/user_actions.h"
#include "ui/loader.h"
#include "ui/widget_types.h"
#include "ui/window.h"

#include <vector>

namespace {

// Without a quit command there is nothing to ask: the window may close.
bool CloseRequest(QD_Env& env, const QD_AppServices& services)
{
    if (!services.makeQuitProject)
        return true;
    return ExecuteBuiltCommand(env, services.makeQuitProject());
}

void DropFiles(QD_Env& env, const QD_AppServices& services, UI_View* target,
               const std::vector<std::string>& paths, const LRV_Vec2f& cursor)
{
    if (!target || paths.empty())
        return;
    if (target->name == "pal") {
        if (services.makeImportPalette)
            ExecuteBuiltCommand(env, services.makeImportPalette(paths.front()));
    } else if (target->name == "scene") {
        std::vector<FilePath> files;
        files.reserve(paths.size());
        for (const std::string& p : paths)
            files.emplace_back(p);
        env.m_clipboard.Put(files);
        if (env.m_window)
            UI_View::ShowPopup(env.m_window->GetRoot(), cursor, "popup_import");
    }
}

} // namespace

void RegisterWidgetTypes(QD_Env& env, const std::function<void(UI_Loader&)>& editorViews)
{
    UI_RegisterWidgetTypes(env.m_loader);
    if (editorViews)
        editorViews(env.m_loader);
}

void CreateMainWindow(QD_Env& env, const QD_AppServices& services)
{
    const std::string& folder = g_editorGlobals.m_uiFolder;
    env.m_loader.LoadStyles(folder + "editor.sty");

    // The views of a window being replaced go with it.
    if (env.m_window)
        env.OnRootChanged(nullptr);
    env.m_window.reset();
    if (services.sceneViewClass)
        env.m_sceneViewClass = services.sceneViewClass;
    env.m_window = std::make_shared<UI_OrvWindow>();
    UI_OrvWindow* window = env.m_window.get();
    window->content = &env;
    window->onRunCommand = [&env, window](const std::string& text) {
        // A widget's line was not typed: its notices name the action, or
        // the words on the widget ("Save As").
        std::string action = KnownActionName(text);
        if (action.empty() && window->commandSender &&
            TryGetDictValue(window->commandSender->attributes, "text", &action) &&
            action.find('^') != std::string::npos)
            action.clear(); // a symbol, not words
        return RunActionLine(env, text, "/", action);
    };
    window->onCloseRequest = [&env, &services] { return CloseRequest(env, services); };
    window->onDropFiles = [&env, &services](UI_View* target, const std::vector<std::string>& paths,
                                            const LRV_Vec2f& cursor) {
        DropFiles(env, services, target, paths, cursor);
    };

    // The environment finds its views (and the default focus) and sets the
    // panels of its mode as the root comes in.
    window->SetRoot(env.m_loader.LoadFile(window, folder + "editor.ui"));
}
