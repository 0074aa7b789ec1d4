#pragma once

// The keys that move the camera of every 3D view while held: one bare key
// code (a key code of keys.h, without modifier or repeat bits) per action,
// 0 for none. The editor fills the table once at start-up from the
// "camera-control" section of its hotkey file, whose entries name the
// actions "left", "right", "down", "up", "backward", "forward", "zoom",
// "span", "rotate", "focus". A camera key works with no modifier held: the
// 3D view releases every held key when a modifier is down.

class LRV_HotkeyTable;

enum UI_CameraKey : int {
    UI_CAMERA_KEY_LEFT = 0,
    UI_CAMERA_KEY_RIGHT = 1,
    UI_CAMERA_KEY_DOWN = 2,
    UI_CAMERA_KEY_UP = 3,
    UI_CAMERA_KEY_BACKWARD = 4,
    UI_CAMERA_KEY_FORWARD = 5,
    UI_CAMERA_KEY_ZOOM = 6,
    UI_CAMERA_KEY_SPAN = 7,
    UI_CAMERA_KEY_ROTATE = 8,
    UI_CAMERA_KEY_FOCUS = 9,
    UI_CAMERA_KEY_COUNT = 10
};

class UI_CameraKeyTable {
public:
    static UI_CameraKeyTable& Get();

    // Every entry back to 0.
    void Clear();
    // For each action named by some binding of the table, the bare key code
    // of that binding (the lowest when several keys name one action); actions
    // that no binding names keep their entry.
    void Fill(const LRV_HotkeyTable& cameraControl);

    // The action words in table order.
    static const char* const kActionWords[UI_CAMERA_KEY_COUNT];

    int codes[UI_CAMERA_KEY_COUNT] = {};
};
