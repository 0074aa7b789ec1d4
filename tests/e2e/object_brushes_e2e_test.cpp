// The world-editor brushes in the running program: SDL clicks and drags on
// the scene view of the "three" fixture (4-cubes a, b, c centred at x 0, 10,
// 20), the selection and undo count from state dumps, the node placements
// from saved files read back. Screen points come from the scene view's
// camera, printed by a first run of the same start-up.

#include "e2e_run.h"
#include "view_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "scene/node.h"
#include "scene/scene.h"
#include "scene/vox_file.h"

namespace fs = std::filesystem;

namespace {

// The "three" fixture opened, the scene view orbiting the origin from above.
const std::string kStart = "setup fixture three scene.vox\nargs scene.vox\norbit scene -50 20 90\n";

// Every "e2e: camera scene" line of the output, in order.
std::vector<Camera> Cameras(const std::string& output)
{
    std::vector<Camera> out;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        Camera cam;
        if (line.rfind("e2e: camera scene ", 0) == 0 && ReadCamera(line, cam))
            out.push_back(cam);
    }
    return out;
}

// A "drag scene" line between two world points (a click when they agree).
std::string Drag(const Camera& cam, const LRV_Vec3f& from, const LRV_Vec3f& to, const char* modifiers = "")
{
    const LRV_Vec2f a = Project(cam, from), b = Project(cam, to);
    std::ostringstream s;
    s << "drag scene " << a[0] << " " << a[1] << " " << b[0] << " " << b[1] << " " << modifiers << "\n";
    return s.str();
}

// The x arrow of the move manipulator over a selection centred at c: 0.3
// handle units out along +x (a unit is 0.8 of the view's half height at the
// centre's depth).
LRV_Vec3f XArrow(const Camera& cam, const LRV_Vec3f& c)
{
    float unit = 0.8f * cam.h[1];
    if (!cam.ortho)
        unit *= std::max(-(c - cam.p).Dot(cam.z), 1.0f);
    return c + LRV_Vec3f(0.3f * unit, 0, 0);
}

// The saved scene's root children as name -> translation.
std::vector<std::pair<std::string, LRV_Vec3i>> SavedNodes(const std::string& path)
{
    std::vector<std::pair<std::string, LRV_Vec3i>> out;
    QD_VoxEditorState state;
    const std::shared_ptr<QD_Scene> scene = ReadVoxFile(path, kVoxScene, state);
    const QD_GroupNode* group = scene && scene->root ? AsGroupNode(scene->root->child).get() : nullptr;
    if (!group)
        return out;
    for (const auto& x : group->children)
        out.emplace_back(x->name, LRV_Vec3i(x->transform.t[0], x->transform.t[1], x->transform.t[2]));
    return out;
}

TEST(ObjectBrushesE2E, SelectDuplicateMoveAndDrop)
{
    const fs::path dir = FreshTestDir("object_brushes_e2e");
    Camera cam;
    if (!LookCamera(dir, "object_brushes_look", kStart, cam))
        return;
    // From far away the view spans more than the world, so an arrow drag can
    // carry b past its edge with the cursor still inside the window.
    const std::string farView = "orbit scene -50 20 3000\n";
    Camera far;
    if (!LookCamera(dir, "object_brushes_look_far", kStart + farView, far))
        return;
    const LRV_Vec3f arrowFar = XArrow(far, LRV_Vec3f(10, 0, 0));

    const LRV_Vec3f topA(0, 0, 1.9f), topB(10, 0, 1.9f), topC(20, 0, 1.9f), empty(10, 25, 0);
    const LRV_Vec3f arrowB = XArrow(cam, LRV_Vec3f(10, 0, 0));
    std::ofstream script(dir / "case.txt");
    script << kStart << "answer file copied.vox\nanswer file undone.vox\nanswer file far.vox\n"
           << "answer file dropped.vox\n"
           << "dump\n"
           << Drag(cam, topB, topB) << "dump\n"                          // b
           << Drag(cam, topC, topC, "SHIFT") << "dump\n"                 // b c
           << Drag(cam, topB, topB, "SHIFT ALT") << "dump\n"             // c
           << Drag(cam, empty, empty) << "dump\n"                        // none
           << Drag(cam, empty, empty, "SHIFT") << "dump\n"               // none, no step
           << Drag(cam, topB, topB)                                      // b
           << Drag(cam, arrowB, arrowB + LRV_Vec3f(15.5f, 0, 0), "SHIFT") << "dump\n"
           << "run saveas\n"
           << "undo\n"
           << "run saveas\n"
           << Drag(cam, arrowB, arrowB) << "dump\n"                      // net zero: no step
           << farView << Drag(far, arrowFar, arrowFar + LRV_Vec3f(1500, 0, 0)) << "dump\n"
           << "run saveas\n"
           << "undo\n"                                                   // b back at 10
           << "orbit scene -50 20 90\n"
           << Drag(cam, topA, topC, "CTRL") << "dump\n"
           << "run saveas\n";
    script.close();
    const E2E_Outcome outcome = RunE2ECase("object_brushes", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);

    // The dumps in order: selection and undo count.
    const std::vector<std::string> selected = LinesAfter(outcome.output, "selected: ");
    const std::vector<std::string> undo = LinesAfter(outcome.output, "undo: ");
    const std::vector<std::string> wantSelected = {"0",     "1 1:b", "2 1:b 2:c", "1 2:c", "0", "0"};
    const std::vector<std::string> wantUndo = {"0", "1", "2", "3", "4", "4", "6", "5", "6"};
    ASSERT_GE(selected.size(), wantSelected.size()) << outcome.output;
    EXPECT_EQ(std::vector<std::string>(selected.begin(), selected.begin() + long(wantSelected.size())), wantSelected);
    ASSERT_GE(undo.size(), wantUndo.size() + 1) << outcome.output;
    EXPECT_EQ(std::vector<std::string>(undo.begin(), undo.begin() + long(wantUndo.size())), wantUndo);

    using Nodes = std::vector<std::pair<std::string, LRV_Vec3i>>;
    const Nodes copied = SavedNodes(outcome.folder + "copied.vox");
    ASSERT_EQ(copied.size(), 4u) << outcome.output;
    int atCopy = 0, atB = 0;
    for (const auto& [name, t] : copied) {
        atCopy += t == LRV_Vec3i(25, 0, 0);
        atB += name == "b" && t == LRV_Vec3i(10, 0, 0);
    }
    EXPECT_EQ(atCopy, 1) << "the copy moved 15";
    EXPECT_GE(atB, 1) << "the original stays";
    const Nodes three = {{"a", {0, 0, 0}}, {"b", {10, 0, 0}}, {"c", {20, 0, 0}}};
    EXPECT_EQ(SavedNodes(outcome.folder + "undone.vox"), three);
    const Nodes farNodes = {{"a", {0, 0, 0}}, {"b", {998, 0, 0}}, {"c", {20, 0, 0}}};
    EXPECT_EQ(SavedNodes(outcome.folder + "far.vox"), farNodes) << "b's box stops at x = 1000";
    // a, not selected, is selected alone (one step) and dropped onto c's top
    // face (another step): its bottom on z = 2, centred on the hit cell.
    const Nodes dropped = SavedNodes(outcome.folder + "dropped.vox");
    ASSERT_EQ(dropped.size(), 3u);
    EXPECT_EQ(dropped[0].first, "a");
    EXPECT_EQ(dropped[0].second[2], 4);
    EXPECT_NEAR(dropped[0].second[0], 20, 2);
    EXPECT_EQ(undo.back(), "7");
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// A double click on b opens its model; a double click on empty space then
// leaves it (back at the root). Also while every frame takes half a second:
// the first click is handled in one pass and the second, 0.1 s later, waits
// for the next; they are still a double click.
TEST(ObjectBrushesE2E, DoubleClickOpensAndLeaves)
{
    const fs::path dir = FreshTestDir("switch_brush_e2e");
    Camera cam;
    if (!LookCamera(dir, "switch_brush_look", kStart, cam))
        return;
    const LRV_Vec2f b = Project(cam, LRV_Vec3f(10, 0, 1.9f)), empty = Project(cam, LRV_Vec3f(10, 25, 0));
    for (const char* slow : {"", "slow 0.5\n"}) {
        SCOPED_TRACE(*slow ? "slow frames" : "frames as they come");
        std::ostringstream script;
        script << kStart << slow << "click scene " << b[0] << " " << b[1] << " double\ndump\n"
               << "click scene " << empty[0] << " " << empty[1] << " double\ndump\n";
        std::ofstream(dir / "case.txt") << script.str();
        const E2E_Outcome outcome = RunE2ECase("switch_brush", (dir / "case.txt").string());
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(LinesAfter(outcome.output, "path: "), (std::vector<std::string>{"<root> / 1:b", "<root>"}))
            << outcome.output;
    }
}

// A rectangle round a and b selects both; one of 2 points is a click (on c).
TEST(ObjectBrushesE2E, RectangleSelects)
{
    const fs::path dir = FreshTestDir("rect_select_e2e");
    Camera cam;
    if (!LookCamera(dir, "rect_select_look", kStart, cam))
        return;
    // The screen rectangle round the corners of a and b's boxes, one cell out.
    LRV_Vec2f from(1, 1), to(0, 0);
    for (int k = 0; k < 8; ++k) {
        const LRV_Vec2f p = Project(cam, LRV_Vec3f(k & 1 ? 13 : -3, k & 2 ? 3 : -3, k & 4 ? 3 : -3));
        for (int i = 0; i < 2; ++i) {
            from[i] = std::min(from[i], p[i]);
            to[i] = std::max(to[i], p[i]);
        }
    }
    const LRV_Vec2f c = Project(cam, LRV_Vec3f(20, 0, 1.9f));
    std::ostringstream script;
    script << kStart << "frame scene\n"
           << "drag scene " << from[0] << " " << from[1] << " " << to[0] << " " << to[1] << "\ndump\n"
           << "drag scene " << c[0] << " " << c[1] << " " << c[0] + 0.0015f << " " << c[1] << "\ndump\n";
    std::ofstream(dir / "case.txt") << script.str();
    const E2E_Outcome outcome = RunE2ECase("rect_select", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(LinesAfter(outcome.output, "selected: "), (std::vector<std::string>{"2 0:a 1:b", "1 2:c"}))
        << outcome.output;
}

// The focus key held over a click: the camera glides to look at the clicked
// cell's centre, keeping its direction and distance (so its position moves by
// the focus point's move; every orbit below looks at the origin). Tried on
// b's top face (the scene pick reports the empty cell in front of a face on
// the positive side), on the ground, with b's model open (the model's own
// pick reports the voxel) and on the sky, which changes nothing. The key's release hands the press back
// to the settings' brush: a plain click then selects.
TEST(ObjectBrushesE2E, FocusKeyClickCentresTheCamera)
{
    const fs::path dir = FreshTestDir("focus_brush_e2e");
    // A low view for the sky: the ray through a point 15 above the origin
    // climbs past everything.
    const std::string low = "orbit scene -5 20 90\n";
    const auto focusClick = [](float x, float y, float z) {
        std::ostringstream s;
        s << "stroke scene " << x << " " << y << " " << z << " " << x << " " << y << " " << z
          << " hold F\nwait 45\ncamera scene\n";
        return s.str();
    };
    std::ostringstream script;
    script << kStart << "camera scene\n"
           << focusClick(10.5f, 0.5f, 2) << "orbit scene -50 20 90\n"
           << focusClick(10.5f, 25.5f, 0) << "orbit scene -50 20 90\npath 1\n"
           << focusClick(10.5f, 0.5f, 2) << "path\norbit scene -50 20 90\n"
           << low << "camera scene\n"
           << focusClick(0, 0, 15) << "orbit scene -50 20 90\n"
           << "stroke scene 20.5 0.5 2 20.5 0.5 2\ndump\n";
    std::ofstream(dir / "case.txt") << script.str();
    const E2E_Outcome outcome = RunE2ECase("focus_brush", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    const std::vector<Camera> cams = Cameras(outcome.output);
    ASSERT_EQ(cams.size(), 6u) << outcome.output;
    const struct {
        const char* what;
        int before, after;
        LRV_Vec3f focus;
    } table[] = {{"the cell in front of b's top face", 0, 1, {10.5f, 0.5f, 2.5f}},
                 {"the ground cell", 0, 2, {10.5f, 25.5f, 0.5f}},
                 {"the open model's top voxel", 0, 3, {10.5f, 0.5f, 1.5f}},
                 {"the sky: no move", 4, 5, {0, 0, 0}}};
    for (const auto& c : table) {
        const LRV_Vec3f moved = cams[size_t(c.after)].p - cams[size_t(c.before)].p;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(moved[i], c.focus[i], 1e-3f) << c.what << " axis " << i;
        EXPECT_NEAR((cams[size_t(c.after)].z - cams[size_t(c.before)].z).Length(), 0, 1e-5f) << c.what;
    }
    EXPECT_NE(outcome.output.find("selected: 1 2:c"), std::string::npos) << outcome.output;
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// The wrap brush on b with a spacing of 2 on x (cells 6 wide): the +X resize
// cube dragged 13 further out makes the box three cells long, ENTER puts
// three copies of b 6 apart in its place (at the front of the children, as
// the new selection) in one step, and the console's undo
// gives back the scene as it was, byte for byte once saved.
TEST(ObjectBrushesE2E, WrapDragEnterCopiesAndUndo)
{
    const fs::path dir = FreshTestDir("wrap_brush_e2e");
    Camera cam;
    if (!LookCamera(dir, "wrap_brush_look", kStart, cam))
        return;
    // b's cell: x 8 .. 14, y and z -2 .. 2. The cube handle of the +X face
    // lies 0.5 to 0.58 handle units past the face (a unit is half the view's
    // half height at the box centre's depth).
    const LRV_Vec3f centre(11, 0, 0);
    float unit = 0.5f * cam.h[1];
    if (!cam.ortho)
        unit *= std::max(-(centre - cam.p).Dot(cam.z), 1.0f);
    const LRV_Vec3f cube(14 + 0.54f * unit, 0, 0);
    std::ostringstream text;
    text << kStart << "answer file before.vox\nanswer file copies.vox\nanswer file undone.vox\n"
         << "run set b_obj wrap\nrun set b_obj_wrap_space_x 2\nselect 1\nrun saveas\n"
         << Drag(cam, cube, cube + LRV_Vec3f(13, 0, 0)) << "key ENTER\ndump\nrun saveas\n"
         << "run cmd undo\ndump\nrun saveas\n"
         << "expect exit 0\n"
         << "expect next-line selected: 3 0:b 1:b 2:b\nexpect next-line undo: 1\n"
         << "expect next-line selected: 1 1:b\nexpect next-line undo: 0\n"
         << "expect same-file before.vox undone.vox\n";
    const std::string file = (dir / "case.txt").string();
    std::ofstream(file) << text.str();
    const E2E_Outcome outcome = RunCheckedE2ECase("wrap_brush", file);
    using Nodes = std::vector<std::pair<std::string, LRV_Vec3i>>;
    Nodes copies = SavedNodes(outcome.folder + "copies.vox");
    std::sort(copies.begin(), copies.end(), [](const auto& l, const auto& r) {
        return std::tie(l.first, l.second[0]) < std::tie(r.first, r.second[0]);
    });
    const Nodes want = {{"a", {0, 0, 0}}, {"b", {10, 0, 0}}, {"b", {16, 0, 0}}, {"b", {22, 0, 0}}, {"c", {20, 0, 0}}};
    EXPECT_EQ(copies, want);
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

} // namespace
