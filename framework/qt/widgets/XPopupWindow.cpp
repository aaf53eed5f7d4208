// XPopupWindow: a window view inside another view tree.
#include "qt/widgets/XPopupWindow.h"

#include <algorithm>

#include "qt/views/XQView.h"

XPopupWindow::XPopupWindow() {
    SetAlphaBlend(true, 150);
}

XPopupWindow::~XPopupWindow() = default;

// Attaches first, because the parent and container read afterwards come from the view tree. A
// popup without a parent view stops there, with neither a parent window nor centring.
void XPopupWindow::Build() {
    AttachToApp();
    XView* parent = Parent();
    if (!parent) return;
    IViewContainer* container = parent->Window();
    // The popup may be its own container, and it must not become its own parent window. A
    // container that is not an XWindowBase leaves the parent window as it was.
    if (container && container != static_cast<IViewContainer*>(this) && container->IsContainerReserved())
        if (auto* window = dynamic_cast<XWindowBase*>(container)) SetParentWindow(window);
    if (switches_.centerOnParent) {
        XRect f = Frame();
        XRect::CenterIn(f, parent->Bounds(true));
        SetFrame(f);
    }
}

// Both comparisons with this prevent endless recursion, since a popup that is its own root would
// otherwise call its own CreatePort again.
XGraphicsPort* XPopupWindow::CreatePort() {
    IViewContainer* window = Window();
    if (window && window != static_cast<IViewContainer*>(this)) return window->Port();
    XWindowBase* root = RootWindow();
    if (root != this) return root->CreatePort();
    return nullptr;
}

XGraphicsPort* XPopupWindow::OffscreenPort() {
    XWindowBase* root = RootWindow();
    return root != this ? root->OffscreenPort() : nullptr;
}

void XPopupWindow::SetWindowFrame(const XRect& r, bool, bool) {
    XView::SetFrame(r);
}

XRect& XPopupWindow::ContentRect(XRect& out, bool) {
    out = Frame();
    return out;
}

void XPopupWindow::SetVisible(bool show) {
    if (show == IsShown()) return;
    if (switches_.modal) {
        auto& modal = ShownModalWindows();
        // Erasing before the push keeps the popup on the modal list at most once and, when shown,
        // at the end. Hiding only erases.
        modal.erase(std::remove(modal.begin(), modal.end(), this), modal.end());
        if (show) modal.push_back(this);
    }
    XView::SetVisible(show);
    SetFocus(show);
    if (show) BringToFront();
    SetActive(show);
}

XQView* XPopupWindow::Host() {
    IViewContainer* container = Container();
    if (!container || container == static_cast<IViewContainer*>(this)) return nullptr;
    return container->Host();
}
