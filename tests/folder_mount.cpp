/*
 * Puts a file system of a chosen kind over a test's folder: a ramfs, a full tmpfs, an ext4 image
 * on a loop device, or a FUSE mount that never answers. The constructor first enters a private
 * mount namespace, which needs root; except for FUSE it then moves the folder's content aside,
 * mounts and copies the content back. The outcome is kept in m_ok and m_error instead of being
 * thrown. An ext4 folder can later be mounted again from a second loop device. The destructor
 * closes the descriptors, detaches the mount and removes the image.
 */
#include "folder_mount.h"

#include "run_program.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The image's size and the full tmpfs's.
constexpr const char* kImageSize = "24M";
constexpr const char* kFullSize = "size=64k";

// Moves what the folder holds aside and makes it an empty folder again; the
// staged copy's path.
std::string SetAside(const std::string& folder, std::error_code& ec)
{
    // A sibling of the folder, so the rename normally stays within one file system and moves the
    // content without copying it.
    const std::string staged = folder + ".staged";
    // A copy left by an earlier run has to go, since a rename onto a folder that is not empty
    // fails.
    fs::remove_all(staged, ec);
    fs::create_directories(folder, ec);
    fs::rename(folder, staged, ec);
    fs::create_directory(folder, ec);
    return staged;
}

} // namespace

// Works once per process and remembers success; after a failure the next call tries again. Making
// every mount private, recursively, keeps the mounts made here from spreading to the namespace the
// process came from.
bool EnterOwnMountNamespace()
{
    static bool entered = false;
    if (!entered)
        entered = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                  mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

E2E_FolderMount::E2E_FolderMount(E2E_MountKind kind, std::string folder, std::string image)
    : m_kind(kind), m_folder(std::move(folder)), m_image(std::move(image))
{
    if (!EnterOwnMountNamespace()) {
        Fail("no mount namespace of the test's own (not root)");
        return;
    }
    std::error_code ec;
    // This kind sets nothing aside: a copy onto a file system that never answers would hang, so
    // the folder's content is just covered.
    if (kind == E2E_MountKind::Unanswering) {
        MountUnanswering();
        return;
    }
    const std::string staged = SetAside(m_folder, ec);
    if (ec) {
        Fail("cannot set the folder aside: " + ec.message());
        return;
    }
    if (kind == E2E_MountKind::Ramfs) {
        if (mount("ramfs", m_folder.c_str(), "ramfs", 0, "mode=0755") != 0) {
            Fail(std::string("cannot mount a ramfs: ") + std::strerror(errno));
            return;
        }
        fs::copy(staged, m_folder, fs::copy_options::recursive, ec);
    } else if (kind == E2E_MountKind::Full) {
        if (mount("tmpfs", m_folder.c_str(), "tmpfs", 0, kFullSize) != 0) {
            Fail(std::string("cannot mount a tmpfs: ") + std::strerror(errno));
            return;
        }
        // Copied before the filling, as there is no room afterwards.
        fs::copy(staged, m_folder, fs::copy_options::recursive, ec);
        // Filled to the last byte.
        const int fill = open((m_folder + "/fill").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(4096, 'f');
        while (fill >= 0 && write(fill, block.data(), block.size()) > 0) {
        }
        // A block of 4096 may no longer fit where a few bytes still do, so single bytes take up
        // the rest. Without a descriptor both loops are skipped.
        while (fill >= 0 && write(fill, block.data(), 1) > 0) {
        }
        if (fill >= 0)
            close(fill);
    } else {
        fs::remove(m_image, ec);
        // -F lets mkfs work on a plain file instead of a block device. When mkfs itself fails,
        // m_error is still empty and the message below ends without a detail.
        const std::string device = RunProgram({"mkfs.ext4", "-q", "-F", "-I", "256", m_image, kImageSize}) ? AttachImage()
                                                                                                    : std::string();
        if (device.empty()) {
            Fail("cannot make the ext4 image " + m_image + " or attach it" + (m_error.empty() ? "" : ": " + m_error));
            return;
        }
        // MountAttached has recorded the reason already.
        if (!MountAttached(device))
            return;
        // The image's own folder for lost files is none of the case's.
        fs::remove_all(m_folder + "/lost+found", ec);
        fs::copy(staged, m_folder, fs::copy_options::recursive, ec);
    }
    fs::remove_all(staged, ec);
    if (ec) {
        Fail("cannot copy the folder onto its file system: " + ec.message());
        return;
    }
    m_ok = true;
}

E2E_FolderMount::~E2E_FolderMount()
{
    if (m_loop >= 0)
        close(m_loop);
    // The server's end closed, the connection is aborted: whatever waits
    // on the mount fails at once, and nothing waits on the unmount.
    if (m_fuse >= 0)
        close(m_fuse);
    // A lazy unmount, so files still open in the folder don't make it fail as busy.
    if (m_ok)
        umount2(m_folder.c_str(), MNT_DETACH);
    std::error_code ec;
    if (!m_image.empty())
        fs::remove(m_image, ec);
}

// The mount call returns although nobody answers, as the kernel does not wait for the reply to its
// greeting. Later requests wait for as long as m_fuse is open, so the descriptor is kept as a
// member.
void E2E_FolderMount::MountUnanswering()
{
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    m_fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (m_fuse < 0) {
        Fail(std::string("/dev/fuse: ") + std::strerror(errno));
        return;
    }
    // Without libfuse: the device's descriptor handed to the mount, and
    // nothing ever read from it, so not even the first request (the
    // kernel's greeting) is answered.
    const std::string options = "fd=" + std::to_string(m_fuse) + ",rootmode=40000,user_id=0,group_id=0";
    if (mount("unanswering", m_folder.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        Fail(std::string("cannot mount a FUSE file system: ") + std::strerror(errno));
        close(m_fuse);
        // Marked as closed, or the destructor would close the same number again.
        m_fuse = -1;
        return;
    }
    m_ok = true;
}

// Returns false so that a bool method can record the error and leave in one statement.
bool E2E_FolderMount::Fail(const std::string& what)
{
    m_error = what;
    m_ok = false;
    return false;
}

// Gives the device's path and leaves its descriptor open in m_loop, or gives an empty string with
// m_error set. The descriptor has to stay open until the mount: with the autoclear flag the device
// drops the image when its last user closes it.
std::string E2E_FolderMount::AttachImage()
{
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        m_error = std::string("/dev/loop-control: ") + std::strerror(errno);
        return std::string();
    }
    std::string attached;
    // Another process may take the free device first: a few more tries.
    for (int attempt = 0; attempt < 16 && attached.empty(); ++attempt) {
        // This names a free device but does not reserve it, hence the retries.
        const int n = ioctl(control, LOOP_CTL_GET_FREE);
        if (n < 0)
            break;
        const std::string device = "/dev/loop" + std::to_string(n);
        struct stat st;
        // A container's /dev may lack the node, so it is made here; 7 is the major number of loop
        // devices. A failure shows in the open below.
        if (stat(device.c_str(), &st) != 0)
            mknod(device.c_str(), S_IFBLK | 0660, makedev(7, unsigned(n)));
        const int loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
        const int image = open(m_image.c_str(), O_RDWR | O_CLOEXEC);
        if (loop >= 0 && image >= 0) {
            loop_config config{};
            config.fd = uint32_t(image);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            // Sets the file and the flags in one step. Kernels without this call get the older
            // pair, LOOP_SET_FD and then LOOP_SET_STATUS64 for the flag. EBUSY means that another
            // process took the device, so the next attempt asks for a new one.
            if (ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
                attached = device;
            } else if (errno != EBUSY && ioctl(loop, LOOP_SET_FD, image) == 0) {
                loop_info64 info{};
                info.lo_flags = LO_FLAGS_AUTOCLEAR;
                ioctl(loop, LOOP_SET_STATUS64, &info);
                attached = device;
            }
        }
        // The kernel holds its own reference to the image, so this descriptor is not needed after
        // attaching.
        if (image >= 0)
            close(image);
        if (!attached.empty())
            m_loop = loop;
        else if (loop >= 0)
            close(loop);
    }
    close(control);
    if (attached.empty())
        m_error = "no free loop device";
    return attached;
}

bool E2E_FolderMount::MountAttached(const std::string& device)
{
    const bool mounted = mount(device.c_str(), m_folder.c_str(), "ext4", 0, "") == 0;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    // Mounted, the device lets go of the image when unmounted.
    if (m_loop >= 0)
        close(m_loop);
    m_loop = -1;
    return mounted || Fail("cannot mount " + device + ": " + std::strerror(error));
}

// Mounts the same image through another loop device, so the files stay the same while the device
// number that stat reports for them changes.
bool E2E_FolderMount::Remount()
{
    if (!m_ok || m_kind != E2E_MountKind::Ext4)
        return false;
    // Attached while the first device still holds the image: another one.
    const std::string device = AttachImage();
    if (device.empty())
        return Fail("no second loop device: " + m_error);
    // Not lazy, unlike in the destructor: the file system must be fully written back to the image
    // before the second device reads it. Files still open in the folder make this fail.
    if (umount(m_folder.c_str()) != 0) {
        // The folder is still mounted from the first device, so the second one is let go.
        close(m_loop);
        m_loop = -1;
        return Fail("cannot unmount " + m_folder + ": " + std::strerror(errno));
    }
    m_ok = MountAttached(device);
    return m_ok;
}
