/*
 * Turns key lists in arbitrary order into sorted ones without repeated frames, inserts single keys
 * into such lists and picks out selected keys. The public functions only choose the key type, and
 * for a selection its flag field, for the shared templates. The form for a node's list runs the
 * same steps on the vector inside it.
 */
#include "scene/keyframe.h"

#include <algorithm>

namespace {

template <typename Key>
void Normalise(std::vector<Key>& dst, const std::vector<Key>& src)
{
    // The keys are gathered in a new vector, so src is read to its end before dst changes.
    std::vector<Key> keys;
    keys.reserve(src.size());
    for (const Key& k : src)
        if (k.frame >= 0)
            keys.push_back(k);
    // A stable sort keeps the first of several keys given for one frame.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.frame < b.frame; });
    // unique compares only neighbours, so it needs the sorted order: frames 5, 2, 5 become 2, 5, 5
    // and then 2, 5.
    auto last = std::unique(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.frame == b.frame; });
    keys.erase(last, keys.end());
    if (keys.size() > size_t(kMaxKeyframes))
        keys.resize(kMaxKeyframes);
    keys.shrink_to_fit();
    dst = std::move(keys);
}

template <typename Key>
void Normalise(QD_KeyList<Key>& dst, const std::vector<Key>& src)
{
    Normalise(dst.Edit(), src);
    // Every key may have been dropped, which would leave an empty vector held.
    dst.Settle();
}

template <typename Key, typename IsSelected>
void CopySelected(const std::vector<Key>& list, std::vector<Key>& out, IsSelected isSelected)
{
    size_t count = 0;
    for (const Key& k : list)
        count += isSelected(k) ? 1 : 0;
    // The list is read again after this, so out must be a different vector.
    out.clear();
    out.reserve(count);
    for (const Key& k : list)
        if (isSelected(k))
            out.push_back(k);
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

void SetXformFrames(QD_KeyList<QD_XformKey>& dst, const std::vector<QD_XformKey>& src)
{
    Normalise(dst, src);
}

void SetShapeFrames(QD_KeyList<QD_ShapeKey>& dst, const std::vector<QD_ShapeKey>& src)
{
    Normalise(dst, src);
}

QD_ShapeKey InsertShapeFrame(std::vector<QD_ShapeKey>& list, const QD_ShapeKey& key)
{
    QD_ShapeKey replaced;
    if (key.frame < 0 || key.frame > kLastFrame)
        return replaced;
    auto at = std::lower_bound(list.begin(), list.end(), key.frame,
                               [](const QD_ShapeKey& k, int frame) { return k.frame < frame; });
    if (at != list.end() && at->frame == key.frame) {
        replaced = *at;
        *at = key;
    } else {
        // Frames 0 to 360 without repeats make at most 361 keys, so a normalised list stays within
        // kMaxKeyframes.
        list.insert(at, key);
    }
    return replaced;
}

void CopySelectedShapeFrames(const std::vector<QD_ShapeKey>& list, std::vector<QD_ShapeKey>& out)
{
    CopySelected(list, out, [](const QD_ShapeKey& k) { return k.flag != 0; });
}

void CopySelectedXformFrames(const std::vector<QD_XformKey>& list, std::vector<QD_XformKey>& out)
{
    CopySelected(list, out, [](const QD_XformKey& k) { return k.flags != 0; });
}
