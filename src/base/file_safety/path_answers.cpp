#include "base/file_safety/path_answers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

namespace {

// How much of a regular file the look reads: one block, enough for a server
// to have to answer a read.
constexpr size_t kLookBytes = 64 * 1024;
// How long a killed look is waited for before it is left to end by itself
// (a wait in the kernel that not even a kill ends).
constexpr auto kReapWait = std::chrono::seconds(1);

// The look itself, in the forked process: system calls only, no allocation,
// then one byte to the parent. Never returns.
[[noreturn]] void LookAndTell(const char* path, int answer)
{
    // The parent's descriptors (locks among them) are none of the look's: a
    // look that never ends must not hold them.
    if (answer > 3)
        close_range(3, unsigned(answer - 1), 0);
    close_range(unsigned(answer + 1), UINT_MAX, 0);
    static char block[kLookBytes];
    struct stat st;
    if (stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
        const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            (void)!read(fd, block, sizeof block);
            close(fd);
        }
    }
    const char done = 1;
    (void)!write(answer, &done, 1);
    _exit(0);
}

// Reaps the look's process, waiting at most until the deadline.
void Reap(pid_t pid, std::chrono::steady_clock::time_point until)
{
    for (;;) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

bool PathAnswers(const std::string& path, double seconds)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // _Fork: no fork handlers run, none of which the look needs.
    const pid_t pid = _Fork();
    if (pid == 0) {
        close(ends[0]);
        LookAndTell(path.c_str(), ends[1]);
    }
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(seconds > 0 ? seconds : 0));
    bool answered = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{ends[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(std::max<long long>(0, left.count())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0) {
            char done = 0;
            ssize_t n;
            do {
                n = read(ends[0], &done, 1);
            } while (n < 0 && errno == EINTR);
            // No byte: the look's process ended without telling (killed).
            answered = n == 1 && done == 1;
        }
        break;
    }
    close(ends[0]);
    if (!answered)
        kill(pid, SIGKILL);
    Reap(pid, std::chrono::steady_clock::now() + kReapWait);
    return answered;
}
