// The console word "task": named actions, "stop" with its question in render
// mode, "end", refusals and the fall-back to the default action.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/voxel/task_command.h"
#include "editor/console_table.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "platform/answer_source.h"
#include "render/render_automata.h"
#include "ui/view.h"
#include "ui/window.h"

namespace {

// A named action that writes down its entries and leaves.
class FakeAction : public QD_RenderAutomata {
public:
    // The log is held by reference and shared by all the actions, so it shows the order of calls
    // across them; it must outlive every action.
    FakeAction(const char* name, std::vector<std::string>& log) : m_log(log) { m_name = name; }
    // Writes its entry before answering, so a refused start shows up in the log too.
    bool Enter() override
    {
        m_log.push_back(m_name + " enter");
        return enterResult;
    }
    void Leave() override { m_log.push_back(m_name + " leave"); }
    void Step() override {}
    void Draw(const LRV_Rect&) override {}
    bool IsFinished() override { return false; }

    bool enterResult = true;

private:
    std::vector<std::string>& m_log;
};

// Sets up three named actions with "preview" as the default, already running when a test begins.
// The log is declared before env and the actions, so it is destroyed after them and their
// reference to it stays valid.
class TaskCommand : public testing::Test {
protected:
    TaskCommand()
    {
        // The globals are shared by the whole process and tests change m_ptMode, so a copy is kept
        // for the destructor to put back.
        saved = g_editorGlobals;
        answers = std::make_shared<OS_ScriptedAnswers>();
        OS_SetAnswerSource(answers);
        env.InstallHistoryCallbacks();
        env.m_generalCommands.Register("task", NewCommand<QD_CMD_Task>, 1);
        for (const char* name : {"photo", "preview", "play"})
            actions.push_back(std::make_shared<FakeAction>(name, log));
        env.m_automata.assign(actions.begin(), actions.end());
        env.m_defaultAutomaton = actions[1];
        window = std::make_shared<UI_OrvWindow>();
        window->content = &env;
        window->SetRoot(std::make_shared<UI_View>());
        env.m_window = window;
        env.StartTask(env.m_defaultAutomaton);
        // Starting the default action wrote an entry of its own; clearing it leaves each test with
        // only the entries it causes.
        log.clear();
    }
    ~TaskCommand() override
    {
        // The running action is stopped first, while the window and the answer source are still in
        // place.
        env.StopTask();
        window->content = nullptr;
        env.m_window.reset();
        OS_SetAnswerSource(nullptr);
        g_editorGlobals = saved;
    }

    bool Run(const std::string& line) { return env.RunCommandText(line, ""); }
    std::string Running() const { return RenderAutomatonName(env.m_task.get()); }

    QD_EditorGlobals saved;
    std::vector<std::string> log;
    QD_Env env;
    std::vector<std::shared_ptr<FakeAction>> actions;
    std::shared_ptr<UI_OrvWindow> window;
    std::shared_ptr<OS_ScriptedAnswers> answers;
};

// The old action leaves before the new one enters. Wrong case, a missing name, a prefix and an
// extra word are each refused, and the running action carries on.
TEST_F(TaskCommand, StartsANamedActionByItsExactName)
{
    EXPECT_TRUE(Run("task photo"));
    EXPECT_EQ(Running(), "photo");
    EXPECT_EQ(log, (std::vector<std::string>{"preview leave", "photo enter"}));
    for (const char* line : {"task Photo", "task", "task pho", "task photo x"})
        EXPECT_FALSE(Run(line)) << line;
    EXPECT_EQ(Running(), "photo");
}

// The empty log shows that the default action was not even left and entered again.
TEST_F(TaskCommand, NamingTheDefaultActionFails)
{
    EXPECT_FALSE(Run("task preview"));
    EXPECT_EQ(Running(), "preview");
    EXPECT_TRUE(log.empty());
}

// A start refused (a cancelled dialog) leaves the default action running.
TEST_F(TaskCommand, ARefusedStartReturnsToTheDefaultAction)
{
    actions[0]->enterResult = false;
    // The line itself still succeeds. The log shows that Leave is called on an action even when
    // its Enter returned false, before the default action is entered again.
    EXPECT_TRUE(Run("task photo"));
    EXPECT_EQ(Running(), "preview");
    EXPECT_EQ(log, (std::vector<std::string>{"preview leave", "photo enter", "photo leave", "preview enter"}));
}

// The rows build on each other: answer 2 keeps "photo" running into the next row, where "task
// photo" must succeed again, and answer 1 then stops it. In mode 0 no question is put, so no
// answer is queued.
TEST_F(TaskCommand, StopAsksInRenderModeAndEndDoesNot)
{
    const struct {
        int renderMode;
        bool asked;
        int answer;
        const char* running;
    } rows[] = {{1, true, 2, "photo"}, {1, true, 1, "preview"}, {0, false, 0, "preview"}};
    for (const auto& r : rows) {
        // Names the row in a failure: mode 1 with answer 2 reads 12.
        SCOPED_TRACE(r.renderMode * 10 + r.answer);
        ASSERT_TRUE(Run("task photo"));
        g_editorGlobals.m_ptMode = r.renderMode;
        // The list of questions grows from row to row, so it is emptied for the count below to
        // cover one row.
        answers->asked.clear();
        if (r.asked)
            answers->Push(OS_Answer::Button(r.answer));
        EXPECT_TRUE(Run("task stop"));
        EXPECT_EQ(Running(), r.running);
        // Ends the test on a wrong count, which keeps the asked[0] reads below within bounds.
        ASSERT_EQ(answers->asked.size(), r.asked ? 1u : 0u);
        if (r.asked) {
            EXPECT_EQ(answers->asked[0].caption, "Final Render");
            EXPECT_EQ(answers->asked[0].text, "Stop Rendering?");
        }
    }
    // The same mode in which "stop" asked, now with no answer queued, so "end" has to go through
    // without a question.
    g_editorGlobals.m_ptMode = 1;
    ASSERT_TRUE(Run("task photo"));
    answers->asked.clear();
    EXPECT_TRUE(Run("task end"));
    EXPECT_EQ(Running(), "preview");
    EXPECT_TRUE(answers->asked.empty());
}

// Even in render mode "stop" asks nothing here and still reports success, while "end" makes the
// default action leave and enter again.
TEST_F(TaskCommand, StopWhileTheDefaultRunsDoesNothingEndRestartsIt)
{
    g_editorGlobals.m_ptMode = 1;
    EXPECT_TRUE(Run("task stop"));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(answers->asked.empty());
    EXPECT_TRUE(Run("task end"));
    EXPECT_EQ(log, (std::vector<std::string>{"preview leave", "preview enter"}));
}

TEST_F(TaskCommand, FailsWithoutAMainWindow)
{
    // Only the environment's hold on the window is dropped; the fixture still owns it for the
    // destructor.
    env.m_window.reset();
    EXPECT_FALSE(Run("task photo"));
    EXPECT_FALSE(Run("task end"));
    EXPECT_EQ(Running(), "preview");
}

} // namespace
