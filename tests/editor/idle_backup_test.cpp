// When work left idle is backed up: unsaved, not yet in a backup, and no
// input and no change for four seconds; once for each state of the work.
// Work back at the state last saved is settled in its backup instead, when
// the backup holds it as unsaved.

#include "editor/idle_backup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Step = QD_IdleStep;

// One pass of the loop as the test drives it.
struct Pass {
    double now;
    long long actions;
    int state; // the work's state, by number
    bool modified;
    Step due;             // what is due at this pass
    bool done = false;    // and it then succeeded
};

QD_WorkState State(int n)
{
    QD_WorkState s;
    s.changes = static_cast<unsigned long long>(n);
    return s;
}

// The passes, with the backup holding unsaved work from the start or not;
// a write that succeeds makes it hold unsaved work, a settle that succeeds
// makes it hold none.
void Drive(const std::vector<Pass>& passes, bool unsavedInBackup = false)
{
    QD_IdleBackup idle;
    bool unsaved = unsavedInBackup;
    for (size_t i = 0; i < passes.size(); ++i) {
        const Pass& p = passes[i];
        SCOPED_TRACE("pass " + std::to_string(i) + " at " + std::to_string(p.now) + " s");
        EXPECT_EQ(idle.Due(p.now, p.actions, State(p.state), p.modified, unsaved), p.due);
        if (p.done && p.due == Step::Write) {
            idle.BackedUp(State(p.state));
            unsaved = true;
        }
        if (p.done && p.due == Step::Settle)
            unsaved = false;
    }
}

} // namespace

TEST(IdleBackup, DueAfterFourQuietSecondsOnceForEachState)
{
    // Five edits, then quiet: due once, four seconds after the last change.
    Drive({{0.0, 0, 5, true, Step::None}, {3.9, 0, 5, true, Step::None}, {4.0, 0, 5, true, Step::Write, true},
           {60.0, 0, 5, true, Step::None}});
    // Input restarts the four seconds; so does a change of the work.
    Drive({{0.0, 0, 1, true, Step::None}, {3.0, 1, 1, true, Step::None}, {6.9, 1, 1, true, Step::None},
           {7.0, 1, 2, true, Step::None}, {10.9, 1, 2, true, Step::None}, {11.0, 1, 2, true, Step::Write, true}});
    // Work without changes to save, with nothing unsaved in the backup, asks
    // nothing.
    Drive({{0.0, 0, 3, false, Step::None}, {10.0, 0, 3, false, Step::None}});
    // A backup that could not be written is not tried again for that state;
    // a new state is.
    Drive({{0.0, 0, 4, true, Step::None}, {5.0, 0, 4, true, Step::Write}, {9.0, 0, 4, true, Step::None},
           {10.0, 0, 5, true, Step::None}, {14.0, 0, 5, true, Step::Write}});
}

TEST(IdleBackup, WorkBackAtItsSavedStateIsSettledInTheBackup)
{
    // Five edits backed up, undone to the state last saved: at the next
    // pause the backup says so, once; edits after it are backed up again.
    Drive({{0.0, 0, 5, true, Step::None},
           {4.0, 0, 5, true, Step::Write, true},
           {5.0, 0, 10, false, Step::None},
           {8.9, 0, 10, false, Step::None},
           {9.0, 0, 10, false, Step::Settle, true},
           {30.0, 0, 10, false, Step::None},
           {31.0, 0, 11, true, Step::None},
           {35.0, 0, 11, true, Step::Write, true}});
    // A settle that failed is not tried again for that state.
    Drive({{0.0, 0, 2, false, Step::None}, {4.0, 0, 2, false, Step::Settle}, {9.0, 0, 2, false, Step::None}},
          true);
    // Work whose backup was settled meanwhile (its user declined it, a save
    // that failed after it): written again although that state was backed
    // up.
    QD_IdleBackup idle;
    idle.BackedUp(State(7));
    EXPECT_EQ(idle.Due(0.0, 0, State(7), true, true), Step::None);
    EXPECT_EQ(idle.Due(10.0, 0, State(7), true, true), Step::None);
    EXPECT_EQ(idle.Due(20.0, 0, State(7), true, false), Step::Write);
}

TEST(IdleBackup, WorkGivenBackFromABackupIsInItAlready)
{
    QD_IdleBackup idle;
    idle.BackedUp(State(0));
    EXPECT_EQ(idle.Due(0.0, 0, State(0), true, true), Step::None);
    EXPECT_EQ(idle.Due(100.0, 0, State(0), true, true), Step::None);
    // A backup of the thirtieth command holds the work as it is then.
    EXPECT_EQ(idle.Due(101.0, 0, State(30), true, true), Step::None);
    idle.BackedUp(State(30));
    EXPECT_EQ(idle.Due(200.0, 0, State(30), true, true), Step::None);
}
