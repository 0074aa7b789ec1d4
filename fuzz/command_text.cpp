// Console lines come from the command bar, widgets, hotkey files and names
// spliced into lines: the splitter must cope with any bytes.

#include "base/command_text.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string line(reinterpret_cast<const char*>(data), size); // stops at an inner NUL
    std::vector<std::pair<std::string, std::string>> pairs;
    int category = ParseCommandText(&pairs, line.c_str(), "/");
    if (category != 0 && category != 2)
        __builtin_trap();
    for (const auto& [keyword, args] : pairs) {
        // A piece that is no command: its text, trimmed, for the refusal.
        if (keyword.empty() && args.empty())
            __builtin_trap();
        if (!keyword.empty() && std::isdigit(static_cast<unsigned char>(keyword[0])))
            __builtin_trap();
        for (char c : keyword)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                __builtin_trap();
        if (!args.empty() && (static_cast<unsigned char>(args.front()) <= 0x20 ||
                              static_cast<unsigned char>(args.back()) <= 0x20))
            __builtin_trap();
    }
    return 0;
}
