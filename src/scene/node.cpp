/*
 * Implements a scene graph in which transform nodes place shared contents, either shapes that show
 * a model or groups that list further transform nodes. Ownership runs downward through shared
 * pointers; upward there are raw links, a parent pointer from transform to group and a ring of
 * holders from content to the transforms that use it. A change sets a dirty flag that climbs these
 * links, and UpdateBounds later goes down and recomputes the dirty contents, children first.
 * Children and contents therefore have to be changed through the setters here, which keep links
 * and flags in step. Walks over groups use explicit stacks and end on cycles.
 */
#include "scene/node.h"

#include "base/text.h"

#include "scene/layer.h"
#include "scene/model.h"

#include <algorithm>
#include <unordered_set>

// The chain of base classes behind the IsKindOf tests that guard the static casts below. Shapes
// and groups are content nodes; a transform node is not, so it can never be taken for a content.
const LRV_ClassInfo QD_Node::classInfo{"QD_Node", nullptr};
const LRV_ClassInfo QD_ContentNode::classInfo{"QD_ContentNode", &QD_Node::classInfo};
const LRV_ClassInfo QD_XformNode::classInfo{"QD_XformNode", &QD_Node::classInfo};
const LRV_ClassInfo QD_ShapeNode::classInfo{"QD_ShapeNode", &QD_ContentNode::classInfo};
const LRV_ClassInfo QD_GroupNode::classInfo{"QD_GroupNode", &QD_ContentNode::classInfo};

namespace {

// A valid box under a packed transform: rotated, then translated.
QD_IntBox PlaceBox(const QD_PackedTransform& p, const QD_IntBox& box)
{
    QD_Transform t = QD_PackedTransform::ToTransform(p);
    return QD_IntBox::Transformed(t, box);
}

// The fields of a transform node that a deep copy takes over as they are:
// everything but the child.
void CopyXformFields(QD_XformNode& dst, const QD_XformNode& src)
{
    dst.name = src.name;
    // The parent's bounds depend on this transform, so they are marked only when it really
    // differs.
    if (!(dst.transform == src.transform)) {
        dst.transform = src.transform;
        dst.MarkParentDirty();
    }
    dst.layer = src.layer;
    dst.frames = src.frames;
    dst.loop = src.loop;
}

// dst gets a deep copy of src's children: new transform nodes over clones of
// their contents (a content referenced twice is cloned twice). The walk keeps
// its own stack, so graphs of any depth are copied; a reference back to a
// group that is being copied on the current path (a cycle) is not copied, and
// its transform node is left without a child, so the copy ends on any graph.
void DeepCopyChildren(QD_GroupNode& dstRoot, const QD_GroupNode& srcRoot)
{
    // One group being copied: next is the source child to take up next, and list collects the new
    // transform nodes until all are there, when SetChildren hands them to dst in one go.
    struct Frame {
        const QD_GroupNode* src;
        QD_GroupNode* dst;
        size_t next;
        std::vector<std::shared_ptr<QD_XformNode>> list;
    };
    std::vector<Frame> stack;
    std::unordered_set<const QD_ContentNode*> onPath{&srcRoot};
    stack.push_back({&srcRoot, &dstRoot, 0, {}});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.src->children.size()) {
            // Moved out before the pop, which destroys the frame f refers to.
            Frame done = std::move(f);
            stack.pop_back();
            // Once finished, the group may be met again through another child and is then cloned
            // anew; only a group still on the path counts as a cycle.
            onPath.erase(done.src);
            done.dst->SetChildren(std::move(done.list));
            continue;
        }
        const std::shared_ptr<QD_XformNode>& c = f.src->children[f.next++];
        auto x = NewXformNode();
        // Listed before the source is looked at, so an entry without content still fills its place
        // and the copy's children keep the source's indices.
        f.list.push_back(x);
        if (!c || !c->child)
            continue;
        CopyXformFields(*x, *c);
        const std::shared_ptr<QD_ContentNode>& content = c->child;
        // NewInstance is virtual, so the clone has the source's own kind; the casts further down
        // depend on that.
        auto clone = std::static_pointer_cast<QD_ContentNode>(content->NewInstance());
        if (!content->IsKindOf<QD_GroupNode>()) {
            clone->CopyFrom(content);
            x->SetChild(clone);
            continue;
        }
        if (onPath.count(content.get()))
            continue; // the cycle is not copied
        // The qualified call copies just the bounds and counts. The virtual one would have the
        // group deep-copy its own children, recursing and without knowledge of the path kept here.
        clone->QD_ContentNode::CopyFrom(content);
        x->SetChild(clone);
        onPath.insert(content.get());
        // Growing the stack may move its frames, so f must not be used after this.
        stack.push_back({static_cast<const QD_GroupNode*>(content.get()), static_cast<QD_GroupNode*>(clone.get()), 0, {}});
    }
}

// A group's own bounds from its children's current ones (the children's
// contents are brought up to date by the caller).
void ComputeGroupBounds(QD_GroupNode& g, bool centre)
{
    // The size box covers every child that has a valid size, the content box just the visible
    // ones. An empty group gets a 40-cell cube around its origin, so it still has a size.
    std::vector<std::shared_ptr<QD_XformNode>>& children = g.children;
    QD_IntBox& sizeBox = g.sizeBox;
    QD_IntBox& contentBox = g.contentBox;
    if (children.empty()) {
        sizeBox = QD_IntBox(LRV_Vec3i(-20, -20, -20), LRV_Vec3i(20, 20, 20));
        contentBox = QD_IntBox();
        g.boundsDirty = false;
        return;
    }
    auto visible = [](const QD_XformNode& x) { return !x.hidden && !(x.layer && x.layer->hidden); };

    sizeBox = QD_IntBox();
    contentBox = QD_IntBox();
    for (auto& x : children) {
        if (!x->child || !x->child->sizeBox.IsValid())
            continue;
        ExtendBox(sizeBox, PlaceBox(x->transform, x->child->sizeBox));
        if (visible(*x) && x->child->contentBox.IsValid())
            ExtendBox(contentBox, PlaceBox(x->transform, x->child->contentBox));
    }
    if (!sizeBox.IsValid()) {
        g.boundsDirty = false;
        return;
    }
    int c[3] = {0, 0, 0};
    // The centre is not subtracted from the stored boxes; it only shifts them for the comparison
    // with the world box. Halving the extent rounds towards min: -3..2 gives -3 + 5 / 2 = -1.
    if (centre)
        for (int i = 0; i < 3; ++i)
            c[i] = sizeBox.min[i] + (sizeBox.max[i] - sizeBox.min[i]) / 2;
    bool inside = true;
    for (int i = 0; i < 3; ++i)
        if (sizeBox.min[i] - c[i] < QD_WorldBox.min[i] || sizeBox.max[i] - c[i] > QD_WorldBox.max[i])
            inside = false;
    if (inside) {
        g.boundsDirty = false;
        return;
    }

    // Pull the children that stick out back into the world box.
    sizeBox = QD_IntBox();
    contentBox = QD_IntBox();
    for (auto& x : children) {
        if (!x->child || !x->child->sizeBox.IsValid())
            continue;
        QD_IntBox b = PlaceBox(x->transform, x->child->sizeBox);
        int d[3];
        for (int i = 0; i < 3; ++i) {
            // Moves by the overshoot at the high end, then makes sure of the low end. For a world
            // of -100..100, a child at 90..120 has s = 20 and m = 70, so d = -20 and it lands at
            // 70..100. One too large to fit, -150..150, gets m = -100 and lands at -100..200: the
            // low side wins.
            int rmin = b.min[i] - c[i], rmax = b.max[i] - c[i];
            int s = std::max(0, rmax - QD_WorldBox.max[i]);
            int m = std::max(rmin - s, QD_WorldBox.min[i]);
            d[i] = m - rmin;
        }
        if (d[0] != 0 || d[1] != 0 || d[2] != 0) {
            for (int i = 0; i < 3; ++i)
                x->transform.t[i] += d[i];
            // The group is still marked dirty here, so the upward walk stops at it at once and
            // clearing the flag at the end holds.
            x->MarkParentDirty();
        }
        for (int i = 0; i < 3; ++i) {
            b.min[i] += d[i];
            b.max[i] += d[i];
        }
        ExtendBox(sizeBox, b);
        // The transform already includes the shift, so the content box needs no correction by d,
        // unlike b above.
        if (visible(*x) && x->child->contentBox.IsValid())
            ExtendBox(contentBox, PlaceBox(x->transform, x->child->contentBox));
    }
    g.boundsDirty = false;
}

} // namespace

bool IsIdentity(const QD_PackedTransform& p)
{
    return p.rotation == QD_PackedTransform::kIdentityRotation && p.t[0] == 0 && p.t[1] == 0 && p.t[2] == 0;
}

// ---------------------------------------------------------------- content node

namespace {

// Calls f on each transform node whose child is c, in ring order.
template <typename F>
void ForEachHolder(const QD_ContentNode& c, F f)
{
    // The ring has no end marker: the walk stops on meeting the first holder again. So f must not
    // take nodes out of the ring; without the first one the loop would not end.
    QD_XformNode* const first = c.firstHolder;
    if (!first)
        return;
    QD_XformNode* h = first;
    do {
        QD_XformNode* next = h->nextHolder;
        f(h);
        h = next;
    } while (h != first);
}

} // namespace

QD_ContentNode::QD_ContentNode() = default;

QD_ContentNode::~QD_ContentNode()
{
    UnlinkParents();
}

std::shared_ptr<QD_Node> QD_ContentNode::NewInstance() const
{
    return std::make_shared<QD_ContentNode>();
}

// Takes the dirty flag along with the boxes, so copied boxes count as current only if the source's
// did. The holders are not copied: they belong to the transforms that point at this node.
void QD_ContentNode::CopyFrom(const std::shared_ptr<QD_Node>& source)
{
    if (!source || source.get() == this || !source->IsKindOf<QD_ContentNode>())
        return;
    const auto& s = static_cast<const QD_ContentNode&>(*source);
    sizeBox = s.sizeBox;
    contentBox = s.contentBox;
    leafCount = s.leafCount;
    xformCount = s.xformCount;
    boundsDirty = s.boundsDirty;
}

// Stopping at a dirty node is right only while everything above a dirty node is dirty too. Code
// that clears the flag must therefore go from the children up, as QD_GroupNode::UpdateBounds does.
void QD_ContentNode::MarkBoundsDirty()
{
    // Iterative walk upward; a node already dirty ends its branch, which keeps
    // the walk linear in the number of nodes and makes it end on any graph.
    std::vector<QD_ContentNode*> pending{this};
    while (!pending.empty()) {
        QD_ContentNode* n = pending.back();
        pending.pop_back();
        if (n->boundsDirty)
            continue;
        n->boundsDirty = true;
        ForEachHolder(*n, [&pending](const QD_XformNode* h) {
            QD_ContentNode* p = h->GetParent();
            if (p && !p->boundsDirty)
                pending.push_back(p);
        });
    }
}

// Only forgets the ring; the holders' links to each other are left as they are. It is meant for
// the end of the content's life, when the transforms that owned it have already left.
void QD_ContentNode::UnlinkParents()
{
    firstHolder = nullptr;
}

// Lists the holders in the order they took this content, as SetChild joins at the end. The
// pointers are raw and own nothing, so they are good only while those nodes live.
std::vector<QD_XformNode*> QD_ContentNode::GetReferencingNodes() const
{
    std::vector<QD_XformNode*> out;
    ForEachHolder(*this, [&out](QD_XformNode* h) { out.push_back(h); });
    return out;
}

// ---------------------------------------------------------------- transform node

QD_XformNode::QD_XformNode() = default;

QD_XformNode::QD_XformNode(const QD_Transform& t, const std::shared_ptr<QD_ContentNode>& c,
                           const std::shared_ptr<QD_Layer>& l)
{
    transform = QD_PackedTransform::FromTransform(t);
    // Goes through SetChild rather than assigning, so that the node joins the content's ring.
    SetChild(c);
    layer = l;
}

// Runs while child is still held: leaving the ring writes to the content, which may be destroyed
// once the member is released.
QD_XformNode::~QD_XformNode()
{
    LeaveHolders();
}

std::shared_ptr<QD_Node> QD_XformNode::NewInstance() const
{
    return NewXformNode();
}

void QD_XformNode::MarkParentDirty()
{
    if (parent)
        parent->MarkBoundsDirty();
}

// Takes this node off its child's ring of holders; the child's first holder
// moves on to the next when it was this node.
void QD_XformNode::LeaveHolders()
{
    // Must come before the relinking below, which resets nextHolder. With A, B, C in the ring and
    // A first, B becomes first; a lone holder leaves nullptr.
    if (child && child->firstHolder == this)
        child->firstHolder = nextHolder == this ? nullptr : nextHolder;
    nextHolder->prevHolder = prevHolder;
    prevHolder->nextHolder = nextHolder;
    // A node outside any ring points at itself, so leaving twice, or without ever having joined,
    // changes nothing and needs no null checks.
    nextHolder = prevHolder = this;
}

// Leaving comes first because LeaveHolders works on the old child. Null is allowed and leaves the
// node in no ring. Setting the same content again moves the node to the end of the ring.
void QD_XformNode::SetChild(const std::shared_ptr<QD_ContentNode>& c)
{
    LeaveHolders();
    child = c;
    if (child) {
        // Joins the ring last: in front of the first holder.
        if (QD_XformNode* first = child->firstHolder) {
            nextHolder = first;
            // The first holder's prevHolder is the last of the ring; it has to be read before it
            // is overwritten two lines down.
            prevHolder = first->prevHolder;
            prevHolder->nextHolder = this;
            first->prevHolder = this;
        } else {
            child->firstHolder = this;
        }
    }
    MarkParentDirty();
}

// Puts p on the left of the transform and of every keyframe, so an animated node moves as a whole
// and not just its resting pose. The identity returns early and leaves the bounds clean.
void QD_XformNode::PreTransform(const QD_PackedTransform& p)
{
    if (IsIdentity(p))
        return;
    transform = QD_PackedTransform::Multiply(p, transform);
    for (QD_XformKey& k : frames)
        k.transform = QD_PackedTransform::Multiply(p, k.transform);
    MarkParentDirty();
}

// Shares the source's content instead of cloning it: afterwards both nodes are in the same ring,
// and a change to the content marks the parents of both.
void QD_XformNode::CopyShallow(const std::shared_ptr<QD_XformNode>& source)
{
    if (!source || source.get() == this)
        return;
    name = source->name;
    if (!(transform == source->transform)) {
        transform = source->transform;
        MarkParentDirty();
    }
    SetChild(source->child);
    layer = source->layer;
    frames = source->frames;
    loop = source->loop;
}

// The deep counterpart of CopyShallow. The clone is completed before SetChild attaches it; a
// source without a child removes the one held here.
void QD_XformNode::CopyFrom(const std::shared_ptr<QD_Node>& source)
{
    if (!source || source.get() == this || !source->IsKindOf<QD_XformNode>())
        return;
    const auto& s = static_cast<const QD_XformNode&>(*source);
    CopyXformFields(*this, s);
    std::shared_ptr<QD_ContentNode> clone;
    if (s.child) {
        clone = std::static_pointer_cast<QD_ContentNode>(s.child->NewInstance());
        if (s.child->IsKindOf<QD_GroupNode>()) {
            // Base fields only, as in DeepCopyChildren, which then fills in the children.
            clone->QD_ContentNode::CopyFrom(s.child);
            DeepCopyChildren(static_cast<QD_GroupNode&>(*clone), static_cast<const QD_GroupNode&>(*s.child));
        } else {
            clone->CopyFrom(s.child);
        }
    }
    SetChild(clone);
}

// ---------------------------------------------------------------- shape node

QD_ShapeNode::QD_ShapeNode(const std::shared_ptr<QD_ShapeModel>& m)
{
    if (m) {
        model = m;
        MarkBoundsDirty();
    }
}

QD_ShapeNode::~QD_ShapeNode()
{
    frames.clear();
    model.reset();
}

std::shared_ptr<QD_Node> QD_ShapeNode::NewInstance() const
{
    return NewShapeNode();
}

namespace {

// The last step made from `seen`; -1 when there is none.
int LastStepFrom(const std::vector<QD_ModelStep>& steps, const std::weak_ptr<const QD_Model>& seen)
{
    // Searches from the newest step. After A to B, B to A and A to C, what changed since A is the
    // last step alone, not all three.
    for (size_t i = steps.size(); i-- > 0;)
        if (SameOwner(steps[i].from, seen))
            return int(i);
    return -1;
}

// The boxes of the steps from the first on; one box around them all when
// they are too many.
std::vector<QD_IntBox> StepsBoxes(const std::vector<QD_ModelStep>& steps, size_t first)
{
    std::vector<QD_IntBox> boxes;
    for (size_t i = first; i < steps.size(); ++i)
        for (const QD_IntBox& b : steps[i].boxes)
            if (b.IsValid())
                boxes.push_back(b);
    // Keeps the list short at the price of precision: the single box may also cover cells that did
    // not change.
    if (boxes.size() > QD_ShapeNode::kModelBoxes) {
        QD_IntBox all;
        for (const QD_IntBox& b : boxes)
            ExtendBox(all, b);
        boxes.assign(1, all);
    }
    return boxes;
}

// Adds a step to the record, dropping the oldest past kModelSteps.
void PushStep(std::vector<QD_ModelStep>& steps, QD_ModelStep step)
{
    steps.push_back(std::move(step));
    // Once its step is dropped, a reader that last saw that model can no longer be told what
    // changed and has to start afresh.
    if (steps.size() > QD_ShapeNode::kModelSteps)
        steps.erase(steps.begin());
}

} // namespace

// Returning to a recorded model, as when undoing, keeps the record useful. After A to B (box 1)
// and B to C (box 2), setting A finds step 0 and adds a step from C with boxes 1 and 2, since the
// two models can differ only there. A model not in the record makes the difference unknown, and
// the whole record is dropped.
void QD_ShapeNode::SetModel(const std::shared_ptr<QD_ShapeModel>& m)
{
    if (model == m)
        return;
    const int i = m && modelSteps ? LastStepFrom(*modelSteps, std::weak_ptr<const QD_Model>(m)) : -1;
    if (i >= 0)
        PushStep(*modelSteps, QD_ModelStep{std::weak_ptr<const QD_Model>(model), StepsBoxes(*modelSteps, size_t(i))});
    else
        modelSteps.reset();
    model = m;
    MarkBoundsDirty();
}

// The caller vouches that m differs from the current model only inside changed; nothing here
// compares the cells. The record holds the old model weakly, so it does not keep it alive.
void QD_ShapeNode::SetModel(const std::shared_ptr<QD_ShapeModel>& m, const QD_IntBox& changed, int32_t first,
                            int32_t last)
{
    if (model == m)
        return;
    if (!modelSteps)
        modelSteps = std::make_unique<std::vector<QD_ModelStep>>();
    PushStep(*modelSteps, QD_ModelStep{std::weak_ptr<const QD_Model>(model), {changed}, first, last});
    model = m;
    MarkBoundsDirty();
}

// Tells a reader that last saw `seen` where the shown model may differ from it. True with no boxes
// means it is the current model; false means the record does not reach back that far and boxes,
// first and last are left untouched.
bool QD_ShapeNode::ChangedSince(const std::weak_ptr<const QD_Model>& seen, std::vector<QD_IntBox>& boxes,
                                int32_t& first, int32_t& last) const
{
    if (model && SameOwner(std::weak_ptr<const QD_Model>(model), seen)) {
        boxes.clear();
        first = last = 0;
        return true;
    }
    const int i = modelSteps ? LastStepFrom(*modelSteps, seen) : -1;
    if (i < 0)
        return false;
    const std::vector<QD_ModelStep>& steps = *modelSteps;
    boxes = StepsBoxes(steps, size_t(i));
    // first and last describe a single step, so they are passed on only when the newest step
    // covers the whole way; across several steps the result is 0 and -1.
    const bool one = size_t(i) + 1 == steps.size();
    first = one ? steps.back().first : 0;
    last = one ? steps.back().last : -1;
    return true;
}

void QD_ShapeNode::CopyFrom(const std::shared_ptr<QD_Node>& source)
{
    if (!source || source.get() == this || !source->IsKindOf<QD_ShapeNode>())
        return;
    QD_ContentNode::CopyFrom(source);
    const auto& s = static_cast<const QD_ShapeNode&>(*source);
    // The model is shared, not cloned: a copied shape node shows the same model object as its
    // source.
    SetModel(s.model);
    frames = s.frames;
    loop = s.loop;
}

// Centres the model on the node's origin by moving its boxes down by half the size, rounded down:
// a size of 5 spans -2..3. Without a model a size of 40 stands in, spanning -20..20.
void QD_ShapeNode::UpdateBounds(bool)
{
    if (!boundsDirty)
        return;
    int s[3] = {40, 40, 40};
    if (model) {
        // The voxel bounds are cached in the model, so shape nodes that share it scan the voxel
        // list once between them.
        if (model->boundsDirty) {
            model->bounds = model->GetBounds();
            model->boundsDirty = 0;
        }
        for (int i = 0; i < 3; ++i)
            s[i] = model->size[i];
        sizeBox = QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(s[0], s[1], s[2]));
        contentBox = model->bounds.IsValid() ? model->bounds : QD_IntBox();
    } else {
        sizeBox = QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(40, 40, 40));
        contentBox = QD_IntBox();
    }
    for (int i = 0; i < 3; ++i) {
        int h = s[i] / 2;
        if (sizeBox.IsValid()) {
            sizeBox.min[i] -= h;
            sizeBox.max[i] -= h;
        }
    }
    if (contentBox.IsValid()) {
        for (int i = 0; i < 3; ++i) {
            // Half of the model's size, not of the content's, so the content keeps its place
            // inside the size box.
            int h = s[i] / 2;
            contentBox.min[i] -= h;
            contentBox.max[i] -= h;
        }
    }
    boundsDirty = false;
}

// ---------------------------------------------------------------- group node

QD_GroupNode::~QD_GroupNode()
{
    // Children that outlive the group must not keep pointing at it.
    for (auto& c : children)
        if (c && c->parent == this)
            c->parent = nullptr;
    children.clear();
}

std::shared_ptr<QD_Node> QD_GroupNode::NewInstance() const
{
    return NewGroupNode();
}

void QD_GroupNode::CopyFrom(const std::shared_ptr<QD_Node>& source)
{
    if (!source || source.get() == this || !source->IsKindOf<QD_GroupNode>())
        return;
    QD_ContentNode::CopyFrom(source);
    DeepCopyChildren(*this, static_cast<const QD_GroupNode&>(*source));
}

// Makes new transform nodes over the same contents, so children can be moved in the copy without
// moving the source's, while edits to a content show in both.
void QD_GroupNode::CopyShallowFrom(const std::shared_ptr<QD_GroupNode>& source)
{
    if (!source || source.get() == this)
        return;
    QD_ContentNode::CopyFrom(source);
    std::vector<std::shared_ptr<QD_XformNode>> list;
    list.reserve(source->children.size());
    for (const auto& c : source->children) {
        auto x = NewXformNode();
        x->CopyShallow(c);
        list.push_back(std::move(x));
    }
    SetChildren(std::move(list));
}

void QD_GroupNode::SetChildren(std::vector<std::shared_ptr<QD_XformNode>> list)
{
    // Old parents are cleared before new ones are set, because a node may be in both lists: going
    // from a, b to b, c, b ends up with this group as its parent.
    for (auto& c : children)
        if (c)
            c->parent = nullptr;
    children = std::move(list);
    for (auto& c : children)
        if (c)
            c->parent = this;
    MarkBoundsDirty();
}

// Puts the nodes in front of the present children, in the order given. Entries must not be null.
// Setting the parent before PreTransform directs its dirty mark to this group.
void QD_GroupNode::AddChildren(const std::vector<std::shared_ptr<QD_XformNode>>& list, const QD_PackedTransform& p)
{
    if (list.empty())
        return;
    for (const auto& c : list) {
        c->parent = this;
        c->PreTransform(p);
    }
    children.insert(children.begin(), list.begin(), list.end());
    MarkBoundsDirty();
}

// The indices are positions in the finished list and must ascend. Inserting X, Y at 1, 3 into A,
// B, C gives A, X, B, Y, C, so removing 1 and 3 again restores the original. Positions past the
// end append, and the longer of the two lists is cut to the shorter.
void QD_GroupNode::InsertChildrenAt(const std::vector<std::shared_ptr<QD_XformNode>>& list,
                                    const std::vector<int>& indices, const QD_PackedTransform& p)
{
    if (indices.empty())
        return;
    size_t n = std::min(list.size(), indices.size());
    for (size_t j = 0; j < n; ++j) {
        list[j]->parent = this;
        list[j]->PreTransform(p);
    }
    std::vector<std::shared_ptr<QD_XformNode>> merged;
    merged.reserve(children.size() + n);
    size_t j = 0, k = 0;
    while (j < n || k < children.size()) {
        bool takeNew = j < n && (k >= children.size() || indices[j] <= static_cast<int>(merged.size()));
        merged.push_back(takeNew ? list[j++] : children[k++]);
    }
    children = std::move(merged);
    MarkBoundsDirty();
}

void QD_GroupNode::RemoveChildrenAt(const std::vector<int>& indices, const QD_PackedTransform& p)
{
    if (indices.empty())
        return;
    // Flags by original position make repeated and unsorted indices harmless; those out of range
    // are ignored.
    std::vector<bool> remove(children.size(), false);
    for (int i : indices)
        if (i >= 0 && i < static_cast<int>(children.size()))
            remove[i] = true;
    std::vector<std::shared_ptr<QD_XformNode>> kept;
    kept.reserve(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        if (remove[i]) {
            // Detached first, so that PreTransform has no parent to mark; the group is marked once
            // at the end.
            children[i]->parent = nullptr;
            children[i]->PreTransform(p);
        } else {
            kept.push_back(std::move(children[i]));
        }
    }
    kept.shrink_to_fit();
    children = std::move(kept);
    MarkBoundsDirty();
}

void QD_GroupNode::RemoveAllChildren(const QD_PackedTransform& p)
{
    if (children.empty())
        return;
    for (auto& c : children) {
        c->parent = nullptr;
        c->PreTransform(p);
    }
    children.clear();
    MarkBoundsDirty();
}

// Brings nodes into child order and fills indices to match, ascending as InsertChildrenAt wants
// them. Null entries, repeats and nodes that are not children here drop out. The result is the
// number of all children, not of those found.
int QD_GroupNode::SortByChildOrder(std::vector<std::shared_ptr<QD_XformNode>>& nodes, std::vector<int>& indices)
{
    std::unordered_set<const QD_XformNode*> listed;
    for (const auto& n : nodes)
        if (n)
            listed.insert(n.get());
    nodes.clear();
    indices.clear();
    for (size_t i = 0; i < children.size(); ++i) {
        if (listed.count(children[i].get())) {
            nodes.push_back(children[i]);
            indices.push_back(static_cast<int>(i));
        }
    }
    return static_cast<int>(children.size());
}

void QD_GroupNode::UpdateBounds(bool centre)
{
    if (!boundsDirty)
        return;
    // Groups below are brought up to date first, children before their
    // group, with an explicit stack, so graphs of any depth are walked. A
    // group met again while it is on the stack (a cycle) is taken with the
    // bounds it has, so the walk ends on any graph.
    struct Frame {
        QD_GroupNode* group;
        size_t next;
    };
    std::vector<Frame> stack{{this, 0}};
    std::unordered_set<const QD_GroupNode*> open{this};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.group->children.size()) {
            QD_GroupNode* g = f.group;
            stack.pop_back();
            open.erase(g);
            // The caller's choice applies to the group it asked about; groups below are always
            // measured about their own centre.
            ComputeGroupBounds(*g, g == this ? centre : true);
            continue;
        }
        const std::shared_ptr<QD_XformNode>& x = f.group->children[f.next++];
        QD_ContentNode* c = x ? x->child.get() : nullptr;
        // A clean content is skipped with all that lies under it; this relies on MarkBoundsDirty
        // having reached every ancestor of a change.
        if (!c || !c->boundsDirty)
            continue;
        if (!c->IsKindOf<QD_GroupNode>()) {
            c->UpdateBounds(true);
            continue;
        }
        auto* g = static_cast<QD_GroupNode*>(c);
        // Only a group not yet open is pushed. The push may move the frames, so f is not used
        // after it.
        if (open.insert(g).second)
            stack.push_back({g, 0});
    }
}

// ---------------------------------------------------------------- helpers

std::shared_ptr<QD_XformNode> NewXformNode()
{
    return std::make_shared<QD_XformNode>();
}

std::shared_ptr<QD_ShapeNode> NewShapeNode()
{
    return std::make_shared<QD_ShapeNode>();
}

std::shared_ptr<QD_GroupNode> NewGroupNode()
{
    return std::make_shared<QD_GroupNode>();
}

std::shared_ptr<QD_XformNode> MakeXformNode(const QD_Transform& t, const std::shared_ptr<QD_ContentNode>& child)
{
    return std::make_shared<QD_XformNode>(t, child, nullptr);
}

bool IsShapeNode(const QD_Node* node)
{
    return node && node->IsKindOf<QD_ShapeNode>();
}

bool IsGroupNode(const QD_Node* node)
{
    return node && node->IsKindOf<QD_GroupNode>();
}

std::shared_ptr<QD_XformNode> AsXformNode(const std::shared_ptr<QD_Node>& node)
{
    if (node && node->IsKindOf<QD_XformNode>())
        return std::static_pointer_cast<QD_XformNode>(node);
    return nullptr;
}

std::shared_ptr<QD_ShapeNode> AsShapeNode(const std::shared_ptr<QD_Node>& node)
{
    if (node && node->IsKindOf<QD_ShapeNode>())
        return std::static_pointer_cast<QD_ShapeNode>(node);
    return nullptr;
}

std::shared_ptr<QD_GroupNode> AsGroupNode(const std::shared_ptr<QD_Node>& node)
{
    if (node && node->IsKindOf<QD_GroupNode>())
        return std::static_pointer_cast<QD_GroupNode>(node);
    return nullptr;
}

// A single keyframe does not count: at least two are needed for the shape to change over time.
bool HasShapeKeyframes(const QD_XformNode& node)
{
    auto* shape = IsShapeNode(node.child.get()) ? static_cast<const QD_ShapeNode*>(node.child.get()) : nullptr;
    return shape && shape->frames.size() >= 2;
}

// Trims before cutting, so leading blanks do not use up the limit, which counts UTF-8 characters
// rather than bytes.
std::string CleanNodeName(std::string s)
{
    TrimString(&s);
    CutToUtf8Characters(&s, kMaxNodeNameChars);
    return s;
}
