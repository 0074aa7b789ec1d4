/*
 * The one definition of the flag, 0 until a drag sets it.
 */
#include "editor/node_drag.h"

int g_nodeDragActive = 0;
