#pragma once

// A machine whose every core is taken by another program, as a build running
// beside the editor takes it: one process per online core, each spinning at
// the test's own priority (in its session, so the scheduler weighs them
// against the program's threads one by one). They spin while the object
// lives and at most the given seconds, so a test that never ends them (a
// crash) leaves nothing running for long.

#include <sys/types.h>

#include <vector>

class E2E_BusyLoops {
public:
    explicit E2E_BusyLoops(double seconds);
    ~E2E_BusyLoops();
    E2E_BusyLoops(const E2E_BusyLoops&) = delete;
    E2E_BusyLoops& operator=(const E2E_BusyLoops&) = delete;

    // The loops started (one per online core when all could be).
    int Count() const { return int(m_pids.size()); }

private:
    std::vector<pid_t> m_pids;
};
