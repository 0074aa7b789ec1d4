#include "ui/camera_keys.h"

#include "base/hotkey_table.h"

const char* const UI_CameraKeyTable::kActionWords[UI_CAMERA_KEY_COUNT] = {
    "left", "right", "down", "up", "backward", "forward", "zoom", "span", "rotate", "focus"};

UI_CameraKeyTable& UI_CameraKeyTable::Get()
{
    static UI_CameraKeyTable table;
    return table;
}

void UI_CameraKeyTable::Clear()
{
    for (int& c : codes)
        c = 0;
}

void UI_CameraKeyTable::Fill(const LRV_HotkeyTable& cameraControl)
{
    for (int action = 0; action < UI_CAMERA_KEY_COUNT; ++action) {
        // The bindings sit in a hash map: take the lowest key so that the
        // choice never depends on its order.
        uint32_t best = 0;
        for (const auto& [key, text] : cameraControl.bindings)
            if (text == kActionWords[action] && (key & 0xFFFFu) != 0 && (best == 0 || key < best))
                best = key;
        if (best != 0)
            codes[action] = int(best & 0xFFFFu);
    }
}
