#pragma once

// What the user did to run a console line, in the words of the window: the
// action a line stands for ("Export" for "o", "Save As" for "saveas") and the
// key bound to it ("Ctrl+E"). The notices of a line the user did not type (a
// key pressed, a button clicked) name that action, not the console keyword,
// and a notice that points the user to another action names it with its key.

#include <cstdint>
#include <string>

class QD_Env;

// The action a console line stands for: the name of the line (or of its
// keyword) in the table of actions; empty when the table has none.
std::string KnownActionName(const std::string& line);
// The same, else the line itself in quotes.
std::string ActionName(const std::string& line);
// A key of the hotkey tables (code | modifiers << 16 | repeat << 24) in
// words: "Ctrl+Shift+S", "F6", "Enter".
std::string KeyText(uint32_t key);
// What the user did who pressed a key bound to a line: its action with the
// key, "Export (Ctrl+E)", or the key alone ("Tab") for a line the table of
// actions does not name.
std::string KeyAction(const std::string& line, uint32_t key);
// The action of a line with the key that runs it: "Import (Ctrl+I)" (the
// global key bound to exactly that line, the lowest when there are several),
// or the action alone when no key is.
std::string ActionWithKey(const QD_Env& env, const std::string& line);
