// The document's edits of the graph, each against its undo partner: child
// order, world placement of nodes outside the graph, selection flags, world
// deltas inside turned groups, the graph limits and group re-centring.

#include "editor/editor_fixture.h"

#include "scene/node_path.h"

#include <gtest/gtest.h>

namespace {

using NodeList = QD_SceneDocument::NodeList;

// Each call builds its own model and shape around one voxel, so two dots share no content.
std::shared_ptr<QD_XformNode> Dot(QD_Transform t = {})
{
    return MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0}}), t);
}

QD_Transform TransformOf(const std::shared_ptr<QD_XformNode>& x)
{
    return QD_PackedTransform::ToTransform(x->transform);
}

// A test calls OpenTurnedGroup before it uses `group`, which is null until then. The turn and the
// move make local and world places differ, so an edit that skips the conversion between them shows
// up.
class SceneEditTest : public EditorTest {
protected:
    // The root holds a group G turned a quarter about z and moved; G holds the nodes.
    NodeList OpenTurnedGroup(NodeList children)
    {
        // Under this transform a local point (x, y) lies at (5 - y, x - 2). With the root at the
        // identity, world (1, 0, 0) is therefore (2, 4, 0) inside G: 5 - 4 = 1 and 2 - 2 = 0.
        QD_Transform t = QuarterTurnZ();
        t.t[0] = 5;
        t.t[1] = -2;
        group = MakeGroup(std::move(children), t);
        Open(MakeScene({group}));
        return {Doc().m_path[0], group};
    }

    std::shared_ptr<QD_XformNode> group;
};

TEST_F(SceneEditTest, InsertingPutsNodesInFrontAndRemovingGivesThemBackInWorldSpace)
{
    auto a = Dot(), b = Dot();
    const NodeList path = OpenTurnedGroup({a, b});
    auto p = Dot(Translate(1, 0, 0)), q = Dot(Translate(0, 2, 0)), r = Dot(Translate(0, 0, 3));
    // Copied before the insertion, which rewrites the nodes' own transforms in place.
    const QD_Transform world[3] = {TransformOf(p), TransformOf(q), TransformOf(r)};

    Doc().InsertNodes(path, {p, q, r});
    EXPECT_EQ(GroupOf(group).children, (NodeList{p, q, r, a, b}));
    // The parent link names the group's content node, not the transform node above it.
    EXPECT_EQ(p->parent, group->child.get());
    EXPECT_NE(TransformOf(p), world[0]);

    // The undo partner needs a count and no list, because the inserted nodes stand at the front in
    // the order they were given.
    Doc().RemoveFirstNodes(path, 3);
    EXPECT_EQ(GroupOf(group).children, (NodeList{a, b}));
    EXPECT_EQ(TransformOf(p), world[0]);
    EXPECT_EQ(TransformOf(q), world[1]);
    EXPECT_EQ(TransformOf(r), world[2]);
    EXPECT_EQ(p->parent, nullptr);

    // More than the group holds: nothing is removed.
    Doc().RemoveFirstNodes(path, 3);
    EXPECT_EQ(GroupOf(group).children, (NodeList{a, b}));
}

TEST_F(SceneEditTest, RemovingByListKeepsChildOrderAndRestoresPlaces)
{
    auto a = Dot(), b = Dot(), c = Dot();
    const NodeList path = OpenTurnedGroup({a, b, c});
    // The list is in the wrong order and ends with a node the group doesn't hold. RemoveNodes
    // rewrites it to the nodes it took out, in child order, so that it pairs up with the indices.
    NodeList nodes{b, a, Dot()};
    std::vector<int> indices;
    Doc().RemoveNodes(path, nodes, indices);
    EXPECT_EQ(nodes, (NodeList{a, b}));
    // Both positions count from the list before the removal; counted after a was gone, b would be
    // 0 too.
    EXPECT_EQ(indices, (std::vector<int>{0, 1}));
    EXPECT_EQ(GroupOf(group).children, NodeList{c});

    Doc().RestoreNodesAt(path, nodes, indices);
    EXPECT_EQ(GroupOf(group).children, (NodeList{a, b, c}));
    EXPECT_EQ(TransformOf(a), QD_Transform());

    Doc().RemoveNodesAt(path, {2});
    EXPECT_EQ(GroupOf(group).children, (NodeList{a, b}));
}

TEST_F(SceneEditTest, OrderAndSortUndoByTheirPartners)
{
    auto a = Dot(Translate(1, 0, 0)), b = Dot(), c = Dot();
    const NodeList path = OpenTurnedGroup({a, b, c});
    const QD_PackedTransform before = a->transform;
    // a to the end: removed at 0, inserted at 2.
    Doc().OrderNodes(path, {a}, {0}, {2});
    EXPECT_EQ(GroupOf(group).children, (NodeList{b, c, a}));
    EXPECT_EQ(a->transform, before);
    // Undo swaps the two index lists: a leaves 2, giving {b, c}, and goes in at 0.
    Doc().OrderNodes(path, {a}, {2}, {0});
    EXPECT_EQ(GroupOf(group).children, (NodeList{a, b, c}));

    // SortNodes takes the whole child list in its new order, so its undo partner is the same call
    // with the old order.
    Doc().SortNodes(path, {c, a, b});
    EXPECT_EQ(GroupOf(group).children, (NodeList{c, a, b}));
    Doc().SortNodes(path, {a, b, c});
    EXPECT_EQ(GroupOf(group).children, (NodeList{a, b, c}));
    EXPECT_EQ(a->transform, before);
}

TEST_F(SceneEditTest, OperationsWithoutAnOpenGroupDoNothing)
{
    auto a = Dot();
    Open(MakeScene({a, Dot()}));
    // This path ends in a shape node, so it names no group to edit.
    const NodeList shapePath{Doc().m_path[0], a};
    EventLog log;
    NodeList nodes{Dot()};
    Doc().InsertNodes(shapePath, nodes);
    Doc().InsertNodes({}, nodes);
    Doc().RemoveFirstNodes(shapePath, 1);
    std::vector<int> indices;
    Doc().RemoveNodes(shapePath, nodes, indices);
    Doc().SortNodes(shapePath, {});
    EXPECT_EQ(log.Count(QD_EventKind::Node), 0);
    EXPECT_EQ(GroupOf(Doc().m_path[0]).children.size(), 2u);

    QD_SceneDocument::FilterNewNodes(shapePath, nodes);
    EXPECT_TRUE(nodes.empty());
}

TEST_F(SceneEditTest, SelectingKeepsOnlyTheNodesThatChanged)
{
    auto a = Dot(), b = Dot(), c = Dot();
    Open(MakeScene({a, b, c}));
    a->selected = true;
    EventLog log;

    NodeList nodes{a, b};
    Doc().SelectNodes(nodes);
    // The list shrinks to the nodes whose flag changed, so undo can deselect exactly these; with a
    // still in it, undo would clear a selection that was there before.
    EXPECT_EQ(nodes, NodeList{b});
    EXPECT_TRUE(b->selected);
    EXPECT_EQ(Doc().m_selection.selection, (NodeList{a, b}));
    EXPECT_EQ(log.Count(QD_EventKind::Node), 1);

    NodeList again{a, b};
    Doc().SelectNodes(again);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(log.Count(QD_EventKind::Node), 1);

    NodeList off{a, c};
    Doc().DeselectNodes(off);
    EXPECT_EQ(off, NodeList{a});
    EXPECT_EQ(Doc().m_selection.selection, NodeList{b});
    // The trimmed list goes straight back in as the undo. a is selected last yet listed first,
    // because the selection follows child order.
    Doc().SelectNodes(off);
    EXPECT_EQ(Doc().m_selection.selection, (NodeList{a, b}));
}

TEST_F(SceneEditTest, WorldDeltasMoveNodesAlongTheWorldAxes)
{
    auto a = Dot(Translate(1, 2, 3));
    a->frames = {QD_XformKey{0, a->transform}, QD_XformKey{10, a->transform}};
    const NodeList path = OpenTurnedGroup({a});
    QD_NodePath selection;
    selection.path = path;
    selection.selection = {a};
    // This maps the group's inner space to the world, so multiplying it by a node's local
    // transform gives the node's world place.
    const QD_Transform w = selection.GetWorldTransform();
    auto worldOf = [&](const QD_PackedTransform& t) {
        return QD_Transform::Multiply(w, QD_PackedTransform::ToTransform(t));
    };
    const QD_Transform start = worldOf(a->transform);

    // With false the keys stay. World +4 on x is local -4 on y here: a goes from (1, 2, 3) to (1,
    // -2, 3), which in the world is (3, -1, 3) to (7, -1, 3).
    Doc().TransformNodes(selection, Translate(4, 0, 0), false);
    QD_Transform moved = start;
    moved.t[0] += 4;
    EXPECT_EQ(worldOf(a->transform), moved);
    EXPECT_EQ(worldOf(a->frames[1].transform), start);

    Doc().TransformNodes(selection, Translate(0, 0, -1), true);
    moved.t[2] -= 1;
    // The keys missed the first move, so they are expected at the start place less 1 on z, without
    // the 4 on x.
    QD_Transform keyMoved = start;
    keyMoved.t[2] -= 1;
    EXPECT_EQ(worldOf(a->transform), moved);
    EXPECT_EQ(worldOf(a->frames[1].transform), keyMoved);

    EventLog log;
    Doc().TransformNodes(selection, QD_Transform(), true);
    EXPECT_EQ(log.Count(QD_EventKind::Node), 0);
}

TEST_F(SceneEditTest, ResizedContentKeepsItsVoxelsInPlace)
{
    // Two nodes stand over one shape. The offset names the content, so a single entry has to move
    // both, each by the offset turned with that node.
    auto shape = std::make_shared<QD_ShapeNode>(MakeModel(LRV_Vec3i(4, 4, 4), {{0, 0, 0}}));
    auto plain = MakeXformNode(Translate(10, 0, 0), shape);
    auto turned = MakeXformNode(QuarterTurnZ(), shape);
    Open(MakeScene({plain, turned}));
    QD_ContentOffset offset;
    offset.node = shape;
    offset.offset[0] = 2;
    offset.offset[1] = 1;
    Doc().ResizeNodes({offset});
    EXPECT_EQ(TransformOf(plain).t[0], 12);
    EXPECT_EQ(TransformOf(plain).t[1], 1);
    // x -> y, y -> -x: the offset (2, 1, 0) turns into (-1, 2, 0).
    EXPECT_EQ(TransformOf(turned).t[0], -1);
    EXPECT_EQ(TransformOf(turned).t[1], 2);
}

// The keys of a node over a resized content move with it, unless the content
// is a shape whose keys show other models at other frames.
TEST_F(SceneEditTest, ResizedContentMovesTheKeysOfItsOneModel)
{
    auto plain = std::make_shared<QD_ShapeNode>(MakeModel(LRV_Vec3i(4, 4, 4), {{0, 0, 0}}));
    auto keyed = std::make_shared<QD_ShapeNode>(MakeModel(LRV_Vec3i(4, 4, 4), {{0, 0, 0}}));
    // The key at frame 3 shows a second model, which the resize doesn't touch; moving that key
    // would shift this model out of place.
    keyed->frames = {QD_ShapeKey{0, keyed->model}, QD_ShapeKey{3, MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}})}};
    auto overPlain = MakeXformNode(QuarterTurnZ(), plain);
    auto overKeyed = MakeXformNode(QD_Transform(), keyed);
    for (auto& x : {overPlain, overKeyed})
        x->frames = {QD_XformKey{0, x->transform}, QD_XformKey{3, x->transform}};
    Open(MakeScene({overPlain, overKeyed}));
    QD_ContentOffset a{plain, {2, 0, 0}}, b{keyed, {2, 0, 0}};
    Doc().ResizeNodes({a, b});
    for (const QD_XformKey& k : overPlain->frames) {
        EXPECT_EQ(k.transform.t[0], 0);
        EXPECT_EQ(k.transform.t[1], 2); // turned with the node
    }
    EXPECT_EQ(TransformOf(overKeyed).t[0], 2);
    for (const QD_XformKey& k : overKeyed->frames)
        EXPECT_EQ(k.transform.t[0], 0);
}

// The limits: room for children and levels, and no cycles.
TEST_F(SceneEditTest, NewNodesAreFilteredByTheGraphLimits)
{
    auto shared = std::make_shared<QD_ShapeNode>(MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0}}));
    // The group starts two short of the limit, so of three new nodes the first two fit and the
    // last is dropped.
    NodeList many(size_t(kMaxGroupChildren - 2));
    for (auto& x : many)
        x = MakeXformNode(QD_Transform(), shared);
    auto big = MakeGroup(std::move(many));
    Open(MakeScene({big}));
    const NodeList bigPath{Doc().m_path[0], big};
    auto p = Dot(), q = Dot(), r = Dot();
    NodeList nodes{p, q, r};
    QD_SceneDocument::FilterNewNodes(bigPath, nodes);
    EXPECT_EQ(nodes, (NodeList{p, q}));

    // The first node leads back to the content of big itself; put inside big, it would make the
    // group its own descendant, and a walk down the graph would not end.
    NodeList cycle{MakeXformNode(QD_Transform(), big->child), Dot()};
    QD_SceneDocument::FilterNewNodes(bigPath, cycle);
    EXPECT_EQ(cycle.size(), 1u);

    NodeList sixteen(size_t(kMaxPathDepth), big);
    NodeList shallow{Dot()};
    QD_SceneDocument::FilterNewNodes(sixteen, shallow);
    EXPECT_TRUE(shallow.empty());
}

// A group reached through a shallow and a deep reference counts at the deep
// one: what goes in through the shallow path must fit below the deep path.
// Cases: how many group levels stand above the deep reference, and the depth
// of the subtree put in; whether it may go in.
TEST_F(SceneEditTest, TheDeepestReferenceOfAGroupBoundsWhatGoesIn)
{
    struct Case {
        int chain;   // group nodes above the deep reference
        int subtree; // levels of the new node
        bool fits;
    };
    // The deep reference stands at level chain + 2, the group's children one
    // below; the shallow path is two long (root, shallow reference).
    const Case cases[] = {{0, 2, true},  {12, 2, true}, {13, 1, true}, {13, 2, false},
                          {14, 1, false}, {20, 1, false}};
    // At chain 12 the deep children stand at level 15, so a subtree of two reaches 16, the limit,
    // and fits. At 13 they stand at 16 and one level fits; at 14 they would stand at 17 and
    // nothing does.
    for (const Case& c : cases) {
        SCOPED_TRACE("chain " + std::to_string(c.chain) + ", subtree " + std::to_string(c.subtree));
        auto shared = MakeGroup({Dot()});
        std::shared_ptr<QD_XformNode> deep = MakeXformNode(QD_Transform(), shared->child);
        for (int i = 0; i < c.chain; ++i)
            deep = MakeGroup({deep});
        Open(MakeScene({shared, deep}));
        const NodeList shallowPath{Doc().m_path[0], shared};
        std::shared_ptr<QD_XformNode> added = Dot();
        for (int i = 1; i < c.subtree; ++i)
            added = MakeGroup({added});
        NodeList nodes{added};
        QD_SceneDocument::FilterNewNodes(shallowPath, nodes);
        EXPECT_EQ(nodes.size(), c.fits ? 1u : 0u);
        // DepthRoom and the filter must agree, or a caller that asks for the room first would be
        // told something other than what the filter does.
        EXPECT_EQ(QD_SceneDocument::DepthRoom(shallowPath) >= c.subtree, c.fits);
    }
}

TEST_F(SceneEditTest, RecentringKeepsTheWorldAndUndoesExactly)
{
    auto leaf = Dot(Translate(3, 1, 0));
    leaf->frames = {QD_XformKey{0, leaf->transform}};
    auto centred = MakeGroup({Dot()});
    QD_Transform t = QuarterTurnZ();
    t.t[0] = 20;
    auto offCentre = MakeGroup({leaf}, t);
    Open(MakeScene({offCentre, centred}));
    // The boxes are set by hand and the dirty flags cleared below, so that the collection takes
    // these values and doesn't measure the content again.
    GroupOf(offCentre).sizeBox = QD_IntBox(LRV_Vec3i(2, 0, -3), LRV_Vec3i(10, 4, 3));
    GroupOf(centred).sizeBox = QD_IntBox(LRV_Vec3i(-20, -20, -20), LRV_Vec3i(20, 20, 20));
    GroupOf(offCentre).boundsDirty = false;
    GroupOf(centred).boundsDirty = false;

    std::vector<QD_ContentOffset> offsets;
    Doc().CollectOffCentreGroups(offsets);
    // The middle of the first box is ((2 + 10) / 2, (0 + 4) / 2, (-3 + 3) / 2) = (6, 2, 0). The
    // second is centred on zero and gives no entry.
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0].node, offCentre->child);
    EXPECT_EQ(offsets[0].offset[0], 6);
    EXPECT_EQ(offsets[0].offset[1], 2);
    EXPECT_EQ(offsets[0].offset[2], 0);

    const QD_PackedTransform leafBefore = leaf->transform, groupBefore = offCentre->transform;
    const QD_Transform worldBefore = QD_Transform::Multiply(TransformOf(offCentre), TransformOf(leaf));
    // The leaf moves by minus the offset, (3, 1) to (-3, -1), and the group by the offset turned,
    // (-2, 6), from (20, 0) to (18, 6). Before and after, the leaf's world place is (19, 3).
    Doc().RecentreGroups(offsets);
    EXPECT_EQ(TransformOf(leaf).t[0], -3);
    EXPECT_EQ(TransformOf(leaf).t[1], -1);
    EXPECT_EQ(leaf->frames[0].transform, leaf->transform);
    EXPECT_EQ(QD_Transform::Multiply(TransformOf(offCentre), TransformOf(leaf)), worldBefore);

    // Undo is the same call with the offsets negated. It must restore the packed transforms
    // exactly, not just the world places.
    for (QD_ContentOffset& o : offsets)
        for (int32_t& v : o.offset)
            v = -v;
    Doc().RecentreGroups(offsets);
    EXPECT_EQ(leaf->transform, leafBefore);
    EXPECT_EQ(offCentre->transform, groupBefore);
    EXPECT_EQ(Doc().m_path[0]->transform, QD_PackedTransform());
}

} // namespace
