// XSlider: geometry, dragging, keys, parameter feedback and the skinned drawing.
#include "qt/widgets/XSlider.h"
#include "qt/widgets/XSwipe.h"

#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/XColor.h"
#include "models/XInputState.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XColorTable.h"
#include "qt/views/XCursors.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XResourceManager.h"

namespace {

// A colour with amount added to (or taken from) each channel, the amount limited so that no
// channel leaves 0..255.
XColor Brightened(XColor c, int amount) {
    c.AdjustBrightness(amount);
    return c;
}

XColor Blend(const XColor& a, const XColor& b, float t) {
    XColor out;
    BlendColor(out, a, b, t);
    return out;
}

bool Usable(QPixmap* p) {
    // A picture can exist and still hold no image, so both cases count as missing.
    return p && !p->isNull();
}

}  // namespace

XSlider::XSlider() {
    SetForeColor(XColor(223, 224, 225, 255));
    SetBackColor(XColor(80, 80, 80, 255));
    XColor dim;
    // The fixed light grey stays only when the colour table has no "buttonDim" entry.
    if (GlobalColorTable().GetColor("buttonDim", dim) == kXOk) SetForeColor(dim);
}

XSlider::~XSlider() = default;

// ---- configuration ------------------------------------------------------------------------------

void XSlider::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    XResourceManager& resources = XResourceManager::Global();
    QPixmap* pictures[3] = {};
    for (int i = 0; i < 3; ++i) {
        // The pictures are numbered: 0 the background, 1 the thumb, 2 the thumb while dragged. A
        // missing or empty one leaves the member as it was.
        pictures[i] = resources.ImageFromDesc(attrs, i);
        if (!Usable(pictures[i])) pictures[i] = nullptr;
    }
    if (pictures[0]) {
        background_ = pictures[0];
        const XRect f = Frame();
        // The background decides the size: the top left corner from the template stays, while
        // width and height come from the picture.
        SetFrame(XRect(f.left, f.top, f.left + background_->width(), f.top + background_->height()));
    }
    if (pictures[1]) thumb_ = pictures[1];
    if (pictures[2]) pressed_ = pictures[2];

    XReadSliderKeys(attrs, knobOffset_, thumbHeight_, drawText_, simpleRender_, textRect_);
}

void XSlider::Attached() {
    const bool first = !WasAttached();
    XControl::Attached();
    // Without a background picture the slider becomes transparent, with black as its colour key.
    // This happens at the first attachment only, so later settings survive a reattachment.
    if (first && !background_) {
        SetTransparent(true);
        SetColorKey(XColor(0, 0, 0, 255));
    }
}

// ---- geometry ----------------------------------------------------------------------------------

bool XSlider::IsVertical() const {
    const XRect f = Frame();
    // The orientation follows the shape each time it is asked for; a square slider counts as
    // horizontal.
    return std::abs(f.bottom - f.top) > std::abs(f.right - f.left);
}

XSliderTrack XSlider::Track() {
    // The track is worked out afresh on each call, so a new frame or thumb picture takes effect at
    // once. A size of -1 tells it that there is no thumb picture.
    return XSliderTrack::Of(Bounds(true), IsVertical(), thumb_ ? thumb_->width() : -1, thumb_ ? thumb_->height() : -1,
                            thumbHeight_, knobOffset_);
}

XRect XSlider::ThumbRect(int p) {
    return Track().ThumbRect(p);
}

unsigned XSlider::StepCount() {
    // One step for each pixel the thumb can travel.
    return static_cast<unsigned>(Track().Travel());
}

double XSlider::FractionAt(const XPoint& p) {
    return Track().FractionAt(p, static_cast<int32>(StepCount()));
}

int XSlider::PositionAt(const XPoint& p) {
    return Track().PositionAt(p);
}

// ---- value -------------------------------------------------------------------------------------

void XSlider::StoreValue(int v) {
    // The control invalidates nothing for a value equal to the shown one.
    const int shown = ShownValue();
    // The shown value is set to v for the length of the base call, so the control sees no
    // difference and does not invalidate the whole view. It is then put back, because SetValue
    // still needs the old position.
    SetShownValue(v);
    XControl::SetValue(v);
    SetShownValue(shown);
}

void XSlider::SetValue(int v) {
    StoreValue(v);
    const int shown = ShownValue();
    if (v == shown) return;
    // A hidden slider has nothing to repaint, so the new value is simply recorded as shown.
    if (IsHidden()) {
        SetShownValue(v);
        return;
    }
    // The shown value stays at what was last painted until Draw updates it. Going from 40 to 55
    // and then to 70 before a repaint, the second call invalidates from 40 to 70 and so still
    // covers the painted thumb.
    InvalidateMove(shown, v);
}

void XSlider::InvalidateMove(int from, int to) {
    XRect both;
    both.Union(ThumbRect(from), ThumbRect(to));
    InvalidateRect(both);
}

// ---- input -------------------------------------------------------------------------------------

bool XSlider::MouseDown(const XPoint& p, int button) {
    XControl::MouseDown(p, button);
    // A disabled slider, button 2 and a click with Control held start no drag, but the click still
    // counts as handled.
    if (!IsEnabled() || button == 2 || IsControlDown()) return true;
    XTakeShiftSwipe(this, swipeEngaged_);
    XCursors::HidePointer();
    dragging_ = true;
    lastMouse_ = p;
    if (XParam* param = Param()) {
        // With a parameter, the change opened here stays open until MouseUp closes it, and the
        // position goes to the parameter as a fraction. Without one the slider stores the position
        // itself.
        param->BeginChange();
        param->SetNormalizedApproved(FractionAt(p));
    } else {
        SetValue(PositionAt(p));
    }
    XControl::SetFocus(true);
    return true;
}

bool XSlider::MouseMoved(const XPoint& p, int buttons) {
    if (!IsEnabled()) return XView::MouseMoved(p, buttons);
    // While a shift swipe takes the movement, the slider's own drag is left alone.
    if (XFollowShiftSwipe(this, swipeEngaged_)) return true;
    // The comparison is exact: the thumb follows only while button 1 is the sole button held.
    if (dragging_ && buttons == 1) {
        if (XParam* param = Param())
            param->SetNormalizedApproved(FractionAt(p));
        else
            SetValue(PositionAt(p));
    }
    lastMouse_ = p;
    return true;
}

bool XSlider::MouseUp(const XPoint& p, int button) {
    const bool was = dragging_;
    // EndChange and ShowPointer each answer a call made in MouseDown, so they run only if a drag
    // really began.
    if (dragging_) {
        if (XParam* param = Param()) param->EndChange();
        XCursors::ShowPointer();
    }
    dragging_ = false;
    XReleaseShiftSwipe(this, swipeEngaged_);
    // The pressed picture has to give way to the normal thumb. dragging_ is already false here,
    // and Draw goes by that flag to choose the picture.
    if (pressed_ && was) InvalidateRect(ThumbRect(ShownValue()));
    return XView::MouseUp(p, button);
}

bool XSlider::KeyDown(int key, int*) {
    if (!IsEnabled()) return false;
    if (key != kXKeyUp && key != kXKeyDown) return false;
    // At least one step of the parameter: a fine parameter on a long slider would otherwise
    // scale to no step at all.
    int32 n = static_cast<int32>(std::trunc(StepScale()));
    // The scale is cut to whole steps: 3.7 gives 3, and 0.4 gives 0, which is raised to 1.
    if (n == 0) n = 1;
    // Without a parameter the key changes nothing, yet is still reported as handled.
    if (XParam* param = Param()) param->StepBy(key == kXKeyUp ? n : -n, true);
    return true;
}

// ---- drawing -----------------------------------------------------------------------------------

XRect XSlider::PlacedTextRect(const XRect& t) const {
    // A text rectangle without width or height means the whole thumb. Otherwise it is relative to
    // the thumb: a left of 2 on a thumb starting at 50 puts the text at 52.
    if (textRect_.Width() == 0 || textRect_.Height() == 0) return t;
    const int32 l = t.left + textRect_.left;
    const int32 top = t.top + textRect_.top;
    return XRect(l, top, l + textRect_.Width(), top + textRect_.Height());
}

void XSlider::Draw() {
    if (!IsShowing()) return;
    // DrawSimple opens its own drawing session, so the branch comes before the one below.
    if (simpleRender_) {
        DrawSimple();
        return;
    }
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    ApplyColorsToPort();
    // Records what is about to be painted; SetValue measures the next move from it.
    SetShownValue(Value());
    const XRect t = ThumbRect(Value());
    const XRect b = Bounds(true);

    if (background_) {
        DrawImage(background_, XRect(b.left, b.top, b.left + background_->width(), b.top + background_->height()));
    } else {
        if (!IsTransparent()) FillRectColor(b, BackColor());
        const bool vertical = IsVertical();
        // The groove keeps a fifth of the thumb's length clear at both ends, 4 pixels for a thumb
        // of 20.
        const int32 f = (vertical ? t.Height() : t.Width()) / 5;
        XColor dark = BackColor();
        dark.ScalePercent(30);
        const XColor light = BackColor();
        XRect first, second;
        if (vertical) {
            // The groove is two strips of 2 pixels that meet on the middle line; the second gets
            // the colours in reverse order, so the shading mirrors across it.
            const int32 x = b.right - std::abs(b.right - b.left) / 2;
            first = XRect(x - 2, b.top + f, x, b.bottom - f);
            second = XRect(x, b.top + f, x + 2, b.bottom - f);
        } else {
            const int32 y = b.bottom - std::abs(b.bottom - b.top) / 2;
            first = XRect(b.left + f, y - 2, b.right - f, y);
            second = XRect(b.left + f, y, b.right - f, y + 2);
        }
        port->FillGradient(&first, &light, &dark, true);
        port->FillGradient(&second, &dark, &light, true);
    }

    QPixmap* picture = dragging_ && pressed_ ? pressed_ : thumb_;
    if (picture) {
        // The picture is drawn no larger than its own size and never beyond the thumb rectangle.
        const int32 w = std::min(picture->width(), t.Width());
        const int32 h = std::min(picture->height(), t.Height());
        DrawImage(picture, XRect(t.left, t.top, t.left + w, t.top + h));
    } else {
        DrawCap(t);
    }

    if (drawText_) {
        port->SetForeColor(ForeColor());
        DrawTextInRect(QString::number(Value()), PlacedTextRect(t), 1);
    }
}

void XSlider::DrawCap(const XRect& r) {
    XGraphicsPort* port = Port();
    if (!port) return;
    ApplyColorsToPort();
    if (!IsTransparent()) FillRectColor(r, BackColor());
    XColor c = ForeColor();
    if (IsDisabledByParam()) c.ScalePercent(50);
    const XColor black(0, 0, 0, 255);
    // Each fill covers all but a one-pixel ring of the one before, which builds the edge from
    // black through two blends to the full colour at an inset of 3.
    FillRectColor(r, black);
    FillRectColor(XRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), Blend(black, c, 0.5f));
    FillRectColor(XRect(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2), Blend(black, c, 0.8f));
    const XRect in(r.left + 3, r.top + 3, r.right - 3, r.bottom - 3);
    FillRectColor(in, c);
    const XColor light = Brightened(c, 20);
    const XColor shadow = Brightened(c, -100);
    const XColor band = Brightened(c, -20);
    const int32 L = r.left, T = r.top, R = r.right, B = r.bottom;
    if (IsVertical()) {
        port->SetForeColor(light);
        DrawLineXY(L + 3, T + 2, R - 4, T + 2);
        DrawLineXY(L + 2, T + 3, L + 3, T + 2);
        DrawLineXY(R - 4, T + 2, R - 3, T + 3);
        port->SetForeColor(shadow);
        DrawLineXY(L + 3, B - 3, R - 4, B - 3);
        DrawLineXY(L + 2, B - 4, L + 3, B - 3);
        DrawLineXY(R - 4, B - 3, R - 3, B - 4);
        // The band starts a third of the way into the inner area and is a third of the whole cap
        // high. For a cap of 30 the inner height is 24, so it starts 8 below the inner top and is
        // 10 high; the yellow line lies 15 above the bottom.
        const int32 top = in.top + std::abs(in.bottom - in.top) / 3;
        FillRectColor(XRect(in.left, top, in.right, top + std::abs(B - T) / 3), band);
        port->SetForeColor(XColor(244, 238, 38, 255));
        const int32 y = B - std::abs(B - T) / 2;
        DrawLineXY(in.left, y, in.right, y);
    } else {
        const int32 left = in.left + std::abs(in.right - in.left) / 3;
        FillRectColor(XRect(left, in.top, left + std::abs(R - L) / 3, in.bottom), band);
        port->SetForeColor(XColor(244, 238, 38, 255));
        const int32 x = R - std::abs(R - L) / 2;
        DrawLineXY(x, in.top, x, in.bottom);
    }
}

void XSlider::DrawSimple() {
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    ApplyColorsToPort();
    const bool vertical = IsVertical();
    auto marker = [&](int p) {
        XRect m = ThumbRect(p);
        // The marker is the first 2 pixels of the thumb rectangle along the track.
        if (vertical)
            m.bottom = m.top + 2;
        else
            m.right = m.left + 2;
        return m;
    };
    auto restore = [&](const XRect& r) {
        if (background_)
            DrawImageRect(background_, r, r);
        else
            FillRectColor(r, BackColor());
    };
    auto paintMarker = [&](const XRect& m) {
        if (thumb_)
            DrawImageRect(thumb_, XRect(0, 0, thumb_->width(), thumb_->height()), m);
        else
            FillRectColor(m, ForeColor());
    };
    const XRect b = Bounds(true);
    // A regular repaint, or a shown value of -1, redraws everything. Otherwise only the old and
    // the new marker are touched.
    if (IsDrawing() || ShownValue() == -1) {
        restore(b);
        SetShownValue(Value());
        const XRect m = marker(Value());
        paintMarker(m);
        if (drawText_) {
            port->SetForeColor(ForeColor());
            DrawTextInRect(QString::number(Value()), PlacedTextRect(m), 1);
        }
        return;
    }
    if (Value() == ShownValue()) return;
    const XRect old = marker(ShownValue());
    const XRect now = marker(Value());
    // The old marker is erased before the new one is painted. The two can overlap on a short move,
    // and the other order would wipe out part of the new one.
    restore(old);
    paintMarker(now);
    if (drawText_ && Param()) {
        port->SetForeColor(ForeColor());
        DrawTextInRect(QString::fromUtf8(Param()->Text()), PlacedTextRect(now), 1);
    }
    // Updated last, since the old marker's place was derived from it.
    SetShownValue(Value());
}
