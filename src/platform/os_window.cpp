/*
 * Turns SDL's events into calls of a window's On... handlers, in two stages. OS_PumpMessages finds
 * the window of an event and gives it to HandleMessage, which acts at once on sizes, exposures,
 * closing and drops but queues input and focus changes. DispatchQueuedMessages later takes that
 * queue in order and calls the key, mouse and activation handlers. The mouse record, the held keys
 * and the capture flag carry state from one event to the next. Handlers get positions in points,
 * with the origin at the bottom left, while SDL counts from the top left.
 */
#include "platform/os_window.h"

#include <algorithm>
#include <cmath>

#include "base/log.h"
#include "platform/event_time.h"
#include "platform/sdl_video.h"

namespace {

// Key under which an SDL window keeps a pointer to its OS_Window.
const char* const kWindowDataKey = "OS_Window";

// Finds the OS_Window through the pointer Create stored in the SDL window. Each kind of event
// keeps its window id in its own member of the union, hence the cases. Null for events of no
// window, such as SDL_QUIT, and for SDL windows without that pointer.
OS_Window* WindowOfEvent(const SDL_Event& e)
{
    Uint32 id = 0;
    switch (e.type) {
    case SDL_WINDOWEVENT: id = e.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: id = e.key.windowID; break;
    case SDL_TEXTINPUT: id = e.text.windowID; break;
    case SDL_MOUSEMOTION: id = e.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = e.button.windowID; break;
    case SDL_MOUSEWHEEL: id = e.wheel.windowID; break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE: id = e.drop.windowID; break;
    default: return nullptr;
    }
    SDL_Window* w = id ? SDL_GetWindowFromID(id) : nullptr;
    return w ? static_cast<OS_Window*>(SDL_GetWindowData(w, kWindowDataKey)) : nullptr;
}

// SDL allocates the text of a drop and leaves it to the receiver to free. HandleMessage does so
// for an event that has a window and OS_PumpMessages for the rest, so that it is freed once.
void FreeDropText(const SDL_Event& e)
{
    if ((e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) && e.drop.file)
        SDL_free(e.drop.file);
}

// Left, right, middle as 0, 1, 2; -1 for the other buttons.
int ButtonIndex(Uint8 sdlButton)
{
    // SDL numbers the middle button before the right one, so its numbers cannot be used as indices
    // directly.
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

// Indexed by ButtonIndex's result, so the order must stay left, right, middle.
const Uint32 kButtonMasks[3] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK};

bool CapsKeyHeld()
{
    // This is whether the key is physically down, not whether the caps lock is on.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    return keys && keys[SDL_SCANCODE_CAPSLOCK];
}

// UTF-8 text to UTF-16 units; malformed bytes become U+FFFD.
std::vector<uint16_t> Utf16Units(const char* s)
{
    std::vector<uint16_t> out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        uint32_t c = *p;
        int extra = 0;
        // The lead byte tells how many bytes follow, and its marker bits are masked off. C3 A9
        // gives 3, then (3 << 6) | 0x29 = 0xE9.
        if (c < 0x80)
            extra = 0;
        else if ((c & 0xE0) == 0xC0)
            extra = 1, c &= 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, c &= 0x0F;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, c &= 0x07;
        else {
            // A byte that cannot start a sequence is skipped alone, so the loop moves on and picks
            // up at the next one.
            out.push_back(0xFFFD);
            ++p;
            continue;
        }
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            // The terminating zero fails this test too, so a sequence cut short does not run past
            // the end. The byte that failed is not consumed and is decoded as a start of its own.
            if ((p[0] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (p[0] & 0x3F);
            ++p;
        }
        // Surrogate values and values above U+10FFFF are not characters, even when the bytes are
        // well formed.
        if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
            continue;
        }
        // Beyond 16 bits a character takes two units: U+1F600 leaves 0xF600, which gives D83D and
        // DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(uint16_t(0xD800 + (c >> 10)));
            out.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(uint16_t(c));
        }
    }
    return out;
}

} // namespace

double OS_GetTime()
{
    // The counter's frequency does not change while the system runs, so it is asked for once. The
    // counter starts at an arbitrary moment: only differences between two results mean anything.
    static const double inverseFrequency = 1.0 / double(SDL_GetPerformanceFrequency());
    return double(SDL_GetPerformanceCounter()) * inverseFrequency;
}

int OS_KeyCodeFromSDL(SDL_Keycode key)
{
    // SDL's letters follow one another, so the distance from the first carries over: SDLK_c
    // becomes OS_KEY_A + 2. The OS_KEY_ letters, digits, function keys and numpad digits must run
    // without gaps too.
    if (key >= SDLK_a && key <= SDLK_z)
        return OS_KEY_A + int(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return OS_KEY_0 + int(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return OS_KEY_F1 + int(key - SDLK_F1);
    // SDL places the keypad's 0 after its 9, so it has a case of its own below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return OS_KEY_NUMPAD1 + int(key - SDLK_KP_1);
    switch (key) {
    case SDLK_LCTRL:
    case SDLK_RCTRL: return OS_KEY_CTRL;
    case SDLK_LALT:
    case SDLK_RALT: return OS_KEY_ALT;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return OS_KEY_SHIFT;
    case SDLK_CAPSLOCK: return OS_KEY_CAPS;
    case SDLK_TAB: return OS_KEY_TAB;
    case SDLK_KP_0: return OS_KEY_NUMPAD0;
    case SDLK_KP_MULTIPLY: return OS_KEY_MULTIPLY;
    case SDLK_KP_PLUS: return OS_KEY_ADD;
    case SDLK_KP_COMMA: return OS_KEY_SEPARATOR;
    case SDLK_KP_MINUS: return OS_KEY_SUBTRACT;
    case SDLK_KP_PERIOD: return OS_KEY_DECIMAL;
    case SDLK_KP_DIVIDE: return OS_KEY_DIVIDE;
    case SDLK_ESCAPE: return OS_KEY_ESC;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return OS_KEY_ENTER;
    case SDLK_SPACE: return OS_KEY_SPACE;
    case SDLK_BACKSPACE: return OS_KEY_BACK;
    case SDLK_DELETE: return OS_KEY_DELETE;
    case SDLK_MINUS: return OS_KEY_MINUS;
    case SDLK_EQUALS:
    case SDLK_PLUS: return OS_KEY_PLUS;
    case SDLK_COMMA: return OS_KEY_COMMA;
    case SDLK_PERIOD: return OS_KEY_PERIOD;
    case SDLK_BACKQUOTE: return OS_KEY_TILDE;
    case SDLK_LEFT: return OS_KEY_LEFT;
    case SDLK_RIGHT: return OS_KEY_RIGHT;
    case SDLK_DOWN: return OS_KEY_DOWN;
    case SDLK_UP: return OS_KEY_UP;
    case SDLK_PAGEDOWN: return OS_KEY_PAGEDOWN;
    case SDLK_PAGEUP: return OS_KEY_PAGEUP;
    case SDLK_HOME: return OS_KEY_HOME;
    case SDLK_END: return OS_KEY_END;
    // DispatchQueuedMessage drops presses and releases that have no code, except a press with Alt
    // held.
    default: return OS_KEY_NONE;
    }
}

int OS_ModifiersFromSDL(uint16_t sdlModifiers, bool capsKeyHeld)
{
    int m = 0;
    if (sdlModifiers & KMOD_CTRL)
        m |= OS_MOD_CTRL;
    if (sdlModifiers & KMOD_ALT)
        m |= OS_MOD_ALT;
    if (sdlModifiers & KMOD_SHIFT)
        m |= OS_MOD_SHIFT;
    // Caps comes from the caller because SDL's own caps flag tells of the lock, not of the held
    // key.
    if (capsKeyHeld)
        m |= OS_MOD_CAPS;
    return m;
}

namespace {

// The events OS_Window::InputWaiting counts as the user's input.
bool IsUserInput(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_QUIT:
        return true;
    case SDL_MOUSEMOTION:
        // Plain hovering is not counted, only a move with a button down.
        return e.motion.state != 0;
    case SDL_WINDOWEVENT:
        return e.window.event == SDL_WINDOWEVENT_CLOSE;
    default:
        return false;
    }
}

// Whether SDL's queue holds input of the types first..last (the first 64
// such events looked at).
bool SDLQueueHasInput(Uint32 first, Uint32 last)
{
    SDL_Event events[64];
    // Peeking leaves the events in the queue for OS_PumpMessages.
    const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, first, last);
    for (int i = 0; i < n; ++i)
        if (IsUserInput(events[i]))
            return true;
    return false;
}

} // namespace

bool OS_Window::InputWaiting()
{
    // Looks first at what this window has queued, then at SDL's queue, where input for the
    // program's other windows counts as well.
    for (const OS_Message& m : queue)
        if (IsUserInput(m.event))
            return true;
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return false;
    SDL_PumpEvents();
    // Each range gets its own look at 64 events, so a flood of mouse moves cannot hide a click or
    // a key behind it.
    return SDLQueueHasInput(SDL_QUIT, SDL_QUIT) || SDLQueueHasInput(SDL_WINDOWEVENT, SDL_WINDOWEVENT) ||
           SDLQueueHasInput(SDL_KEYDOWN, SDL_TEXTINPUT) || SDLQueueHasInput(SDL_MOUSEBUTTONDOWN, SDL_MOUSEWHEEL) ||
           SDLQueueHasInput(SDL_MOUSEMOTION, SDL_MOUSEMOTION);
}

bool OS_PumpMessages()
{
    // What it has seen of the system's clock against SDL's lasts the run.
    static OS_EventClock clock;
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        clock.Stamp(e);
        // The loop goes on after a quit, so the events behind it are still delivered before the
        // caller hears of it.
        if (e.type == SDL_QUIT) {
            quit = true;
            continue;
        }
        OS_Window* w = WindowOfEvent(e);
        // The handler may destroy the window, and w is not touched after this.
        if (w)
            w->HandleMessage(e);
        else
            FreeDropText(e);
    }
    clock.EndOfPump();
    return !quit;
}

void OS_WaitForEvents(double seconds)
{
    // Rounded up and at least 1 ms, so that a caller asking for 0 or 0.0004 seconds in a loop does
    // not spin; at most 10 seconds.
    const int ms = int(std::ceil(std::clamp(seconds, 0.0, 10.0) * 1000.0));
    // With a null event SDL only waits: the event that ends the wait stays queued for
    // OS_PumpMessages.
    SDL_WaitEventTimeout(nullptr, std::max(ms, 1));
}

// ---------------------------------------------------------------------------
// Mouse record

void OS_MouseState::SetPosition(const LRV_Vec<2, float>& p)
{
    // The first position has no predecessor. Using itself as the previous one keeps the pointer's
    // arrival from counting as a move.
    if (!hasPosition) {
        previousPosition = p;
        hasPosition = true;
    } else {
        previousPosition = position;
    }
    position = p;
    float d = (position - previousPosition).Length();
    if (d > 0) {
        // These add up the length of the path, not the distance from the start: 5 points right and
        // 5 back make 10.
        moveSincePress += d;
        dragDistance += d;
    }
}

bool OS_MouseState::PressButton(int button)
{
    // Uses the time of the last mouse message, which HandleMouseMessage sets before it presses the
    // button.
    return PressButton(button, time);
}

bool OS_MouseState::PressButton(int button, double now)
{
    // A button already down is refused, so a repeated press neither restarts the drag nor counts
    // towards a double click.
    if (button < 0 || button > 2 || buttonDown[button])
        return false;
    buttonDown[button] = 1;
    // The same button again within 0.3 seconds, with under 20 points of movement between. This
    // must be worked out before the lines below overwrite the previous press.
    doubleClick = lastPressedButton != -1 && lastPressedButton == button && moveSincePress < 20.0f &&
                  now - lastPressTime < double(0.3f);
    lastPressTime = now;
    // Forgetting the button after a double click makes a third press a single one again: presses
    // at 0, 0.2 and 0.4 seconds give single, double, single.
    lastPressedButton = doubleClick ? -1 : button;
    moveSincePress = 0;
    pressPosition = position;
    dragDistance = 0;
    return true;
}

// ---------------------------------------------------------------------------
// Window

OS_Window::OS_Window() : context(std::make_shared<IRenderContext>()) {}

OS_Window::~OS_Window()
{
    // The window's hold on its context goes first, while the SDL window still exists. Unlike
    // Destroy, this neither calls OnDestroy nor posts a quit.
    context.reset();
    DestroyNativeWindow();
}

bool OS_Window::Create(const char* className_, int width, int height, const char* title_,
                       const std::shared_ptr<IRenderContext>& ctx)
{
    if (window || !OS_InitVideo())
        return false;
    className = className_ ? className_ : "";
    title = title_ ? title_ : "";

    // SDL reads the GL attributes when it creates a window, so they must be set before.
    OS_SetFrameBufferAttributes(OS_GLAccelerated());
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    // The client area is one pixel wider and taller than asked for.
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width + 1,
                              height + 1, flags);
    if (!window) {
        // A display may refuse the first set of attributes; one more attempt is made with the
        // other set before giving up.
        OS_SetFrameBufferAttributes(false);
        window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width + 1,
                                  height + 1, flags);
    }
    if (!window) {
        LogError("could not create the window \"%s\": %s", title.c_str(), SDL_GetError());
        return false;
    }
    // From here on WindowOfEvent can find this object. SDL holds its bare address, so the object
    // must stay where it is for as long as the window exists.
    SDL_SetWindowData(window, kWindowDataKey, this);
    // A minimum set before the window existed was only stored; it takes effect now.
    SetMinClientSize(minClientSize);

    if (ctx) {
        // On failure the window goes again and the old context stays in place, so Create may be
        // called once more.
        if (!ctx->InitForWindow(this)) {
            LogError("no rendering context for the window \"%s\"", title.c_str());
            DestroyNativeWindow();
            return false;
        }
        context = ctx;
    }
    context->EnableDpiAwareness();

    // Ticks are measured from the creation, so the first one does not report the time since the
    // program's start.
    tick[0] = tick[1] = OS_GetTime();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    return true;
}

void OS_Window::DestroyNativeWindow()
{
    if (!window)
        return;
    // The capture is ended while the window it belongs to still exists.
    if (m_captured) {
        SDL_CaptureMouse(SDL_FALSE);
        m_captured = false;
    }
    SDL_SetWindowData(window, kWindowDataKey, nullptr);
    SDL_DestroyWindow(window);
    window = nullptr;
}

void OS_Window::Destroy()
{
    if (!window)
        return;
    // A fresh context takes the old one's place, so the pointer is not null for methods called
    // after the window is gone.
    context = std::make_shared<IRenderContext>();
    // Input queued for the window has no window to go to any more.
    queue.clear();
    // Forgotten without OnKeyUp calls, unlike on a loss of focus.
    m_heldKeys.clear();
    DestroyNativeWindow();
    // Runs when the SDL window is already gone, so a handler finds window null.
    OnDestroy();
    if (QuitOnDestroy()) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // The quit goes through SDL's queue, and OS_PumpMessages returns false once it reaches it.
        SDL_PushEvent(&quit);
    }
}

LRV_Rect OS_Window::GetContentRect()
{
    if (!window)
        return LRV_Rect{};
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    float s = GetScale();
    // Pixels divided by the scale are points: a width of 1001 at scale 2 gives 500.5.
    return LRV_Rect{0, 0, float(w) / s, float(h) / s};
}

void OS_Window::Show()
{
    if (!window)
        return;
    SDL_ShowWindow(window);
    // The pointer may already be over the window: the first frame shows what
    // it hovers, and the move that reports it later changes nothing.
    int gx = 0, gy = 0, wx = 0, wy = 0, w = 0, h = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(window, &wx, &wy);
    SDL_GetWindowSize(window, &w, &h);
    // Skipped when a mouse message has already given a position, which is then left as it is.
    if (!mouse.hasPosition && gx >= wx && gy >= wy && gx < wx + w && gy < wy + h) {
        mouse.SetPosition(PointFromPixel(float(gx - wx), float(gy - wy)));
        mouse.tracking = true;
        // FollowPointer needs the place on the screen to find the pointer again when the window
        // moves.
        m_pointerOnScreen[0] = gx;
        m_pointerOnScreen[1] = gy;
    }
}

// Counts the exposures of this window that wait in SDL's queue, without taking them. HandleMessage
// then skips that many, so a frame that already covers them is not drawn again.
void OS_Window::AnswerExposures()
{
    if (!window)
        return;
    SDL_PumpEvents();
    const Uint32 id = SDL_GetWindowID(window);
    SDL_Event events[64];
    const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    // Counted afresh rather than added to: exposures from an earlier count that are still queued
    // would otherwise count twice.
    m_answeredExposures = 0;
    for (int i = 0; i < n; ++i)
        if (events[i].window.windowID == id && events[i].window.event == SDL_WINDOWEVENT_EXPOSED)
            ++m_answeredExposures;
}

// Serves a window whose messages are not being pumped because a dialog waits. It takes this
// window's exposures out of SDL's queue and leaves all other events there in their order, to be
// handled after the dialog.
void OS_Window::WhileDialogWaits()
{
    if (!window)
        return;
    SDL_PumpEvents();
    struct Taken {
        Uint32 id;
        int count = 0;
    } taken{SDL_GetWindowID(window)};
    SDL_FilterEvents(
        [](void* data, SDL_Event* e) {
            auto* t = static_cast<Taken*>(data);
            // For SDL_FilterEvents a 1 keeps the event in the queue and a 0 removes it.
            if (e->type != SDL_WINDOWEVENT || e->window.windowID != t->id || e->window.event != SDL_WINDOWEVENT_EXPOSED)
                return 1;
            ++t->count;
            return 0;
        },
        &taken);
    // The exposures the last frame answered were among those taken.
    const bool unanswered = taken.count > m_answeredExposures;
    // The exposures counted have left the queue, so HandleMessage must not skip later ones on
    // their account.
    m_answeredExposures = 0;
    if (unanswered)
        OnExposedWhileWaiting();
}

// Does nothing for a null owner or for an SDL window that has no OS_Window.
void OS_WhileDialogWaits(SDL_Window* owner)
{
    if (OS_Window* w = owner ? static_cast<OS_Window*>(SDL_GetWindowData(owner, kWindowDataKey)) : nullptr)
        w->WhileDialogWaits();
}

bool OS_Window::IsShown() const
{
    // Both flags are masked but only the shown one may be set, so a minimized window does not
    // count as shown.
    return window && (SDL_GetWindowFlags(window) & (SDL_WINDOW_SHOWN | SDL_WINDOW_MINIMIZED)) == SDL_WINDOW_SHOWN;
}

void OS_Window::SetMinClientSize(const LRV_Vec<2, float>& size)
{
    // Stored even without a window, for Create to apply; a size below one pixel either way sets no
    // minimum.
    minClientSize = size;
    int w = int(size.x()), h = int(size.y());
    if (!window || w <= 0 || h <= 0)
        return;
    // A minimum beyond the display would hold the window past its edges.
    const LRV_Vec<2, int> most = MaxClientSize();
    SDL_SetWindowMinimumSize(window, std::min(w, most.x()), std::min(h, most.y()));
    // Raising the minimum grows a smaller window where it stands.
    KeepOnScreen();
}

LRV_Vec<2, float> OS_Window::PointFromPixel(float px, float py)
{
    int w = 0, h = 0;
    if (window)
        SDL_GetWindowSize(window, &w, &h);
    float s = GetScale();
    // Takes the middle of the pixel and turns y upwards. In a window 101 pixels high at scale 1,
    // row 0 gives 100.5 and row 100 gives 0.5.
    return LRV_Vec<2, float>((px + 0.5f) / s, (float(h) - py - 1.0f + 0.5f) / s);
}

LRV_Vec2i OS_Window::DrawableSize() const
{
    int w = 0, h = 0;
    // Asked of SDL apart from the window size, since on some high-density displays the two differ.
    if (window)
        SDL_GL_GetDrawableSize(window, &w, &h);
    return LRV_Vec2i(w, h);
}

// Finds the pointer's point anew when the window moves or changes size under a pointer at rest.
// Since y counts from the bottom, a window 50 pixels taller puts the same spot 50 points higher at
// scale 1.
void OS_Window::FollowPointer(int height)
{
    if (!window || !mouse.hasPosition)
        return;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    const float s = GetScale();
    const float px = float(m_pointerOnScreen[0] - wx), py = float(m_pointerOnScreen[1] - wy);
    // PointFromPixel's formula, but with the height the caller got for the change.
    const LRV_Vec<2, float> now((px + 0.5f) / s, (float(height) - py - 1.0f + 0.5f) / s);
    // Not a move of the pointer: the points kept with it shift alike.
    const LRV_Vec<2, float> shift = now - mouse.position;
    // Set directly and not through SetPosition, which would add the shift to the drag distance and
    // could spoil a double click.
    mouse.position = now;
    mouse.previousPosition = mouse.previousPosition + shift;
    mouse.pressPosition = mouse.pressPosition + shift;
}

LRV_Vec<2, float> OS_Window::GetCursorPosition()
{
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    if (window)
        SDL_GetWindowPosition(window, &wx, &wy);
    // The pointer may be outside the window, so the result can be negative or beyond its size.
    return PointFromPixel(float(gx - wx), float(gy - wy));
}

void OS_Window::UpdateTick()
{
    double now = OS_GetTime();
    // Called after paints and resizes; closer calls than kTickSeconds are passed over. tick[0] is
    // the newest time and tick[1] the one before it.
    if (now - tick[0] > kTickSeconds) {
        tick[1] = tick[0];
        tick[0] = now;
        OnTick(tick);
    }
}

int OS_Window::CurrentModifiers() const
{
    // The keyboard as it is now, which may differ from what it was when a queued event arose.
    return OS_ModifiersFromSDL(uint16_t(SDL_GetModState()), CapsKeyHeld());
}

void OS_Window::HandleMessage(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            float s = GetScale();
            // Comes before OnResize, so that its handler already finds the mouse where it is in
            // the new layout.
            FollowPointer(e.window.data2);
            OnResize(LRV_Rect{0, 0, float(e.window.data1) / s, float(e.window.data2) / s});
            UpdateTick();
            break;
        }
        case SDL_WINDOWEVENT_MOVED: {
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            FollowPointer(h);
            break;
        }
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            // A DPI-aware window takes the new display's scale and is laid
            // out again in points of that scale.
            if (context->FollowDisplay()) {
                int w = 0, h = 0;
                SDL_GetWindowSize(window, &w, &h);
                const float s = GetScale();
                OnResize(LRV_Rect{0, 0, float(w) / s, float(h) / s});
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // An exposure reported before the last frame was presented is
            // answered by that frame.
            if (m_answeredExposures > 0) {
                // Each skipped exposure uses up one of the count; the next one beyond it paints.
                --m_answeredExposures;
                break;
            }
            OnPaint();
            UpdateTick();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            if (OnCloseRequest())
                Destroy();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: {
            // A focus change made by a click shows up as a button held down
            // at this moment; that click only activates the window.
            OS_Message m{e};
            int x, y;
            // data1 is borrowed as a flag, 2 for a held button and 1 for none. It is settled now
            // because the button may be up again when the queue is dispatched.
            m.event.window.data1 = (SDL_GetGlobalMouseState(&x, &y) & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK |
                                                                        SDL_BUTTON_MMASK))
                                       ? 2
                                       : 1;
            queue.push_back(m);
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The capture ends here rather than at dispatch, so the mouse is not withheld from the
            // newly focused window while the queue waits.
            if (m_captured) {
                SDL_CaptureMouse(SDL_FALSE);
                m_captured = false;
            }
            queue.push_back(OS_Message{e});
            break;
        case SDL_WINDOWEVENT_LEAVE:
            queue.push_back(OS_Message{e});
            break;
        default:
            break;
        }
        break;
    case SDL_DROPBEGIN:
        // Paths are gathered between begin and complete, so a drop of several files arrives as one
        // call.
        m_drops.clear();
        break;
    case SDL_DROPFILE:
        if (e.drop.file)
            m_drops.emplace_back(e.drop.file);
        FreeDropText(e);
        break;
    case SDL_DROPTEXT:
        FreeDropText(e);
        break;
    case SDL_DROPCOMPLETE: {
        std::vector<std::string> paths;
        // m_drops is emptied before the handler runs, so the paths cannot be delivered twice.
        // Sorting makes their order independent of the one SDL reports.
        paths.swap(m_drops);
        std::sort(paths.begin(), paths.end());
        if (!paths.empty()) {
            OnDropFiles(paths, GetCursorPosition());
            // The drop handler may have destroyed the window.
            if (window)
                SDL_RaiseWindow(window);
        }
        break;
    }
    default:
        if (OS_IsInputEvent(e))
            queue.push_back(OS_Message{e});
        break;
    }
}

void OS_Window::DispatchQueuedMessages()
{
    // A handler may destroy the window: what is left is not dispatched.
    while (window && !queue.empty()) {
        // Copied and removed before the call: a handler that destroys the window clears the queue,
        // and a reference into it would dangle.
        SDL_Event e = queue.front().event;
        queue.pop_front();
        DispatchQueuedMessage(e);
    }
}

void OS_Window::DispatchQueuedMessage(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Keysym& k = e.key.keysym;
        // For the caps key itself the event decides, since the keyboard state may have moved on
        // while the event was queued.
        bool caps = k.scancode == SDL_SCANCODE_CAPSLOCK ? e.type == SDL_KEYDOWN : CapsKeyHeld();
        keyEvent = OS_KeyEvent{OS_ModifiersFromSDL(k.mod, caps), 0, 0, 0};
        int code = OS_KeyCodeFromSDL(k.sym);
        // The press of Alt itself counts as made with Alt, whether or not SDL's modifiers show it
        // yet.
        bool altKey = (keyEvent.modifiers & OS_MOD_ALT) || code == OS_KEY_ALT;
        if (e.type == SDL_KEYDOWN) {
            if (altKey) {
                // With Alt held a key press is a system key: only the
                // modifiers are reported.
                OnKeyDown(keyEvent);
                return;
            }
            if (code == OS_KEY_NONE)
                return;
            keyEvent.keyCode = code;
            keyEvent.repeat = e.key.repeat ? 1 : 0;
            // Auto-repeat sends further presses of a held key; it is listed once, so that it gets
            // one release.
            if (std::find(m_heldKeys.begin(), m_heldKeys.end(), code) == m_heldKeys.end())
                m_heldKeys.push_back(code);
            OnKeyDown(keyEvent);
        } else {
            // Every release is reported, Alt's own and those made while it is
            // held too, so that no key stays down for the handlers.
            if (code == OS_KEY_NONE)
                return;
            keyEvent.keyCode = code;
            // Taken off the list before the handler runs, so that ReleaseHeldKeys does not report
            // it a second time.
            m_heldKeys.erase(std::remove(m_heldKeys.begin(), m_heldKeys.end(), code), m_heldKeys.end());
            OnKeyUp(keyEvent);
        }
        return;
    }
    case SDL_TEXTINPUT: {
        int mods = CurrentModifiers();
        // What plain left Alt types is a system character; right Alt (AltGr)
        // or Alt with Ctrl types text.
        const SDL_Keymod sdlMods = SDL_GetModState();
        if ((sdlMods & KMOD_LALT) && !(sdlMods & (KMOD_RALT | KMOD_CTRL | KMOD_MODE)))
            return;
        // Text comes as one call per UTF-16 unit with a key code of 0, so a character beyond 16
        // bits makes two calls.
        for (uint16_t unit : Utf16Units(e.text.text)) {
            keyEvent = OS_KeyEvent{mods, 0, unit, 0};
            OnKeyDown(keyEvent);
        }
        return;
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        HandleMouseMessage(e);
        return;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                ReleaseHeldKeys();
            mouse.SetPosition(GetCursorPosition());
            mouse.modifiers = keyEvent.modifiers;
            // All three are cleared first, so that each release handler sees no button held. The
            // handlers run whether or not a button was down, so they must put up with a release
            // that had no press.
            for (int b = 0; b < 3; ++b)
                mouse.buttonDown[b] = 0;
            OnLeftButtonUp(mouse);
            OnRightButtonUp(mouse);
            OnMiddleButtonUp(mouse);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                OnDeactivate();
            } else {
                // The click that brought the focus is still to come as a mouse message, and
                // HandleMouseMessage drops it.
                if (e.window.data1 == 2)
                    swallowNextMouseMessage = true;
                OnActivate();
            }
            return;
        case SDL_WINDOWEVENT_LEAVE:
            // A leave is reported only after a move, or Show, has found the pointer inside, so it
            // does not come twice in a row.
            if (mouse.tracking) {
                mouse.tracking = false;
                OnMouseLeave(mouse);
            }
            return;
        default:
            return;
        }
    default:
        return;
    }
}

void OS_Window::ReleaseHeldKeys()
{
    // The releases of keys held while the focus goes elsewhere never come.
    std::vector<int> held;
    // The list is moved out first, so a handler that changes m_heldKeys does not disturb the loop.
    held.swap(m_heldKeys);
    for (int code : held) {
        keyEvent = OS_KeyEvent{0, code, 0, 0};
        OnKeyUp(keyEvent);
        // A handler may destroy the window, and the remaining keys then have no one to be reported
        // to.
        if (!window)
            return;
    }
}

void OS_Window::CallButtonDown(int button)
{
    // An index other than 0 or 1 counts as the middle button; callers pass 0 to 2.
    if (button == 0)
        OnLeftButtonDown(mouse);
    else if (button == 1)
        OnRightButtonDown(mouse);
    else
        OnMiddleButtonDown(mouse);
}

void OS_Window::CallButtonUp(int button)
{
    if (button == 0)
        OnLeftButtonUp(mouse);
    else if (button == 1)
        OnRightButtonUp(mouse);
    else
        OnMiddleButtonUp(mouse);
}

void OS_Window::CallDrag(int button)
{
    if (button == 0)
        OnLeftDrag(mouse);
    else if (button == 1)
        OnRightDrag(mouse);
    else
        OnMiddleDrag(mouse);
}

void OS_Window::ReleaseButton(int button)
{
    // A release without a press, such as one whose press was swallowed, reaches no handler. The
    // state changes before the call, so the handler sees the button up.
    if (mouse.buttonDown[button]) {
        mouse.buttonDown[button] = 0;
        CallButtonUp(button);
    }
}

void OS_Window::UpdateCapture()
{
    bool anyDown = mouse.buttonDown[0] || mouse.buttonDown[1] || mouse.buttonDown[2];
    // The capture lasts until the last held button is up.
    if (!anyDown && m_captured) {
        SDL_CaptureMouse(SDL_FALSE);
        m_captured = false;
    }
}

bool OS_Window::HandleMouseMessage(const SDL_Event& e)
{
    // Drops one message, whichever kind it is, before it can touch the position, the time or the
    // buttons.
    if (swallowNextMouseMessage) {
        swallowNextMouseMessage = false;
        return false;
    }
    int button = -1;
    float px = 0, py = 0;
    switch (e.type) {
    case SDL_MOUSEMOTION:
        px = float(e.motion.x), py = float(e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        button = ButtonIndex(e.button.button);
        if (button < 0)
            return false; // extra buttons are not used
        px = float(e.button.x), py = float(e.button.y);
        break;
    case SDL_MOUSEWHEEL:
        px = float(e.wheel.mouseX), py = float(e.wheel.mouseY);
        break;
    default:
        return false;
    }
    // Positions and times come with the event: the pointer may have moved
    // on since, and the event may have waited while a frame was drawn.
    mouse.time = OS_EventTime(e);
    mouse.SetPosition(PointFromPixel(px, py));
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    m_pointerOnScreen[0] = wx + int(px);
    m_pointerOnScreen[1] = wy + int(py);
    mouse.modifiers = CurrentModifiers();

    switch (e.type) {
    case SDL_MOUSEMOTION: {
        LRV_Vec<2, float> d = mouse.position - mouse.previousPosition;
        // A move to the known position, such as the one that follows Show, is not passed on.
        if (d.x() == 0 && d.y() == 0)
            return true;
        if (m_captured) {
            // A held button turns the move into a drag, provided the event itself says the button
            // was down. Otherwise it is a plain move, so a missed release does not go on dragging.
            for (int b = 0; b < 3; ++b) {
                if (mouse.buttonDown[b]) {
                    if (e.motion.state & kButtonMasks[b])
                        CallDrag(b);
                    else
                        OnMouseMove(mouse);
                    return true;
                }
            }
            OnMouseMove(mouse);
            return true;
        }
        if (!mouse.tracking)
            mouse.tracking = true;
        OnMouseMove(mouse);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (!m_captured) {
            // Captured, the mouse still reports to this window when a drag leaves it.
            SDL_CaptureMouse(SDL_TRUE);
            m_captured = true;
        }
        // A new press ends the one before it, release handler included, so at most one button is
        // down and a drag has one owner.
        for (int b = 0; b < 3; ++b)
            if (b != button)
                ReleaseButton(b);
        if (mouse.PressButton(button))
            CallButtonDown(button);
        return true;
    case SDL_MOUSEBUTTONUP:
        // The button is cleared first, since UpdateCapture looks at what is still down.
        ReleaseButton(button);
        UpdateCapture();
        return true;
    case SDL_MOUSEWHEEL: {
        float notches = e.wheel.preciseY;
        // With natural scrolling SDL reports the reverse direction; this undoes it.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        // A notch is 120 units; whole notches only, part of a notch adds nothing.
        long units = std::lround(double(notches) * 120.0);
        mouse.previousWheel = mouse.wheel;
        // Integer division drops the rest: 1.5 notches are 180 units and add 1, half a notch is 60
        // and adds 0. The handler is called in both cases.
        mouse.wheel += float(units / 120);
        OnMouseWheel(mouse);
        return true;
    }
    default:
        return false;
    }
}
