#pragma once

// Keyframes of transform and shape nodes, and the normalisers that keep a key
// list sorted by frame with unique frames, no negative frame and at most
// kMaxKeyframes entries (frames 0 through 360).

#include "scene/key_list.h"
#include "scene/transform.h"

#include <cstdint>
#include <memory>
#include <vector>

class QD_ShapeModel;

constexpr int kMaxKeyframes = 361;
constexpr int kLastFrame = 360;

// 24 bytes. `flags` travels with the key; it is never stored in files. A
// non-zero `flags` (`flag` of a shape key) marks a key selected on the
// timeline.
struct QD_XformKey {
    int32_t frame = -1;
    QD_PackedTransform transform;
    int32_t flags = 0;
};

struct QD_ShapeKey {
    int32_t frame = -1;
    std::shared_ptr<QD_ShapeModel> model;
    uint8_t flag = 0;
};

// dst becomes src sorted by frame; of keys with equal frames the first in src
// order remains; keys with a negative frame are removed; the list is cut to its
// first kMaxKeyframes keys; spare capacity is released. dst may be src.
void SetXformFrames(std::vector<QD_XformKey>& dst, const std::vector<QD_XformKey>& src);
void SetShapeFrames(std::vector<QD_ShapeKey>& dst, const std::vector<QD_ShapeKey>& src);
// The same for a node's list; src may be dst's keys.
void SetXformFrames(QD_KeyList<QD_XformKey>& dst, const std::vector<QD_XformKey>& src);
void SetShapeFrames(QD_KeyList<QD_ShapeKey>& dst, const std::vector<QD_ShapeKey>& src);

// Puts one key into a normalised list: replaces the key of its frame (the
// replaced key is returned) or goes in at its place. A frame outside
// 0..kLastFrame changes nothing. Returns the empty key when nothing was
// replaced.
QD_ShapeKey InsertShapeFrame(std::vector<QD_ShapeKey>& list, const QD_ShapeKey& key);

// out becomes copies of the selected keys, in list order.
void CopySelectedShapeFrames(const std::vector<QD_ShapeKey>& list, std::vector<QD_ShapeKey>& out);
void CopySelectedXformFrames(const std::vector<QD_XformKey>& list, std::vector<QD_XformKey>& out);
