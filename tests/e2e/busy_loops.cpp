#include "busy_loops.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// In the forked child: only the clock is called, nothing that the parent's
// other threads may have held a lock of.
[[noreturn]] void SpinUntil(double end)
{
    volatile unsigned long spins = 0;
    while (Now() < end)
        for (int i = 0; i < 100000; ++i)
            spins = spins + 1;
    _exit(0);
}

// The last `keep` cores of the set (all of them when it has no more).
cpu_set_t LastCores(const cpu_set_t& set, int keep)
{
    cpu_set_t kept;
    CPU_ZERO(&kept);
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && keep > 0; --cpu)
        if (CPU_ISSET(cpu, &set)) {
            CPU_SET(cpu, &kept);
            --keep;
        }
    return kept;
}

} // namespace

E2E_BusyLoops::E2E_BusyLoops(double seconds, int cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        // Without the thread's set: every online core.
        for (long cpu = 0; cpu < sysconf(_SC_NPROCESSORS_ONLN) && cpu < CPU_SETSIZE; ++cpu)
            CPU_SET(int(cpu), &set);
    } else {
        m_before = set;
        if (cores > 0 && CPU_COUNT(&set) > cores) {
            const cpu_set_t narrow = LastCores(set, cores);
            if (sched_setaffinity(0, sizeof narrow, &narrow) == 0) {
                m_narrowed = true;
                set = narrow;
            }
        }
    }
    m_cores = CPU_COUNT(&set);
    const double end = Now() + seconds;
    for (int i = 0; i < m_cores; ++i) {
        const pid_t pid = fork();
        if (pid == 0)
            SpinUntil(end);
        if (pid > 0)
            m_pids.push_back(pid);
    }
}

E2E_BusyLoops::~E2E_BusyLoops()
{
    for (pid_t pid : m_pids)
        kill(pid, SIGKILL);
    for (pid_t pid : m_pids)
        waitpid(pid, nullptr, 0);
    if (m_narrowed)
        sched_setaffinity(0, sizeof m_before, &m_before);
}
