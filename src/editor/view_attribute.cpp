/*
 * Looks up a view by name in the main window's tree and sets one attribute on it; a missing
 * window, root or view ends as null or false.
 */
#include "editor/view_attribute.h"

#include "editor/env.h"
#include "ui/window.h"

UI_View* FindWindowView(const QD_Env& env, const std::string& name, const LRV_ClassInfo* record)
{
    UI_View* root = env.m_window ? env.m_window->GetRoot() : nullptr;
    return root ? UI_View::FindView(root, name, record) : nullptr;
}

bool SetViewAttribute(QD_Env& env, const std::string& view, const std::string& attribute,
                      const std::string& value)
{
    UI_View* target = FindWindowView(env, view, &UI_View::classInfo);
    if (!target)
        return false;
    // One entry, so no other attribute is passed.
    target->SetAttributes(LRV_Dict{{attribute, value}});
    return true;
}
