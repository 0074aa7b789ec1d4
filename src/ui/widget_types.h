#pragma once

// The toolkit's layout words and the widget classes the loader makes for
// them, in the order the editor's table lists them: "layer", "group", "hbox",
// "vbox", "rgbBox", "opBox", "label", "hint", "sp", "button", "switch",
// "slider", "slider2d", "resizer", "option", "fileList", "textField",
// "colpick", "image", "palette". Each widget registers its word here as it
// joins the toolkit; a word not registered yet makes the loader report the
// entry and skip it.

class UI_Loader;

void UI_RegisterWidgetTypes(UI_Loader& loader);
