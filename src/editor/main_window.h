#pragma once

// The editor's main window: the toolkit's UI_OrvWindow with the environment
// as its content, its view tree built from "editor.sty" and "editor.ui" in
// the UI folder, and the editor's three handlers plugged into its hooks:
// command lines from widgets run through the environment's console runner
// with the prefix "/", a close request runs the quit command (which asks
// about unsaved work), and files dropped on the palette become a palette
// import, files dropped on the scene view an import menu.

#include <functional>

class QD_Env;
class UI_Loader;
struct QD_AppServices;

// The layout's type words: the toolkit's widgets, then the editor's views.
void RegisterWidgetTypes(QD_Env& env, const std::function<void(UI_Loader&)>& editorViews);

// Loads the styles, makes env.m_window (no OS window yet) and builds the view
// tree; the environment takes the view named "scene" of the services' scene
// view class (when given) as its scene view, the default focus with the key
// focus. A missing layout leaves the window without views.
void CreateMainWindow(QD_Env& env, const QD_AppServices& services);
