#pragma once

// Maps a key code with modifier keys and an auto-repeat flag to a console
// line. A key packs code | modifiers << 16 | repeat << 24 (see keys.h for the
// codes and modifier bits). Filled from one section of "hotkey.txt", whose
// entries are the console line first and the keys second:
//
//   global : {
//       'sel_all' : ( CTRL A )
//       'undo'    : ( CTRL Z repeat )
//       'render'  : F5
//   }

#include "base/keys.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class LRV_TreeNode;

class LRV_HotkeyTable {
public:
    std::unordered_map<uint32_t, std::string> bindings;

    static uint32_t MakeKey(int code, int modifiers, bool repeat)
    {
        return (static_cast<uint32_t>(code) & 0xFFFFu) | (static_cast<uint32_t>(modifiers) & 0xFFu) << 16 |
               (repeat ? 1u : 0u) << 24;
    }

    // The bound console line, or an empty string. A key pressed for the first
    // time (repeat false) also finds a binding marked "repeat".
    const std::string& Find(int code, int modifiers, bool repeat) const;

    // Replaces the bindings with those of a tree-document section. CTRL, ALT
    // and SHIFT are modifiers, the lower-case word "repeat" marks a binding
    // that also fires on auto-repeat, any other key name is the key (the last
    // one wins). Entries without a known key or with an empty line are skipped.
    void Load(const LRV_TreeNode& section);
};
