// XView input: the tap search, the context menu and the mouse state; the toolkit's input
// source.
#include "qt/views/XViewInput.h"

#include <QCursor>
#include <QGuiApplication>

#include "models/XInputState.h"
#include "qt/views/IViewContainer.h"
#include "qt/views/XQMenu.h"
#include "qt/views/XQView.h"
#include "qt/views/XView.h"

namespace {

bool gDoubleClick = false;
int32 gPressedButton = 0;

// The directions of the tap search, x to the right and y downwards.
const XPoint kRingDirections[8] = {XPoint(1, 0),  XPoint(1, -1), XPoint(0, -1), XPoint(-1, -1),
                                   XPoint(-1, 0), XPoint(-1, 1), XPoint(0, 1),  XPoint(1, 1)};
// Distances tried around a missed tap, nearest first. A diagonal step moves by the distance on
// both axes, so 12 ends about 17 away.
const int kRings[3] = {4, 8, 12};

class QtInputSource : public XInputSource {
public:
    XPoint MousePosition() override {
        const QPoint p = QCursor::pos();
        return XPoint(p.x(), p.y());
    }
    bool IsMouseButtonDown(int32 button) override {
        const Qt::MouseButtons held = QGuiApplication::mouseButtons();
        if (button == 1) return held & Qt::LeftButton;
        if (button == 2) return held & Qt::RightButton;
        return false;
    }
    bool IsKeyDown(XModifierKey key) override {
        // Asks for the state at this moment rather than the one left by the last event, so it
        // holds between key events too.
        const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
        switch (key) {
            case XModifierKey::Shift: return m & Qt::ShiftModifier;
            case XModifierKey::Alt: return m & Qt::AltModifier;
            case XModifierKey::Control: return m & Qt::ControlModifier;
        }
        return false;
    }
};

}  // namespace

bool IsDoubleClickPending() {
    return gDoubleClick;
}
void SetDoubleClickPending(bool pending) {
    gDoubleClick = pending;
}
int32 PressedButton() {
    return gPressedButton;
}
void SetPressedButton(int32 button) {
    gPressedButton = button;
}

// The source is static because SetInputSource is given its address; a second call passes the same
// object.
void InstallQtInputSource() {
    static QtInputSource source;
    SetInputSource(&source);
}

// ---- XView ------------------------------------------------------------------------------------

XView* XView::DeliverClick(XView* child, const XPoint& p) {
    // The answer is the view that took the click, which may lie deeper than child. The last
    // mouse-down points are recorded after success only, each in its own view's coordinates.
    if (!child) return nullptr;
    const XPoint o = child->FrameOrigin();
    const XPoint cp(p.x - o.x, p.y - o.y);
    XView* taker = child->Click(cp);
    if (taker) {
        child->SetLastMouseDown(cp);
        SetLastMouseDown(p);
    }
    return taker;
}

XView* XView::ClickChildren(const XPoint& p) {
    if (XView* child = ChildAt(p))
        if (XView* taker = DeliverClick(child, p)) return taker;
    // If nothing at p takes the click, nearby points get a try, and the first taker ends the
    // search. From (100, 50) the first three are (104, 50), (104, 46) and (100, 46). A child that
    // declined may be asked again at another point.
    for (int ring : kRings)
        for (const XPoint& d : kRingDirections) {
            const XPoint q(p.x + ring * d.x, p.y + ring * d.y);
            if (XView* child = ChildAt(q))
                if (XView* taker = DeliverClick(child, q)) return taker;
        }
    return nullptr;
}

// Goes from screen to window to local coordinates; with no container the first step is skipped.
void XView::GetMouse(XPoint& p, int& buttons) {
    p = GetMousePosition();
    if (IViewContainer* c = Container()) c->ScreenToWindowPoint(p);
    WindowToLocalPoint(p, false);
    buttons = GetMouseButtons();
}

bool XView::ShowContextMenu() {
    XView* owner = this;
    while (owner && !owner->ContextMenu()) owner = owner->Parent();
    if (!owner) return false;
    XMessage& message = owner->ContextMenuMessage();
    message.Clear();
    owner->DescribeInMessage(message);
    XPoint p;
    int buttons = 0;
    owner->GetMouse(p, buttons);
    // The menu is placed by a window point, so the owner's local point is turned back into one.
    owner->LocalToWindowPoint(p);
    XQMenu* menu = owner->ContextMenu();
    if (menu->parentWidget())
        menu->PopupFromParent(QPoint(p.x, p.y));
    else
        XQMenu::PopupForHost(menu, IViewContainer::Widget(owner->Container()), p);
    return true;
}
