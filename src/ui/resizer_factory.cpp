#include "ui/delegate_factories.h"

// The value delegates of the resizer are built with the text field they
// edit; until then no word installs anything.
void MakeResizerDelegates(UI_View* view, const std::string& subclass)
{
    (void)view;
    (void)subclass;
}
