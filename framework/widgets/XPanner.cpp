// XPanner and XSurroundPanner: balls bound to parameter pairs, dragging, drawing and icons.
#include "widgets/XPanner.h"
#include "widgets/XSwipe.h"

#include <QPixmap>

#include <algorithm>
#include <cstdlib>

#include "core/XInputState.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "qt/XCursors.h"
#include "qt/XDrawSession.h"
#include "qt/XGraphicsPort.h"
#include "qt/XResourceManager.h"

namespace {

// A null pixmap counts as missing, so callers need to test only the pointer.
QPixmap* Picture(const char* name) {
    QPixmap* p = XResourceManager::Global().ImageByName(name);
    return p && !p->isNull() ? p : nullptr;
}

}  // namespace

XPanner::XPanner() = default;

// The balls' parameters would otherwise go on notifying a deleted view.
XPanner::~XPanner() {
    model_.StopObserving(this);
}

void XPanner::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    const char* name = nullptr;
    // The assignment inside the condition is intended: a picture that is found becomes the
    // background and sets the view's size, with the origin kept.
    if (attrs.FindString("imagename", &name) == kXOk && (background_ = Picture(name))) {
        const XRect f = Frame();
        SetFrame(XRect(f.left, f.top, f.left + background_->width(), f.top + background_->height()));
    }
    // The model receives the picture lookup and a measure for ball pictures, the longer side: 20
    // for one of 20 by 14.
    model_.Configure(attrs, this, &Picture, [](QPixmap* p) { return std::max(p->width(), p->height()); });
}

// A ball stands for two parameters, but only its x parameter is reported here: that of the
// selected ball, or else of the first.
XParam* XPanner::Param() {
    if (XPannerBall* b = BallAt(model_.selected)) return b->x;
    if (XPannerBall* b = BallAt(0)) return b->x;
    return nullptr;
}

void XPanner::UpdateBallRect(int index) {
    model_.UpdateRect(index, Bounds(true));
}

// The flag chooses between the place where the ball was last painted and its current one. With
// crosshairs, a strip across the whole width and one down the whole height are repainted, because
// the lines reach beyond the ball. The extra pixel on each side covers the edges.
void XPanner::InvalidateBall(int index, bool drawn) {
    XPannerBall* b = BallAt(index);
    if (!b) return;
    const XRect r = drawn ? b->drawnRect : b->rect;
    const XRect bounds = Bounds(true);
    if (model_.crosshairs) {
        InvalidateRect(XRect(bounds.left - 1, r.top - 1, bounds.right + 1, r.bottom + 1));
        InvalidateRect(XRect(r.left - 1, bounds.top - 1, r.right + 1, bounds.bottom + 1));
    } else {
        InvalidateRect(XRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1));
    }
}

void XPanner::Attached() {
    XView::Attached();
    model_.UpdateRects(Bounds(true));
    // The last ball starts out selected. Without balls this is -1, for which BallAt has to give
    // null.
    model_.selected = CountBalls() - 1;
}

bool XPanner::MouseDown(const XPoint& p, int button) {
    if (button != 1) {
        ShowContextMenu();
        return true;
    }
    XTakeShiftSwipe(this, swipeEngaged_);
    XCursors::HidePointer();
    // These are references into the model, so assigning to them changes the state that MouseMoved,
    // ParamChanged and Draw read.
    int& dragged = model_.dragged;
    int& selected = model_.selected;
    dragged = model_.BallAt(p);
    if (dragged >= 0) {
        if (IsControlDown()) {
            InvalidateBall(selected, false);
            model_.Reset(BallAt(dragged));
            InvalidateBall(selected, false);
        }
        SetFocus(true);
        model_.last = p;
        // The crosshairs belong to the selected ball, so both the old and the new selection need a
        // repaint.
        if (dragged != selected) {
            InvalidateBall(selected, false);
            selected = dragged;
            InvalidateBall(selected, false);
        }
        return true;
    }
    // With a single ball, a press anywhere in the bounds moves the ball there and starts a drag.
    // With Control held the ball is reset instead, and dragged returns to -1 so that later moves
    // leave it alone. With several balls, a press that misses them all moves nothing.
    if (CountBalls() == 1 && Bounds(true).Contains(p.x, p.y)) {
        dragged = 0;
        InvalidateBall(0, false);
        XPannerBall* b = BallAt(0);
        if (IsControlDown()) {
            model_.Reset(b);
            dragged = -1;
        } else {
            XPannerSetFromPoint(Bounds(true), b->x, b->y, p, true, true);
        }
        model_.last = p;
        InvalidateBall(0, false);
    }
    return true;
}

bool XPanner::MouseMoved(const XPoint& p, int buttons) {
    // Outside a drag the index is -1, there is no ball, and the move goes to the base class.
    XPannerBall* b = BallAt(model_.dragged);
    if (!b) return XView::MouseMoved(p, buttons);
    if (XFollowShiftSwipe(this, swipeEngaged_)) return true;
    const XPoint c = XPannerClamp(Bounds(true), p);
    // Only an axis whose clamped position changed is written. Going from (50, 40) to (58, 40) sets
    // x and leaves y untouched, and moving further outside the bounds writes nothing.
    XPannerSetFromPoint(Bounds(true), b->x, b->y, c, c.x != model_.last.x, c.y != model_.last.y);
    model_.last = c;
    return true;
}

bool XPanner::MouseUp(const XPoint& p, int button) {
    XCursors::ShowPointer();
    model_.dragged = -1;
    XReleaseShiftSwipe(this, swipeEngaged_);
    return XView::MouseUp(p, button);
}

// Ball parameters are observed with the ball's index plus one, so user data 3 means ball 2, and 0
// is left for other observers. A change from elsewhere also selects the ball, which moves the
// crosshairs to it.
void XPanner::ParamChanged(int32 code, XParam* source, int32 userData) {
    if ((code == kXParamChanged || code == kXParamChangedApproved) && userData > 0) {
        XPannerBall* b = model_.Notifier(userData, source);
        if (!b) return;
        model_.selected = userData - 1;
        UpdateBallRect(model_.selected);
        if (b->Moved()) {
            // The new place is repainted first, then the one where the ball was last drawn;
            // without the second, the old image would stay on screen.
            InvalidateBall(model_.selected, false);
            InvalidateBall(model_.selected, true);
        }
        return;
    }
    // The model drops its pointers to a parameter that is going away, and the base class is still
    // told.
    if (code == kXParamGoingAway && source) model_.Forget(source);
    XView::ParamChanged(code, source, userData);
}

void XPanner::DrawBackground() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const XRect b = Bounds(true);
    FillRectColor(b, BackColor());
    if (background_) {
        DrawImageRect(background_, XRect(0, 0, background_->width(), background_->height()), b);
        return;
    }
    XColor dark = BackColor();
    dark.AdjustBrightness(-50);
    port->SetForeColor(dark);
    // Without a picture, two darker lines cross in the middle: a view of 200 by 100 has them at y
    // 50 and x 100.
    DrawLineXY(b.left, (b.bottom - b.top) / 2, b.right - 1, (b.bottom - b.top) / 2);
    DrawLineXY((b.right - b.left) / 2, b.top, (b.right - b.left) / 2, b.bottom);
}

void XPanner::Draw() {
    DrawBackground();
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    ApplyColorsToPort();
    const XRect bounds = Bounds(true);
    const int h = std::abs(bounds.bottom - bounds.top);
    // The crosshairs are drawn before the balls, so the balls lie on top of them.
    if (XPannerBall* s = BallAt(model_.selected); model_.crosshairs && s) {
        s->MarkDrawn();
        // The limits keep the lines visible when a ball sits at the far edge: in a view 100 high a
        // centre at 100 is drawn at 99.
        const int cy = std::min((s->rect.top + s->rect.bottom) / 2, h - 1);
        const int cx = std::min((s->rect.left + s->rect.right) / 2, bounds.right - 1);
        port->SetForeColor(ForeColor());
        DrawLineXY(bounds.left, cy, bounds.right, cy);
        DrawLineXY(cx, bounds.top, cx, bounds.bottom);
    }
    for (int32 i = 0; i < CountBalls(); ++i) {
        XPannerBall* b = BallAt(i);
        // The first ball lacking either parameter ends the loop, so balls after it are not drawn.
        if (!b->x || !b->y) break;
        b->MarkDrawn();
        const XRect& r = b->rect;
        if (b->picture) {
            DrawImage(b->picture, XRect(r.left, r.top, r.left + b->picture->width(), r.top + b->picture->height()));
        } else {
            port->SetForeColor(b->fill);
            port->FillCircleInRect(r, true);
        }
        // Balls 9 pixels wide or less get no label.
        if (model_.labels && r.Width() > 9) {
            port->SetForeColor(b->labelColor);
            XRect t = r;
            const int f = FontHeight();
            if (f < t.Height()) {
                const int d = (t.Height() - f) / 2;
                t.top += d;
            }
            DrawTextInRect(QString::fromUtf8(b->name.CStr()), t, 1);
        }
    }
}

// ---- XSurroundPanner ---------------------------------------------------------------------------

XSurroundPanner::XSurroundPanner() = default;

// Only the mode and bus parameters are released here; the base destructor, which runs afterwards,
// releases those of the balls.
XSurroundPanner::~XSurroundPanner() {
    if (mode_) mode_->RemoveObserver(this);
    for (XParam*& p : bus_) {
        if (p) p->RemoveObserver(this);
        p = nullptr;
    }
    mode_ = nullptr;
}

void XSurroundPanner::Configure(const XMessage& attrs) {
    XPanner::Configure(attrs);
    if (XParam* m = ParamAttribute(attrs, "modeparam", 0)) SetModeParam(m);
    for (int i = 0; i < 8; ++i)
        if (XParam* b = ParamAttribute(attrs, "busassignparam", i)) SetBusParam(b, i);
    // The order matters, because DrawBackground picks icons by index: 0 and 1 for the speaker, 2
    // and 3 for the subwoofer, dim before lit. A name without a picture leaves the icon as it was.
    const char* keys[4] = {"dimspeakericon", "litspeakericon", "dimsubwoofericon", "litsubwoofericon"};
    for (int i = 0; i < 4; ++i) {
        const char* name = nullptr;
        if (attrs.FindString(keys[i], &name) == kXOk)
            if (QPixmap* p = Picture(name)) icons_[i] = p;
    }
}

// The old parameter is released before the new one is observed, and null just detaches. The user
// data is 0, so XPanner does not take the notice for one of a ball.
void XSurroundPanner::SetModeParam(XParam* p) {
    if (mode_) mode_->RemoveObserver(this);
    mode_ = p;
    if (mode_) mode_->AddObserver(this, 0, true);
    Invalidate();
}

void XSurroundPanner::SetBusParam(XParam* p, int index) {
    if (index < 0 || index >= 8) return;
    if (bus_[index]) bus_[index]->RemoveObserver(this);
    bus_[index] = p;
    if (p) p->AddObserver(this, 0, true);
    Invalidate();
}

void XSurroundPanner::ParamChanged(int32 code, XParam* source, int32 userData) {
    // The mode and the bus assignments affect the speaker icons across the whole view, so a change
    // repaints all of it.
    if (source && (source == mode_ || std::find(bus_, bus_ + 8, source) != bus_ + 8)) {
        if (code == kXParamChanged || code == kXParamChangedApproved) {
            Invalidate();
            return;
        }
        if (code == kXParamGoingAway) {
            if (source == mode_) mode_ = nullptr;
            // One parameter may be assigned to several buses, so every slot is checked.
            for (XParam*& p : bus_)
                if (p == source) p = nullptr;
            return;
        }
    }
    XPanner::ParamChanged(code, source, userData);
}

void XSurroundPanner::DrawBackground() {
    XPanner::DrawBackground();
    // Both speaker icons are required before any are drawn. The subwoofer icons are optional, and
    // a missing one is skipped in the loop.
    if (!icons_[0] || !icons_[1] || !IsShowing()) return;
    const int layout = Layout();
    XDrawSession session(this, false);
    if (!Port()) return;
    const XRect b = Bounds(true);
    const int w = std::abs(b.right - b.left);
    const int h = std::abs(b.bottom - b.top);
    for (const XSurroundSpeaker& icon : XSurroundSpeakers(layout)) {
        QPixmap* dim = icon.sub ? icons_[2] : icons_[0];
        QPixmap* lit = icon.sub ? icons_[3] : icons_[1];
        QPixmap* picture = IsBusLit(icon.bus, layout) ? lit : dim;
        if (!picture) continue;
        // The place is worked out from the dim picture even when the lit one is drawn, so the
        // upper left corner does not jump when a speaker lights up and the two sizes differ.
        const QPixmap* sized = dim ? dim : picture;
        const XRect at = XSpeakerRect(icon.place, w, h, sized->width(), sized->height());
        DrawImage(picture, XRect(b.left + at.left, b.top + at.top, b.left + at.left + picture->width(),
                                 b.top + at.top + picture->height()));
    }
}
