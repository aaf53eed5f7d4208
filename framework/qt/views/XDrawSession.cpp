/*
 * Frames one paint of a view. The session's constructor saves the state of the view's port, sets
 * font, clip and origin, and may push an offscreen port through the view, so that code drawing on
 * the view's current port is redirected. The destructor goes backwards: copy the result, restore
 * the state, end the port. A file-wide pointer to the view being drawn lets a second session for
 * that view see that it is nested and leave everything alone.
 */
#include "qt/views/XDrawSession.h"

#include "qt/views/XGraphicsPort.h"

namespace {
XDrawTarget* gDrawView = nullptr;
// Stands for "no port" on the stack of saved ports, which holds no null items.
char gNoPort;
}  // namespace

XDrawTarget* CurrentDrawView() {
    return gDrawView;
}

// ---- XPortStack ---------------------------------------------------------------------------

void XPortStack::Push(XGraphicsPort* port) {
    if (!port) return;
    // The node pool grows as needed: this fails only out of memory.
    (void)saved_.AddFirst(current_ ? static_cast<void*>(current_) : &gNoPort);
    current_ = port;
}

XGraphicsPort* XPortStack::Pop() {
    XGraphicsPort* before = current_;
    if (XLinkedList::Node* top = saved_.Head()) {
        void* item = top->item;
        (void)saved_.RemoveItem(item);  // the head's own item
        // The marker's address turns back into null here; it must never reach a caller as a port.
        current_ = item == &gNoPort ? nullptr : static_cast<XGraphicsPort*>(item);
    }
    return before;
}

// ---- XOffscreenGuard ----------------------------------------------------------------------

bool XOffscreenGuard::TakeOffscreen() {
    if (!view_) return false;
    XPixmapPort* offscreen = AcquireOffscreenPort();
    if (!offscreen) return false;
    view_->PushPort(offscreen);
    ++count_;
    return true;
}

XGraphicsPort* XOffscreenGuard::GiveBack() {
    if (!view_ || count_ <= 0) return nullptr;
    XGraphicsPort* offscreen = view_->PopPort();
    if (view_->IsAlphaBlended()) offscreen->SetAlpha(view_->AlphaFactor());
    // One rectangle serves as source and destination, so a pixel drawn offscreen at some view
    // coordinate lands at the same coordinate on the view's port.
    const XRect b = view_->Bounds(true);
    if (XGraphicsPort* restored = view_->CurrentPort()) restored->DrawPort(offscreen, &b, &b, kXRasterSrcCopy);
    ReleaseOffscreenPort(offscreen);
    --count_;
    return offscreen;
}

// ---- XDrawSession -------------------------------------------------------------------------

XDrawSession::XDrawSession(XDrawTarget* view, bool offscreen) : XOffscreenGuard(view) {
    if (!view || view == gDrawView) {
        nested_ = true;
        return;
    }
    port_ = view->CurrentPort();
    gDrawView = view;
    if (!port_) return;
    // Must come before the font, clip and origin change, since the destructor restores this copy.
    port_->SaveState(saved_);

    port_->Begin();
    if (port_->Font() != view->DrawFont()) port_->SetFont(view->DrawFont());
    const XPoint p = view->HostOrigin();
    port_->SetClip(view->DrawClipRegion(), p.x, p.y);
    const XPoint scroll = view->ScrollOffset();
    // The clip is placed without the scroll offset, the origin with it. For a view at (40, 10)
    // scrolled by (0, -30) the origin is (40, -20), so content at y 30 appears at the view's top
    // edge.
    port_->SetOrigin(p.x + scroll.x, p.y + scroll.y);
    if (offscreen && port_->IsWidgetPort()) TakeOffscreen();
}

XDrawSession::~XDrawSession() {
    if (nested_) return;
    // Runs while the port still has the session's clip and origin, which the copy depends on. The
    // base destructor calls GiveBack again and finds the count at 0.
    GiveBack();
    if (gDrawView == view_) gDrawView = nullptr;
    if (!port_) return;
    port_->RestoreState(saved_);
    port_->End();
}
