#include "ui/widget_types.h"

#include "ui/loader.h"

void UI_RegisterWidgetTypes(UI_Loader& loader)
{
    // One line per widget, in the order of the list above, for example
    //   loader.RegisterWidgetType("label", UI_WidgetType{UI_CreateObject<UI_Label>, {}});
    (void)loader;
}
