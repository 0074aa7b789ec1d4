#pragma once

// The toolkit's one-line text editor (layout word "textField"): the command
// bar, the number fields of the colour editor, the entries next to drag
// handles. It edits a UI_TextEditBuffer with mouse and keyboard, draws the
// text with a caret and a selection, and commits: the text is published as
// its "value" (through a binding when there is one), a UI_ValueChangedEvent
// goes up and the "onEnter" command runs with the raw text.
//
// Attribute words (after UI_View's, in this order): "format" (see
// text_format.h), "text", "value" (through the in-format), "default" (the
// placeholder shown while empty and unfocused), "textFont", "textSize",
// "textAlign" (1 left with scrolling, 2 centred, 3 right), "border",
// "ascii" (typed units above 126 refused), "quote" (the "onEnter" argument
// goes in a long block), "clear" (empty after each commit), "once" (Enter
// and Escape give the focus back to the window's default focus view, so the
// keys reach the editor again; on unless '0'), "enter" (losing the focus
// commits a changed text), "history" (up to 20 committed texts on
// Up and Down), "bgColor", "textColor", "textColor-s" (while focused),
// "corner", "radius", "maxLength", "notice" (a refusal shown in place of the
// placeholder as ShowNotice shows it; a "default" set meanwhile waits behind
// it), "noticeLines" (the most lines a notice takes, 4 by default). Read at
// commit: "onEnter".
//
// A notice shows whole: it wraps onto as many lines as the field's width
// needs, and the field asks for the height of those lines (its minimum size
// grows, so the box it stands in grows while the notice shows and shrinks
// back after). One longer than "noticeLines" lines ends its last line with
// an ellipsis and the words "click for the whole text": a press on the field
// that makes it go shows the whole text in a message box.

#include <string>
#include <vector>

#include "base/vec.h"
#include "ui/text_edit_buffer.h"
#include "ui/styles.h"
#include "ui/text_format.h"
#include "ui/view.h"

struct UI_TextHistory {
    std::vector<std::string> entries;
    int max = 1;
    int index = 0;
    bool enabled = false;

    // The entry at index, or "" when index is out of range.
    std::string Current() const;
    // Appends a committed text (blanks trimmed; empty ones skipped); an equal
    // entry moves to the end, the oldest goes when max is reached.
    void Add(const std::string& text);
};

// What a notice says, and so its colour: a refusal or failure, a warning
// (done, but not quite as asked), a plain result, or a neutral word (what a
// step the user cancelled left as it was).
enum class UI_NoticeKind { Refusal, Warning, Result, Neutral };

// What a text field draws while it is empty and unfocused: the lines (one for
// the placeholder; a notice's wrapped lines, each keeping the blank it broke
// at), the style they are drawn in, and whether the notice was cut to fit
// (its last line then ends with an ellipsis and a hint to click).
struct UI_FieldLines {
    std::vector<std::u16string> lines;
    UI_TextStyle style;
    bool cut = false;
};

class UI_TextField : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    UI_TextField();

    void SetAttributes(const LRV_Dict& attributes) override;
    void OnTick(double now, double previous) override;
    bool OnMouseEnter(const OS_MouseState& m) override;
    bool OnMouseLeave(const OS_MouseState& m) override;
    bool OnLeftDown(const OS_MouseState& m) override;
    bool OnLeftDrag(const OS_MouseState& m) override;
    bool OnLeftUp(const OS_MouseState& m) override;
    bool OnKeyDown(const OS_KeyEvent& key) override;
    void Layout(const LRV_Rect& parentRect) override;
    // The set minimum; while a notice of more than one line shows, tall
    // enough for its lines.
    LRV_Vec2f GetMinSize() override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;
    bool AcceptsKeyFocus() override { return true; }
    void OnKeyFocusLost() override;

    // Shows a message in place of the placeholder until the user's next
    // action in the window (a key, a button pressed, files dropped: the
    // window's userActions moves on), however long that takes: a notice is
    // not gone before it could be seen. It replaces any notice before it.
    void ShowNotice(const std::string& text, UI_NoticeKind kind);
    void ClearNotice();
    // The notice as it shows now (empty: none).
    const std::string& Notice() const;
    UI_NoticeKind NoticeKind() const { return noticeKind; }

    // Shows a text without committing it; committed follows it.
    void SetText(const std::string& utf8);
    // Commits a text as if typed and confirmed; with skipIfUnchanged a text
    // equal to the last committed one does nothing.
    void EnterText(const std::string& text, bool skipIfUnchanged);
    // The caret position under a point of the field.
    int CaretIndexAt(const LRV_Vec2f& point) const;
    // The next (previous) visible text field in the field's scope (its layer
    // or masked ancestor, else the whole tree), depth-first; no wrap-around.
    UI_TextField* FindNextTextField();
    UI_TextField* FindPreviousTextField();

    std::string GetText() const { return buffer.GetText(); }
    // What the field shows while it is empty and unfocused: the notice while
    // it lasts, else the placeholder.
    const std::string& ShownPlaceholder() const { return Notice().empty() ? placeholder : notice; }
    // The lines drawn in place of the text while the field is empty and not
    // focused (none otherwise), laid out in the frame as it is now.
    UI_FieldLines ShownLines() const;
    // The band of line i of count lines: the lines are stacked from the top,
    // the whole block centred in the frame.
    LRV_Rect LineRect(int i, int count) const;
    bool HasKeyFocus() const;

    UI_TextEditBuffer buffer;
    UI_TextHistory history;
    std::string placeholder;
    float border = 0;
    int ascii = 0;
    int quote = 0;
    LRV_RGBA8 textColor{255, 255, 255, 180};
    LRV_RGBA8 focusedTextColor{255, 255, 255, 200};
    LRV_RGBA8 bgColor{20, 20, 20, 255};
    int corner = 0;
    float radius = 2;
    bool once = true;
    bool clear = false;
    bool enter = false;
    bool pressed = false;
    double lastClickTime = 0;
    LRV_Vec2f lastClickPos;
    bool clickPending = false;
    int blinkPos = 0;
    bool caretVisible = true;
    double scrollTimer = 0;
    double blinkTimer = 0;
    int dragTarget = 0;
    UI_TextFormatter outFormat = nullptr;
    UI_TextFormatter inFormat = nullptr;
    std::string committed;
    int noticeLines = 4;

private:
    std::string notice;
    UI_NoticeKind noticeKind = UI_NoticeKind::Refusal;
    long long noticeActionsAt = 0; // the window's userActions when it came
    int measuredLines = 1;         // the lines the last minimum size made room for

    // The style of what is drawn in place of the text.
    UI_TextStyle PlaceholderStyle() const;
    // A notice's text in the field's width: at most noticeLines lines.
    UI_FieldLines NoticeLines(const std::string& text) const;
    // The lines shown changed in number: the layout is asked to make room
    // (or give it back); else only a redraw.
    void RefreshShownLines();

    void ShowCaret();
    void OnEnterKey();
    // What was typed since the last commit goes (a field that clears after
    // each commit is empty again, another shows its committed text), then
    // the focus goes back as after Enter: nothing is committed.
    void OnEscapeKey();
    // With "once": the window's default focus view takes the key focus
    // (false when the field is that view, or there is none).
    bool GiveFocusBack();
    bool OnControlKey(const OS_KeyEvent& key);
    void FocusField(UI_TextField* field);
    // caret = index clamped to the window (alignment 1) or the text.
    void PlaceCaret(int index);
    // The visible units [*start, *end) and the x offset of the first.
    void VisibleRange(int* start, int* end, float* offset) const;
    // Units dropped at both ends so that the text fits `room`, for centred text.
    void CentredRange(float room, int* start, int* end) const;
    UI_TextField* FindTextField(bool forward);
};
