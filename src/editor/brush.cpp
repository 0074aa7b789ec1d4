#include "editor/brush.h"

void QD_Brush::OnEvent(UI_Event* event)
{
    if (!event)
        return;
    UI_InputResponder::OnEvent(event);
    if (UI_EventCast<UI_CameraEvent>(event)) {
        OnCameraEvent();
        return;
    }
    if (m_dragging && (UI_EventCast<UI_KeyEvent>(event) || UI_EventCast<UI_MouseEvent>(event)))
        event->unhandled = false;
}

void QD_Brush::Activate(QD_Env* env)
{
    m_env = env;
}

void QD_Brush::Deactivate()
{
    m_dragging = false;
    m_temporary = false;
}
