// The question before unsaved work is dropped is the same from every command
// that asks it (new, open, recover, duplicate, quit), whatever the scene
// shows: one model, one model shown by several nodes, several models.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The question, naming the file saved to in the run's program folder (as the
// user knows it: its real path).
std::string Question(const std::string& folder)
{
    const std::string real = std::filesystem::weakly_canonical(folder).string();
    return "Scene unsaved. Save changes to \"" + real + (real.back() == '/' ? "" : "/") + "vox/saved.vox\"?";
}

} // namespace

TEST(QuitQuestionE2E, EveryCommandAsksTheSameQuestionOfEveryScene)
{
    const struct {
        const char* name;
        const char* scene; // the scene, saved under a name before the edit
        const char* edit;
    } cases[] = {
        // The start-up scene: one 40^3 model, open in the model editor.
        {"one_model", "", "run zero"},
        // Three nodes over one shared shape.
        {"one_shared_model", "setup fixture shared vox/s.vox\nargs vox/s.vox", "select 0\nrun ohide 1"},
        {"two_models", "setup copy two_models.vox vox/two.vox\nargs vox/two.vox", "select 0\nrun ohide 1"},
        // A new model beside the one of the start-up scene.
        {"model_added", "run olevel -1", "run onew"},
    };
    // Each command is cancelled, so the scene stays as it is for the next.
    const char* const captions[] = {"New Model", "Open Model", "Recover Model", "Duplicate Model", "Quit"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string(c.scene) + "\nanswer file vox/saved.vox\nrun saveas\n" + c.edit +
                                 "\nrun new\nrun open 'vox/saved.vox'\nrun recover 'vox/saved.vox'\nrun dup\n"
                                 "answer cancel\nanswer cancel\nanswer cancel\nanswer cancel\nanswer no\n"
                                 "close\nwait 5\nexpect exit 0\nexpect line e2e: run ok: saveas\n";
        const E2E_Outcome outcome = RunE2ECaseText(std::string("quit_question_") + c.name, text);
        std::vector<std::string> expected;
        for (const char* caption : captions)
            expected.push_back(std::string(caption) + ": " + Question(outcome.folder));
        std::vector<std::string> asked;
        for (const std::string& line : LinesAfter(outcome.output, "e2e: asked "))
            if (line.rfind("for a file: ", 0) != 0)
                asked.push_back(line);
        EXPECT_EQ(asked, expected) << outcome.output;
    }
}
