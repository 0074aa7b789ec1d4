/*
 * Bounds the memory spent on faults: once kept is full, Add only counts.
 */
#include "base/fault_list.h"

#include "base/text.h"

#include <utility>

bool LRV_FaultList::Add(std::string text)
{
    if (kept.size() < kKept) {
        kept.push_back(std::move(text));
        return true;
    }
    ++more;
    return false;
}

void LRV_FaultList::Clear()
{
    kept.clear();
    more = 0;
}

std::string LRV_FaultList::Summary() const
{
    if (kept.empty())
        return std::string();
    std::string text = kept.front();
    // With 16 kept and 4 counted, Count() is 20 and the suffix says 19 more.
    if (Count() > 1)
        text += FormatString(" (and %zu more)", Count() - 1);
    return text;
}
