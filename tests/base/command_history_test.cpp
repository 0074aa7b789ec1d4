#include "base/command_history.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The document the fake commands edit: one number.
struct Doc {
    int value = 0;
};

// A command that adds delta to the document. Its traits are set per test step.
class AddCmd : public LRV_Command {
public:
    AddCmd(Doc* doc, int delta) : m_doc(doc), m_delta(delta) {}

    bool undoable = true;
    bool counted = false;
    bool mergeable = false;
    bool failDo = false;
    bool failUndo = false;
    bool failRedo = false;
    bool partial = false; // a failure comes after half the change was made
    bool deferred = false; // a failed undo or redo only went back to where the command was made

    bool IsUndoable() const override { return undoable; }
    bool CountsTowardBackup() const override { return counted; }
    bool HasEffect() const override { return m_delta != 0; }
    bool TryMerge(const std::shared_ptr<LRV_Command>& newer) override
    {
        auto other = std::dynamic_pointer_cast<AddCmd>(newer);
        if (!mergeable || !other || !other->mergeable)
            return false;
        m_delta += other->m_delta;
        return true;
    }
    bool Execute() override { return Apply(failDo, m_delta); }
    bool Undo() override { return Apply(failUndo, -m_delta); }
    bool Redo() override { return Apply(failRedo, m_delta); }
    bool LeftPartialChange() const override { return partial; }
    bool StepDeferred() const override { return deferred; }

private:
    bool Apply(bool fail, int delta)
    {
        if (fail && partial)
            m_doc->value += delta / 2;
        if (fail)
            return false;
        m_doc->value += delta;
        return true;
    }

    Doc* m_doc;
    int m_delta;
};

class History : public testing::Test {
protected:
    Doc doc;
    LRV_CommandHistory h;
    int changes = 0;
    int backups = 0;

    void SetUp() override
    {
        h.onChange = [this] { ++changes; };
        h.onBackup = [this] { ++backups; };
    }

    std::shared_ptr<AddCmd> Make(int delta) { return std::make_shared<AddCmd>(&doc, delta); }
    std::shared_ptr<AddCmd> MakeMergeable(int delta)
    {
        auto c = Make(delta);
        c->mergeable = true;
        return c;
    }
    // Executes and returns the number of change notifications it caused.
    int Run(const std::shared_ptr<AddCmd>& c, bool expectResult = true)
    {
        int before = changes;
        EXPECT_EQ(h.Execute(c), expectResult);
        return changes - before;
    }
};

} // namespace

TEST_F(History, NewHistoryDefaults)
{
    LRV_CommandHistory fresh;
    EXPECT_EQ(fresh.limit, 100);
    EXPECT_EQ(fresh.backupInterval, 0);
    EXPECT_EQ(fresh.backupCountdown, 0);
    EXPECT_FALSE(fresh.IsModified());
    fresh.Clear(); // the default callbacks are callable
    EXPECT_TRUE(fresh.Execute(std::make_shared<AddCmd>(&doc, 1)));
    EXPECT_FALSE(fresh.Execute(nullptr));
}

TEST_F(History, ScriptedUndoRedoAndNotifications)
{
    // Undo and Redo of an empty history fail and do not notify.
    EXPECT_FALSE(h.Undo());
    EXPECT_FALSE(h.Redo());
    EXPECT_EQ(changes, 0);

    auto a = Make(1), b = Make(10);
    EXPECT_EQ(Run(a), 2); // an undoable command notifies twice
    EXPECT_EQ(Run(b), 2);
    EXPECT_EQ(doc.value, 11);
    EXPECT_EQ(h.undo.size(), 2u);
    EXPECT_TRUE(h.IsModified());

    EXPECT_TRUE(h.Undo());
    EXPECT_EQ(doc.value, 1);
    ASSERT_EQ(h.redo.size(), 1u);
    EXPECT_EQ(h.redo.back(), b);

    // A command that is not undoable leaves both stacks alone, redo included.
    auto plain = Make(100);
    plain->undoable = false;
    EXPECT_EQ(Run(plain), 1);
    EXPECT_EQ(h.undo.size(), 1u);
    EXPECT_EQ(h.redo.size(), 1u);
    doc.value -= 100;

    // A failed Do records nothing but still notifies.
    auto broken = Make(5);
    broken->failDo = true;
    EXPECT_EQ(Run(broken, false), 1);
    EXPECT_EQ(h.undo.size(), 1u);
    EXPECT_EQ(h.redo.size(), 1u);

    EXPECT_TRUE(h.Redo());
    EXPECT_EQ(doc.value, 11);
    EXPECT_EQ(h.undo.back(), b);
    EXPECT_TRUE(h.redo.empty());

    // Undoing everything done since start-up gives an unmodified document.
    EXPECT_TRUE(h.Undo());
    EXPECT_TRUE(h.Undo());
    EXPECT_EQ(doc.value, 0);
    EXPECT_FALSE(h.IsModified());

    // A new command clears redo.
    EXPECT_TRUE(h.Redo());
    Run(Make(3));
    EXPECT_TRUE(h.redo.empty());
    EXPECT_EQ(h.undo.size(), 2u);
}

TEST_F(History, FailingUndoAndRedoAreReportedAndStayOnTheirStacks)
{
    auto a = Make(1);
    a->failUndo = true;
    Run(a);
    int before = changes;
    EXPECT_FALSE(h.Undo());
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(h.undo.size(), 1u);
    EXPECT_TRUE(h.redo.empty());
    EXPECT_EQ(doc.value, 1);

    a->failUndo = false;
    a->failRedo = true;
    EXPECT_TRUE(h.Undo());
    EXPECT_FALSE(h.Redo());
    EXPECT_EQ(h.redo.size(), 1u);
    EXPECT_TRUE(h.undo.empty());
    EXPECT_EQ(doc.value, 0);
}

// A command that fails after changing part of the document leaves a document
// that matches no state of the history: it is modified, whatever the mark says.
TEST_F(History, PartialChangesOfFailedCommandsMarkTheDocumentModified)
{
    struct Case {
        const char* step;
        std::function<bool(LRV_CommandHistory&, const std::shared_ptr<AddCmd>&)> run;
    } cases[] = {
        {"do", [](LRV_CommandHistory& h, const auto& c) { c->failDo = true; return h.Execute(c); }},
        {"undo",
         [](LRV_CommandHistory& h, const auto& c) {
             h.Execute(c);
             h.MarkClean();
             c->failUndo = true;
             return h.Undo();
         }},
        {"redo",
         [](LRV_CommandHistory& h, const auto& c) {
             h.Execute(c);
             h.Undo();
             h.MarkClean();
             c->failRedo = true;
             return h.Redo();
         }},
    };
    for (const Case& c : cases) {
        h.Clear();
        doc.value = 0;
        h.Execute(Make(1));
        h.MarkClean();
        auto cmd = Make(10);
        cmd->partial = true;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(c.run(h, cmd)) << c.step;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("[Warn] a command failed to ") + (c.step == std::string("do") ? "run" : c.step) +
                      " after changing the document\n")
            << c.step;
        EXPECT_TRUE(h.IsModified()) << c.step;
        EXPECT_EQ(doc.value, 6) << c.step; // half of the change was made
    }
    // A failure without a change leaves the state as it was.
    h.Clear();
    auto clean = Make(3);
    clean->failDo = true;
    EXPECT_FALSE(h.Execute(clean));
    EXPECT_FALSE(h.IsModified());
}

// A command that runs another from inside its Undo or Redo would put that one
// between itself and its move to the other stack: the nested run is refused.
TEST_F(History, CommandsRunFromInsideUndoOrRedoAreRefused)
{
    class Nesting : public LRV_Command {
    public:
        Nesting(LRV_CommandHistory* h, Doc* doc) : m_h(h), m_doc(doc) {}
        bool IsUndoable() const override { return true; }
        bool Execute() override { return true; }
        bool Undo() override { return Nest(); }
        bool Redo() override { return Nest(); }
        std::vector<bool> results;

    private:
        bool Nest()
        {
            results.push_back(m_h->Execute(std::make_shared<AddCmd>(m_doc, 5)));
            results.push_back(m_h->Undo());
            return true;
        }
        LRV_CommandHistory* m_h;
        Doc* m_doc;
    };
    auto first = Make(1);
    Run(first);
    auto nesting = std::make_shared<Nesting>(&h, &doc);
    ASSERT_TRUE(h.Execute(nesting));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(h.Undo());
    EXPECT_EQ(h.undo, (std::deque<std::shared_ptr<LRV_Command>>{first}));
    EXPECT_EQ(h.redo, (std::deque<std::shared_ptr<LRV_Command>>{nesting}));
    EXPECT_TRUE(h.Redo());
    EXPECT_EQ(h.undo, (std::deque<std::shared_ptr<LRV_Command>>{first, nesting}));
    EXPECT_TRUE(h.redo.empty());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
                       "[Warn] a command cannot run while another is undone or redone\n"
                       "[Warn] a command cannot run while another is undone or redone\n");
    EXPECT_EQ(nesting->results, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(doc.value, 1);
}

TEST_F(History, CleanMarkFollowsUndoAndRedo)
{
    Run(Make(1));
    auto b = Make(2);
    Run(b);
    h.MarkClean();
    EXPECT_EQ(h.cleanMark, b);
    EXPECT_FALSE(h.IsModified());

    h.Undo();
    EXPECT_TRUE(h.IsModified());
    h.Redo();
    EXPECT_FALSE(h.IsModified());

    // After an undo a new command drops the marked command with redo: the
    // saved state cannot be reached again.
    h.Undo();
    Run(Make(4));
    EXPECT_FALSE(h.cleanMark);
    EXPECT_TRUE(h.IsModified());
    h.Undo();
    EXPECT_TRUE(h.IsModified());
    h.Undo();
    EXPECT_TRUE(h.IsModified());

    h.MarkClean(); // empty undo stack
    EXPECT_FALSE(h.IsModified());
    h.MarkModified();
    EXPECT_TRUE(h.IsModified());
    h.Clear();
    EXPECT_FALSE(h.IsModified());
    EXPECT_TRUE(h.undo.empty() && h.redo.empty());
}

TEST_F(History, MergeThatCancelsRemovesTheTop)
{
    auto first = Make(7);
    Run(first);
    Run(MakeMergeable(1));
    ASSERT_EQ(h.undo.size(), 2u);
    Run(MakeMergeable(-1)); // merges into the +1 and cancels it
    ASSERT_EQ(h.undo.size(), 1u);
    EXPECT_EQ(h.undo.back(), first);
    EXPECT_EQ(doc.value, 7);

    // Cancelling back to the marked command gives the saved state again.
    h.MarkClean();
    Run(MakeMergeable(2));
    EXPECT_TRUE(h.IsModified());
    Run(MakeMergeable(-2));
    EXPECT_EQ(h.undo.back(), first);
    EXPECT_FALSE(h.IsModified());
}

TEST_F(History, MergeIntoTheCleanMarkLeavesTheDocumentModified)
{
    auto top = MakeMergeable(1);
    Run(top);
    h.MarkClean();
    EXPECT_FALSE(h.IsModified());

    Run(MakeMergeable(5)); // folds into the marked command
    EXPECT_EQ(h.undo.size(), 1u);
    EXPECT_EQ(h.undo.back(), top);
    EXPECT_EQ(doc.value, 6);
    EXPECT_TRUE(h.IsModified());

    // Undo and redo cannot bring the saved state (value 1) back either.
    h.Undo();
    EXPECT_TRUE(h.IsModified());
    h.Redo();
    EXPECT_TRUE(h.IsModified());

    // And the backup that is due runs.
    h.backupInterval = 1;
    h.backupCountdown = 1;
    h.MarkClean();
    auto counted = MakeMergeable(1);
    counted->counted = true;
    Run(counted);
    EXPECT_EQ(backups, 1);
}

TEST_F(History, LimitDropsTheOldestCommand)
{
    auto first = Make(1);
    Run(first);
    h.MarkClean();
    for (int i = 0; i < 99; ++i)
        Run(Make(1));
    EXPECT_EQ(h.undo.size(), 100u);
    EXPECT_EQ(h.undo.front(), first);
    EXPECT_EQ(h.cleanMark, first);

    Run(Make(1)); // the 101st drops the marked first command
    EXPECT_EQ(h.undo.size(), 100u);
    EXPECT_NE(h.undo.front(), first);
    EXPECT_FALSE(h.cleanMark);
    while (h.Undo()) {
    }
    EXPECT_EQ(doc.value, 1);
    EXPECT_TRUE(h.IsModified());
    h.MarkClean();
    EXPECT_FALSE(h.IsModified());
}

TEST_F(History, LimitDropWithoutMarkKeepsTheDocumentModified)
{
    for (int i = 0; i < 101; ++i)
        Run(Make(1));
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(h.Undo());
    EXPECT_TRUE(h.undo.empty());
    EXPECT_EQ(doc.value, 1); // the dropped command's edit is still there
    EXPECT_TRUE(h.IsModified());
}

TEST_F(History, BackupCountdown)
{
    h.backupInterval = 30;
    h.backupCountdown = 30;
    auto counted = [this] {
        auto c = Make(1);
        c->counted = true;
        return c;
    };
    for (int i = 0; i < 29; ++i)
        Run(counted());
    EXPECT_EQ(h.backupCountdown, 1);

    // Commands that are not counted, not undoable or fail do not count.
    Run(Make(1));
    auto plain = counted();
    plain->undoable = false;
    Run(plain);
    auto broken = counted();
    broken->failDo = true;
    Run(broken, false);
    EXPECT_EQ(backups, 0);
    EXPECT_EQ(h.backupCountdown, 1);

    Run(counted()); // the 30th counted command
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(h.backupCountdown, 30);

    // When the count runs out on an unmodified document there is no backup,
    // but the count restarts.
    h.backupInterval = 2;
    h.backupCountdown = 2;
    h.MarkClean();
    auto up = MakeMergeable(1), down = MakeMergeable(-1);
    up->counted = down->counted = true;
    Run(up);
    Run(down); // cancels: back at the saved state
    EXPECT_FALSE(h.IsModified());
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(h.backupCountdown, 2);

    // Interval 0 turns backups off.
    h.backupInterval = 0;
    h.backupCountdown = 1;
    Run(counted());
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(h.backupCountdown, 1);
}

TEST_F(History, CommandThatClearsTheHistoryWhileUndoing)
{
    class Clearing : public LRV_Command {
    public:
        explicit Clearing(LRV_CommandHistory* h) : m_h(h) {}
        bool IsUndoable() const override { return true; }
        bool Execute() override { return true; }
        bool Undo() override
        {
            m_h->Clear();
            return true;
        }

    private:
        LRV_CommandHistory* m_h;
    };
    h.Execute(std::make_shared<Clearing>(&h));
    EXPECT_TRUE(h.Undo());
    EXPECT_TRUE(h.undo.empty());
    EXPECT_TRUE(h.redo.empty());
}

TEST_F(History, DeferredStepSucceedsAndKeepsTheCommandForTheNextStep)
{
    auto c = Make(3);
    Run(c);
    h.MarkClean();
    c->failUndo = true;
    c->deferred = true;
    EXPECT_TRUE(h.Undo());
    EXPECT_EQ(h.undo.size(), 1u);
    EXPECT_TRUE(h.redo.empty());
    EXPECT_FALSE(h.IsModified());
    c->failUndo = false;
    c->deferred = false;
    EXPECT_TRUE(h.Undo());
    EXPECT_EQ(doc.value, 0);
    EXPECT_EQ(h.redo.size(), 1u);
}

TEST_F(History, EveryChangeRaisesTheChangeCount)
{
    // Each step of the table changes the work, a merge into the top command
    // too (it leaves both stacks' sizes and their top as they were); a
    // refusal, a failure without effect and a save do not.
    auto top = MakeMergeable(1);
    struct Step {
        const char* what;
        std::function<bool()> run;
        bool changes;
    };
    auto failing = Make(5);
    failing->failDo = true;
    // Not recorded: it changes nothing the history keeps (an export).
    struct NotUndoable : LRV_Command {
        bool Execute() override { return true; }
    };
    const std::vector<Step> steps = {
        {"command that is not undoable", [&] { return h.Execute(std::make_shared<NotUndoable>()); }, false},
        {"run", [&] { return h.Execute(top); }, true},
        {"merge", [&] { return h.Execute(MakeMergeable(2)); }, true},
        {"merge again", [&] { return h.Execute(MakeMergeable(3)); }, true},
        {"failure without effect", [&] { return !h.Execute(failing); }, false},
        {"save", [&] { h.MarkClean(); return true; }, false},
        {"undo", [&] { return h.Undo(); }, true},
        {"undo of nothing", [&] { return !h.Undo(); }, false},
        {"redo", [&] { return h.Redo(); }, true},
        {"edit outside the history", [&] { h.MarkModified(); return true; }, true},
        {"clear", [&] { h.Clear(); return true; }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const unsigned long long before = h.Changes();
        EXPECT_TRUE(step.run());
        EXPECT_EQ(h.Changes() != before, step.changes);
    }
    EXPECT_EQ(h.undo.size(), 0u);
}
