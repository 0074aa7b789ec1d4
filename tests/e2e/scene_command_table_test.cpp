// The scene-graph console commands end to end, one row per case: a fixture
// scene opened by argument and saved once as it was read ("saveas" answered
// by the script), the row's steps, a state dump, a save of the result. The
// saved file's listing must hold the row's lines and the undo stack its
// count. For undoable rows the steps are then undone (the save is the one
// made on opening, byte for byte) and redone (the result's save, byte for
// byte).

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// One case of the table, plain data that ScriptOf turns into a driver script and RunE2ECaseText
// runs. A row gives a scene and the commands to run on it, then the expected outcome as an undo
// count and lines of the saved file. The rows in kRows fill the fields by position, so a field
// added or moved here must be added or moved in each row too.
struct Row {
    // Ends up in the gtest name, so it must be unique in the table and hold only letters, digits
    // and underscores.
    const char* name;
    // A key of the table in scene_fixtures.cpp; WriteSceneFixture returns false for a name it does
    // not find there.
    const char* fixture;
    // Copied into the script in this order, one per line, so a step cannot hold a line break.
    // Indices count from 0 within the group that "path" opened: in "nested", "path 0" and then
    // "select 0" picks g0, not g.
    std::vector<std::string> steps; // driver steps ("select 0", "run omove x 5")
    // Can be lower than the number of commands: two "omove x 5" in a row count as one step, and a
    // move there and back as none. It is also the number of steps undone and redone when the row
    // is undoable.
    int undo;                       // undo steps left
    // False where no step is left, as there is nothing to undo. The row of 400 nodes has it false
    // as well although it leaves one step, so only its result and its count are checked.
    bool undoable;                  // undo restores the opened scene, redo the result
    // The leading numbers are ids in the saved file: in "pair", 2 and 4 are the transforms of a
    // and b, 3 and 5 their shapes. ScriptOf passes the "!" on without reading it.
    std::vector<std::string> lines; // lines of the result's listing ("!" first: no such line)
};

// The expected places follow from the fixtures' numbers. A 10-cube reaches 5 cells from its
// centre, so a move stopped at 1000 leaves it at 995. In "nested", g0 stops there and g1 stays at
// 110; the boxes span 105 to 1000, whose middle 552.5 gives the group 552, and the children become
// 995 - 552 = 443 and 110 - 552 = -442. Resizing "model40" keeps its bottom at z = 0, so size 20
// puts the centre at z = 10. A change to a fixture therefore means working out its rows again.
const Row kRows[] = {
    // ---- Moving, placing, turning and mirroring the selection
    {"omove_twice_is_one_step", "pair", {"select 0", "run omove x 5", "run omove x 5"}, 1, true,
     {"nTRN 2 _name=a child 3 layer 0 frames [_t=10 0 17]", "nTRN 4 _name=b child 5 layer 0 frames [_t=30 0 5]"}},
    {"omove_there_and_back_leaves_no_step", "pair", {"select 0", "run omove x 5", "run omove x -5"}, 0, false,
     {"nTRN 2 _name=a child 3 layer 0 frames [_t=0 0 17]"}},
    {"omove_stops_at_the_world_box", "pair", {"select 0", "run omove x 5000"}, 1, true,
     {"nTRN 2 _name=a child 3 layer 0 frames [_t=995 0 17]"}},
    {"omove_huge_offset_stops_at_the_world_box", "nested", {"path 0", "select 0", "run omove x 2147483647"}, 1, true,
     {"nTRN 2 _name=g child 3 layer 0 frames [_t=552 0 0]", "nTRN 4 _name=g0 child 5 layer 0 frames [_t=443 0 0]",
      "nTRN 6 _name=g1 _frm_t=-442 0 0 child 7 layer 0 frames [_f=0 _t=-442 0 0] [_f=10 _t=-442 5 0]"}},
    {"omove_ground_once", "pair", {"select 0", "run omove g", "run omove g"}, 1, true,
     {"nTRN 2 _name=a child 3 layer 0 frames [_t=0 0 5]"}},
    {"opos_is_held_and_kept_in_the_world_box", "pair", {"select 0", "run opos z 3000"}, 1, true,
     {"nTRN 2 _name=a child 3 layer 0 frames [_t=0 0 995]"}},
    {"the_setting_opos_x_places_the_selection", "pair", {"select 0", "run set opos_x 7"}, 1, true,
     {"nTRN 2 _name=a child 3 layer 0 frames [_t=7 0 17]"}},
    {"orot_there_and_back_leaves_no_step", "pair", {"select 1", "run orot z 1", "run orot z -1"}, 0, false,
     {"nTRN 4 _name=b child 5 layer 0 frames [_t=30 0 5]"}},
    {"orot_takes_the_sign_of_its_value", "pair", {"select 1", "run orot z 2"}, 1, true,
     {"nTRN 4 _name=b child 5 layer 0 frames [_r=17 _t=30 0 5]"}},
    {"oflip_two_axes", "pair", {"select 1", "run oflip xy", "run oflip q"}, 1, true,
     {"nTRN 4 _name=b child 5 layer 0 frames [_r=52 _t=30 0 5]"}},
    {"orot_and_oflip_refuse_an_empty_box", "empties", {"select 0", "run orot z 1", "run oflip x", "run omove x 1"}, 0,
     false, {"nTRN 2 _name=a child 3 layer 0 frames []"}},
    // ---- Placements: copy, paste, align; groups re-centred
    {"m_paste_before_m_copy_fails", "pair", {"select 1", "run m_paste"}, 0, false,
     {"nTRN 4 _name=b child 5 layer 0 frames [_t=30 0 5]"}},
    {"m_paste_t_moves_the_centre", "pair", {"select 0", "run m_copy", "select 1", "run m_paste t"}, 1, true,
     {"nTRN 4 _name=b child 5 layer 0 frames [_t=0 0 17]"}},
    {"m_paste_r_turns_about_the_centre", "turned_pair", {"select 0", "run m_copy", "select 1", "run m_paste r"}, 1,
     true, {"nTRN 4 _name=b child 5 layer 0 frames [_r=17 _t=30 0 5]"}},
    {"m_paste_i_turns_back_only_turned_nodes", "turned_pair", {"select 0 1", "run m_paste i", "run m_paste i"}, 1,
     true,
     {"nTRN 2 _name=a child 3 layer 0 frames [_t=0 0 17]", "nTRN 4 _name=b child 5 layer 0 frames [_t=30 0 5]"}},
    {"oalign_minimum_sides", "pair", {"select 0 1", "run oalign x -1"}, 1, true,
     {"nTRN 2 _name=a child 3 layer 0 frames [_t=0 0 17]", "nTRN 4 _name=b child 5 layer 0 frames [_t=0 0 5]"}},
    {"oalign_centres", "pair", {"select 0 1", "run oalign x 0"}, 1, true,
     {"nTRN 2 _name=a child 3 layer 0 frames [_t=15 0 17]", "nTRN 4 _name=b child 5 layer 0 frames [_t=15 0 5]"}},
    {"a_child_moved_off_centre_recentres_its_group", "nested", {"path 0", "select 0", "run omove x 10"}, 1, true,
     {"nTRN 2 _name=g child 3 layer 0 frames [_t=105 0 0]", "nTRN 4 _name=g0 child 5 layer 0 frames [_t=-5 0 0]",
      "nTRN 6 _name=g1 _frm_t=5 0 0 child 7 layer 0 frames [_f=0 _t=5 0 0] [_f=10 _t=5 5 0]"}},
    // ---- The node clipboard
    {"opaste_into_a_deeper_turned_group_keeps_the_world_place", "paste",
     {"select 0", "run ocopy", "path 1 0", "run opaste"}, 1, true,
     {"nGRP 7 children 8 10", "nTRN 8 _name=src child 9 layer 0 frames [_r=33 _t=-47 -7 9]"}},
    {"ocopy_ref_pastes_a_reference", "paste", {"select 0", "run ocopy ref", "run opaste"}, 1, true,
     {"nTRN 2 _name=src child 3 layer 0 frames [_t=7 8 9]", "nTRN 4 _name=src child 3 layer 0 frames [_t=7 8 9]"}},
    {"ocopy_pastes_a_copy", "paste", {"select 0", "run ocopy", "run opaste", "run opaste"}, 2, true,
     {"nTRN 2 _name=src child 3 layer 0 frames [_t=7 8 9]", "nTRN 4 _name=src child 5 layer 0 frames [_t=7 8 9]",
      "nTRN 6 _name=src child 7 layer 0 frames [_t=7 8 9]"}},
    {"ocopy_frame_pastes_the_pose_without_keys", "animated", {"path", "select 0", "run ocopy frame ref", "run opaste"}, 1,
     true,
     {"nTRN 2 _name=anim child 3 layer 0 frames [_t=3 0 0]", "nSHP 3 models 0 []",
      "nTRN 4 _name=anim _frm_t=3 0 0 child 5 layer 0 frames [_f=0 _t=3 0 0] [_f=10 _t=20 0 0]"}},
    {"ocut_then_two_pastes_share_one_content", "paste", {"select 0", "run ocut", "run opaste", "run opaste"}, 3, true,
     {"nTRN 2 _name=src child 3 layer 0 frames [_t=7 8 9]", "nTRN 4 _name=src child 3 layer 0 frames [_t=7 8 9]"}},
    {"opaste_with_an_empty_clipboard_fails", "paste", {"run opaste"}, 0, false,
     {"nTRN 2 _name=src child 3 layer 0 frames [_t=7 8 9]"}},
    // ---- Grouping and packing
    {"ogroup_sits_at_the_centre", "group2", {"select 0 1", "run ogroup"}, 1, true,
     {"nTRN 2 child 3 layer 0 frames [_t=5 0 0]", "nGRP 3 children 4 6",
      "nTRN 4 _name=a child 5 layer 0 frames [_t=-5 0 0]", "nTRN 6 _name=b child 7 layer 0 frames [_t=5 0 0]"}},
    {"ogroup_of_empty_contents_sits_at_the_origin", "empties", {"select 0 1", "run ogroup"}, 1, true,
     {"nTRN 2 child 3 layer 0 frames []", "nTRN 4 _name=a child 5 layer 0 frames []",
      "nTRN 6 _name=b child 7 layer 0 frames [_t=10 0 0]"}},
    {"oungroup_passes_the_turn_on", "turned_group", {"select 0", "run oungroup"}, 1, true,
     {"nGRP 1 children 2", "nTRN 2 _name=c child 3 layer 0 frames [_r=17 _t=100 10 0]"}},
    {"opack_keys_the_models", "three", {"select 0 1 2", "run opack"}, 1, true,
     {"nGRP 1 children 2", "nTRN 2 _name=a child 3 layer 0 frames []",
      "nSHP 3 _frm_id=0 models 0 [_f=0] 1 [_f=1] 2 [_f=2]"}},
    {"opack_xform_keys_the_places", "three", {"select 0 1 2", "run opack xform"}, 1, true,
     {"nTRN 2 _name=a _frm_t=0 0 0 child 3 layer 0 frames [_f=0] [_f=1 _t=10 0 0] [_f=2 _t=20 0 0]"}},
    {"opack_loop", "three", {"select 0 1 2", "run opack loop"}, 1, true,
     {"nSHP 3 _loop=1 _frm_id=0 models 0 [_f=0] 1 [_f=1] 2 [_f=2]"}},
    {"opack_of_400_nodes_keeps_361", "many", {"select " + [] {
                                                  std::string s;
                                                  // The bound equals the node count of the "many"
                                                  // fixture. Model ids 0 to 360 are the 361 kept; the
                                                  // last has colour 360 % 255 + 1 = 106, which is why
                                                  // the row expects "106:1". No space goes before the
                                                  // first index because "select " already ends in one.
                                                  for (int i = 0; i < 400; ++i)
                                                      s.append((i ? " " : "")).append(std::to_string(i));
                                                  return s;
                                              }(),
                                              "run opack"},
     1, false, {"nGRP 1 children 2", "model 360 size 1 1 1 voxels 1 box 0 0 0 1 1 1 colours 106:1"}},
    {"ounpack_poses_each_key", "packed", {"path", "select 0", "run ounpack"}, 1, true,
     {"nGRP 1 children 2 4 6", "nTRN 2 _name=p child 3 layer 0 frames []", "nSHP 3 _frm_id=0 models 0 [_f=0]",
      "nTRN 4 _name=p child 5 layer 0 frames []", "nSHP 5 _frm_id=1 models 1 [_f=5]",
      "nTRN 6 _name=p child 7 layer 0 frames [_t=30 0 0]", "nSHP 7 _frm_id=2 models 2 [_f=10]"}},
    // ---- Boolean operations
    {"ounion_overlap_keeps_the_first_colour", "overlap", {"select 0 1", "run ounion"}, 1, true,
     {"nGRP 1 children 2", "nTRN 2 child 3 layer 0 frames [_t=1 0 0]",
      "model 0 size 6 4 4 voxels 96 box 0 0 0 6 4 4 colours 1:64 2:32"}},
    {"ounion_keeps_the_central_256_cells", "wide", {"select 0 1", "run ounion"}, 1, true,
     {"nTRN 2 child 3 layer 0 frames []", "model 0 size 256 1 1 voxels 256 box 0 0 0 256 1 1 colours 1:128 2:128"}},
    {"ointer_of_a_2_cube_overlap", "corner", {"select 0 1", "run ointer"}, 1, true,
     {"nGRP 1 children 2", "nTRN 2 child 3 layer 0 frames [_t=1 1 1]",
      "model 0 size 2 2 2 voxels 8 box 0 0 0 2 2 2 colours 1:8"}},
    {"ooper_then_osub_twice", "overlap", {"select 1", "run ooper", "select 0", "run osub", "run osub"}, 2, true,
     {"nGRP 1 children 2", "nTRN 2 _name=a child 3 layer 0 frames []",
      "model 0 size 4 4 4 voxels 32 box 0 0 0 2 4 4 colours 1:32"}},
    {"orep_recolours_what_the_operand_covers", "overlap", {"select 1", "run ooper", "select 0", "run orep"}, 2, true,
     {"model 0 size 4 4 4 voxels 64 box 0 0 0 4 4 4 colours 1:32 2:32"}},
    {"orep_on_equal_colours_fails_and_consumes_the_operand", "overlap_same",
     {"select 1", "run ooper", "select 0", "run orep", "run osub"}, 1, true,
     {"nGRP 1 children 2", "model 0 size 4 4 4 voxels 64 box 0 0 0 4 4 4 colours 1:64"}},
    {"osub_keeps_the_keys_of_a_node_in_a_turned_group", "keyed_turned",
     {"path 0", "select 1", "run ooper", "select 0", "run osub"}, 2, true,
     {"nGRP 3 children 4", "nTRN 4 _name=k _frm_t=0 0 0 child 5 layer 0 frames [_f=0] [_f=10 _t=0 20 0]",
      "model 0 size 4 4 4 voxels 32 box 0 0 0 2 4 4 colours 1:32"}},
    // ---- Model sizes
    {"size_20_cuts_the_middle_and_the_bottom", "model40", {"path 0", "run size 20"}, 1, true,
     {"nTRN 2 _name=m child 3 layer 0 frames [_t=0 0 10]",
      "model 0 size 20 20 20 voxels 8000 box 0 0 0 20 20 20 colours 1:8000"}},
    {"size_300_is_256", "model40", {"path 0", "run size 300"}, 1, true,
     {"nTRN 2 _name=m child 3 layer 0 frames [_t=0 0 128]",
      "model 0 size 256 256 256 voxels 64000 box 108 108 0 148 148 40 colours 1:64000"}},
    {"size_0_is_1", "model40", {"path 0", "run size 0"}, 1, true,
     {"nTRN 2 _name=m child 3 layer 0 frames []", "model 0 size 1 1 1 voxels 1 box 0 0 0 1 1 1 colours 1:1"}},
    {"size_10_20", "model40", {"path 0", "run size 10 20", "run size 10 20 20"}, 1, true,
     {"nTRN 2 _name=m child 3 layer 0 frames [_t=0 0 10]",
      "model 0 size 10 20 20 voxels 4000 box 0 0 0 10 20 20 colours 1:4000"}},
    {"shrink_of_a_shape_shared_by_three_nodes", "shared", {"select 0 1", "run shrink"}, 1, true,
     {"nTRN 2 _name=n0 child 3 layer 0 frames [_t=-3 -3 -3]", "nTRN 4 _name=n1 child 3 layer 0 frames [_t=17 -3 -3]",
      "nTRN 5 _name=n2 _frm_t=37 -3 -3 child 3 layer 0 frames [_f=0 _t=37 -3 -3] [_f=10 _t=37 7 -3]",
      "model 0 size 4 4 4 voxels 64 box 0 0 0 4 4 4 colours 1:64"}},
    {"shrink_with_the_model_open", "shared", {"path 0", "run shrink", "run shrink"}, 1, true,
     {"nTRN 2 _name=n0 child 3 layer 0 frames [_t=-3 -3 -3]",
      "model 0 size 4 4 4 voxels 64 box 0 0 0 4 4 4 colours 1:64"}},
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Row.
// Without it a failing case would print the row as raw bytes.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// Writes the actions first and the expectations after them. The order of the lines matters, since
// the saves are told apart only by the order of their answers.
std::string ScriptOf(const Row& row)
{
    // The path is the same in both lines: the fixture is written there and the program is then
    // started on it.
    std::string s = "setup fixture " + std::string(row.fixture) + " vox/in.vox\nargs vox/in.vox\n";
    // One answer for each "saveas", in the order of the saves: the first goes to base.vox, the
    // second to out.vox.
    s += "answer file vox/base.vox\nanswer file vox/out.vox\n";
    // These answers belong to the two saves in the later undoable block. Both blocks test the same
    // flag and must change together, or answers and saves no longer match in number.
    if (row.undoable)
        s += "answer file vox/undone.vox\nanswer file vox/redone.vox\n";
    // Must come before the steps. The byte comparison needs a file written by the same command as
    // the later saves, which in.vox is not.
    s += "run saveas\n";
    for (const std::string& step : row.steps)
        s += step + "\n";
    // The dump comes before any undo, so the count it shows is the one the steps left behind.
    s += "dump\nrun saveas\n";
    if (row.undoable) {
        const std::string n = std::to_string(row.undo);
        // Goes back and forward by the whole count: with undo 2, "undo 2", a save, "redo 2" and
        // another save.
        s += "undo " + n + "\nrun saveas\nredo " + n + "\nrun saveas\n";
        // For a count of 2 the line is "e2e: undo 2 ok 2".
        s += "expect line e2e: undo " + n + " ok " + n + "\n";
        s += "expect same-file vox/base.vox vox/undone.vox\nexpect same-file vox/out.vox vox/redone.vox\n";
    }
    // Expected for rows with a count of 0 too, which is how a refused or cancelled command is
    // shown to leave no step.
    s += "expect exit 0\nexpect line undo: " + std::to_string(row.undo) + "\n";
    // Names only "saveas", because some rows run commands that are meant to fail, such as
    // "m_paste" before "m_copy". Expecting no failure at all would break those rows.
    s += "expect no-output e2e: run failed: saveas\n";
    // Checked against out.vox, the result before any undo. The text is passed on as it stands,
    // spaces and brackets included.
    for (const std::string& line : row.lines)
        s += "expect vox vox/out.vox " + line + "\n";
    return s;
}

// Holds no state of its own; it only ties the test to Row as its parameter type.
class SceneCommandRow : public testing::TestWithParam<Row> {};

TEST_P(SceneCommandRow, SavedSceneAndUndo)
{
    const Row& row = GetParam();
    // The prefix keeps these case names apart from others that use the same words. All checking is
    // done from the script, so the test body has no assertion of its own.
    RunE2ECaseText(std::string("scene_") + row.name, ScriptOf(row));
}

// Without the name function gtest would number the cases. With it a single row can be picked by
// name, for example Rows/SceneCommandRow.SavedSceneAndUndo/oflip_two_axes, and adding a row does
// not rename the others.
INSTANTIATE_TEST_SUITE_P(Rows, SceneCommandRow, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
