// The question before unsaved work is dropped names what the user made: the
// model when the scene shows one (however many nodes show it), the scene when
// it shows several models.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

const char kModel[] = "Model unsaved. Save changes to file?";
const char kScene[] = "Scene unsaved. Save changes to file?";

} // namespace

TEST(QuitQuestionE2E, NamesTheModelOrTheScene)
{
    const struct {
        const char* name;
        const char* setup; // the scene and the edit
        const char* question;
    } cases[] = {
        // The start-up scene: one 40^3 model, open in the model editor.
        {"one_model", "run zero", kModel},
        // Three nodes over one shared shape.
        {"one_shared_model", "setup fixture shared vox/s.vox\nargs vox/s.vox\nselect 0\nrun ohide 1", kModel},
        {"two_models", "setup copy two_models.vox vox/two.vox\nargs vox/two.vox\nselect 0\nrun ohide 1", kScene},
        // A new model beside the one of the start-up scene.
        {"model_added", "run olevel -1\nrun onew", kScene},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string(c.setup) + "\nanswer no\nclose\nwait 5\n" +
                                 "expect exit 0\nexpect line e2e: asked Quit: " + c.question + "\n";
        const E2E_Outcome outcome = RunE2ECaseText(std::string("quit_question_") + c.name, text);
        EXPECT_EQ(LinesAfter(outcome.output, "e2e: asked ").size(), 1u) << outcome.output;
    }
}
