#pragma once

// The faults met in reading one file: the first kKept in full, in the order
// they were met, and the number of the others. However many faults a damaged
// or hostile file holds, what is kept of them stays this small and each one
// costs the same to add.

#include <cstddef>
#include <string>
#include <vector>

struct LRV_FaultList {
    static constexpr size_t kKept = 16;

    std::vector<std::string> kept; // the first faults met, one line each
    size_t more = 0;               // the faults met after those

    bool Empty() const { return kept.empty(); }
    size_t Count() const { return kept.size() + more; }
    // Keeps the text while fewer than kKept are kept (true), else counts it.
    bool Add(std::string text);
    void Clear();
    // The first fault and, when there are others, "(and <n> more)".
    std::string Summary() const;
};
