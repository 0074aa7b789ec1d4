#pragma once

// Whole files for tests: read and written in one call, and file names in the
// test temporary folder.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

// The file's bytes as a std::string or a byte vector; empty when it does not open.
template <typename Bytes = std::string>
Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Creates or replaces the file with the bytes of a std::string or a byte vector.
template <typename Bytes>
void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A path in the test temporary folder named after the running test.
inline std::string TestTempPath(const std::string& prefix, const std::string& name)
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + prefix + info->test_suite_name() + "_" + info->name() + "_" + name;
}
