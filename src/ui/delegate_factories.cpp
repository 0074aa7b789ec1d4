/*
 * Picks the behaviour and look of a widget from its layout "subclass" word. Each factory checks
 * the view's class, compares the word ignoring case and stores new delegates, already pointing
 * back at the widget, in the widget's shared pointers. Unknown words differ: button, switch and
 * slider fall back to a default, while option group, 2D slider and resizer are left as they were.
 */
#include "ui/delegate_factories.h"

#include <memory>

#include "base/text.h"
#include "ui/button_delegates.h"
#include "ui/option_group_delegates.h"
#include "ui/resizer_delegates.h"
#include "ui/slider_delegates.h"
#include "ui/switch_delegates.h"

namespace {

// A new delegate of class D pointing back at widget.
template <typename D, typename W>
std::shared_ptr<D> MakeDelegate(W* widget)
{
    auto d = std::make_shared<D>();
    // A plain pointer: the widget owns the delegate, and a shared pointer back would form a cycle
    // that keeps both alive.
    d->widget = widget;
    return d;
}

// The view as W when its record chain holds W's, else null.
template <typename W>
W* AsWidget(UI_View* view)
{
    // static_cast checks nothing at run time, so the class record must agree first. A view of
    // another class becomes null, and the factories then do nothing.
    return IsKindOf<W>(view) ? static_cast<W*>(view) : nullptr;
}

bool Is(const std::string& subclass, const char* word)
{
    return EqualsNoCaseASCII(subclass, word);
}

} // namespace

void MakeButtonDelegates(UI_View* view, const std::string& subclass)
{
    UI_Button* b = AsWidget<UI_Button>(view);
    if (!b)
        return;
    b->controlDelegate = MakeDelegate<UI_ButtonControlDelegate_Cmd>(b);
    if (Is(subclass, "image"))
        b->renderDelegate = MakeDelegate<UI_ButtonRenderDelegate_Image>(b);
    else
        b->renderDelegate = MakeDelegate<UI_ButtonRenderDelegate_Text>(b);
}

void MakeSwitchDelegates(UI_View* view, const std::string& subclass)
{
    UI_Switch* s = AsWidget<UI_Switch>(view);
    if (!s)
        return;
    if (Is(subclass, "panel"))
        s->controlDelegate = MakeDelegate<UI_SwitchControlDelegate_Panel>(s);
    else
        s->controlDelegate = MakeDelegate<UI_SwitchControlDelegate_Cmd>(s);
    s->renderDelegate = MakeDelegate<UI_SwitchRenderDelegate_Text>(s);
}

void MakeOptionGroupDelegates(UI_View* view, const std::string& subclass)
{
    UI_OptionGroup* g = AsWidget<UI_OptionGroup>(view);
    if (g && Is(subclass, "tab"))
        g->controlDelegate = MakeDelegate<UI_OptionGroupControlDelegate_View>(g);
}

void MakeSliderDelegates(UI_View* view, const std::string& subclass)
{
    UI_Slider* s = AsWidget<UI_Slider>(view);
    if (!s)
        return;
    if (Is(subclass, "nil")) {
        // "nil" leaves no look at all, unlike an unknown or empty word, which falls to the bar
        // below.
        s->renderDelegate.reset();
    } else if (Is(subclass, "blk")) {
        s->renderDelegate = MakeDelegate<UI_SliderRenderDelegate_Block>(s);
        // Set in this branch alone; the other words leave the border as it was.
        s->border = 2;
    } else if (Is(subclass, "col")) {
        s->renderDelegate = MakeDelegate<UI_SliderRenderDelegate_BG>(s);
    } else {
        s->renderDelegate = MakeDelegate<UI_SliderRenderDelegate_Bar>(s);
    }
}

void MakeSlider2DDelegates(UI_View* view, const std::string& subclass)
{
    UI_Slider2D* s = AsWidget<UI_Slider2D>(view);
    if (s && Is(subclass, "col"))
        s->renderDelegate = MakeDelegate<UI_Slider2DRenderDelegate_BG>(s);
}

void MakeResizerDelegates(UI_View* view, const std::string& subclass)
{
    UI_Resizer* r = AsWidget<UI_Resizer>(view);
    if (!r)
        return;
    // Shared by the four branches below. A new word must set both control and hint, since the code
    // after the chain uses them without a null test.
    std::shared_ptr<UI_ResizerControlDelegate> control;
    const char* hint = nullptr;
    if (Is(subclass, "int")) {
        control = MakeDelegate<UI_ResizerControlDelegate_IntTextField>(r);
        hint = "*Drag to Modify Value";
    } else if (Is(subclass, "float")) {
        control = MakeDelegate<UI_ResizerControlDelegate_FloatTextField>(r);
        hint = "*Drag to Modify Value : Small Step [SHIFT]";
    } else if (Is(subclass, "color")) {
        control = MakeDelegate<UI_ResizerControlDelegate_ColorField>(r);
        hint = "*Drag to Modify Value : Small Step [SHIFT]";
    } else if (Is(subclass, "image")) {
        control = MakeDelegate<UI_ResizerControlDelegate_ImageSize>(r);
        hint = "*Drag to Resize Image";
    } else {
        return;
    }
    // The default hint; the layout's own "hint" comes later and wins.
    r->SetAttributes(LRV_Dict{{"hint", hint}});
    // Installed after the hint was applied, so the new delegates are not handed that one-word map.
    r->controlDelegate = control;
    r->renderDelegate = MakeDelegate<UI_ResizerRenderDelegate_Value>(r);
}
