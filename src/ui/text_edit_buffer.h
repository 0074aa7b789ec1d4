#pragma once

// The editing core of the one-line text field: a UTF-16 text with a caret, a
// selection anchor, an optional maximum length, the advance width of every
// code unit in the field's font, and a window of visible code units that
// scrolls so that the caret stays in view in a field narrower than its text.
// It knows nothing of input events or drawing.
//
// The selection is [min(anchor, caret), max(anchor, caret)); there is none
// when anchor == caret. After every edit caret == anchor. Only alignment 1
// (left) maintains the window [windowStart, windowEnd).
//
// Surrogate pairs stay whole: cuts, deletions and caret moves never leave a
// position between the two units of a pair.

#include <string>
#include <vector>

#include "base/vec.h"

class UI_TextEditBuffer {
public:
    // Advances from the font slot and textSize[0] (all 0 when no font
    // resolves or the size is not positive); caches the text's glyphs.
    void ComputeAdvances();
    // Replaces the text (cut to maxLength units); the caret goes to the end,
    // and the window shows the end.
    void SetText(const std::string& utf8);
    void Clear();
    std::string GetText() const;
    std::string GetSelectedText() const;
    // Replaces the selection with as much of the text as maxLength allows.
    void InsertText(const std::string& utf8);
    // One typed unit; units below 32 change nothing.
    void InsertChar(char16_t c);
    // Removes [min(a, b), max(a, b)) widened to whole surrogate pairs.
    void DeleteRange(int a, int b);
    void SelectAll();
    // Caret one character right (left); with extend the anchor stays. False
    // when nothing could move.
    bool MoveRight(bool extend);
    bool MoveLeft(bool extend);
    void ScrollTo(int position);
    void FillForward(int index);
    void FillBackward(int index);

    int Length() const { return int(text.size()); }
    bool HasSelection() const { return anchor != caret; }
    int SelectionStart() const { return anchor < caret ? anchor : caret; }
    int SelectionEnd() const { return anchor < caret ? caret : anchor; }
    // The nearest position at or before index that is not inside a pair.
    int PairBoundaryAtOrBefore(int index) const;
    // Sum of the advances of [from, to).
    float Width(int from, int to) const;

    std::u16string text;
    int font = 0;
    LRV_Vec2f textSize{32.0f, 32.0f};
    int align = 1;
    int maxLength = 0; // 0: unlimited
    int anchor = 0;
    int caret = 0;
    int windowStart = 0;
    int windowEnd = 0;
    float windowWidth = 0;
    std::vector<float> advances;

private:
    // Inserts the first `count` units of s at the caret (the caller checked
    // the room) and scrolls.
    void InsertAtCaret(const std::u16string& s, int count);
    // A count of units of s from its start that does not end inside a pair.
    static int WholePairs(const std::u16string& s, int count);
};
