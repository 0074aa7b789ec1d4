#include "editor/view_attribute.h"

#include "editor/env.h"
#include "ui/window.h"

bool SetViewAttribute(QD_Env& env, const std::string& view, const std::string& attribute,
                      const std::string& value)
{
    UI_View* root = env.m_window ? env.m_window->GetRoot() : nullptr;
    if (!root)
        return false;
    UI_View* target = nullptr;
    if (view.empty() || root->name == view) {
        target = root;
    } else if (!root->masked) {
        for (const std::shared_ptr<UI_View>& child : root->children)
            if ((target = UI_View::FindView(child.get(), view, &UI_View::classInfo)))
                break;
    }
    if (!target)
        return false;
    target->SetAttributes(LRV_Dict{{attribute, value}});
    return true;
}
