/*
 * Parses and runs three commands that change loop flags, key selection and the current frame. Each
 * ParseArgs checks the first word against its own list through ReadNameAndValue and leaves the
 * result in m_name and m_value for Execute. The open shape node is preferred as the target, and
 * the selection of the open group is used otherwise. Frame steps are first computed as a plain
 * number and then go through one ChangeFrame call that can be refused.
 */
#include "commands/scene/anim_frame.h"

#include "commands/scene/scene_targets.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "scene/node.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <vector>

const LRV_ClassInfo QD_CMD_AnimSet::classInfo{"QD_CMD_AnimSet", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_AnimSelect::classInfo{"QD_CMD_AnimSelect", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_StepFrame::classInfo{"QD_CMD_StepFrame", &QD_CMD::classInfo};

namespace {

// A name token, one of words, then, when value is given, an integer.
bool ReadNameAndValue(QD_ICMD& command, const char* args, std::initializer_list<const char*> words,
                      std::string& name, int* value)
{
    name.clear();
    QD_ArgReader in(command, args);
    if (!in.Word("word", &name))
        return false;
    std::string list;
    bool known = false;
    // The loop does not stop at a match, because the full list is needed for the refusal text, for
    // instance "loop, global".
    for (const char* w : words) {
        known = known || name == w;
        list += list.empty() ? w : std::string(", ") + w;
    }
    if (!known)
        return command.Refuse("word must be " + list + ", not " + name);
    // A null value means the command takes a name alone; anything after the last expected token
    // fails the parse.
    return (!value || in.Int("value", value)) && in.End();
}

void NotifyAttribute(QD_Env* env)
{
    if (env)
        env->m_document.NotifyChanged(QD_DocChange::Attribute);
}

// The frames of the keys "astep key" steps through: the open shape node's,
// else the first selected node's.
std::vector<int> StepKeyFrames(const QD_SceneDocument& doc)
{
    std::vector<int> frames;
    if (std::shared_ptr<QD_XformNode> open = OpenModelNodeOf(doc)) {
        for (const QD_ShapeKey& k : static_cast<const QD_ShapeNode&>(*open->child).frames)
            frames.push_back(k.frame);
    } else if (OpenGroupOf(doc) && !doc.m_selection.selection.empty()) {
        for (const QD_XformKey& k : doc.m_selection.selection.front()->frames)
            frames.push_back(k.frame);
    }
    return frames;
}

// The key frame "astep key <value>" aims at; -1 for none.
int KeyTarget(const std::vector<int>& frames, int cur, int value)
{
    // The searches need frames in ascending order. With keys 0, 10 and 20 and the current frame
    // 10, value 1 gives 20 and value -1 gives 0. Past either end the outermost key is returned,
    // even if it is the current frame or lies on the wrong side of it; Execute checks for that.
    if (frames.empty())
        return -1;
    switch (value) {
    case 1: {
        auto at = std::lower_bound(frames.begin(), frames.end(), cur + 1);
        return at != frames.end() ? *at : frames.back();
    }
    case -1: {
        auto at = std::lower_bound(frames.begin(), frames.end(), cur - 1);
        if (at != frames.end() && *at == cur - 1)
            return *at;
        return at != frames.begin() ? *(at - 1) : frames.front();
    }
    case 2:
        return frames.back();
    case -2:
        return frames.front();
    default:
        return -1;
    }
}

} // namespace

// ---------------------------------------------------------------- aset

bool QD_CMD_AnimSet::ParseArgs(const char* args)
{
    // Sent before the arguments are read, so listeners are notified even if the parse then fails.
    NotifyAttribute(m_env);
    return ReadNameAndValue(*this, args, {"loop", "global"}, m_name, &m_value);
}

bool QD_CMD_AnimSet::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    // Read before anything changes; the current frame is set again below only if it had no
    // unrecorded edits at this point.
    const bool unrecorded = doc.HasUnrecordedFrames();
    if (m_name == "loop") {
        const bool loop = m_value != 0;
        // Setting a flag to the value it already has leaves the document unmodified. With several
        // nodes, one that differs is enough.
        bool changed = false;
        if (std::shared_ptr<QD_XformNode> open = OpenModelNodeOf(doc)) {
            auto& shape = static_cast<QD_ShapeNode&>(*open->child);
            changed = shape.loop != loop;
            shape.loop = loop;
        } else if (OpenGroupOf(doc)) {
            for (const auto& x : doc.m_selection.selection) {
                changed = changed || x->loop != loop;
                x->loop = loop;
            }
        }
        // Files keep the flag, and nothing in the history can give it back.
        if (changed)
            m_env->m_history.MarkModified();
    } else if (m_name == "global") {
        // Stored as given, not reduced to 0 or 1 as the loop flag is.
        g_editorGlobals.m_globalAnimation = m_value;
    }
    if (!unrecorded)
        doc.SetFrame(doc.m_frame, true);
    doc.NotifyChanged(QD_DocChange::Attribute | QD_DocChange::Keys | QD_DocChange::Frame);
    return true;
}

// ---------------------------------------------------------------- asel

bool QD_CMD_AnimSelect::ParseArgs(const char* args)
{
    NotifyAttribute(m_env);
    return ReadNameAndValue(*this, args, {"all", "none", "inv"}, m_name, nullptr);
}

bool QD_CMD_AnimSelect::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    // The member pointer lets one body serve both key types, whose selection fields have different
    // names. The whole field is overwritten, and "inv" turns any nonzero value into 0.
    auto change = [this](auto& keys, auto member) {
        for (auto& k : keys) {
            if (m_name == "all")
                k.*member = 1;
            else if (m_name == "none")
                k.*member = 0;
            else if (m_name == "inv")
                k.*member = k.*member ? 0 : 1;
        }
    };
    if (std::shared_ptr<QD_XformNode> open = OpenModelNodeOf(doc))
        change(static_cast<QD_ShapeNode&>(*open->child).frames, &QD_ShapeKey::flag);
    else if (OpenGroupOf(doc) && !doc.m_selection.selection.empty())
        change(doc.m_selection.selection.front()->frames, &QD_XformKey::flags);
    doc.NotifyChanged(QD_DocChange::Keys);
    return true;
}

// ---------------------------------------------------------------- astep

bool QD_CMD_StepFrame::ParseArgs(const char* args)
{
    return ReadNameAndValue(*this, args, {"set", "key", "time"}, m_name, &m_value);
}

bool QD_CMD_StepFrame::Execute()
{
    const QD_SceneDocument& doc = m_env->m_document;
    const int first = g_editorGlobals.m_aMin, last = g_editorGlobals.m_aMax;
    const int cur = doc.m_frame;
    // The only refusal: the user kept the frame's unrecorded edits.
    const auto change = [this](int frame) {
        return m_env->ChangeFrame(frame) || Refuse("the frame stays, with its unrecorded edits");
    };
    if (m_name == "set")
        return change(m_value);
    if (m_name == "key") {
        const int m = KeyTarget(StepKeyFrames(doc), cur, m_value);
        int target;
        // A key is taken only if it lies inside the play range and in the direction of the step;
        // otherwise the step goes to the end of the range on that side. With range 0..30, keys 0,
        // 10 and 20 and the current frame 20, value 1 finds 20 again and so moves to 30.
        if (m >= first && m <= last) {
            if (m_value > 0)
                target = m > cur ? m : last;
            else if (m_value == 0)
                target = m;
            else
                target = m < cur ? m : first;
        } else {
            target = m_value > 0 ? last : first;
        }
        return change(target);
    }
    if (m_name == "time") {
        // In 64 bits: a step of any size neither overflows nor wraps wrongly.
        int64_t target = int64_t(cur) + m_value;
        const int64_t n = int64_t(last) - first + 1;
        // The second addition of n is needed because % keeps the sign of a negative number. In a
        // range of 0..29, frame 28 plus 5 gives 33 and wraps to 3, and frame 2 minus 5 gives -3
        // and wraps to 27. From a frame outside the range, or with an empty range, the step is
        // taken without wrapping.
        if (n >= 1 && cur >= first && cur <= last)
            target = first + ((target - first) % n + n) % n;
        return change(int(std::clamp<int64_t>(target, INT_MIN, INT_MAX)));
    }
    // ParseArgs admits only the three names, so this answers a command whose m_name was set some
    // other way.
    return Refuse("word must be set, key or time, not " + m_name);
}
