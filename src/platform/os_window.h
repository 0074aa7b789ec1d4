#pragma once

// The program's top-level window and the boundary between the operating system
// and the UI toolkit. It owns the rendering context handed to it, turns window
// events into calls of its virtual handlers and keeps the input state every
// handler receives.
//
// Size, paint, close and dropped files are handled at once while events are
// pumped; keyboard, text and mouse input, focus changes and mouse-leave are
// queued and handled later by the main loop, oldest first, through
// DispatchQueuedMessages. The main loop is, in outline:
//
//   while (OS_PumpMessages()) {          // false once the quit event came
//       window.UpdateTick();
//       window.DispatchQueuedMessages();
//       OS_WaitForEvents(time to the next tick);
//   }
//
// Positions handed to handlers are in points (pixels divided by the context's
// scale) with y growing upward from the bottom of the client area.

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/keys.h"
#include "base/vec.h"
#include "platform/render_context.h"

struct OS_KeyEvent {
    int modifiers = 0;      // OS_KeyModifiers bits
    int keyCode = 0;        // OS_KeyCode; 0 for a character or Alt-key event
    uint16_t character = 0; // one UTF-16 unit of typed text, else 0
    uint8_t repeat = 0;     // 1 for an auto-repeated key press
};

struct OS_MouseState {
    bool hasPosition = false;
    bool tracking = false; // the pointer is inside and a leave will be reported
    LRV_Vec<2, float> position;
    LRV_Vec<2, float> previousPosition;
    float wheel = 0;         // accumulated wheel notches
    float previousWheel = 0; // wheel before the last wheel event
    int buttonDown[3] = {0, 0, 0}; // left, right, middle
    int modifiers = 0;
    bool doubleClick = false;
    int lastPressedButton = -1;
    float moveSincePress = 0;
    double lastPressTime = 0;
    LRV_Vec<2, float> pressPosition;
    float dragDistance = 0;
    // When the event being handled happened (seconds, OS_GetTime's clock),
    // which may be well before it is handled.
    double time = 0;

    // previousPosition = position (p itself on the first call), position = p;
    // the distance moved is added to moveSincePress and dragDistance.
    void SetPosition(const LRV_Vec<2, float>& p);

    // Marks the button down; false when it already was. Sets doubleClick when
    // this is the second press of the same button within 0.3 s and less than
    // 20 points of movement; a third quick press starts a new pair. The
    // press happened at `time` (the first form) or at now.
    bool PressButton(int button);
    bool PressButton(int button, double now);
};

// Mouse cursor shapes the window can show over its client area.
enum class OS_CursorShape { Arrow, SizeWE, SizeNS, IBeam };

// One input record waiting for the main loop.
struct OS_Message {
    SDL_Event event;
};

// Seconds from the high-resolution counter.
double OS_GetTime();

// The key code of an SDL key, 0 for keys the program does not use.
int OS_KeyCodeFromSDL(SDL_Keycode key);
// OS_Window::WhileDialogWaits of the window of that native window, if any.
void OS_WhileDialogWaits(SDL_Window* owner);

// OS_KeyModifiers bits from SDL modifier flags; CAPS is set while the Caps
// Lock key is held down (not by its lock state).
int OS_ModifiersFromSDL(uint16_t sdlModifiers, bool capsKeyHeld);

// Polls every pending SDL event and hands each to the window it belongs to.
// Returns false when the quit event was among them.
bool OS_PumpMessages();

// Sleeps until an event is pending or the seconds have passed, whichever
// comes first (an event pending already: at once); takes no event.
void OS_WaitForEvents(double seconds);

class OS_Window {
public:
    OS_Window();
    OS_Window(const OS_Window&) = delete;
    OS_Window& operator=(const OS_Window&) = delete;
    virtual ~OS_Window();

    // Creates the window hidden, with a client area of (width + 1) x
    // (height + 1) pixels, and binds ctx to it. False when the window cannot
    // be created, or when ctx is given and cannot be bound (an "[Error]" line
    // says so and no window is left). Without ctx the window keeps its
    // placeholder context (input only, no drawing).
    virtual bool Create(const char* className, int width, int height, const char* title,
                        const std::shared_ptr<IRenderContext>& ctx);
    // Drops the context and the queued input, destroys the window, calls
    // OnDestroy and, when QuitOnDestroy, posts the quit event.
    virtual void Destroy();
    virtual LRV_Rect GetContentRect();
    virtual bool QuitOnDestroy() { return true; }
    virtual bool OnCloseRequest() { return true; }
    virtual void OnInitGraphics() {}
    virtual void OnPaint() {}
    virtual void OnCreate() {}
    virtual void OnDestroy() {}
    virtual void OnResize(const LRV_Rect&) {}
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual void OnTick(const double[2]) {}
    virtual void OnKeyDown(const OS_KeyEvent&) {}
    virtual void OnKeyUp(const OS_KeyEvent&) {}
    virtual void OnMouseMove(const OS_MouseState&) {}
    virtual void OnLeftButtonDown(const OS_MouseState&) {}
    virtual void OnLeftButtonUp(const OS_MouseState&) {}
    virtual void OnLeftDrag(const OS_MouseState&) {}
    virtual void OnRightButtonDown(const OS_MouseState&) {}
    virtual void OnRightButtonUp(const OS_MouseState&) {}
    virtual void OnRightDrag(const OS_MouseState&) {}
    virtual void OnMiddleButtonDown(const OS_MouseState&) {}
    virtual void OnMiddleButtonUp(const OS_MouseState&) {}
    virtual void OnMiddleDrag(const OS_MouseState&) {}
    virtual void OnMouseWheel(const OS_MouseState&) {}
    virtual void OnMouseLeave(const OS_MouseState&) {}
    virtual void OnDropFiles(const std::vector<std::string>&, const LRV_Vec<2, float>&) {}

    // Immediate handling of one event of this window; input is queued.
    void HandleMessage(const SDL_Event& e);
    // Handles one queued input record.
    void DispatchQueuedMessage(const SDL_Event& e);
    // Removes the queued records front to back, dispatching each; stops
    // when a handler destroyed the window.
    void DispatchQueuedMessages();
    // Mouse part of the dispatch; false for events the window does not use.
    bool HandleMouseMessage(const SDL_Event& e);

    static constexpr double kTickSeconds = 0.015;
    // The tick rule: when more than 0.015 s have passed since tick[0], the
    // ticks move on and OnTick is called.
    void UpdateTick();
    // Whether the user's input waits to be handled: a key, typed text, a
    // mouse button, the wheel, a drag (a move with a button held), a close
    // request or the quit event, queued here or still in SDL's queue (what
    // the system has delivered is fetched into it first, and stays there for
    // the next pump). A move with no button held does not count. Work that
    // holds the UI thread asks this to give way.
    bool InputWaiting();

    // Shows the window. A pointer already over its client area becomes the
    // mouse position (the hover of the first frame) without an event.
    void Show();
    // To be called right before a frame is presented: the exposures of the
    // window that the system has reported by then are answered by that frame
    // and call no OnPaint when they are handled.
    void AnswerExposures();
    // Called again and again on the thread that asked while a question whose
    // owner this window is waits for its user (a file picker, a message box;
    // OS_WhileDialogWaits): the exposures reported meanwhile (the dialog
    // covered the window, or was dragged over it) are taken from the queue,
    // and OnExposedWhileWaiting runs when one of them had not been answered
    // by a frame yet. Nothing else is handled meanwhile: no input, no ticks.
    void WhileDialogWaits();
    virtual void OnExposedWhileWaiting() {}
    // Whether the window is on the screen (shown, not minimised); false
    // before Show and without a native window.
    bool IsShown() const;
    // The size in pixels of what GL draws into (0, 0 without a window).
    LRV_Vec2i DrawableSize() const;
    // The pointer's position in points, from the pointer itself.
    LRV_Vec<2, float> GetCursorPosition();
    // Pixel position inside the client area (y down) to points (y up).
    LRV_Vec<2, float> PointFromPixel(float px, float py);
    // The minimum client size in pixels; applied to the window at once, held
    // to what the display can show (MaxClientSize), and the window is kept
    // on its display (KeepOnScreen).
    void SetMinClientSize(const LRV_Vec<2, float>& size);
    float GetScale() const { return context->GetScale(); }

    // Window services.
    // The cursor shown over the client area from now on: cursorShape is kept
    // and, with a native window, the system cursor of that shape is shown.
    void SetCursor(OS_CursorShape shape);
    // The client size in points, held to what the display can show
    // (MaxClientSize; a size the window has already asks nothing); the
    // window is then kept on its display (KeepOnScreen).
    void SetClientSize(const LRV_Vec<2, float>& size);
    // Keeps the window, borders included, inside the usable bounds of its
    // display: made smaller where it does not fit, then moved in.
    void KeepOnScreen();
    // The largest client size in pixels that keeps the window, borders
    // included, inside the usable bounds of its display; INT_MAX on each axis
    // without a window or when the display cannot be asked.
    LRV_Vec<2, int> MaxClientSize();
    void GetScreenPixel(LRV_RGBA8& out, const LRV_Vec<2, float>& point);
    bool SetClipboardText(const std::string& utf8);
    bool GetClipboardText(std::string& out);
    // A file dialog through the current answer source, starting in dir and
    // proposing the name of path. A file chosen: path becomes it, dir its
    // folder, filterIndex the filter it was chosen with; true. Cancelled:
    // both stay as they were; false. A save dialog whose replacement question
    // the user answered no comes back with the name chosen, in the format
    // chosen. askReplace false: the save dialog asks about no file, the
    // caller asks about every file it writes.
    bool SaveFileDialog(std::string& dir, std::string& path, const char* filter, int& filterIndex,
                        bool askReplace = true);
    bool OpenFileDialog(std::string& dir, std::string& path, const char* filter, int& filterIndex);
    int AskYesNoCancel(const char* caption, const char* text); // 1 yes, 2 no, 0 cancel
    int AskYesNo(const char* caption, const char* text);       // 1 yes, 2 otherwise
    // A message with one OK button (OS_Question::Notice).
    void Tell(const char* caption, const char* text);
    // A path a save dialog did not confirm as it stands (an extension added
    // afterwards): true when nothing is there or the user agrees to replace it.
    bool MayReplaceFile(const std::string& path);
    // Files about to be written (OS_MayReplaceFiles under the caption): true
    // when none exists or the user agrees to replace them; existing receives
    // the names of those that exist.
    bool MayReplaceFiles(const char* caption, const std::vector<std::string>& paths,
                         std::vector<std::string>* existing = nullptr);

    OS_KeyEvent keyEvent;
    OS_MouseState mouse;
    OS_CursorShape cursorShape = OS_CursorShape::Arrow;
    double tick[2] = {0, 0}; // now, previous
    SDL_Window* window = nullptr;
    std::string className;
    std::string title;
    LRV_Vec<2, float> minClientSize;
    bool swallowNextMouseMessage = false;
    std::deque<OS_Message> queue;
    std::shared_ptr<IRenderContext> context;
    // What the user is told when the last file dialog gave no file after a
    // replacement was declined in it (OS_KeptFileText of the file kept): a
    // neutral word, no refusal. Empty after a plain cancel or a file.
    std::string dialogNote;

private:
    bool FileDialog(bool save, std::string& dir, std::string& path, const char* filter, int& filterIndex,
                    bool askReplace);
    void ReleaseButton(int button);
    // OnKeyUp for every key whose press was reported and whose release was not.
    void ReleaseHeldKeys();
    void CallButtonDown(int button);
    void CallButtonUp(int button);
    void CallDrag(int button);
    int CurrentModifiers() const;
    void UpdateCapture();
    void DestroyNativeWindow();
    // The pointer stays where it is on the screen while the window moves or
    // changes size under it: the mouse position (points, y up from the
    // client's bottom) is taken anew from where it was last seen, for a
    // client of that height in pixels.
    void FollowPointer(int height);

    bool m_captured = false;
    // Where the pointer was last seen on the screen: the window's position
    // plus the point of the last mouse event (pixels).
    int m_pointerOnScreen[2] = {0, 0};
    int m_answeredExposures = 0; // queued exposures that a presented frame answered
    std::vector<std::string> m_drops;
    std::vector<int> m_heldKeys; // key codes pressed, in order, not yet released
};
