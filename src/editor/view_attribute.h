#pragma once

// Setting one attribute of a view of the main window found by its name, as
// the console's "set ui/<view>.<attribute> <value>" does: the root itself when
// its name is the given one (or the name is empty), else the first view of
// that name below it (a masked root is not searched).

#include <string>

class QD_Env;

// False without a main window or root, or when no view has that name.
bool SetViewAttribute(QD_Env& env, const std::string& view, const std::string& attribute,
                      const std::string& value);
