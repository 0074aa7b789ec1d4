/*
 * Keeps one callback for the whole process and calls it, on the caller's thread, at each step
 * passed; with none set, a step does nothing.
 */
#include "base/file_safety/save_steps.h"

#include <utility>

namespace {

std::function<void(const char*, const std::string&)>& Watch()
{
    static std::function<void(const char*, const std::string&)> watch;
    return watch;
}

} // namespace

void SetSaveStepWatch(std::function<void(const char* step, const std::string& target)> watch)
{
    Watch() = std::move(watch);
}

void PassSaveStep(const char* step, const std::string& target)
{
    if (Watch())
        Watch()(step, target);
}
