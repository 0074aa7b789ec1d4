#pragma once

// A machine whose every core is taken by another program, as a build running
// beside the editor takes it: one process per core that the test may run on,
// each spinning at the test's own priority (in its session, so the scheduler
// weighs them against the program's threads one by one). They spin while the
// object lives and at most the given seconds, so a test that never ends them
// (a crash) leaves nothing running for long.
//
// Given a number of cores, the object first narrows the calling thread to
// that many cores of its own set (the last ones), so that the loops and the
// programs the thread starts while the object lives share those cores only:
// a small machine kept busy, while the tests running beside it keep theirs.
// The thread's own set comes back when the object goes.

#include <sched.h>
#include <sys/types.h>

#include <vector>

class E2E_BusyLoops {
public:
    // cores: 0 for every core of the thread's set.
    E2E_BusyLoops(double seconds, int cores);
    ~E2E_BusyLoops();
    E2E_BusyLoops(const E2E_BusyLoops&) = delete;
    E2E_BusyLoops& operator=(const E2E_BusyLoops&) = delete;

    // The loops started (one per core of the set when all could be).
    int Count() const { return int(m_pids.size()); }
    // The cores the loops and the programs started meanwhile share.
    int Cores() const { return m_cores; }

private:
    std::vector<pid_t> m_pids;
    cpu_set_t m_before{};
    bool m_narrowed = false;
    int m_cores = 0;
};
