/*
 * Binds five layout words to the widget classes they create. Each entry pairs a word with the
 * UI_CreateObject function of its class and leaves the second field at its default.
 */
#include "ui/editing_widgets.h"

#include "ui/color_button.h"
#include "ui/file_list.h"
#include "ui/image_view.h"
#include "ui/loader.h"
#include "ui/palette_grid.h"
#include "ui/text_field.h"

void UI_RegisterEditingWidgets(UI_Loader& loader)
{
    loader.RegisterWidgetType("textField", UI_WidgetType{UI_CreateObject<UI_TextField>, {}});
    loader.RegisterWidgetType("image", UI_WidgetType{UI_CreateObject<UI_ImageView>, {}});
    loader.RegisterWidgetType("palette", UI_WidgetType{UI_CreateObject<UI_Palette>, {}});
    loader.RegisterWidgetType("fileList", UI_WidgetType{UI_CreateObject<UI_FileList>, {}});
    loader.RegisterWidgetType("colpick", UI_WidgetType{UI_CreateObject<UI_ColorButton>, {}});
}
