#include "platform/message_box_process.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The boxes being shown, and the process that shows them, noted before each
// fork: a child forked while a box is being shown is that box's process. (A
// fork takes no arguments: the count and the pid are the process's own.)
struct BoxForks {
    std::atomic<int> showing{0};
    std::atomic<pid_t> parent{0};
};

BoxForks& TheBoxForks()
{
    static BoxForks forks;
    return forks;
}

// The first request to end (its signal) since the program's handlers were
// watched, 0 while none has come; the pipe its handler wakes a box's watch
// through; and the handlers it hands each request on to. Only a signal
// handler's kind of state is fit for a signal handler.
volatile sig_atomic_t g_endRequest = 0;
int g_wake[2] = {-1, -1};
struct sigaction g_programTerm {};
struct sigaction g_programInterrupt {};
std::atomic<bool> g_watching{false};

void OnEndRequest(int sig)
{
    const int saved = errno;
    g_endRequest = sig;
    const char c = 1;
    // A full pipe has woken the watch already.
    [[maybe_unused]] const ssize_t n = write(g_wake[1], &c, 1);
    const struct sigaction& program = sig == SIGTERM ? g_programTerm : g_programInterrupt;
    if (program.sa_handler == SIG_DFL) {
        // The default action ends the process (a box's process with it).
        std::signal(sig, SIG_DFL);
        raise(sig);
    } else if (program.sa_handler != SIG_IGN) {
        program.sa_handler(sig);
    }
    errno = saved;
}

void BeforeFork()
{
    TheBoxForks().parent = getpid();
}

// In the child, which may call only what is safe after a fork: a box's
// process ends with its program, and on a request to end as the default
// action has it (the program's own handlers do not speak for it). A program
// killed before the child has set its signal would leave it waiting all the
// same, hence the check of the parent; a request to end that came before the
// fork ends the box before it shows.
void InForkedChild()
{
    BoxForks& forks = TheBoxForks();
    if (forks.showing.load() == 0)
        return;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    if (g_endRequest != 0 || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != forks.parent.load())
        _exit(1);
}

pid_t ThisThread()
{
    return pid_t(syscall(SYS_gettid));
}

// The live children of a thread of this process (the processes it forked).
std::vector<pid_t> ChildrenOfThread(pid_t thread)
{
    std::vector<pid_t> out;
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/children");
    for (long pid = 0; in >> pid;)
        if (pid > 0)
            out.push_back(pid_t(pid));
    return out;
}

// Until done is readable (the box is gone): once a request to end has come,
// the processes the box's thread forked since the box was asked for (the
// box) are ended, again every few milliseconds, so that one forked in the
// very moment of the request is ended too.
void WatchForEndRequest(pid_t boxThread, int done, std::vector<pid_t> before)
{
    pollfd fds[2] = {{g_wake[0], POLLIN, 0}, {done, POLLIN, 0}};
    for (;;) {
        const int n = poll(fds, 2, g_endRequest != 0 ? 20 : -1);
        if (n < 0 && errno != EINTR)
            return;
        if (n > 0 && fds[1].revents != 0)
            return;
        if (n > 0 && (fds[0].revents & POLLIN)) {
            char drain[16];
            while (read(g_wake[0], drain, sizeof drain) > 0) {
            }
        }
        if (g_endRequest == 0)
            continue;
        for (pid_t child : ChildrenOfThread(boxThread))
            if (std::find(before.begin(), before.end(), child) == before.end())
                kill(child, SIGKILL);
    }
}

} // namespace

void OS_WatchRequestsToEnd()
{
    static const bool wakeReady = pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) == 0;
    if (!wakeReady || g_watching.exchange(true))
        return;
    struct sigaction ours {};
    ours.sa_handler = OnEndRequest;
    sigemptyset(&ours.sa_mask);
    struct sigaction program {};
    // A request the program ignores stays ignored.
    if (sigaction(SIGTERM, nullptr, &program) == 0 && program.sa_handler != SIG_IGN &&
        !(program.sa_flags & SA_SIGINFO)) {
        g_programTerm = program;
        sigaction(SIGTERM, &ours, nullptr);
    }
    if (sigaction(SIGINT, nullptr, &program) == 0 && program.sa_handler != SIG_IGN &&
        !(program.sa_flags & SA_SIGINFO)) {
        g_programInterrupt = program;
        sigaction(SIGINT, &ours, nullptr);
    }
}

void OS_StopWatchingRequestsToEnd()
{
    if (!g_watching.exchange(false))
        return;
    // Each handler is given back where it is still ours (a handler may have
    // put itself back in place of ours when it ran).
    struct sigaction now {};
    if (sigaction(SIGTERM, nullptr, &now) == 0 && now.sa_handler == OnEndRequest)
        sigaction(SIGTERM, &g_programTerm, nullptr);
    if (sigaction(SIGINT, nullptr, &now) == 0 && now.sa_handler == OnEndRequest)
        sigaction(SIGINT, &g_programInterrupt, nullptr);
}

int OS_ShowMessageBoxProcess(const SDL_MessageBoxData* data, int* hit, bool* ended)
{
    static const bool forksWatched = pthread_atfork(BeforeFork, nullptr, InForkedChild) == 0;
    *ended = false;
    *hit = -1;
    if (g_endRequest != 0) {
        *ended = true;
        return -1;
    }
    BoxForks& forks = TheBoxForks();
    if (forksWatched)
        ++forks.showing;
    int done[2] = {-1, -1};
    const bool watching = forksWatched && g_watching.load() && pipe2(done, O_CLOEXEC) == 0;
    std::thread watch;
    if (watching) {
        const pid_t self = ThisThread();
        watch = std::thread(WatchForEndRequest, self, done[0], ChildrenOfThread(self));
    }
    const int shown = SDL_ShowMessageBox(data, hit);
    if (watching) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = write(done[1], &c, 1);
        watch.join();
        close(done[0]);
        close(done[1]);
    }
    if (forksWatched)
        --forks.showing;
    if (g_endRequest != 0) {
        *ended = true;
        *hit = -1;
        return -1;
    }
    return shown;
}
