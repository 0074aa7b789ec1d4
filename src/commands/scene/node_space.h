#pragma once

// Places of transform nodes for the scene-graph commands: a node's own
// transform, its world box (its content box under the world transform of its
// group times its own), and the conversion of a change made in world space
// into the change of a node's transform inside its group.

#include "scene/int_box.h"
#include "scene/transform.h"

class QD_XformNode;

// The node's transform unpacked.
QD_Transform LocalTransform(const QD_XformNode& node);

// GetContentBox of the node's content under world · LocalTransform(node):
// empty when the content holds no voxel.
QD_IntBox NodeWorldBox(const QD_XformNode& node, const QD_Transform& world);

// W⁻¹ · change · W packed: the change of a transform in the group whose world
// transform is W that makes its world transform change by `change`.
QD_PackedTransform GroupDelta(const QD_Transform& change, const QD_Transform& world);

QD_Transform MakeTranslation(int64_t x, int64_t y, int64_t z);

// True for the identity matrix with a zero translation.
bool IsIdentityTransform(const QD_Transform& t);
