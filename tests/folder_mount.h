#pragma once

// A folder (of an end-to-end case's program folder, or of a unit test's) on
// a file system of its own, mounted inside a mount namespace of the test's
// own (the rest of the system never sees it) with what the folder held
// copied onto it. Only root may mount; elsewhere Ok() is false. Kinds:
//   Ext4   an ext4 image (a file beside the program folder) through a loop
//          device; Remount() mounts it again from another loop device, so
//          the device number changes and every inode stays, as when a disk
//          is mounted again
//   Full   a small tmpfs filled to its last byte: not one more byte fits
//   Ramfs  a ramfs: no extended attributes, no room reserved ahead
//          (fallocate refused) and no figures of free space
//   Unanswering
//          a FUSE mount whose server never answers, put over the folder
//          (what it held is hidden, not copied): every look into it (a
//          lookup, a stat, an open) waits until the mount ends, as on a
//          share whose server is gone. The mount ends with this object,
//          which ends the waits first (their calls fail)

#include <string>

enum class E2E_MountKind { Ext4, Full, Ramfs, Unanswering };

// Enters a mount namespace of the test process's own (once); false where it
// may not.
bool EnterOwnMountNamespace();

class E2E_FolderMount {
public:
    // image: the file of an ext4 image (made anew; Ext4 only).
    E2E_FolderMount(E2E_MountKind kind, std::string folder, std::string image);
    ~E2E_FolderMount();
    E2E_FolderMount(const E2E_FolderMount&) = delete;
    E2E_FolderMount& operator=(const E2E_FolderMount&) = delete;

    bool Ok() const { return m_ok; }
    // What went wrong, for the test's failure.
    const std::string& Error() const { return m_error; }
    const std::string& Folder() const { return m_folder; }
    // Ext4: unmounted and mounted again from another loop device; false when
    // it did not work.
    bool Remount();

private:
    bool Fail(const std::string& what);
    void MountUnanswering();
    // A loop device for the image (a free one, never the one mounted now),
    // which lets go of the image once unmounted and no longer open; it stays
    // open (m_loop) until mounted. Empty when none.
    std::string AttachImage();
    // Mounts the device attached last and lets go of it.
    bool MountAttached(const std::string& device);

    E2E_MountKind m_kind;
    std::string m_folder, m_image;
    bool m_ok = false;
    int m_loop = -1;
    int m_fuse = -1; // Unanswering: the server's end, never read
    std::string m_error;
};
