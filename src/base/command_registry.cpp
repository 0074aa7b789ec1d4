/*
 * Stores command factories by keyword and runs them on request. Registering and creating both
 * lower-case the name first, so the two must keep folding it alike.
 */
#include "base/command_registry.h"

#include "base/log.h"
#include "base/text.h"

namespace {

void LowerCase(std::string& s)
{
    for (char& c : s)
        c = LowerASCII(c);
}

} // namespace

void LRV_CommandRegistry::Register(std::string name, Factory factory, int category)
{
    LowerCase(name);
    auto it = entries.find(name);
    if (it != entries.end()) {
        LogWarning("cmd : already registered : %s", name.c_str());
        it->second = {factory, category};
        return;
    }
    entries.emplace(std::move(name), Entry{factory, category});
}

std::shared_ptr<LRV_Command> LRV_CommandRegistry::Create(std::string name, int category) const
{
    LowerCase(name);
    auto it = entries.find(name);
    if (it == entries.end() || !it->second.factory)
        return nullptr;
    // Category 0 matches any entry; a keyword stored under 2 is refused when asked for with 1.
    if (category != 0 && category != it->second.category)
        return nullptr;
    return std::shared_ptr<LRV_Command>(it->second.factory());
}
