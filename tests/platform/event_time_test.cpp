// When input happened, against when it is handled: presses that wait through
// a slow frame are told apart by the times they carry. Input comes two ways,
// as the program meets it: posted to SDL's queue (as the end-to-end driver
// does), and made by the X server (XTest), which stamps each event when it
// happens while SDL takes it only when the program pumps.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/event_time.h"
#include "recording_window.h"

namespace {

void Pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// How the clicks of a row come: a click, then another after a gap; with
// handledBetween the first is handled before the gap (the second then waits
// through a frame of half a second), else both wait through it together.
struct ClickPair {
    const char* what;
    double gap;
    bool handledBetween;
    bool doubleClick;
};

const ClickPair kPairs[] = {
    {"0.1 s apart, the second handled half a second after the first", 0.1, true, true},
    {"0.4 s apart, both handled at once after a slow frame", 0.4, false, false},
};

// A shown window of 64 x 64 pixels that records its handler calls.
class EventTime : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(w.Create("test", 63, 63, "event time test", nullptr));
        w.Show();
        Handle();
        w.calls.clear();
    }
    void Handle()
    {
        OS_PumpMessages();
        w.DispatchQueuedMessages();
    }
    // Whether each left press handled so far was a double click.
    std::vector<bool> Doubles() const
    {
        std::vector<bool> out;
        for (const auto& c : w.calls)
            if (c.name == "ldown")
                out.push_back(c.mouse.doubleClick);
        return out;
    }
    // Runs the row with click() making one click (press and release).
    template <typename Click>
    void RunPair(const ClickPair& pair, Click click)
    {
        SCOPED_TRACE(pair.what);
        w.calls.clear();
        w.mouse.lastPressedButton = -1; // a new pair
        click();
        if (pair.handledBetween)
            Handle();
        Pause(pair.gap);
        click();
        Pause(0.5); // the frame drawn meanwhile
        Handle();
        EXPECT_EQ(Doubles(), (std::vector<bool>{false, pair.doubleClick}));
    }

    RecordingWindow w;
};

TEST_F(EventTime, PostedPressesCountByWhenTheyWerePosted)
{
    const auto post = [this](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(w.window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = e.button.y = 10;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    for (const ClickPair& pair : kPairs)
        RunPair(pair, [&] {
            post(SDL_MOUSEBUTTONDOWN);
            post(SDL_MOUSEBUTTONUP);
        });
}

TEST_F(EventTime, PressesFromTheXServerCountByWhenTheyHappened)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        GTEST_SKIP() << "the X server has no XTest extension";
    }
    // The pointer over the window's middle; what moving there brings (entry,
    // focus) is handled before the clicks.
    int x = 0, y = 0;
    SDL_GetWindowPosition(w.window, &x, &y);
    XTestFakeMotionEvent(display, DefaultScreen(display), x + 32, y + 32, CurrentTime);
    XSync(display, False);
    for (int i = 0; i < 20; ++i) {
        Pause(0.01);
        Handle();
    }
    const auto click = [display] {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    };
    for (const ClickPair& pair : kPairs)
        RunPair(pair, click);
    XCloseDisplay(display);
}

// A time comes with every event: one that waited is older than one handled
// at once; one that carries none (never posted) happened when handled.
TEST(EventTimes, AnEventIsAsOldAsItsTimestampSays)
{
    SDL_Event e{};
    const double before = OS_GetTime();
    EXPECT_GE(OS_EventTime(e), before);
    // Posted 0.4 s before the moment between t0 and t1 (to SDL's
    // millisecond).
    const double t0 = OS_GetTime();
    e.common.timestamp = SDL_GetTicks() - 400;
    const double at = OS_EventTime(e);
    const double t1 = OS_GetTime();
    EXPECT_GE(at, t0 - 0.4 - 0.002);
    EXPECT_LE(at, t1 - 0.4 + 0.002);
}

} // namespace
