// Draw sessions: the frame around every view's paint.
//
// A view's Draw creates an XDrawSession on the stack. The session prepares the view's port
// (font, clip, origin) for the paint and puts it back at the end; asked for offscreen
// drawing on a widget port, it redirects the paint into a pooled offscreen port and copies
// the result back when the paint ends. When no offscreen port is free the view draws on
// its own port, which for a widget is the widget's backing pixmap, so nothing is lost and
// no widget is painted outside its paint event.
#pragma once

#include "core/XLinkedList.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XTypes.h"
#include "qt/views/XGraphicsPort.h"

class XFont;
class XRegion;

// A view's current port and the ports it saved while drawing into another one.
class XPortStack {
public:
    XPortStack() = default;
    XPortStack(const XPortStack&) = delete;
    XPortStack& operator=(const XPortStack&) = delete;

    XGraphicsPort* Current() const { return current_; }
    void SetCurrent(XGraphicsPort* port) { current_ = port; }
    // Null: nothing. Otherwise the current port is saved and port becomes current.
    void Push(XGraphicsPort* port);
    // With saved ports, the last one saved becomes current again; answers the port that
    // was current before the call.
    XGraphicsPort* Pop();
    bool IsEmpty() const { return saved_.IsEmpty(); }

private:
    XGraphicsPort* current_ = nullptr;
    XLinkedList saved_;
};

// What a draw session needs of the view it paints. The view class implements it.
class XDrawTarget {
public:
    virtual ~XDrawTarget() = default;

    // The port the view draws into now.
    virtual XGraphicsPort* CurrentPort() const = 0;
    // Null: nothing; else the current port is saved and port becomes current.
    virtual void PushPort(XGraphicsPort* port) = 0;
    // Makes the last saved port current again (when there is one); answers the port that
    // was current before.
    virtual XGraphicsPort* PopPort() = 0;
    // The view's font (null for none).
    virtual XFont* DrawFont() const = 0;
    // The region the paint is clipped to, in the view's own coordinates: its pending update
    // region when it has one, else its visible region; null when the view is hidden.
    virtual XRegion* DrawClipRegion() = 0;
    // The view's top-left corner in the coordinates of its host widget.
    virtual XPoint HostOrigin() const = 0;
    // The scroll offset (never above 0 in either axis).
    virtual XPoint ScrollOffset() const = 0;
    // The "alphablend" attribute, and the alpha factor it blends with.
    virtual bool IsAlphaBlended() const = 0;
    virtual uint8 AlphaFactor() const = 0;
    // (0, 0, width, height); when scrolled, shifted by minus the scroll offset.
    virtual XRect Bounds(bool scrolled) const = 0;
};

// The view currently being drawn; null outside sessions.
XDrawTarget* CurrentDrawView();

// Holds the offscreen ports that a paint took for its view.
class XOffscreenGuard {
public:
    explicit XOffscreenGuard(XDrawTarget* view) : view_(view) {}
    ~XOffscreenGuard() { GiveBack(); }
    XOffscreenGuard(const XOffscreenGuard&) = delete;
    XOffscreenGuard& operator=(const XOffscreenGuard&) = delete;

    // Acquires an offscreen port and makes it the view's current port (origin 0, 0, no
    // clip). False when none is free: the view keeps drawing on its own port.
    bool TakeOffscreen();
    // When a port was taken: the view's port is restored, the offscreen port (at the view's
    // alpha factor when the view blends) is copied onto it over the view's scrolled bounds
    // and released. Answers the offscreen port, null when none was held.
    XGraphicsPort* GiveBack();

    XDrawTarget* View() const { return view_; }
    int32 TakenCount() const { return count_; }

protected:
    XDrawTarget* view_;
    int32 count_ = 0;
};

class XDrawSession : public XOffscreenGuard {
public:
    // Begins the paint of view; with offscreen and a widget port the view draws through an
    // offscreen port. A session for the view already being drawn is nested and does nothing.
    XDrawSession(XDrawTarget* view, bool offscreen);
    ~XDrawSession();

    bool IsNested() const { return nested_; }

private:
    XGraphicsPort* port_ = nullptr;
    XPortState saved_;
    bool nested_ = false;
};
