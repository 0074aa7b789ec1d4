#pragma once

// Rectangle picking of the open group's children.

#include <memory>
#include <vector>

class QD_NodePath;
class QD_XformNode;
struct R_View;

// out = the children of the path's open group whose world size boxes lie
// wholly inside the frustum of the view narrowed to the rectangle {x0, y0, x1,
// y1} (view units 0..1). Children that are hidden or on a hidden layer are
// skipped unless selected. Nothing for an empty rectangle or without an open
// group.
void PickNodesInRect(const QD_NodePath& path, std::vector<std::shared_ptr<QD_XformNode>>& out, const R_View& view,
                     float x0, float y0, float x1, float y1);
