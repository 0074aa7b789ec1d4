/*
 * Gives the window tests a concrete OS_Window whose handlers do nothing but log. Each handler goes
 * through Note, which appends a Call holding the handler's name and copies of the window's current
 * key and mouse state, and then overwrites the field that belongs to its argument. Tests read the
 * log through calls, Names and Last, and steer closing with the two flags.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/os_window.h"

// A window that writes down every handler call, with the input record it got.
class RecordingWindow : public OS_Window {
public:
    // Only the field matching the handler holds its argument; rect and paths stay empty elsewhere.
    struct Call {
        std::string name;
        OS_KeyEvent key;
        OS_MouseState mouse;
        LRV_Rect rect;
        std::vector<std::string> paths;
    };
    std::vector<Call> calls;
    // The answer OnCloseRequest gives; set it to false to keep the window open.
    bool allowClose = true;
    bool quitOnDestroy = false;

    std::vector<std::string> Names() const
    {
        std::vector<std::string> n;
        for (const Call& c : calls)
            n.push_back(c.name);
        return n;
    }
    // Searches from the newest call back and returns null if there is none. The pointer goes stale
    // once calls grows or is cleared.
    const Call* Last(const std::string& name) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }

    bool QuitOnDestroy() override { return quitOnDestroy; }
    // The comma records the request first and then returns the flag.
    bool OnCloseRequest() override { return Note("close"), allowClose; }
    void OnDestroy() override { Note("destroy"); }
    void OnResize(const LRV_Rect& r) override { Note("resize").rect = r; }
    void OnActivate() override { Note("activate"); }
    void OnDeactivate() override { Note("deactivate"); }
    void OnTick(const double[2]) override { Note("tick"); }
    void OnKeyDown(const OS_KeyEvent& k) override { Note("keydown").key = k; }
    void OnKeyUp(const OS_KeyEvent& k) override { Note("keyup").key = k; }
    void OnMouseMove(const OS_MouseState& m) override { Note("move").mouse = m; }
    void OnLeftButtonDown(const OS_MouseState& m) override { Note("ldown").mouse = m; }
    void OnLeftButtonUp(const OS_MouseState& m) override { Note("lup").mouse = m; }
    void OnLeftDrag(const OS_MouseState& m) override { Note("ldrag").mouse = m; }
    void OnRightButtonDown(const OS_MouseState& m) override { Note("rdown").mouse = m; }
    void OnRightButtonUp(const OS_MouseState& m) override { Note("rup").mouse = m; }
    void OnRightDrag(const OS_MouseState& m) override { Note("rdrag").mouse = m; }
    void OnMiddleButtonDown(const OS_MouseState& m) override { Note("mdown").mouse = m; }
    void OnMiddleButtonUp(const OS_MouseState& m) override { Note("mup").mouse = m; }
    void OnMiddleDrag(const OS_MouseState& m) override { Note("mdrag").mouse = m; }
    void OnMouseWheel(const OS_MouseState& m) override { Note("wheel").mouse = m; }
    void OnMouseLeave(const OS_MouseState& m) override { Note("leave").mouse = m; }
    void OnDropFiles(const std::vector<std::string>& p, const LRV_Vec<2, float>&) override { Note("drop").paths = p; }

private:
    // The reference is good only until the next call is recorded, since the vector may move; the
    // handlers use it at once.
    Call& Note(const char* name)
    {
        calls.push_back(Call{name, keyEvent, mouse, {}, {}});
        return calls.back();
    }
};
