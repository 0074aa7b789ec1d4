/*
 * Walks the graph of transform nodes and their contents with explicit stacks, to number it, count
 * leaves, measure depth and collect nodes and models. Contents may be shared, so each walk marks
 * what it has met, either in a local set or in the nodes' own id and leafCount fields, where -1
 * means not yet reached. Numbering therefore runs ResetIds, then AssignIds, then CountLeaves where
 * leaf counts are wanted. The collectors share ForEachContentOnce and file entries under the ids
 * of an earlier numbering, and FindLeafPath steers by the stored leaf counts.
 */
#include "scene/traversal.h"

#include "scene/model.h"
#include "scene/node.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace {

// Gives null for a null content as well as for another kind, so callers can pass a child pointer
// unchecked.
const QD_GroupNode* AsGroup(const QD_ContentNode* c)
{
    return c && c->IsKindOf<QD_GroupNode>() ? static_cast<const QD_GroupNode*>(c) : nullptr;
}

const QD_ShapeNode* AsShape(const QD_ContentNode* c)
{
    return c && c->IsKindOf<QD_ShapeNode>() ? static_cast<const QD_ShapeNode*>(c) : nullptr;
}

// Pass 1 of the numbering: every id (and, when asked, every leaf count and
// key model id) below root becomes -1.
void ResetIds(QD_XformNode* root, bool leafCounts, bool keyModels)
{
    std::vector<QD_XformNode*> stack{root};
    // Ids can't serve as the visited mark here, because this pass sets them all to the same value;
    // without the set a cycle would never end.
    std::unordered_set<const QD_ContentNode*> seen;
    while (!stack.empty()) {
        QD_XformNode* x = stack.back();
        stack.pop_back();
        x->id = -1;
        QD_ContentNode* c = x->child.get();
        if (!c || !seen.insert(c).second)
            continue;
        c->id = -1;
        // CountLeaves takes any value other than -1 as already counted, so old counts must be
        // cleared before it runs.
        if (leafCounts)
            c->leafCount = -1;
        if (auto* shape = AsShape(c)) {
            if (shape->model)
                shape->model->id = -1;
            // Without keyModels, a model held only by a shape key keeps whatever id it had, here
            // and in AssignIds.
            if (keyModels)
                for (const auto& k : shape->frames)
                    if (k.model)
                        k.model->id = -1;
        } else if (auto* group = AsGroup(c)) {
            for (const auto& child : group->children)
                if (child)
                    stack.push_back(child.get());
        }
    }
}

// Pass 2: pre-order numbering, each transform node followed by its content.
void AssignIds(QD_XformNode* root, bool keyModels, int& nodeCount, int& modelCount)
{
    int n = 0, m = 0;
    std::vector<QD_XformNode*> stack{root};
    while (!stack.empty()) {
        QD_XformNode* x = stack.back();
        stack.pop_back();
        // An id other than -1 marks a node as done, which holds only right after ResetIds. The
        // first visit fixes the id, and later references to the node or its content skip it.
        if (x->id != -1)
            continue;
        x->id = n++;
        QD_ContentNode* c = x->child.get();
        if (!c || c->id != -1)
            continue;
        c->id = n++;
        // Models have their own sequence, separate from the nodes. One that is shared by several
        // shapes or keys takes a single number.
        if (auto* shape = AsShape(c)) {
            if (shape->model && shape->model->id == -1)
                shape->model->id = m++;
            if (keyModels)
                for (const auto& k : shape->frames)
                    if (k.model && k.model->id == -1)
                        k.model->id = m++;
        } else if (auto* group = AsGroup(c)) {
            // Pushed in reverse so that the first child is popped first. A root over a group with
            // two shape children is numbered root 0, group 1, then 2, 3 and 4, 5; if both children
            // share one shape, it keeps 3 and the second transform node gets 4.
            for (auto it = group->children.rbegin(); it != group->children.rend(); ++it)
                if (*it)
                    stack.push_back(it->get());
        }
    }
    nodeCount = n;
    modelCount = m;
}

// Pass 3: leaf and transform counts, children before parents.
void CountLeaves(QD_ContentNode* top)
{
    if (!top)
        return;
    std::vector<QD_ContentNode*> stack{top};
    std::unordered_set<const QD_ContentNode*> open;
    while (!stack.empty()) {
        QD_ContentNode* c = stack.back();
        // A content can lie on the stack more than once when several references push it before it
        // is counted; the later copies are dropped here.
        if (c->leafCount != -1) {
            stack.pop_back();
            continue;
        }
        const QD_GroupNode* group = AsGroup(c);
        if (!group) {
            c->leafCount = AsShape(c) ? 1 : 0;
            c->xformCount = 0;
            stack.pop_back();
            continue;
        }
        bool waiting = false;
        // A group is handled in two steps. The first time it enters open and pushes its uncounted
        // children while staying on the stack itself; when it comes to the top again, the insert
        // fails and the sums below are formed. Contents already open are not pushed, because they
        // are ancestors still waiting, and pushing them would loop forever on a cycle.
        if (open.insert(c).second) {
            for (const auto& x : group->children) {
                QD_ContentNode* cc = x ? x->child.get() : nullptr;
                if (cc && cc->leafCount == -1 && !open.count(cc)) {
                    stack.push_back(cc);
                    waiting = true;
                }
            }
        }
        if (waiting)
            continue;
        int64_t leaves = 0, xforms = 0;
        for (const auto& x : group->children) {
            QD_ContentNode* cc = x ? x->child.get() : nullptr;
            if (!cc || cc->leafCount < 0)
                continue; // a reference that closes a cycle counts nothing
            // Counts are per occurrence, not per distinct content. A group with three references
            // to one shape has 3 leaves and 3 transforms; a parent that references this group
            // twice gets 6 leaves and 2 * (3 + 1) = 8 transforms.
            leaves += cc->leafCount;
            xforms += int64_t(cc->xformCount) + 1;
        }
        // Nested sharing multiplies the counts at each level, so a small graph can exceed 32 bits;
        // the sums are clamped rather than wrapped.
        c->leafCount = SaturateToInt32(leaves);
        c->xformCount = SaturateToInt32(xforms);
        open.erase(c);
        stack.pop_back();
    }
}

// Calls visit once for each distinct transform node, parents before children and children in
// order. The content is passed only on its first appearance and is null afterwards, so a visitor
// must test it. Since a shared group is expanded only that first time, the walk also ends on a
// cycle.
template <typename Visit>
void ForEachContentOnce(const std::shared_ptr<QD_XformNode>& root, Visit visit)
{
    if (!root)
        return;
    std::vector<QD_XformNode*> stack{root.get()};
    std::unordered_set<const QD_XformNode*> seenX;
    std::unordered_set<const QD_ContentNode*> seenC;
    while (!stack.empty()) {
        QD_XformNode* x = stack.back();
        stack.pop_back();
        if (!seenX.insert(x).second)
            continue;
        QD_ContentNode* c = x->child.get();
        bool first = c && seenC.insert(c).second;
        visit(*x, first ? c : nullptr);
        if (const QD_GroupNode* group = first ? AsGroup(c) : nullptr)
            for (auto it = group->children.rbegin(); it != group->children.rend(); ++it)
                if (*it)
                    stack.push_back(it->get());
    }
}

} // namespace

bool HoldsVoxels(const QD_ContentNode* c)
{
    // A shape is answered at once, without building the stack and the set. A null c passes through
    // to the loop, is skipped there and gives false.
    if (const QD_ShapeNode* shape = AsShape(c))
        return shape->model && shape->model->voxels.Count() > 0;
    std::vector<const QD_ContentNode*> stack{c};
    std::unordered_set<const QD_ContentNode*> seen;
    while (!stack.empty()) {
        const QD_ContentNode* n = stack.back();
        stack.pop_back();
        if (!n || !seen.insert(n).second)
            continue;
        if (const QD_ShapeNode* shape = AsShape(n)) {
            if (shape->model && shape->model->voxels.Count() > 0)
                return true;
        } else if (const QD_GroupNode* group = AsGroup(n)) {
            for (const auto& child : group->children)
                if (child)
                    stack.push_back(child->child.get());
        }
    }
    return false;
}

QD_IntBox GetContentBox(const QD_ContentNode* c)
{
    // The size box is returned as stored, so it must be up to date before the call.
    return c && HoldsVoxels(c) ? c->sizeBox : QD_IntBox();
}

int GetSubtreeDepth(const QD_XformNode& node)
{
    const QD_ContentNode* top = node.child.get();
    if (!AsGroup(top))
        return 1;
    // Remembers the depth of each finished content, so a shared group is measured once however
    // many paths lead to it. The stack and open work in the same two steps as in CountLeaves.
    std::unordered_map<const QD_ContentNode*, int> depth;
    std::unordered_set<const QD_ContentNode*> open;
    std::vector<const QD_ContentNode*> stack{top};
    while (!stack.empty()) {
        const QD_ContentNode* c = stack.back();
        if (depth.count(c)) {
            stack.pop_back();
            continue;
        }
        const QD_GroupNode* group = AsGroup(c);
        if (!group) {
            depth[c] = 1;
            stack.pop_back();
            continue;
        }
        bool waiting = false;
        if (open.insert(c).second) {
            for (const auto& x : group->children) {
                const QD_ContentNode* cc = x ? x->child.get() : nullptr;
                if (cc && !depth.count(cc) && !open.count(cc)) {
                    stack.push_back(cc);
                    waiting = true;
                }
            }
        }
        if (waiting)
            continue;
        int best = 0;
        for (const auto& x : group->children) {
            const QD_ContentNode* cc = x ? x->child.get() : nullptr;
            auto it = cc ? depth.find(cc) : depth.end();
            // A child without content counts as depth 1, and so does a reference back to a group
            // still open, which keeps a cycle finite. With no children best stays 0 and the group
            // gets 1. A group whose deepest child is a group of shapes gets 1 + 2 = 3.
            best = std::max(best, it != depth.end() ? it->second : 1);
        }
        depth[c] = 1 + best;
        open.erase(c);
        stack.pop_back();
    }
    return depth[top];
}

std::unordered_map<const QD_ContentNode*, int> CountReferences(const QD_ContentNode* top)
{
    std::unordered_map<const QD_ContentNode*, int> count;
    if (!top)
        return count;
    // Entered with 0 because the reference from outside is not counted; only a cycle back to top
    // raises it.
    count[top] = 0;
    std::vector<const QD_ContentNode*> stack{top};
    while (!stack.empty()) {
        const QD_GroupNode* group = AsGroup(stack.back());
        stack.pop_back();
        if (!group)
            continue;
        for (const auto& x : group->children) {
            const QD_ContentNode* cc = x ? x->child.get() : nullptr;
            if (!cc)
                continue;
            // Each reference is counted, also two from the same group, but a content is expanded
            // only when it is new. The counts thus match the number of times GetDeepestLevel
            // counts a content down.
            auto [it, fresh] = count.emplace(cc, 0);
            ++it->second;
            if (fresh)
                stack.push_back(cc);
        }
    }
    return count;
}

int GetDeepestLevel(const QD_XformNode& root, const QD_ContentNode* target)
{
    const QD_ContentNode* top = root.child.get();
    if (!top || !target)
        return 0;
    // Longest paths in topological order (Kahn): every content's level is
    // final once all references to it from reachable groups were counted.
    // Contents on a cycle never become ready and are not counted.
    std::unordered_map<const QD_ContentNode*, int> pending = CountReferences(top);
    std::unordered_map<const QD_ContentNode*, int> level{{top, 1}};
    std::vector<const QD_ContentNode*> ready{top};
    while (!ready.empty()) {
        const QD_ContentNode* c = ready.back();
        ready.pop_back();
        // A content below top is taken from ready only after its last reference was counted, so
        // its level can no longer rise.
        if (c == target)
            return level[c];
        const QD_GroupNode* group = AsGroup(c);
        if (!group)
            continue;
        const int below = level[c] + 1;
        for (const auto& x : group->children) {
            const QD_ContentNode* cc = x ? x->child.get() : nullptr;
            if (!cc)
                continue;
            // A new entry starts at 0, and the larger level wins. If target hangs directly below
            // the top group and also below a subgroup of it, the first reference gives 2 and
            // leaves one pending; the second raises it to 3 and makes it ready.
            int& l = level[cc];
            l = std::max(l, below);
            if (--pending[cc] == 0)
                ready.push_back(cc);
        }
    }
    return 0;
}

bool ContainsNode(const QD_ContentNode* c, const QD_ContentNode* t)
{
    if (!c || !t)
        return false;
    std::vector<const QD_ContentNode*> stack{c};
    // Contents are marked when pushed, not when popped, so each is on the stack at most once and a
    // cycle ends.
    std::unordered_set<const QD_ContentNode*> seen{c};
    while (!stack.empty()) {
        const QD_ContentNode* n = stack.back();
        stack.pop_back();
        if (n == t)
            return true;
        if (const QD_GroupNode* group = AsGroup(n))
            for (const auto& x : group->children) {
                const QD_ContentNode* cc = x ? x->child.get() : nullptr;
                if (cc && seen.insert(cc).second)
                    stack.push_back(cc);
            }
    }
    return false;
}

std::vector<std::shared_ptr<QD_XformNode>>::iterator FilterInsertableNodes(
    std::vector<std::shared_ptr<QD_XformNode>>::iterator first,
    std::vector<std::shared_ptr<QD_XformNode>>::iterator last, int maxDepth,
    const std::shared_ptr<QD_ContentNode>& target)
{
    // The null tests must come first, as GetSubtreeDepth takes a reference to the node. A null
    // target is contained nowhere, so only the other tests apply then. The list is not shortened:
    // the caller has to erase from the returned position to its end.
    return std::remove_if(first, last, [&](const std::shared_ptr<QD_XformNode>& x) {
        return !x || !x->child || GetSubtreeDepth(*x) > maxDepth || ContainsNode(x->child.get(), target.get());
    });
}

void CountNodes(const std::shared_ptr<QD_XformNode>& root, int& nodeCount, int& modelCount, int& leafTotal)
{
    nodeCount = modelCount = leafTotal = 0;
    if (!root)
        return;
    // The order is fixed: AssignIds needs the cleared ids and CountLeaves the cleared leaf counts.
    ResetIds(root.get(), true, false);
    AssignIds(root.get(), false, nodeCount, modelCount);
    CountLeaves(root->child.get());
    leafTotal = root->child ? std::max(root->child->leafCount, 0) : 0;
}

int NumberNodesAndModels(const std::shared_ptr<QD_XformNode>& root, int& nodeCount, int& modelCount)
{
    nodeCount = modelCount = 0;
    if (!root)
        return 0;
    // Leaf counts are left alone, so those of the last CountNodes stay in place; the ids it gave
    // are replaced.
    ResetIds(root.get(), false, true);
    AssignIds(root.get(), true, nodeCount, modelCount);
    return modelCount;
}

void CollectNodesById(const std::shared_ptr<QD_XformNode>& root, std::vector<std::shared_ptr<QD_Node>>& table)
{
    auto put = [&](const std::shared_ptr<QD_Node>& n) {
        // The table is never grown, so the caller must size it beforehand, to nodeCount entries
        // for a full listing.
        if (n && n->id >= 0 && static_cast<size_t>(n->id) < table.size())
            table[static_cast<size_t>(n->id)] = n;
    };
    // The other transform nodes are entered through their parent group's shared pointers; the root
    // has no parent in this walk and is entered by itself.
    if (root)
        put(root);
    ForEachContentOnce(root, [&](QD_XformNode& x, QD_ContentNode* c) {
        if (c)
            put(x.child);
        if (const QD_GroupNode* group = AsGroup(c))
            for (const auto& child : group->children)
                put(child);
    });
}

namespace {

void PutModel(std::vector<std::shared_ptr<QD_ShapeModel>>& table, const std::shared_ptr<QD_ShapeModel>& m)
{
    // The first model to claim a slot keeps it. The table should therefore start out empty, or old
    // entries would remain.
    if (m && m->id >= 0 && static_cast<size_t>(m->id) < table.size() && !table[static_cast<size_t>(m->id)])
        table[static_cast<size_t>(m->id)] = m;
}

} // namespace

void CollectModelsById(const std::shared_ptr<QD_XformNode>& root, std::vector<std::shared_ptr<QD_ShapeModel>>& table)
{
    // Needs the ids of NumberNodesAndModels, because CountNodes gives none to models held only by
    // shape keys.
    ForEachContentOnce(root, [&](QD_XformNode&, QD_ContentNode* c) {
        if (const QD_ShapeNode* shape = AsShape(c)) {
            PutModel(table, shape->model);
            for (const auto& k : shape->frames)
                PutModel(table, k.model);
        }
    });
}

void CollectShapeModels(const std::shared_ptr<QD_XformNode>& root, std::vector<std::shared_ptr<QD_ShapeModel>>& table)
{
    ForEachContentOnce(root, [&](QD_XformNode&, QD_ContentNode* c) {
        if (const QD_ShapeNode* shape = AsShape(c))
            PutModel(table, shape->model);
    });
}

void FindLeafPath(const std::shared_ptr<QD_XformNode>& root, int n, std::vector<std::shared_ptr<QD_XformNode>>& out)
{
    out.clear();
    // n counts from 0 and is checked against the stored leaf count, so a count still at -1 gives
    // an empty path.
    if (!root || !root->child || n < 0 || n >= root->child->leafCount)
        return;
    out.push_back(root);
    std::unordered_set<const QD_ContentNode*> seen;
    for (;;) {
        const QD_GroupNode* group = AsGroup(out.back()->child.get());
        // The path normally ends here, at the transform node whose content is a shape. The set
        // stops the descent if a group turns up again below itself.
        if (!group || group->children.empty() || !seen.insert(group).second)
            return;
        const std::shared_ptr<QD_XformNode>* next = nullptr;
        for (const auto& x : group->children) {
            int lc = x && x->child ? x->child->leafCount : 0;
            if (n < lc) {
                next = &x;
                break;
            }
            // Skips a whole child, which turns n into an index within the next ones. With leaf
            // counts 2, 0 and 3, n = 3 becomes 1 after the first child, stays 1 after the second
            // and selects the third, where the search goes on for leaf 1.
            n -= std::max(lc, 0);
        }
        // Reached when the children's counts add up to less than the group's own; the path found
        // so far stays in out.
        if (!next)
            return;
        out.push_back(*next);
    }
}
