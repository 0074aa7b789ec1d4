// "hotkey.txt" is a user-editable file: the five tables keep well-formed
// bindings and every camera key is a key code.

#include "base/hotkey_table.h"
#include "base/keys.h"
#include "editor/env.h"
#include "editor/hotkeys.h"
#include "fuzz_support.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = QuietStdout();
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    LRV_HotkeyTable tables[kHotkeyMapCount];
    int keys[kCameraKeyCount] = {};
    LoadHotkeyText(tables, text.c_str(), keys);
    for (int k : keys)
        Check(k >= 0 && k < OS_KEY_COUNT);
    for (const LRV_HotkeyTable& t : tables)
        for (const auto& [key, line] : t.bindings)
            Check(int(key & 0xFFFF) > 0 && !line.empty());
    return 0;
}
