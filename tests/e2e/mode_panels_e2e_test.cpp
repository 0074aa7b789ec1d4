// The side columns as a user meets them: whatever order mode changes and tab
// clicks come in, each column shows exactly one panel, the one of the
// current mode's selected tab.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kLeftPanels = {"left_oedit", "left_medit", "note_panel"};
const std::vector<std::string> kRightPanels = {"right_oedit", "right_medit", "preview_panel",
                                               "files",       "render",      "xs_panel"};

struct PanelStep {
    const char* what;       // directives, one per line
    const char* leftShown;  // the one left panel then shown
    const char* rightShown; // the one right panel then shown
};

// Tabs are clicked at the middle of their quarter (right) or half (left) of
// the tab bar. Scenes: g.vox holds A, G (a group of X and Y) and B; one.vox
// holds one model, opened for editing at start-up.
const PanelStep kSteps[] = {
    {"", "left_oedit", "right_oedit"},
    {"click right_otab 0.875 0.5", "left_oedit", "render"},
    {"path 0", "left_medit", "right_medit"},
    {"click right_mtab 0.875 0.5", "left_medit", "render"},
    {"click right_mtab 0.375 0.5", "left_medit", "xs_panel"},
    {"path", "left_oedit", "render"},
    {"click left_otab 0.75 0.5", "note_panel", "render"},
    {"click right_otab 0.625 0.5", "note_panel", "files"},
    {"path 1 0", "left_medit", "xs_panel"},
    {"click left_mtab 0.75 0.5", "note_panel", "xs_panel"},
    {"path 2", "note_panel", "xs_panel"},
    {"path", "note_panel", "files"},
    {"click right_otab 0.375 0.5", "note_panel", "preview_panel"},
    {"click left_otab 0.25 0.5", "left_oedit", "preview_panel"},
    {"restart\nargs vox/one.vox", "left_medit", "right_medit"},
    {"click right_mtab 0.625 0.5", "left_medit", "files"},
    {"run olevel -1", "left_oedit", "right_oedit"},
    {"click mode", "left_medit", "files"},
};

TEST(ModePanelsE2E, OnePanelPerColumnForTheModeAndTab)
{
    std::ostringstream text;
    text << "setup fixture group_between vox/g.vox\n"
            "setup fixture two_colours vox/one.vox\n"
            "args vox/g.vox\n";
    for (const PanelStep& step : kSteps) {
        text << step.what << "\nwait 2\n";
        for (const std::vector<std::string>* side : {&kLeftPanels, &kRightPanels})
            for (const std::string& panel : *side)
                text << "shown " << panel << "\n";
    }
    // The mode button needs a selected model to go into.
    std::string script = text.str();
    const std::string click = "click mode\n";
    script.insert(script.rfind(click), "select 0\n");
    script += "expect exit 0\n";

    const std::filesystem::path dir = FreshTestDir("mode_panels_e2e");
    const std::string file = (dir / "case.txt").string();
    std::ofstream(file) << script;
    const E2E_Outcome outcome = RunCheckedE2ECase("mode_panels", file);
    const std::vector<std::string> lines = LinesAfter(outcome.output, "e2e: shown ");
    const size_t perStep = kLeftPanels.size() + kRightPanels.size();
    EXPECT_EQ(lines.size(), perStep * std::size(kSteps));
    for (size_t s = 0; s < std::size(kSteps) && (s + 1) * perStep <= lines.size(); ++s) {
        std::set<std::string> shown;
        for (size_t i = 0; i < perStep; ++i) {
            const std::string& line = lines[s * perStep + i];
            if (line.size() > 4 && line.compare(line.size() - 4, 4, " yes") == 0)
                shown.insert(line.substr(0, line.size() - 4));
        }
        EXPECT_EQ(shown, (std::set<std::string>{kSteps[s].leftShown, kSteps[s].rightShown}))
            << "after step " << s << ": " << kSteps[s].what;
    }
    if (HasFailure())
        std::cout << outcome.output;
}

} // namespace
