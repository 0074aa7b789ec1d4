// The outliner, the timeline and the layer list driven with mouse states in a
// window whose content is the environment. The command factories record what
// the views ask for (and build nothing), so these tests see exactly the node
// lists, layers and key lists a click or a drag produces.

#include "editor_fixture.h"

#include "base/keys.h"
#include "editor/anim_view.h"
#include "editor/scene_graph.h"
#include "editor/scene_layer.h"
#include "scene/layer.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Joins the names in list order, so an expected string also pins the order of the nodes. A null
// node and one without a name both read "<root>".
std::string Names(const QD_ViewCommands::Nodes& nodes)
{
    std::string s;
    for (const auto& x : nodes)
        s.append(s.empty() ? "" : " ").append((x && !x->name.empty() ? x->name : std::string("<root>")));
    return s;
}

template <typename Key>
std::string Frames(const std::vector<Key>& keys)
{
    std::string s;
    for (const Key& k : keys)
        s.append(s.empty() ? "" : " ").append(std::to_string(k.frame));
    return s;
}

// A key counts as selected when its flags are non-zero. Frames come in the order of the key list
// and are not sorted here.
std::string SelectedFrames(const std::vector<QD_XformKey>& keys)
{
    std::string s;
    for (const QD_XformKey& k : keys)
        if (k.flags)
            s.append(s.empty() ? "" : " ").append(std::to_string(k.frame));
    return s;
}

OS_MouseState Mouse(float x, float y, int modifiers = 0, bool doubleClick = false)
{
    OS_MouseState m;
    m.position = LRV_Vec2f(x, y);
    m.modifiers = modifiers;
    m.doubleClick = doubleClick;
    return m;
}

// Three views with fixed frames share one root, so a test can work out its mouse points by hand. y
// grows upwards: rows are counted down from the top edge at 400, and the timeline lies between 500
// and 556.
class SideViewsTest : public EditorTest {
protected:
    SideViewsTest()
    {
        QD_ViewCommands c;
        // Logs one line and hands back a null command, so a click leaves its request in the log
        // and the document as it was. The factories capture this lambda by value, because the
        // local is gone when the constructor returns.
        auto note = [this](const std::string& s) {
            log.push_back(s);
            return std::shared_ptr<LRV_Command>();
        };
        c.selectNodes = [note](const QD_ViewCommands::Nodes& n) { return note("select " + Names(n)); };
        c.deselectNodes = [note](const QD_ViewCommands::Nodes& n) { return note("deselect " + Names(n)); };
        c.reselectNodes = [note](const QD_ViewCommands::Nodes& n) { return note("reselect " + Names(n)); };
        c.changePath = [note](const QD_ViewCommands::Nodes& n) { return note("path " + Names(n)); };
        c.setLayer = [note](const std::shared_ptr<QD_Layer>& l) { return note("layer " + std::to_string(l->index)); };
        c.toggleLayer = [note](const std::shared_ptr<QD_Layer>& l, int mode) {
            return note("toggle " + std::to_string(l->index) + " mode " + std::to_string(mode));
        };
        c.xformFrames = [note](std::vector<QD_XformKey> remove, std::vector<QD_XformKey> add) {
            return note("keys remove [" + Frames(remove) + "] add [" + Frames(add) + "] selected [" +
                        SelectedFrames(add) + "]");
        };
        graph = std::make_shared<UI_SceneGraph>(c);
        layers = std::make_shared<UI_SceneLayer>(c);
        anim = std::make_shared<UI_Anim>(c);
        window = std::make_shared<UI_OrvWindow>();
        window->content = env.get();
        auto root = std::make_shared<UI_View>();
        root->AddChild(graph);
        root->AddChild(layers);
        root->AddChild(anim);
        window->SetRoot(root);
        graph->frame = LRV_Rect{0, 0, 200, 400};
        layers->frame = LRV_Rect{300, 0, 500, 400};
        anim->frame = LRV_Rect{0, 500, 1000, 556};

        // <root>: a, g (g0, g1), b, c, d, every group unfolded.
        a = Named(MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {LRV_Vec3i(0, 0, 0)})), "a");
        g0 = Named(MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {LRV_Vec3i(0, 0, 0)})), "g0");
        g1 = Named(MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {LRV_Vec3i(0, 0, 0)})), "g1");
        g = Named(MakeGroup({g0, g1}), "g");
        b = Named(MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {LRV_Vec3i(0, 0, 0)})), "b");
        c_ = Named(MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {LRV_Vec3i(0, 0, 0)})), "c");
        d = Named(MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {LRV_Vec3i(0, 0, 0)})), "d");
        Open(MakeScene({a, g, b, c_, d}));
        // Rows are made for the children of unfolded groups, so both flags have to be set before
        // RebuildRows to get the eight rows the tests index.
        Doc().m_scene->root->expanded = true;
        g->expanded = true;
        graph->RebuildRows();
    }
    // The pointer is dropped before the views and the window go, so their teardown can't reach the
    // environment through it.
    ~SideViewsTest() override { window->content = nullptr; }

    static std::shared_ptr<QD_XformNode> Named(std::shared_ptr<QD_XformNode> x, const char* name)
    {
        x->name = name;
        return x;
    }

    // Sets the flags directly instead of through a command, so the document has to be told with a
    // Path change and the rows rebuilt. The root's five children are cleared first; g0 and g1 are
    // left alone.
    void Select(std::initializer_list<std::shared_ptr<QD_XformNode>> nodes)
    {
        for (const auto& x : {a, g, b, c_, d})
            x->selected = false;
        for (const auto& x : nodes)
            x->selected = true;
        Doc().NotifyChanged(QD_DocChange::Path);
        graph->RebuildRows();
    }

    // A press and release on a row's name.
    void ClickRow(int row, int modifiers = 0, bool doubleClick = false)
    {
        const float depth = float(graph->m_rows[size_t(row)].depth);
        // The x skips 10.5 points per depth, a margin and the two glyph zones; the y is the middle
        // of an 18 point row. Row 5 at depth 1 gives x = 10.5 + 4 + 30 = 44.5 and y = 400 - 90 - 9
        // = 301.
        const OS_MouseState m = Mouse(depth * 10.5f + 4 + 30, 400 - 18 * float(row) - 9, modifiers, doubleClick);
        graph->OnLeftDown(m);
        graph->OnLeftUp(m);
    }

    // The key row's centre, at frame f.
    OS_MouseState KeyPoint(int f, int modifiers = 0) { return Mouse(anim->FrameX(f), (556 - 14 + 500) / 2.0f, modifiers); }

    // One line per factory call, in call order; an empty log means that no command was asked for.
    std::vector<std::string> log;
    std::shared_ptr<UI_OrvWindow> window; // outlives the views
    std::shared_ptr<UI_SceneGraph> graph;
    std::shared_ptr<UI_SceneLayer> layers;
    std::shared_ptr<UI_Anim> anim;
    std::shared_ptr<QD_XformNode> a, g, g0, g1, b, c_, d;
};

// Rows: 0 <root>, 1 a, 2 g, 3 g0, 4 g1, 5 b, 6 c, 7 d.
TEST_F(SideViewsTest, OutlinerClicksSelectTheOpenGroupsChildren)
{
    // The row numbers in the table hold only while both groups are unfolded.
    ASSERT_EQ(graph->m_rows.size(), 8u);
    const int kCtrl = OS_MOD_CTRL, kShift = OS_MOD_SHIFT;
    // Shift selects the rows between an anchor and the click. The anchor is the first selected
    // node, unless the click lies above it: then it is the last one, so c and d selected with a
    // click on row 1 give a to d. The new range replaces the old selection (d is dropped when a
    // and d are selected and row 5 is clicked), and g0 and g1 are passed over although their rows
    // lie inside it.
    const struct {
        const char* what;
        std::vector<std::shared_ptr<QD_XformNode>> selected;
        int row;
        int modifiers;
        std::string expected; // "" when no command is asked for
    } cases[] = {
        {"plain", {c_}, 5, 0, "reselect b"},
        {"ctrl on an unselected child", {c_}, 5, kCtrl, "select b"},
        {"ctrl on a selected child", {c_}, 6, kCtrl, "deselect c"},
        {"shift with nothing selected", {}, 6, kShift, "reselect c"},
        {"shift below the first selected", {b}, 7, kShift, "reselect b c d"},
        {"shift above the first selected: to the last", {c_, d}, 1, kShift, "reselect a g b c d"},
        {"shift between two selected", {a, d}, 5, kShift, "reselect a g b"},
        {"ctrl and shift act as plain", {b}, 6, kCtrl | kShift, "reselect c"},
        {"a grandchild is not selectable", {}, 3, 0, ""},
        {"the open group's own row is not", {}, 0, 0, ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        Select({});
        for (const auto& x : t.selected)
            x->selected = true;
        Doc().NotifyChanged(QD_DocChange::Path);
        graph->RebuildRows();
        // Cleared after the set-up, so the comparison sees just what the click asked for.
        log.clear();
        ClickRow(t.row, t.modifiers);
        EXPECT_EQ(log, t.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{t.expected});
    }
}

TEST_F(SideViewsTest, OutlinerDoubleClickOnANameOpensItsPath)
{
    // g1 is a grandchild and can't be selected by a plain click, but a double click opens it. The
    // nodes run from the root down to the clicked one, and no selection command comes along.
    ClickRow(4, 0, true);
    EXPECT_EQ(log, std::vector<std::string>{"path <root> g g1"});
    // With a modifier held, a double click is a selection click.
    log.clear();
    ClickRow(5, OS_MOD_CTRL, true);
    EXPECT_EQ(log, std::vector<std::string>{"select b"});
}

TEST_F(SideViewsTest, OutlinerGlyphZonesFoldAndHideWithoutCommands)
{
    // Row 2 (g, depth 1): fold zone 12.5..23.5, visibility 23.5..34.5.
    const float y = 400 - 18 * 2 - 9;
    graph->OnLeftDown(Mouse(15, y));
    graph->OnLeftUp(Mouse(15, y));
    // Folding takes effect on the node at once, while m_rows follows with the next RebuildRows: g0
    // and g1 drop out, 8 - 2 = 6. The document does not count as modified by it.
    EXPECT_FALSE(g->expanded);
    graph->RebuildRows();
    EXPECT_EQ(graph->m_rows.size(), 6u);
    EXPECT_FALSE(env->m_history.IsModified());

    graph->OnLeftDown(Mouse(30, y));
    graph->OnLeftUp(Mouse(30, y));
    // Hiding is written straight to the node too, but it does mark the document modified, without
    // leaving an undo step.
    EXPECT_TRUE(g->hidden);
    EXPECT_TRUE(env->m_history.IsModified());
    EXPECT_TRUE(env->m_history.undo.empty());
    EXPECT_TRUE(log.empty());

    // The fold zone of a shape row does nothing.
    const float ya = 400 - 18 * 1 - 9;
    // Row 1 also has depth 1, so x = 15 falls into its fold zone as it did for g.
    graph->OnLeftDown(Mouse(15, ya));
    graph->OnLeftUp(Mouse(15, ya));
    EXPECT_FALSE(a->hidden);
    EXPECT_TRUE(log.empty());
}

TEST_F(SideViewsTest, PressesHandADragOfFourPointsToTheParent)
{
    for (UI_View* v : {static_cast<UI_View*>(graph.get()), static_cast<UI_View*>(layers.get())}) {
        for (const float distance : {3.9f, 4.0f}) {
            // 150 points in lies clear of the glyph zones and the layer columns, and y = 391 is
            // the middle of the top row.
            const OS_MouseState down = Mouse(v->frame.x0 + 150, 400 - 9);
            v->OnLeftDown(down);
            // True means that the view keeps the press. The limit itself already hands it over:
            // 3.9 is kept, 4.0 is not.
            const bool kept = v->OnLeftDrag(Mouse(down.position.x() + distance, down.position.y()));
            EXPECT_EQ(kept, distance < 4.0f) << v->GetClassInfo()->name << " " << distance;
            // Ends the press, so the next distance is measured from a fresh one.
            v->OnLeftUp(down);
        }
    }
}

TEST_F(SideViewsTest, OutlinerMeasureReservesEightCharacters)
{
    graph->Measure();
    // Depth 2 at most, names shorter than 8 bytes.
    EXPECT_FLOAT_EQ(graph->m_contentSize.x(), 2 * 10.5f + 8 * 7 + 22);
    EXPECT_FLOAT_EQ(graph->m_contentSize.y(), 8 * 18);
}

TEST_F(SideViewsTest, LayerListColumns)
{
    layers->Measure();
    // One row of 18 points for each of the 16 layers, 288 in all.
    EXPECT_FLOAT_EQ(layers->m_contentSize.y(), 16 * 18);
    // Columns from left - 2, 11 points each.
    const float y = 400 - 18 * 3 - 9;
    // The left edge is 300, so the columns are 298 to 309 (make current, by command) and 309 to
    // 320 (toggle); the name starts at 320. The points lie just beside these borders.
    const struct {
        float x;
        std::string expected;
    } cases[] = {{300, "layer 3"}, {308.9f, "layer 3"}, {309.1f, "toggle 3 mode 2"}, {319.9f, "toggle 3 mode 2"}, {320.1f, ""}};
    for (const auto& t : cases) {
        log.clear();
        // Reset for each case, so a layer made current by an earlier click can't pass for the
        // result of this one.
        Doc().m_layer.reset();
        layers->OnLeftDown(Mouse(t.x, y));
        layers->OnLeftUp(Mouse(t.x, y));
        EXPECT_EQ(log, t.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{t.expected}) << t.x;
        // The name area makes the layer current instead.
        EXPECT_EQ(Doc().m_layer == Doc().m_scene->layers[3], t.expected.empty()) << t.x;
    }
    // The last row ends at 400 - 288 = 112: y = 113 is still layer 15, y = 111 is below the list
    // and gives null.
    EXPECT_EQ(layers->LayerAt(LRV_Vec2f(350, 400 - 18 * 16 + 1)), Doc().m_scene->layers[15]);
    EXPECT_EQ(layers->LayerAt(LRV_Vec2f(350, 400 - 18 * 16 - 1)), nullptr);
}

TEST_F(SideViewsTest, TimelineFrameUnderX)
{
    const float x0 = anim->frame.x0 + 14;
    // A frame is 10 points wide after a margin of 14, and x goes to the nearest frame: 4.9 points
    // give 0, 5 give 1, and 104.9 give 10. Points outside are clamped to 0 and 360.
    const struct {
        float x;
        int frame;
    } cases[] = {{x0, 0}, {x0 + 5, 1}, {x0 + 4.9f, 0}, {x0 + 104.9f, 10}, {x0 - 100, 0}, {x0 + 99999, 360}};
    for (const auto& t : cases)
        EXPECT_EQ(anim->FrameAt(t.x), t.frame) << t.x - x0;
    anim->Measure();
    // 360 frames of 10 points and a margin of 14 at both ends: 3600 + 28.
    EXPECT_FLOAT_EQ(anim->m_contentSize.x(), 3628);
}

// The node a gets four unselected keys, all with its own transform, and is the one selected node,
// so the clicks below act on its keys.
class TimelineKeysTest : public SideViewsTest {
protected:
    TimelineKeysTest()
    {
        for (int f : {10, 20, 30, 40})
            a->frames.push_back(QD_XformKey{f, a->transform, 0});
        Select({a});
        // The range is global and outlives a test, and one test below moves it, so it is set anew
        // for each.
        g_editorGlobals.m_aMin = 0;
        g_editorGlobals.m_aMax = 360;
    }

    // Keys that are not listed are cleared, so a case does not inherit the selection of the one
    // before.
    void SetSelectedKeys(std::initializer_list<int> frames)
    {
        for (QD_XformKey& k : a->frames)
            k.flags = std::find(frames.begin(), frames.end(), k.frame) != frames.end();
    }

    void Press(const OS_MouseState& m)
    {
        anim->OnLeftDown(m);
        anim->OnLeftUp(m);
    }
};

TEST_F(TimelineKeysTest, ShiftAndCtrlSelectKeys)
{
    // Shift adds the keys between the clicked frame and the selection, and the frame itself needs
    // no key: with 20 selected, 35 adds 30, while 15 finds nothing new. From 15 with 20 and 40
    // selected, the range runs to the last one and takes in 30. Ctrl toggles the key under the
    // mouse, and a plain click selects that key alone.
    const struct {
        std::initializer_list<int> selected;
        int frame;
        int modifiers;
        std::string expected;
    } cases[] = {
        {{20}, 35, OS_MOD_SHIFT, "20 30"},
        {{20}, 15, OS_MOD_SHIFT, "20"},
        {{20, 40}, 15, OS_MOD_SHIFT, "20 30 40"},
        {{}, 30, OS_MOD_SHIFT, "30"},
        {{}, 35, OS_MOD_SHIFT, ""},
        {{20}, 30, OS_MOD_CTRL, "20 30"},
        {{20}, 20, OS_MOD_CTRL, ""},
        {{20}, 30, 0, "30"},
    };
    for (const auto& t : cases) {
        SetSelectedKeys(t.selected);
        Press(KeyPoint(t.frame, t.modifiers));
        EXPECT_EQ(SelectedFrames(a->frames), t.expected) << t.frame << " mask " << t.modifiers;
    }
    // Key selection is changed directly in the flags; no command is asked for.
    EXPECT_TRUE(log.empty());
}

TEST_F(TimelineKeysTest, ACtrlClickOnAnEmptyFrameSelectsNothingAndKeepsTheFrame)
{
    Press(KeyPoint(25, OS_MOD_CTRL));
    EXPECT_EQ(SelectedFrames(a->frames), "");
    // The control click leaves the current frame at 0, where the plain click on the same spot
    // moves it to 25.
    EXPECT_EQ(Doc().m_frame, 0);
    Press(KeyPoint(25));
    EXPECT_EQ(Doc().m_frame, 25);
}

TEST_F(TimelineKeysTest, DraggingSelectedKeysMovesOrCopiesThemInOneCommand)
{
    // The drag from 20 to 25 moves each selected key by 5, so 20 and 30 become 25 and 35. Without
    // modifiers the old keys are listed for removal; with control and shift that list is empty,
    // which makes it a copy.
    const struct {
        int modifiers;
        std::string expected;
        std::string selectedAfter;
    } cases[] = {
        {0, "keys remove [20 30] add [25 35] selected [25 35]", "20 30"},
        {OS_MOD_CTRL | OS_MOD_SHIFT, "keys remove [] add [25 35] selected [25 35]", ""},
    };
    for (const auto& t : cases) {
        SetSelectedKeys({20, 30});
        log.clear();
        anim->OnLeftDown(KeyPoint(20, t.modifiers));
        // A step on the way: 23 must not show up in the log, since the command is asked for once,
        // with the final offset.
        anim->OnLeftDrag(KeyPoint(23, t.modifiers));
        anim->OnLeftDrag(KeyPoint(25, t.modifiers));
        anim->OnLeftUp(KeyPoint(25, t.modifiers));
        EXPECT_EQ(log, std::vector<std::string>{t.expected});
        // The recorded factory ran nothing: a copy has cleared the flags.
        EXPECT_EQ(SelectedFrames(a->frames), t.selectedAfter);
    }
}

TEST_F(TimelineKeysTest, RangeHandlesNeverInvertAndMarkTheDocumentModified)
{
    QD_EditorGlobals& gl = g_editorGlobals;
    gl.m_aMin = 10;
    gl.m_aMax = 30;
    // The middle of the top 14 points of the view, above the key row that KeyPoint aims at.
    const float band = 556 - 7;
    auto drag = [&](int from, int to) {
        anim->OnLeftDown(Mouse(anim->FrameX(from), band));
        anim->OnLeftDrag(Mouse(anim->FrameX(to), band));
        anim->OnLeftUp(Mouse(anim->FrameX(to), band));
    };
    // The minimum is dragged past the maximum and stops there, at 30 instead of 50.
    drag(10, 50);
    EXPECT_EQ(gl.m_aMin, 30);
    EXPECT_TRUE(env->m_history.IsModified());
    // Both handles at 30: the maximum is taken first.
    drag(30, 40);
    EXPECT_EQ(gl.m_aMin, 30);
    EXPECT_EQ(gl.m_aMax, 40);
    // The other way round: the maximum stops at the minimum, 30, and not at 5.
    drag(40, 5);
    EXPECT_EQ(gl.m_aMax, 30);
    // The range changes without a command, although the history reports the document as modified.
    EXPECT_TRUE(log.empty());
}

} // namespace
