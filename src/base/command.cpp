/*
 * Defines the record where the parent walk of command kinds ends.
 */
#include "base/command.h"

const LRV_ClassInfo LRV_Command::classInfo = {"LRV_Command", nullptr};
