#pragma once

// Runs the end-to-end driver on one case: a fresh copy of the staged program
// folder under the build tree (the driver hard-linked into it, so that the
// program folder is the copy), the case's setup directives applied, the
// driver started there with the case's environment, its standard output and
// exit status kept.

#include "script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct E2E_Outcome {
    int status = -1;    // the driver's exit status; -1 when it did not exit
    std::string output; // standard output and standard error
    std::string folder; // the program folder of the run, ending in "/"
    // The file systems the case put folders on ("setup ext4", "setup full"):
    // mounted while the outcome lives, so that its files can be read.
    std::shared_ptr<const void> mounts;
};

// The file system the program's cache and model folders ("cache", "vox")
// are on: that of the build tree, or one that refuses extended attributes
// (a ramfs mounted in a mount namespace of the test's own where the test may
// mount; else every attribute call of the runs fails with ENOTSUP).
enum class E2E_FileSystem { Ordinary, WithoutXattr };

// name names the run's folder; caseFile is the case's path.
E2E_Outcome RunE2ECase(const std::string& name, const std::string& caseFile,
                       E2E_FileSystem fileSystem = E2E_FileSystem::Ordinary);

// An empty folder of the given name under the test temporary folder, for a
// test's own case files and fixtures; what a former run left there is removed.
std::filesystem::path FreshTestDir(const std::string& name);

// Checks every "expect" directive of the script against the outcome (as
// GoogleTest failures naming the case file's line).
void CheckE2EExpectations(const E2E_Script& script, const E2E_Outcome& outcome);

// Whether two picture files (PNG, or JPEG for ".jpg") have the same size,
// layout and pixels; the failure says how they differ.
testing::AssertionResult SamePixels(const std::string& a, const std::string& b);

// The case file loaded (a failure if it cannot be), run under the name, and
// its expectations checked; the outcome for further checks.
E2E_Outcome RunCheckedE2ECase(const std::string& name, const std::string& caseFile);

// A case given as text: written to the runs folder as <name>.txt, run, its
// expectations checked; the case and its output are printed when any failed.
// Returns the outcome for further checks.
E2E_Outcome RunE2ECaseText(const std::string& name, const std::string& text);

// Standard output of a shell command line (the tests' own paths only), and
// its wait status in status when given (-1 when it could not be started).
std::string ShellOutput(const std::string& command, int* status = nullptr);

// The rest of every output line that starts with the prefix, in order.
std::vector<std::string> LinesAfter(const std::string& output, const std::string& prefix);

// The numbers of one line of the state dumps ("undo", "redo"), in order.
std::vector<int> DumpCounts(const std::string& output, const std::string& key);

// The accumulation's samples of every "e2e: samples" line, in order.
std::vector<int> SampleCounts(const std::string& output);
