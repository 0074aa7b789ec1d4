// When work left idle is backed up: unsaved, not yet in a backup, and no
// input and no change for four seconds; once for each state of the work.

#include "editor/idle_backup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One pass of the loop as the test drives it.
struct Pass {
    double now;
    long long actions;
    int state; // the work's state, by number
    bool modified;
    bool due;  // the backup is due at this pass
    bool written = false; // and the backup then reached the disk
};

QD_WorkState State(int n)
{
    QD_WorkState s;
    s.changes = static_cast<unsigned long long>(n);
    return s;
}

void Drive(const std::vector<Pass>& passes)
{
    QD_IdleBackup idle;
    for (size_t i = 0; i < passes.size(); ++i) {
        const Pass& p = passes[i];
        SCOPED_TRACE("pass " + std::to_string(i) + " at " + std::to_string(p.now) + " s");
        EXPECT_EQ(idle.Due(p.now, p.actions, State(p.state), p.modified), p.due);
        if (p.written)
            idle.BackedUp(State(p.state));
    }
}

} // namespace

TEST(IdleBackup, DueAfterFourQuietSecondsOnceForEachState)
{
    // Five edits, then quiet: due once, four seconds after the last change.
    Drive({{0.0, 0, 5, true, false}, {3.9, 0, 5, true, false}, {4.0, 0, 5, true, true, true},
           {60.0, 0, 5, true, false}});
    // Input restarts the four seconds; so does a change of the work.
    Drive({{0.0, 0, 1, true, false}, {3.0, 1, 1, true, false}, {6.9, 1, 1, true, false},
           {7.0, 1, 2, true, false}, {10.9, 1, 2, true, false}, {11.0, 1, 2, true, true, true}});
    // Work without changes to save, or in a backup already, is not backed up.
    Drive({{0.0, 0, 3, false, false}, {10.0, 0, 3, false, false}});
    // A backup that could not be written is not tried again for that state;
    // a new state is.
    Drive({{0.0, 0, 4, true, false}, {5.0, 0, 4, true, true}, {9.0, 0, 4, true, false},
           {10.0, 0, 5, true, false}, {14.0, 0, 5, true, true}});
}

TEST(IdleBackup, WorkGivenBackFromABackupIsInItAlready)
{
    QD_IdleBackup idle;
    idle.BackedUp(State(0));
    EXPECT_FALSE(idle.Due(0.0, 0, State(0), true));
    EXPECT_FALSE(idle.Due(100.0, 0, State(0), true));
    // A backup of the thirtieth command holds the work as it is then.
    EXPECT_FALSE(idle.Due(101.0, 0, State(30), true));
    idle.BackedUp(State(30));
    EXPECT_FALSE(idle.Due(200.0, 0, State(30), true));
}
