/*
 * Changes the key list of one node, with the same template code for shape keys and transform keys.
 * Execute finds the node, lets the virtual CollectFrameChanges name the keys to remove and to add,
 * merges them frame by frame and writes the result back. It keeps the whole list from before and
 * after, and undo and redo simply write one of these back. The small overloads below are the only
 * place where the two kinds of key are told apart.
 */
#include "commands/scene/keyframe_edit.h"

#include "base/text.h"
#include "commands/scene/scene_targets.h"
#include "editor/command_args.h"
#include "editor/env.h"
#include "scene/node.h"

#include <algorithm>
#include <array>

const LRV_ClassInfo QD_CMD_AddShapeFrame::classInfo{"QD_CMD_AddShapeFrame", &QD_CMD_NodeEdit::classInfo};
const LRV_ClassInfo QD_CMD_AddXformFrame::classInfo{"QD_CMD_AddXformFrame", &QD_CMD_NodeEdit::classInfo};
const LRV_ClassInfo QD_CMD_DeleteShapeFrames::classInfo{"QD_CMD_DeleteShapeFrames", &QD_CMD_NodeEdit::classInfo};
const LRV_ClassInfo QD_CMD_DeleteXformFrames::classInfo{"QD_CMD_DeleteXformFrames", &QD_CMD_NodeEdit::classInfo};
const LRV_ClassInfo QD_CMD_ReverseShapeFrames::classInfo{"QD_CMD_ReverseShapeFrames", &QD_CMD_NodeEdit::classInfo};
const LRV_ClassInfo QD_CMD_ReverseXformFrames::classInfo{"QD_CMD_ReverseXformFrames", &QD_CMD_NodeEdit::classInfo};
const LRV_ClassInfo QD_CMD_RemoveAndAddShapeFrames::classInfo{"QD_CMD_RemoveAndAddShapeFrames",
                                                              &QD_CMD_NodeEdit::classInfo};
const LRV_ClassInfo QD_CMD_RemoveAndAddXformFrames::classInfo{"QD_CMD_RemoveAndAddXformFrames",
                                                              &QD_CMD_NodeEdit::classInfo};

namespace {

// What the edits need to know of each kind of key: its payload (the model
// for shape keys, the transform for transform keys) and its selected flag.
void SetSelected(QD_ShapeKey& k, bool s) { k.flag = s ? 1 : 0; }
void SetSelected(QD_XformKey& k, bool s) { k.flags = s ? 1 : 0; }
bool SamePayload(const QD_ShapeKey& a, const QD_ShapeKey& b) { return a.model == b.model; }
bool SamePayload(const QD_XformKey& a, const QD_XformKey& b) { return a.transform == b.transform; }
void SwapPayload(QD_ShapeKey& a, QD_ShapeKey& b) { std::swap(a.model, b.model); }
void SwapPayload(QD_XformKey& a, QD_XformKey& b) { std::swap(a.transform, b.transform); }
void TakePayload(QD_ShapeKey& k, const QD_ShapeNode& n) { k.model = n.model; }
void TakePayload(QD_XformKey& k, const QD_XformNode& n) { k.transform = n.transform; }
// Every write to a node's key list goes through these two, in Execute as well as in undo and redo.
void Normalise(QD_KeyList<QD_ShapeKey>& dst, const std::vector<QD_ShapeKey>& src) { SetShapeFrames(dst, src); }
void Normalise(QD_KeyList<QD_XformKey>& dst, const std::vector<QD_XformKey>& src) { SetXformFrames(dst, src); }
void CopySelected(const std::vector<QD_ShapeKey>& l, std::vector<QD_ShapeKey>& out) { CopySelectedShapeFrames(l, out); }
void CopySelected(const std::vector<QD_XformKey>& l, std::vector<QD_XformKey>& out) { CopySelectedXformFrames(l, out); }

bool OnTimeline(int frame)
{
    return frame >= 0 && frame <= kLastFrame;
}

// Swapping with an empty temporary gives the memory back, which clear() need not do.
template <typename Key>
void Release(std::vector<Key>& v)
{
    std::vector<Key>().swap(v);
}

} // namespace

// ---------------------------------------------------------------- the generic edit

template <typename N>
bool QD_CMD_IRemoveAndAddFrames<N>::CollectFrameChanges(std::vector<Key>&, std::vector<Key>&)
{
    return true;
}

template <typename N>
bool QD_CMD_IRemoveAndAddFrames<N>::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    const std::shared_ptr<QD_Node> node = doc.GetShapeNode();
    if (!node || !node->template IsKindOf<N>())
        return this->Refuse(WhyNoSelection(doc));
    m_node = std::static_pointer_cast<N>(node);
    // Read before the list changes; at the end it decides whether the document is set to its
    // current frame again.
    const bool unrecorded = doc.HasUnrecordedFrames();
    if (!CollectFrameChanges(m_framesToRemove, m_framesToAdd))
        return false;
    const std::vector<Key>& list = m_node->frames;
    // A copy is needed, because list refers to the node's own keys, which are overwritten further
    // down.
    m_oldFrames = list;

    // The table holds the keys of frames 0..360; keys beyond it (a file may
    // hold them) are carried over as they are.
    std::vector<Key> table(size_t(kLastFrame) + 1);
    std::vector<Key> beyond;
    for (const Key& k : list) {
        if (OnTimeline(k.frame))
            table[size_t(k.frame)] = k;
        else
            beyond.push_back(k);
    }
    // A slot is in use when its key carries the slot's own frame number. This relies on a default
    // Key having a frame outside 0..360; otherwise an untouched slot would pass for a key.
    auto inUse = [&table](int frame) { return OnTimeline(frame) && table[size_t(frame)].frame == frame; };
    // Requests for frames without a key are dropped first, then the rest are replaced by the real
    // keys, so the comparison below sees true contents. Adding over 3 to 5 with a single key at 4
    // leaves only 4 to remove.
    std::erase_if(m_framesToRemove, [&inUse](const Key& k) { return !inUse(k.frame); });
    for (Key& k : m_framesToRemove)
        k = table[size_t(k.frame)];
    std::erase_if(m_framesToAdd, [](const Key& k) { return !OnTimeline(k.frame); });

    // The lists are compared pairwise, so both must name their frames in the same order. The
    // selected flag is not looked at: an edit that would alter only the selection counts as no
    // change.
    const bool same = m_framesToRemove.size() == m_framesToAdd.size() &&
                      std::equal(m_framesToRemove.begin(), m_framesToRemove.end(), m_framesToAdd.begin(),
                                 [](const Key& a, const Key& b) { return a.frame == b.frame && SamePayload(a, b); });
    if (same)
        return this->Refuse(kRefuseNoChange);

    for (Key& k : table)
        SetSelected(k, false);
    // Removal has to come before adding, since a replaced frame stands in both lists and would
    // otherwise end up empty.
    for (const Key& k : m_framesToRemove)
        table[size_t(k.frame)] = Key();
    for (const Key& k : m_framesToAdd)
        table[size_t(k.frame)] = k;
    m_newFrames.clear();
    // Walking the slots upwards yields the keys in ascending frame order.
    for (int f = 0; f <= kLastFrame; ++f)
        if (inUse(f))
            m_newFrames.push_back(table[size_t(f)]);
    m_newFrames.insert(m_newFrames.end(), beyond.begin(), beyond.end());
    m_newFrames.shrink_to_fit();
    Normalise(m_node->frames, m_newFrames);

    // Undo and redo need only the two full lists, so the request lists need not stay in the
    // history.
    Release(m_framesToRemove);
    Release(m_framesToAdd);
    if (!unrecorded)
        doc.SetFrame(doc.m_frame, true);
    doc.NotifyChanged(QD_DocChange::Keys);
    return true;
}

template <typename N>
void QD_CMD_IRemoveAndAddFrames<N>::UndoImpl()
{
    // The command holds the node itself, so this works whatever is selected or open by now.
    Normalise(m_node->frames, m_oldFrames);
    m_env->m_document.NotifyChanged(QD_DocChange::Keys);
}

template <typename N>
void QD_CMD_IRemoveAndAddFrames<N>::RedoImpl()
{
    Normalise(m_node->frames, m_newFrames);
    m_env->m_document.NotifyChanged(QD_DocChange::Keys);
}

// ---------------------------------------------------------------- aadd

template <typename N>
bool QD_CMD_IAddFrame<N>::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    if (in.AtEnd()) {
        m_first = m_last = this->m_env ? this->m_env->m_document.m_frame : 0;
        return true;
    }
    if (!in.Int("first frame", &m_first))
        return false;
    m_last = m_first;
    if ((!in.AtEnd() && !in.Int("last frame", &m_last)) || !in.End())
        return false;
    if (m_first > m_last)
        return this->Refuse(FormatString("first frame %d is after last frame %d", m_first, m_last));
    // Has to be tested before clamping, which would turn 400 to 500 into the single frame 360.
    if (m_last < 0 || m_first > kLastFrame)
        return this->Refuse(FormatString("frames %d to %d lie outside 0 to %d", m_first, m_last, kLastFrame));
    // A range that reaches past the animation is cut to it ("aadd -5 3"
    // covers 0 to 3).
    m_first = in.Clamp("first frame", m_first, 0, kLastFrame);
    m_last = in.Clamp("last frame", m_last, 0, kLastFrame);
    return true;
}

template <typename N>
bool QD_CMD_IAddFrame<N>::CollectFrameChanges(std::vector<Key>& remove, std::vector<Key>& add)
{
    // Repeated here for commands that were filled in code and never passed ParseArgs. A range of
    // 365 to 370 becomes 365 to 360, which is empty and refused.
    m_first = std::max(m_first, 0);
    m_last = std::min(m_last, kLastFrame);
    if (m_first > m_last)
        return this->Refuse(FormatString("frame %d lies outside 0 to %d", m_first, kLastFrame));
    const size_t n = size_t(m_last - m_first + 1);
    // Both lists name the same frames, so existing keys are replaced; Execute drops the removals
    // that meet no key.
    remove.assign(n, Key());
    add.assign(n, Key());
    for (size_t i = 0; i < n; ++i) {
        remove[i].frame = add[i].frame = m_first + int(i);
        TakePayload(add[i], *this->m_node);
        SetSelected(add[i], true);
    }
    return true;
}

// ---------------------------------------------------------------- adel

template <typename N>
bool QD_CMD_IDeleteFrames<N>::CollectFrameChanges(std::vector<Key>& remove, std::vector<Key>&)
{
    if (m_frame < 0)
        m_frame = this->m_env->m_document.m_frame;
    if (!OnTimeline(m_frame))
        return this->Refuse(FormatString("frame %d lies outside 0 to %d", m_frame, kLastFrame));
    const std::vector<Key>& list = this->m_node->frames;
    // Selected keys win over m_frame. The add list stays empty, which makes the edit a pure
    // removal.
    CopySelected(list, remove);
    if (remove.empty()) {
        // The binary search needs the list in ascending frame order.
        auto at = std::lower_bound(list.begin(), list.end(), m_frame,
                                   [](const Key& k, int frame) { return k.frame < frame; });
        if (at != list.end() && at->frame == m_frame)
            remove = {*at};
    }
    if (remove.empty())
        return this->Refuse(FormatString("no key is selected, and frame %d has none", m_frame));
    return true;
}

// ---------------------------------------------------------------- arev

template <typename N>
bool QD_CMD_IReverseFrames<N>::CollectFrameChanges(std::vector<Key>& remove, std::vector<Key>& add)
{
    // Only keys on the timeline take part: a key beyond it keeps its content.
    const std::vector<Key>& list = this->m_node->frames;
    CopySelected(list, remove);
    if (remove.empty())
        remove = list;
    std::erase_if(remove, [](const Key& k) { return !OnTimeline(k.frame); });
    if (remove.empty())
        return this->Refuse("there are no keys to reverse");
    // Starting from a copy keeps frames and flags where they are, as only the payload is swapped.
    // Keys at 0, 4 and 9 holding A, B and C end up holding C, B and A. A single key or a symmetric
    // run comes out equal, and Execute then refuses it as no change.
    add = remove;
    const size_t c = add.size();
    for (size_t i = 0; i < c / 2; ++i)
        SwapPayload(add[i], add[c - 1 - i]);
    return true;
}

// The template members are defined in this source only and the header declares these instances
// extern, so a further node kind needs its lines in both places.
template class QD_CMD_IRemoveAndAddFrames<QD_ShapeNode>;
template class QD_CMD_IRemoveAndAddFrames<QD_XformNode>;
template class QD_CMD_IAddFrame<QD_ShapeNode>;
template class QD_CMD_IAddFrame<QD_XformNode>;
template class QD_CMD_IDeleteFrames<QD_ShapeNode>;
template class QD_CMD_IDeleteFrames<QD_XformNode>;
template class QD_CMD_IReverseFrames<QD_ShapeNode>;
template class QD_CMD_IReverseFrames<QD_XformNode>;
