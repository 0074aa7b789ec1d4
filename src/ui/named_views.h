#pragma once

// Attributes such as "view" and "toggle" name other views as a list of words.
// Each word is looked up (any class) from the root of the window the asking
// view lives in; words that name nothing are skipped, and without a window
// nothing is found.

#include <functional>
#include <string>

class UI_View;

void UI_ForEachNamedView(UI_View* from, const std::string& names, const std::function<void(UI_View*)>& action);
