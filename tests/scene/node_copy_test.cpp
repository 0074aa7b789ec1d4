/*
 * Drives transform and shape nodes through their copy calls, and drives the key list and name
 * types through their writes, comparing results with plain vectors and strings. The two copy tests
 * build a source, copy it, compare, then change one side and check the other. The two write tests
 * run a table in which each row applies one operation to a fresh object and states the contents
 * expected afterwards. Those contents are read several ways, through the conversion to the
 * standard type and through the object's own queries, so that the answers must agree.
 */
#include "scene/keyframe.h"
#include "scene/model.h"
#include "scene/node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A node's keys and name are held apart while it has none; every way a node
// is copied must still give the copy keys and a name of its own, equal to the
// source's.

namespace {

// Keys differ in frame, first translation value and last value, so a mix-up shows: a count of 3
// gives frames 0, 5, 10, translations 1, 11, 21 and last values 0, 1, 0.
std::vector<QD_XformKey> XKeys(int count)
{
    std::vector<QD_XformKey> keys;
    for (int i = 0; i < count; ++i) {
        QD_PackedTransform t;
        t.t[0] = 10 * i + 1;
        keys.push_back(QD_XformKey{5 * i, t, i % 2});
    }
    return keys;
}

// Reduces keys to their frame numbers, which compare and print as plain ints; transforms and flags
// need checks of their own.
std::vector<int> Frames(const std::vector<QD_XformKey>& keys)
{
    std::vector<int> out;
    for (const QD_XformKey& k : keys)
        out.push_back(k.frame);
    return out;
}

// The copy of `source` (a child of a group when the path copies groups).
using CopyPath = std::function<std::shared_ptr<QD_XformNode>(const std::shared_ptr<QD_XformNode>&)>;

// s's copy in a copy of a group holding it.
std::shared_ptr<QD_XformNode> ThroughGroup(const std::shared_ptr<QD_XformNode>& s, bool shallow)
{
    // Both groups are local and end with this call; the returned shared pointer keeps the copied
    // child alive. If the copy has no child, at(0) throws and the test fails.
    auto g = NewGroupNode();
    g->SetChildren({s});
    auto copy = NewGroupNode();
    if (shallow)
        copy->CopyShallowFrom(g);
    else
        copy->CopyFrom(g);
    return copy->children.at(0);
}

struct CopyCase {
    const char* path;
    CopyPath copy;
};

const CopyCase kCopyPaths[] = {
    {"CopyFrom",
     [](const std::shared_ptr<QD_XformNode>& s) {
         auto c = NewXformNode();
         c->CopyFrom(s);
         return c;
     }},
    {"CopyShallow",
     [](const std::shared_ptr<QD_XformNode>& s) {
         auto c = NewXformNode();
         c->CopyShallow(s);
         return c;
     }},
    {"NewInstance",
     [](const std::shared_ptr<QD_XformNode>& s) {
         auto c = AsXformNode(s->NewInstance());
         c->CopyFrom(s);
         return c;
     }},
    {"group CopyFrom", [](const std::shared_ptr<QD_XformNode>& s) { return ThroughGroup(s, false); }},
    {"group CopyShallowFrom", [](const std::shared_ptr<QD_XformNode>& s) { return ThroughGroup(s, true); }},
};

TEST(NodeKeys, ACopyKeepsTheKeysAndNameAndOwnsThem)
{
    for (const CopyCase& c : kCopyPaths) {
        // The counts give names of 0, 20 and 60 characters, and only the count of 3 sets loop, so
        // both loop values are copied.
        for (int count : {0, 1, 3}) {
            SCOPED_TRACE(std::string(c.path) + ", keys " + std::to_string(count));
            auto source = MakeXformNode(QD_Transform(), NewShapeNode());
            source->frames = XKeys(count);
            source->loop = count == 3;
            const std::string name = count == 0 ? "" : std::string(size_t(count) * 20, 'n');
            source->name = name;

            auto copy = c.copy(source);
            EXPECT_EQ(copy->name, name);
            EXPECT_EQ(copy->name.empty(), count == 0);
            // Fatal, because the edits below prove nothing if both pointers name one node; it ends
            // the whole test, including the remaining paths and counts.
            ASSERT_NE(copy, source);
            EXPECT_EQ(Frames(copy->frames), Frames(XKeys(count)));
            EXPECT_EQ(copy->frames.size(), size_t(count));
            EXPECT_EQ(copy->frames.empty(), count == 0);
            EXPECT_EQ(copy->loop, count == 3);
            for (size_t i = 0; i < copy->frames.size(); ++i)
                EXPECT_EQ(copy->frames[i].transform, XKeys(count)[i].transform);

            // The copy's keys are its own: changing them leaves the source's.
            copy->frames.push_back(QD_XformKey{300, QD_PackedTransform(), 0});
            for (QD_XformKey& k : copy->frames)
                k.flags = 7;
            EXPECT_EQ(Frames(source->frames), Frames(XKeys(count)));
            for (const QD_XformKey& k : source->frames)
                EXPECT_NE(k.flags, 7);
            // Now the other direction: the source is emptied and the copy must still hold its own
            // keys plus the one added, 4 for a count of 3.
            source->frames.clear();
            EXPECT_EQ(copy->frames.size(), size_t(count) + 1);
            copy->name = "other";
            EXPECT_EQ(source->name, name);
            source->name.clear();
            EXPECT_EQ(copy->name, "other");
        }
    }
}

TEST(NodeKeys, AShapeNodeCopyKeepsItsKeys)
{
    for (int count : {0, 1, 2}) {
        SCOPED_TRACE(count);
        auto source = NewShapeNode();
        for (int i = 0; i < count; ++i)
            source->frames.push_back(QD_ShapeKey{3 * i, std::make_shared<QD_ShapeModel>(LRV_Vec3i(i + 1, 1, 1)), 0});
        source->loop = count == 2;

        auto copy = AsShapeNode(source->NewInstance());
        copy->CopyFrom(source);
        // Fatal, so that the indexing below can't run past a shorter copy.
        ASSERT_EQ(copy->frames.size(), size_t(count));
        EXPECT_EQ(copy->loop, count == 2);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(copy->frames[size_t(i)].frame, 3 * i);
            // Compares the model handles, not their contents: the copied key refers to the same
            // model as the source's key.
            EXPECT_EQ(copy->frames[size_t(i)].model, source->frames[size_t(i)].model);
        }
        copy->frames.clear();
        EXPECT_EQ(source->frames.size(), size_t(count));
    }
}

// Every way of writing a list, and what it then reports.
TEST(NodeKeys, WritesReportWhatTheyLeave)
{
    struct Case {
        const char* write;
        std::function<void(QD_KeyList<QD_XformKey>&)> apply;
        std::vector<int> frames;
    };
    // Expected frames follow from the starting frames 0 and 5. Growing to 4 keeps both and appends
    // two keys whose frame is -1, while normalising a lone key at frame -3 leaves no keys.
    const Case cases[] = {
        {"nothing", [](QD_KeyList<QD_XformKey>&) {}, {0, 5}},
        {"assign three", [](QD_KeyList<QD_XformKey>& l) { l = XKeys(3); }, {0, 5, 10}},
        {"assign none", [](QD_KeyList<QD_XformKey>& l) { l = std::vector<QD_XformKey>(); }, {}},
        {"clear", [](QD_KeyList<QD_XformKey>& l) { l.clear(); }, {}},
        {"resize 0", [](QD_KeyList<QD_XformKey>& l) { l.resize(0); }, {}},
        {"resize 4", [](QD_KeyList<QD_XformKey>& l) { l.resize(4); }, {0, 5, -1, -1}},
        {"own keys", [](QD_KeyList<QD_XformKey>& l) { l = l.Keys(); }, {0, 5}},
        {"itself",
         [](QD_KeyList<QD_XformKey>& l) {
             // Source and destination are one object here, so the assignment must not drop the
             // keys before reading them.
             QD_KeyList<QD_XformKey>& same = l;
             l = same;
         },
         {0, 5}},
        {"normalised from itself", [](QD_KeyList<QD_XformKey>& l) { SetXformFrames(l, l); }, {0, 5}},
        {"normalised to none",
         [](QD_KeyList<QD_XformKey>& l) { SetXformFrames(l, {QD_XformKey{-3, QD_PackedTransform(), 0}}); },
         {}},
        {"edited to none",
         [](QD_KeyList<QD_XformKey>& l) {
             // Settle comes after the direct edit and before the list is queried.
             l.Edit().clear();
             l.Settle();
         },
         {}},
        {"moved away",
         [](QD_KeyList<QD_XformKey>& l) {
             // The second move assigns to a list that has just been moved from, which must accept
             // keys again.
             QD_KeyList<QD_XformKey> other = std::move(l);
             EXPECT_EQ(other.size(), 2u);
             l = std::move(other);
         },
         {0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        QD_KeyList<QD_XformKey> list;
        list = XKeys(2);
        c.apply(list);
        const std::vector<QD_XformKey>& view = list;
        EXPECT_EQ(Frames(view), c.frames);
        EXPECT_EQ(list.size(), c.frames.size());
        EXPECT_EQ(list.empty(), c.frames.empty());
        EXPECT_EQ(size_t(list.end() - list.begin()), c.frames.size());
    }
}

TEST(NodeName, WritesReportWhatTheyLeave)
{
    struct Case {
        const char* write;
        std::function<void(QD_NodeName&)> apply;
        std::string text;
    };
    // Declared before the table because one row's lambda captures it by reference.
    const std::string longText(100, 'x');
    const Case cases[] = {
        {"nothing", [](QD_NodeName&) {}, ""},
        {"a short text", [](QD_NodeName& n) { n = "a"; }, "a"},
        {"a long text", [&](QD_NodeName& n) { n = longText; }, longText},
        {"a text, then the empty text",
         [](QD_NodeName& n) {
             n = "a";
             n = "";
         },
         ""},
        {"a text, then clear",
         [](QD_NodeName& n) {
             n = "a";
             n.clear();
         },
         ""},
        {"its own text",
         [](QD_NodeName& n) {
             // The right-hand side comes from the name being written, so the text must survive its
             // own replacement.
             n = "b";
             n = n.Text();
         },
         "b"},
        {"a copy of another",
         [](QD_NodeName& n) {
             QD_NodeName other;
             other = "c";
             n = other;
             // Rewriting the other name after the copy must not reach n, which also outlives it.
             other = "d";
         },
         "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        QD_NodeName name;
        c.apply(name);
        const std::string& read = name;
        EXPECT_EQ(read, c.text);
        EXPECT_EQ(name, c.text);
        EXPECT_EQ(name.empty(), c.text.empty());
        EXPECT_EQ(name.size(), c.text.size());
        // EXPECT_STREQ tells a null pointer from "", so an empty name must still return a
        // terminated empty string.
        EXPECT_STREQ(name.c_str(), c.text.c_str());
    }
}

} // namespace
