#include "ui/editing_widgets.h"

#include "ui/loader.h"
#include "ui/text_field.h"

void UI_RegisterEditingWidgets(UI_Loader& loader)
{
    loader.RegisterWidgetType("textField", UI_WidgetType{UI_CreateObject<UI_TextField>, {}});
}
