#pragma once

// What the manipulators and the brushes that own them share: the cursor in
// view fractions, the camera-drag test, colours on a 0..255 scale, drawing
// in a camera's matrices, and the two-pass drawing over the scene (a
// depth-only pass, then a blended one, so that a manipulator is drawn over
// everything yet hides its own far parts).

#include <functional>

#include "base/vec.h"

struct R_VertexBatch;
struct R_View;
class UI_SceneView;

// The window point as 0..1 across the view's frame; false without a view or
// with an empty frame.
bool CursorToView(const UI_SceneView* view, const LRV_Vec2f& cursor, LRV_Vec2f& uv);
// The view is moving its camera with the mouse.
bool ViewNavigating(const UI_SceneView* view);
// The world size that looks the same on screen wherever the point lies:
// fraction of the view's half height, times the point's depth (at least 1)
// under a perspective camera.
float ScreenScale(const R_View& view, const LRV_Vec3f& at, float fraction);
// The batch's colour from red, green, blue and alpha on a 0..255 scale.
void SetColour255(R_VertexBatch& batch, const float rgba[4]);
// Loads the camera's matrices, runs draw and restores both matrix stacks
// (the model-view stack is left current).
void DrawInCamera(const R_View& camera, const std::function<void()>& draw);
// Loads the camera's matrices (moved by offset), clears depth, draws the
// geometry into depth only and then blended; restores the matrices.
void DrawOverScene(const R_View& camera, const LRV_Vec3f& offset, const std::function<void()>& geometry);
