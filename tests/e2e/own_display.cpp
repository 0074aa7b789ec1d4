/*
 * Runs an Xvfb child for the object's lifetime: the constructor blocks until the child reports its
 * display number or the pipe closes, and the destructor ends it.
 */
#include "own_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

E2E_OwnDisplay::E2E_OwnDisplay(int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    m_pid = fork();
    if (m_pid == 0) {
        // The server writes the display number it took to the pipe
        // (-displayfd), so parallel starts never race for one number.
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached only when exec fails; exiting closes the pipe, so the parent reads no number and
        // Ok() is false.
        _exit(127);
    }
    // While the parent held this end open, the read below would never see end of file from a dead
    // server.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        return;
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (!number.empty())
        m_name = ":" + number;
}

E2E_OwnDisplay::~E2E_OwnDisplay()
{
    // The pid is -1 after a failed pipe or fork, and kill(-1) would signal every process it may.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
}
