#pragma once

// Plane masks: the flat previews a brush draws on the three axis planes. A
// mask is a caller-owned buffer of 256 x 256 entries of 4 bytes; byte k of an
// entry belongs to the plane seen along axis k, and the entry index is
// (z << 8 | y) for plane 0, (x << 8 | z) for plane 1 and (y << 8 | x) for
// plane 2. Byte 3 is never written. Boxes are inclusive.
//
// The volume side of the brushes (selections and fills) are QD_Volume members
// declared in scene/volume.h.

#include <cstdint>

#include "base/vec.h"
#include "scene/int_box.h"

constexpr int kPlaneMaskEntries = 256 * 256;

// Marks the three axis projections of the box and of its mirror images.
// Spanned axes cover the whole size; the box is clipped and written back.
void MarkBoxInPlaneMasks(LRV_Vec3i size, uint8_t* mask, QD_IntBox& box, LRV_Vec3i mirror, LRV_Vec3i span,
                         int value);

// Marks the disc or square of the centre brush in the plane normal to axis
// (with its mirror images), and the box's extent in the two other planes.
// False when the clipped box is empty.
bool MarkDiscInPlaneMask(uint8_t* mask, LRV_Vec3i size, LRV_Vec3i centre, int axis, int radius, bool even,
                         bool circle, bool includeCentre, LRV_Vec3i mirror, int value);
