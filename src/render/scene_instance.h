#pragma once

// One shape node in the scene renderer's draw lists: its world transform
// with the model centred (a signed permutation and a translation, in cells),
// the open group's child it belongs to (-1 outside the open group), its
// number among all shape nodes in depth-first order, and the next instance
// of the same model (-1 at the end).

struct QD_SceneInstance {
    int rotation[9];
    int translation[3];
    int childIndex;
    int flatIndex;
    int next;
};
