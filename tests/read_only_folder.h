#pragma once

// A folder that refuses new entries while the object lives, for tests of saves
// that must fail cleanly. Without root its permission bits do it; root ignores
// those, so then the folder is bind-mounted read-only inside a mount
// namespace of the test's own (the rest of the system never sees it).

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string dir) : m_dir(std::move(dir))
    {
        if (geteuid() != 0) {
            m_ok = chmod(m_dir.c_str(), 0555) == 0;
            return;
        }
        m_mounted = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    mount(m_dir.c_str(), m_dir.c_str(), nullptr, MS_BIND, nullptr) == 0;
        m_ok = m_mounted &&
               mount(nullptr, m_dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (geteuid() != 0)
            chmod(m_dir.c_str(), 0755);
        else if (m_mounted)
            umount(m_dir.c_str());
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when the folder could not be made read-only (the test skips).
    bool Ok() const { return m_ok; }

private:
    std::string m_dir;
    bool m_ok = false;
    bool m_mounted = false;
};
