#pragma once

// A file-system path as a value: UTF-8 text with "/" or the backslash as
// separators. Used where a path travels between modules as data (dropped
// files in the clipboard store, for example).

#include <compare>
#include <string>
#include <utility>

class FilePath {
public:
    FilePath() = default;
    explicit FilePath(std::string utf8) : m_utf8(std::move(utf8)) {}
    explicit FilePath(const char* utf8) : m_utf8(utf8 ? utf8 : "") {}

    const std::string& Str() const { return m_utf8; }
    const char* CStr() const { return m_utf8.c_str(); }
    bool IsEmpty() const { return m_utf8.empty(); }

    friend bool operator==(const FilePath&, const FilePath&) = default;
    friend std::strong_ordering operator<=>(const FilePath&, const FilePath&) = default;

private:
    std::string m_utf8;
};
