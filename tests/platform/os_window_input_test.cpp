/*
 * Drives OS_Window through SDL events and checks which handlers run, in which order and with what
 * record. An event goes from SDL's queue through OS_PumpMessages into the window's own queue, and
 * DispatchQueuedMessages then calls the handlers, which RecordingWindow writes into calls. Resize,
 * close and file drops skip the second stage and are handled during the pump. Tests that check
 * only handlers use Run for both stages, while those about timing call the stages one by one.
 * SDL's modifier state is global, so tests that change it put it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "recording_window.h"

namespace {

// An input-only window (no rendering context), hidden, with a client area of
// 64 x 64 pixels. Events are pushed into SDL's queue as the system would
// deliver them, pumped, then dispatched as the main loop does.
class WindowInput : public testing::Test {
protected:
    void SetUp() override
    {
        // Create makes the client area one pixel larger than asked each way, so 63 gives the 64
        // pixels the position tests count on. A fatal failure here keeps the test body from
        // running.
        ASSERT_TRUE(w.Create("test", 63, 63, "input test", nullptr));
        SDL_SetModState(KMOD_NONE);
        // Creating a window makes events of its own; they are handled and forgotten here so that
        // each test starts with an empty list.
        Drain();
    }
    // Unlike Run, this also clears calls, so whatever was waiting leaves no trace in the record.
    void Drain()
    {
        OS_PumpMessages();
        w.DispatchQueuedMessages();
        w.calls.clear();
    }
    Uint32 Id() { return SDL_GetWindowID(w.window); }
    // SDL_PushEvent returns 1 only when the event was queued, 0 when a filter dropped it. The
    // assertion ends just this helper, not the calling test.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    void Run()
    {
        OS_PumpMessages();
        w.DispatchQueuedMessages();
    }

    // Builds a key event as SDL would. The modifiers travel in the event itself, so mod must be
    // given for each press and release; the state from SDL_SetModState is not copied in.
    void Key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = Id();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        e.key.keysym.mod = mod;
        Push(e);
    }
    void Text(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = Id();
        // The event is zeroed and one byte is left over, so the text stays terminated; anything
        // longer than the SDL buffer is cut.
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        Push(e);
    }
    void Move(int x, int y, Uint32 buttons = 0)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = Id();
        e.motion.x = x;
        e.motion.y = y;
        // The buttons held travel with the motion event, and this mask decides between a drag and
        // a plain move.
        e.motion.state = buttons;
        Push(e);
    }
    void Button(Uint32 type, Uint8 button, int x = 10, int y = 10)
    {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = Id();
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    void Wheel(float notches, bool flipped = false)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = Id();
        // The fraction goes into preciseY, while y drops it: 0.5 becomes 0.
        e.wheel.preciseY = notches;
        e.wheel.y = int(notches);
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = 10;
        e.wheel.mouseY = 10;
        Push(e);
    }
    void WindowEvent(Uint8 kind, int data1 = 0, int data2 = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = Id();
        e.window.event = kind;
        e.window.data1 = data1;
        e.window.data2 = data2;
        Push(e);
    }

    RecordingWindow w;
};

} // namespace

TEST(KeyMap, SdlKeysMapToKeyCodes)
{
    // Codes are spelled as plain numbers where the table itself is under test, so a shifted entry
    // shows. Left and right modifiers share a code, as do Return and keypad Enter (72); 0 means
    // the key is not used and reaches no handler.
    struct Case {
        SDL_Keycode key;
        int code;
    } cases[] = {
        {SDLK_a, OS_KEY_A},           {SDLK_z, 32},
        {SDLK_0, 33},                 {SDLK_9, 42},
        {SDLK_KP_0, 43},              {SDLK_KP_1, 44},
        {SDLK_KP_9, 52},              {SDLK_KP_MULTIPLY, 53},
        {SDLK_KP_PLUS, 54},           {SDLK_KP_MINUS, 56},
        {SDLK_KP_PERIOD, 57},         {SDLK_KP_DIVIDE, 58},
        {SDLK_F1, 59},                {SDLK_F12, 70},
        {SDLK_ESCAPE, 71},            {SDLK_RETURN, 72},
        {SDLK_KP_ENTER, 72},          {SDLK_SPACE, 73},
        {SDLK_BACKSPACE, 74},         {SDLK_DELETE, 75},
        {SDLK_MINUS, 76},             {SDLK_EQUALS, 77},
        {SDLK_COMMA, 78},             {SDLK_PERIOD, 79},
        {SDLK_BACKQUOTE, 80},         {SDLK_LEFT, 81},
        {SDLK_RIGHT, 82},             {SDLK_DOWN, 83},
        {SDLK_UP, 84},                {SDLK_PAGEDOWN, 85},
        {SDLK_PAGEUP, 86},            {SDLK_HOME, 87},
        {SDLK_END, 88},               {SDLK_LCTRL, OS_KEY_CTRL},
        {SDLK_RCTRL, OS_KEY_CTRL},    {SDLK_LALT, OS_KEY_ALT},
        {SDLK_LSHIFT, OS_KEY_SHIFT},  {SDLK_RSHIFT, OS_KEY_SHIFT},
        {SDLK_CAPSLOCK, OS_KEY_CAPS}, {SDLK_TAB, OS_KEY_TAB},
        // Keys the program does not use.
        {SDLK_INSERT, 0},             {SDLK_LGUI, 0},
        {SDLK_F13, 0},                {SDLK_PRINTSCREEN, 0},
        {SDLK_SEMICOLON, 0},          {SDLK_UNKNOWN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OS_KeyCodeFromSDL(c.key), c.code) << SDL_GetKeyName(c.key);
}

TEST(KeyMap, ModifierBits)
{
    EXPECT_EQ(OS_ModifiersFromSDL(KMOD_NONE, false), 0);
    EXPECT_EQ(OS_ModifiersFromSDL(KMOD_LCTRL, false), OS_MOD_CTRL);
    // Either side's key sets the same bit, so the three together give 0xE.
    EXPECT_EQ(OS_ModifiersFromSDL(KMOD_RCTRL | KMOD_LALT | KMOD_RSHIFT, false), 0x2 | 0x4 | 0x8);
    // Caps counts while the key is held, not by the lock state.
    EXPECT_EQ(OS_ModifiersFromSDL(KMOD_CAPS, false), 0);
    // The caps bit comes from the second argument alone, which says whether the key is down.
    EXPECT_EQ(OS_ModifiersFromSDL(KMOD_NONE, true), 0x20);
    EXPECT_EQ(OS_ModifiersFromSDL(KMOD_GUI | KMOD_NUM, false), 0);
}

TEST_F(WindowInput, KeysAreQueuedAndDispatchedInOrder)
{
    Key(SDL_KEYDOWN, SDLK_s, KMOD_LCTRL);
    Key(SDL_KEYDOWN, SDLK_s, KMOD_LCTRL, 1);
    Key(SDL_KEYUP, SDLK_s, KMOD_LCTRL);
    // It still takes a place in the window's queue, hence five queued messages but four calls: the
    // key is dropped at dispatch, not in the pump.
    Key(SDL_KEYDOWN, SDLK_INSERT); // unused: no handler
    Key(SDL_KEYDOWN, SDLK_F12, KMOD_LSHIFT);
    OS_PumpMessages();
    EXPECT_TRUE(w.calls.empty()); // nothing before the main loop dispatches
    EXPECT_EQ(w.queue.size(), 5u);
    w.DispatchQueuedMessages();
    EXPECT_TRUE(w.queue.empty());
    ASSERT_EQ(w.Names(), (std::vector<std::string>{"keydown", "keydown", "keyup", "keydown"}));
    struct Want {
        // The character stays 0 for key events, even for a letter; typed characters come
        // separately through text events.
        int modifiers, keyCode, character, repeat;
    } want[] = {{0x2, OS_KEY_S, 0, 0}, {0x2, OS_KEY_S, 0, 1}, {0x2, OS_KEY_S, 0, 0}, {0x8, OS_KEY_F12, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        const OS_KeyEvent& k = w.calls[size_t(i)].key;
        EXPECT_EQ(k.modifiers, want[i].modifiers) << i;
        EXPECT_EQ(k.keyCode, want[i].keyCode) << i;
        EXPECT_EQ(k.character, want[i].character) << i;
        EXPECT_EQ(k.repeat, want[i].repeat) << i;
    }
}

// Input waits while it is in SDL's queue (not pumped) and while it is in
// the window's (pumped, not dispatched); moves count only with a button held.
TEST_F(WindowInput, InputWaitsUntilItIsDispatched)
{
    // Refusing the close keeps the window alive for the checks that follow the close event.
    w.allowClose = false;
    EXPECT_FALSE(w.InputWaiting());
    const std::vector<std::function<void()>> inputs = {
        [&] { Key(SDL_KEYDOWN, SDLK_F12); },
        [&] { Text("a"); },
        [&] { Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT); },
        [&] { Wheel(1); },
        [&] { Move(20, 20, SDL_BUTTON_LMASK); },
        [&] { WindowEvent(SDL_WINDOWEVENT_CLOSE); },
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        inputs[i]();
        EXPECT_TRUE(w.InputWaiting());
        // Asked twice because the question must only peek: an event taken out of SDL's queue here
        // would be lost.
        EXPECT_TRUE(w.InputWaiting()) << "asking leaves it waiting";
        OS_PumpMessages();
        // Five of the inputs are now in the window's queue and still wait. The close was answered
        // during the pump, so its queue is empty and nothing waits; comparing with the queue
        // covers both.
        EXPECT_EQ(w.InputWaiting(), !w.queue.empty());
        Drain();
        EXPECT_FALSE(w.InputWaiting());
    }
    Move(30, 30);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    // Neither event counts as input, although both go through the same queues as the ones above.
    EXPECT_FALSE(w.InputWaiting()) << "a move without a button, a focus change";
    OS_PumpMessages();
    EXPECT_FALSE(w.InputWaiting());
    Drain();
}

TEST_F(WindowInput, AltPressesReportOnlyTheModifiersAndEveryReleaseArrives)
{
    Key(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT);
    Key(SDL_KEYDOWN, SDLK_x, KMOD_LALT);
    Key(SDL_KEYUP, SDLK_x, KMOD_LALT);
    Key(SDL_KEYUP, SDLK_LALT, KMOD_NONE);
    Run();
    ASSERT_EQ(w.Names(), (std::vector<std::string>{"keydown", "keydown", "keyup", "keyup"}));
    // With Alt held a press gives the modifier bit but key code 0, both for Alt itself and for X.
    // The releases below do carry their codes, so a handler tracking held keys can let go of them.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(w.calls[size_t(i)].key.modifiers, OS_MOD_ALT);
        EXPECT_EQ(w.calls[size_t(i)].key.keyCode, 0);
    }
    EXPECT_EQ(w.calls[2].key.modifiers, OS_MOD_ALT);
    EXPECT_EQ(w.calls[2].key.keyCode, OS_KEY_X);
    // The event for Alt's own release no longer has the Alt bit, so only the key code tells which
    // key came up.
    EXPECT_EQ(w.calls[3].key.modifiers, 0);
    EXPECT_EQ(w.calls[3].key.keyCode, OS_KEY_ALT);
}

TEST_F(WindowInput, KeysHeldWhenTheFocusGoesAreReleased)
{
    // W and Shift are still down when the focus goes; D is pressed and released before, so it must
    // not be released again.
    Key(SDL_KEYDOWN, SDLK_w);
    Key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT);
    Key(SDL_KEYDOWN, SDLK_w, KMOD_LSHIFT, 1); // a repeat is no second press
    Key(SDL_KEYDOWN, SDLK_d, KMOD_LSHIFT);
    Key(SDL_KEYUP, SDLK_d, KMOD_LSHIFT);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // A second loss with nothing held must send no more releases, only another deactivate.
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Run();
    std::vector<std::string> keys;
    // Only key releases and deactivations are kept, since the focus changes also make button and
    // activate calls that do not matter here.
    for (const auto& c : w.calls)
        if (c.name == "keyup" || c.name == "deactivate")
            keys.push_back(c.name == "keyup" ? std::string(c.name).append(" ").append(std::to_string(c.key.keyCode)) : c.name);
    // D comes from its real release. W and Shift follow in the order they were pressed, both
    // before deactivate, so the handler sees the keys up first.
    EXPECT_EQ(keys, (std::vector<std::string>{"keyup " + std::to_string(OS_KEY_D), "keyup " + std::to_string(OS_KEY_W),
                                              "keyup " + std::to_string(OS_KEY_SHIFT), "deactivate", "deactivate"}));
    const auto* up = w.Last("keyup");
    ASSERT_NE(up, nullptr);
    // The last made-up release is Shift's own, and by then no modifier may remain set.
    EXPECT_EQ(up->key.modifiers, 0);
}

TEST_F(WindowInput, TextTypedWithAltGrArrives)
{
    struct Case {
        Uint16 mods;
        bool arrives;
    } cases[] = {
        {KMOD_NONE, true},
        {KMOD_RALT, true},             // AltGr
        {KMOD_LALT | KMOD_LCTRL, true}, // Ctrl+Alt stands for AltGr
        {KMOD_LALT, false},            // plain left Alt: a system character
    };
    for (const Case& c : cases) {
        w.calls.clear();
        // Text events carry no modifiers, so the window has to ask SDL for the current state; it
        // must stay set until Run has dispatched the text.
        SDL_SetModState(SDL_Keymod(c.mods));
        // The three bytes decode as 2, 0x02 and 0x2C, joined in six-bit steps to 0x20AC.
        Text("\xE2\x82\xAC"); // the euro sign
        Run();
        EXPECT_EQ(w.calls.size(), c.arrives ? 1u : 0u) << c.mods;
        // The count check above does not stop the test, so this keeps the index off an empty list.
        if (c.arrives && !w.calls.empty()) {
            EXPECT_EQ(w.calls[0].key.character, 0x20AC) << c.mods;
        }
    }
    SDL_SetModState(KMOD_NONE);
}

TEST(WindowDestroy, QueuedInputStopsWithTheWindow)
{
    // A handler that closes the window on the first key.
    struct Closing : RecordingWindow {
        void OnKeyDown(const OS_KeyEvent& k) override
        {
            // Recorded before Destroy, so that keydown stands ahead of destroy in the list.
            RecordingWindow::OnKeyDown(k);
            Destroy();
        }
    } w;
    ASSERT_TRUE(w.Create("test", 63, 63, "destroy test", nullptr));
    const Uint32 id = SDL_GetWindowID(w.window);
    OS_PumpMessages();
    w.DispatchQueuedMessages();
    // Clears the calls left from creation, as the fixture's Drain does; this test needs its own
    // window class and so has no fixture.
    w.calls.clear();
    for (SDL_Keycode key : {SDLK_a, SDLK_b, SDLK_c}) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        // Handed straight to the window, which queues them without going through SDL or the pump.
        w.HandleMessage(e);
    }
    ASSERT_EQ(w.queue.size(), 3u);
    // The first key destroys the window in the middle of the dispatch. The loop must notice: B and
    // C are dropped, the queue ends empty and no handler runs after destroy.
    w.DispatchQueuedMessages();
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"keydown", "destroy"}));
    EXPECT_TRUE(w.queue.empty());
    EXPECT_EQ(w.window, nullptr);
}

TEST_F(WindowInput, TypedTextArrivesAsUtf16Units)
{
    Text("a\xC3\xA9\xF0\x9D\x84\x9E"); // a, e acute, G clef (two units)
    Run();
    ASSERT_EQ(w.Names(), (std::vector<std::string>(4, "keydown")));
    // The clef is U+1D11E, above 0xFFFF. Less 0x10000 it is 0xD11E, whose top ten bits give 0xD834
    // and low ten bits 0xDD1E. Each unit arrives as its own keydown with key code 0, so a handler
    // must join the pairs itself.
    const uint16_t units[] = {'a', 0xE9, 0xD834, 0xDD1E};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.calls[size_t(i)].key.character, units[i]);
        EXPECT_EQ(w.calls[size_t(i)].key.keyCode, 0);
    }
}

TEST_F(WindowInput, MousePositionsAreInPointsFromTheBottom)
{
    Move(0, 0); // the first position is no move
    Move(10, 20);
    Run();
    ASSERT_EQ(w.Names(), (std::vector<std::string>{"move"}));
    // Pixel (10, 20) of a 64 pixel high client area, y up, pixel centre.
    EXPECT_FLOAT_EQ(w.mouse.position.x(), 10.5f);
    // SDL counts rows from the top: 64 - 20 - 0.5 = 43.5.
    EXPECT_FLOAT_EQ(w.mouse.position.y(), 43.5f);
    EXPECT_TRUE(w.mouse.tracking);

    // A move to the same place calls no handler.
    w.calls.clear();
    Move(10, 20);
    Run();
    EXPECT_TRUE(w.calls.empty());

    // With scale 2 points are half the pixels.
    w.context->SetScale(2);
    Move(10, 20);
    Run();
    EXPECT_FLOAT_EQ(w.mouse.position.x(), 5.25f);
    EXPECT_FLOAT_EQ(w.mouse.position.y(), 21.75f);
    EXPECT_EQ(w.GetContentRect(), (LRV_Rect{0, 0, 32, 32}));
}

TEST_F(WindowInput, ButtonsCaptureDragAndRelease)
{
    // Mouse button events hold no modifiers, so Shift is read from SDL's global state.
    SDL_SetModState(KMOD_LSHIFT);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5);
    Move(8, 5, SDL_BUTTON_LMASK);
    Move(9, 5, 0); // the button is no longer down: a plain move
    // Right pressed while left is held: left comes up first.
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 9, 5);
    Move(12, 5, SDL_BUTTON_RMASK);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 12, 5); // already down: nothing
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 12, 5);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 12, 5); // not down: nothing
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 12, 5);  // unused button
    Run();
    // The second right press, the second right release and the X1 press leave no entry. Only one
    // button is held at a time, so the right press produces lup before rdown.
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"ldown", "ldrag", "move", "lup", "rdown", "rdrag", "rup"}));
    EXPECT_EQ(w.calls[0].mouse.modifiers, OS_MOD_SHIFT);
    EXPECT_EQ(w.calls[0].mouse.buttonDown[0], 1);
    // The drag distance is measured from the press: from x = 5 to x = 8 is 3.
    EXPECT_FLOAT_EQ(w.calls[1].mouse.dragDistance, 3.0f);
    // The left button must already be marked up when the right press handler runs, not just
    // afterwards.
    EXPECT_EQ(w.calls[4].mouse.buttonDown[0], 0);
    EXPECT_EQ(w.calls[4].mouse.buttonDown[1], 1);
    SDL_SetModState(KMOD_NONE);
}

TEST_F(WindowInput, DoubleClickThroughEvents)
{
    for (int i = 0; i < 3; ++i) {
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
        Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    }
    Run();
    std::vector<bool> doubles;
    for (const auto& c : w.calls)
        if (c.name == "ldown")
            doubles.push_back(c.mouse.doubleClick);
    // The second press pairs with the first; the third starts a new pair.
    EXPECT_EQ(doubles, (std::vector<bool>{false, true, false}));
}

// Tests the pairing rule directly on OS_MouseState with times passed in, so no real clock is
// involved. A press pairs with the one before when it is the same button, soon enough and near
// enough.
TEST(MouseState, DoubleClickRule)
{
    struct Case {
        const char* what;
        int second;
        double gap;
        float move;
        bool doubleClick;
    } cases[] = {
        {"quick, small move", 0, 0.25, 10, true},
        {"too slow", 0, 0.35, 0, false},
        {"moved too far", 0, 0.1, 25, false},
        {"other button", 1, 0.1, 0, false},
        {"just under the limits", 2, 0.29, 19.5f, true},
    };
    for (const Case& c : cases) {
        OS_MouseState m;
        m.SetPosition(LRV_Vec<2, float>(100, 100));
        // The first press uses the same button as the second except in the other-button row, where
        // button 0 goes first and 1 follows.
        ASSERT_TRUE(m.PressButton(c.second == 1 ? 0 : c.second, 10.0));
        EXPECT_FALSE(m.doubleClick);
        // Lets the buttons go by hand, because PressButton refuses a button that is still down.
        m.buttonDown[0] = m.buttonDown[2] = 0;
        m.SetPosition(LRV_Vec<2, float>(100 + c.move, 100));
        ASSERT_TRUE(m.PressButton(c.second, 10.0 + c.gap));
        EXPECT_EQ(m.doubleClick, c.doubleClick) << c.what;
        // After a double click the last button becomes -1, which matches no button, so a third
        // quick press cannot pair with the second. Otherwise this press becomes the first half of
        // a possible pair.
        EXPECT_EQ(m.lastPressedButton, c.doubleClick ? -1 : c.second) << c.what;
        // Every accepted press starts measuring again from where the pointer is, whether or not it
        // made a pair.
        EXPECT_EQ(m.moveSincePress, 0.0f);
        EXPECT_EQ(m.dragDistance, 0.0f);
        EXPECT_EQ(m.pressPosition, m.position);
    }
    OS_MouseState m;
    EXPECT_TRUE(m.PressButton(0, 1.0));
    // A refused press returns false: the button is already down, or its number is outside 0 to 2.
    EXPECT_FALSE(m.PressButton(0, 1.1)); // already down
    EXPECT_FALSE(m.PressButton(3, 1.1));
    EXPECT_FALSE(m.PressButton(-1, 1.1));
}

TEST_F(WindowInput, WheelCountsWholeNotches)
{
    struct Step {
        float notches;
        bool flipped;
        // Each event is cut to whole notches toward zero before it is added, and fractions are not
        // carried over: 0.5 adds 0, 1 adds 1, -2 gives -1, the flipped 1 counts as -1 and gives
        // -2, and -0.99 adds 0. Carrying fractions would give other totals.
        float wheel;
    } steps[] = {{0.5f, false, 0}, {1, false, 1}, {-2, false, -1}, {1, true, -2}, {-0.99f, false, -2}};
    for (const Step& s : steps)
        Wheel(s.notches, s.flipped);
    Run();
    // Events that add no whole notch still call the handler, so a handler has to compare wheel
    // with previousWheel to see a step.
    ASSERT_EQ(w.calls.size(), 5u);
    float previous = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.calls[size_t(i)].mouse.wheel, steps[i].wheel) << i;
        EXPECT_EQ(w.calls[size_t(i)].mouse.previousWheel, previous) << i;
        previous = steps[i].wheel;
    }
}

TEST_F(WindowInput, DroppedFilesComeSortedAtOnce)
{
    SDL_Event e{};
    e.drop.windowID = Id();
    e.type = SDL_DROPBEGIN;
    Push(e);
    for (const char* name : {"/data/b.vox", "/data/a.vox", "/data/B.vox", "/data/A b.vox"}) {
        e.type = SDL_DROPFILE;
        // SDL expects whoever receives a drop event to free the name with SDL_free, so it must
        // come from SDL's allocator and not be a literal.
        e.drop.file = SDL_strdup(name);
        Push(e);
    }
    e.type = SDL_DROPCOMPLETE;
    // The event struct is reused, so the last name's pointer is cleared rather than sent a second
    // time.
    e.drop.file = nullptr;
    Push(e);
    OS_PumpMessages(); // handled at once, not queued
    ASSERT_EQ(w.Names(), (std::vector<std::string>{"drop"}));
    // All names between begin and complete come in one call, sorted by byte value: capitals before
    // small letters, and "A b" before "B".
    EXPECT_EQ(w.calls[0].paths,
              (std::vector<std::string>{"/data/A b.vox", "/data/B.vox", "/data/a.vox", "/data/b.vox"}));
}

TEST_F(WindowInput, ActivationReleasesButtonsAndAClickActivationIsSwallowed)
{
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
    Run();
    w.calls.clear();

    // A focus change made by a click (as the pump marks it).
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = Id();
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    e.window.data1 = 2;
    w.DispatchQueuedMessage(e);
    // All three releases are sent although only the middle button was down, so a handler must
    // accept a release without a press.
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"lup", "rup", "mup", "activate"}));
    EXPECT_EQ(w.mouse.buttonDown[2], 0);
    EXPECT_TRUE(w.swallowNextMouseMessage);

    w.calls.clear();
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    Run();
    // The flag swallows the press. The release then finds no button down and calls nothing either.
    EXPECT_TRUE(w.calls.empty()); // the activating click is not handled

    w.calls.clear();
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Run();
    // Losing and gaining the focus each release the buttons first. No click came with this gain,
    // so the next mouse message is not swallowed.
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"lup", "rup", "mup", "deactivate", "lup", "rup", "mup", "activate"}));
    EXPECT_FALSE(w.swallowNextMouseMessage);
}

TEST_F(WindowInput, LeaveIsReportedOncePerVisit)
{
    // The pointer has not been seen inside yet, so this leave is ignored.
    WindowEvent(SDL_WINDOWEVENT_LEAVE);
    // The first position calls no move handler but starts tracking, which is what lets the later
    // leave count.
    Move(1, 1);
    Move(3, 3);
    WindowEvent(SDL_WINDOWEVENT_LEAVE);
    WindowEvent(SDL_WINDOWEVENT_LEAVE);
    Run();
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"move", "leave"}));
    EXPECT_FALSE(w.mouse.tracking);
}

TEST_F(WindowInput, ResizeIsHandledAtOnceInPoints)
{
    w.context->SetScale(2);
    WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    OS_PumpMessages();
    ASSERT_FALSE(w.calls.empty());
    EXPECT_EQ(w.calls[0].name, "resize");
    // The window is still 64 pixels wide, so the size comes from the event's data: 800 x 600
    // pixels at scale 2 are 400 x 300 points.
    EXPECT_EQ(w.calls[0].rect, (LRV_Rect{0, 0, 400, 300}));
}

TEST_F(WindowInput, TickRule)
{
    // tick[0] is the time of the last tick. Set 10 s ahead, the time elapsed is negative and no
    // tick can be due, however slow the machine.
    w.tick[0] = OS_GetTime() + 10; // not yet 0.015 s since the last tick
    w.UpdateTick();
    EXPECT_TRUE(w.calls.empty());
    double before = OS_GetTime();
    // 0.02 s is past the 0.015 s interval. The tick then moves the old time to tick[1] and stores
    // the current one in tick[0].
    w.tick[0] = before - 0.02;
    w.UpdateTick();
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"tick"}));
    EXPECT_DOUBLE_EQ(w.tick[1], before - 0.02);
    EXPECT_GE(w.tick[0], before);
}

TEST_F(WindowInput, CloseAsksTheOwnerAndQuitsOnDestroy)
{
    w.allowClose = false;
    // The owner refuses: OnCloseRequest is called during the pump, but the window stays and the
    // program goes on.
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(OS_PumpMessages());
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"close"}));
    EXPECT_NE(w.window, nullptr);

    w.calls.clear();
    w.allowClose = true;
    w.quitOnDestroy = true;
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    // Destroying the window posts the quit event while this pump is still running, so the pump
    // returns true once more. A main loop ends on the false that follows.
    EXPECT_TRUE(OS_PumpMessages()); // the quit event comes on the next pump
    EXPECT_EQ(w.Names(), (std::vector<std::string>{"close", "destroy"}));
    EXPECT_EQ(w.window, nullptr);
    EXPECT_FALSE(OS_PumpMessages());
}

TEST(Window, CreateWithoutContextKeepsThePlaceholder)
{
    RecordingWindow w;
    auto placeholder = w.context;
    ASSERT_TRUE(w.Create("test", 99, 49, "plain", nullptr));
    EXPECT_EQ(w.context, placeholder);
    int pw = 0, ph = 0;
    SDL_GetWindowSize(w.window, &pw, &ph);
    EXPECT_EQ(pw, 100); // one pixel more than asked for, each way
    EXPECT_EQ(ph, 50);
    // The window already exists, so a second Create returns false.
    EXPECT_FALSE(w.Create("test", 10, 10, "again", nullptr)); // one window per object

    // A context that cannot be bound stops the creation with an error.
    RecordingWindow v;
    testing::internal::CaptureStdout();
    // A plain IRenderContext stands for a context that cannot be bound. The failed Create must
    // leave no window behind, only the error on standard output.
    EXPECT_FALSE(v.Create("test", 10, 10, "no context", std::make_shared<IRenderContext>()));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error]"), std::string::npos) << out;
    EXPECT_EQ(v.window, nullptr);
}
