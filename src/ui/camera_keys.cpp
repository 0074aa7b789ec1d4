/*
 * Defines the shared camera key table, with all entries starting unbound.
 */
#include "ui/camera_keys.h"

int UI_CameraKeyTable[UI_CAMERA_KEY_COUNT] = {};
