/*
 * Walks the graph with an explicit stack rather than recursion. childIndex grows and shrinks with
 * stack and holds, per level, the child last entered. Pre-order steps report each push and pop to
 * hooks, through which the transform walk keeps its products level with the stack.
 */
#include "scene/node_iterator.h"

#include "scene/node.h"

namespace {

int ChildCount(const QD_XformNode& x)
{
    return x.child ? x.child->GetChildCount() : 0;
}

// The cast holds only for a group, so i must first be checked against ChildCount, which is 0
// without a child.
const std::shared_ptr<QD_XformNode>& ChildAt(const QD_XformNode& x, int i)
{
    return static_cast<const QD_GroupNode&>(*x.child).children[static_cast<size_t>(i)];
}

} // namespace

QD_NodeIterator::QD_NodeIterator(const std::shared_ptr<QD_XformNode>& root)
{
    if (root) {
        stack.push_back(root);
        childIndex.push_back(-1);
    }
}

void QD_NodeIterator::SkipChildren()
{
    // With 3 children the index becomes 2; Next() raises it to 3 and pops the node.
    if (!stack.empty())
        childIndex.back() = ChildCount(*stack.back()) - 1;
}

void QD_NodeIterator::Next()
{
    for (;;) {
        if (stack.empty())
            return;
        int i = ++childIndex.back();
        if (i < ChildCount(*stack.back())) {
            stack.push_back(ChildAt(*stack.back(), i));
            childIndex.push_back(-1);
            OnPush();
            return;
        }
        stack.pop_back();
        childIndex.pop_back();
        OnPop();
    }
}

QD_TransformNodeIterator::QD_TransformNodeIterator(const std::shared_ptr<QD_XformNode>& root,
                                                   const QD_Transform& base)
    : QD_NodeIterator(root)
{
    // The base constructor pushes the root without calling OnPush, so its product is added here.
    if (root)
        world.push_back(QD_Transform::Multiply(base, QD_PackedTransform::ToTransform(root->transform)));
}

void QD_TransformNodeIterator::OnPush()
{
    world.push_back(QD_Transform::Multiply(world.back(), QD_PackedTransform::ToTransform(stack.back()->transform)));
}

void QD_TransformNodeIterator::OnPop()
{
    world.pop_back();
}

void QD_PostOrderNodeIterator::Push(const std::shared_ptr<QD_XformNode>& node)
{
    if (!node)
        return;
    stack.push_back(node);
    childIndex.push_back(0);
    // Descends through first children to a leaf, which becomes current.
    while (childIndex.back() < ChildCount(*stack.back())) {
        auto c = ChildAt(*stack.back(), childIndex.back());
        stack.push_back(std::move(c));
        childIndex.push_back(0);
    }
}

void QD_PostOrderNodeIterator::Next()
{
    if (stack.empty())
        return;
    stack.pop_back();
    childIndex.pop_back();
    if (stack.empty())
        return;
    // The parent becomes current itself once no sibling is left.
    int i = ++childIndex.back();
    if (i < ChildCount(*stack.back()))
        Push(ChildAt(*stack.back(), i));
}
