#pragma once

// Registers the layout words of the toolkit's editing widgets with a loader:
// "textField", "image", "palette", "fileList", "colpick", "rgbBox".

class UI_Loader;

void UI_RegisterEditingWidgets(UI_Loader& loader);
