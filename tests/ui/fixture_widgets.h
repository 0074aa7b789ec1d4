#pragma once

// A test view that writes down what reaches it, and a loader set-up that
// knows it besides every toolkit widget.

#include <string>
#include <vector>

#include "base/text.h"
#include "ui/group.h"
#include "ui/loader.h"
#include "ui/widget_types.h"

// Writes down the handler calls that reach it as "<name>:<what>". Takes key
// focus when its "focus" attribute is 1; consumes what its "eat" attribute
// lists (words: down, up, drag, move, key).
class RecordingView : public UI_Group {
public:
    explicit RecordingView(std::vector<std::string>* log_ = nullptr) : log(log_) {}

    bool Eats(const char* word) const
    {
        return GetDictValue(attributes, "eat").find(word) != std::string::npos;
    }
    bool Note(const char* what, const char* eatWord = nullptr)
    {
        if (log)
            log->push_back(name + ":" + what);
        return eatWord && Eats(eatWord);
    }
    void OnInit() override { Note("init"); }
    void OnGLInit() override { Note("glinit"); }
    void OnTick(double, double) override { Note("tick"); }
    bool OnMouseEnter(const OS_MouseState&) override { return Note("enter"); }
    bool OnMouseLeave(const OS_MouseState&) override { return Note("leave"); }
    bool OnMouseMove(const OS_MouseState&) override { return Note("move", "move"); }
    bool OnLeftDown(const OS_MouseState&) override { return Note("ldown", "down"); }
    bool OnLeftDrag(const OS_MouseState&) override { return Note("ldrag", "drag"); }
    bool OnLeftUp(const OS_MouseState&) override { return Note("lup", "up"); }
    bool OnKeyDown(const OS_KeyEvent& k) override
    {
        lastKey = k.keyCode;
        return Note("keydown", "key");
    }
    bool AcceptsKeyFocus() override { return GetDictValue(attributes, "focus") == "1"; }
    void OnKeyFocusGained() override { Note("focus+"); }
    void OnKeyFocusLost() override { Note("focus-"); }

    std::vector<std::string>* log;
    int lastKey = 0;
};

// The toolkit's widgets and "rec", every recording view writing to one log.
inline void RegisterFixtureWidgets(UI_Loader& loader, std::vector<std::string>* log)
{
    UI_RegisterWidgetTypes(loader);
    loader.RegisterWidgetType("rec", UI_WidgetType{[log]() -> UI_Object* { return new RecordingView(log); }, {}});
}
