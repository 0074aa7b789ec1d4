// The environment's running render action: starting (with a refused Enter),
// stopping, stepping on time events, and the return to the default action
// once the running one reports that it has finished.

#include "editor/app_event.h"
#include "editor/env.h"
#include "editor/render_automata.h"
#include "ui/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An action that writes down the calls it gets, in one log shared by all.
class FakeAction : public QD_IRenderAutomata {
public:
    FakeAction(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    bool Enter() override
    {
        m_log.push_back(m_name + " enter");
        envSeen = m_env;
        return enterResult;
    }
    void Leave() override { m_log.push_back(m_name + " leave"); }
    void Step() override
    {
        m_log.push_back(m_name + " step");
        ++steps;
    }
    void Draw(const LRV_Rect&) override {}
    bool IsFinished() override { return finishAfter >= 0 && steps >= finishAfter; }
    void Invalidate(int) override {}
    bool IsRunning() override { return running; }

    bool enterResult = true;
    bool running = true;
    int finishAfter = -1; // steps until finished; never when negative
    int steps = 0;
    QD_Env* envSeen = nullptr;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// An observer that writes down the time events reaching it.
class TickLog : public UI_Control {
public:
    explicit TickLog(std::vector<std::string>& log) : m_log(log) {}
    void OnEvent(UI_Event* event) override
    {
        if (IsKindOf<UI_TimeEvent>(event))
            m_log.push_back("observer tick");
    }

private:
    std::vector<std::string>& m_log;
};

class RenderTask : public testing::Test {
protected:
    RenderTask()
    {
        preview = std::make_shared<FakeAction>("preview", log);
        photo = std::make_shared<FakeAction>("photo", log);
        env.m_automata = {photo, preview};
        env.m_defaultAutomaton = preview;
        g_observers.push_back(&observer);
    }
    ~RenderTask() override { std::erase(g_observers, static_cast<UI_Control*>(&observer)); }

    void Tick()
    {
        UI_TimeEvent tick(1.0, 0.98);
        env.OnEvent(&tick);
    }

    std::vector<std::string> log;
    QD_Env env;
    TickLog observer{log};
    std::shared_ptr<FakeAction> preview, photo;
};

TEST_F(RenderTask, StartingLeavesTheRunningActionFirst)
{
    ASSERT_TRUE(env.StartTask(preview));
    EXPECT_EQ(preview->envSeen, &env);
    ASSERT_TRUE(env.StartTask(photo));
    EXPECT_EQ(env.m_task, photo);
    env.StopTask();
    EXPECT_EQ(env.m_task, nullptr);
    env.StopTask();
    EXPECT_EQ(log, (std::vector<std::string>{"preview enter", "preview leave", "photo enter", "photo leave"}));
    EXPECT_FALSE(env.StartTask(nullptr));
}

TEST_F(RenderTask, ARefusedEnterIsLeftAtOnceAndNothingRuns)
{
    ASSERT_TRUE(env.StartTask(preview));
    photo->enterResult = false;
    EXPECT_FALSE(env.StartTask(photo));
    EXPECT_EQ(env.m_task, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"preview enter", "preview leave", "photo enter", "photo leave"}));
    log.clear();
    Tick(); // only the observers
    EXPECT_EQ(log, (std::vector<std::string>{"observer tick"}));
}

TEST_F(RenderTask, TimeEventsStepTheRunningActionBeforeTheObservers)
{
    ASSERT_TRUE(env.StartTask(photo));
    log.clear();
    Tick();
    photo->running = false;
    Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"photo step", "observer tick", "observer tick"}));
    // Other events only reach the observers.
    UI_Event other(UI_EventKind::KeyDown);
    env.OnEvent(&other);
    EXPECT_EQ(photo->steps, 1);
}

// The finished action is left and the default one entered in the time event
// of its last step.
TEST_F(RenderTask, AFinishedActionGivesWayToTheDefaultInTheSameTick)
{
    photo->finishAfter = 2;
    ASSERT_TRUE(env.StartTask(photo));
    log.clear();
    Tick();
    Tick();
    EXPECT_EQ(env.m_task, preview);
    EXPECT_EQ(log, (std::vector<std::string>{"photo step", "observer tick", "photo step", "photo leave",
                                             "preview enter", "observer tick"}));
    // A paused action that has finished is replaced too.
    photo->running = false;
    ASSERT_TRUE(env.StartTask(photo));
    log.clear();
    Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"photo leave", "preview enter", "observer tick"}));
}

TEST_F(RenderTask, GraphicsStartUpStartsTheDefaultAction)
{
    EXPECT_TRUE(env.InitGraphics());
    EXPECT_EQ(env.m_task, preview);
    QD_Env bare;
    EXPECT_FALSE(bare.InitGraphics()); // no render actions
}

} // namespace
