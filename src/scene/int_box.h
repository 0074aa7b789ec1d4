#pragma once

// Integer boxes. Each operation says whether it treats max as exclusive
// (model extents and voxel bounds: cells min <= c < max) or inclusive
// (selection and brush boxes: min <= c <= max).

#include <climits>
#include <cstdint>

#include "base/vec.h"
#include "scene/transform.h"

struct QD_IntBox {
    // The empty box: min INT_MAX, max INT_MIN on every axis.
    int32_t min[3] = {INT_MAX, INT_MAX, INT_MAX};
    int32_t max[3] = {INT_MIN, INT_MIN, INT_MIN};

    QD_IntBox() = default;
    QD_IntBox(const LRV_Vec3i& lo, const LRV_Vec3i& hi)
        : min{lo[0], lo[1], lo[2]}, max{hi[0], hi[1], hi[2]} {}

    friend bool operator==(const QD_IntBox&, const QD_IntBox&) = default;

    LRV_Vec3i MinCorner() const { return LRV_Vec3i(min[0], min[1], min[2]); }
    LRV_Vec3i MaxCorner() const { return LRV_Vec3i(max[0], max[1], max[2]); }

    // Exclusive: min < max on all three axes.
    bool IsValid() const;
    // Exclusive: min >= max on some axis.
    bool IsEmpty() const { return !IsValid(); }
    // Inclusive: min > max on some axis.
    bool IsEmptyInclusive() const;
    // Exclusive: some cell lies in both boxes (so neither is empty).
    bool Intersects(const QD_IntBox& other) const;
    // (max - min) / 2 + min per axis, integer division toward zero.
    LRV_Vec3i GetCenter() const;

    // The cells of an inclusive box as an exclusive one (max + 1, kept at
    // INT_MAX); the empty box when it has none. Where a brush primitive's
    // inclusive box becomes a region of cells.
    static QD_IntBox FromInclusive(const QD_IntBox& box);

    // Both corners multiplied by the matrix, then sorted per axis; no translation.
    // (Exclusive: [0, 4) under x -> -x becomes [-4, 0).) An empty box is
    // returned unchanged.
    static QD_IntBox Rotated(const int32_t r[9], const QD_IntBox& box);
    // Exclusive; an empty box is returned unchanged, without translation.
    static QD_IntBox Transformed(const QD_Transform& x, const QD_IntBox& box);
    // The eight corners of an inclusive box, as cell coordinates, turned by the
    // float matrix m (row-major) about c and truncated toward zero; the result
    // has an exclusive max. A box with min > max on some axis is returned
    // unchanged.
    static QD_IntBox RotatedAboutPoint(const float m[9], const LRV_Vec3f& c, const QD_IntBox& box);
};

// box becomes the smallest box holding both, per axis the lower minimum and
// the higher maximum (the empty box adds nothing to a valid one).
void ExtendBox(QD_IntBox& box, const QD_IntBox& other);

// The part of an exclusive box inside the cells [0, size); the empty box
// when nothing remains.
QD_IntBox ClipToVolume(const QD_IntBox& box, const LRV_Vec3i& size);

// Clips an inclusive box to the cells [0, size) on every axis, writing it back;
// false when nothing remains.
bool ClipInclusiveBox(const LRV_Vec3i& size, QD_IntBox& box);

// Mirror images inside a volume of the given size (v maps to size - 1 - v).
// Lists every combination of the point's own coordinate and its mirror on the
// flagged axes, z outermost and x fastest, own coordinate first. Any non-zero
// flag counts as 1. Returns the count, at most 8.
int MirrorPoints(const LRV_Vec3i& size, const LRV_Vec3i& flags, const LRV_Vec3i& point, LRV_Vec3i out[8]);

// The same for an inclusive box. On a flagged axis where the mirror range
// overlaps the box, the two merge into one range and the caller's flag is cleared.
int MirrorBoxes(const LRV_Vec3i& size, LRV_Vec3i& flags, const QD_IntBox& box, QD_IntBox out[8]);

// Inclusive box of the given size centred on the origin, then shifted along the
// axis of the face code (0 -X, 1 +X, 2 -Y, 3 +Y, 4 -Z, 5 +Z): mode 1 puts it
// just outside the origin on that side, any other mode ends it at the origin.
// A face outside 0..5 leaves the box centred.
QD_IntBox AnchorBoxOfSize(const LRV_Vec3i& size, int face, int mode);

// Placement of a block of a new size inside a model resized around its
// content: newSize is clamped to 1..256 and written back, enclosingSize is
// max(oldSize, newSize) and newBox (inclusive) is the block centred on the old
// inclusive box, kept inside [0, enclosingSize).
void FitSizeInBox(const LRV_Vec3i& oldSize, const QD_IntBox& oldBox, LRV_Vec3i& newSize, LRV_Vec3i& enclosingSize,
                  QD_IntBox& newBox);
