#pragma once

// The main window: a UI_Window (the responder side) on an OS_Window (the
// operating-system window), whose input and lifecycle handlers become
// UI_Events. It owns the root view and the frame's render commands, tracks the
// hover, pressed, key-focus and popup views, routes every event by fixed rules,
// and on the tick lays the root out and draws the frame.
//
// Routing (SendDown): a mouse event goes to the hover view's SendUp; a press
// sets hover, key focus, popup focus and the pressed view to the view under
// the mouse, and while a button is held hover stays on the pressed view; on
// release hover follows the mouse again. A key event goes to the key-focus
// view's SendUp (nowhere without one), except that ESC pressed while a popup
// is open only closes the popup (ClosePopup). Any other event goes down from
// the root. SendUp offers the event to the content (the application).
//
// Tick: the time event to the content, then down the tree; layout when the
// root needs it; BeforeDraw and a frame when a redraw was requested (or every
// tick with redrawEveryTick).
//
// Replacing the root is safe at any moment: the old tree stays alive until the
// next tick starts, so a handler of the old tree may install a new root. A
// root installed after the window was created is brought up like the first
// one: Init (and GLInit once graphics are ready) go down the new tree, its
// bindings are registered with the content, and the default focus is found
// again by the old default focus view's name and class. Every installed root
// is then announced to the content (UI_Content::OnRootChanged), which owns
// whatever it keeps of the views.
//
// The application plugs in through the content (events that bubble past the
// root), the RunCommand, OnCloseRequest and OnDropFiles overrides, or the
// callbacks below when it does not derive from the window.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os_window.h"
#include "ui/content.h"
#include "ui/render_command.h"
#include "ui/view.h"

class UI_OrvWindow : public UI_Window, public OS_Window {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_Window
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    static constexpr float kCreateWidth = 1200;
    static constexpr float kCreateHeight = 600;

    UI_OrvWindow();
    ~UI_OrvWindow() override;

    // Responder side.
    void SendDown(UI_Event* event) override;
    void SendUp(UI_Event* event) override;
    // onRunCommand when set; else false.
    bool RunCommand(const std::string& text) override;

    void SetRoot(std::shared_ptr<UI_View> view);
    UI_View* GetRoot() const { return root.get(); }
    void LayoutRoot();
    void SetKeyFocus(UI_View* view);
    void SetPopupFocus(UI_View* view);
    // Takes popup focus from the open popup, which hides itself (a temporary
    // layer); key focus inside it goes back to the default focus view. False
    // when no popup is shown or it keeps the focus.
    bool ClosePopup();
    void SetHoverView(UI_View* view);
    // Clears every window pointer (hover, popup, pressed, key focus, default
    // focus) that lies in the subtree of view, and tells the content; a view
    // being removed calls it.
    void ForgetViews(UI_View* view);
    // Draws one frame now (graphics must be ready); nothing when called from
    // inside the drawing of one.
    void DrawFrame();
    // Draws the window as it stands into its back buffer without showing
    // it, for a read of its pixels: after a frame is shown the back buffer
    // holds nothing defined. False when nothing could be drawn.
    bool DrawForReading();

    // OS side.
    bool OnCloseRequest() override;
    void OnInitGraphics() override;
    void OnPaint() override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnResize(const LRV_Rect& client) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnTick(const double times[2]) override;
    // A question waits for its user over the window: what the dialog exposed
    // is drawn again, as the views stand (the 3D views put back their kept
    // pictures, which makes it cheap), laid out as they were.
    void OnExposedWhileWaiting() override;
    void OnKeyDown(const OS_KeyEvent& key) override;
    void OnKeyUp(const OS_KeyEvent& key) override;
    void OnMouseMove(const OS_MouseState& m) override;
    void OnLeftButtonDown(const OS_MouseState& m) override;
    void OnLeftButtonUp(const OS_MouseState& m) override;
    void OnLeftDrag(const OS_MouseState& m) override;
    void OnRightButtonDown(const OS_MouseState& m) override;
    void OnRightButtonUp(const OS_MouseState& m) override;
    void OnRightDrag(const OS_MouseState& m) override;
    void OnMiddleButtonDown(const OS_MouseState& m) override;
    void OnMiddleButtonUp(const OS_MouseState& m) override;
    void OnMiddleDrag(const OS_MouseState& m) override;
    void OnMouseWheel(const OS_MouseState& m) override;
    void OnMouseLeave(const OS_MouseState& m) override;
    // A UI_FileEvent with the first path goes to the OnEvent of the view under
    // the cursor; when it stays unhandled, onDropFiles runs with that view.
    void OnDropFiles(const std::vector<std::string>& paths, const LRV_Vec<2, float>& cursor) override;

    UI_Content* content = nullptr;
    std::shared_ptr<UI_View> root;
    UI_View* hover = nullptr;
    UI_View* popup = nullptr;
    UI_View* pressed = nullptr;
    UI_View* keyFocus = nullptr;
    UI_View* defaultFocus = nullptr;
    LRV_Rect rootRect;
    bool needsRedraw = true;
    bool redrawEveryTick = false;
    // Frames presented so far.
    long long framesDrawn = 0;
    // The user's actions in the window so far: key presses, mouse button
    // presses and dropped files, each counted before it is handled (moves,
    // releases and the wheel are not counted).
    long long userActions = 0;
    UI_RenderCommandList commands;

    // Application hooks for a window it does not derive from.
    std::function<bool(const std::string&)> onRunCommand;
    // The view whose line onRunCommand runs now (UI_View::RunCommand), null
    // for others: what the user clicked, for the words of its notices.
    const UI_View* commandSender = nullptr;
    std::function<bool()> onCloseRequest;
    std::function<void(UI_View* target, const std::vector<std::string>& paths, const LRV_Vec2f& cursor)>
        onDropFiles;

private:
    // The views' drawing into the back buffer (context made current).
    void DrawViews();
    void SendMouse(int kind, const OS_MouseState& m);
    void SendLifecycle(int kind);
    // The routing of every event that is neither mouse nor key: down from the root.
    void SendToTree(UI_Event* event);
    // keyFocus = view, with the lost and gained calls.
    void MoveKeyFocus(UI_View* view);
    void ReleaseGraphics();

    unsigned m_rootSerial = 0;    // counts root changes, so routing notices one made by a handler
    bool m_created = false;       // OnCreate ran
    bool m_drawing = false;       // DrawFrame runs
    bool m_graphicsReady = false; // OnInitGraphics ran and the context still exists
    std::vector<std::shared_ptr<UI_View>> m_retiredRoots; // replaced roots, freed at the next tick
};
