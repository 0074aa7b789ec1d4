#pragma once

// The timeline (layout word "anim"): one column per frame 0..360 with a
// numbered ruler band on top, the animation range with its two handles, the
// current frame, and the keyframes of the edited node (the open shape's model
// keys while a model is open, else the first selected node's transform keys).
// A press scrubs the frame, drags a range handle (the range never inverts;
// a change marks the document modified, since files keep the range), or
// selects keys: plain on a key selects it alone, Ctrl flips one, Shift
// selects a run. Dragging selected keys moves them, Ctrl+Shift copies them;
// the release turns a move or copy into one undoable keyframe command.
//
// Geometry, points with y up: the ruler band lies between band = top - 14
// and the top, the key row below it, centred at (band + bottom) / 2; frame f
// sits at x(f) = left + 14 + 10 f; the frame under x is
// floor((x - left - 14) / 10 + 0.5) clamped to 0..360. A handle reaches 14
// points either side of its frame. The frames past the view's right edge are
// not drawn (the views beside it are there): shapes stop at the edge, texts
// that would cross it are left out.
//
// The environment is the window's content.

#include "base/vec.h"
#include "editor/view_commands.h"
#include "scene/key_list.h"
#include "ui/view.h"

#include <vector>

class QD_Env;

class UI_Anim : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    explicit UI_Anim(QD_ViewCommands commands = {});

    enum Mode {
        kIdle = 0,
        kScrub = 1,
        kOnKey = 5,
        kMoveKeys = 6,
        kKeySelection = 7,
        kRangeMin = 8,
        kRangeMax = 9,
    };

    // The view's attributes, then "keyColor".
    void SetAttributes(const LRV_Dict& attributes) override;
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    void Measure() override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    // The frame under a horizontal position, and the position of a frame.
    int FrameAt(float x) const;
    float FrameX(int frame) const;

    static constexpr float kFrameStep = 10;
    static constexpr float kMargin = 14;
    static constexpr float kBand = 14;
    static constexpr float kCurrentHeight = 10.5f;
    static constexpr float kText = 7;

    LRV_RGBA8 m_keyColor = LRV_RGBA8::FromWord(0xff14c8ffu);
    bool m_pressed = false;
    int m_mode = kIdle;
    int m_pressFrame = -1;
    int m_delta = 0;
    bool m_copy = false;
    std::vector<int> m_movingFrames;
    LRV_Vec2f m_contentSize;

private:
    QD_Env* GetEnv() const;
    template <typename Key>
    void KeyPress(QD_KeyList<Key>& keys, int frame, int modifiers, bool onKeyRow);
    template <typename Key, typename Make>
    void Commit(QD_KeyList<Key>& keys, const Make& make);
    void CommitKeys();

    QD_ViewCommands m_commands;
};
