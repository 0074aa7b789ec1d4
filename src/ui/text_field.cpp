/*
 * Turns key, mouse and clock events into edits of a text buffer and draws the text, or a notice or
 * placeholder while the field is empty and unfocused. Handlers change the buffer and then request
 * a redraw; EnterText sends a finished text out as an attribute, an event and a command. The
 * committed text lets a focus loss skip unchanged text and lets Escape restore it. GetMinSize
 * records the line count it made room for, and later changes compare with it to choose between
 * layout and redraw. VisibleRange and CaretIndexAt must place text alike, or clicks would miss the
 * drawn characters.
 */
#include "ui/text_field.h"

#include <algorithm>
#include <cmath>

#include "base/command_text.h"
#include "base/text.h"
#include "ui/batch.h"
#include "ui/layer.h"
#include "ui/text_wrap.h"
#include "ui/window.h"

const LRV_ClassInfo UI_TextField::classInfo{"UI_TextField", &UI_View::classInfo};

namespace {

constexpr double kDoubleClickTime = 0.4;
// Checked separately along x and y, so the second press may fall in a square around the first.
constexpr float kDoubleClickDistance = 5;
constexpr double kScrollStep = 0.05;
constexpr double kBlinkTime = 0.6;
const LRV_RGBA8 kPlaceholderColour(150, 150, 150, 255);
// Refusals in red, warnings in amber, results in a pale green, neutral words
// in a light grey.
const LRV_RGBA8 kNoticeColours[] = {LRV_RGBA8(255, 140, 110, 255), LRV_RGBA8(255, 205, 90, 255),
                                    LRV_RGBA8(150, 225, 150, 255), LRV_RGBA8(205, 205, 205, 255)};
const LRV_RGBA8 kCaretColour(255, 255, 255, 255);
const LRV_RGBA8 kSelectionColour(70, 145, 210, 255);
// A notice of several lines: the lines' spacing (times the text height) and
// the room above and below them.
constexpr float kLineSpacing = 1.3f;
constexpr float kNoticePadding = 4;
// Ends the last line of a notice that has more lines than the field shows.
const char16_t kCutHint[] = u"\u2026 (click for the whole text)";

// The views that Tab navigation visits from a field, in depth-first order:
// the subtree of the field's scope (the nearest view from the field upward
// that is a layer or masked, else the top of the tree), without hidden or
// masked views and their subtrees.
std::vector<UI_View*> VisibleViewsInScope(UI_View* field)
{
    UI_View* scope = field;
    while (scope->parent && !scope->masked && !IsKindOf<UI_Layer>(scope))
        scope = scope->parent;
    std::vector<UI_View*> order;
    std::vector<UI_View*> stack{scope};
    while (!stack.empty()) {
        UI_View* v = stack.back();
        stack.pop_back();
        // The scope itself is exempt: being masked may be the very reason the climb stopped there.
        if (v != scope && (v->hidden || v->masked))
            continue;
        order.push_back(v);
        // Children are pushed last to first, so the first child is popped and visited first.
        for (auto it = v->children.rbegin(); it != v->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return order;
}

} // namespace

// Gives an empty string when index is outside the entries, as it is right after Add, when it
// stands one past the newest.
std::string UI_TextHistory::Current() const
{
    return index >= 0 && index < int(entries.size()) ? entries[size_t(index)] : std::string();
}

// A repeated text moves to the end instead of appearing twice: adding a to {a, b, c} gives {b, c,
// a} with index 3, so the next Up shows a. A blank text is not stored, but index still returns to
// the end.
void UI_TextHistory::Add(const std::string& text)
{
    std::string t = text;
    TrimString(&t);
    if (!t.empty()) {
        entries.erase(std::remove(entries.begin(), entries.end(), t), entries.end());
        // Runs after the duplicate is gone, so re-entering a known text in a full history does not
        // cost the oldest entry.
        if (int(entries.size()) >= max && !entries.empty())
            entries.erase(entries.begin());
        entries.push_back(t);
    }
    index = int(entries.size());
}

UI_TextField::UI_TextField()
{
    buffer.font = 0;
    buffer.textSize = LRV_Vec2f(32, 32);
    buffer.align = 1;
    buffer.maxLength = 0;
}

// False without a window, so code that has seen true here may use window without a null test, as
// GiveFocusBack does.
bool UI_TextField::HasKeyFocus() const
{
    return window && window->keyFocus == this;
}

// Applies the attributes present in attrs and leaves the other settings alone. The order counts:
// format comes before value, which is converted with it, and value comes after text, so it wins
// when both are given.
void UI_TextField::SetAttributes(const LRV_Dict& attrs)
{
    UI_View::SetAttributes(attrs);
    std::string s;
    if (TryGetDictValue(attrs, "format", &s)) {
        const UI_TextFormat f = UI_FindTextFormat(s);
        inFormat = f.in;
        outFormat = f.out;
    }
    if (TryGetDictValue(attrs, "text", &s))
        SetText(s);
    if (TryGetDictValue(attrs, "value", &s))
        SetText(inFormat ? inFormat(s) : s);
    TryGetDictValue(attrs, "default", &placeholder);
    if (GetDictInt(attrs, "noticeLines", &noticeLines))
        noticeLines = std::max(noticeLines, 1);
    if (TryGetDictValue(attrs, "notice", &s))
        ShowNotice(s, UI_NoticeKind::Refusal);

    int i;
    if (GetDictInt(attrs, "textFont", &i) && i != buffer.font) {
        buffer.font = i;
        // Advances depend on the font, and ScrollTo reads them, so they are rebuilt before the
        // window is placed.
        buffer.ComputeAdvances();
        if (buffer.align == 1)
            buffer.ScrollTo(buffer.caret);
    }
    float size[2];
    if (TryGetDictValue(attrs, "textSize", &s) && ParseVec2(s, size) &&
        (size[0] != buffer.textSize.x() || size[1] != buffer.textSize.y())) {
        buffer.textSize = LRV_Vec2f(size[0], size[1]);
        buffer.ComputeAdvances();
        if (buffer.align == 1)
            buffer.ScrollTo(buffer.caret);
    }
    if (GetDictInt(attrs, "textAlign", &i) && i != buffer.align) {
        buffer.align = i;
        // The window is not kept up to date under other alignments, so it has to be built anew on
        // the change to 1.
        if (i == 1)
            buffer.ScrollTo(buffer.caret);
    }
    GetDictFloat(attrs, "border", &border);
    GetDictInt(attrs, "ascii", &ascii);
    GetDictInt(attrs, "quote", &quote);
    bool b;
    if (TryGetDictValue(attrs, "clear", &s) && ParseBool(s, &b))
        clear = b;
    if (TryGetDictValue(attrs, "once", &s) && ParseBool(s, &b))
        once = b;
    if (TryGetDictValue(attrs, "enter", &s) && ParseBool(s, &b))
        enter = b;
    if (TryGetDictValue(attrs, "history", &s) && ParseBool(s, &b)) {
        history.enabled = b;
        history.max = 20;
        if (!b)
            history.entries.clear();
        // One past the newest entry, so the first Up shows the newest.
        history.index = int(history.entries.size());
    }
    GetDictColor(attrs, "bgColor", &bgColor);
    GetDictColor(attrs, "textColor", &textColor);
    GetDictColor(attrs, "textColor-s", &focusedTextColor);
    GetDictInt(attrs, "corner", &corner);
    GetDictFloat(attrs, "radius", &radius);
    if (GetDictInt(attrs, "maxLength", &i)) {
        if (i <= 0) {
            buffer.maxLength = 0;
        } else if (i != buffer.maxLength) {
            // A text that is too long is cut at once. With a limit of 5 and a pair in units 4 and
            // 5, the cut falls at 4.
            if (buffer.Length() > i) {
                buffer.text.resize(size_t(buffer.PairBoundaryAtOrBefore(i))); // never half a pair
                buffer.ComputeAdvances();
                buffer.caret = buffer.anchor = buffer.Length();
                if (buffer.align == 1)
                    buffer.FillBackward(buffer.caret);
            }
            buffer.maxLength = i;
        }
    }
    SetNeedsDisplay();
}

// Remembers the window's action count along with the text; Notice hides the text as soon as that
// count differs.
void UI_TextField::ShowNotice(const std::string& text, UI_NoticeKind kind)
{
    notice = text;
    noticeKind = kind;
    noticeActionsAt = window ? window->userActions : 0;
    RefreshShownLines();
}

void UI_TextField::ClearNotice()
{
    const bool had = !notice.empty();
    notice.clear();
    if (had)
        RefreshShownLines();
}

// Compares the lines that would show now with those GetMinSize last made room for. A different
// count needs another height and so a layout; otherwise a redraw is enough. No lines at all count
// as one, because the field keeps the height of a line of text.
void UI_TextField::RefreshShownLines()
{
    if (std::max(1, int(ShownLines().lines.size())) != measuredLines)
        SetNeedsLayout();
    else
        SetNeedsDisplay();
}

// Placeholder and notice share this style, so both follow the font, size and alignment of the
// edited text; NoticeLines replaces just the colour.
UI_TextStyle UI_TextField::PlaceholderStyle() const
{
    UI_TextStyle style;
    style.size = buffer.textSize;
    style.valign = 2;
    style.font = buffer.font;
    style.halign = buffer.align;
    style.border = border;
    style.color = kPlaceholderColour;
    return style;
}

// Wraps the notice to the width of the field and keeps at most noticeLines lines. When there are
// more, cut is set and the last kept line is wrapped again in the narrower room beside the hint.
UI_FieldLines UI_TextField::NoticeLines(const std::string& text) const
{
    UI_FieldLines out;
    out.style = PlaceholderStyle();
    // The kind is the index, so the colour table must stay in the order of the UI_NoticeKind
    // values.
    out.style.color = kNoticeColours[int(noticeKind)];
    std::u16string wide = Utf8ToWide(text);
    std::replace(wide.begin(), wide.end(), u'\n', u' ');
    const float room = UI_TextRoom(out.style, frame);
    out.lines = UI_WrapText(out.style, wide, room);
    const size_t most = size_t(std::max(noticeLines, 1));
    if (out.lines.size() <= most)
        return out;
    // The lines before the last one shown stay; the last one takes what fits
    // beside the hint.
    out.cut = true;
    // Finds where the last shown line begins in wide by adding the lengths of the lines before it,
    // which relies on the wrapped lines together covering wide unit for unit. With noticeLines 2
    // and a first line of 20 units, the text is wrapped again from unit 20.
    size_t at = 0;
    for (size_t i = 0; i + 1 < most; ++i)
        at += out.lines[i].size();
    const std::u16string hint = kCutHint;
    const float left = room - UI_TextWidth(out.style, hint);
    const std::vector<std::u16string> rest =
        left > 0 ? UI_WrapText(out.style, wide.substr(at), left) : std::vector<std::u16string>();
    std::u16string last = rest.empty() ? std::u16string() : rest.front();
    // For a line of nothing but spaces the search gives npos, and npos + 1 wraps to 0, so the
    // whole line goes.
    last.erase(std::min(last.size(), last.find_last_not_of(u' ') + 1));
    if (UI_TextWidth(out.style, last) > left)
        last.clear(); // a character wider than what the hint leaves
    out.lines.resize(most - 1);
    out.lines.push_back(last + hint);
    return out;
}

// Decides what stands in for the text: nothing while the field has focus or text, else an unseen
// notice, else the placeholder. Layout, measuring and drawing all ask here, so they agree on the
// number of lines.
UI_FieldLines UI_TextField::ShownLines() const
{
    if (HasKeyFocus() || !buffer.text.empty())
        return UI_FieldLines();
    const std::string& shown = Notice();
    if (!shown.empty())
        return NoticeLines(shown);
    UI_FieldLines out;
    out.style = PlaceholderStyle();
    out.lines.push_back(UI_ShownText(Utf8ToWide(placeholder), true));
    return out;
}

LRV_Rect UI_TextField::LineRect(int i, int count) const
{
    const float height = buffer.textSize.y() * kLineSpacing;
    const float top = (frame.y0 + frame.y1 + float(count) * height) * 0.5f;
    return LRV_Rect{frame.x0, top - float(i + 1) * height, frame.x1, top - float(i) * height};
}

// Not const, because it records the line count that RefreshShownLines, OnTick and Layout compare
// with. A hidden field keeps its earlier count.
LRV_Vec2f UI_TextField::GetMinSize()
{
    LRV_Vec2f size = UI_View::GetMinSize();
    if (hidden)
        return size;
    measuredLines = std::max(1, int(ShownLines().lines.size()));
    // Three lines at text height 32 need 3 * 32 * 1.3 + 8 = 132.8; a single line leaves the height
    // of the base class as it is.
    if (measuredLines > 1)
        size[1] = std::max(size[1], float(measuredLines) * buffer.textSize.y() * kLineSpacing + 2 * kNoticePadding);
    return size;
}

// A seen notice reads as empty here while the member still holds it. OnTick uses that difference
// to clear it, and OnLeftDown to show its whole text. The static empty string keeps the returned
// reference valid.
const std::string& UI_TextField::Notice() const
{
    static const std::string none;
    // The user has acted since it came: it has been seen.
    const bool seen = window && window->userActions != noticeActionsAt;
    return seen ? none : notice;
}

void UI_TextField::SetText(const std::string& utf8)
{
    buffer.SetText(utf8);
    // Read back from the buffer, since maxLength may have cut the text; a later comparison is then
    // with what the field really holds.
    committed = buffer.GetText();
    if (HasKeyFocus()) {
        buffer.caret = buffer.anchor = buffer.Length();
        buffer.FillBackward(buffer.caret);
    } else {
        // Without focus the start of the text is shown, not the end where the buffer's SetText
        // left the window.
        buffer.caret = buffer.anchor = 0;
        buffer.FillForward(0);
    }
    SetNeedsDisplay();
}

// Publishes a finished text in a fixed order: history, the value attribute, the event to the
// parents, then the onEnter command. Handlers of the event can thus already read the new value.
// With skipIfUnchanged, a text equal to the committed one does none of this.
void UI_TextField::EnterText(const std::string& text, bool skipIfUnchanged)
{
    if (skipIfUnchanged && text == committed)
        return;
    committed = text;
    if (history.enabled)
        history.Add(text);
    SetAttribute("value", outFormat ? outFormat(text) : text);
    // Clears before the event goes up, so its handlers find the field empty; the text itself lives
    // on in the parameter.
    if (clear)
        buffer.Clear();
    UI_ValueChangedEvent changed(this);
    SendUp(&changed);
    const std::string& onEnter = GetDictValue(attributes, "onEnter");
    if (!onEnter.empty())
        RunCommand(onEnter + " " + (quote ? QuoteAsLongBlock(text) : text));
}

// Restarts the blink with the caret visible, so it does not vanish just as the user types or
// clicks.
void UI_TextField::ShowCaret()
{
    caretVisible = true;
    blinkTimer = 0;
}

// Accepts null, which the field searches return when there is no neighbour; the focus then stays.
void UI_TextField::FocusField(UI_TextField* field)
{
    if (field && window)
        window->SetKeyFocus(field);
}

bool UI_TextField::OnControlKey(const OS_KeyEvent& key)
{
    // An exact match: Ctrl with Shift or another modifier is left unhandled, as is a held key that
    // repeats.
    if (key.modifiers != OS_MOD_CTRL || key.repeat)
        return false;
    switch (key.keyCode) {
    case OS_KEY_A:
        buffer.SelectAll();
        break;
    case OS_KEY_C:
    case OS_KEY_X: {
        // Without a selection, copy and cut take the whole text, and cut then empties the field.
        const bool whole = !buffer.HasSelection();
        const std::string t = whole ? buffer.GetText() : buffer.GetSelectedText();
        if (!t.empty() && window)
            window->SetClipboardText(t);
        if (key.keyCode == OS_KEY_X) {
            if (whole)
                buffer.Clear();
            else
                buffer.DeleteRange(buffer.anchor, buffer.caret);
        }
        break;
    }
    case OS_KEY_V: {
        if (buffer.HasSelection())
            buffer.DeleteRange(buffer.anchor, buffer.caret);
        std::string t;
        if (window && window->GetClipboardText(t) && !t.empty())
            buffer.InsertText(t);
        break;
    }
    default:
        return false;
    }
    SetNeedsDisplay();
    return true;
}

// Applies to fields with once set. Returns false when the focus stays, either because the field
// does not have it or because the window has no other view as default focus.
bool UI_TextField::GiveFocusBack()
{
    if (!once || !HasKeyFocus())
        return false;
    UI_View* target = window->defaultFocus;
    if (!target || target == this)
        return false;
    window->SetKeyFocus(target);
    return true;
}

void UI_TextField::OnEnterKey()
{
    // Copied before the focus moves, because the handling of a focus loss may change the field.
    const std::string text = buffer.GetText();
    if (once && HasKeyFocus() && enter) {
        // Losing the focus commits a changed text.
        GiveFocusBack();
        return;
    }
    // If enter is off, a focus loss commits nothing, so the text is entered here. Passing false
    // enters it even when it is unchanged.
    GiveFocusBack();
    EnterText(text, false);
}

void UI_TextField::OnEscapeKey()
{
    // SetText overwrites committed, which would lose the old text when clear is set, so it is kept
    // aside and put back.
    const std::string kept = committed;
    SetText(clear ? std::string() : committed);
    committed = kept;
    if (history.enabled)
        history.index = int(history.entries.size());
    GiveFocusBack();
}

// Handles keys in order of precedence: function keys are refused, then Ctrl combinations go to
// OnControlKey, then editing and navigation keys, and last printable characters. Returning false
// leaves the key unhandled.
bool UI_TextField::OnKeyDown(const OS_KeyEvent& key)
{
    ShowCaret();
    if (key.keyCode >= OS_KEY_F1 && key.keyCode <= OS_KEY_F12)
        return false;
    if (key.modifiers & OS_MOD_CTRL)
        return OnControlKey(key);

    const bool shift = (key.modifiers & OS_MOD_SHIFT) != 0;
    switch (key.keyCode) {
    case OS_KEY_ENTER:
        OnEnterKey();
        return true;
    case OS_KEY_ESC:
        OnEscapeKey();
        return true;
    case OS_KEY_BACK:
    case OS_KEY_DELETE:
        // A selection is removed alone, without the character beside it. Otherwise one unit is
        // asked for, and DeleteRange widens it to both units of a pair.
        if (buffer.HasSelection())
            buffer.DeleteRange(buffer.anchor, buffer.caret);
        else if (key.keyCode == OS_KEY_BACK && buffer.caret > 0)
            buffer.DeleteRange(buffer.caret - 1, buffer.caret);
        else if (key.keyCode == OS_KEY_DELETE && buffer.caret < buffer.Length())
            buffer.DeleteRange(buffer.caret, buffer.caret + 1);
        break;
    case OS_KEY_LEFT:
        buffer.MoveLeft(shift);
        break;
    case OS_KEY_RIGHT:
        buffer.MoveRight(shift);
        break;
    case OS_KEY_UP:
    case OS_KEY_DOWN:
        if (history.enabled) {
            const int last = int(history.entries.size()) - 1;
            // With 3 entries and index 3, Up goes to 2 and stops at 0, while Down stops at the
            // newest. An empty history makes last -1, for which Current gives an empty string and
            // the text stays.
            history.index = key.keyCode == OS_KEY_UP ? std::max(history.index - 1, 0)
                                                     : std::min(history.index + 1, last);
            const std::string entry = history.Current();
            if (!entry.empty())
                SetText(entry);
        } else {
            FocusField(key.keyCode == OS_KEY_UP ? FindPreviousTextField() : FindNextTextField());
            return true;
        }
        break;
    case OS_KEY_TAB:
        FocusField(FindNextTextField());
        return true;
    case OS_KEY_HOME:
        buffer.caret = 0;
        // With Shift the anchor stays, so the selection reaches from it to the start.
        if (!shift)
            buffer.anchor = 0;
        if (buffer.align == 1)
            buffer.FillForward(0);
        break;
    case OS_KEY_END:
        buffer.caret = buffer.Length();
        if (!shift)
            buffer.anchor = buffer.caret;
        if (buffer.align == 1)
            buffer.FillBackward(buffer.caret);
        break;
    default:
        // Characters come with key code 0; ascii narrows them to 32 through 126.
        if (key.keyCode == 0 && key.character >= 32 && (!ascii || key.character <= 126))
            buffer.InsertChar(char16_t(key.character));
        break;
    }
    SetNeedsDisplay();
    return true;
}

// Keeps the caret inside the visible window for alignment 1, so a press or drag outside does not
// jump there; OnTick walks towards dragTarget instead. The anchor is left to the caller.
void UI_TextField::PlaceCaret(int index)
{
    if (buffer.align == 1)
        index = std::clamp(index, buffer.windowStart, std::max(buffer.windowStart, buffer.windowEnd));
    buffer.caret = buffer.PairBoundaryAtOrBefore(index);
}

bool UI_TextField::OnMouseEnter(const OS_MouseState&)
{
    if (window)
        window->SetCursor(OS_CursorShape::IBeam);
    return false;
}

bool UI_TextField::OnMouseLeave(const OS_MouseState&)
{
    if (window)
        window->SetCursor(OS_CursorShape::Arrow);
    return false;
}

// Starts a press: it may open a cut notice, selects everything on a double click, and otherwise
// places the caret. With Shift held the anchor stays, so the press extends the selection.
bool UI_TextField::OnLeftDown(const OS_MouseState& m)
{
    if (pressed)
        return false;
    // The press that made a notice too long for the field go: the whole
    // text, where it can be read.
    if (!notice.empty() && buffer.text.empty() && window && window->userActions == noticeActionsAt + 1 &&
        NoticeLines(notice).cut) {
        // A copy is needed because ClearNotice empties the member.
        const std::string whole = notice;
        ClearNotice();
        window->Tell("Message", whole.c_str());
    }
    pressed = true;
    ShowCaret();
    SetNeedsDisplay();
    // When the press happened: two presses of a double click may wait
    // through a slow frame and be handled much further apart.
    const double now = m.time;
    const LRV_Vec2f p = m.position;
    if (clickPending && now - lastClickTime < kDoubleClickTime &&
        std::fabs(p.x() - lastClickPos.x()) <= kDoubleClickDistance &&
        std::fabs(p.y() - lastClickPos.y()) <= kDoubleClickDistance) {
        buffer.SelectAll();
        // With the target on the caret, OnTick has nowhere to walk and leaves the selection whole.
        dragTarget = buffer.caret;
        // A third quick press therefore starts a new single click, and OnLeftDrag reads the false
        // value as the sign of a double click.
        clickPending = false;
        return true;
    }
    clickPending = true;
    lastClickPos = p;
    lastClickTime = now;
    dragTarget = CaretIndexAt(p);
    PlaceCaret(dragTarget);
    if (!(m.modifiers & OS_MOD_SHIFT))
        buffer.anchor = buffer.caret;
    return true;
}

// Moves the caret while the anchor stays, which is what makes the selection grow or shrink.
// dragTarget may lie beyond the visible text.
bool UI_TextField::OnLeftDrag(const OS_MouseState& m)
{
    if (!pressed || !HasKeyFocus())
        return false;
    if (!clickPending)
        return true; // after a double click the selection stays
    dragTarget = CaretIndexAt(m.position);
    PlaceCaret(dragTarget);
    SetNeedsDisplay();
    return true;
}

bool UI_TextField::OnLeftUp(const OS_MouseState&)
{
    if (!pressed)
        return false;
    pressed = false;
    SetNeedsDisplay();
    return true;
}

// Drops a seen notice even without focus. With focus it then either scrolls a drag along or blinks
// the caret, never both in one tick.
void UI_TextField::OnTick(double now, double previous)
{
    const double dt = now - previous;
    if (!notice.empty() && Notice().empty())
        ClearNotice(); // seen: redrawn without it
    else if (measuredLines > 1 && (HasKeyFocus() || !buffer.text.empty()))
        RefreshShownLines(); // the text shows in place of the notice's lines
    if (!HasKeyFocus())
        return;
    if (pressed) {
        if (buffer.align != 1)
            return;
        scrollTimer += dt;
        // One character per step towards the pointer, scrolling when the caret leaves the window.
        // The target is never inside a pair, so steps over whole pairs land on it exactly.
        if (scrollTimer > kScrollStep) {
            scrollTimer = 0;
            bool moved = false;
            if (buffer.caret < dragTarget)
                moved = buffer.MoveRight(true);
            else if (buffer.caret > dragTarget)
                moved = buffer.MoveLeft(true);
            if (moved)
                SetNeedsDisplay();
        }
        return;
    }
    if (buffer.HasSelection())
        return;
    // The caret has moved since the last tick, by whatever means, so it is shown at once and the
    // blink starts over.
    if (buffer.caret != blinkPos) {
        blinkPos = buffer.caret;
        ShowCaret();
        SetNeedsDisplay();
        return;
    }
    blinkTimer += dt;
    if (blinkTimer > kBlinkTime) {
        caretVisible = !caretVisible;
        blinkTimer = 0;
        SetNeedsDisplay();
    }
}

// Picks the units shown for centred text by dropping whole units from both ends until each end has
// lost half the excess. With 13 units of width 10 and room 100, the excess per side is 15, so two
// units go on each side and [2, 11) remains.
void UI_TextField::CentredRange(float room, int* start, int* end) const
{
    *start = 0;
    *end = buffer.Length();
    const float overflow = (buffer.Width(0, *end) - room) * 0.5f;
    if (!(overflow > 0))
        return;
    float dropped = 0;
    while (*start < *end && dropped < overflow)
        dropped += buffer.advances[size_t((*start)++)];
    dropped = 0;
    while (*end > *start && dropped < overflow)
        dropped += buffer.advances[size_t(--(*end))];
}

// Finds the position nearest to a point by walking over the units and passing one once the point
// is beyond its middle. For alignment 1 with units 10 wide from index 0, x = 14 gives 1 and x = 16
// gives 2.
int UI_TextField::CaretIndexAt(const LRV_Vec2f& p) const
{
    const int length = std::min(buffer.Length(), int(buffer.advances.size()));
    const auto adv = [&](int i) { return buffer.advances[size_t(i)]; };
    int index = 0;
    if (buffer.align == 2) {
        int start, end;
        CentredRange(frame.Width() - 2 * border, &start, &end);
        float x = p.x() - (frame.x0 + (frame.Width() - buffer.Width(start, end)) * 0.5f);
        index = start;
        while (index < end && x >= adv(index) * 0.5f)
            x -= adv(index++);
    } else if (buffer.align == 3) {
        // Measured leftwards from the right edge, where the end of the text is drawn.
        float x = frame.x1 - border - p.x();
        index = length;
        while (index > 0 && x >= adv(index - 1) * 0.5f)
            x -= adv(--index);
    } else if (buffer.align == 1) {
        float x = p.x() - (frame.x0 + border);
        index = std::clamp(buffer.windowStart, 0, length);
        if (x >= 0) {
            // Runs to the end of the text, not of the window, and the branch below runs back
            // before its start. A drag thus gets a target outside the view to scroll to.
            while (index < length && x >= adv(index) * 0.5f)
                x -= adv(index++);
        } else {
            while (index > 0 && -x >= adv(index - 1) * 0.5f)
                x += adv(--index);
        }
    }
    return buffer.PairBoundaryAtOrBefore(index);
}

void UI_TextField::Layout(const LRV_Rect& parentRect)
{
    const LRV_Rect old = frame;
    UI_View::Layout(parentRect);
    if (frame == old)
        return;
    // Must come before ScrollTo, which fills the window up to this width.
    buffer.windowWidth = std::trunc(frame.Width() - 2 * border);
    if (buffer.align == 1)
        buffer.ScrollTo(buffer.caret);
    // A new width wraps a notice onto another number of lines: its height
    // is measured again.
    if (frame.Width() != old.Width() && std::max(1, int(ShownLines().lines.size())) != measuredLines)
        SetNeedsLayout();
}

// Shows the start of the text again, with no selection, and enters the text if it has changed and
// enter is set.
void UI_TextField::OnKeyFocusLost()
{
    buffer.caret = buffer.anchor = 0;
    if (buffer.align == 1)
        buffer.FillForward(0);
    SetNeedsDisplay();
    if (enter)
        EnterText(buffer.GetText(), true);
}

// Gives the units to draw and the distance of the first one from the left edge of the frame. For
// alignment 3 units are dropped from the front until the rest fits: a text of 130 in a room of 100
// loses three units of width 10.
void UI_TextField::VisibleRange(int* start, int* end, float* offset) const
{
    const int length = buffer.Length();
    if (buffer.align == 2) {
        CentredRange(frame.Width() - 2 * border, start, end);
        *offset = (frame.Width() - buffer.Width(*start, *end)) * 0.5f;
    } else if (buffer.align == 3) {
        const float overflow = buffer.Width(0, length) - (frame.Width() - 2 * border);
        *start = 0;
        *end = length;
        float dropped = 0;
        while (*start < *end && dropped < overflow)
            dropped += buffer.advances[size_t((*start)++)];
        *offset = frame.Width() - border - buffer.Width(*start, *end);
    } else {
        *end = std::clamp(buffer.windowEnd, 0, length);
        *start = std::clamp(buffer.windowStart, 0, *end);
        *offset = border;
    }
}

void UI_TextField::Draw(UI_Batch& batch, const LRV_Rect&)
{
    if (hidden)
        return;
    batch.FillRect(bgColor.ToWord(), frame, corner, radius);
    const bool focused = HasKeyFocus();
    if (!focused && buffer.text.empty()) {
        const UI_FieldLines shown = ShownLines();
        const int count = int(shown.lines.size());
        for (int i = 0; i < count; ++i) {
            const std::u16string& line = shown.lines[size_t(i)];
            // Trailing spaces are left out, as they would push a centred or right-aligned line
            // aside; a blank line draws nothing.
            const size_t end = line.find_last_not_of(u' ');
            if (end != std::u16string::npos)
                batch.DrawWideText(shown.style, LineRect(i, count), line.substr(0, end + 1), 0, -1, false);
        }
        return;
    }
    UI_TextStyle style;
    style.size = buffer.textSize;
    style.valign = 2;
    style.font = buffer.font;
    int start, end;
    float offset;
    VisibleRange(&start, &end, &offset);
    if (start < end) {
        // Always left-aligned, because offset already contains the alignment of the field.
        style.halign = 1;
        style.color = focused ? focusedTextColor : textColor;
        const LRV_Rect shifted{frame.x0 + offset, frame.y0, frame.x1 + offset, frame.y1};
        batch.DrawWideText(style, shifted, buffer.text, start, end - start, false);
    }
    if (!focused)
        return;
    // Caret and selection stay a tenth of the height away from top and bottom: 4 in a frame 40
    // high.
    const float band = frame.Height() * 0.1f;
    const float x = frame.x0 + offset;
    if (!buffer.HasSelection()) {
        // end is included, since the caret may stand after the last visible unit.
        if (caretVisible && buffer.caret >= start && buffer.caret <= end) {
            const float cx = x + buffer.Width(start, buffer.caret);
            batch.FillRect(kCaretColour.ToWord(), LRV_Rect{cx, frame.y0 + band, cx + 1, frame.y1 - band});
        }
        return;
    }
    // Cut to the visible range, so a selection that runs out of view is not drawn beyond the text.
    const int lo = std::max(buffer.SelectionStart(), start);
    const int hi = std::min(buffer.SelectionEnd(), end);
    if (lo < hi)
        batch.FillRect(kSelectionColour.ToWord(),
                       LRV_Rect{x + buffer.Width(start, lo), frame.y0 + band, x + buffer.Width(start, hi),
                                frame.y1 - band});
}

// Looks for the nearest text field after or before this one in depth-first order. The search does
// not wrap around: past the last or first field it returns null. It also does so when this field
// is missing from the order, as under a hidden parent within the scope.
UI_TextField* UI_TextField::FindTextField(bool forward)
{
    const std::vector<UI_View*> order = VisibleViewsInScope(this);
    const auto at = std::find(order.begin(), order.end(), static_cast<UI_View*>(this));
    if (at == order.end())
        return nullptr;
    if (forward) {
        for (auto it = at + 1; it != order.end(); ++it)
            if (IsKindOf<UI_TextField>(*it))
                return static_cast<UI_TextField*>(*it);
    } else {
        for (auto it = at; it != order.begin();) {
            --it;
            if (*it != this && IsKindOf<UI_TextField>(*it))
                return static_cast<UI_TextField*>(*it);
        }
    }
    return nullptr;
}

UI_TextField* UI_TextField::FindNextTextField()
{
    return FindTextField(true);
}

UI_TextField* UI_TextField::FindPreviousTextField()
{
    return FindTextField(false);
}
