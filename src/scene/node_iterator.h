#pragma once

// Walks of the scene graph from a transform node. A content node referenced
// several times is visited once per reference.
//
// Pre-order (QD_NodeIterator, QD_TransformNodeIterator): the root, then each
// subtree in child order, parents before children. A visitor that wants to
// skip the current node's subtree calls SkipChildren() before Next().
// Post-order (QD_PostOrderNodeIterator): children before their parent, the
// root last; started by Push(root).

#include "scene/transform.h"

#include <deque>
#include <memory>
#include <vector>

class QD_XformNode;

class QD_NodeIterator {
public:
    QD_NodeIterator() = default;
    explicit QD_NodeIterator(const std::shared_ptr<QD_XformNode>& root);
    virtual ~QD_NodeIterator() = default;

    bool Done() const { return stack.empty(); }
    const std::shared_ptr<QD_XformNode>& Current() const { return stack.back(); }
    // Levels on the stack, 1 for the root.
    int Depth() const { return static_cast<int>(stack.size()); }
    void SkipChildren();
    void Next();

    std::vector<std::shared_ptr<QD_XformNode>> stack;
    std::deque<int> childIndex;

protected:
    virtual void OnPush() {}
    virtual void OnPop() {}
};

class QD_TransformNodeIterator : public QD_NodeIterator {
public:
    QD_TransformNodeIterator(const std::shared_ptr<QD_XformNode>& root, const QD_Transform& base);

    // The product of the transforms from the base down to the current node.
    const QD_Transform& World() const { return world.back(); }

    std::deque<QD_Transform> world;

protected:
    void OnPush() override;
    void OnPop() override;
};

class QD_PostOrderNodeIterator {
public:
    void Push(const std::shared_ptr<QD_XformNode>& node);
    void Next();
    bool Done() const { return stack.empty(); }
    const std::shared_ptr<QD_XformNode>& Current() const { return stack.back(); }

    std::vector<std::shared_ptr<QD_XformNode>> stack;
    std::deque<int> childIndex;
};
