/*
 * Routes a brush's input and puts its hints into the command bar. The inherited dispatch runs the
 * handlers first; only then does OnEvent decide whether a stroke swallows the event. Hints go
 * through m_env and are dropped while it is null.
 */
#include "editor/brush.h"

#include "base/dict.h"
#include "editor/env.h"
#include "editor/view_attribute.h"
#include "ui/view.h"

void QD_Brush::OnEvent(UI_Event* event)
{
    if (!event)
        return;
    UI_InputResponder::OnEvent(event);
    if (UI_EventCast<UI_CameraEvent>(event)) {
        OnCameraEvent();
        return;
    }
    // The flag is read after the handlers ran, so the event that starts a stroke is consumed too.
    if (m_dragging && (UI_EventCast<UI_KeyEvent>(event) || UI_EventCast<UI_MouseEvent>(event)))
        event->unhandled = false;
}

void QD_Brush::Activate(QD_Env* env)
{
    m_env = env;
}

void QD_Brush::Deactivate()
{
    ShowHint("console");
    m_dragging = false;
    m_temporary = false;
}

bool QD_Brush::OnMouseLeave(const OS_MouseState&)
{
    ShowHint("console");
    return false;
}

void QD_Brush::ShowHint(const std::string& text) const
{
    if (!m_env || !m_env->SceneView())
        return;
    // The same hint again changes nothing: no frame for it.
    UI_View* bar = FindWindowView(*m_env, "cmd", &UI_View::classInfo);
    if (bar && GetDictValue(bar->attributes, "default") != text)
        bar->SetAttributes(LRV_Dict{{"default", text}});
}
