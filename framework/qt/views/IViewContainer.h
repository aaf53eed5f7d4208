// IViewContainer: what every view holds as its window.
//
// The host widget (XQView) implements it for the views it hosts, and window views do for
// the views inside them. Views ask their container for their drawing port, hand it the
// areas they invalidate (window coordinates), ask it to flush at once, and reach the
// focus view, the swipe source and the mapping between window and screen coordinates
// through it.
#pragma once

#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XTypes.h"

class XGraphicsPort;
class XQView;
class XRegion;
class XView;

class IViewContainer {
public:
    virtual ~IViewContainer() = default;

    // The host widget; null for a null container.
    static XQView* Widget(IViewContainer* container) { return container ? container->Host() : nullptr; }
    virtual bool IsContainerReserved() { return false; }
    // The host widget that shows the views.
    virtual XQView* Host() = 0;
    // The port views draw into outside a flush.
    virtual XGraphicsPort* Port() = 0;
    virtual void SetDefaultFocusView(XView* view) = 0;
    // Drops every reference to the view (capture, touch, focus, swipe).
    virtual void ForgetView(XView* view) = 0;
    // Adds the area (window coordinates) to the pending region.
    void InvalidateRegion(const XRegion& region) { ContainerInvalidateRegion(region); }
    void InvalidateRect(const XRect& r) { ContainerInvalidateRect(r); }
    // The views' regions must be rebuilt before the next flush.
    virtual void RegionsChanged() = 0;
    // Repaints the pending region now.
    virtual void FlushUpdate() = 0;
    virtual void WindowToScreenRect(XRect& r) = 0;
    virtual void WindowToScreenPoint(XPoint& p) = 0;
    virtual void ScreenToWindowPoint(XPoint& p) = 0;
    virtual void ScreenToWindowRect(XRect& r) = 0;
    // Makes view the focus view (old one told FocusChanged(false), new one true); answers
    // the old focus view.
    virtual XView* SetFocusView(XView* view) = 0;
    virtual XView* FocusView() = 0;
    virtual void SetSwipeSource(XView* view) = 0;
    virtual XView* SwipeSource() = 0;
    virtual void AddTabView(XView* view) = 0;
    virtual void FocusNext(bool forward) = 0;
    virtual bool IsTouching() = 0;

protected:
    // The container's side of InvalidateRegion and InvalidateRect. They are kept apart
    // from the public names so that a host can have its own InvalidateRect besides them.
    virtual void ContainerInvalidateRegion(const XRegion& region) = 0;
    virtual void ContainerInvalidateRect(const XRect& r) = 0;
};
