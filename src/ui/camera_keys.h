#pragma once

// The keys that move the camera of the 3D views while they are held: ten key
// codes (0 = unbound, never matched), filled once at start-up from the
// "camera-control" section of "hotkey.txt". Only the bare key code is kept, so
// a camera key acts whatever modifier keys are held with it.

enum UI_CameraKey : int {
    UI_CAMERA_LEFT = 0,
    UI_CAMERA_RIGHT = 1,
    UI_CAMERA_DOWN = 2,
    UI_CAMERA_UP = 3,
    UI_CAMERA_BACKWARD = 4,
    UI_CAMERA_FORWARD = 5,
    UI_CAMERA_ZOOM = 6,
    UI_CAMERA_SPAN = 7,
    UI_CAMERA_ROTATE = 8,
    UI_CAMERA_FOCUS = 9,
    UI_CAMERA_KEY_COUNT = 10
};

extern int UI_CameraKeyTable[UI_CAMERA_KEY_COUNT];
