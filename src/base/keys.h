#pragma once

// Key codes and modifier bits shared by the window layer, the hotkey tables and
// every input handler. A key code is the index of the key's name in OS_KeyNames.

enum OS_KeyCode : int {
    OS_KEY_NONE = 0,
    OS_KEY_CTRL = 1,
    OS_KEY_ALT = 2,
    OS_KEY_SHIFT = 3,
    OS_KEY_CMD = 4,
    OS_KEY_CAPS = 5,
    OS_KEY_TAB = 6,
    OS_KEY_A = 7, OS_KEY_B, OS_KEY_C, OS_KEY_D, OS_KEY_E, OS_KEY_F, OS_KEY_G, OS_KEY_H, OS_KEY_I,
    OS_KEY_J, OS_KEY_K, OS_KEY_L, OS_KEY_M, OS_KEY_N, OS_KEY_O, OS_KEY_P, OS_KEY_Q, OS_KEY_R,
    OS_KEY_S, OS_KEY_T, OS_KEY_U, OS_KEY_V, OS_KEY_W, OS_KEY_X, OS_KEY_Y, OS_KEY_Z, // Z = 32
    OS_KEY_0 = 33, OS_KEY_1, OS_KEY_2, OS_KEY_3, OS_KEY_4, OS_KEY_5, OS_KEY_6, OS_KEY_7, OS_KEY_8,
    OS_KEY_9, // 42
    OS_KEY_NUMPAD0 = 43, OS_KEY_NUMPAD1, OS_KEY_NUMPAD2, OS_KEY_NUMPAD3, OS_KEY_NUMPAD4,
    OS_KEY_NUMPAD5, OS_KEY_NUMPAD6, OS_KEY_NUMPAD7, OS_KEY_NUMPAD8, OS_KEY_NUMPAD9, // 52
    OS_KEY_MULTIPLY = 53,
    OS_KEY_ADD = 54,
    OS_KEY_SEPARATOR = 55,
    OS_KEY_SUBTRACT = 56,
    OS_KEY_DECIMAL = 57,
    OS_KEY_DIVIDE = 58,
    OS_KEY_F1 = 59, OS_KEY_F2, OS_KEY_F3, OS_KEY_F4, OS_KEY_F5, OS_KEY_F6, OS_KEY_F7, OS_KEY_F8,
    OS_KEY_F9, OS_KEY_F10, OS_KEY_F11, OS_KEY_F12, // 70
    OS_KEY_ESC = 71,
    OS_KEY_ENTER = 72,
    OS_KEY_SPACE = 73,
    OS_KEY_BACK = 74,
    OS_KEY_DELETE = 75,
    OS_KEY_MINUS = 76,
    OS_KEY_PLUS = 77,
    OS_KEY_COMMA = 78,
    OS_KEY_PERIOD = 79,
    OS_KEY_TILDE = 80,
    OS_KEY_LEFT = 81,
    OS_KEY_RIGHT = 82,
    OS_KEY_DOWN = 83,
    OS_KEY_UP = 84,
    OS_KEY_PAGEDOWN = 85,
    OS_KEY_PAGEUP = 86,
    OS_KEY_HOME = 87,
    OS_KEY_END = 88,
    OS_KEY_COUNT = 89
};

// Modifier bits: each is 1 << the modifier key's code.
enum OS_KeyModifiers : int {
    OS_MOD_CTRL = 1 << OS_KEY_CTRL,   // 0x2
    OS_MOD_ALT = 1 << OS_KEY_ALT,     // 0x4
    OS_MOD_SHIFT = 1 << OS_KEY_SHIFT, // 0x8
    OS_MOD_CMD = 1 << OS_KEY_CMD,     // 0x10
    OS_MOD_CAPS = 1 << OS_KEY_CAPS    // 0x20
};

// The key names indexed by key code; index 0 is the empty name (no key).
extern const char* const OS_KeyNames[OS_KEY_COUNT];

// Index of the first key name equal to text ignoring ASCII case, -1 when none.
int FindKeyName(const char* text);
