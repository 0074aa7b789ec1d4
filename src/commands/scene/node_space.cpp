/*
 * Transforms here compose as outer times inner, the right-hand factor acting first, so a node's
 * world transform is its group's times its own.
 */
#include "commands/scene/node_space.h"

#include "scene/node.h"
#include "scene/traversal.h"

QD_Transform LocalTransform(const QD_XformNode& node)
{
    return QD_PackedTransform::ToTransform(node.transform);
}

QD_IntBox NodeWorldBox(const QD_XformNode& node, const QD_Transform& world)
{
    return QD_IntBox::Transformed(QD_Transform::Multiply(world, LocalTransform(node)),
                                  GetContentBox(node.child.get()));
}

QD_PackedTransform GroupDelta(const QD_Transform& change, const QD_Transform& world)
{
    // For a node transform L, world · delta · L then equals change · world · L, which is the
    // wanted result.
    return QD_PackedTransform::FromTransform(
        QD_Transform::Multiply(QD_Transform::Inverse(world), QD_Transform::Multiply(change, world)));
}

QD_Transform MakeTranslation(int64_t x, int64_t y, int64_t z)
{
    QD_Transform t;
    t.t[0] = SaturateToInt32(x);
    t.t[1] = SaturateToInt32(y);
    t.t[2] = SaturateToInt32(z);
    return t;
}

bool IsIdentityTransform(const QD_Transform& t)
{
    return t == QD_Transform();
}
