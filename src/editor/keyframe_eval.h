#pragma once

// The value of a node's keyframes at a frame. With the loop flag the frame is
// wrapped into the keys' span. Transform keys interpolate the translation
// linearly between the two keys around the frame (rounded half up) and take
// the earlier key's rotation; shape keys take the model of the key at or
// before the frame. Before the first key both show the first key.

#include "scene/transform.h"

#include <memory>

class QD_XformNode;
class QD_ShapeNode;
class QD_ShapeModel;

// False when the node has no keys (or a looped span is empty).
bool EvaluateXformKeys(const QD_XformNode& node, int frame, QD_PackedTransform* out);
// Null when the node has no keys (or a looped span is empty).
std::shared_ptr<QD_ShapeModel> EvaluateShapeKeys(const QD_ShapeNode& node, int frame);
