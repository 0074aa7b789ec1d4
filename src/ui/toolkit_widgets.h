#pragma once

// Registers every widget word of the toolkit with a layout loader, each with
// its factory and, where the widget takes delegates, its delegate factory:
// "layer", "group", "hbox", "vbox", "opBox", "label", "hint", "sp", "button",
// "switch", "slider", "slider2d", "resizer", "option". The application adds
// its own words to the same loader.

class UI_Loader;

void UI_RegisterToolkitWidgets(UI_Loader& loader);
