/*
 * Draws a timeline of keys under a frame ruler and lets the mouse select, move or copy keys, drag
 * the ends of the frame range, or scrub the current frame. A press picks a mode from its position
 * and modifiers, drags act on that mode, and the release commits it and goes back to idle. Moved
 * keys are only a preview in m_movingFrames and m_delta until the release builds a command from
 * them. Selection is a flag on the document's own keys, and templates serve shape and transform
 * keys alike.
 */
#include "editor/anim_view.h"

#include "base/keys.h"
#include "base/text.h"
#include "editor/app.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/side_view_parts.h"
#include "scene/node.h"
#include "ui/batch.h"

#include <algorithm>
#include <cmath>

const LRV_ClassInfo UI_Anim::classInfo{"UI_Anim", &UI_View::classInfo};

namespace {

constexpr uint32_t kSelectedKey = 0xff14c8ffu;

// The two key types name their selection field differently; these overloads hide that from the
// templates below. Any nonzero value reads as selected.
bool IsSelected(const QD_ShapeKey& k) { return k.flag != 0; }
bool IsSelected(const QD_XformKey& k) { return k.flags != 0; }
void SetSelected(QD_ShapeKey& k, bool s) { k.flag = s ? 1 : 0; }
void SetSelected(QD_XformKey& k, bool s) { k.flags = s ? 1 : 0; }

template <typename Key>
void ClearSelection(QD_KeyList<Key>& keys)
{
    for (Key& k : keys)
        SetSelected(k, false);
}

// Shift: from the first selected key to the frame, or from the frame up to
// the last selected key.
template <typename Key>
void SelectRange(QD_KeyList<Key>& keys, int frame)
{
    // Relies on the keys being in ascending frame order, as the scans stop at the first key past
    // the limit.
    const int n = int(keys.size());
    if (n == 0)
        return;
    int i = 0;
    while (i < n && !IsSelected(keys[size_t(i)]))
        ++i;
    // With nothing selected there is no range to extend, so only a key exactly on the frame is
    // picked.
    if (i == n) {
        for (Key& k : keys)
            if (k.frame == frame)
                SetSelected(k, true);
        return;
    }
    // With keys at 0, 10, 20 and 30 and 10 selected, frame 25 selects 10 and 20. Clearing first
    // drops selected keys beyond the frame, so the range can shrink.
    if (frame > keys[size_t(i)].frame) {
        ClearSelection(keys);
        for (int j = i; j < n && keys[size_t(j)].frame <= frame; ++j)
            SetSelected(keys[size_t(j)], true);
        return;
    }
    // The frame is at or before the first selected key. With 20 and 30 selected out of 0, 10, 20
    // and 30, frame 5 gives 10, 20 and 30. Nothing needs clearing, as the keys selected before all
    // lie inside the new range.
    int j = i;
    for (int e = n - 1; e > i; --e)
        if (IsSelected(keys[size_t(e)])) {
            j = e;
            break;
        }
    for (int e = 0; e <= j; ++e)
        if (keys[size_t(e)].frame >= frame)
            SetSelected(keys[size_t(e)], true);
}

UI_TextStyle Style(float size, int font, const LRV_RGBA8& colour)
{
    return SideViewTextStyle(size, font, colour, 2);
}

uint32_t Grey(int v)
{
    return LRV_RGBA8(uint8_t(v), uint8_t(v), uint8_t(v), 255).ToWord();
}

void Fill(UI_Batch& batch, uint32_t colour, const LRV_Rect& r, float radius = 0)
{
    // Draw cuts rectangles at the right edge, which can leave x1 at or below x0; those are dropped
    // here.
    if (r.Width() > 0 && r.Height() > 0)
        batch.FillRect(colour, r, radius > 0 ? 0xf : 0, radius);
}

// The keys the timeline edits: the open shape's while a model is open,
// else the first selected node's (only when the open node holds a group,
// for drawing).
struct EditedKeys {
    // At most one of the two is set. They point into the document, so they are fetched anew for
    // each press, commit and drawing.
    QD_KeyList<QD_ShapeKey>* shape = nullptr;
    QD_KeyList<QD_XformKey>* xform = nullptr;
};

EditedKeys KeysOf(QD_SceneDocument& doc, bool drawing)
{
    EditedKeys e;
    const QD_XformNode* last = doc.m_path.empty() ? nullptr : doc.m_path.back().get();
    if (last && IsShapeNode(last->child.get())) {
        e.shape = &static_cast<QD_ShapeNode&>(*last->child).frames;
        return e;
    }
    if (drawing && !(last && IsGroupNode(last->child.get())))
        return e;
    // An empty selection leaves both pointers null: no keys are drawn, and a press below the ruler
    // scrubs.
    const auto& selection = doc.m_selection.selection;
    if (!selection.empty() && selection.front())
        e.xform = &selection.front()->frames;
    return e;
}

} // namespace

UI_Anim::UI_Anim(QD_ViewCommands commands) : m_commands(std::move(commands)) {}

QD_Env* UI_Anim::GetEnv() const
{
    // Null when the content is missing or of another class, so callers test it.
    return dynamic_cast<QD_Env*>(GetContent());
}

void UI_Anim::SetAttributes(const LRV_Dict& attrs)
{
    UI_View::SetAttributes(attrs);
    std::string s;
    if (TryGetDictValue(attrs, "keyColor", &s))
        ParseColor(s, &m_keyColor);
}

int UI_Anim::FrameAt(float x) const
{
    // The inverse of FrameX, rounded to the nearest frame: half a step past frame 3 gives 4. The
    // negated test also sends NaN to 0, and the upper limit is checked before the conversion, so a
    // huge value cannot overflow the int.
    const double f = std::floor(double(x - frame.x0 - kMargin) / kFrameStep + 0.5);
    if (!(f >= 0))
        return 0;
    return f > kLastFrame ? kLastFrame : int(f);
}

float UI_Anim::FrameX(int f) const
{
    return frame.x0 + kMargin + kFrameStep * float(f);
}

void UI_Anim::Measure()
{
    // Room for frames 0 to kLastFrame with a margin at both ends, matching FrameX.
    m_contentSize = hidden ? LRV_Vec2f(0, 0) : LRV_Vec2f(2 * kMargin + kFrameStep * kLastFrame, 0);
}

// Leaves m_mode at kIdle when the press hits no key, which OnLeftDown takes as a request to scrub.
// Modifiers are compared for equality, so Shift and Ctrl held together skip both selection
// branches and go on to the key test. Shift or Ctrl alone claims the press even where there is no
// key.
template <typename Key>
void UI_Anim::KeyPress(QD_KeyList<Key>& keys, int f, int modifiers, bool onKeyRow)
{
    if (modifiers == OS_MOD_SHIFT) {
        m_mode = kKeySelection;
        SelectRange(keys, f);
        return;
    }
    if (modifiers == OS_MOD_CTRL) {
        m_mode = kKeySelection;
        for (Key& k : keys)
            if (k.frame == f)
                SetSelected(k, !IsSelected(k));
        return;
    }
    // Finds the first key not before f, which needs ascending order. With keys at 0, 10 and 20, f
    // = 12 stops at 20 and so is no hit.
    auto k = std::find_if(keys.begin(), keys.end(), [f](const Key& key) { return key.frame >= f; });
    if (!onKeyRow || k == keys.end() || k->frame != f)
        return;
    // A key that is already selected keeps the whole selection, so that a group can be dragged by
    // one of its keys. An unselected key first becomes the only selection.
    if (IsSelected(*k)) {
        m_copy = modifiers == (OS_MOD_CTRL | OS_MOD_SHIFT);
    } else {
        ClearSelection(keys);
        SetSelected(*k, true);
    }
    m_mode = kOnKey;
    // Keeps the starting frames; Draw adds m_delta to them to show where the keys would land.
    for (const Key& key : keys)
        if (IsSelected(key))
            m_movingFrames.push_back(key.frame);
}

bool UI_Anim::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_pressed)
        return false;
    QD_Env* env = GetEnv();
    const float x = mouse.position.x(), y = mouse.position.y();
    const float band = frame.y1 - kBand;
    const int f = FrameAt(x);
    m_mode = kIdle;
    m_movingFrames.clear();
    m_pressFrame = f;
    m_delta = 0;
    m_copy = false;
    // Measured from the middle of the area below the ruler, where the keys are; a press further
    // off than this does not grab a key.
    const bool onKeyRow = std::fabs(y - (band + frame.y0) / 2) < 0.8f * kText;
    const QD_EditorGlobals& g = g_editorGlobals;
    const bool inHandleHeight = y >= band + 1 && y <= frame.y1 - 1;
    // The upper handle is tested first, so it wins where the two overlap.
    if (inHandleHeight && std::fabs(x - FrameX(g.m_aMax)) <= kMargin) {
        m_mode = kRangeMax;
    } else if (inHandleHeight && std::fabs(x - FrameX(g.m_aMin)) <= kMargin) {
        m_mode = kRangeMin;
    } else if (y > band) {
        // The ruler away from the handles.
    } else if (env) {
        const EditedKeys keys = KeysOf(env->m_document, false);
        if (keys.shape)
            KeyPress(*keys.shape, f, mouse.modifiers, onKeyRow);
        else if (keys.xform)
            KeyPress(*keys.xform, f, mouse.modifiers, onKeyRow);
        // KeyPress found nothing to do, or there are no keys to edit.
        if (m_mode == kIdle) {
            m_mode = kScrub;
            env->ChangeFrame(f);
        }
    }
    SetNeedsDisplay();
    // Still idle means a press on the ruler away from the handles, or no environment. It is not
    // claimed, and later drags and the release are ignored because m_pressed stays false.
    if (m_mode == kIdle)
        return false;
    m_pressed = true;
    return true;
}

bool UI_Anim::OnLeftDrag(const OS_MouseState& mouse)
{
    if (!m_pressed)
        return false;
    const int f = FrameAt(mouse.position.x());
    QD_Env* env = GetEnv();
    QD_EditorGlobals& g = g_editorGlobals;
    switch (m_mode) {
    case kRangeMin:
    case kRangeMax: {
        // Neither end can pass the other: with the range 10 to 20, dragging the lower end to 25
        // stops at 20.
        int& end = m_mode == kRangeMin ? g.m_aMin : g.m_aMax;
        const int value = m_mode == kRangeMin ? std::min(f, g.m_aMax) : std::max(f, g.m_aMin);
        if (env) {
            // Files keep the range: a change must make quitting offer to save.
            if (value != end)
                env->m_history.MarkModified();
            // Written while the drag goes on, unlike key moves, which wait for the release.
            end = value;
            env->m_document.NotifyChanged(QD_DocChange::Frame);
        }
        break;
    }
    case kScrub:
        if (env)
            env->ChangeFrame(f);
        break;
    case kOnKey:
        // A press becomes a move only on reaching another frame, so small jitter still counts as a
        // click. Once moving, returning to the pressed frame gives a delta of 0 but stays a move.
        if (f != m_pressFrame) {
            m_mode = kMoveKeys;
            m_delta = f - m_pressFrame;
        }
        break;
    case kMoveKeys:
        m_delta = f - m_pressFrame;
        break;
    default:
        break;
    }
    SetNeedsDisplay();
    return true;
}

// Turns the finished gesture into a command or a plain selection. With keys 10 and 12 selected and
// m_delta 5, a move passes 10 and 12 to remove and 15 and 17 to add; a copy passes the same
// additions and nothing to remove. The key list's frames are not changed here but left to the
// command.
template <typename Key, typename Make>
void UI_Anim::Commit(QD_KeyList<Key>& keys, const Make& make)
{
    if (m_mode == kMoveKeys) {
        std::vector<Key> remove, add;
        for (const Key& k : keys) {
            if (!IsSelected(k))
                continue;
            if (!m_copy)
                remove.push_back(k);
            Key moved = k;
            moved.frame = k.frame + m_delta;
            add.push_back(moved);
        }
        // The new keys were copied with their selected flag, so the originals give theirs up and
        // the copies carry the selection on.
        if (m_copy)
            ClearSelection(keys);
        if (make && GetEnv())
            ExecuteBuiltCommand(*GetEnv(), make(std::move(remove), std::move(add)));
    } else if (m_mode == kOnKey) {
        // A click without a move narrows the selection to the pressed frame. This could not be
        // done at the press, when a drag of the whole group was still possible.
        for (Key& k : keys)
            SetSelected(k, k.frame == m_pressFrame);
    }
}

void UI_Anim::CommitKeys()
{
    QD_Env* env = GetEnv();
    if (!env)
        return;
    // Looks the keys up with the same argument as OnLeftDown, so the release edits the kind of
    // keys the press chose.
    const EditedKeys keys = KeysOf(env->m_document, false);
    if (keys.shape)
        Commit(*keys.shape, m_commands.shapeFrames);
    else if (keys.xform)
        Commit(*keys.xform, m_commands.xformFrames);
}

bool UI_Anim::OnLeftUp(const OS_MouseState&)
{
    if (!m_pressed)
        return false;
    m_pressed = false;
    // Must come before the resets below, as it reads m_mode, m_delta, m_copy and m_pressFrame.
    CommitKeys();
    m_pressFrame = -1;
    m_mode = kIdle;
    m_delta = 0;
    m_copy = false;
    m_movingFrames.clear();
    SetNeedsDisplay();
    return true;
}

void UI_Anim::Draw(UI_Batch& batch, const LRV_Rect& clip)
{
    QD_Env* env = GetEnv();
    if (!env || !env->m_document.m_scene)
        return;
    const QD_EditorGlobals& g = g_editorGlobals;
    const float L = frame.x0, B = frame.y0, T = frame.y1, W = std::max(clip.x1, frame.x1);
    const float band = T - kBand;
    // The frames run on past the right edge W, where the views beside the
    // timeline are: nothing is drawn there. Shapes are cut at the edge, a
    // text is drawn only where it shows whole.
    auto fill = [&](uint32_t colour, LRV_Rect r, float radius = 0) {
        r.x1 = std::min(r.x1, W);
        Fill(batch, colour, r, radius);
    };
    auto text = [&](const UI_TextStyle& style, const LRV_Rect& r, const std::string& s) {
        if (r.x1 <= W)
            batch.DrawText(style, r, s);
    };
    fill(Grey(40), LRV_Rect{L, B, W, band});
    // The stretches outside the frame range are painted over the base in a lighter grey.
    fill(Grey(50), LRV_Rect{L, B, FrameX(g.m_aMin), band});
    fill(Grey(50), LRV_Rect{FrameX(g.m_aMax), B, W, band});
    for (int f = 0; f <= kLastFrame && FrameX(f) - 0.5f < W; ++f)
        fill(Grey(55), LRV_Rect{FrameX(f) - 0.5f, B, FrameX(f) + 0.5f, band});
    const UI_TextStyle ruler = Style(kText, 0, LRV_RGBA8::FromWord(0xff969696u));
    for (int f = 0; f <= kLastFrame; f += 10)
        text(ruler, LRV_Rect{FrameX(f) - kMargin, band, FrameX(f) + kMargin, T}, FormatString("%d", f));

    auto drawKeys = [&](const auto& keys) {
        // Keys being moved are skipped here and drawn at their new place further down. For a copy
        // the originals stay visible as well.
        const bool moving = (m_mode == kOnKey || m_mode == kMoveKeys) && !m_copy;
        for (const auto& k : keys) {
            if (moving && IsSelected(k))
                continue;
            const LRV_RGBA8 c = IsSelected(k) ? LRV_RGBA8::FromWord(kSelectedKey) : m_keyColor;
            text(Style(kText, 3, c), LRV_Rect{FrameX(k.frame) - kText, B, FrameX(k.frame) + kText, band}, "\u25C6");
        }
    };
    const EditedKeys keys = KeysOf(env->m_document, true);
    if (keys.shape)
        drawKeys(*keys.shape);
    else if (keys.xform)
        drawKeys(*keys.xform);
    for (int f : m_movingFrames) {
        const int at = f + m_delta;
        // A key dragged off the timeline is not shown: frame 10 with a delta of -12 would be at
        // -2.
        if (at < 0 || at > kLastFrame)
            continue;
        text(Style(kText * 1.2f, 3, LRV_RGBA8::FromWord(kSelectedKey)),
             LRV_Rect{FrameX(at) - kText, B, FrameX(at) + kText, band}, "\u25C6");
    }

    const int c = env->m_document.m_frame;
    const UI_TextStyle light = Style(kText, 0, LRV_RGBA8::FromWord(0xffdcdcdcu));
    const LRV_Rect marker{FrameX(c) - kMargin, band - kCurrentHeight, FrameX(c) + kMargin, band};
    text(light, marker, FormatString("%d", c));
    for (int v : {g.m_aMin, g.m_aMax})
        text(light, LRV_Rect{FrameX(v) - kMargin, band + 1, FrameX(v) + kMargin, T - 1}, FormatString("%d", v));
    fill(Grey(120), LRV_Rect{FrameX(c) - 0.5f, B, FrameX(c) + 0.5f, band});
    fill(Grey(120), marker, 2);
    for (int v : {g.m_aMin, g.m_aMax}) {
        const LRV_Rect handle{FrameX(v) - kMargin, band + 1, FrameX(v) + kMargin, T - 1};
        fill(Grey(120), handle, 2);
        // Inset by one unit on each side, so the lighter fill beneath remains as an outline.
        fill(Grey(55), LRV_Rect{handle.x0 + 1, handle.y0 + 1, handle.x1 - 1, handle.y1 - 1}, 1);
    }
}
