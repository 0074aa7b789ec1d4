#pragma once

// The panels of the editor's two modes. Each side column has one tab bar per
// mode (left_otab / left_mtab, right_otab / right_mtab) and the top bar one
// row of tools per mode (top_oedit / top_medit). The panels a tab bar's
// options name ("view") are shown one at a time.
//
// ApplyModePanels sets every one of these views from the state alone (the
// mode and each tab bar's selected option), never by toggling, so the result
// does not depend on the order of earlier mode and tab changes: the bars and
// rows of the current mode shown, the other mode's hidden, and on each side
// exactly the panel of the current bar's selected tab (its first tab when
// none is selected). A freshly loaded layout gets the panel set by one call.

class QD_Env;
class UI_View;

void ApplyModePanels(UI_View* root, bool modelMode);
// The main window's tree and the current mode (model_mode); nothing without
// a window.
void ApplyModePanels(QD_Env& env);
