/*
 * Shows the views of one editor mode and hides those of the other. The overload taking the
 * environment supplies the root and the mode, and the other does the work: the tool rows first,
 * then for each side its two tab bars and the panels their options name. A view or bar that is not
 * found is passed over.
 */
#include "editor/mode_panels.h"

#include "base/dict.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "ui/named_views.h"
#include "ui/option_group.h"
#include "ui/window.h"

#include <set>

namespace {

struct ModePair {
    const char* world;
    const char* model;
};

const ModePair kTabBars[] = {{"left_otab", "left_mtab"}, {"right_otab", "right_mtab"}};
const ModePair kToolRows[] = {{"top_oedit", "top_medit"}};

void SetShown(UI_View* v, bool shown)
{
    // The two flags being equal means the view is in the wrong state, so a view that is already
    // right gets no attribute change.
    if (v && v->hidden == shown)
        v->SetAttributes(LRV_Dict{{"hidden", shown ? "0" : "1"}});
}

// The views an option's "view" attribute names.
std::vector<UI_View*> NamedViews(UI_View* from, UI_Option* option)
{
    std::vector<UI_View*> views;
    if (option)
        UI_ForEachNamedView(from, GetDictValue(option->attributes, "view"),
                            [&](UI_View* v) { views.push_back(v); });
    return views;
}

UI_OptionGroup* AsTabBar(UI_View* v)
{
    // A view of another kind under a bar's name is still shown or hidden, but counts as having no
    // options.
    return v && IsKindOf<UI_OptionGroup>(v) ? static_cast<UI_OptionGroup*>(v) : nullptr;
}

} // namespace

void ApplyModePanels(UI_View* root, bool modelMode)
{
    if (!root)
        return;
    for (const ModePair& row : kToolRows) {
        SetShown(UI_View::FindView(root, row.world, &UI_View::classInfo), !modelMode);
        SetShown(UI_View::FindView(root, row.model, &UI_View::classInfo), modelMode);
    }
    for (const ModePair& side : kTabBars) {
        UI_View* currentBar = UI_View::FindView(root, modelMode ? side.model : side.world, &UI_View::classInfo);
        UI_View* otherBar = UI_View::FindView(root, modelMode ? side.world : side.model, &UI_View::classInfo);
        SetShown(currentBar, true);
        SetShown(otherBar, false);
        UI_OptionGroup* current = AsTabBar(currentBar);
        UI_OptionGroup* other = AsTabBar(otherBar);
        // A bar without a selection shows its first tab (selected without
        // running commands).
        if (current && !current->selected && !current->options.empty())
            current->SetSelection(current->options.front());
        const std::vector<UI_View*> chosen = NamedViews(current, current ? current->selected : nullptr);
        // Panels are judged by membership in this set, not by the bar that names them. A panel
        // named by the selected tab and also by a tab of the other mode's bar therefore stays
        // shown when that bar is walked second.
        const std::set<UI_View*> keep(chosen.begin(), chosen.end());
        for (UI_OptionGroup* bar : {current, other}) {
            if (!bar)
                continue;
            for (UI_Option* option : bar->options)
                for (UI_View* v : NamedViews(bar, option))
                    SetShown(v, keep.count(v) != 0);
        }
    }
}

void ApplyModePanels(QD_Env& env)
{
    if (env.m_window)
        ApplyModePanels(env.m_window->GetRoot(), g_editorGlobals.m_modelMode != 0);
}
