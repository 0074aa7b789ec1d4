#include "pin_runtime_libraries.h"
