#pragma once

// The set-up of the widget tests that need no GL: a window without an
// operating-system window (created, so the Init event reaches new roots), a
// settings content that notes the events bubbling up to it, the command lines
// the widgets run, a loader that knows
// every toolkit widget, and the mouse and clock driven by hand. Positions
// are root points (y up).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixture_widgets.h"
#include "ui/window.h"

// A content that writes down every event that bubbles past the root, ticks
// and paints aside: its class name, and ":" and its kind for kinds above 0
// ("UI_ValueChangedEvent", "UI_MouseEvent:10").
class BubbleContent : public UI_Content {
public:
    void SendUp(UI_Event* e) override
    {
        if (e->kind == UI_EventKind::Tick || e->kind == UI_EventKind::Paint)
            return;
        std::string name = e->GetClassInfo()->name;
        if (e->kind != 0) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 at -O3 takes the text put before the moved string for a copy of
// more than 2^63 bytes that may overlap: a false positive of its -Wrestrict
// on "text" + std::string.
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
            name += ":" + std::to_string(e->kind);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        }
        bubbled.push_back(name);
    }
    std::vector<std::string> bubbled;
};

class WidgetTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.content = &content;
        window.onRunCommand = [this](const std::string& line) {
            lines.push_back(line);
            return true;
        };
        window.OnCreate();
        RegisterFixtureWidgets(loader, &log);
    }
    void TearDown() override
    {
        window.SetRoot(nullptr);
        const double t[2] = {0, 0};
        window.OnTick(t); // frees the retired root while the content lives
        window.content = nullptr;
    }

    // Builds layout text, installs it as the root and lays it out.
    UI_View* Load(const std::string& text)
    {
        std::shared_ptr<UI_View> root = loader.LoadText(&window, "test.ui", text.c_str());
        EXPECT_TRUE(root);
        window.SetRoot(root);
        window.LayoutRoot();
        return root.get();
    }
    template <typename T = UI_View>
    T* Get(const char* name)
    {
        UI_View* v = UI_View::FindView(window.GetRoot(), name, &UI_View::classInfo);
        EXPECT_NE(v, nullptr) << name;
        return dynamic_cast<T*>(v);
    }
    // Takes the command lines run so far.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    OS_MouseState& At(float x, float y)
    {
        window.mouse.SetPosition(LRV_Vec2f(x, y));
        return window.mouse;
    }
    void Move(float x, float y) { window.OnMouseMove(At(x, y)); }
    void Press(float x, float y, int modifiers = 0, int button = 0)
    {
        At(x, y).modifiers = modifiers;
        window.mouse.PressButton(button, now);
        if (button == 0)
            window.OnLeftButtonDown(window.mouse);
        else if (button == 1)
            window.OnRightButtonDown(window.mouse);
        else
            window.OnMiddleButtonDown(window.mouse);
    }
    void Drag(float x, float y)
    {
        At(x, y);
        window.OnLeftDrag(window.mouse);
    }
    void Release(float x, float y, int button = 0)
    {
        At(x, y).buttonDown[button] = 0;
        if (button == 0)
            window.OnLeftButtonUp(window.mouse);
        else if (button == 1)
            window.OnRightButtonUp(window.mouse);
        else
            window.OnMiddleButtonUp(window.mouse);
    }
    void Click(float x, float y, int modifiers = 0)
    {
        Press(x, y, modifiers);
        Release(x, y);
    }
    void Wheel(float x, float y, float notches)
    {
        At(x, y);
        window.mouse.previousWheel = window.mouse.wheel;
        window.mouse.wheel += notches;
        window.OnMouseWheel(window.mouse);
    }
    void Key(int code, int modifiers = 0, int repeat = 0)
    {
        OS_KeyEvent k;
        k.keyCode = code;
        k.modifiers = modifiers;
        k.repeat = uint8_t(repeat);
        window.OnKeyDown(k);
    }
    void Tick(double step)
    {
        const double t[2] = {now + step, now};
        now += step;
        window.OnTick(t);
    }

    std::vector<std::string> lines;
    std::vector<std::string> log;
    BubbleContent content;
    UI_OrvWindow window;
    UI_Loader loader;
    double now = 100;
};
