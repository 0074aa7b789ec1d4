#pragma once

// A pre-order walk that visits every transform node below and including a
// root once per occurrence, but walks a group referenced by several transform
// nodes only the first time: a graph of shared instances costs time linear in
// its nodes.

#include "scene/node.h"
#include "scene/node_iterator.h"

#include <memory>
#include <unordered_set>

// visit(const std::shared_ptr<QD_XformNode>&) returns false to stop the walk.
template <typename Visit>
void ForEachDistinctNode(const std::shared_ptr<QD_XformNode>& root, Visit visit)
{
    std::unordered_set<const QD_ContentNode*> walked;
    for (QD_NodeIterator it(root); !it.Done(); it.Next()) {
        const std::shared_ptr<QD_XformNode>& x = it.Current();
        if (!visit(x))
            return;
        const QD_ContentNode* c = x->child.get();
        if (c && c->GetChildCount() > 0 && !walked.insert(c).second)
            it.SkipChildren();
    }
}
