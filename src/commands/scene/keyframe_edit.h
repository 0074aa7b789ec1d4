#pragma once

// Undoable edits of a node's keyframe list: the open shape node's model keys
// while a model is open, else the transform keys of the first selected node.
// Every edit is one generic change: keys to remove and keys to add, merged
// into the list through a table of the frames 0..360. Afterwards exactly the
// added keys that carry the selected flag are selected. Keys a file brought
// in above frame 360 lie outside the table: they are carried over unchanged.
//   "aadd" [first [last]]  QD_CMD_AddShapeFrame / QD_CMD_AddXformFrame:
//          the node's current model or transform as selected keys over the
//          frames (the current frame without argument), clamped to 0..360
//   "adel" QD_CMD_DeleteShapeFrames / QD_CMD_DeleteXformFrames: the selected
//          keys, else the key at the current frame
//   "arev" QD_CMD_ReverseShapeFrames / QD_CMD_ReverseXformFrames: the
//          selected keys' contents (all keys' when none is selected) in
//          reverse order, frames and selection staying
// The timeline builds QD_CMD_RemoveAndAddShapeFrames and
// QD_CMD_RemoveAndAddXformFrames with both lists filled.
// Each is a snapshot edit: undo brings back the frame, path and selection of
// the moment before, counted toward the periodic backup, never merged. An
// edit that changes nothing is not recorded.

#include "editor/command_bases.h"
#include "scene/keyframe.h"

#include <memory>
#include <vector>

class QD_ShapeNode;
class QD_XformNode;

template <typename N>
struct QD_KeyOf;
template <>
struct QD_KeyOf<QD_ShapeNode> {
    using Type = QD_ShapeKey;
};
template <>
struct QD_KeyOf<QD_XformNode> {
    using Type = QD_XformKey;
};

// No class record of its own: answers QD_CMD_NodeEdit's.
template <typename N>
class QD_CMD_IRemoveAndAddFrames : public QD_CMD_NodeEdit {
public:
    using Key = typename QD_KeyOf<N>::Type;

    void UndoImpl() override;
    void RedoImpl() override;
    // True when the node's list changed.
    bool Execute() override;
    // Fills both lists for the edited node; false when there is nothing to
    // do. Here: the lists as their creator filled them.
    virtual bool CollectFrameChanges(std::vector<Key>& remove, std::vector<Key>& add);

    std::shared_ptr<N> m_node;
    std::vector<Key> m_oldFrames;
    std::vector<Key> m_newFrames;
    std::vector<Key> m_framesToRemove;
    std::vector<Key> m_framesToAdd;
};

template <typename N>
class QD_CMD_IAddFrame : public QD_CMD_IRemoveAndAddFrames<N> {
public:
    using Key = typename QD_KeyOf<N>::Type;
    // Nothing: the current frame; one number: that frame; two: the range.
    bool ParseArgs(const char* args) override;
    bool CollectFrameChanges(std::vector<Key>& remove, std::vector<Key>& add) override;

    int m_first = -1;
    int m_last = -1;
};

template <typename N>
class QD_CMD_IDeleteFrames : public QD_CMD_IRemoveAndAddFrames<N> {
public:
    using Key = typename QD_KeyOf<N>::Type;
    bool CollectFrameChanges(std::vector<Key>& remove, std::vector<Key>& add) override;

    int m_frame = -1; // the current frame when negative
};

template <typename N>
class QD_CMD_IReverseFrames : public QD_CMD_IRemoveAndAddFrames<N> {
public:
    using Key = typename QD_KeyOf<N>::Type;
    bool CollectFrameChanges(std::vector<Key>& remove, std::vector<Key>& add) override;
};

class QD_CMD_AddShapeFrame : public QD_CMD_IAddFrame<QD_ShapeNode> {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
};

class QD_CMD_AddXformFrame : public QD_CMD_IAddFrame<QD_XformNode> {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
};

class QD_CMD_DeleteShapeFrames : public QD_CMD_IDeleteFrames<QD_ShapeNode> {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
};

class QD_CMD_DeleteXformFrames : public QD_CMD_IDeleteFrames<QD_XformNode> {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
};

class QD_CMD_ReverseShapeFrames : public QD_CMD_IReverseFrames<QD_ShapeNode> {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
};

class QD_CMD_ReverseXformFrames : public QD_CMD_IReverseFrames<QD_XformNode> {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
};

class QD_CMD_RemoveAndAddShapeFrames : public QD_CMD_IRemoveAndAddFrames<QD_ShapeNode> {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
};

class QD_CMD_RemoveAndAddXformFrames : public QD_CMD_IRemoveAndAddFrames<QD_XformNode> {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
};

extern template class QD_CMD_IRemoveAndAddFrames<QD_ShapeNode>;
extern template class QD_CMD_IRemoveAndAddFrames<QD_XformNode>;
extern template class QD_CMD_IAddFrame<QD_ShapeNode>;
extern template class QD_CMD_IAddFrame<QD_XformNode>;
extern template class QD_CMD_IDeleteFrames<QD_ShapeNode>;
extern template class QD_CMD_IDeleteFrames<QD_XformNode>;
extern template class QD_CMD_IReverseFrames<QD_ShapeNode>;
extern template class QD_CMD_IReverseFrames<QD_XformNode>;
