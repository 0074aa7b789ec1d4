#include "scene/keyframe.h"

#include <algorithm>

namespace {

template <typename Key>
void Normalise(std::vector<Key>& dst, const std::vector<Key>& src)
{
    std::vector<Key> keys;
    keys.reserve(src.size());
    for (const Key& k : src)
        if (k.frame >= 0)
            keys.push_back(k);
    // A stable sort keeps the first of several keys given for one frame.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.frame < b.frame; });
    auto last = std::unique(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.frame == b.frame; });
    keys.erase(last, keys.end());
    if (keys.size() > size_t(kMaxKeyframes))
        keys.resize(kMaxKeyframes);
    keys.shrink_to_fit();
    dst = std::move(keys);
}

} // namespace

void SetXformFrames(std::vector<QD_XformKey>& dst, const std::vector<QD_XformKey>& src)
{
    Normalise(dst, src);
}

void SetShapeFrames(std::vector<QD_ShapeKey>& dst, const std::vector<QD_ShapeKey>& src)
{
    Normalise(dst, src);
}
