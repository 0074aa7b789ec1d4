// The node, selection, layer and keyframe commands as a user reaches them:
// a fixture scene (scene_fixtures.h) opened by argument, the row's steps
// (script.h), the scene saved under a name the script answers and read back
// as a tree (scene_tree_text.h). The row's lines must stand in the output in
// that order (the driver's dump is taken after the save), and every "run"
// step must succeed unless the row lists it as failed. Rows with undo steps
// also save the scene as opened, then go back that many steps and save, and
// forward again and save: back must give the bytes saved on opening, forward
// those saved after the steps.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SceneLinesRow {
    const char* name;
    const char* fixture;
    const char* steps; // one step or answer a line
    const char* tree;  // the saved tree; null when the case saves nothing
    const char* lines; // output lines that must be there, one a line, in order
    int undoSteps = 0;
};

std::vector<std::string> SplitLines(const char* text)
{
    std::vector<std::string> out;
    std::istringstream in(text ? text : "");
    for (std::string line; std::getline(in, line);) {
        line.erase(0, line.find_first_not_of(' '));
        if (!line.empty())
            out.push_back(line);
    }
    return out;
}

// clang-format off
const SceneLinesRow kRows[] = {
    // ---- creation and deletion
    {"onew_at_the_root", "abc", "run onew",
     "-^t0,0,20=40,40,40/0 A B^t10,0,0 C^t20,0,0",
     "selected: 1 0:<vox>\nundo: 1", 1},
    // The new empty model takes the edited one's size and pose and opens.
    {"onew_in_a_model", "abc", "select 1\nrun olevel 1\nrun onew",
     "-^t10,0,0=1,1,1/0 A B^t10,0,0 C^t20,0,0",
     "path: <root> / 0:<vox>\nediting: model\nundo: 1", 1},
    // Deleting the edited model opens the next one.
    {"odel_the_middle_model", "abc", "select 1\nrun olevel 1\nrun odel",
     "A C^t20,0,0",
     "path: <root> / 1:C\nediting: model\nundo: 1", 1},
    {"odel_the_selection", "abc", "select 0 2\nrun odel",
     "B^t10,0,0",
     "selected: 0\nundo: 1", 1},
    {"oref2obj", "shared_shape", "select 0\nrun oref2obj",
     "A B^t10,0,0 C^t20,0,0",
     "undo: 1", 1},
    // One level: new transform nodes over the same shapes.
    {"oref2obj_of_a_group", "shared_group", "select 0\nrun oref2obj",
     "A(X*0 Y^t10,0,0*1) B^t30,0,0(X*0 Y^t10,0,0*1)",
     "undo: 1", 1},
    {"oref2obj_true", "shared_group", "select 0\nrun oref2obj true",
     "A(X Y^t10,0,0) B^t30,0,0(X Y^t10,0,0)",
     "undo: 1", 1},
    {"oref2obj_of_its_own_content", "shared_shape", "select 2\nrun oref2obj",
     "A*0 B^t10,0,0*0 C^t20,0,0",
     "e2e: run failed: oref2obj\nundo: 0"},
    // The other holder went with its group; the history keeps it, the scene not.
    {"oref2obj_after_the_sharing_group_went", "shared_into_a_group", "select 1\nrun odel\nselect 0\nrun oref2obj",
     "A",
     "e2e: run failed: oref2obj\nundo: 1", 1},

    // ---- child order
    {"order_1", "abcde", "select 1 3\nrun order 1",
     "B^t10,0,0 D^t30,0,0 A C^t20,0,0 E^t40,0,0", "undo: 1", 1},
    {"order_minus_1", "abcde", "select 1 3\nrun order -1",
     "A C^t20,0,0 E^t40,0,0 B^t10,0,0 D^t30,0,0", "undo: 1", 1},
    {"order_2", "abcde", "select 1 3\nrun order 2",
     "B^t10,0,0 D^t30,0,0 A C^t20,0,0 E^t40,0,0", "undo: 1", 1},
    {"order_minus_2", "abcde", "select 1 3\nrun order -2",
     "A C^t20,0,0 E^t40,0,0 B^t10,0,0 D^t30,0,0", "undo: 1", 1},
    // Two steps on the same node are one undo step.
    {"order_1_twice_merges", "abc", "select 2\nrun order 1\nrun order 1",
     "C^t20,0,0 A B^t10,0,0", "undo: 1", 1},
    {"order_there_and_back_leaves_nothing", "abc", "select 2\nrun order 1\nrun order -1",
     "A B^t10,0,0 C^t20,0,0", "undo: 0"},
    {"order_at_the_front", "abcde", "select 0 1\nrun order 2\nrun order 3\nrun order",
     "A B^t10,0,0 C^t20,0,0 D^t30,0,0 E^t40,0,0",
     "e2e: run failed: order 2\ne2e: run failed: order 3\ne2e: run failed: order\nundo: 0"},
    {"sort", "unsorted", "run sort", "C a b", "undo: 1", 1},
    {"sort_again_reverses", "unsorted", "run sort\nrun sort", "b a C", "undo: 2", 2},

    // ---- names and hidden flags
    {"oname_three_nodes", "abc", "select 0 1 2\nrun oname \"name\"",
     "name-0 name-1^t10,0,0 name-2^t20,0,0", "undo: 1", 1},
    {"oname_one_node", "abc", "select 1\nrun oname [[ x y ]]",
     "A x y^t10,0,0 C^t20,0,0", "undo: 1", 1},
    // A bare word is no name: refused, not taken as an empty one.
    {"oname_unquoted_refused", "abc", "select 0\nrun oname foo",
     "A B^t10,0,0 C^t20,0,0",
     "[Error] oname : name must be quoted text, not 'foo'\ne2e: run failed: oname foo\nundo: 0"},
    {"oname_70_characters", "abc", "select 0\nrun oname \"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij\"",
     "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcd B^t10,0,0 C^t20,0,0", "undo: 1", 1},
    // Numbered names would be too long: both get the cut name.
    {"oname_70_characters_twice", "abc", "select 0 1\nrun oname \"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij\"",
     "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcd abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcd^t10,0,0 C^t20,0,0", "undo: 1", 1},
    {"oname_the_same_name", "abc", "select 0\nrun oname \"A\"",
     "A B^t10,0,0 C^t20,0,0", "e2e: run failed: oname \"A\"\nundo: 0"},
    // The first node decides: the visible one is hidden, the hidden one stays.
    {"ohide_2", "hidden", "select 0 1\nrun ohide 2",
     "A^h B^h C^L1 D | L1:^h", "undo: 0"},
    {"ohide_minus_3_in_a_group", "group_between", "select 1\nrun olevel 1\nselect 0\nrun ohide -3",
     "A^h G^t20,0,0(X Y^h^t10,0,0) B^h^t40,0,0", "path: <root> / 1:G\nselected: 1 0:X"},
    {"ohide_minus_1_after_minus_3", "group_between", "select 1\nrun olevel 1\nselect 0\nrun ohide -3\nrun ohide -1",
     "A G^t20,0,0(X Y^t10,0,0) B^t40,0,0", ""},
    {"ohide_1_on_hidden_nodes", "hidden", "select 1\nrun ohide 1",
     "A B^h C^L1 D | L1:^h", "e2e: run failed: ohide 1"},

    // ---- layers
    {"lay_col_merges", "abc", "run lay_col 2 #ff8000\nrun lay_col 2 0 0 255",
     "A B^t10,0,0 C^t20,0,0 | L2:#0000ff", "undo: 1", 1},
    {"lay_col_back_to_the_start_leaves_nothing", "abc", "run lay_col 2 #ff8000\nrun lay_col 2 #f6818f",
     "A B^t10,0,0 C^t20,0,0", "undo: 0"},
    // After sorting, an index is a place in the new order: 14 is "a", 0 the
    // first unnamed layer.
    {"lay_sort_then_lay_sel", "named_layers", "select 0\nrun lay_sort\nrun lay_sel 14\nselect 1\nrun lay_sel 0",
     "A^L1 B^L2 C | L0:b L1:a", "undo: 3", 3},
    {"lay_sel_refused", "named_layers", "select 0\nrun lay_sel 16\nrun lay_sel 0",
     "A B C | L0:b L1:a",
     "e2e: run failed: lay_sel 16\ne2e: run failed: lay_sel 0\nundo: 0"},
    {"lay_name", "abc", "run lay_name 3 \"stone\"",
     "A B^t10,0,0 C^t20,0,0 | L3:stone", "undo: 1", 1},
    {"lay_name_70_characters", "abc", "run lay_name 3 \"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij\"",
     "A B^t10,0,0 C^t20,0,0 | L3:abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcd", "undo: 1", 1},
    {"lay_vis_the_current_layer", "abc", "run lay_vis -1 2",
     "A B^t10,0,0 C^t20,0,0 | L0:^h", "undo: 0\nmodified: 0"},

    // ---- keyframes
    {"aadd_10_20", "keys", "select 0\nrun aadd 10 20",
     "A^k0=0,10-20=0 B S^s0=1,10=2,20=3 K^k0=0,10=10,400=40", "undo: 1", 1},
    {"aadd_minus_5_3", "keys", "select 0\nrun aadd -5 3",
     "A^k0-3=0,10=10,20=20 B S^s0=1,10=2,20=3 K^k0=0,10=10,400=40",
     "[Warn] aadd : first frame -5 clamped to 0\nundo: 1", 1},
    {"aadd_355_400", "keys", "select 0\nrun aadd 355 400",
     "A^k0=0,10=10,20=20,355-360=0 B S^s0=1,10=2,20=3 K^k0=0,10=10,400=40", "undo: 1", 1},
    {"aadd_refused", "keys", "select 0\nrun aadd 20 10\nrun aadd\nrun aadd x",
     "A^k0=0,10=10,20=20 B S^s0=1,10=2,20=3 K^k0=0,10=10,400=40",
     "[Error] aadd : first frame 20 is after last frame 10\ne2e: run failed: aadd 20 10\n"
     "e2e: run failed: aadd\ne2e: run failed: aadd x\nundo: 0"},
    // A key beyond the timeline is carried over untouched.
    {"aadd_beside_a_key_at_400", "keys", "select 3\nrun aadd 5",
     "A^k0=0,10=10,20=20 B S^s0=1,10=2,20=3 K^k0=0,5=0,10=10,400=40", "undo: 1", 1},
    {"aadd_on_the_open_model", "keys", "select 2\nrun olevel 1\nrun aadd 10 20",
     "A^k0=0,10=10,20=20 B S^s0=1,10-20=1 K^k0=0,10=10,400=40", "editing: model\nundo: 1", 1},
    // Without a selected key the key at the current frame goes.
    {"adel_at_the_current_frame", "keys", "select 0\nrun astep set 10\nrun adel",
     "A^t10,0,0^k0=0,20=20 B S=2,2,2/1^s0=1,10=2,20=3 K^t10,0,0^k0=0,10=10,400=40", "frame: 10\nundo: 1"},
    {"adel_the_selected_keys", "keys", "select 0\nrun aadd 5 6\nrun adel",
     "A^k0=0,10=10,20=20 B S^s0=1,10=2,20=3 K^k0=0,10=10,400=40", "undo: 2", 2},
    {"asel_all_then_adel", "keys", "select 0\nrun asel all\nrun adel",
     "A B S^s0=1,10=2,20=3 K^k0=0,10=10,400=40", "undo: 1", 1},
    {"arev_transform_keys", "keys", "select 0\nrun arev",
     "A^t20,0,0^k0=20,10=10,20=0 B S^s0=1,10=2,20=3 K^k0=0,10=10,400=40", "undo: 1", 1},
    {"arev_model_keys", "keys", "select 2\nrun olevel 1\nrun arev",
     "A^k0=0,10=10,20=20 B S=3,3,3/1^s0=3,10=2,20=1 K^k0=0,10=10,400=40", "undo: 1", 1},
    // The key at 400 keeps its place and its pose.
    {"arev_beside_a_key_at_400", "keys", "select 3\nrun arev",
     "A^k0=0,10=10,20=20 B S^s0=1,10=2,20=3 K^t10,0,0^k0=10,10=0,400=40", "undo: 1", 1},
    {"aset_loop", "keys", "select 0 1\nrun aset loop 5",
     "A^loop^k0=0,10=10,20=20 B^loop S^s0=1,10=2,20=3 K^k0=0,10=10,400=40", "undo: 0\nmodified: 0"},
    {"aset_loop_on_the_open_model", "keys", "select 2\nrun olevel 1\nrun aset loop 1",
     "A^k0=0,10=10,20=20 B S^s0=1,10=2,20=3^sloop K^k0=0,10=10,400=40", "undo: 0"},

    // ---- flags that files keep but no undo step records: quitting asks
    {"ohide_then_quit_asks", "hidden", "run ohide -1\ndump\nanswer no\nclose", nullptr,
     "undo: 0\nmodified: 1\ne2e: asked Quit: Scene unsaved. Save changes to \"<folder>vox/in.vox\"?"},
    {"lay_vis_then_quit_asks", "hidden", "run lay_vis 1 1\ndump\nanswer no\nclose", nullptr,
     "undo: 0\nmodified: 1\ne2e: asked Quit: Scene unsaved. Save changes to \"<folder>vox/in.vox\"?"},
    {"aset_loop_then_quit_asks", "abc", "run olevel 1\nrun aset loop 1\ndump\nanswer no\nclose", nullptr,
     "editing: model\nundo: 0\nmodified: 1\ne2e: asked Quit: Scene unsaved. Save changes to \"<folder>vox/in.vox\"?"},

    // ---- frames
    {"astep_key", "keys",
     "select 0\nrun astep key 1\ndump\nrun astep key 1\ndump\nrun astep key 1\ndump\n"
     "run astep key -1\ndump\nrun astep key -2\ndump\nrun astep key 2\ndump\nrun astep key -1\ndump",
     nullptr, "frame: 10\nframe: 20\nframe: 30\nframe: 20\nframe: 0\nframe: 20\nframe: 10"},
    // A key beyond the play range is not a target: the range ends instead.
    {"astep_key_beyond_the_range", "keys",
     "select 3\nrun astep set 10\nrun astep key 1\ndump\nrun astep key 0\ndump",
     nullptr, "frame: 30\nframe: 0"},
    {"astep_time", "abc",
     "run astep set 30\nrun astep time 1\ndump\nrun astep time -1\ndump\nrun astep set 28\nrun astep time 5\ndump\n"
     "run astep set 500\ndump",
     nullptr, "frame: 0\nframe: 30\nframe: 2\nframe: 30"},
    // No overflow: 2147483648 = 69273666 * 31 + 2.
    {"astep_time_huge", "abc",
     "run astep set 1\nrun astep time 2147483647\ndump\nrun astep set 30\nrun astep time 2147483647\ndump", nullptr,
     "frame: 2\nframe: 0"},
    {"astep_refused", "abc", "run astep foo 1\nrun astep set\nrun astep 5", nullptr,
     "e2e: run failed: astep foo 1\ne2e: run failed: astep set\ne2e: run failed: astep 5\nframe: 0"},
    {"astep_over_unrecorded_edits_no", "unrecorded", "answer no\nrun astep set 5", "A^t5,0,0^k0=0,10=10 B",
     "e2e: run failed: astep set 5\nframe: 0\ne2e: asked Change Frame: Has unrecorded frames. Discard them?"},
    {"astep_over_unrecorded_edits_yes", "unrecorded", "answer yes\nrun astep set 5", "A^t5,0,0^k0=0,10=10 B",
     "frame: 5\ne2e: asked Change Frame: Has unrecorded frames. Discard them?"},

    // ---- selection and the open group
    {"osel_all_skips_hidden_nodes_and_layers", "hidden", "run osel_all", nullptr, "selected: 2 0:A 3:D\nundo: 1"},
    {"osel_all_true", "hidden", "run osel_all true", nullptr, "selected: 4 0:A 1:B 2:C 3:D\nundo: 1"},
    {"osel_all_again_records_nothing", "abc", "run osel_all\nrun osel_all", nullptr,
     "e2e: run failed: osel_all\nselected: 3 0:A 1:B 2:C\nundo: 1"},
    {"osel_inv_twice", "abc", "select 0\nrun osel_inv\ndump\nrun osel_inv\ndump\nundo\ndump", nullptr,
     "selected: 2 1:B 2:C\nundo: 1\nselected: 1 0:A\nundo: 2\nselected: 2 1:B 2:C\nundo: 1"},
    {"osel_none", "abc", "run osel_none\nselect 1\nrun osel_none\ndump\nundo\ndump", nullptr,
     "e2e: run failed: osel_none\nselected: 0\nundo: 1\nselected: 1 1:B\nundo: 0"},
    {"osel_layer", "hidden", "run osel_layer\ndump\nrun osel_layer true\ndump", nullptr,
     "selected: 2 0:A 3:D\nselected: 3 0:A 1:B 3:D"},
    // The first undo only goes back to the command's frame.
    {"undo_after_a_frame_change", "abc", "run osel_all\nrun astep set 5\nundo\ndump\nundo\ndump", nullptr,
     "selected: 3 0:A 1:B 2:C\nframe: 0\nundo: 1\nselected: 0\nframe: 0\nundo: 0"},
    {"olevel", "group_between",
     "run olevel 1\ndump\nrun olevel -1\ndump\nrun olevel -1\nrun olevel 0\ndump\nselect 1\nrun olevel -2\ndump\n"
     "run olevel -2\ndump\nrun olevel -2\ndump",
     nullptr,
     "path: <root> / 0:A\nediting: model\n"
     "path: <root>\nselected: 1 0:A\n"
     "e2e: run failed: olevel -1\npath: <root>\nselected: 1 0:A\n"
     "path: <root> / 1:G\nselected: 0\n"
     "path: <root> / 1:G / 0:X\nediting: model\n"
     "path: <root> / 1:G\nselected: 1 0:X"},

    // ---- settings that run the commands
    {"settings_run_the_commands", "abc",
     "select 1\nrun set oname \"stone\"\nrun set lay_name [[rock]]\nrun set lay_col 255 128 0\nrun set a_time 12",
     "A stone^t10,0,0 C^t20,0,0 | L0:rock#ff8000", "frame: 12\nundo: 3", 3},

    // ---- lines that change nothing
    {"refused_lines", "abc",
     "run odel\nrun order 1\nrun oname \"x\"\nrun aadd\nrun adel\nrun arev\nrun oref2obj\nrun ohide 1\n"
     "run ohide\nrun lay_col 2\nrun asel all\nrun aset loop",
     "A B^t10,0,0 C^t20,0,0",
     "e2e: run failed: odel\ne2e: run failed: order 1\ne2e: run failed: oname \"x\"\ne2e: run failed: aadd\n"
     "e2e: run failed: adel\ne2e: run failed: arev\ne2e: run failed: oref2obj\ne2e: run failed: ohide 1\n"
     "e2e: run failed: ohide\ne2e: run failed: lay_col 2\ne2e: run failed: aset loop\nundo: 0\nmodified: 0"},
};
// clang-format on

void PrintTo(const SceneLinesRow& row, std::ostream* os)
{
    *os << row.name;
}

std::string ScriptOf(const SceneLinesRow& row)
{
    const std::vector<std::string> steps = SplitLines(row.steps);
    const std::vector<std::string> lines = SplitLines(row.lines);
    const std::string n = std::to_string(row.undoSteps);
    std::string s = "setup fixture " + std::string(row.fixture) + " vox/in.vox\nargs vox/in.vox\n";
    if (row.undoSteps > 0)
        s += "answer file vox/before.vox\nrun saveas\n";
    for (const std::string& step : steps)
        s += step + "\n";
    if (row.tree)
        s += "answer file vox/after.vox\nrun saveas\n";
    s += "dump\n";
    if (row.undoSteps > 0) {
        s += "undo " + n + "\nanswer file vox/undone.vox\nrun saveas\n";
        s += "redo " + n + "\nanswer file vox/redone.vox\nrun saveas\n";
    }

    for (const std::string& step : steps) {
        if (step.rfind("run ", 0) != 0)
            continue;
        const std::string failed = "e2e: run failed: " + step.substr(4);
        if (std::find(lines.begin(), lines.end(), failed) == lines.end())
            s += "expect line e2e: run ok: " + step.substr(4) + "\n";
    }
    for (const std::string& line : lines)
        s += "expect next-line " + line + "\n";
    if (row.tree || row.undoSteps > 0)
        s += "expect no-output e2e: run failed: saveas\n";
    if (row.tree)
        s += "expect tree vox/after.vox " + std::string(row.tree) + "\n";
    if (row.undoSteps > 0) {
        s += "expect same-chunks vox/in.vox vox/before.vox SIZE XYZI nTRN nGRP nSHP LAYR\n";
        s += "expect line e2e: undo " + n + " ok " + n + "\nexpect line e2e: redo " + n + " ok " + n + "\n";
        s += "expect same-file vox/before.vox vox/undone.vox\nexpect same-file vox/after.vox vox/redone.vox\n";
    }
    return s;
}

class SceneLines : public testing::TestWithParam<SceneLinesRow> {};

TEST_P(SceneLines, Run)
{
    const SceneLinesRow& row = GetParam();
    RunE2ECaseText(std::string("scene_lines_") + row.name, ScriptOf(row));
}

INSTANTIATE_TEST_SUITE_P(Rows, SceneLines, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<SceneLinesRow>& info) { return std::string(info.param.name); });

} // namespace
