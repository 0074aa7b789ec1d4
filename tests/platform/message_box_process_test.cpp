// A message box that SDL shows in a process of its own ends with the program
// that asked: a program killed while its box waits for the user leaves no box
// on the screen.

#include "platform/answer_source.h"
#include "platform/sdl_video.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The processes whose parent is parent, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    if (!proc)
        return out;
    while (const dirent* e = readdir(proc)) {
        const pid_t pid = pid_t(std::atoi(e->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "<pid> (<name>) <state> <ppid> ...": the name may hold blanks.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == parent)
            out.push_back(pid);
    }
    closedir(proc);
    return out;
}

// Whether the child (of this process) has ended within about the seconds
// given, reaping it then; a liveness bound, not a measure of speed.
bool EndsWithin(pid_t pid, int seconds)
{
    for (int i = 0; i < seconds * 100; ++i) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD && kill(pid, 0) != 0))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Shows a notice as the editor does, and waits for its user to answer it.
void AskNoticeOfItsUser()
{
    OS_InteractiveAnswers answers;
    OS_Question q;
    q.kind = OS_Question::Notice;
    q.caption = "Box";
    q.text = "Waits for its user.";
    answers.Ask(q);
}

} // namespace

TEST(MessageBoxProcess, EndsWithTheProgram)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    // Orphans of this test's children become this test's: the box's process
    // is then seen to end (or not) after its program is killed.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        AskNoticeOfItsUser();
        _exit(0);
    }
    // The box: the program's child, as SDL makes it on X11.
    pid_t box = -1;
    for (int i = 0; i < 6000 && box < 0; ++i) {
        const std::vector<pid_t> children = ChildrenOf(program);
        if (!children.empty())
            box = children.front();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(program, SIGKILL);
    int status = 0;
    waitpid(program, &status, 0);
    if (box < 0)
        GTEST_SKIP() << "the message box shows in the program's own process here";
    const bool ended = EndsWithin(box, 60);
    if (!ended) {
        kill(box, SIGKILL);
        waitpid(box, &status, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
    EXPECT_TRUE(ended) << "the box's process " << box << " outlived its program";
}

// A request to end (SIGTERM) that comes while a box waits for its user ends
// the box and reaches the program's own handler, as at any other time: SDL's
// posts the quit event, on which the run loop ends the program. Here the
// program is a start-up as the editor's: SDL's video up (its handlers of the
// requests installed), a notice shown before any window; it ends with status
// 0 when the quit event came after the box closed, 3 when none did.
TEST(MessageBoxProcess, RequestToEndClosesTheBox)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
    // The program says when its video is up: a request before that would
    // meet no handler but the default action.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        close(ready[0]);
        if (!OS_InitVideo())
            _exit(4);
        const char up = 1;
        if (write(ready[1], &up, 1) != 1)
            _exit(5);
        close(ready[1]);
        AskNoticeOfItsUser();
        SDL_PumpEvents();
        SDL_Event e;
        _exit(SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) == 1 ? 0 : 3);
    }
    close(ready[1]);
    char up = 0;
    const bool videoUp = read(ready[0], &up, 1) == 1;
    close(ready[0]);
    // The box: the program's child from then on (a fork of the program, or
    // the zenity SDL starts where it is installed).
    pid_t box = -1;
    for (int i = 0; i < 6000 && box < 0 && videoUp; ++i) {
        const std::vector<pid_t> children = ChildrenOf(program);
        if (!children.empty())
            box = children.front();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (box < 0) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
        prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
        GTEST_SKIP() << "the message box shows in the program's own process here";
    }
    kill(program, SIGTERM);
    int status = -1;
    bool ended = false;
    for (int i = 0; i < 6000 && !ended; ++i) {
        ended = waitpid(program, &status, WNOHANG) == program;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        kill(program, SIGKILL);
        waitpid(program, &status, 0);
    }
    const bool boxEnded = EndsWithin(box, 60);
    if (!boxEnded) {
        kill(box, SIGKILL);
        waitpid(box, nullptr, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
    ASSERT_TRUE(ended) << "the program still waited for its box 60 s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << ": no quit event after the box (3), or no video (4)";
    EXPECT_TRUE(boxEnded) << "the box's process " << box << " outlived the request to end";
}
