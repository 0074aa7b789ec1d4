/*
 * Holds the name of each key code and turns a name back into its code. The table's positions are
 * the codes themselves, so its order must follow OS_KeyCode.
 */
#include "base/keys.h"

#include "base/text.h"

// "A" stands at 7 and "ESC" at 71; inserting a name shifts the later ones.
const char* const OS_KeyNames[OS_KEY_COUNT] = {
    "", "CTRL", "ALT", "SHIFT", "CMD", "CAPS", "TAB",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "NUMPAD0", "NUMPAD1", "NUMPAD2", "NUMPAD3", "NUMPAD4",
    "NUMPAD5", "NUMPAD6", "NUMPAD7", "NUMPAD8", "NUMPAD9",
    "MULTIPLY", "ADD", "SEPARATOR", "SUBTRACT", "DECIMAL", "DIVIDE",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "ESC", "ENTER", "SPACE", "BACK", "DELETE", "MINUS", "PLUS", "COMMA", "PERIOD", "TILDE",
    "LEFT", "RIGHT", "DOWN", "UP", "PAGEDOWN", "PAGEUP", "HOME", "END",
};

int FindKeyName(const char* text)
{
    if (!text)
        return -1;
    for (int i = 0; i < OS_KEY_COUNT; ++i)
        if (EqualsNoCaseASCII(OS_KeyNames[i], text))
            return i;
    return -1;
}
