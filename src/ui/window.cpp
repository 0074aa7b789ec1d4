#include "ui/window.h"

#include <cmath>

#include "platform/gl_entry.h"
#include "ui/batch.h"
#include "ui/font.h"
#include "ui/glyph_atlas.h"

const LRV_ClassInfo UI_OrvWindow::classInfo{"UI_OrvWindow", &UI_Window::classInfo};

namespace {

bool IsPressKind(int kind)
{
    return kind == UI_EventKind::LeftDown || kind == UI_EventKind::RightDown || kind == UI_EventKind::MiddleDown;
}

bool IsReleaseKind(int kind)
{
    return kind == UI_EventKind::LeftUp || kind == UI_EventKind::RightUp || kind == UI_EventKind::MiddleUp;
}

bool IsInSubtree(const UI_View* v, const UI_View* top)
{
    for (; v; v = v->parent)
        if (v == top)
            return true;
    return false;
}

} // namespace

UI_OrvWindow::UI_OrvWindow() = default;

UI_OrvWindow::~UI_OrvWindow()
{
    // Views may free GL resources as they go: with the context current.
    if (m_graphicsReady && window)
        context->MakeCurrent();
    commands.Clear();
    hover = popup = pressed = keyFocus = defaultFocus = nullptr;
    m_retiredRoots.clear();
    root.reset();
    ReleaseGraphics();
}

void UI_OrvWindow::ReleaseGraphics()
{
    if (!m_graphicsReady)
        return;
    if (window) {
        // The context still exists: delete what the toolkit made in it.
        context->MakeCurrent();
        if (UI_TextProgram().program)
            GLEntryTable::glDeleteProgram(UI_TextProgram().program);
        UI_GlyphAtlas::Get().DropTexture();
    } else {
        UI_GlyphAtlas::Get().ForgetTexture();
    }
    UI_ForgetTextProgram();
    m_graphicsReady = false;
}

// ---------------------------------------------------------------------------
// Routing

void UI_OrvWindow::SendDown(UI_Event* event)
{
    if (!event)
        return;
    if (auto* me = UI_EventCast<UI_MouseEvent>(event)) {
        const bool down = IsPressKind(event->kind);
        const bool up = IsReleaseKind(event->kind);
        const LRV_Vec2f position = me->mouse.position;
        // Handlers may install a new root; a hit in the old tree is then stale.
        unsigned serial = m_rootSerial;
        UI_View* hit = root ? root->HitTest(position) : nullptr;
        auto current = [&]() {
            if (serial != m_rootSerial) {
                serial = m_rootSerial;
                hit = root ? root->HitTest(position) : nullptr;
            }
            return hit;
        };
        if (down || !pressed) {
            SetHoverView(current());
            if (down) {
                SetKeyFocus(current());
                SetPopupFocus(current());
                pressed = current();
            }
        }
        if (hover)
            hover->SendUp(event);
        if (up) {
            SetHoverView(current());
            pressed = nullptr;
        }
        return;
    }
    if (auto* ke = UI_EventCast<UI_KeyEvent>(event)) {
        if (event->kind == UI_EventKind::KeyDown && ke->key.keyCode == OS_KEY_ESC && ClosePopup()) {
            event->unhandled = false;
            return;
        }
        if (keyFocus)
            keyFocus->SendUp(event);
        return;
    }
    SendToTree(event);
}

void UI_OrvWindow::SendToTree(UI_Event* event)
{
    if (event->unhandled && root) {
        const std::shared_ptr<UI_View> r = root;
        r->SendDown(event);
    }
}

void UI_OrvWindow::SendUp(UI_Event* event)
{
    if (!event)
        return;
    OnEvent(event);
    if (event->unhandled && content)
        content->SendUp(event);
}

bool UI_OrvWindow::RunCommand(const std::string& text)
{
    return onRunCommand ? onRunCommand(text) : false;
}

void UI_OrvWindow::SetHoverView(UI_View* view)
{
    if (view == hover)
        return;
    const unsigned serial = m_rootSerial;
    if (hover) {
        UI_View* old = hover;
        UI_MouseEvent leave(UI_EventKind::MouseLeave, mouse);
        old->SendUp(&leave);
        hover = nullptr;
        if (serial != m_rootSerial)
            return; // a new root: `view` belongs to the old tree
    }
    if (view) {
        hover = view;
        UI_MouseEvent enter(UI_EventKind::MouseEnter, mouse);
        view->SendUp(&enter);
    }
}

void UI_OrvWindow::SetKeyFocus(UI_View* view)
{
    if (!view || !view->AcceptsKeyFocus())
        view = defaultFocus;
    if (view == keyFocus)
        return;
    if (keyFocus && !keyFocus->CanLoseKeyFocus())
        return;
    MoveKeyFocus(view);
}

void UI_OrvWindow::MoveKeyFocus(UI_View* view)
{
    UI_View* old = keyFocus;
    keyFocus = view;
    const unsigned serial = m_rootSerial;
    if (old)
        old->OnKeyFocusLost();
    // The view that has the focus now, unless a new root reset it.
    if (serial == m_rootSerial && keyFocus)
        keyFocus->OnKeyFocusGained();
}

bool UI_OrvWindow::ClosePopup()
{
    UI_View* open = popup;
    if (!open || open->hidden)
        return false;
    SetPopupFocus(nullptr);
    if (popup == open)
        return false;
    for (UI_View* v = keyFocus; v; v = v->parent)
        if (v == open) {
            SetKeyFocus(nullptr);
            break;
        }
    return true;
}

void UI_OrvWindow::SetPopupFocus(UI_View* view)
{
    while (view && !view->IsPopup())
        view = view->parent;
    if (view == popup)
        return;
    if (popup && !popup->CanLosePopupFocus())
        return;
    const unsigned serial = m_rootSerial;
    if (popup) {
        UI_View* old = popup;
        popup = nullptr;
        old->OnPopupFocusLost();
        if (serial != m_rootSerial)
            return;
    }
    popup = view;
    if (popup)
        popup->OnPopupFocusGained();
}

void UI_OrvWindow::ForgetViews(UI_View* view)
{
    for (UI_View** p : {&hover, &popup, &pressed, &keyFocus, &defaultFocus})
        if (*p && IsInSubtree(*p, view))
            *p = nullptr;
    if (content)
        content->OnViewsRemoved(view);
}

// ---------------------------------------------------------------------------
// Root, layout and drawing

void UI_OrvWindow::SetRoot(std::shared_ptr<UI_View> view)
{
    std::string focusName;
    const LRV_ClassInfo* focusRecord = nullptr;
    if (defaultFocus) {
        focusName = defaultFocus->name;
        focusRecord = defaultFocus->GetClassInfo();
    }
    // A handler of the old tree may be running: the tree lives on until the
    // next tick.
    if (root)
        m_retiredRoots.push_back(root);
    ++m_rootSerial;
    root = std::move(view);
    needsRedraw = true;
    hover = popup = pressed = keyFocus = defaultFocus = nullptr;
    commands.Clear();
    if (!root) {
        if (content)
            content->OnRootChanged(nullptr);
        return;
    }
    root->SetSubtreeWindow(this);
    const std::shared_ptr<UI_View> r = root;
    if (content)
        content->AddViewBindings(r.get());
    if (m_created) {
        UI_Event init(UI_EventKind::Init);
        r->SendDown(&init);
    }
    if (m_graphicsReady && window) {
        context->MakeCurrent();
        UI_Event glInit(UI_EventKind::GLInit);
        r->SendDown(&glInit);
    }
    if (m_created && focusRecord && !focusName.empty() && root == r) {
        if (UI_View* f = UI_View::FindView(r.get(), focusName, focusRecord)) {
            defaultFocus = f;
            SetKeyFocus(f);
        }
    }
    // Unless a handler above installed yet another root.
    if (content && root == r)
        content->OnRootChanged(r.get());
}

void UI_OrvWindow::LayoutRoot()
{
    if (!root)
        return;
    const std::shared_ptr<UI_View> r = root;
    r->Measure();
    const LRV_Vec2f size = r->GetLayoutSize();
    const float s = GetScale();
    // Whole pixels up (a rounding error's worth below is still a fit): a
    // client rounded down would cut the last fraction of a point off.
    const auto pixels = [s](float points) { return std::ceil(points * s - 1e-3f); };
    SetMinClientSize(LRV_Vec2f(pixels(size.x()), pixels(size.y())));
    LRV_Rect client = GetContentRect();
    if (size.x() > client.Width() || size.y() > client.Height()) {
        SetClientSize(LRV_Vec2f(std::max(client.Width(), size.x()), std::max(client.Height(), size.y())));
        // The display may have held the window smaller: the root gets what
        // the window has.
        if (window)
            client = GetContentRect();
        else
            client = LRV_Rect{0, 0, std::max(client.Width(), size.x()), std::max(client.Height(), size.y())};
    }
    rootRect = LRV_Rect{0, 0, client.Width(), client.Height()};
    r->Layout(rootRect);
    if (!mouse.buttonDown[0] && !mouse.buttonDown[1] && !mouse.buttonDown[2] && root == r)
        SetHoverView(mouse.hasPosition ? r->HitTest(mouse.position) : nullptr);
}

void UI_OrvWindow::DrawViews()
{
    context->MakeCurrent();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (root) {
        const std::shared_ptr<UI_View> r = root;
        commands.Clear();
        r->CollectRenderCommands(commands, rootRect);
        // A callback may replace the root (and so the list): run our own copy.
        const UI_RenderCommandList frame = commands;
        frame.Execute(*context);
    }
}

bool UI_OrvWindow::DrawForReading()
{
    if (!m_graphicsReady || m_drawing)
        return false;
    m_drawing = true;
    DrawViews();
    m_drawing = false;
    return true;
}

void UI_OrvWindow::DrawFrame()
{
    if (!m_graphicsReady || m_drawing)
        return;
    m_drawing = true;
    DrawViews();
    AnswerExposures();
    context->Present();
    needsRedraw = false;
    ++framesDrawn;
    m_drawing = false;
}

void UI_OrvWindow::OnExposedWhileWaiting()
{
    if (IsShown())
        DrawFrame();
}

// ---------------------------------------------------------------------------
// Operating-system side

void UI_OrvWindow::SendMouse(int kind, const OS_MouseState& m)
{
    if (kind == UI_EventKind::LeftDown || kind == UI_EventKind::RightDown || kind == UI_EventKind::MiddleDown)
        ++userActions;
    UI_MouseEvent e(kind, m);
    SendDown(&e);
}

void UI_OrvWindow::SendLifecycle(int kind)
{
    UI_Event e(kind);
    SendToTree(&e);
}

bool UI_OrvWindow::OnCloseRequest()
{
    return onCloseRequest ? onCloseRequest() : true;
}

void UI_OrvWindow::OnInitGraphics()
{
    context->MakeCurrent();
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_MULTISAMPLE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Whatever the toolkit still holds belonged to an earlier context.
    UI_ForgetTextProgram();
    UI_GlyphAtlas::Get().ForgetTexture();
    UI_BuildTextProgram();
    m_graphicsReady = true;
    SendLifecycle(UI_EventKind::GLInit);
}

void UI_OrvWindow::OnPaint()
{
    needsRedraw = true;
    UI_Event e(UI_EventKind::Paint);
    SendUp(&e);
}

void UI_OrvWindow::OnCreate()
{
    SetClientSize(LRV_Vec2f(kCreateWidth, kCreateHeight));
    // The driver sizes the drawable anew only after a swap, at the next
    // clear or draw. Doing both now, while the window is still hidden, lets
    // the buffers of the created size go before the first frame; else they
    // live until then, next to the larger ones that frame makes.
    context->MakeCurrent();
    context->Present();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_created = true;
    SendLifecycle(UI_EventKind::Init);
}

void UI_OrvWindow::OnDestroy()
{
    SendLifecycle(UI_EventKind::Destroy);
    UI_FontTable::Get().Release();
    ReleaseGraphics();
}

void UI_OrvWindow::OnResize(const LRV_Rect& client)
{
    if (!root)
        return;
    rootRect = LRV_Rect{0, 0, client.Width(), client.Height()};
    root->SetNeedsLayout();
}

void UI_OrvWindow::OnActivate()
{
    if (root)
        root->SetNeedsLayout();
    SendLifecycle(UI_EventKind::Activate);
}

void UI_OrvWindow::OnDeactivate()
{
    // defaultFocus is not asked whether it accepts the focus.
    if (defaultFocus != keyFocus && (!keyFocus || keyFocus->CanLoseKeyFocus()))
        MoveKeyFocus(defaultFocus);
    SendLifecycle(UI_EventKind::Deactivate);
}

void UI_OrvWindow::OnTick(const double times[2])
{
    // The dispatch that replaced these roots has ended.
    m_retiredRoots.clear();
    UI_TimeEvent tick(times[0], times[1]);
    if (content)
        content->SendUp(&tick);
    SendToTree(&tick);
    if (root && root->needsLayout)
        LayoutRoot();
    bool draw = redrawEveryTick;
    if (needsRedraw) {
        // Views that fill themselves for the frame (rows built) are laid out
        // in this frame, not in another one after it, and what depends on
        // where views lie (a brush's cell under the pointer) is prepared
        // again after that layout. Preparing twice changes nothing.
        for (int round = 0; round < 3; ++round) {
            SendLifecycle(UI_EventKind::BeforeDraw);
            if (!root || !root->needsLayout)
                break;
            LayoutRoot();
        }
        draw = draw || needsRedraw;
    }
    if (draw)
        DrawFrame();
}

void UI_OrvWindow::OnKeyDown(const OS_KeyEvent& key)
{
    ++userActions;
    UI_KeyEvent e(UI_EventKind::KeyDown, key);
    SendDown(&e);
}

void UI_OrvWindow::OnKeyUp(const OS_KeyEvent& key)
{
    UI_KeyEvent e(UI_EventKind::KeyUp, key);
    SendDown(&e);
}

void UI_OrvWindow::OnMouseMove(const OS_MouseState& m) { SendMouse(UI_EventKind::MouseMove, m); }
void UI_OrvWindow::OnLeftButtonDown(const OS_MouseState& m) { SendMouse(UI_EventKind::LeftDown, m); }
void UI_OrvWindow::OnLeftButtonUp(const OS_MouseState& m) { SendMouse(UI_EventKind::LeftUp, m); }
void UI_OrvWindow::OnLeftDrag(const OS_MouseState& m) { SendMouse(UI_EventKind::LeftDrag, m); }
void UI_OrvWindow::OnRightButtonDown(const OS_MouseState& m) { SendMouse(UI_EventKind::RightDown, m); }
void UI_OrvWindow::OnRightButtonUp(const OS_MouseState& m) { SendMouse(UI_EventKind::RightUp, m); }
void UI_OrvWindow::OnRightDrag(const OS_MouseState& m) { SendMouse(UI_EventKind::RightDrag, m); }
void UI_OrvWindow::OnMiddleButtonDown(const OS_MouseState& m) { SendMouse(UI_EventKind::MiddleDown, m); }
void UI_OrvWindow::OnMiddleButtonUp(const OS_MouseState& m) { SendMouse(UI_EventKind::MiddleUp, m); }
void UI_OrvWindow::OnMiddleDrag(const OS_MouseState& m) { SendMouse(UI_EventKind::MiddleDrag, m); }
void UI_OrvWindow::OnMouseWheel(const OS_MouseState& m) { SendMouse(UI_EventKind::MouseWheel, m); }
void UI_OrvWindow::OnMouseLeave(const OS_MouseState& m) { SendMouse(UI_EventKind::MouseLeave, m); }

void UI_OrvWindow::OnDropFiles(const std::vector<std::string>& paths, const LRV_Vec<2, float>& cursor)
{
    if (paths.empty() || !root)
        return;
    ++userActions;
    UI_View* hit = root->HitTest(cursor);
    if (!hit)
        return;
    const std::shared_ptr<UI_View> keep = hit->weak_from_this().lock();
    UI_FileEvent e(paths[0]);
    hit->OnEvent(&e);
    if (e.unhandled && onDropFiles)
        onDropFiles(hit, paths, cursor);
}
