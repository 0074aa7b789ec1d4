#pragma once

// Views of the main window found by name, and setting one attribute of such a
// view as the console's "set ui/<view>.<attribute> <value>" does: the root
// itself when its name is the given one (or the name is empty), else the first
// view of that name below it (a masked root is not searched).

#include <string>

class QD_Env;
class UI_View;
struct LRV_ClassInfo;

// The first view of the main window's tree, root first, named so (any name
// when empty) whose class is record's or derives from it; null without a
// main window, root or such a view.
UI_View* FindWindowView(const QD_Env& env, const std::string& name, const LRV_ClassInfo* record);

template <typename T>
T* FindWindowViewOf(const QD_Env& env, const std::string& name)
{
    return static_cast<T*>(FindWindowView(env, name, &T::classInfo));
}

// False without a main window or root, or when no view has that name.
bool SetViewAttribute(QD_Env& env, const std::string& view, const std::string& attribute,
                      const std::string& value);
