// The program starts once, however it is launched, and leaves the user's
// environment as it found it: for itself (the driver prints it, as main
// starts the program) and for every program it starts (a file dialog's
// program that says what it was given, tests/e2e/plugins/env_picker.c).

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What a run prints of the two variables, and what its file dialog saw.
std::string Expectations(const std::string& policy, const std::string& tunables)
{
    return "expect exit 0\n"
           "expect line e2e: getenv OMP_WAIT_POLICY " +
           policy + "\nexpect line e2e: getenv GLIBC_TUNABLES " + tunables +
           "\nexpect output \": env-picker: OMP_WAIT_POLICY " + policy +
           "\nexpect output \": env-picker: GLIBC_TUNABLES " + tunables + "\n";
}

// Started by the dynamic loader (as some launchers and bundlers do), with a
// file named: it finds its program folder (the loader's is not it), opens
// the file and runs; before, it ran the loader again with its own arguments
// and never started.
TEST(StartOnceE2E, ThroughTheDynamicLoader)
{
    const std::string text = std::string("launch loader\nunset OMP_WAIT_POLICY\nunset GLIBC_TUNABLES\n") +
                             "answer picker " + QD_E2E_PLUGINS_DIR + "/env-picker\n" +
                             "setup fixture three scene.vox\nargs scene.vox\n"
                             "getenv OMP_WAIT_POLICY\ngetenv GLIBC_TUNABLES\nrun saveas\n"
                             "expect output e2e: first frame after\nexpect no-output [Error]\n" +
                             Expectations("(unset)", "(unset)");
    RunE2ECaseText("start_through_loader", text);
}

// Started by the dynamic loader from a program folder whose name holds a
// line break: the process's map of its files writes that as "\012", and the
// loader is no help (it is the process's own executable). The program finds
// its own folder as it is named, so its settings, shaders and palettes, and
// runs as from any other folder.
TEST(StartOnceE2E, ThroughTheDynamicLoaderFromAFolderWithALineBreak)
{
    RunE2ECaseText("start_through_loader_from\na_folder",
                   "launch loader\nsetup fixture three scene.vox\nargs scene.vox\ndump\n"
                   "expect output e2e: first frame after\nexpect no-output [Error]\nexpect no-output [Warn]\n"
                   "expect line modified: 0\nexpect exit 0\n");
}

// Started directly: neither variable is set for the user; what the user set
// is kept and handed on as it is.
TEST(StartOnceE2E, TheUsersEnvironmentReachesEveryProgramItStarts)
{
    struct Case {
        const char* name;
        const char* setup; // env and unset directives
        const char* policy;
        const char* tunables;
    } cases[] = {
        {"start_unset", "unset OMP_WAIT_POLICY\nunset GLIBC_TUNABLES\n", "(unset)", "(unset)"},
        {"start_users_own", "env OMP_WAIT_POLICY=ACTIVE\nenv GLIBC_TUNABLES=glibc.malloc.arena_max=2\n", "ACTIVE",
         "glibc.malloc.arena_max=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunE2ECaseText(c.name, std::string(c.setup) + "answer picker " + QD_E2E_PLUGINS_DIR + "/env-picker\n" +
                                   "getenv OMP_WAIT_POLICY\ngetenv GLIBC_TUNABLES\nrun o_pal\n" +
                                   Expectations(c.policy, c.tunables));
    }
}

// The threads of the voxel passes sleep as soon as a pass ends, told from
// inside the program on the OpenMP runtime every build links (LLVM's; GCC's
// runtime spins after every pass and cannot be told): a scene of many models
// runs a pass per model. A policy the user set is the runtime's to keep.
TEST(StartOnceE2E, ThePassThreadsSleepBetweenPassesUnlessTheUserSaysOtherwise)
{
    struct Case {
        const char* name;
        const char* setup; // env and unset directives
        const char* blocktime;
    } cases[] = {
        {"pass_waits_unset", "unset OMP_WAIT_POLICY\nunset KMP_BLOCKTIME\n", "0"},
        {"pass_waits_users_policy", "env OMP_WAIT_POLICY=ACTIVE\nunset KMP_BLOCKTIME\n", "2147483647"},
        {"pass_waits_users_blocktime", "unset OMP_WAIT_POLICY\nenv KMP_BLOCKTIME=30\n", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunE2ECaseText(c.name, std::string(c.setup) + "setup fixture grid8 scene.vox\nargs scene.vox\nopenmp\n"
                                                      "expect exit 0\nexpect line e2e: openmp libomp.so.5 blocktime " +
                                   c.blocktime + "\n");
    }
}

} // namespace
