#pragma once

// Key bindings from "hotkey.txt": five sections (camera-control, global,
// model-editor, world-editor, renderer) into the environment's five hotkey
// tables, and the held camera keys taken from camera-control, whose entries
// bind the action words left, right, down, up, backward, forward, zoom, span,
// rotate and focus.

#include "ui/camera_keys.h"

#include <string>

class QD_Env;
class LRV_HotkeyTable;

constexpr int kCameraKeyCount = UI_CAMERA_KEY_COUNT;

// The camera-control table's key code (modifier and repeat bits dropped) for
// each action, indexed Left 0, Right 1, Down 2, Up 3, Backward 4, Forward 5,
// Zoom 6, Span 7, Rotate 8, Focus 9. An action that no entry names keeps its
// value; of several entries naming one action the one with the highest key
// wins, so the result never depends on the table's storage order.
void ReadCameraKeys(const LRV_HotkeyTable& cameraControl, int keys[kCameraKeyCount]);

// The sections of a "hotkey.txt" text into the five tables (in the order of
// QD_HotkeyMap) and the camera keys.
void LoadHotkeyText(LRV_HotkeyTable tables[5], const char* text, int cameraKeys[kCameraKeyCount]);

// Reads the file into env's tables and keys. A file that cannot be read
// changes nothing; a missing section leaves its table empty.
void LoadHotkeys(QD_Env& env, const std::string& path, int cameraKeys[kCameraKeyCount]);
// The start-up form: the configuration folder's "hotkey.txt" into env's
// tables and UI_CameraKeyTable.
void LoadHotkeys(QD_Env& env);

// The console line bound to a key press: the global table first, then the
// table of the current context (renderer while pt_mode is set, else
// model-editor while model_mode is set, else world-editor). Empty when none.
const std::string& FindHotkeyLine(const QD_Env& env, int keyCode, int modifiers, bool repeat);
