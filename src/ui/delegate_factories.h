#pragma once

// The delegate factories of the widgets that take delegates. The layout
// loader calls the factory of a widget's type word with its "subclass" word
// (empty when absent) right after creating it and before applying its
// attributes. Each factory does nothing unless the view is of its widget
// class; words compare ignoring ASCII case; an unknown word installs the
// default. A new delegate replaces (and so releases) the old one.
//
// "button": "image" -> command + image look; else command + text look.
// "switch": "panel" -> panel control + text look; else command + text look.
// "opBox":  "tab" -> view control; else nothing.
// "slider": "nil" -> no look; "blk" -> blocks (border 2); "col" -> gradient;
//           else bar.
// "slider2d": "col" -> gradient; else nothing.
// "resizer": "int", "float", "color", "image" -> value delegate + value look;
//           else nothing.

#include <string>

class UI_View;

void MakeButtonDelegates(UI_View* view, const std::string& subclass);
void MakeSwitchDelegates(UI_View* view, const std::string& subclass);
void MakeOptionGroupDelegates(UI_View* view, const std::string& subclass);
void MakeSliderDelegates(UI_View* view, const std::string& subclass);
void MakeSlider2DDelegates(UI_View* view, const std::string& subclass);
// "int", "float", "color", "image": the value delegate of that kind and the
// value look (resizer_delegates.h), after the default "hint" of the word; any
// other word installs nothing, leaving a resizer that never drags and draws
// nothing.
void MakeResizerDelegates(UI_View* view, const std::string& subclass);
