#pragma once

// What an option group's selection does. Select and Deselect serve
// programmatic selection, OnOptionSelected and OnOptionDeselected the user's.
// UI_OptionGroupControlDelegate_View (tab bars) shows the views named in the
// selected option's "view" attribute and hides those of a deselected option,
// the same for both kinds of selection; a hidden bar shows none.

#include "ui/delegate.h"
#include "ui/option_group.h"

class UI_OptionGroupControlDelegate : public UI_Delegate<UI_OptionGroup> {
public:
    // Each does nothing here; option may be null for Select.
    virtual void Select(UI_Option* option) { (void)option; }
    virtual void Deselect(UI_Option* option) { (void)option; }
    virtual void OnOptionSelected(UI_Option* option) { (void)option; }
    virtual void OnOptionDeselected(UI_Option* option) { (void)option; }
};

class UI_OptionGroupControlDelegate_View : public UI_OptionGroupControlDelegate {
public:
    void Select(UI_Option* option) override;
    void Deselect(UI_Option* option) override;
    void OnOptionSelected(UI_Option* option) override { Select(option); }
    void OnOptionDeselected(UI_Option* option) override { Deselect(option); }
};
