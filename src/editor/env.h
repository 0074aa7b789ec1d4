#pragma once

// The editor's one environment object: it owns the open document and every
// editor service, and every command, brush, view, observer and render action
// reaches the editor through a pointer to it. It is the main window's content:
// events no view handles end here and go on to every observer. Console lines run here: split at
// "|", each keyword looked up in the model map (a shape node is open), the
// world map and the general map, filtered by the command hook, given its
// argument text and executed by the history.
//
// The hook and the two history callbacks are the environment's own callables
// (m_onCommand, m_onHistoryChanged, m_onAutoBackup); they start as do-nothing
// callables (the hook accepting everything) until InstallHistoryCallbacks or
// the application sets them.
//
// Services that arrive with their own libraries (renderers, path tracer,
// pattern list, brushes, render actions) are held by pointer and may be
// absent; commands, history and document work without them. The renderers
// live in a library above this one: whoever creates one also appends its
// QD_RendererHooks, through which InitGraphics, ReleaseCaches and the palette
// observer reach it without this library knowing its type.

#include "base/command_history.h"
#include "base/command_registry.h"
#include "base/hotkey_table.h"
#include "base/meta_data.h"
#include "editor/file_safety/backup_store.h"
#include "editor/model_editor.h"
#include "editor/plugin.h"
#include "editor/scene_document.h"
#include "ui/content.h"
#include "ui/loader.h"
#include "ui/text_field.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QD_ModelRenderer;
class QD_Palette;
class QD_SceneRenderer;
class QD_PathTracer;
class QD_IRenderFileSettings;
class QD_PatternList;
class QD_IBrush;
class QD_IRenderAutomata;
class UI_OrvWindow;
class UI_Control;
class UI_3DView;
struct R_OrbitCamera;

// The five hotkey sections, in member order.
enum QD_HotkeyMap : int {
    kHotkeysCameraControl = 0,
    kHotkeysGlobal,
    kHotkeysModelEditor,
    kHotkeysWorldEditor,
    kHotkeysRenderer,
    kHotkeyMapCount
};

// A renderer's part of the environment's graphics start-up, cache release and
// palette change. Empty callables are skipped.
struct QD_RendererHooks {
    std::function<void()> initGraphics;  // once the main window's GL context exists
    std::function<void()> releaseCaches; // after a new scene replaced the old one
    std::function<void(const std::shared_ptr<QD_Palette>&)> paletteChanged; // the scene's palette, maybe null
};

// No class record of its own (answers UI_Responder's).
class QD_Env : public UI_Content {
public:
    using CommandHook = std::function<bool(const std::shared_ptr<LRV_Command>&)>;

    QD_Env();
    // Empties the observer list first: nothing reaches an observer while the
    // members go.
    ~QD_Env() override;
    QD_Env(const QD_Env&) = delete;
    QD_Env& operator=(const QD_Env&) = delete;

    // A time event first steps the running render action (while it says it
    // runs) and, once it reports finished, starts the default action in its
    // place. Then every event reaches every observer, in list order.
    void OnEvent(UI_Event* event) override;
    // While unhandled: the main window's tree, then this object's OnEvent.
    void SendDown(UI_Event* event) override;
    // While unhandled: this object's OnEvent, then the parent responder. A
    // line confirmed in the command bar (the text field "cmd") runs here as a
    // typed console line: without a prefix, so every keyword may run.
    void SendUp(UI_Event* event) override;
    // A value the user gave a view that its setting did not take as given (a
    // number clamped into range, a text that is no number): a warning in the
    // command bar naming the view's caption (the label before it) and the
    // key, what was given and what the setting holds now.
    void OnValueAdjusted(UI_View* view, const UI_ValueAdjustment& adjustment) override;

    // The main window installed a root (null: none). The editor's views are
    // looked up here and only here: the view "scene" (of m_sceneViewClass)
    // becomes the default focus and the key focus and, being a 3D view,
    // SceneView(). The brush
    // bound to the view of the replaced layout is deactivated (what it had
    // pending is committed as a brush change commits it), the running render
    // action is told (OnViewsChanged), and when the root replaced another
    // one, the editor's state is pushed into the new views (PushWindowState)
    // with the old scene view's camera; then the panels of the mode and tabs
    // are set (ApplyModePanels).
    void OnRootChanged(UI_View* root) override;
    // A view taken out of the layout: when it holds the scene view, the
    // environment has none from then on (its brush deactivated as above).
    void OnViewsRemoved(UI_View* top) override;
    // The changes to what the views show: the content's count (values set,
    // every change the document tells, the renderers' colours) and the
    // history's (every command run or merged, undone or redone, a partial
    // failure, Clear, MarkModified), in one number.
    unsigned long long Changes() const override;
    // The scene view of the current layout, or null.
    UI_3DView* SceneView() const { return m_sceneView; }
    // What start-up leaves in the views, pushed into a fresh layout: the file
    // list roots, every setting's value, the mode with its panel set (the
    // layout starts in the world editor's, and the document's path is
    // announced again), history buttons, model size and title, palette and
    // notes, path-trace settings and the pattern preview; with a camera, the
    // scene view takes it.
    void PushWindowState(const R_OrbitCamera* camera);
    // The active brush deactivated and dropped.
    void ReleaseActiveBrush();

    // The eight observers, kept in m_observers and called in the order Node,
    // Palette, Pattern, Model, Cmd, Pt, Camera, Key.
    void CreateObservers();

    // Runs one ready-made command: hook, arguments, history. Quiet: a
    // refusal is only the false result.
    bool ExecuteCommand(const std::shared_ptr<LRV_Command>& cmd, const std::string& args);
    // The same for the command of a console keyword: the command learns the
    // keyword, a refusal (unreadable arguments, or a reason the command
    // gives) is reported by ReportRefusal, and an accepted command's result
    // (QD_ICMD::SayResult) is shown in the command bar, followed by the
    // warnings logged while it ran (a value clamped), if any.
    bool RunCommand(const std::shared_ptr<LRV_Command>& cmd, const std::string& args, const std::string& keyword);
    // Runs one console line, every "|" piece of it in order. A line starting
    // with a non-empty prefix (a line a view runs) may only create commands
    // of category 2. A piece that fails (no keyword, an unknown or
    // unavailable keyword, a refusal) does not stop the following ones and
    // is reported on its own; true when every piece succeeded.
    bool RunCommandText(const std::string& text, const char* prefix);
    // A line the user typed into the command bar: run as RunCommandText runs
    // it without a prefix; a line that succeeds without saying anything
    // itself is confirmed in the bar ("Done: <line>").
    bool RunTypedLine(const std::string& line);
    // "[Error] <keyword> : <why>" on standard output (why alone when it
    // starts with the keyword, in any case, and " : "), and the same text
    // shown in the command bar as a refusal, the user's action in place of
    // the keyword when the line was not typed (m_lineAction).
    void ReportRefusal(const std::string& keyword, const std::string& why);
    // The notice of the command bar (the text field "cmd"), in place of its
    // hint and of the notice before it, until the user's next action in the
    // window (a key, a click), however long that takes; the bar wraps it onto
    // the lines it needs. Every typed line's outcome goes there: a line that
    // runs first clears the notice of the one before, and a result does not
    // take the place of a refusal or warning of the same line.
    void ShowNotice(std::string line, UI_NoticeKind kind);
    void ClearNotice();
    // What the user must learn about a file or about work lost or kept: a
    // notice while the window is on the screen; before that (start-up) or
    // while it is hidden, a message box under the caption, since a notice
    // would not be seen. A result (a file written as asked) is never worth a
    // message box: it is only a notice.
    void TellUser(const char* caption, const std::string& line, UI_NoticeKind kind = UI_NoticeKind::Refusal);
    // Model map first while a shape node is open, then world, then general.
    std::shared_ptr<LRV_Command> FindCommand(const std::string& name, int category) const;

    // Files a brush in m_brushes under its key (operation, shape); a null
    // brush is refused.
    void RegisterBrush(const std::shared_ptr<QD_IBrush>& brush, const char* operation, const char* shape);

    // The command hook proper: refuses empty pointers and anything that is
    // not an application command; gives the others this environment.
    bool FilterCommand(const std::shared_ptr<LRV_Command>& cmd);
    // History limits (100 kept, a backup every 30 counted commands), the
    // command hook and the history-changed broadcast. The backup callback is
    // left to the application.
    void InstallHistoryCallbacks();

    // Moves to a frame within the animation range; asks before discarding
    // unrecorded frame edits (false when the answer is not yes).
    bool ChangeFrame(int frame);

    // Once the main window and its GL context exist: the window's creation
    // and graphics handlers, every renderer's GL start-up in the order the
    // renderers were attached, then the default render action. The result
    // is that of starting it.
    bool InitGraphics();

    // Leaves the running action, then gives the action this environment and
    // enters it. When Enter refuses, the action is left at once and nothing
    // runs; false then, and for an empty pointer.
    bool StartTask(const std::shared_ptr<QD_IRenderAutomata>& action);
    // Leaves the running action, if any; nothing runs afterwards.
    void StopTask();

    // Returns memory after a new scene replaced the old one and makes the
    // renderers rebuild: the model editor first, then the renderers in the
    // order they were attached.
    void ReleaseCaches();

    // The driver's state dump: open path, selection, the open model's voxels
    // and selected voxels, frame, undo and redo counts and the modified flag,
    // one "key: value" line each.
    std::string DumpState() const;

    // The command bar's part of SendUp: runs the line of a value-changed
    // event from the text field "cmd" and marks the event handled.
    void RunCommandBarLine(UI_Event* event);

    // The hook and callbacks come first so that they outlive every member.
    CommandHook m_onCommand;
    std::function<void()> m_onHistoryChanged;
    std::function<void()> m_onAutoBackup;
    // One entry per attached renderer (model renderer, scene renderer, path
    // tracer, in that order); declared before the renderers so that it is
    // gone only after them.
    std::vector<QD_RendererHooks> m_rendererHooks;

    QD_SceneDocument m_document;
    QD_BackupStore m_backups; // the automatic backups and whose each is
    QD_ModelEditor m_modelEditor;
    std::shared_ptr<QD_ModelRenderer> m_modelRenderer;
    std::shared_ptr<QD_SceneRenderer> m_sceneRenderer;
    std::shared_ptr<QD_PathTracer> m_pathTracer;
    // Materials, render settings and light name as scene files carry them:
    // kept as read until the path tracer takes their place.
    std::shared_ptr<QD_IRenderFileSettings> m_renderFile;
    std::shared_ptr<QD_PatternList> m_patterns;
    LRV_MetaDataStore m_clipboard;
    UI_Loader m_loader;
    std::shared_ptr<UI_OrvWindow> m_window;
    // The class the view "scene" must have to become SceneView().
    const LRV_ClassInfo* m_sceneViewClass;
    UI_3DView* m_sceneView = nullptr; // set by OnRootChanged only
    UI_View* m_viewsRoot = nullptr;   // the root m_sceneView was looked up in
    LRV_CommandHistory m_history;
    LRV_CommandRegistry m_generalCommands;
    LRV_CommandRegistry m_modelCommands;
    LRV_CommandRegistry m_worldCommands;
    LRV_HotkeyTable m_hotkeys[kHotkeyMapCount];
    std::vector<std::shared_ptr<QD_IBrush>> m_brushes;
    std::shared_ptr<QD_IBrush> m_activeBrush;
    std::shared_ptr<QD_IRenderAutomata> m_task;
    std::vector<std::shared_ptr<QD_IRenderAutomata>> m_automata;
    std::shared_ptr<QD_IRenderAutomata> m_defaultAutomaton;
    QD_PluginRegistry m_plugins;
    QD_PluginRegistry m_exportPlugins;
    std::vector<std::shared_ptr<UI_Control>> m_observers;
    // How many notices the command bar has been given: a command that told
    // the user itself is not spoken over by its logged lines.
    int m_noticesShown = 0;
    // Console lines running now, one inside another: only the outermost
    // line's start clears the notice.
    int m_linesRunning = 0;
    // The outermost line running now came from a view (a button, a switch),
    // which shows what it set itself.
    bool m_viewLine = false;
    // The outermost line running now has shown a refusal or a warning.
    bool m_lineWarned = false;
    // The user's action that sent the line now running when the user did
    // not type it (a key pressed, a button clicked: "Export (Ctrl+E)",
    // "Save As"): its refusals name that action in the window in place of
    // the console keyword. Empty for a typed line.
    std::string m_lineAction;
};

// Runs a line that the user sent by an action other than typing it (a key, a
// button), the action named in its notices (QD_Env::m_lineAction).
bool RunActionLine(QD_Env& env, const std::string& line, const char* prefix, const std::string& action);
