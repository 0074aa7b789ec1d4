// The render actions without drawing: the registry, the preview's restart
// flags, the playback pace and wrap, the tile grid, the self-timed batch, the
// output-file question and the numbered file names.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <regex>

#include "action_fixture.h"
#include "render/ra_anim.h"
#include "render/ra_photo.h"
#include "render/ra_play.h"
#include "render/ra_preview.h"
#include "render/ra_spin.h"
#include "render/register_render_automata.h"
#include "test_files.h"

namespace {

// The action list is an ordered contract: each action has to sit at its place under its exact
// name, and the default has to be the very object held at index 3, not another preview of the same
// class.
TEST(RenderAutomataRegistry, FiveActionsInOrderWithThePreviewAsDefault)
{
    QD_Env env;
    RegisterRenderAutomata(env);
    std::vector<std::string> names;
    for (const auto& a : env.m_automata)
        names.push_back(RenderAutomatonName(a.get()));
    EXPECT_EQ(names, (std::vector<std::string>{"photo", "spin", "anim", "preview", "play"}));
    // An ASSERT, because the lines below index up to 4; with a shorter list they would read past
    // its end.
    ASSERT_EQ(env.m_automata.size(), 5u);
    EXPECT_EQ(env.m_defaultAutomaton, env.m_automata[3]);
    // The names alone would not show two classes registered under each other's name, so the casts
    // check the type behind each place.
    EXPECT_NE(dynamic_cast<QD_RA_Photo*>(env.m_automata[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<QD_RA_Spin*>(env.m_automata[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<QD_RA_Anim*>(env.m_automata[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<QD_RA_Preview*>(env.m_automata[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<QD_RA_AnimAutoPlay*>(env.m_automata[4].get()), nullptr);
    // Names are compared whole and with their case.
    EXPECT_EQ(FindRenderAutomaton(env, "spin"), env.m_automata[1]);
    EXPECT_EQ(FindRenderAutomaton(env, "Photo"), nullptr);
    EXPECT_EQ(FindRenderAutomaton(env, "pre"), nullptr);
}

// ---------------------------------------------------------------------------
// The preview's restart flags

struct InvalidateCase {
    // Bits that add up. As the cases below show, 1 asks for a restart with bloom and display, 2
    // for bloom and display, 4 for display alone, and 16 marks the scene node dirty. 8 matters
    // only together with 1, where it adds the quick frame, and 32 acts like 1 only when a focus is
    // set.
    int flags;
    float focus;
    int progressive; // pt_auto
    bool restart, quickFrame, bloomRestart, display, scene;
};

class PreviewInvalidate : public testing::TestWithParam<InvalidateCase> {};

// Each case starts with every flag down and checks all of them after a single call, so a flag
// raised without need fails just as a missing one does.
TEST_P(PreviewInvalidate, SetsTheStepsToRedo)
{
    const InvalidateCase& c = GetParam();
    ActionWorld world;
    QD_RA_Preview preview;
    ASSERT_TRUE(world.Enter(preview));
    g_editorGlobals.m_ptAuto = c.progressive;
    world.Tracer().pt_focus = c.focus;
    // Entering leaves m_needRestart set, so the flags are cleared after Enter and not before;
    // otherwise a true below could come from Enter instead of Invalidate.
    preview.m_needRestart = preview.m_needQuickFrame = preview.m_needBloomRestart = preview.m_needDisplay = false;
    world.Tracer().m_sceneNode.dirty = false;
    // Cleared as well, since the last check expects the preview's own node to turn dirty in every
    // case, even for flags 0, which raises nothing else.
    preview.m_node.dirty = false;

    preview.Invalidate(c.flags);
    EXPECT_EQ(preview.m_needRestart, c.restart);
    EXPECT_EQ(preview.m_needQuickFrame, c.quickFrame);
    EXPECT_EQ(preview.m_needBloomRestart, c.bloomRestart);
    EXPECT_EQ(preview.m_needDisplay, c.display);
    EXPECT_EQ(world.Tracer().m_sceneNode.dirty, c.scene);
    EXPECT_TRUE(preview.m_node.dirty);
}

// Flag 1 appears with progressive 1 and 0: only with 0 does it ask for the quick frame too, unless
// 8 is added, as in 9. Flag 32 appears with focus 0, where it does nothing, and with focus 3,
// where it restarts. 17 and 34 check that combined bits give the sum of their effects: 34 with
// focus 0 gives just what 2 gives.
INSTANTIATE_TEST_SUITE_P(Flags, PreviewInvalidate,
                         testing::Values(InvalidateCase{0, 0, 1, false, false, false, false, false},
                                         InvalidateCase{1, 0, 1, true, false, true, true, false},
                                         InvalidateCase{1, 0, 0, true, true, true, true, false},
                                         InvalidateCase{9, 0, 1, true, true, true, true, false},
                                         InvalidateCase{8, 0, 1, false, false, false, false, false},
                                         InvalidateCase{2, 0, 1, false, false, true, true, false},
                                         InvalidateCase{4, 0, 1, false, false, false, true, false},
                                         InvalidateCase{16, 0, 1, false, false, false, false, true},
                                         InvalidateCase{17, 0, 1, true, false, true, true, true},
                                         InvalidateCase{32, 0, 1, false, false, false, false, false},
                                         InvalidateCase{32, 3, 1, true, false, true, true, false},
                                         InvalidateCase{34, 0, 1, false, false, true, true, false}));

TEST(PreviewEnter, RestartsAndFindsTheSceneView)
{
    ActionWorld world;
    QD_RA_Preview preview;
    // Lowered by hand so that the true found afterwards must come from Enter and not from the
    // constructor.
    preview.m_needRestart = false;
    ASSERT_TRUE(world.Enter(preview));
    EXPECT_TRUE(preview.m_needRestart);
    EXPECT_EQ(preview.SceneView(), world.sceneView.get());
}

TEST(PreviewEnter, RefusesWithoutAPathTracer)
{
    // A bare environment instead of an ActionWorld, so there is no path tracer for the preview to
    // find.
    QD_Env env;
    QD_RA_Preview preview;
    preview.m_env = &env;
    EXPECT_FALSE(preview.Enter());
    // Leave has to cope with an Enter that returned false and may have set up only part of the
    // action.
    preview.Leave();
}

// ---------------------------------------------------------------------------
// Playback

struct PaceCase {
    float speed;
    // The periods in the cases equal 32 minus the speed, cut to whole ticks and never below 1:
    // 16.5 leaves 15.5 and gives 15, 31.4 leaves 0.6 and gives 1, and -10 gives 42.
    int period; // ticks between frame changes
};

class PlaybackPace : public testing::TestWithParam<PaceCase> {};

TEST_P(PlaybackPace, FramesChangeEveryPeriod)
{
    const PaceCase& c = GetParam();
    // Every tick count below the period must be refused, so the period is proven to be the first
    // one that is due. With a period of 1 the loop does not run.
    for (int ticks = 1; ticks < c.period; ++ticks)
        EXPECT_FALSE(QD_RA_AnimAutoPlay::FrameDue(ticks, c.speed)) << ticks;
    EXPECT_TRUE(QD_RA_AnimAutoPlay::FrameDue(c.period, c.speed));
}

// The speed 1e30 is there for the conversion: 32 minus it does not fit an int, so the limit of one
// tick has to be applied without relying on such a cast.
INSTANTIATE_TEST_SUITE_P(Speeds, PlaybackPace,
                         testing::Values(PaceCase{0, 32}, PaceCase{16, 16}, PaceCase{16.5f, 15}, PaceCase{31.4f, 1},
                                         PaceCase{40, 1}, PaceCase{1e30f, 1}, PaceCase{-10, 42}));

// The frame is brought into the range before it is stepped: -4 in 0 to 30 counts as 0 and gives 1,
// and 9 in 10 to 14 gives 11. At the last frame or beyond it, as with 30 or 45, playback goes back
// to the first.
struct WrapCase {
    int frame, first, last, next;
};

class PlaybackWrap : public testing::TestWithParam<WrapCase> {};

TEST_P(PlaybackWrap, NextFrameStaysInTheRange)
{
    const WrapCase& c = GetParam();
    EXPECT_EQ(QD_RA_AnimAutoPlay::NextFrame(c.frame, c.first, c.last), c.next);
}

// The last two kinds of range are the odd ones: a range of one frame, 12 to 12, stays at 12, and a
// last frame below the first, 10 to 5, still gives a result, 11, one past the first.
INSTANTIATE_TEST_SUITE_P(Ranges, PlaybackWrap,
                         testing::Values(WrapCase{5, 0, 30, 6}, WrapCase{30, 0, 30, 0}, WrapCase{45, 0, 30, 0},
                                         WrapCase{-4, 0, 30, 1}, WrapCase{12, 12, 12, 12}, WrapCase{9, 10, 14, 11},
                                         WrapCase{7, 10, 5, 11}));

TEST(Playback, StepsTheDocumentThroughTheRangeAndShowsItsPanels)
{
    ActionWorld world;
    // Playback runs only while this mode is 0. The action reads it live: setting it to 1 further
    // down makes IsRunning false without a call to the action.
    g_editorGlobals.m_ptMode = 0;
    g_editorGlobals.m_aMin = 0;
    g_editorGlobals.m_aMax = 2;
    // By the pace rule 32 - 31 is 1, so each Step below changes the frame and four steps are
    // enough to see the wrap.
    g_editorGlobals.m_aSpeed = 31; // a frame every tick
    QD_RA_AnimAutoPlay play;
    ASSERT_TRUE(world.Enter(play));
    EXPECT_TRUE(play.IsRunning());
    EXPECT_FALSE(world.taskBar->hidden);
    EXPECT_FALSE(world.speed->hidden);
    // Keyboard focus goes to the task bar while playing, and Leave has to hand it back to the
    // scene view.
    EXPECT_EQ(world.window->defaultFocus, world.taskBar.get());
    std::vector<int> frames;
    for (int i = 0; i < 4; ++i) {
        play.Step();
        frames.push_back(world.env->m_document.m_frame);
    }
    // The third step wraps from 2 to 0 and the fourth goes on from there.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 0, 1}));
    // Playback loops, so passing the end of the range does not finish the action.
    EXPECT_FALSE(play.IsFinished());
    g_editorGlobals.m_ptMode = 1;
    EXPECT_FALSE(play.IsRunning());

    play.Leave();
    EXPECT_FALSE(play.m_playing);
    EXPECT_TRUE(world.taskBar->hidden);
    EXPECT_TRUE(world.speed->hidden);
    EXPECT_EQ(world.window->defaultFocus, world.sceneView.get());
}

TEST(Playback, IsRefusedInRenderMode)
{
    ActionWorld world;
    g_editorGlobals.m_ptMode = 1;
    // Held here as well as by the environment, so that m_playing can still be read after the start
    // was refused.
    auto play = std::make_shared<QD_RA_AnimAutoPlay>();
    EXPECT_FALSE(world.env->StartTask(play));
    // A refused action must not stay behind as the current task, and its panels must not have been
    // shown.
    EXPECT_EQ(world.env->m_task, nullptr);
    EXPECT_FALSE(play->m_playing);
    EXPECT_TRUE(world.taskBar->hidden);
}

// ---------------------------------------------------------------------------
// Tiles and batches

struct GridCase {
    // Tiles are 256 a side and the counts round up: 600 x 300 needs 3 across and 2 down, 257 needs
    // 2, and 20000 needs 79 because 78 tiles reach only 19968.
    int w, h, across, down;
};

class TileGrid : public testing::TestWithParam<GridCase> {};

TEST_P(TileGrid, CoversThePicture)
{
    const GridCase& c = GetParam();
    QD_RA_Photo photo;
    photo.SetTileGrid(c.w, c.h);
    EXPECT_EQ(photo.m_tilesAcross, c.across);
    EXPECT_EQ(photo.m_tilesDown, c.down);
    EXPECT_EQ(photo.m_tileTotal, c.across * c.down);
    // The tiles cover the picture once.
    int64_t area = 0;
    // Each tile must have some area and end inside the picture, and together they must add up to
    // its area. For the width 0 case the total is 0 tiles, so the loop is skipped and the area 0
    // still matches.
    for (int i = 0; i < photo.m_tileTotal; ++i) {
        LRV_Vec2i origin, size;
        photo.TileRect(i, c.w, c.h, origin, size);
        EXPECT_GT(size[0], 0);
        EXPECT_GT(size[1], 0);
        EXPECT_LE(origin[0] + size[0], c.w);
        EXPECT_LE(origin[1] + size[1], c.h);
        // Widened before the multiplication, so the product is taken in 64 bits like the sum it is
        // added to.
        area += int64_t(size[0]) * size[1];
    }
    EXPECT_EQ(area, int64_t(c.w) * c.h);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TileGrid,
                         testing::Values(GridCase{600, 300, 3, 2}, GridCase{256, 256, 1, 1}, GridCase{257, 1, 2, 1},
                                         GridCase{20000, 20000, 79, 79}, GridCase{0, 5, 0, 1}));

TEST(TileGrid, TilesRunFromTheBottomLeftAndKeepWhatIsLeft)
{
    QD_RA_Photo photo;
    photo.SetTileGrid(600, 300);
    // The index runs along a row first: in a grid 3 across, tile 3 starts the second row and tile
    // 5 is column 2 of row 1. The last column keeps 600 - 512 = 88 pixels and the last row 300 -
    // 256 = 44.
    const struct {
        int i;
        LRV_Vec2i origin, size;
    } rows[] = {
        {0, {0, 0}, {256, 256}},  {1, {256, 0}, {256, 256}}, {2, {512, 0}, {88, 256}},
        {3, {0, 256}, {256, 44}}, {5, {512, 256}, {88, 44}},
    };
    for (const auto& r : rows) {
        LRV_Vec2i origin, size;
        photo.TileRect(r.i, 600, 300, origin, size);
        EXPECT_EQ(origin, r.origin) << r.i;
        EXPECT_EQ(size, r.size) << r.i;
    }
}

TEST(SampleBatch, SizeFollowsTheMeasuredTime)
{
    // The sizes follow 0.016 seconds divided by the time of one sample, held between 1 and 64:
    // 0.004 gives 4, 0.0005 gives 32, and 0.1 still gives 1. For 1e-300 the quotient is far beyond
    // an int, so it must be limited before it is converted. NaN fails every comparison, so a check
    // for "zero or less" alone would let it through.
    const struct {
        double seconds;
        int size;
    } rows[] = {
        {0.016, 1},  {0.1, 1},   {0.008, 2}, {0.004, 4},  {0.0005, 32},
        {1e-6, 64},  {1e-300, 64},
        // A time that is not above zero (a coarse clock) gives the largest batch.
        {0.0, 64},   {-0.01, 64}, {std::numeric_limits<double>::quiet_NaN(), 64},
    };
    for (const auto& r : rows)
        EXPECT_EQ(BatchSizeForSampleTime(r.seconds), r.size) << r.seconds;
}

// ---------------------------------------------------------------------------
// File names and the output-file question

TEST(FrameFileNames, NumberTheBaseWithThePluginsExtension)
{
    // The number is padded with zeros to four digits, and the folder in the base is kept as it is.
    EXPECT_EQ(FormatFrameFileName("shots/turn", 7, "png"), "shots/turn (0007).png");
    // The path's own extension is dropped only when it is the plug-in's, whatever its case:
    // out.PNG with png gives "out (0003).png", while out.png with jpg keeps its ending inside the
    // name. The dot in the folder b.c is not taken for an extension.
    const struct {
        const char* path;
        int frame;
        const char* ext;
        const char* file;
    } rows[] = {
        {"out.png", 0, "png", "out (0000).png"},  {"out.PNG", 3, "png", "out (0003).png"},
        {"a/b.c/out", 12, "png", "a/b.c/out (0012).png"}, {"out.jpg", 360, "jpg", "out (0360).jpg"},
        {"out.png", 1, "jpg", "out.png (0001).jpg"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FrameFileName(r.path, r.frame, r.ext), r.file) << r.path;
}

// What the window says when a file-writing action is left: all written, some
// that could not be, or stopped before the end (nothing, or what is kept);
// the files with their folder.
TEST(RenderOutcome, SaysWhatWasWrittenOrKept)
{
    using K = UI_NoticeKind;
    const std::vector<std::string> none, one{"shot.png"}, two{"t (0000).png", "t (0001).png"},
        three{"t (0000).png", "t (0001).png", "t (0002).png"};
    const struct {
        const char* title;
        // Compared with the files accounted for: 3 written and 1 unwritten make up the 4 expected,
        // so the action ran to its end with a failure, while 3 written of 8 with no failure means
        // it was stopped. An expected count of 1 selects the wording for a single picture.
        int expected;
        // The rows refer to the lists above instead of copying them, so those lists have to be
        // named variables that outlive the table.
        const std::vector<std::string>& written;
        const std::vector<std::string>& unwritten;
        const char* line;
        K kind;
    } rows[] = {
        {"Photo", 1, one, none, "Photo written to shot.png in /home/u/", K::Result},
        {"Photo", 1, none, none, "Photo stopped: nothing was written", K::Warning},
        {"Photo", 1, none, one, "Photo not written: shot.png could not be written in /home/u/", K::Refusal},
        {"Turntable", 3, three, none, "Turntable written: 3 pictures, t (0000).png to t (0002).png in /home/u/",
         K::Result},
        {"Turntable", 8, three, none,
         "Turntable stopped: 3 of 8 pictures were written and are kept, t (0000).png to t (0002).png in /home/u/",
         K::Warning},
        {"Animation", 4, three, one,
         "Animation: 1 of 4 pictures could not be written; written: t (0000).png to t (0002).png in /home/u/",
         K::Refusal},
        {"Animation", 2, none, two, "Animation: 2 of 2 pictures could not be written in /home/u/", K::Refusal},
        {"Animation", 2, none, none, "Animation stopped: nothing was written", K::Warning},
        {"Turntable", 4, one, none, "Turntable stopped: 1 of 4 pictures were written and are kept, shot.png in /home/u/",
         K::Warning},
    };
    for (const auto& r : rows) {
        // Several files are named by the first and the last of the list, a single one by its name
        // alone, as the row with 1 of 4 shows.
        const QD_RenderOutcome o = DescribeRenderOutcome(r.title, r.expected, r.written, r.unwritten, "/home/u/");
        EXPECT_EQ(o.line, r.line);
        EXPECT_EQ(o.kind, r.kind) << r.line;
    }
}

// Sets up a turntable action just far enough to ask for its output file. The tests share one
// scripted list of answers: an answer is queued first, then ChooseOutputPath is called, then the
// recorded questions are examined.
class OutputPath : public testing::Test {
protected:
    OutputPath()
    {
        spin.m_env = world.env.get();
        // The qualified call runs the base class's Enter and skips any override in the derived
        // action, so a test begins with the base set-up only and makes the file question itself.
        spin.QD_RenderAutomata::Enter();
        // dir is declared further down but is already initialised, since all members are built
        // before the constructor's body runs.
        g_editorGlobals.m_exportFolder = dir + "export/";
    }
    ~OutputPath() override
    {
        spin.QD_RenderAutomata::Leave();
        // Some tests never create the folder; remove_all treats a missing path as nothing to
        // remove.
        std::filesystem::remove_all(dir);
    }
    bool Choose(const std::string& file)
    {
        // Queued before the call, because the question is put and answered inside
        // ChooseOutputPath.
        world.answers->Push(OS_Answer::File(file));
        return spin.ChooseOutputPath(path, plugin);
    }
    int Questions(OS_Question::Kind kind) const
    {
        int n = 0;
        for (const OS_Question& q : world.answers->asked)
            n += q.kind == kind;
        return n;
    }

    // Declared before spin, which keeps a raw pointer to this world's environment: members are
    // destroyed in reverse order, so spin goes first.
    ActionWorld world;
    QD_RA_Spin spin;
    // Ends in a slash so that file names can simply be appended, and so that it compares equal to
    // the folder a question reports.
    std::string dir = TestTempPath("render_", "output") + "/";
    std::string path;
    std::shared_ptr<QD_Plugin> plugin;
};

TEST_F(OutputPath, ProposesASnapshotNameInTheExportFolderThenThePreviousOne)
{
    ASSERT_TRUE(Choose("/pictures/out.png"));
    EXPECT_EQ(path, "/pictures/out.png");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->extension, "png");
    ASSERT_EQ(world.answers->asked.size(), 1u);
    // The next Choose adds to the list this refers to, so q is used only before that call and the
    // second question is indexed afresh.
    const OS_Question& q = world.answers->asked[0];
    EXPECT_EQ(q.kind, OS_Question::SaveFile);
    EXPECT_EQ(q.dir, g_editorGlobals.m_exportFolder);
    // The proposed name holds digits that differ from run to run, so only its shape is checked:
    // four digits, then five pairs.
    EXPECT_TRUE(std::regex_match(q.fileName, std::regex(R"(snap\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.png)"))) << q.fileName;
    EXPECT_EQ(q.filters, (std::vector<std::pair<std::string, std::string>>{{"PNG (*.png)", "*.png"}}));

    ASSERT_TRUE(Choose("/pictures/next.jpg"));
    ASSERT_EQ(world.answers->asked.size(), 2u);
    // path still holds the first choice, so the dialog now opens in that file's folder instead of
    // the export folder.
    EXPECT_EQ(world.answers->asked[1].dir, "/pictures/");
    EXPECT_EQ(plugin->extension, "jpg");
}

TEST_F(OutputPath, CancelOrAnExtensionNoPluginWritesKeepThePath)
{
    // A value neither answer contains, so any write to path on the way to a failure would show.
    path = "kept.png";
    world.answers->Push(OS_Answer::Cancel());
    EXPECT_FALSE(spin.ChooseOutputPath(path, plugin));
    testing::internal::CaptureStdout();
    // The dialog is answered this time, and the refusal comes from the extension: no plug-in
    // writes tga, so an error line is printed, path stays as it was and plugin stays null.
    const bool chosen = Choose(dir + "out.tga");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(chosen);
    EXPECT_NE(out.find("[Error] failed to load plugin : tga"), std::string::npos) << out;
    EXPECT_EQ(path, "kept.png");
    EXPECT_EQ(plugin, nullptr);
}

// The frames of a sequence carry the plug-in's extension: before anything is
// written the user is asked once about every frame file that exists (four
// frames here, 0 to 3), the question naming them; no brings the dialog back
// with the name chosen (here closed then). The dialog itself asks about no
// file: the name chosen is not written.
TEST_F(OutputPath, AsksOnceAboutEveryFrameFileThatExists)
{
    QD_RenderSettings settings;
    // Four frames are numbered 0 to 3, so an existing x (0003).png raises the question and x
    // (0004).png does not.
    settings.pt_spin_frames = 4;
    // The action holds its settings by pointer, so the bound ones are remembered here and put back
    // at the end, before the local object goes out of scope.
    QD_RenderSettings* bound = spin.m_settings;
    spin.m_settings = &settings;
    const struct {
        std::vector<const char*> existing;
        const char* chosen;
        const char* question; // null: none asked
        // The button pressed: 1 replaces, 2 declines. 0 only fills the rows where no question is
        // expected and no button is queued.
        int answer;
        bool accepted;
    } rows[] = {
        {{"x (0000).png"}, "x.png", "x (0000).png already exists in ", 2, false},
        {{"x (0000).png"}, "x.png", "x (0000).png already exists in ", 1, true},
        {{"x (0000).png"}, "x.jpg", nullptr, 0, true},
        {{"x (0000).jpg"}, "x.jpg", "x (0000).jpg already exists in ", 2, false},
        {{"x (0003).png"}, "x.png", "x (0003).png already exists in ", 1, true},
        {{"x (0001).png", "x (0002).png"}, "x.png", "x (0001).png and x (0002).png already exist in ", 1, true},
        {{"x (0004).png"}, "x.png", nullptr, 0, true},
        {{"y (0000).png", "x.png"}, "x.png", nullptr, 0, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.existing.front()) + " / " + r.chosen);
        // Each row needs an empty folder, or a frame file from the row before would raise a
        // question of its own.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (const char* name : r.existing)
            WriteFileBytes(dir + name, std::string("old"));
        // The counts and indexes below are per row, so the record of earlier questions has to go.
        world.answers->asked.clear();
        // Emptied so that a declined row can be checked to leave it empty, and so that the
        // previous row's choice does not steer the dialog.
        path.clear();
        world.answers->Push(OS_Answer::File(dir + r.chosen));
        // Queued only where a question is due. After a no nothing is left in the list for the
        // second dialog, which ends the call with false.
        if (r.question)
            world.answers->Push(OS_Answer::Button(r.answer));
        EXPECT_EQ(spin.ChooseOutputPath(path, plugin), r.accepted);
        EXPECT_EQ(Questions(OS_Question::YesNo), r.question ? 1 : 0);
        ASSERT_FALSE(world.answers->asked.empty());
        EXPECT_FALSE(world.answers->asked.front().askReplace);
        if (r.question) {
            // The order is fixed: the file dialog is question 0, and the question about existing
            // frames follows it.
            const OS_Question& q = world.answers->asked[1];
            EXPECT_EQ(q.caption, "Image");
            EXPECT_EQ(q.text, r.question + dir + (r.existing.size() == 1 ? ". Replace it?" : ". Replace them?"));
        }
        // A no: the dialog again, with the name chosen.
        EXPECT_EQ(Questions(OS_Question::SaveFile), r.question && r.answer != 1 ? 2 : 1);
        // The second dialog has to open on the rejected name and its folder, although path itself
        // was not changed.
        if (r.question && r.answer != 1) {
            EXPECT_EQ(world.answers->asked.back().dir, dir);
            EXPECT_EQ(world.answers->asked.back().fileName, r.chosen);
        }
        EXPECT_EQ(path, r.accepted ? dir + r.chosen : std::string());
        // Choosing a path only asks: even after a yes the old files must still be there with their
        // content.
        for (const char* name : r.existing)
            EXPECT_EQ(ReadFileBytes(dir + name), "old");
    }
    spin.m_settings = bound;
}

// A photo writes the file chosen, which the dialog asks about; numbered
// files of that name are none of its business.
TEST_F(OutputPath, APhotoLeavesTheQuestionToTheDialog)
{
    // A second action on the same environment, entered by hand like spin; the fixture leaves only
    // spin, so this test has to call Leave for the photo itself.
    QD_RA_Photo photo;
    photo.m_env = world.env.get();
    photo.QD_RenderAutomata::Enter();
    std::filesystem::create_directories(dir);
    // For a turntable this file would raise the question about frames; for a photo of x.png the
    // dialog must remain the only question.
    WriteFileBytes(dir + "x (0000).png", std::string("old"));
    world.answers->Push(OS_Answer::File(dir + "x.png"));
    EXPECT_TRUE(photo.ChooseOutputPath(path, plugin));
    ASSERT_EQ(world.answers->asked.size(), 1u);
    EXPECT_TRUE(world.answers->asked[0].askReplace);
    EXPECT_EQ(path, dir + "x.png");
    photo.QD_RenderAutomata::Leave();
}

TEST_F(OutputPath, NothingIsAskedWithoutAMainWindow)
{
    spin.m_window = nullptr;
    // Queued although it must not be used: with an answer ready, a false can only come from the
    // window that is not there.
    world.answers->Push(OS_Answer::File("out.png"));
    EXPECT_FALSE(spin.ChooseOutputPath(path, plugin));
    EXPECT_TRUE(world.answers->asked.empty());
}

// Without a view "scene" no file-writing action starts, and nobody is asked
// for a file that would not be written.
TEST(FileActions, RefuseToStartWithoutASceneView)
{
    ActionWorld world;
    world.RemoveSceneView();
    world.answers->Push(OS_Answer::File("out.png"));
    QD_RA_Photo photo;
    QD_RA_Spin spin;
    QD_RA_Anim anim;
    // The casts give the three classes one pointer type, which the initializer list needs to be
    // deduced.
    for (QD_RA_HUD* action : {static_cast<QD_RA_HUD*>(&photo), static_cast<QD_RA_HUD*>(&spin),
                              static_cast<QD_RA_HUD*>(&anim)}) {
        testing::internal::CaptureStdout();
        // The actions live on the stack, so the shared pointer gets a deleter that does nothing;
        // the default one would delete objects that were never made with new.
        EXPECT_FALSE(world.env->StartTask(std::shared_ptr<QD_RA_HUD>(action, [](QD_RA_HUD*) {})));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("[Error] no view \"scene\" to render from"), std::string::npos) << out;
        EXPECT_EQ(world.env->m_task, nullptr);
    }
    // The answer queued at the start was never asked for by any of the three, so the view is
    // checked before the file question.
    EXPECT_TRUE(world.answers->asked.empty());
    EXPECT_TRUE(world.taskBar->hidden);
    EXPECT_TRUE(world.written->images.empty());
}

// A picture that cannot be held in memory refuses the start with an error
// line; nothing is left behind.
TEST(PhotoEnter, RefusesAPictureThatCannotBeHad)
{
    ActionWorld world;
    // Beyond what a picture may take (the setting stops at 20000 a side).
    g_editorGlobals.m_photoSize[0] = 70000;
    // 70000 x 70000 is 4.9 billion pixels, more than a 32-bit count can hold, so the size has to
    // be worked out in a wider type to be refused and not wrap to a small one.
    g_editorGlobals.m_photoSize[1] = 70000;
    // A usable file name is ready, so the refusal cannot come from a cancelled file dialog.
    world.answers->Push(OS_Answer::File(TestTempPath("render_", "photo.png")));
    auto photo = std::make_shared<QD_RA_Photo>();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(world.env->StartTask(photo));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] not enough memory for a picture of 70000 x 70000"), std::string::npos) << out;
    EXPECT_EQ(world.env->m_task, nullptr);
    // The refused picture must leave no pixel buffer in the action, just as it leaves no task and
    // no panel.
    EXPECT_EQ(photo->m_image.pixels, nullptr);
    EXPECT_TRUE(world.taskBar->hidden);
}

} // namespace
