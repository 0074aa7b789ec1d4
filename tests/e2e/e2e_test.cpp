#include "e2e_run.h"

#include "base/image.h"
#include "base/png.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> CaseNames()
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(QD_E2E_CASES_DIR))
        if (e.path().extension() == ".txt")
            names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The cases that run a second time without extended attributes (their
// directive "also-without-xattr").
std::vector<std::string> CaseNamesWithoutXattr()
{
    std::vector<std::string> names;
    for (const std::string& name : CaseNames()) {
        E2E_Script script;
        if (!script.Load(std::string(QD_E2E_CASES_DIR) + "/" + name + ".txt"))
            continue;
        for (const E2E_Directive& d : script.directives)
            if (d.word == "also-without-xattr") {
                names.push_back(name);
                break;
            }
    }
    return names;
}

std::string TestName(const testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
}

class E2ECase : public testing::TestWithParam<std::string> {};
class E2ECaseWithoutXattr : public testing::TestWithParam<std::string> {};

// Every file of tests/e2e/cases: the driver runs its steps, the directives
// "expect" say what must come out.
TEST_P(E2ECase, Runs)
{
    const std::string file = std::string(QD_E2E_CASES_DIR) + "/" + GetParam() + ".txt";
    E2E_Script script;
    ASSERT_TRUE(script.Load(file));
    const E2E_Outcome outcome = RunE2ECase(GetParam(), file);
    CheckE2EExpectations(script, outcome);
    if (HasFailure())
        std::cout << "---- output of " << GetParam() << " ----\n" << outcome.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, E2ECase, testing::ValuesIn(CaseNames()), TestName);

// The same case with the program's cache and model folders on a file system
// that refuses extended attributes: what it must show is the same.
TEST_P(E2ECaseWithoutXattr, Runs)
{
    const std::string file = std::string(QD_E2E_CASES_DIR) + "/" + GetParam() + ".txt";
    E2E_Script script;
    ASSERT_TRUE(script.Load(file));
    const E2E_Outcome outcome = RunE2ECase(GetParam() + "-without-xattr", file, E2E_FileSystem::WithoutXattr);
    CheckE2EExpectations(script, outcome);
    if (HasFailure())
        std::cout << "---- output of " << GetParam() << " without extended attributes ----\n" << outcome.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, E2ECaseWithoutXattr, testing::ValuesIn(CaseNamesWithoutXattr()), TestName);

} // namespace
