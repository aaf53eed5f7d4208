// XPanner and XSurroundPanner: balls bound to parameter pairs, dragging, drawing and icons.
#include "widgets/XPanner.h"
#include "widgets/XSwipe.h"

#include <QPixmap>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>
#include <vector>

#include "core/XInputState.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "qt/XCursors.h"
#include "qt/XDrawSession.h"
#include "qt/XGraphicsPort.h"
#include "qt/XResourceManager.h"

namespace {

QPixmap* Picture(const char* name) {
    QPixmap* p = XResourceManager::Global().ImageByName(name);
    return p && !p->isNull() ? p : nullptr;
}

}  // namespace

XPanner::XPanner() = default;

XPanner::~XPanner() {
    for (int32 i = 0; i < balls_.CountItems(); ++i) {
        auto* b = static_cast<XPannerBall*>(balls_.ItemAt(i));
        if (b->x) b->x->RemoveObserver(this);
        if (b->y) b->y->RemoveObserver(this);
        delete b;
    }
    balls_.MakeEmpty();
}

XPannerBall* XPanner::BallAt(int index) const {
    if (index < 0 || index >= balls_.CountItems()) return nullptr;
    return static_cast<XPannerBall*>(balls_.ItemAt(index));
}

void XPanner::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    const char* name = nullptr;
    if (attrs.FindString("imagename", &name) == kXOk && (background_ = Picture(name))) {
        const XRect f = Frame();
        SetFrame(XRect(f.left, f.top, f.left + background_->width(), f.top + background_->height()));
    }
    int32 ballHeight = 0;
    if (attrs.FindInt32("ballheight", &ballHeight) != kXOk || ballHeight <= 0) ballHeight = 6;
    ballHeight = std::min(ballHeight, 10000);
    const char* style = nullptr;
    for (int32 i = 0; attrs.FindString("style", &style, i) == kXOk; ++i) {
        const QStringList words = QString::fromUtf8(style ? style : "").split(',');
        for (const QString& w : words) {
            const QString word = w.trimmed();
            if (!word.compare("nocrosshairs", Qt::CaseInsensitive)) crosshairs_ = false;
            if (!word.compare("nolabels", Qt::CaseInsensitive)) labels_ = false;
        }
    }
    for (int32 i = 0;; ++i) {
        XParam* x = ParamAttribute(attrs, "xparam", i);
        XParam* y = ParamAttribute(attrs, "yparam", i);
        if (!x || !y) break;
        auto* b = new XPannerBall();
        b->x = x;
        b->y = y;
        const char* image = nullptr;
        if (attrs.FindString("ballimage", &image, i) == kXOk) b->picture = Picture(image);
        b->size = b->picture ? std::max(b->picture->width(), b->picture->height()) : ballHeight;
        const char* ballName = nullptr;
        // Names are shown as text, never read as a format.
        if (attrs.FindString("ballName", &ballName, i) == kXOk && ballName)
            b->name = QString::fromUtf8(ballName);
        else
            b->name = QString::number(i);
        XColor c;
        if (attrs.FindColor("color1", &c, i) == kXOk) b->fill = c;
        if (attrs.FindColor("color2", &c, i) == kXOk) b->labelColor = c;
        balls_.AddItem(b);
        x->AddObserver(this, i + 1, true);
        y->AddObserver(this, i + 1, true);
    }
}

XParam* XPanner::Param() {
    if (XPannerBall* b = BallAt(selected_)) return b->x;
    if (XPannerBall* b = BallAt(0)) return b->x;
    return nullptr;
}

void XPanner::UpdateBallRect(int index) {
    XPannerBall* b = BallAt(index);
    if (!b || !b->x || !b->y) return;
    const double xmin = b->x->Min(), xmax = b->x->Max();
    const double ymin = b->y->Min(), ymax = b->y->Max();
    // Only an empty range leaves the ball where it is: a range ending at 0 (say -1..0) is a
    // range like any other.
    if (xmin == xmax || ymin == ymax) return;
    const XRect bounds = Bounds(true);
    const double w = std::abs(bounds.right - bounds.left);
    const double h = std::abs(bounds.bottom - bounds.top);
    const double fx = (b->x->Value() - xmin) / (xmax - xmin);
    const double fy = (b->y->Value() - ymin) / (ymax - ymin);
    const double cx = w * fx;
    const double cy = h - h * fy;
    const int half = b->size / 2;
    auto t = [](double v) { return static_cast<int32>(std::clamp(std::trunc(v), -1.0e8, 1.0e8)); };
    b->rect = XRect(t(cx - half), t(cy - half), t(cx + half), t(cy + half));
}

void XPanner::InvalidateBall(int index, bool drawn) {
    XPannerBall* b = BallAt(index);
    if (!b) return;
    const XRect r = drawn ? b->drawnRect : b->rect;
    const XRect bounds = Bounds(true);
    if (crosshairs_) {
        InvalidateRect(XRect(bounds.left - 1, r.top - 1, bounds.right + 1, r.bottom + 1));
        InvalidateRect(XRect(r.left - 1, bounds.top - 1, r.right + 1, bounds.bottom + 1));
    } else {
        InvalidateRect(XRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1));
    }
}

void XPanner::Attached() {
    XView::Attached();
    for (int32 i = 0; i < balls_.CountItems(); ++i) UpdateBallRect(i);
    selected_ = balls_.CountItems() - 1;
}

XPoint XPanner::Clamped(const XPoint& p) const {
    const XRect b = Bounds(true);
    return XPoint(std::clamp(p.x, b.left, std::max(b.left, b.right)),
                  std::clamp(p.y, b.top, std::max(b.top, b.bottom)));
}

void XPanner::SetFromPoint(XPannerBall* ball, const XPoint& point, bool setX, bool setY) {
    if (!ball || !ball->x || !ball->y) return;
    const XRect b = Bounds(true);
    const XPoint p = Clamped(point);
    const double w = std::abs(b.right - b.left);
    const double h = std::abs(b.bottom - b.top);
    if (setY && h > 0) {
        const double lo = ball->y->Min(), hi = ball->y->Max();
        ball->y->SetValueApproved(lo + (hi - lo) * (1.0 - (p.y - b.top) / h), true);
    }
    if (setX && w > 0) {
        const double lo = ball->x->Min(), hi = ball->x->Max();
        ball->x->SetValueApproved(lo + (hi - lo) * ((p.x - b.left) / w), true);
    }
}

bool XPanner::MouseDown(const XPoint& p, int button) {
    if (button != 1) {
        ShowContextMenu();
        return true;
    }
    XTakeShiftSwipe(this, swipeEngaged_);
    XCursors::HidePointer();
    hitBall_ = -1;
    for (int32 i = balls_.CountItems() - 1; i >= 0; --i) {
        const XRect r = BallAt(i)->rect;
        if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) {
            hitBall_ = i;
            break;
        }
    }
    if (hitBall_ >= 0) {
        XPannerBall* b = BallAt(hitBall_);
        if (IsControlDown()) {
            InvalidateBall(selected_, false);
            b->y->ResetToDefault();
            b->x->ResetToDefault();
            InvalidateBall(selected_, false);
        }
        SetFocus(true);
        last_ = p;
        if (hitBall_ != selected_) {
            InvalidateBall(selected_, false);
            selected_ = hitBall_;
            InvalidateBall(selected_, false);
        }
        return true;
    }
    if (balls_.CountItems() == 1 && Bounds(true).Contains(p.x, p.y)) {
        hitBall_ = 0;
        InvalidateBall(0, false);
        XPannerBall* b = BallAt(0);
        if (IsControlDown()) {
            b->y->ResetToDefault();
            b->x->ResetToDefault();
            hitBall_ = -1;
        } else {
            SetFromPoint(b, p, true, true);
        }
        last_ = p;
        InvalidateBall(0, false);
    }
    return true;
}

bool XPanner::MouseMoved(const XPoint& p, int buttons) {
    if (hitBall_ < 0) return XView::MouseMoved(p, buttons);
    if (XFollowShiftSwipe(this, swipeEngaged_)) return true;
    const XPoint c = Clamped(p);
    SetFromPoint(BallAt(hitBall_), c, c.x != last_.x, c.y != last_.y);
    last_ = c;
    return true;
}

bool XPanner::MouseUp(const XPoint& p, int button) {
    XCursors::ShowPointer();
    hitBall_ = -1;
    XReleaseShiftSwipe(this, swipeEngaged_);
    return XView::MouseUp(p, button);
}

void XPanner::ParamChanged(int32 code, XParam* source, int32 userData) {
    if ((code == kXParamChanged || code == kXParamChangedApproved) && userData > 0) {
        XPannerBall* b = BallAt(userData - 1);
        if (!b || (source != b->x && source != b->y)) return;
        selected_ = userData - 1;
        UpdateBallRect(selected_);
        if (!(b->rect == b->drawnRect) || b->name != b->drawnName || !(b->fill == b->drawnFill)) {
            InvalidateBall(selected_, false);
            InvalidateBall(selected_, true);
        }
        return;
    }
    if (code == kXParamGoingAway && source) {
        // A parameter that goes away is never read again.
        for (int32 i = 0; i < balls_.CountItems(); ++i) {
            XPannerBall* b = BallAt(i);
            if (b->x == source) b->x = nullptr;
            if (b->y == source) b->y = nullptr;
        }
    }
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
    if (XPannerBall* s = BallAt(selected_); crosshairs_ && s) {
        s->drawnRect = s->rect;
        s->drawnFill = s->fill;
        s->drawnName = s->name;
        const int cy = std::min((s->rect.top + s->rect.bottom) / 2, h - 1);
        const int cx = std::min((s->rect.left + s->rect.right) / 2, bounds.right - 1);
        port->SetForeColor(ForeColor());
        DrawLineXY(bounds.left, cy, bounds.right, cy);
        DrawLineXY(cx, bounds.top, cx, bounds.bottom);
    }
    for (int32 i = 0; i < balls_.CountItems(); ++i) {
        XPannerBall* b = BallAt(i);
        if (!b->x || !b->y) break;
        b->drawnRect = b->rect;
        b->drawnFill = b->fill;
        b->drawnName = b->name;
        const XRect& r = b->rect;
        if (b->picture) {
            DrawImage(b->picture, XRect(r.left, r.top, r.left + b->picture->width(), r.top + b->picture->height()));
        } else {
            port->SetForeColor(b->fill);
            port->FillCircleInRect(r, true);
        }
        if (labels_ && r.Width() > 9) {
            port->SetForeColor(b->labelColor);
            XRect t = r;
            const int f = FontHeight();
            if (f < t.Height()) {
                const int d = (t.Height() - f) / 2;
                t.top += d;
            }
            DrawTextInRect(b->name, t, 1);
        }
    }
}

// ---- XSurroundPanner ---------------------------------------------------------------------------

namespace {

enum Position {
    kTopLeft,
    kTopQuarter,
    kTopCentre,
    kTopThreeQuarters,
    kTopRight,
    kBottomLeft,
    kBottomCentre,
    kBottomRight,
    kMiddleLeft,
    kMiddleRight
};

struct Icon {
    int bus;
    Position where;
    bool sub;
};

}  // namespace

XSurroundPanner::XSurroundPanner() = default;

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
    const char* keys[4] = {"dimspeakericon", "litspeakericon", "dimsubwoofericon", "litsubwoofericon"};
    for (int i = 0; i < 4; ++i) {
        const char* name = nullptr;
        if (attrs.FindString(keys[i], &name) == kXOk)
            if (QPixmap* p = Picture(name)) icons_[i] = p;
    }
}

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

int XSurroundPanner::Layout() {
    if (!mode_) return 0;
    const double v = std::trunc(mode_->Value());
    if (v >= 0 && v <= 3) return static_cast<int>(v) + 1;
    if (v == 4) return 6;
    if (v == 5) return 7;
    return 0;
}

bool XSurroundPanner::IsBusLit(int bus, int) {
    return bus >= 0 && bus < 8 && bus_[bus] && bus_[bus]->Value() > 0;
}

void XSurroundPanner::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (source && (source == mode_ || std::find(bus_, bus_ + 8, source) != bus_ + 8)) {
        if (code == kXParamChanged || code == kXParamChangedApproved) {
            Invalidate();
            return;
        }
        if (code == kXParamGoingAway) {
            if (source == mode_) mode_ = nullptr;
            for (XParam*& p : bus_)
                if (p == source) p = nullptr;
            return;
        }
    }
    XPanner::ParamChanged(code, source, userData);
}

void XSurroundPanner::DrawBackground() {
    XPanner::DrawBackground();
    if (!icons_[0] || !icons_[1] || !IsShowing()) return;
    static const std::vector<Icon> layouts[8] = {
        {},
        {{0, kTopLeft, false}, {1, kTopRight, false}},
        {{0, kTopLeft, false}, {1, kTopRight, false}, {4, kBottomLeft, false}, {5, kBottomRight, false}},
        {{0, kTopLeft, false}, {1, kTopRight, false}, {2, kTopCentre, false}, {3, kBottomCentre, false}},
        {{0, kTopLeft, false},
         {1, kTopRight, false},
         {2, kTopCentre, false},
         {4, kBottomLeft, false},
         {5, kBottomRight, false},
         {3, kBottomCentre, true}},
        {},
        {{0, kTopLeft, false},
         {1, kTopRight, false},
         {2, kTopCentre, false},
         {6, kTopQuarter, false},
         {7, kTopThreeQuarters, false},
         {4, kBottomLeft, false},
         {5, kBottomRight, false},
         {3, kBottomCentre, true}},
        {{0, kTopLeft, false},
         {1, kTopRight, false},
         {2, kTopCentre, false},
         {4, kBottomLeft, false},
         {5, kBottomRight, false},
         {6, kMiddleLeft, false},
         {7, kMiddleRight, false},
         {3, kBottomCentre, true}},
    };
    const int layout = Layout();
    XDrawSession session(this, false);
    if (!Port()) return;
    const XRect b = Bounds(true);
    const int w = std::abs(b.right - b.left);
    const int h = std::abs(b.bottom - b.top);
    for (const Icon& icon : layouts[layout]) {
        QPixmap* dim = icon.sub ? icons_[2] : icons_[0];
        QPixmap* lit = icon.sub ? icons_[3] : icons_[1];
        QPixmap* picture = IsBusLit(icon.bus, layout) ? lit : dim;
        if (!picture) continue;
        const int iw = dim ? dim->width() : picture->width();
        const int ih = dim ? dim->height() : picture->height();
        int x = 0, y = 5;
        switch (icon.where) {
            case kTopLeft: x = 5; break;
            case kTopQuarter: x = w / 4 - iw / 2 + 2; break;
            case kTopCentre: x = w / 2 - iw / 2; break;
            case kTopThreeQuarters: x = w / 4 + w / 2 - iw / 2 - 2; break;
            case kTopRight: x = w - iw - 5; break;
            case kBottomLeft: x = 5, y = h - ih - 5; break;
            case kBottomCentre: x = w / 2 - iw / 2, y = h - ih - 5; break;
            case kBottomRight: x = w - iw - 5, y = h - ih - 5; break;
            case kMiddleLeft: x = 5, y = h / 2 - ih / 2 - 2; break;
            case kMiddleRight: x = w - iw - 5, y = h / 2 - ih / 2 - 2; break;
        }
        DrawImage(picture, XRect(b.left + x, b.top + y, b.left + x + picture->width(), b.top + y + picture->height()));
    }
}
