// XPannerModel: what the XY and surround panners of both toolkit editions share and holds no
// toolkit type: the template keys, the balls with their parameter pairs, a ball's rectangle
// from its parameters and the parameters from a point, the ball under a point, and the
// surround panner's layouts and speaker places.
//
// A ball's centre is x = (x value - min) / (max - min) x width from the left and
// y = (y value - min) / (max - min) x height from the bottom; a ball with an empty range keeps
// its last rectangle. Picture is the edition's picture type. GUI thread only.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/XColor.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "models/XParamBinding.h"

class XHandler;

// "ballheight": 6 when absent or not positive, at most 10000.
int32 XPannerBallHeight(const XMessage& attrs);
// The "style" words "nocrosshairs" and "nolabels" (any case) switch those off.
void XPannerStyleFlags(const XMessage& attrs, bool& crosshairs, bool& labels);
// The rectangle of a ball of size pixels for its parameters within bounds; false (rect
// untouched) without both parameters or with an empty range.
bool XPannerBallRect(const XRect& bounds, XParam* x, XParam* y, int32 size, XRect& rect);
// p held inside bounds.
XPoint XPannerClamp(const XRect& bounds, const XPoint& p);
// Sets the y parameter (setY) and the x parameter (setX) from p held inside bounds, with
// notification; an axis of bounds without length sets nothing.
void XPannerSetFromPoint(const XRect& bounds, XParam* x, XParam* y, const XPoint& p, bool setX, bool setY);

template <class Picture>
struct XPannerBallOf {
    XParam* x = nullptr;
    XParam* y = nullptr;
    Picture* picture = nullptr;
    int32 size = 6;
    XColor labelColor{0, 0, 0, 255};
    XRect drawnRect{0, 0, 0, 0};
    XColor drawnFill{0, 0, 0, 255};
    XString drawnName;
    XRect rect{0, 0, 0, 0};
    XColor fill{0, 0, 0, 255};
    XString name;

    // The drawn values become the new ones.
    void MarkDrawn() {
        drawnRect = rect;
        drawnFill = fill;
        drawnName = name;
    }
    // True when what is drawn differs from what the parameters ask for.
    bool Moved() const { return rect != drawnRect || fill != drawnFill || name != drawnName; }
};

// The balls of a panner and its drag state.
template <class Picture>
class XPannerModelOf {
public:
    using Ball = XPannerBallOf<Picture>;

    XPannerModelOf() = default;
    XPannerModelOf(const XPannerModelOf&) = delete;
    XPannerModelOf& operator=(const XPannerModelOf&) = delete;

    // Reads the style, then ball after ball until one misses its x or y parameter; each
    // ball's parameters are observed by observer under the code index + 1. picture (name)
    // gives a "ballimage" picture or null; pictureSize (picture) its larger side.
    template <class PictureFn, class SizeFn>
    void Configure(const XMessage& attrs, XHandler* observer, PictureFn picture, SizeFn pictureSize) {
        XPannerStyleFlags(attrs, crosshairs, labels);
        const int32 ballHeight = XPannerBallHeight(attrs);
        for (int32 i = 0;; ++i) {
            XParam* x = TemplateParam(attrs, "xparam", i);
            XParam* y = TemplateParam(attrs, "yparam", i);
            if (!x || !y) break;
            auto ball = std::make_unique<Ball>();
            ball->x = x;
            ball->y = y;
            const char* text = nullptr;
            if (attrs.FindString("ballimage", &text, i) == kXOk && text) ball->picture = picture(text);
            ball->size = ball->picture ? pictureSize(ball->picture) : ballHeight;
            // Names are shown as text, never read as a format.
            if (attrs.FindString("ballName", &text, i) == kXOk && text)
                ball->name = text;
            else
                ball->name = std::to_string(i).c_str();
            XColor c;
            if (attrs.FindColor("color1", &c, i) == kXOk) ball->fill = c;
            if (attrs.FindColor("color2", &c, i) == kXOk) ball->labelColor = c;
            balls_.push_back(std::move(ball));
            x->AddObserver(observer, i + 1, true);
            y->AddObserver(observer, i + 1, true);
        }
    }
    // The "imagename" key: background becomes its picture (null when picture (name) finds
    // none) and true is answered when there is one; without the key background stays.
    template <class PictureFn>
    static bool Background(const XMessage& attrs, PictureFn picture, Picture*& background) {
        const char* name = nullptr;
        return attrs.FindString("imagename", &name) == kXOk && (background = picture(name)) != nullptr;
    }
    // Stops observer observing every ball's parameters.
    void StopObserving(XHandler* observer) {
        for (auto& b : balls_) {
            if (b->x) b->x->RemoveObserver(observer);
            if (b->y) b->y->RemoveObserver(observer);
        }
    }
    // A parameter that goes away is never read again.
    void Forget(XParam* param) {
        for (auto& b : balls_) {
            if (b->x == param) b->x = nullptr;
            if (b->y == param) b->y = nullptr;
        }
    }

    int32 Count() const { return static_cast<int32>(balls_.size()); }
    Ball* At(int32 index) const {
        return index >= 0 && index < Count() ? balls_[static_cast<size_t>(index)].get() : nullptr;
    }
    void UpdateRect(int32 index, const XRect& bounds) {
        if (Ball* b = At(index)) XPannerBallRect(bounds, b->x, b->y, b->size, b->rect);
    }
    void UpdateRects(const XRect& bounds) {
        for (int32 i = 0; i < Count(); ++i) UpdateRect(i, bounds);
    }
    // Once the panner is attached: every rectangle within bounds, the last ball selected.
    void Attached(const XRect& bounds) {
        UpdateRects(bounds);
        selected = Count() - 1;
    }
    // The selected ball's x parameter; the first ball's when none is selected.
    XParam* SelectedParam() const {
        if (const Ball* b = At(selected)) return b->x;
        return Count() > 0 ? At(0)->x : nullptr;
    }
    // Both parameters of the ball back at their defaults.
    static void Reset(Ball* b) {
        if (!b || !b->x || !b->y) return;
        b->y->ResetToDefault();
        b->x->ResetToDefault();
    }
    // The last ball whose rectangle (edges included) holds p; -1 for none.
    int32 BallAt(const XPoint& p) const {
        for (int32 i = Count() - 1; i >= 0; --i) {
            const XRect& r = balls_[static_cast<size_t>(i)]->rect;
            if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) return i;
        }
        return -1;
    }
    // The ball whose parameter notified under code (index + 1); null when the code or the
    // parameter is not one of its own.
    Ball* Notifier(int32 code, XParam* source) const {
        Ball* b = At(code - 1);
        return b && source && (source == b->x || source == b->y) ? b : nullptr;
    }

    // ---- what the panners of both editions do; redraw (index) redraws a ball at its new
    // place, redrawBoth (index) at its drawn and new places ----

    // A press of the first button at p within bounds: the ball under it (the later of
    // overlapping balls) is dragged and selected, Control resetting it; without one, a lone
    // ball jumps to a press inside bounds, or with Control is reset and not dragged. True
    // when a ball was hit (the panner then takes the focus).
    template <class Redraw>
    bool Press(const XPoint& p, const XRect& bounds, bool control, Redraw redraw) {
        dragged = BallAt(p);
        if (dragged >= 0) {
            if (control) {
                redraw(selected);
                Reset(At(dragged));
            }
            last = p;
            if (dragged != selected) {
                redraw(selected);
                selected = dragged;
                redraw(selected);
            }
            return true;
        }
        if (Count() == 1 && bounds.Contains(p.x, p.y)) {
            dragged = 0;
            redraw(0);
            Ball* b = At(0);
            if (control) {
                Reset(b);
                dragged = -1;
            } else {
                XPannerSetFromPoint(bounds, b->x, b->y, p, true, true);
            }
            last = p;
        }
        return false;
    }
    // A drag to p: the dragged ball's parameters follow the axes whose position (held inside
    // bounds) changed since the last point.
    void DragTo(const XPoint& p, const XRect& bounds) {
        Ball* b = At(dragged);
        if (!b) return;
        const XPoint c = XPannerClamp(bounds, p);
        XPannerSetFromPoint(bounds, b->x, b->y, c, c.x != last.x, c.y != last.y);
        last = c;
    }
    // A change of a ball's parameter (code: index + 1): the ball is selected, its rectangle
    // follows within bounds and, when it looks different, it is redrawn at both places. False
    // when source is not that ball's.
    template <class RedrawBoth>
    bool Changed(int32 code, XParam* source, const XRect& bounds, RedrawBoth redrawBoth) {
        Ball* b = Notifier(code, source);
        if (!b) return false;
        selected = code - 1;
        UpdateRect(selected, bounds);
        if (b->Moved()) redrawBoth(selected);
        return true;
    }
    // A parameter's notification to the panner (userData: the code it observes under): a
    // change of a ball's parameter goes to Changed and is taken (true); a parameter going
    // away is forgotten, and that and anything else goes on to the view (false).
    template <class RedrawBoth>
    bool Notified(int32 code, XParam* source, int32 userData, const XRect& bounds, RedrawBoth redrawBoth) {
        if ((code == kXParamChanged || code == kXParamChangedApproved) && userData > 0) {
            (void)Changed(userData, source, bounds, redrawBoth);  // another ball's parameter: nothing to do
            return true;
        }
        if (code == kXParamGoingAway && source) Forget(source);
        return false;
    }
    // Calls draw(ball) for the balls in order up to the first that misses a parameter, each
    // ball then counted as drawn.
    template <class Draw>
    void ForEachShownBall(Draw draw) {
        for (auto& b : balls_) {
            if (!b->x || !b->y) break;
            b->MarkDrawn();
            draw(*b);
        }
    }
    // A ball's label is drawn with labels on and a ball wider than 9 pixels.
    bool ShowsLabel(const XRect& ballRect) const { return labels && ballRect.Width() > 9; }
    // The areas that redraw a ball at its new (or drawn) place: with crosshairs the bands
    // across bounds through its rows and its columns, else its rectangle; each grown by 1.
    // The number of areas (0 without the ball).
    int RedrawAreas(int32 index, bool drawn, const XRect& bounds, XRect areas[2]) const {
        const Ball* b = At(index);
        if (!b) return 0;
        const XRect r = drawn ? b->drawnRect : b->rect;
        if (!crosshairs) {
            areas[0] = XRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
            return 1;
        }
        areas[0] = XRect(bounds.left - 1, r.top - 1, bounds.right + 1, r.bottom + 1);
        areas[1] = XRect(r.left - 1, bounds.top - 1, r.right + 1, bounds.bottom + 1);
        return 2;
    }
    // The crosshair's centre through the selected ball, held inside bounds (the ball is then
    // drawn); false without crosshairs or a selected ball.
    bool Crosshair(const XRect& bounds, XPoint& centre) {
        Ball* s = At(selected);
        if (!crosshairs || !s) return false;
        s->MarkDrawn();
        centre.x = std::min((s->rect.left + s->rect.right) / 2, bounds.right - 1);
        centre.y = std::min((s->rect.top + s->rect.bottom) / 2, bounds.bottom - 1);
        return true;
    }
    // Where a ball's label goes: its rectangle, the top lowered by half the room left by a
    // font lower than the ball.
    static XRect LabelRect(const XRect& r, int32 fontHeight) {
        XRect t = r;
        if (fontHeight < t.Height()) t.top += (t.Height() - fontHeight) / 2;
        return t;
    }

    int32 selected = -1;
    int32 dragged = -1;
    XPoint last;
    bool crosshairs = true;
    bool labels = true;

private:
    std::vector<std::unique_ptr<Ball>> balls_;
};

// ---- surround -----------------------------------------------------------------------------

// A speaker icon of a surround layout: the bus parameter (0 to 7) that lights it, its
// place (1 to 12, as XSpeakerRect numbers them) and whether it is the subwoofer.
struct XSurroundSpeaker {
    int bus;
    int place;
    bool sub;
};

// The surround panner's mode and eight bus-assign parameters, observed under code 0.
class XSurroundParams {
public:
    // "modeparam" and "busassignparam" 0 to 7, each found observed by observer.
    void Configure(const XMessage& attrs, XHandler* observer);
    void SetMode(XHandler* observer, XParam* mode) { Observe(observer, mode_, mode); }
    void SetBus(XHandler* observer, XParam* bus, int index) {
        if (index >= 0 && index < 8) Observe(observer, bus_[index], bus);
    }
    void StopObserving(XHandler* observer);
    // A notification from source: true when source is one of these and the code a change
    // (redraw is set) or going away (the parameter is forgotten); anything else goes on to
    // the panner.
    bool Take(int32 code, XParam* source, bool& redraw);

    XParam* Mode() const { return mode_; }
    XParam* Bus(int index) const { return index >= 0 && index < 8 ? bus_[index] : nullptr; }

private:
    void Observe(XHandler* observer, XParam*& slot, XParam* param);

    XParam* mode_ = nullptr;
    XParam* bus_[8] = {};
};

// The layout of a mode parameter's value: 0 to 3 give 1 to 4, 4 gives 6, 5 gives 7, any
// other value (or no parameter) 0.
int XSurroundLayout(XParam* mode);
// The speakers of a layout (0 to 7) in drawing order; none for other layouts.
const std::vector<XSurroundSpeaker>& XSurroundSpeakers(int layout);
// Whether a bus parameter lights its speaker: above 0.
inline bool XSurroundBusLit(XParam* bus) {
    return bus && bus->Value() > 0;
}
// The place of speaker 1 to 12 of a width x height panner for an iconWidth x iconHeight
// icon: the top row left to right (1 to 5), the bottom row (6 to 10), then the middle of
// the left and right edges (11, 12). Empty for other numbers or an empty icon.
XRect XSpeakerRect(int place, int32 width, int32 height, int32 iconWidth, int32 iconHeight);
