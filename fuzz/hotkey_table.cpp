// "hotkey.txt" is a user-editable file: loading any section of any document
// must keep only well-formed bindings.

#include "base/hotkey_table.h"
#include "base/tree_document.h"

#include <cstdint>
#include <string>

// Each child of the document root is loaded into one shared table, whose bindings are all checked
// after every load.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    LRV_TreeDoc doc;
    if (!doc.Parse(text.c_str()))
        return 0;
    LRV_HotkeyTable table;
    for (LRV_TreeNode entry : doc.Root()) {
        table.Load(entry.FirstElement().Next());
        for (const auto& [key, line] : table.bindings) {
            int code = int(key & 0xFFFF);
            // Key 0x020041 splits into code 0x41 and modifier bits 2 and passes; 0x010041 traps,
            // because bit 0 lies outside 0xE.
            if (code <= 0 || code >= OS_KEY_COUNT || line.empty() || (key >> 16 & 0xFF & ~0xE) != 0)
                __builtin_trap();
            if (table.Find(code, int(key >> 16 & 0xFF), (key >> 24) != 0) != line)
                __builtin_trap();
        }
    }
    return 0;
}
