#pragma once

// A file that cannot be renamed, replaced or removed while the object lives,
// for tests of what must hold when such a move fails: the file is
// bind-mounted onto itself (a mount point is busy, also for root) inside a
// mount namespace of the test's own (the rest of the system never sees it).
// Only root may mount; without it the file stays as it is and Ok() is false.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

class PinnedFile {
public:
    explicit PinnedFile(std::string path) : m_path(std::move(path))
    {
        m_ok = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount(m_path.c_str(), m_path.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~PinnedFile()
    {
        if (m_ok)
            umount(m_path.c_str());
    }
    PinnedFile(const PinnedFile&) = delete;
    PinnedFile& operator=(const PinnedFile&) = delete;

    bool Ok() const { return m_ok; }

private:
    std::string m_path;
    bool m_ok = false;
};
