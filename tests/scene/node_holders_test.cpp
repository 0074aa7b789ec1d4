#include "scene/node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

// The transform nodes whose child is one content node (its holders) form a
// ring that the content node reaches through its first holder. Whichever
// holder leaves, and however, the others stay on the ring in the order they
// came, and a change of the content's bounds reaches the group of each.

namespace {

struct Holders {
    std::shared_ptr<QD_ShapeNode> shape = NewShapeNode();
    std::shared_ptr<QD_ShapeNode> other = NewShapeNode();
    std::array<std::shared_ptr<QD_XformNode>, 3> x;
    std::array<std::shared_ptr<QD_GroupNode>, 3> group;

    Holders()
    {
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] = NewXformNode();
            x[i]->name = std::string(1, char('a' + i));
            x[i]->SetChild(shape);
            group[i] = NewGroupNode();
            group[i]->SetChildren({x[i]});
        }
    }

    // Drops the node i: its group lets it go, and nothing else holds it.
    void Destroy(size_t i)
    {
        group[i]->SetChildren({});
        x[i].reset();
    }

    static std::string Names(const QD_ContentNode& c)
    {
        std::string s;
        for (const QD_XformNode* h : c.GetReferencingNodes())
            s += h->name.Text();
        return s;
    }

    // The groups that a change of the shape's bounds marks dirty.
    std::string DirtyGroups()
    {
        for (auto& g : group)
            g->boundsDirty = false;
        shape->boundsDirty = false;
        shape->MarkBoundsDirty();
        std::string s;
        for (size_t i = 0; i < group.size(); ++i)
            if (group[i]->boundsDirty)
                s += char('a' + i);
        return s;
    }
};

TEST(NodeHolders, TheRingKeepsItsOrderWhoeverLeaves)
{
    struct Case {
        const char* change;
        std::function<void(Holders&)> apply;
        const char* holders;      // of the shape, in ring order
        const char* otherHolders; // of the other shape
    };
    const Case cases[] = {
        {"none", [](Holders&) {}, "abc", ""},
        {"the first takes no child", [](Holders& h) { h.x[0]->SetChild(nullptr); }, "bc", ""},
        {"the middle one takes no child", [](Holders& h) { h.x[1]->SetChild(nullptr); }, "ac", ""},
        {"the last takes no child", [](Holders& h) { h.x[2]->SetChild(nullptr); }, "ab", ""},
        {"the first is destroyed", [](Holders& h) { h.Destroy(0); }, "bc", ""},
        {"the middle one is destroyed", [](Holders& h) { h.Destroy(1); }, "ac", ""},
        {"the first takes the shape again", [](Holders& h) { h.x[0]->SetChild(h.shape); }, "bca", ""},
        {"the first takes another", [](Holders& h) { h.x[0]->SetChild(h.other); }, "bc", "a"},
        {"two take another",
         [](Holders& h) {
             h.x[2]->SetChild(h.other);
             h.x[0]->SetChild(h.other);
         },
         "b", "ca"},
        {"all leave, then one comes back",
         [](Holders& h) {
             for (auto& x : h.x)
                 x->SetChild(nullptr);
             h.x[1]->SetChild(h.shape);
         },
         "b", ""},
        {"all are destroyed",
         [](Holders& h) {
             for (size_t i = 0; i < h.x.size(); ++i)
                 h.Destroy(i);
         },
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Holders h;
        c.apply(h);
        EXPECT_EQ(Holders::Names(*h.shape), c.holders);
        EXPECT_EQ(Holders::Names(*h.other), c.otherHolders);
        EXPECT_EQ(h.shape->firstHolder == nullptr, std::string(c.holders).empty());
        std::string groups = c.holders; // named after their nodes, in group order
        std::sort(groups.begin(), groups.end());
        EXPECT_EQ(h.DirtyGroups(), groups);
    }
}

TEST(NodeHolders, ANodeThatLeavesIsAloneAgain)
{
    auto a = NewXformNode();
    auto b = NewXformNode();
    {
        auto shape = NewShapeNode();
        a->SetChild(shape);
        b->SetChild(shape);
        EXPECT_EQ(shape->GetReferencingNodes().size(), 2u);
    }
    a->SetChild(nullptr);
    EXPECT_EQ(a->nextHolder, a.get());
    EXPECT_EQ(a->prevHolder, a.get());
    EXPECT_EQ(b->child->firstHolder, b.get());
    EXPECT_EQ(b->child->GetReferencingNodes().size(), 1u);
    b.reset(); // the shape goes with its last holder
}

} // namespace
