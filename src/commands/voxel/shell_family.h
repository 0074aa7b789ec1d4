/*
 * Declares the command family whose rows shell_family.cpp defines.
 */
#pragma once

#include "editor/console_table.h"

extern const QD_CommandFamily kShellFamilyRows;
