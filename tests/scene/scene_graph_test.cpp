/*
 * Exercises the scene graph, in which transform nodes place content nodes (shapes or groups), and
 * one content node may hang below several transform nodes. Small graphs are built with the helpers
 * below, then changed and checked for bounds, child lists, copies, numbering, iteration,
 * keyframes, selections and picking. Bounds are computed downwards by UpdateBounds, while dirty
 * marks travel upwards through the nodes that hold a content node. Tests that write node fields
 * directly mark the affected groups dirty themselves before they ask for new bounds.
 */
#include "platform/view.h"
#include "scene/keyframe.h"
#include "scene/layer.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/node_iterator.h"
#include "scene/node_path.h"
#include "scene/node_pick.h"
#include "scene/scene.h"
#include "scene/traversal.h"
#include "scene/volume_helpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using XList = std::vector<std::shared_ptr<QD_XformNode>>;

// A model with at most one voxel, at (0,0,0) with colour 1. Without it the model still has a size
// but no contents, which is how the tests tell size boxes from content boxes.
std::shared_ptr<QD_ShapeModel> Model(int sx, int sy, int sz, bool withVoxel = true)
{
    auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(sx, sy, sz));
    if (withVoxel)
        m->voxels.Push(0x01000000u);
    return m;
}

// Wraps c in a transform node that only translates. Passing the same c twice gives two nodes that
// share it.
std::shared_ptr<QD_XformNode> Node(const std::shared_ptr<QD_ContentNode>& c, int tx = 0, int ty = 0, int tz = 0,
                                   const std::string& name = "")
{
    QD_Transform t;
    t.t[0] = tx;
    t.t[1] = ty;
    t.t[2] = tz;
    auto x = MakeXformNode(t, c);
    x->name = name;
    return x;
}

// Each call makes a new shape and model, so two leaves never share content.
std::shared_ptr<QD_XformNode> Leaf(const std::string& name, int sx = 2, int sy = 2, int sz = 2)
{
    return Node(std::make_shared<QD_ShapeNode>(Model(sx, sy, sz)), 0, 0, 0, name);
}

// Joins the names in list order, so one string comparison checks both membership and order.
std::string Names(const XList& list)
{
    std::string s;
    for (const auto& x : list)
        s += x->name;
    return s;
}

} // namespace

TEST(SceneNodes, GroupBounds)
{
    // With no children there is nothing to measure: the size box falls back to a cube from -20 to
    // 20, and the content box stays invalid.
    auto group = NewGroupNode();
    group->MarkBoundsDirty();
    group->UpdateBounds(true);
    EXPECT_EQ(group->sizeBox, Box(-20, -20, -20, 20, 20, 20));
    EXPECT_FALSE(group->contentBox.IsValid());

    // An odd size puts the extra unit on the positive side: 7 along z runs from -3 to 4. The empty
    // model at x = 100 covers 98 to 102, which gives the size box its right edge.
    auto shown = Leaf("a", 10, 4, 7);
    auto empty = Node(std::make_shared<QD_ShapeNode>(Model(4, 4, 4, false)), 100);
    group->SetChildren({shown, empty});
    group->UpdateBounds(false);
    EXPECT_EQ(group->sizeBox, Box(-5, -2, -3, 102, 2, 4));
    EXPECT_EQ(group->contentBox, Box(-5, -2, -3, -4, -1, -2)); // the one voxel at (0,0,0)

    // Hidden nodes and hidden layers leave the content box but not the size box.
    auto layer = std::make_shared<QD_Layer>(3);
    layer->hidden = 1;
    shown->layer = layer;
    // The layer was changed through fields, so the group is marked by hand. The other child has no
    // voxels, so hiding this one leaves no content at all.
    group->MarkBoundsDirty();
    group->UpdateBounds(false);
    EXPECT_EQ(group->sizeBox, Box(-5, -2, -3, 102, 2, 4));
    EXPECT_FALSE(group->contentBox.IsValid());
}

TEST(SceneNodes, GroupsStayInsideTheWorldBox)
{
    auto group = NewGroupNode();
    auto far = Leaf("far", 10, 10, 10);
    far->transform.t[0] = 1495; // reaches x = 1500
    group->SetChildren({Leaf("near"), far});
    group->UpdateBounds(false);
    // The cube is 10 wide, so its centre can go no further than 995 for its side to end at the
    // limit of 1000.
    EXPECT_EQ(far->transform.t[0], 995);
    EXPECT_EQ(group->sizeBox.max[0], 1000);

    // Centred: a group 3000 wide is pulled in around its centre.
    auto wide = NewGroupNode();
    auto left = Leaf("l", 10, 10, 10), right = Leaf("r", 10, 10, 10);
    left->transform.t[0] = -1495;
    right->transform.t[0] = 1495;
    wide->SetChildren({left, right});
    wide->UpdateBounds(true);
    // Together the two span -1500 to 1500. Each is pulled in on its own side, from 1495 to 995 in
    // distance, so the group stays symmetric.
    EXPECT_EQ(left->transform.t[0], -995);
    EXPECT_EQ(right->transform.t[0], 995);
    EXPECT_EQ(wide->sizeBox, Box(-1000, -5, -5, 1000, 5, 5));
}

TEST(SceneNodes, DirtyMarksReachEveryReferencingGroup)
{
    // One shape held by two nodes in different groups, both below top, so a mark has two ways up.
    auto shared = std::make_shared<QD_ShapeNode>(Model(2, 2, 2));
    auto g1 = NewGroupNode(), g2 = NewGroupNode(), top = NewGroupNode();
    g1->SetChildren({Node(shared)});
    g2->SetChildren({Node(shared)});
    top->SetChildren({Node(g1), Node(g2)});
    top->UpdateBounds(false);
    // Updating the top group has to clean everything below it, otherwise the marks checked next
    // could be left over from construction.
    ASSERT_FALSE(g1->boundsDirty || g2->boundsDirty || top->boundsDirty || shared->boundsDirty);
    EXPECT_EQ(shared->GetReferencingNodes().size(), 2u);
    shared->MarkBoundsDirty();
    EXPECT_TRUE(g1->boundsDirty && g2->boundsDirty && top->boundsDirty);

    // Clean again, so that a flag set by PreTransform would show.
    top->UpdateBounds(false);
    g1->children[0]->PreTransform(QD_PackedTransform());
    EXPECT_FALSE(g1->boundsDirty); // the identity marks nothing
}

TEST(SceneNodes, ChildEditing)
{
    auto g = NewGroupNode();
    auto a = Leaf("a"), b = Leaf("b"), c = Leaf("c"), d = Leaf("d");
    g->SetChildren({c});
    // AddChildren puts the new nodes in front of the existing ones and keeps their order: c
    // becomes a, b, c.
    g->AddChildren({a, b}, QD_PackedTransform());
    EXPECT_EQ(Names(g->children), "abc");
    EXPECT_EQ(a->parent, g.get());

    g->SetChildren({c, d});
    // The indices are positions in the resulting list: a goes to 0, giving a, c, d, then b goes to
    // 2, giving a, c, b, d.
    g->InsertChildrenAt({a, b}, {0, 2}, QD_PackedTransform());
    EXPECT_EQ(Names(g->children), "acbd");

    QD_PackedTransform move;
    move.t[1] = 5;
    // Takes c and d out of a, c, b, d. The given transform is applied to the removed nodes only,
    // so c moves by 5 in y while a stays where it was.
    g->RemoveChildrenAt({1, 3}, move);
    EXPECT_EQ(Names(g->children), "ab");
    EXPECT_EQ(c->parent, nullptr);
    EXPECT_EQ(c->transform.t[1], 5);
    EXPECT_EQ(a->transform.t[1], 0);

    g->SetChildren({a, b, c, d});
    // Nodes that are not children of the group are dropped, and the rest are put in child order
    // along with their indices. The result of 4 equals the group's child count.
    XList nodes{d, a, Leaf("stranger")};
    std::vector<int> indices;
    EXPECT_EQ(g->SortByChildOrder(nodes, indices), 4);
    EXPECT_EQ(Names(nodes), "ad");
    EXPECT_EQ(indices, (std::vector<int>{0, 3}));

    // Children that outlive their group forget it.
    {
        auto gone = NewGroupNode();
        gone->SetChildren({d});
    }
    // The parent link is a plain pointer, so a group that goes away has to clear it in children
    // that others still hold.
    EXPECT_EQ(d->parent, nullptr);
}

TEST(SceneNodes, Copies)
{
    auto shared = std::make_shared<QD_ShapeNode>(Model(3, 3, 3));
    auto g = NewGroupNode();
    g->SetChildren({Node(shared, 1), Node(shared, 2)});
    auto x = Node(g, 0, 0, 0, "x");
    // Hidden and selected are state of the original node and are not carried to a deep copy, while
    // the name and keyframes are.
    x->hidden = x->selected = true;
    x->frames = {{4, QD_PackedTransform(), 0}};

    auto deep = NewXformNode();
    deep->CopyFrom(x);
    EXPECT_EQ(deep->name, "x");
    EXPECT_FALSE(deep->hidden || deep->selected);
    EXPECT_EQ(deep->frames.size(), 1u);
    // The cast is valid because a deep copy keeps the kind of each content node, and x holds a
    // group.
    auto* dg = static_cast<QD_GroupNode*>(deep->child.get());
    ASSERT_NE(dg, g.get());
    EXPECT_NE(dg->children[0]->child, dg->children[1]->child); // deep copies split references
    EXPECT_NE(dg->children[0]->child, shared);

    auto shallow = NewXformNode();
    shallow->CopyShallow(x);
    EXPECT_EQ(shallow->child, x->child);
    // The holders of g are x and the shallow copy. The deep copy holds its own group and so does
    // not count.
    EXPECT_EQ(g->GetReferencingNodes().size(), 2u);
}

// A graph that refers back to itself, made in the three ways a caller can
// close a cycle: bounds and deep copies end, with the cycle left out of the copy.
TEST(SceneNodes, CyclicGraphsEnd)
{
    struct Case {
        const char* how;
        std::function<std::shared_ptr<QD_XformNode>(const std::shared_ptr<QD_GroupNode>& top,
                                                    const std::shared_ptr<QD_GroupNode>& inner)>
            close; // returns the transform node whose child closes the cycle
    } cases[] = {
        {"SetChild",
         [](const auto& top, const auto& inner) {
             // The node joins inner while it is still empty, so the cycle closes only when
             // SetChild runs.
             auto back = NewXformNode();
             inner->AddChildren({back}, QD_PackedTransform());
             back->SetChild(top);
             return back;
         }},
        {"AddChildren",
         [](const auto& top, const auto& inner) {
             // Here the node already holds top before it joins inner, so the cycle closes inside
             // AddChildren.
             auto back = Node(top, 3);
             inner->AddChildren({back}, QD_PackedTransform());
             return back;
         }},
        {"fields",
         [](const auto& top, const auto& inner) {
             // Links the nodes without any method that could notice the cycle. The parent is set
             // by hand to match the child list.
             auto back = NewXformNode();
             back->child = top;
             back->parent = inner.get();
             inner->children.push_back(back);
             return back;
         }},
    };
    for (const Case& c : cases) {
        auto top = NewGroupNode(), inner = NewGroupNode();
        auto down = Node(inner, 10, 0, 0, "down");
        top->SetChildren({down, Leaf("a", 4, 4, 4)});
        inner->SetChildren({Leaf("b", 2, 2, 2)});
        auto back = c.close(top, inner);

        // Both groups are marked explicitly, so each way of closing the cycle starts the update
        // from the same state.
        top->MarkBoundsDirty();
        inner->MarkBoundsDirty();
        top->UpdateBounds(true);
        // A cleared flag on both groups shows that the walk finished each of them, not just that
        // it returned.
        EXPECT_FALSE(top->boundsDirty) << c.how;
        EXPECT_FALSE(inner->boundsDirty) << c.how;
        EXPECT_TRUE(top->sizeBox.IsValid()) << c.how;
        EXPECT_TRUE(top->contentBox.IsValid()) << c.how;

        // Deep copies through the group and through a transform node above it.
        auto copy = NewGroupNode();
        copy->CopyFrom(top);
        // A copy that starts at a transform node enters the cycle one level higher than a copy
        // that starts at the group, so both are checked by the same loop.
        auto above = Node(top, 0, 0, 0, "above");
        auto copyAbove = NewXformNode();
        copyAbove->CopyFrom(above);
        for (QD_GroupNode* g : {copy.get(), static_cast<QD_GroupNode*>(copyAbove->child.get())}) {
            ASSERT_EQ(g->children.size(), 2u) << c.how;
            EXPECT_EQ(g->children[0]->name, "down");
            auto* innerCopy = static_cast<QD_GroupNode*>(g->children[0]->child.get());
            ASSERT_TRUE(IsGroupNode(innerCopy)) << c.how;
            EXPECT_NE(innerCopy, inner.get());
            // The node that closes the cycle is still copied, next to leaf b; only its child is
            // missing.
            ASSERT_EQ(innerCopy->children.size(), 2u) << c.how;
            // AddChildren puts the closing node first, while push_back puts it last. The
            // std::string makes this a comparison of text, since == on two char pointers would
            // compare addresses.
            const auto& backCopy = c.how == std::string("fields") ? innerCopy->children[1] : innerCopy->children[0];
            EXPECT_EQ(backCopy->child, nullptr) << c.how; // the cycle is left out
            EXPECT_EQ(backCopy->transform, back->transform) << c.how;
            // The copy has no cycle, so its bounds have to come out valid like those of any other
            // graph.
            g->MarkBoundsDirty();
            g->UpdateBounds(true);
            EXPECT_TRUE(g->sizeBox.IsValid()) << c.how;
        }
        // The shared pointers form a loop that would keep itself alive; dropping this one link
        // lets the reference counts reach zero.
        back->child.reset(); // let the graph go
    }
}

// A chain deeper than any stack would allow for recursion.
TEST(SceneNodes, DeepChainsAreWalkedWithoutRecursion)
{
    const int depth = 20000;
    // Holds each group separately from the chain, so the levels can be linked by index and stay
    // alive during the walk.
    std::vector<std::shared_ptr<QD_GroupNode>> groups;
    groups.push_back(NewGroupNode());
    for (int i = 1; i < depth; ++i) {
        groups.push_back(NewGroupNode());
        // Only one node links each level to the next, which makes the graph as deep as it has
        // groups.
        groups[size_t(i - 1)]->SetChildren({Node(groups.back(), 1)});
    }
    groups.back()->SetChildren({Leaf("bottom", 2, 2, 2)});
    groups.front()->UpdateBounds(false);
    EXPECT_FALSE(groups.front()->boundsDirty);
    EXPECT_TRUE(groups.front()->contentBox.IsValid());

    auto copy = NewGroupNode();
    copy->CopyFrom(groups.front());
    // Keep every level of the copy so that releasing it does not recurse either.
    std::vector<std::shared_ptr<QD_ContentNode>> levels{copy};
    while (IsGroupNode(levels.back().get()) && !static_cast<QD_GroupNode&>(*levels.back()).children.empty())
        levels.push_back(static_cast<QD_GroupNode&>(*levels.back()).children[0]->child);
    // One entry for each group and one for the shape at the bottom, where the loop stops.
    EXPECT_EQ(levels.size(), size_t(depth) + 1);
    EXPECT_TRUE(IsShapeNode(levels.back().get()));
    copy.reset(); // the levels now go top first, each while the next is still held
}

TEST(SceneBuild, LayersAndDefaultGraphs)
{
    QD_Scene scene;
    scene.layers[1]->colour = LRV_RGBA8(1, 1, 1, 255);
    // The layer count is kept within 16 to 32: asking for 5 gives 16 and asking for 40 gives 32.
    // Existing layers are rebuilt too, so the colour set above is lost.
    scene.ResetLayers(5);
    EXPECT_EQ(scene.layers.size(), 16u);
    EXPECT_EQ(scene.layers[1]->colour, LRV_RGBA8(255, 80, 80, 255));
    EXPECT_EQ(scene.layers[12]->colour, LRV_RGBA8(150, 150, 150, 255));
    scene.ResetLayers(40);
    EXPECT_EQ(scene.layers.size(), 32u);
    EXPECT_EQ(scene.layers[31]->index, 31);

    auto m1 = Model(10, 10, 7), m2 = Model(2, 2, 2);
    std::vector<std::shared_ptr<QD_ShapeModel>> models{nullptr, m1, nullptr, m2};
    // Empty slots make no node, so four entries give two children. The list is emptied by the
    // call.
    scene.BuildFromModels(models);
    EXPECT_TRUE(models.empty());
    auto& g = static_cast<QD_GroupNode&>(*scene.root->child);
    ASSERT_EQ(g.children.size(), 2u);
    EXPECT_EQ(static_cast<QD_ShapeNode&>(*g.children[0]->child).model, m1);
    // Half of the height 7, rounded down. The shape's box starts at -3, so this lifts its bottom
    // to z = 0.
    EXPECT_EQ(g.children[0]->transform.t[2], 3);
    EXPECT_EQ(g.children[1]->layer, scene.layers[0]);

    std::vector<std::shared_ptr<QD_ShapeModel>> many;
    // More models than there are frames: with one frame each from 0 to 360, only 361 of the 400
    // find a place.
    for (int i = 0; i < 400; ++i)
        many.push_back(Model(1, 1, 1));
    scene.BuildAnimatedShape(many);
    auto& ag = static_cast<QD_GroupNode&>(*scene.root->child);
    ASSERT_EQ(ag.children.size(), 1u);
    auto& shape = static_cast<QD_ShapeNode&>(*ag.children[0]->child);
    ASSERT_EQ(shape.frames.size(), 361u);
    EXPECT_EQ(shape.frames.back().frame, 360);
}

TEST(SceneTraversal, NumberingAndLeafPaths)
{
    auto s1 = std::make_shared<QD_ShapeNode>(Model(1, 1, 1));
    auto s2 = std::make_shared<QD_ShapeNode>(Model(1, 1, 1));
    auto g = NewGroupNode();
    g->SetChildren({Node(s1), Node(s2)});
    auto root = Node(g);
    int nodes, models, leaves;
    // Ids are given depth first, a transform node just before its content, and children from left
    // to right.
    CountNodes(root, nodes, models, leaves);
    EXPECT_EQ(root->id, 0);
    EXPECT_EQ(g->id, 1);
    EXPECT_EQ(g->children[0]->id, 2);
    EXPECT_EQ(s1->id, 3);
    EXPECT_EQ(g->children[1]->id, 4);
    EXPECT_EQ(s2->id, 5);
    EXPECT_EQ(nodes, 6);

    // A group referenced twice is numbered once; a keyframe model is numbered
    // only for files.
    auto shared = NewGroupNode();
    auto keyModel = Model(1, 1, 1);
    auto keyed = std::make_shared<QD_ShapeNode>(Model(1, 1, 1));
    // The first key repeats the model the shape already shows, so only the second key brings in
    // another model.
    keyed->frames = {{0, keyed->model, 0}, {3, keyModel, 0}};
    shared->SetChildren({Node(s1), Node(keyed)});
    auto top = NewGroupNode();
    top->SetChildren({Node(shared), Node(shared), Node(s2)});
    root = Node(top);
    CountNodes(root, nodes, models, leaves);
    // In order: root and top, the two nodes that hold shared, shared itself, its two children with
    // their shapes, and the last node with s2.
    EXPECT_EQ(nodes, 2 + 2 + 1 + 4 + 2);
    EXPECT_EQ(models, 3);
    // Leaves are counted once for each path, unlike nodes: two shapes through each reference to
    // shared, plus s2.
    EXPECT_EQ(leaves, 5);
    EXPECT_EQ(keyModel->id, -1);
    // Ids index this table, so it must have an entry for each counted node before it is filled.
    std::vector<std::shared_ptr<QD_Node>> table(static_cast<size_t>(nodes));
    CollectNodesById(root, table);
    EXPECT_EQ(std::count(table.begin(), table.end(), shared), 1);
    NumberNodesAndModels(root, nodes, models);
    EXPECT_EQ(models, 4);
    EXPECT_EQ(keyModel->id, 2); // right after its shape's shown model

    CountNodes(root, nodes, models, leaves);
    // Leaf number and path convert both ways. Leaf 2 is the first shape below the second reference
    // to shared, so the offset must count the two leaves of the first reference.
    for (int n = 0; n < leaves; ++n) {
        QD_NodePath p;
        FindLeafPath(root, n, p.path);
        ASSERT_FALSE(p.path.empty());
        EXPECT_TRUE(IsShapeNode(p.path.back()->child.get()));
        EXPECT_EQ(p.GetFlatOffset(), n);
    }
    std::vector<std::shared_ptr<QD_XformNode>> none;
    // The number just past the last leaf has no path, and the output stays empty.
    FindLeafPath(root, leaves, none);
    EXPECT_TRUE(none.empty());
}

TEST(SceneTraversal, IteratorOrders)
{
    auto inner = NewGroupNode();
    inner->SetChildren({Leaf("c"), Leaf("d")});
    auto top = NewGroupNode();
    auto b = Node(inner, 10, 0, 0, "b");
    top->SetChildren({Leaf("a"), b, Leaf("e")});
    auto root = Node(top, 0, 0, 1, "r");

    std::string pre;
    // The iterators step over transform nodes only, so each name appears once and the contents in
    // between are not visited.
    for (QD_NodeIterator it(root); !it.Done(); it.Next())
        pre += it.Current()->name;
    EXPECT_EQ(pre, "rabcde");

    std::string skipped;
    for (QD_NodeIterator it(root); !it.Done(); it.Next()) {
        // Skipping affects only what lies below b: c and d are left out, and the walk goes on with
        // its sibling e.
        skipped += it.Current()->name;
        if (it.Current()->name == "b")
            it.SkipChildren();
    }
    EXPECT_EQ(skipped, "rabe");

    std::string post;
    // Starts out empty, so the root has to be pushed before the first test of Done.
    QD_PostOrderNodeIterator po;
    for (po.Push(root); !po.Done(); po.Next())
        post += po.Current()->name;
    EXPECT_EQ(post, "acdber");

    QD_Transform base;
    // The base is applied above the root. For c, x = 10 comes from b, y = 100 from the base and z
    // = 1 from r.
    base.t[1] = 100;
    for (QD_TransformNodeIterator it(root, base); !it.Done(); it.Next())
        if (it.Current()->name == "c") {
            EXPECT_EQ(it.World().t[0], 10);
            EXPECT_EQ(it.World().t[1], 100);
            EXPECT_EQ(it.World().t[2], 1);
        }
}

TEST(SceneTraversal, DepthContainmentAndInsertion)
{
    auto inner = NewGroupNode();
    inner->SetChildren({Leaf("x")});
    auto mid = NewGroupNode();
    auto holder = Node(inner, 0, 0, 0, "holder");
    mid->SetChildren({holder});
    auto top = Node(mid, 0, 0, 0, "top");
    // Depth counts transform nodes along the longest path: top, holder and x. A lone leaf is 1.
    EXPECT_EQ(GetSubtreeDepth(*top), 3);
    EXPECT_EQ(GetSubtreeDepth(*Leaf("l")), 1);
    // Containment looks downwards only, so it is not symmetric.
    EXPECT_TRUE(ContainsNode(mid.get(), inner.get()));
    EXPECT_FALSE(ContainsNode(inner.get(), mid.get()));

    // Inserting into inner: a node over mid would close a cycle; a deep one is
    // refused by depth; null and childless entries go.
    XList list{Node(mid, 0, 0, 0, "cycle"), Leaf("ok"), nullptr, NewXformNode(), top};
    // Works like std::remove_if: the nodes to keep move to the front and the caller erases from
    // the returned end. Both "cycle" and top are 3 deep and also have inner below them, so either
    // rule shuts them out.
    auto end = FilterInsertableNodes(list.begin(), list.end(), 2, inner);
    list.erase(end, list.end());
    EXPECT_EQ(Names(list), "ok");

    std::vector<QD_XformKey> keys(5);
    int frames[5] = {5, 3, 5, -1, 400};
    for (int i = 0; i < 5; ++i) {
        keys[i].frame = frames[i];
        // The flags record the original position, which shows later which of two keys with the
        // same frame was kept.
        keys[i].flags = i;
    }
    // Source and target are the same list, which the call has to cope with. The keys come out
    // sorted, without the negative frame and without the second 5. Frame 400 stays, so the limit
    // of 360 for shape keys does not apply here.
    SetXformFrames(keys, keys);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].frame, 3);
    EXPECT_EQ(keys[1].frame, 5);
    EXPECT_EQ(keys[1].flags, 0); // the first of the two 5s
    EXPECT_EQ(keys[2].frame, 400);
}

// One key into a normalised list: replaced at its frame, inserted in order,
// or refused outside the frames 0..360.
TEST(SceneKeyframes, InsertShapeFrame)
{
    // The models differ in size, but the checks compare pointers, so each letter stands for one
    // particular object.
    auto m = [](int n) { return std::make_shared<QD_ShapeModel>(LRV_Vec3i(n, 1, 1)); };
    const auto a = m(1), b = m(2), c = m(3), d = m(4);
    auto key = [](int frame, const std::shared_ptr<QD_ShapeModel>& model, int flag) {
        QD_ShapeKey k;
        k.frame = frame;
        k.model = model;
        k.flag = uint8_t(flag);
        return k;
    };
    std::vector<QD_ShapeKey> list{key(0, a, 0), key(10, b, 1)};

    // A key already at frame 10 is replaced in place and handed back whole, with its model and
    // flag.
    QD_ShapeKey old = InsertShapeFrame(list, key(10, c, 0));
    EXPECT_EQ(old.frame, 10);
    EXPECT_EQ(old.model, b);
    EXPECT_EQ(old.flag, 1);
    old = InsertShapeFrame(list, key(5, d, 1));
    // Frame -1 with no model means that no key was replaced. A refused key gives -1 as well, so
    // the list's size tells the two apart.
    EXPECT_EQ(old.frame, -1);
    EXPECT_EQ(old.model, nullptr);
    for (int frame : {361, -1}) {
        old = InsertShapeFrame(list, key(frame, d, 0));
        EXPECT_EQ(old.frame, -1);
    }
    // Frame 360 is the last one accepted, the counterpart to 361 above.
    InsertShapeFrame(list, key(360, a, 0));
    ASSERT_EQ(list.size(), 4u);
    const int frames[] = {0, 5, 10, 360};
    const std::shared_ptr<QD_ShapeModel> models[] = {a, d, c, a};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].frame, frames[i]);
        EXPECT_EQ(list[i].model, models[i]);
    }
    // The flag belongs to the new key; the replaced one had 1.
    EXPECT_EQ(list[2].flag, 0);
}

TEST(SceneKeyframes, CopySelected)
{
    std::vector<QD_XformKey> x(4);
    std::vector<QD_ShapeKey> s(4);
    for (int i = 0; i < 4; ++i) {
        x[size_t(i)].frame = s[size_t(i)].frame = i * 10;
        // Odd entries are flagged, so the keys at frames 10 and 30 count as selected.
        x[size_t(i)].flags = s[size_t(i)].flag = uint8_t(i % 2);
    }
    // The targets start with one entry each to show that the result replaces the old contents and
    // is not added to them.
    std::vector<QD_XformKey> xs{QD_XformKey()};
    std::vector<QD_ShapeKey> ss{QD_ShapeKey()};
    CopySelectedXformFrames(x, xs);
    CopySelectedShapeFrames(s, ss);
    ASSERT_EQ(xs.size(), 2u);
    ASSERT_EQ(ss.size(), 2u);
    EXPECT_EQ(xs[0].frame, 10);
    EXPECT_EQ(xs[1].frame, 30);
    EXPECT_EQ(ss[0].frame, 10);
    EXPECT_EQ(ss[1].frame, 30);
    CopySelectedXformFrames({}, xs);
    EXPECT_TRUE(xs.empty());
}

TEST(SceneNodePath, SelectionsAndCopies)
{
    auto a = Leaf("a", 4, 4, 4), b = Leaf("b", 2, 2, 2);
    b->transform.t[0] = 10;
    auto g = NewGroupNode();
    g->SetChildren({a, b});
    auto open = Node(g, 0, 5, 0, "open");
    auto root = Node(NewGroupNode());
    static_cast<QD_GroupNode&>(*root->child).SetChildren({open});
    g->UpdateBounds(true);
    b->child->UpdateBounds(true);

    QD_NodePath p;
    // With nothing selected, the path is not kept and the mode becomes 2, whatever mode was passed
    // in.
    p.Set({root, open}, {}, 0);
    EXPECT_EQ(p.mode, 2);
    EXPECT_TRUE(p.path.empty());

    b->selected = true;
    // The selection is gathered from the children of the last node on the path, by their selected
    // flag.
    p.SetFromOpenGroup({root, open}, 2);
    ASSERT_EQ(p.GetSelectedCount(), 1);
    EXPECT_EQ(p.selection[0], b);
    EXPECT_EQ(p.GetRoomInOpenGroup(), kMaxGroupChildren - 2);
    // These bounds are in the space of the open group: b has size 2 at x = 10, so 9 to 11. The
    // world bounds below add the path's offset of 5 in y.
    EXPECT_EQ(p.GetSelectionBounds(), Box(9, -1, -1, 11, 1, 1));
    EXPECT_EQ(p.GetWorldSelectionBounds(), Box(9, 4, -1, 11, 6, 1));

    QD_NodePath copy;
    copy.Set(p.path, p.selection, 0); // deep copies baked to world space
    EXPECT_TRUE(copy.path.empty());
    ASSERT_EQ(copy.GetSelectedCount(), 1);
    EXPECT_NE(copy.selection[0], b);
    EXPECT_NE(copy.selection[0]->child, b->child);
    // The y offset of the open node is now part of the copied node itself, so the copy needs no
    // path to stay in place.
    EXPECT_EQ(copy.selection[0]->transform.t[1], 5);
    QD_NodeCopy again(static_cast<const QD_NodeCopy&>(static_cast<QD_NodePath&>(copy)));
    // Copying a copy duplicates the nodes again, so an edit to one cannot reach the other.
    EXPECT_NE(again.selection[0], copy.selection[0]);

    QD_NodePath atShape;
    atShape.path = {root, open, a};
    // The path ends at a shape, so no group is open and nothing can be added.
    EXPECT_EQ(atShape.GetRoomInOpenGroup(), 0);
}

// Only contents that hold a voxel somewhere below (hidden ones too) have a
// box in the selection bounds, so a selection of empty models has none.
TEST(SceneNodePath, SelectionBoundsCountContentsWithVoxels)
{
    auto full = Leaf("full", 4, 4, 4);
    full->transform.t[0] = 10;
    auto empty = Node(std::make_shared<QD_ShapeNode>(Model(6, 6, 6, false)), -30, 0, 0, "empty");
    auto hidden = Leaf("hidden", 2, 2, 2);
    hidden->hidden = true;
    // The hidden leaf sits one level down, so the answer must come from searching below the group,
    // not from the group's own child count.
    auto hiddenGroup = NewGroupNode();
    hiddenGroup->SetChildren({hidden});
    auto holder = Node(hiddenGroup, 0, 40, 0, "holder");
    auto emptyGroup = NewGroupNode();
    emptyGroup->SetChildren({Node(std::make_shared<QD_ShapeNode>(Model(2, 2, 2, false)))});
    auto hollow = Node(emptyGroup, 0, -40, 0, "hollow");
    auto g = NewGroupNode();
    g->SetChildren({full, empty, holder, hollow});
    auto root = Node(g);
    g->UpdateBounds(true);

    EXPECT_TRUE(HoldsVoxels(hiddenGroup.get()));
    EXPECT_FALSE(HoldsVoxels(emptyGroup.get()));
    EXPECT_FALSE(HoldsVoxels(nullptr));
    EXPECT_EQ(GetContentBox(emptyGroup.get()), QD_IntBox());
    // The box is in the content's own space; the offset of 10 belongs to the node above it.
    EXPECT_EQ(GetContentBox(full->child.get()), Box(-2, -2, -2, 2, 2, 2));

    struct Case {
        const char* what;
        XList selected;
        QD_IntBox bounds;
    };
    // Each expected box covers just the contents with voxels. The empty model at x = -30 would
    // otherwise stretch the second box from -33 to 12.
    const Case cases[] = {
        {"empty models", {empty, hollow}, QD_IntBox()},
        {"one with voxels", {empty, full}, Box(8, -2, -2, 12, 2, 2)},
        {"hidden voxels count", {holder, hollow}, Box(-1, 39, -1, 1, 41, 1)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QD_NodePath p;
        p.path = {root};
        p.selection = k.selected;
        EXPECT_EQ(p.GetSelectionBounds(), k.bounds);
    }
}

TEST(SceneNodePath, ModelCopyKeepsVoxelOrientation)
{
    QD_Model model(LRV_Vec3i(3, 1, 1));
    model.voxels.Push(0x05000002u); // x 2, colour 5
    QD_Transform quarter; // 90 degrees about z: x -> y
    quarter.r[0] = 0;
    quarter.r[1] = -1;
    quarter.r[3] = 1;
    quarter.r[4] = 0;
    QD_NodeCopy out;
    // A model without voxels gives an empty selection, not a node with an empty shape.
    MakeNodeCopyFromModel(out, quarter, QD_Model(), nullptr);
    EXPECT_TRUE(out.selection.empty());
    MakeNodeCopyFromModel(out, quarter, model, nullptr);
    ASSERT_EQ(out.selection.size(), 1u);
    EXPECT_EQ(out.mode, 0);
    auto& shape = static_cast<QD_ShapeNode&>(*out.selection[0]->child);
    // The rotation goes to the node and the model is turned the other way, so the long axis moves
    // from x to y.
    EXPECT_EQ(shape.model->size, LRV_Vec3i(1, 3, 1));
    // Turning back takes x to -y, shifted to stay within the size of 3: the voxel at x = 2 lands
    // at y = 2 - 2 = 0.
    ASSERT_EQ(shape.model->voxels.Count(), 1);
    // Turned back by the inverse, the voxel sits where the node's rotation
    // carries it to x = 2 of the original.
    EXPECT_EQ(shape.model->voxels[0] & 0xffffff, 0u | 0u << 8);
}

TEST(SceneNodePath, RectanglePicking)
{
    auto inside = Leaf("in", 10, 10, 10);
    auto edge = Leaf("edge", 10, 10, 10);
    // Centred at 96, the cube spans 91 to 101, just past the view's edge at 100, so it never fits
    // fully inside a rectangle.
    edge->transform.t[0] = 96;
    auto hidden = Leaf("hidden", 10, 10, 10);
    hidden->hidden = true;
    auto hiddenSelected = Leaf("hs", 10, 10, 10);
    // A hidden node is normally passed over, but one that is already selected can still be picked.
    hiddenSelected->hidden = hiddenSelected->selected = true;
    auto g = NewGroupNode();
    g->SetChildren({inside, edge, hidden, hiddenSelected});
    g->UpdateBounds(false);
    QD_NodePath p;
    p.path = {Node(g)};

    R_View view;
    view.InitFromRect(LRV_Rect{-100, -100, 100, 100});
    XList out;
    PickNodesInRect(p, out, view, 0, 0, 1, 1);
    EXPECT_EQ(Names(out), "inhs");
    // A rectangle of no width picks nothing, and the names from the call before are cleared.
    PickNodesInRect(p, out, view, 0.5f, 0, 0.5f, 1);
    EXPECT_TRUE(out.empty());
    // The cubes around the origin span -5 to 5 and so cross the left edge at 0; a node has to lie
    // wholly inside to be picked.
    PickNodesInRect(p, out, view, 0.5f, 0, 1, 1); // right half: x 0..100
    EXPECT_EQ(Names(out), "");
    // The corners are fractions of the 200-wide view: -100 + 0.4 * 200 = -20.
    PickNodesInRect(p, out, view, 0.4f, 0.4f, 0.6f, 0.6f); // x, y -20..20
    EXPECT_EQ(Names(out), "inhs");
}
