// XPopupWindow: the window view of the layout keyword "popupwindow".
//
// A window of the layout language (its switches, focus chain, tab order, close rules and
// pending region) that owns no toolkit window, host or ports: it lives inside another view
// tree and borrows the port of the container it is attached to, or of its root window, and
// is drawn alpha-blended (150 of 255) over what lies below. A popup window view that was
// never attached and has no parent window has no port to borrow: it answers none rather
// than asking itself again.
#pragma once

#include "qt/views/XWindow.h"

class XPopupWindow : public XWindowBase {
    Q_OBJECT

public:
    XPopupWindow();
    ~XPopupWindow() override;

    bool TakesWindowStyle() const override { return false; }
    // Enters the application; takes the window view its parent view lies in as its parent
    // window; "centeronparent" centres it in the parent view's bounds.
    void Build() override;
    // The port of the container it is attached to, else its root window's; none when it has
    // neither.
    XGraphicsPort* CreatePort() override;
    // The root window's offscreen port; none when it is its own root.
    XGraphicsPort* OffscreenPort() override;
    const char* ClassName() const override { return "XPopupWindow"; }
    XView* FindView(const char* name, bool deep) const override { return XView::FindView(name, deep); }
    // XView::SetFrame only.
    void SetWindowFrame(const XRect& r, bool contentCoords, bool keepOnScreen) override;
    // The frame, in its parent's coordinates.
    XRect& ContentRect(XRect& out, bool contentCoords) override;
    // Nothing when already in the asked state; the modal stack, the view, focus, front and
    // activation, also when hiding.
    void SetVisible(bool show) override;
    // The host of the tree it lies in.
    XQView* Host() override;
};
