#pragma once

// g_nodeDragActive: 1 while nodes are being dropped and dragged across the
// surfaces of the scene (the object move brush's free move, a pattern's drop
// and the pattern preview's drag), 0 otherwise. While it is 1 the node
// manipulators are hidden.

extern int g_nodeDragActive;
