/*
 * Fills the loader's table from layout word to widget: every entry pairs a factory for the class
 * with a maker of delegates, or with an empty slot. Nothing is created here; the factories are
 * handed over uncalled, so registration has to come before the loader meets the words.
 */
#include "ui/widget_types.h"

#include "ui/box.h"
#include "ui/button.h"
#include "ui/color_button.h"
#include "ui/delegate_factories.h"
#include "ui/file_list.h"
#include "ui/image_view.h"
#include "ui/label.h"
#include "ui/layer.h"
#include "ui/loader.h"
#include "ui/option_group.h"
#include "ui/palette_grid.h"
#include "ui/rgb_box.h"
#include "ui/resizer.h"
#include "ui/slider.h"
#include "ui/space.h"
#include "ui/switch.h"
#include "ui/text_field.h"

void UI_RegisterWidgetTypes(UI_Loader& loader)
{
    loader.RegisterWidgetType("layer", UI_WidgetType{UI_CreateObject<UI_Layer>, {}});
    loader.RegisterWidgetType("group", UI_WidgetType{UI_CreateObject<UI_Group>, {}});
    loader.RegisterWidgetType("hbox", UI_WidgetType{UI_CreateObject<UI_HBox>, {}});
    loader.RegisterWidgetType("vbox", UI_WidgetType{UI_CreateObject<UI_VBox>, {}});
    loader.RegisterWidgetType("rgbBox", UI_WidgetType{UI_CreateObject<UI_RGBBox>, {}});
    // The entries with a delegate maker are opBox, button, switch, slider, slider2d and resizer;
    // the maker has to fit the class created beside it.
    loader.RegisterWidgetType("opBox", UI_WidgetType{UI_CreateObject<UI_OptionGroup>, MakeOptionGroupDelegates});
    loader.RegisterWidgetType("label", UI_WidgetType{UI_CreateObject<UI_Label>, {}});
    loader.RegisterWidgetType("hint", UI_WidgetType{UI_CreateObject<UI_Hint>, {}});
    loader.RegisterWidgetType("sp", UI_WidgetType{UI_CreateObject<UI_Space>, {}});
    loader.RegisterWidgetType("button", UI_WidgetType{UI_CreateObject<UI_Button>, MakeButtonDelegates});
    loader.RegisterWidgetType("switch", UI_WidgetType{UI_CreateObject<UI_Switch>, MakeSwitchDelegates});
    loader.RegisterWidgetType("slider", UI_WidgetType{UI_CreateObject<UI_Slider>, MakeSliderDelegates});
    loader.RegisterWidgetType("slider2d", UI_WidgetType{UI_CreateObject<UI_Slider2D>, MakeSlider2DDelegates});
    loader.RegisterWidgetType("resizer", UI_WidgetType{UI_CreateObject<UI_Resizer>, MakeResizerDelegates});
    loader.RegisterWidgetType("option", UI_WidgetType{UI_CreateObject<UI_Option>, {}});
    loader.RegisterWidgetType("fileList", UI_WidgetType{UI_CreateObject<UI_FileList>, {}});
    loader.RegisterWidgetType("textField", UI_WidgetType{UI_CreateObject<UI_TextField>, {}});
    // The word is what layouts use and need not resemble the class: colpick makes a
    // UI_ColorButton, sp a UI_Space. Renaming a word here breaks the layouts that use it, while
    // renaming the class does not.
    loader.RegisterWidgetType("colpick", UI_WidgetType{UI_CreateObject<UI_ColorButton>, {}});
    loader.RegisterWidgetType("image", UI_WidgetType{UI_CreateObject<UI_ImageView>, {}});
    loader.RegisterWidgetType("palette", UI_WidgetType{UI_CreateObject<UI_Palette>, {}});
}
