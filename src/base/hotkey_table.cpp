/*
 * Turns a document section into packed keys and looks console lines up by the same packing. Load
 * replaces the whole map, so a reference returned by Find must not be kept across a Load.
 */
#include "base/hotkey_table.h"

#include "base/tree_document.h"

const std::string& LRV_HotkeyTable::Find(int code, int modifiers, bool repeat) const
{
    // Static, so that a miss can return a reference that outlives the call.
    static const std::string empty;
    auto it = bindings.find(MakeKey(code, modifiers, repeat));
    if (it == bindings.end() && !repeat)
        it = bindings.find(MakeKey(code, modifiers, true));
    return it == bindings.end() ? empty : it->second;
}

void LRV_HotkeyTable::Load(const LRV_TreeNode& section)
{
    bindings.clear();
    for (LRV_TreeNode entry : section) {
        // A single value has no key description.
        if (entry.IsValue())
            continue;
        LRV_TreeNode lineNode = entry.FirstElement();
        LRV_TreeNode keys = lineNode.Next();

        int code = 0;
        int modifiers = 0;
        bool repeat = false;
        for (LRV_TreeNode key : keys) {
            std::string name = key.GetText();
            int index = FindKeyName(name.c_str());
            // The key index itself is the bit position of the modifier.
            if (index >= OS_KEY_CTRL && index <= OS_KEY_SHIFT)
                modifiers |= 1 << index;
            else if (name == "repeat")
                repeat = true;
            else if (index > 0)
                code = index;
        }

        std::string line = lineNode.GetText();
        // When two entries pack to the same key, the later line replaces the earlier one.
        if (code > 0 && !line.empty())
            bindings[MakeKey(code, modifiers, repeat)] = std::move(line);
    }
}
