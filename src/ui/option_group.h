#pragma once

// The option group (layout word "opBox"): a group that keeps at most one of
// its options selected. Options anywhere below it (inside boxes too, but not
// inside another masked view such as a nested group) are collected when the
// child holding them is added. Its "value" is the selected option's
// "select_id" and can be bound to a setting; "value" and "index" (0-based,
// winning over "value") select programmatically, running no commands.
//
// A selection by the user (an option's press) runs, in order: the deselect
// commands of the options that were selected, the option's own select
// command, then the group's "onSelect" + " " + select_id; it publishes
// "value". With a toggling option a second press deselects it and clears
// "value". The group is masked: searches by name do not look inside it.

#include <memory>
#include <vector>

#include "ui/group.h"
#include "ui/option.h"

class UI_OptionGroupControlDelegate;

// A group that collects the views of one class below it, in collection order.
template <typename T>
class UI_ItemGroup : public UI_Group {
public:
    // Adds the child, then collects the child and its descendants of class T.
    void AddChild(const std::shared_ptr<UI_View>& child) override
    {
        const std::shared_ptr<UI_View> keep = child;
        UI_Group::AddChild(keep);
        if (keep && keep->parent == this)
            UI_View::CollectDescendantsOfClass<T>(keep.get(), options);
    }

    std::vector<T*> options; // not owned; they live in the subtree
    T* selected = nullptr;
};

class UI_OptionGroup : public UI_ItemGroup<UI_Option> {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_Group
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    UI_OptionGroup();
    ~UI_OptionGroup() override;

    void SetAttributes(const LRV_Dict& attributes) override;
    // Selection events from the options; everything else as for any view.
    void OnEvent(UI_Event* event) override;
    // "value" and "index" again from the stored attributes (a binding may have
    // pushed a value by now).
    void OnInit() override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;
    // Forgets options that leave with the child.
    void RemoveChild(UI_View* child) override;

    // The first option whose "select_id" equals id (bytes), or none.
    void SelectById(const std::string& id);
    // Programmatic selection (no commands): every other option is deselected.
    void SetSelection(UI_Option* option);
    // The user's selection: deselect commands, select command, "onSelect".
    void OnOptionSelected(UI_Option* option);

    std::shared_ptr<UI_OptionGroupControlDelegate> controlDelegate;

private:
    void ApplySelection(const LRV_Dict& map);
    void OnOptionUnselected();
};
