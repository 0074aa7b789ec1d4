#pragma once

// System calls that fail on one thread, as on a file system or kernel that
// refuses them: a seccomp filter on a thread of the test's own (it ends with
// the thread), for tests of what must hold when such a call fails.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#if defined(__x86_64__)
inline constexpr uint32_t kFilterAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr uint32_t kFilterAuditArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr uint32_t kFilterAuditArch = 0; // no filter: the tests that need one skip
#endif

// A seccomp program under which each of the system calls fails with error.
inline std::vector<sock_filter> FailingCallsFilter(const std::vector<long>& calls, int error)
{
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kFilterAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    // One test per call: a match jumps over the remaining tests and the
    // allowing return to the failing one.
    const size_t n = calls.size();
    size_t i = 0;
    for (long nr : calls) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(nr), uint8_t(n - i), 0));
        ++i;
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (uint32_t(error) & SECCOMP_RET_DATA)));
    return filter;
}

// Sets the filter on the calling thread, or with every thread, on all the
// process's threads (and those it starts later); false where none can be set.
inline bool SetFailingCallsFilter(std::vector<sock_filter> filter, bool everyThread)
{
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return kFilterAuditArch != 0 && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, everyThread ? SECCOMP_FILTER_FLAG_TSYNC : 0, &program) == 0;
}

// Runs work on a thread of its own on which each of the system calls fails
// with error. False, without running work, where no filter can be set.
template <typename Work>
bool WithSystemCallsFailing(const std::vector<long>& calls, int error, Work work)
{
    bool set = false;
    std::thread thread([&] {
        set = SetFailingCallsFilter(FailingCallsFilter(calls, error), false);
        if (set)
            work();
    });
    thread.join();
    return set;
}

template <typename Work>
bool WithSystemCallFailing(long nr, int error, Work work)
{
    return WithSystemCallsFailing({nr}, error, work);
}

// The calls on extended attributes.
inline std::vector<long> ExtendedAttributeCalls()
{
    return {SYS_setxattr,  SYS_lsetxattr,  SYS_fsetxattr,  SYS_getxattr,    SYS_lgetxattr,    SYS_fgetxattr,
            SYS_listxattr, SYS_llistxattr, SYS_flistxattr, SYS_removexattr, SYS_lremovexattr, SYS_fremovexattr};
}

// Work on a thread of its own where every call on extended attributes fails
// as a file system without them answers (ENOTSUP).
template <typename Work>
bool WithoutExtendedAttributes(Work work)
{
    return WithSystemCallsFailing(ExtendedAttributeCalls(), ENOTSUP, work);
}

// The same for the whole process from now on (all its threads).
inline bool RefuseExtendedAttributes()
{
    return SetFailingCallsFilter(FailingCallsFilter(ExtendedAttributeCalls(), ENOTSUP), true);
}
