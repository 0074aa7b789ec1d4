/*
 * Looks up what a node's keys give at one frame. Both evaluators reject an empty list first, then
 * let LoopFrame wrap the frame in place and KeyAtOrBefore pick the key that governs it. The binary
 * search there needs the keys in ascending order of frame.
 */
#include "editor/keyframe_eval.h"

#include "scene/node.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The frame wrapped into the keys' span when looping; false for an empty span.
template <typename Key>
bool LoopFrame(const std::vector<Key>& keys, bool loop, int& frame)
{
    if (!loop)
        return true;
    const long long first = keys.front().frame;
    const long long span = (long long)keys.back().frame - first + 1;
    if (span <= 0)
        return false;
    // The remainder takes the sign of the dividend, so a frame before the first key has to be
    // lifted. Keys from 10 to 19 span 10 frames: frame 8 gives -2, then 8, and ends as frame 18.
    long long r = ((long long)frame - first) % span;
    if (r < 0)
        r += span;
    frame = int(first + r);
    return true;
}

// Index of the key at the frame, else of the key before it, else 0.
template <typename Key>
size_t KeyAtOrBefore(const std::vector<Key>& keys, int frame)
{
    auto it = std::lower_bound(keys.begin(), keys.end(), frame, [](const Key& k, int f) { return k.frame < f; });
    if (it != keys.end() && it->frame == frame)
        return size_t(it - keys.begin());
    return it == keys.begin() ? 0 : size_t(it - keys.begin()) - 1;
}

int32_t RoundToInt(double v)
{
    // A NaN would pass through std::clamp unchanged and make the cast undefined.
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(std::floor(v + 0.5), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

bool EvaluateXformKeys(const QD_XformNode& node, int frame, QD_PackedTransform* out)
{
    const std::vector<QD_XformKey>& keys = node.frames;
    if (keys.empty() || !LoopFrame(keys, node.loop, frame))
        return false;
    const size_t i0 = KeyAtOrBefore(keys, frame);
    const QD_XformKey& k0 = keys[i0];
    // At the last key k1 is k0 itself, so a stays 0 and the translation holds.
    const QD_XformKey& k1 = i0 + 1 < keys.size() ? keys[i0 + 1] : k0;
    double a = 0.0;
    // Two keys on one frame (possible in a damaged file) interpolate nothing.
    if (k1.frame != k0.frame)
        a = std::clamp(double((long long)frame - k0.frame) / double((long long)k1.frame - k0.frame), 0.0, 1.0);
    QD_PackedTransform v;
    for (int i = 0; i < 3; ++i)
        v.t[i] = RoundToInt(double(k0.transform.t[i]) + (double(k1.transform.t[i]) - k0.transform.t[i]) * a);
    v.rotation = k0.transform.rotation;
    *out = v;
    return true;
}

std::shared_ptr<QD_ShapeModel> EvaluateShapeKeys(const QD_ShapeNode& node, int frame)
{
    const std::vector<QD_ShapeKey>& keys = node.frames;
    if (keys.empty() || !LoopFrame(keys, node.loop, frame))
        return nullptr;
    return keys[KeyAtOrBefore(keys, frame)].model;
}
