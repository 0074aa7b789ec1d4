#pragma once

// Maps console keywords (lower-cased) to command factories with a category
// that restricts where a keyword may be used. The console command table
// registers categories 1 and 2.

#include "base/command.h"

#include <memory>
#include <string>
#include <unordered_map>

class LRV_CommandRegistry {
public:
    using Factory = LRV_Command* (*)();

    struct Entry {
        Factory factory;
        int category;
    };

    std::unordered_map<std::string, Entry> entries; // keyed by the lower-cased keyword

    // Stores {factory, category} under the lower-cased name; registering a
    // name twice warns and the later registration wins.
    void Register(std::string name, Factory factory, int category);
    // A new command for the name, or empty when it is unknown or when category
    // is not 0 and differs from the entry's.
    std::shared_ptr<LRV_Command> Create(std::string name, int category) const;
};
