/*
 * Selects by rectangle: the view is narrowed to it, and the open group's direct children are
 * tested one by one, as world-space boxes, against the planes of the narrowed frustum. A nested
 * group is tested as a whole through its own size box and is not entered. The result keeps the
 * group's child order.
 */
#include "scene/node_pick.h"

#include "base/frustum.h"
#include "platform/view.h"
#include "scene/layer.h"
#include "scene/node.h"
#include "scene/node_path.h"

#include <cmath>

void PickNodesInRect(const QD_NodePath& path, std::vector<std::shared_ptr<QD_XformNode>>& out, const R_View& view,
                     float x0, float y0, float x1, float y1)
{
    out.clear();
    // The negated form also turns away NaN coordinates, for which every comparison is false.
    if (!(x0 < x1 && y0 < y1))
        return;
    R_View narrow = view;
    LRV_Rect rect{x0, y0, x1, y1};
    narrow.ZoomToRect(rect);
    LRV_Frustum frustum;
    narrow.GetFrustum(frustum);
    QD_GroupNode* group = path.GetOpenGroup();
    if (!group)
        return;
    QD_Transform world = path.GetWorldTransform();
    for (const auto& x : group->children) {
        if (!x || !x->child)
            continue;
        bool hidden = x->hidden || (x->layer && x->layer->hidden);
        if (!x->selected && hidden)
            continue;
        if (!x->child->sizeBox.IsValid())
            continue;
        QD_Transform t = QD_Transform::Multiply(world, QD_PackedTransform::ToTransform(x->transform));
        QD_IntBox b = QD_IntBox::Transformed(t, x->child->sizeBox);
        float k[3], e[3];
        for (int i = 0; i < 3; ++i) {
            k[i] = (static_cast<float>(b.min[i]) + static_cast<float>(b.max[i])) * 0.5f;
            e[i] = static_cast<float>(b.max[i]) - k[i];
        }
        bool inside = true;
        for (const float* p : frustum.planes) {
            float reach = std::fabs(e[0] * p[0]) + std::fabs(e[1] * p[1]) + std::fabs(e[2] * p[2]);
            // The plane normals point outwards, so a positive sum means the box corner farthest
            // along the normal sticks out. A box from 2 to 6 on an axis has centre 4 and half
            // extent 2 there.
            if (reach + (p[0] * k[0] + p[1] * k[1] + p[2] * k[2] + p[3]) > 0) {
                inside = false;
                break;
            }
        }
        if (inside)
            out.push_back(x);
    }
}
