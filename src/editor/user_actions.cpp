/*
 * Turns console lines and key codes into the words shown to the user. KnownActionName searches the
 * table, and ActionName and KeyAction each add their own fallback for a line it lacks.
 * ActionWithKey goes the other way, from a line to the key bound to it in the global hotkeys.
 */
#include "editor/user_actions.h"

#include "base/hotkey_table.h"
#include "base/keys.h"
#include "base/text.h"
#include "editor/env.h"

#include <cstring>

namespace {

// The actions of the lines that the keys and buttons run, by the whole line
// first, then by its keyword.
const struct {
    const char* line;
    const char* action;
} kActions[] = {
    {"cmd undo", "Undo"},
    {"cmd redo", "Redo"},
    {"task photo", "Photo"},
    {"task spin", "Turntable"},
    {"task anim", "Animation"},
    {"task stop", "Stop rendering"},
    {"new", "New"},
    {"open", "Open"},
    {"save", "Save"},
    {"saveas", "Save As"},
    {"recover", "Recover"},
    {"i", "Import"},
    {"i_model", "Import model"},
    {"o", "Export"},
    {"snap", "Snapshot"},
    {"o_pal", "Export palette"},
    {"i_pal", "Import palette"},
    {"o_comp", "Export settings"},
    {"i_comp", "Import settings"},
    {"i_patt", "Import patterns"},
    {"olevel -2", "Edit"},
    {"ibl", "Light"},
    {"denoise", "Denoise"},
    {"sel_all", "Select all"},
    {"osel_all", "Select all"},
    {"sel_none", "Select none"},
    {"osel_none", "Select none"},
    {"sel_inv", "Invert the selection"},
    {"osel_inv", "Invert the selection"},
    {"copy", "Copy"},
    {"ocopy", "Copy"},
    {"cut", "Cut"},
    {"ocut", "Cut"},
    {"paste", "Paste"},
    {"opaste", "Paste"},
    {"zero", "Clear"},
    {"odel", "Delete"},
    {"full", "Fill"},
    {"ogroup", "Group"},
    {"oungroup", "Ungroup"},
    {"onew", "New model"},
};

// The match is exact and case-sensitive; null tells the caller to try something else.
const char* Lookup(const std::string& text)
{
    for (const auto& a : kActions)
        if (text == a.line)
            return a.action;
    return nullptr;
}

} // namespace

std::string KnownActionName(const std::string& line)
{
    std::string trimmed = line;
    TrimString(&trimmed);
    // The whole line goes first because some entries include an argument: "olevel -2" is "Edit",
    // while "olevel -1" finds nothing even by keyword. "ibl sky.hdr" fails as a whole and is found
    // as "ibl".
    const char* action = Lookup(trimmed);
    if (!action)
        action = Lookup(trimmed.substr(0, trimmed.find_first_of(" \t")));
    return action ? action : std::string();
}

std::string ActionName(const std::string& line)
{
    const std::string known = KnownActionName(line);
    if (!known.empty())
        return known;
    std::string trimmed = line;
    TrimString(&trimmed);
    return "\"" + trimmed + "\"";
}

std::string KeyText(uint32_t key)
{
    const int code = int(key & 0xFFFFu);
    // The mask drops the repeat bits from 24 up, so a repeating key reads the same as a plain one.
    const int modifiers = int((key >> 16) & 0xFFu);
    std::string text;
    if (modifiers & OS_MOD_CTRL)
        text += "Ctrl+";
    if (modifiers & OS_MOD_ALT)
        text += "Alt+";
    if (modifiers & OS_MOD_SHIFT)
        text += "Shift+";
    // Key names as the keyboard shows them: "F6", "Enter", "Plus".
    std::string name = code > 0 && code < OS_KEY_COUNT ? OS_KeyNames[code] : "";
    // The first letter keeps its case and the rest is lowered, so "ENTER" becomes "Enter". A code
    // outside the name table leaves the name empty, and only the modifiers are returned.
    for (size_t i = 1; i < name.size(); ++i)
        if (!(name[0] == 'F' && name[i] >= '0' && name[i] <= '9'))
            name[i] = LowerASCII(name[i]);
    return text + name;
}

std::string KeyAction(const std::string& line, uint32_t key)
{
    const std::string action = KnownActionName(line);
    return action.empty() ? KeyText(key) : action + " (" + KeyText(key) + ")";
}

std::string ActionWithKey(const QD_Env& env, const std::string& line)
{
    uint32_t found = 0;
    // Taking the lowest key makes the answer independent of the order of the bindings. Modifiers
    // lie above the code, so a bare key wins: code 5 is 5, but code 3 with modifier bit 1 is
    // 65539. Zero means none found yet.
    for (const auto& [key, bound] : env.m_hotkeys[kHotkeysGlobal].bindings)
        if (bound == line && (found == 0 || key < found))
            found = key;
    const std::string action = ActionName(line);
    return found == 0 ? action : action + " (" + KeyText(found) + ")";
}
