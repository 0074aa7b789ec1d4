#pragma once

// One shape node in the scene renderer's draw lists: its world transform
// with the model centred (a signed permutation, each entry -1, 0 or 1, and a
// translation, in cells), the open group's child it belongs to (-1 outside
// the open group), its number among all shape nodes in depth-first order,
// and the next instance of the same model (-1 at the end). A scene of a
// million models holds a million of them each frame: the rotation takes a
// byte an entry.

#include <cstdint>

struct QD_SceneInstance {
    int translation[3];
    int childIndex;
    int flatIndex;
    int next;
    int8_t rotation[9];
};
