#pragma once

// The sub-words of console commands ("pal mac", "pal_sel all") compare in
// lower case.

#include <string>

// A-Z to a-z.
std::string LowerWord(std::string word);
