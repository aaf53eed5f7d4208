// XPanner and XSurroundPanner on JUCE: configuration, dragging the balls, redrawing them as
// their parameters move, and drawing the field, the balls and the speaker icons.
#include "widgets-juce/XPanner.h"

#include <algorithm>

#include "core/XInputState.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XParamBinding.h"
#include "core/XShiftSwipe.h"
#include "juce/XControlRegistry.h"
#include "juce/XFont.h"
#include "juce/XGraphicsPort.h"
#include "juce/XImage.h"
#include "juce/XResourceManager.h"

inline namespace juce_edition {

namespace {

XImage* Picture(const char* name) {
    // A null or empty name, an unknown picture and one without area all give null, so callers need
    // to test only the pointer before they use its size.
    XImage* picture = name && *name ? XResourceManager::Global().ImageByName(name) : nullptr;
    return picture && picture->Width() > 0 && picture->Height() > 0 ? picture : nullptr;
}

}  // namespace

// ---- XPanner ----------------------------------------------------------------------------------

XPanner::~XPanner() {
    // The parameters must drop this view before it is gone, or a later change would call a
    // destroyed observer.
    model_.StopObserving(this);
}

void XPanner::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    const char* name = nullptr;
    // The assignment inside the condition means that a name without a usable picture clears the
    // background, while a missing attribute keeps it. The frame takes the picture's size only when
    // there is one.
    if (attrs.FindString("imagename", &name) == kXOk && (background_ = Picture(name))) {
        const XRect f = Frame();
        SetFrame(XRect(f.left, f.top, f.left + background_->Width(), f.top + background_->Height()));
    }
    // The model loads ball pictures through Picture and measures one by its longer side, so 12 by
    // 16 counts as 16.
    model_.Configure(attrs, this, &Picture, [](XImage* p) { return std::max(p->Width(), p->Height()); });
}

void XPanner::Attached() {
    XView::Attached();
    model_.UpdateRects(LocalBounds());
    // The last ball starts as the selected one; with no balls this is -1.
    model_.selected = CountBalls() - 1;
}

XParam* XPanner::Param() {
    // A ball has two parameters, but the view can name only one: the x parameter of the selected
    // ball, or else that of the first.
    if (XPannerBall* b = BallAt(model_.selected)) return b->x;
    if (XPannerBall* b = BallAt(0)) return b->x;
    return nullptr;
}

void XPanner::InvalidateBall(int32 index, bool drawn) {
    XPannerBall* b = BallAt(index);
    if (!b) return;
    // The drawn rectangle is where the ball was last painted, the other where it belongs now. A
    // moved ball needs both invalidated.
    const XRect r = drawn ? b->drawnRect : b->rect;
    const XRect bounds = LocalBounds();
    if (model_.crosshairs) {
        // Crosshairs run across the whole view, so a full-width and a full-height band are
        // redrawn. For a ball from 20 to 30 the bands reach from 19 to 31.
        InvalidateRect(XRect(bounds.left - 1, r.top - 1, bounds.right + 1, r.bottom + 1));
        InvalidateRect(XRect(r.left - 1, bounds.top - 1, r.right + 1, bounds.bottom + 1));
    } else {
        InvalidateRect(XRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1));
    }
}

// ---- the mouse --------------------------------------------------------------------------------

bool XPanner::MouseDown(const XPoint& p, int32 button) {
    if (button != 1) {
        ShowContextMenu(p);
        return true;
    }
    XShiftSwipeTake(&RootView()->Container(), this, swiping_);
    HideCursor();
    int32& dragged = model_.dragged;
    int32& selected = model_.selected;
    dragged = model_.BallAt(p);
    if (dragged >= 0) {
        // Control resets the ball under the pointer but leaves it dragged, so moving on from here
        // still drags it.
        if (IsControlDown()) {
            InvalidateBall(selected, false);
            model_.Reset(BallAt(dragged));
        }
        SetFocus(true);
        model_.last = p;
        if (dragged != selected) {
            // The old and the new selection are both redrawn, because the crosshairs leave one
            // ball for the other.
            InvalidateBall(selected, false);
            selected = dragged;
            InvalidateBall(selected, false);
        }
        return true;
    }
    // A press beside the balls moves one only if it is the only one, since it is then clear which
    // is meant. It jumps to the point on both axes and can be dragged on from there.
    if (CountBalls() == 1 && LocalBounds().Contains(p.x, p.y)) {
        dragged = 0;
        InvalidateBall(0, false);
        XPannerBall* b = BallAt(0);
        if (IsControlDown()) {
            model_.Reset(b);
            // Ending the drag keeps the next move from overwriting the values just reset.
            dragged = -1;
        } else {
            XPannerSetFromPoint(LocalBounds(), b->x, b->y, p, true, true);
        }
        model_.last = p;
    }
    return true;
}

bool XPanner::MouseMoved(const XPoint& p, int32 button) {
    XPannerBall* b = BallAt(model_.dragged);
    if (!b) return XView::MouseMoved(p, button);
    // A move that the swipe helper takes ends here and leaves the ball where it is.
    if (XShiftSwipeFollow(&RootView()->Container(), this, swiping_)) return true;
    const XRect bounds = LocalBounds();
    const XPoint c = XPannerClamp(bounds, p);
    // Only an axis that changed is written, so a level drag leaves the y parameter alone. Because
    // clamped points are compared, moving further out beyond an edge writes nothing more on that
    // axis.
    XPannerSetFromPoint(bounds, b->x, b->y, c, c.x != model_.last.x, c.y != model_.last.y);
    model_.last = c;
    return true;
}

bool XPanner::MouseUp(const XPoint& p, int32 button) {
    ShowCursor();
    // With no ball dragged, later moves go to the base view again.
    model_.dragged = -1;
    XShiftSwipeRelease(&RootView()->Container(), this, swiping_);
    return XView::MouseUp(p, button);
}

// ---- parameters -------------------------------------------------------------------------------

void XPanner::ParamChanged(int32 code, XParam* source, int32 userData) {
    // Balls are observed with their index plus one, so a notice with 3 belongs to ball 2. The
    // value 0 marks a parameter that is not a ball's and goes on to the base view.
    if ((code == kXParamChanged || code == kXParamChangedApproved) && userData > 0) {
        XPannerBall* b = model_.Notifier(userData, source);
        if (!b) return;
        // A change from elsewhere selects the ball too, so the selection follows the parameter
        // that moved last.
        model_.selected = userData - 1;
        model_.UpdateRect(model_.selected, LocalBounds());
        if (b->Moved()) {
            // The first call covers the ball's new place, the second the place where it was last
            // painted.
            InvalidateBall(model_.selected, false);
            InvalidateBall(model_.selected, true);
        }
        return;
    }
    // The model lets go of the parameter before the base view handles the notice, so no ball keeps
    // a pointer to it.
    if (code == kXParamGoingAway && source) model_.Forget(source);
    XView::ParamChanged(code, source, userData);
}

// ---- drawing ----------------------------------------------------------------------------------

void XPanner::DrawBackground(XGraphicsPort* port) {
    SetupPort(port);
    const XRect b = LocalBounds();
    port->EraseRect(b);
    if (background_) {
        // The picture is stretched to the bounds and replaces the centre lines. Without one, a
        // field of 100 by 80 gets its lines at x 50 and y 40.
        port->DrawImageRect(background_, background_->Bounds(), b);
        return;
    }
    XColor dark = BackColor();
    dark.AdjustBrightness(-50);
    port->SetForeColor(dark);
    port->DrawLine(b.left, b.Height() / 2, b.right - 1, b.Height() / 2);
    port->DrawLine(b.Width() / 2, b.top, b.Width() / 2, b.bottom);
    port->SetForeColor(ForeColor());
}

void XPanner::Draw(XGraphicsPort* port) {
    if (!port) return;
    DrawBackground(port);
    if (!isVisible()) return;
    const XRect bounds = LocalBounds();
    if (XPannerBall* s = BallAt(model_.selected); model_.crosshairs && s) {
        s->MarkDrawn();
        // The limit keeps the line visible at the edge: a ball from 95 to 105 in a height of 100
        // has its centre at 100, and the line is drawn at 99.
        const int32 cy = std::min((s->rect.top + s->rect.bottom) / 2, bounds.Height() - 1);
        const int32 cx = std::min((s->rect.left + s->rect.right) / 2, bounds.Width() - 1);
        port->SetForeColor(ForeColor());
        port->DrawLine(bounds.left, cy, bounds.right, cy);
        port->DrawLine(cx, bounds.top, cx, bounds.bottom);
    }
    const XFont* font = Font();
    const int32 fontHeight = font ? static_cast<int32>(font->Height()) : 0;
    for (int32 i = 0; i < CountBalls(); ++i) {
        XPannerBall* b = BallAt(i);
        // The first ball without both parameters ends the loop, so the balls after it are not
        // drawn either.
        if (!b->x || !b->y) break;
        // Recording the place painted is what lets InvalidateBall erase the ball there after it
        // has moved.
        b->MarkDrawn();
        const XRect& r = b->rect;
        if (b->picture) {
            // The picture keeps its own size and is placed by the top left corner of the ball's
            // rectangle.
            port->DrawImage(b->picture,
                            XRect(r.left, r.top, r.left + b->picture->Width(), r.top + b->picture->Height()));
        } else {
            port->SetForeColor(b->fill);
            port->FillCircleInRect(r, true);
        }
        // A ball up to 9 wide gets no label. On larger ones the text is centred by height: a font
        // of 12 in a ball of 20 starts 4 lower.
        if (model_.labels && r.Width() > 9) {
            port->SetTextFlags(4);
            port->SetForeColor(b->labelColor);
            XRect t = r;
            if (fontHeight < t.Height()) t.top += (t.Height() - fontHeight) / 2;
            port->DrawTextInRect(t, b->name.CStr(), 1);
        }
    }
}

// ---- XSurroundPanner --------------------------------------------------------------------------

XSurroundPanner::~XSurroundPanner() {
    // These parameters are observed apart from the balls, whose observers the base destructor
    // removes afterwards.
    if (mode_) mode_->RemoveObserver(this);
    for (XParam* p : bus_)
        if (p) p->RemoveObserver(this);
}

void XSurroundPanner::Observe(XParam*& slot, XParam* param) {
    // The old parameter is released before the slot is overwritten, as its pointer would be lost
    // otherwise. The user value 0 keeps these notices out of the ball branch in
    // XPanner::ParamChanged.
    if (slot) slot->RemoveObserver(this);
    slot = param;
    if (slot) slot->AddObserver(this, 0, true);
}

void XSurroundPanner::Configure(const XMessage& attrs) {
    XPanner::Configure(attrs);
    // A parameter that the template does not give leaves its slot and observer as they were.
    if (XParam* m = TemplateParam(attrs, "modeparam", 0)) Observe(mode_, m);
    for (int32 i = 0; i < 8; ++i)
        if (XParam* b = TemplateParam(attrs, "busassignparam", i)) Observe(bus_[i], b);
    // The order fixes the icon indices: speakers at 0 and 1, subwoofers at 2 and 3, dim before
    // lit. SpeakerRect and DrawBackground compute their indices from it.
    const char* keys[4] = {"dimspeakericon", "litspeakericon", "dimsubwoofericon", "litsubwoofericon"};
    for (int i = 0; i < 4; ++i) {
        const char* name = nullptr;
        if (attrs.FindString(keys[i], &name) == kXOk) icons_[i] = Picture(name);
    }
    InvalidateBounds();
}

XRect XSurroundPanner::SpeakerRect(int place, bool sub) const {
    // The dim icon alone sets the place and size. Without it the rectangle is empty and the
    // speaker is not drawn, even when a lit icon exists.
    const XImage* icon = icons_[sub ? 2 : 0];
    if (!icon) return XRect(0, 0, 0, 0);
    return XSpeakerRect(place, Width(), Height(), icon->Width(), icon->Height());
}

void XSurroundPanner::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (source && (source == mode_ || std::find(bus_, bus_ + 8, source) != bus_ + 8)) {
        if (code == kXParamChanged || code == kXParamChangedApproved) {
            // A mode or bus change can alter several icons, so the whole view is redrawn.
            InvalidateBounds();
            return;
        }
        if (code == kXParamGoingAway) {
            if (source == mode_) mode_ = nullptr;
            // All slots are searched because one parameter may serve several buses.
            for (XParam*& p : bus_)
                if (p == source) p = nullptr;
            return;
        }
    }
    XPanner::ParamChanged(code, source, userData);
}

void XSurroundPanner::DrawBackground(XGraphicsPort* port) {
    XPanner::DrawBackground(port);
    for (const XSurroundSpeaker& speaker : XSurroundSpeakers(Layout())) {
        const XRect at = SpeakerRect(speaker.place, speaker.sub);
        // A lit subwoofer takes icon 2 + 1 = 3, a dim speaker icon 0.
        const XImage* picture = icons_[(speaker.sub ? 2 : 0) + (XSurroundBusLit(bus_[speaker.bus]) ? 1 : 0)];
        if (!picture || at.Width() <= 0) continue;
        port->DrawImage(picture, XRect(at.left, at.top, at.left + picture->Width(), at.top + picture->Height()));
    }
}

// ---- registrar --------------------------------------------------------------------------------

void RegisterPannerControls() {
    XControlRegistry::Register("xypanner", &XMakeView<XPanner>);
    XControlRegistry::Register("surroundpanner", &XMakeView<XSurroundPanner>);
}

}  // namespace juce_edition
