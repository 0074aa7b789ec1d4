#include "editor/app_event.h"

#include <functional>
#include <vector>

namespace {

std::vector<std::function<void(int, int)>>& Listeners()
{
    static std::vector<std::function<void(int, int)>> list;
    return list;
}

} // namespace

void QD_AddEventListener(std::function<void(int, int)> listener)
{
    Listeners().push_back(std::move(listener));
}

void QD_ClearEventListeners()
{
    Listeners().clear();
}

void QD_BroadcastEvent(int kind, int arg)
{
    // By index: a listener may broadcast again.
    std::vector<std::function<void(int, int)>>& list = Listeners();
    for (size_t i = 0; i < list.size(); ++i)
        list[i](kind, arg);
}
