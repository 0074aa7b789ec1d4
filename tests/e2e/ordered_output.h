#pragma once

// Checks of an end-to-end run's standard output that depend on order: each
// expected text must match a line after the line that matched the text
// before it. A line matches when it equals the text or ends with "] " and
// the text (a log line with its time prefix).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

inline bool OutputLineMatches(const std::string& line, const std::string& text)
{
    const std::string tail = "] " + text;
    return line == text ||
           (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0);
}

inline void ExpectLinesInOrder(const std::string& output, const std::vector<std::string>& expected)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    size_t at = 0;
    for (const std::string& text : expected) {
        while (at < lines.size() && !OutputLineMatches(lines[at], text))
            ++at;
        if (at == lines.size()) {
            ADD_FAILURE() << "no line \"" << text << "\" in order";
            return;
        }
        ++at;
    }
}
