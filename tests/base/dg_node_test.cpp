/*
 * Exercises a dependency graph in which dirt is pushed to dependants and updates are pulled from
 * inputs. Graph supplies three nodes whose callbacks write a letter to one log, so the log shows
 * which nodes ran and in what order. Tests link the nodes first, then clean them, since a new link
 * leaves its dependant dirty, and then look at the effect of a single step.
 */
#include "base/dg_node.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Nodes that record their update callbacks into one shared log.
struct Graph {
    std::string log;
    LRV_DGNode a, b, c;
    Graph()
    {
        // The callbacks hold this, so a Graph must stay where it was built; a copy would log into
        // the original.
        a.onUpdate = [this] { log += "a"; };
        b.onUpdate = [this] { log += "b"; };
        c.onUpdate = [this] { log += "c"; };
    }
    void CleanAll()
    {
        a.Update();
        b.Update();
        c.Update();
        // Cleared last, so that the log holds just the callbacks of the step under test.
        log.clear();
    }
};

} // namespace

TEST(DGNode, ChainPropagatesDirtAndUpdatesInputsFirst)
{
    Graph g;
    g.a.AddLink(&g.b);
    g.b.AddLink(&g.c);
    g.CleanAll();
    ASSERT_FALSE(g.a.dirty || g.b.dirty || g.c.dirty);

    g.a.MarkDirty();
    EXPECT_TRUE(g.a.dirty && g.b.dirty && g.c.dirty);

    g.c.Update();
    EXPECT_EQ(g.log, "abc");
    EXPECT_FALSE(g.a.dirty || g.b.dirty || g.c.dirty);
    // A clean node runs no callback, so the log does not grow.
    g.c.Update();
    EXPECT_EQ(g.log, "abc");
}

TEST(DGNode, NewLinkMarksDependantAndDirtyNodeDoesNotPropagateAgain)
{
    Graph g;
    g.b.AddLink(&g.c);
    g.CleanAll();
    g.a.AddLink(&g.b); // a new link dirties b and so c
    EXPECT_TRUE(g.b.dirty);
    EXPECT_TRUE(g.c.dirty);

    // Cleans the whole chain; writing the field directly then makes b dirty above a clean c.
    g.c.Update();
    g.b.dirty = true; // b already dirty: marking it stops there
    g.b.MarkDirty();
    EXPECT_FALSE(g.c.dirty);
}

TEST(DGNode, PullLinkDoesNotPushButIsPulled)
{
    Graph g;
    g.a.AddPullLink(&g.b);
    ASSERT_EQ(g.a.outputs.size(), 1u);
    // The flag on an output says whether dirt is pushed along it, the one on an input whether it
    // is pulled.
    EXPECT_FALSE(g.a.outputs[0].flag);
    ASSERT_EQ(g.b.inputs.size(), 1u);
    EXPECT_TRUE(g.b.inputs[0].flag);
    g.CleanAll();

    g.a.MarkDirty();
    EXPECT_TRUE(g.a.dirty);
    EXPECT_FALSE(g.b.dirty);

    // Dirt in a did not reach b, so b is marked by itself; its update then still brings a up to
    // date first.
    g.b.MarkDirty();
    g.b.Update();
    EXPECT_EQ(g.log, "ab");
    EXPECT_FALSE(g.a.dirty);
}

TEST(DGNode, UpdateAtOnceRunsInsideMarkDirtyAndStillPushesDownstream)
{
    Graph g;
    g.a.AddLink(&g.b);
    g.b.AddLink(&g.c);
    g.b.updateAtOnce = true;
    g.CleanAll();

    g.a.MarkDirty();
    EXPECT_EQ(g.log, "ab"); // b pulled a, then ran its own callback
    EXPECT_FALSE(g.a.dirty);
    EXPECT_FALSE(g.b.dirty);
    EXPECT_TRUE(g.c.dirty);
}

TEST(DGNode, DuplicateLinkWarnsOnceAndRemoveOfUnlinkedIsIgnored)
{
    Graph g;
    g.a.AddLink(&g.b);
    testing::internal::CaptureStdout();
    g.a.AddLink(&g.b);
    // A pull link between linked nodes counts as a duplicate too, and the existing link keeps
    // pushing.
    g.a.AddPullLink(&g.b);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[Warn] dg link already exists\n[Warn] dg link already exists\n");
    EXPECT_EQ(g.a.outputs.size(), 1u);
    EXPECT_TRUE(g.a.outputs[0].flag);
    EXPECT_EQ(g.b.inputs.size(), 1u);

    g.a.RemoveLink(&g.c);
    g.c.RemoveLink(&g.a);
    EXPECT_EQ(g.a.outputs.size(), 1u);

    g.a.RemoveLink(&g.b);
    EXPECT_TRUE(g.a.outputs.empty());
    EXPECT_TRUE(g.b.inputs.empty());
    g.CleanAll();
    g.a.MarkDirty();
    EXPECT_FALSE(g.b.dirty);
}

TEST(DGNode, DestroyedNodeUnlinksFromBothSides)
{
    LRV_DGNode a, c;
    {
        LRV_DGNode b;
        a.AddLink(&b);
        b.AddLink(&c);
        // Together with the first link this puts b in both lists of a, so its destructor must
        // clear both.
        b.AddPullLink(&a);
    }
    EXPECT_TRUE(a.outputs.empty());
    EXPECT_TRUE(a.inputs.empty());
    EXPECT_TRUE(c.inputs.empty());
    a.Update();
    c.Update();
    a.MarkDirty(); // would reach the freed node if a link were left
    EXPECT_FALSE(c.dirty);
}

TEST(DGNode, CycleEndsInUpdateAndMarkDirty)
{
    Graph g;
    g.a.AddLink(&g.b);
    g.b.AddLink(&g.a);
    // The update of a asks b first, and b does not enter a again, hence "ba".
    g.a.Update();
    EXPECT_EQ(g.log, "ba");
    g.log.clear();
    // Dirt passes from a to b and stops on coming back to a, which is already dirty.
    g.a.MarkDirty();
    EXPECT_TRUE(g.b.dirty);
    g.b.Update();
    EXPECT_EQ(g.log, "ab");
}
