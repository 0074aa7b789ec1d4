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

} // namespace

E2E_BusyLoops::E2E_BusyLoops(double seconds)
{
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    const double end = Now() + seconds;
    for (long i = 0; i < cores; ++i) {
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
}
