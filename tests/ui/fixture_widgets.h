#pragma once

// The least widgets the toolkit tests need: a layer that owns a batch and
// turns it into one render command, a panel that paints a box and holds
// children, a label, and a view that writes down what reaches it. The real
// widgets (groups, layers, boxes, labels, ...) are built on the same core
// in the toolkit itself.

#include <string>
#include <vector>

#include "base/text.h"
#include "ui/batch.h"
#include "ui/loader.h"
#include "ui/rect.h"
#include "ui/render_command.h"
#include "ui/view.h"

// Children all laid out in the view's own frame; as large as the largest.
class TestPanel : public UI_View {
public:
    void SetAttributes(const LRV_Dict& attributes) override
    {
        UI_View::SetAttributes(attributes);
        box.Read(this->attributes);
    }
    void Measure() override
    {
        content = LRV_Vec2f();
        for (const auto& c : children) {
            c->Measure();
            const LRV_Vec2f s = c->GetLayoutSize();
            content = LRV_Vec2f(std::max(content.x(), s.x()), std::max(content.y(), s.y()));
        }
    }
    LRV_Vec2f GetMinSize() override
    {
        if (hidden)
            return LRV_Vec2f();
        return LRV_Vec2f(std::max(minSize.x(), content.x()), std::max(minSize.y(), content.y()));
    }
    void Layout(const LRV_Rect& rect) override
    {
        UI_View::Layout(rect);
        if (hidden)
            return;
        for (const auto& c : children)
            c->Layout(frame);
    }
    void Draw(UI_Batch& batch, const LRV_Rect& clipRect) override
    {
        if (hidden)
            return;
        const LRV_Rect inner = UI_IntersectRect(clipRect, frame);
        if (UI_RectIsEmpty(inner))
            return;
        batch.DrawBox(box, frame);
        for (const auto& c : children)
            if (!c->hidden)
                c->Draw(batch, inner);
    }

    UI_BoxStyle box;
    LRV_Vec2f content;
};

// A panel that draws itself and its children into its own batch, handed to
// the frame as one render command.
class TestLayer : public TestPanel {
public:
    void CollectRenderCommands(UI_RenderCommandList& list, const LRV_Rect& clipRect) override
    {
        if (hidden)
            return;
        const LRV_Rect outer = UI_IntersectRect(clipRect, frame);
        if (UI_RectIsEmpty(outer))
            return;
        batch.Clear();
        TestPanel::Draw(batch, outer);
        if (!batch.IsEmpty())
            list.AddBatch(outer, &batch);
    }
    void Draw(UI_Batch&, const LRV_Rect&) override {}
    bool IsPopup() override { return GetDictValue(attributes, "temp") == "1"; }
    void OnPopupFocusLost() override
    {
        if (IsPopup())
            SetHidden(true);
    }

    UI_Batch batch;
};

class TestLabel : public UI_View {
public:
    void SetAttributes(const LRV_Dict& attributes) override
    {
        UI_View::SetAttributes(attributes);
        std::string t;
        if (TryGetDictValue(attributes, "text", &t) || TryGetDictValue(attributes, "value", &t))
            text = t;
        box.Read(attributes);
        style.Read(attributes);
    }
    void Draw(UI_Batch& batch, const LRV_Rect&) override
    {
        batch.DrawBox(box, frame);
        batch.DrawText(style, frame, text, 0, -1, true);
    }

    std::string text;
    UI_BoxStyle box;
    UI_TextStyle style;
};

// Writes down the handler calls that reach it as "<name>:<what>". Takes key
// focus when its "focus" attribute is 1; consumes what its "eat" attribute
// lists (words: down, up, drag, move, key).
class RecordingView : public TestPanel {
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

// A loader that knows the fixture widgets, with every recording view
// writing to one log.
inline void RegisterFixtureWidgets(UI_Loader& loader, std::vector<std::string>* log)
{
    loader.RegisterWidgetType("panel", UI_WidgetType{UI_CreateObject<TestPanel>, {}});
    loader.RegisterWidgetType("layer", UI_WidgetType{UI_CreateObject<TestLayer>, {}});
    loader.RegisterWidgetType("label", UI_WidgetType{UI_CreateObject<TestLabel>, {}});
    loader.RegisterWidgetType("rec", UI_WidgetType{[log]() -> UI_Object* { return new RecordingView(log); }, {}});
}
