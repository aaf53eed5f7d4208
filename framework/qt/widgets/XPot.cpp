// XPot: configuration, angles, turning by mouse and keys, the simulated button and drawing.
#include "qt/widgets/XPot.h"
#include "qt/widgets/XSwipe.h"

#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "core/XApplication.h"
#include "core/XColor.h"
#include "models/XInputState.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "platform/Time.h"
#include "qt/views/IViewContainer.h"
#include "qt/views/XCursors.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XSlider.h"
#include "editions/XQtEdition.h"

namespace {

// The last mouse point of the drag in progress; one drag runs at a time.
XPoint gLastMouse;

XColor Blend(const XColor& a, const XColor& b, float t) {
    XColor out;
    BlendColor(out, a, b, t);
    return out;
}

}  // namespace

XPot::XPot() = default;

XPot::~XPot() {
    pictures_.MakeEmpty();
}

void XPot::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    XResourceManager& resources = XResourceManager::Global();
    const char* name = nullptr;
    // A non-empty "imagename" wins even when its picture cannot be found. The array keys are read
    // only when the name is missing or empty.
    if (attrs.FindString("imagename", &name) == kXOk && name && *name) {
        QPixmap* p = resources.ImageByName(name);
        if (p && !p->isNull()) (void)pictures_.AddItem(p);  // a pointer list refuses only past its 2 GB limit
    } else {
        const char* base = nullptr;
        int32 count = 0;
        if (attrs.FindString("imageArrayBase", &base) == kXOk && base && *base &&
            attrs.FindInt32("imageCount", &count) == kXOk && count > 0)
            resources.LoadImageArray(base, static_cast<unsigned>(std::min(count, kXKnobMaxFrames)), pictures_);
    }

    // The list may still be empty here, in which case XKnobFrame gets a width of -1 and a height
    // of 0 in place of picture sizes. The frame must be settled before the centre and radius are
    // worked out, because those are taken from the bounds.
    const auto* first = static_cast<QPixmap*>(pictures_.ItemAt(0));
    const XRect f = Frame();
    const XRect sized = XKnobFrame(f, first ? first->width() : -1, first ? first->height() : 0);
    if (sized != f) SetFrame(sized);
    XKnobCentreAndRadius(attrs, Bounds(false), center_, radius_);

    bool flag = false;
    if (attrs.FindBool("valuetext", &flag) == kXOk) valueText_ = flag;
    ForEachStyleWord(attrs, [this, &attrs, &resources](const char* word) {
        if (!strcasecmp(word, "noline")) drawLine_ = false;
        if (!strcasecmp(word, "simButton")) {
            simButton_ = true;
            const char* pressed = nullptr;
            // The pressed picture is looked up only under the "simButton" style. A name that gives
            // no usable picture leaves the pointer null, and Draw then shows the press by shifting
            // the knob instead.
            if (attrs.FindString("simButtonImage", &pressed) == kXOk) {
                QPixmap* p = resources.ImageByName(pressed);
                pressedPicture_ = p && !p->isNull() ? p : nullptr;
            }
        }
    });
    const char* type = nullptr;
    if (attrs.FindString("type", &type) == kXOk && type) type_ = XKnobType(type);
}

// ---- angles ------------------------------------------------------------------------------------

unsigned XPot::StepCount() {
    // Gives two steps for each pixel of frame height, so a knob 40 high has 80. The absolute value
    // keeps the count from going negative when the frame's bottom lies above its top.
    return static_cast<unsigned>(2 * std::abs(Frame().Height()));
}

int XPot::StepsFromParam(XParam* p) {
    return p ? XKnobAngle(p->CurrentStep(), p->StepCount()) : 0;
}

// Converts the value to a step first, so values that fall on the same step give the same angle.
int XPot::AngleForValue(double value) {
    XParam* p = Param();
    return p ? XKnobAngle(p->StepOf(value), p->StepCount()) : 0;
}

// The factor turns degrees into radians. The sine is subtracted from x and the cosine added to y,
// which puts 0 at the bottom and turns clockwise on a y axis that grows downwards. With centre
// (50, 50) and radius 20, angle 0 gives (50, 70) and angle 90 gives (30, 50). Fractions are cut
// toward zero.
XPoint XPot::PointerEnd(int angle) const {
    const double a = angle * 0.01745329252111111;
    return XPoint(center_.x - static_cast<int32>(std::sin(a) * radius_),
                  center_.y + static_cast<int32>(std::cos(a) * radius_));
}

int32 XPot::FrameIndex() {
    const int32 c = pictures_.CountItems();
    XParam* p = Param();
    // Answers -1 without pictures and 0, the first frame, when there are pictures but no
    // parameter. Draw asks for a frame only after checking that the list is not empty.
    if (c == 0 || !p) return c == 0 ? -1 : 0;
    return XKnobFrameIndex(p->CurrentStep(), p->StepCount(), c);
}

// ---- keys and taps -----------------------------------------------------------------------------

bool XPot::KeyDown(int key, int*) {
    XParam* p = Param();
    // Returning false reports the key as unhandled. A simulated button takes no keys here, and
    // neither does a disabled knob or one without a parameter.
    if (!IsEnabled() || simButton_ || !p) return false;
    int32 n = 0;
    if (!XKnobKeySteps(key, StepScale(), n)) return false;
    p->StepBy(n, true);
    return true;
}

XView* XPot::Click(const XPoint& p) {
    // Only a touchable, enabled knob with a parameter turns a tap into a posted message. It then
    // claims the click even if posting failed, while the other cases go to the plain view's
    // handling.
    if (!simButton_ && IsTouchable() && IsEnabled() && Param()) {
        XMessage m(kXMsgPotTapped);
        m.AddPointer("param", Param());
        m.AddPointer(kQtWindowField, TopLevelWidget());
        if (XApplication* app = GetApplication(); app && app->PostMessage(&m) != kXOk)
            LogPrintf("XPot: the tap could not be posted");
        return this;
    }
    return XView::Click(p);
}

// ---- the mouse ---------------------------------------------------------------------------------

bool XPot::MouseDown(const XPoint& p, int button) {
    if (simButton_) {
        if (button == 1 && IsEnabled() && Message()) {
            // For a simulated button dragging_ means "held down". A second press while it is held
            // is swallowed, so the press message goes out once per hold.
            if (dragging_) return true;
            dragging_ = Bounds(false).Contains(p.x, p.y);
            if (dragging_) {
                // The fields are added to a copy, so the control's own message stays as configured
                // for the release, which MouseUp sends through XControl::Invoke.
                XMessage copy(*Message());
                // A copy that memory did not allow whole is not sent (and is counted).
                if (!copy.CopyFailed()) {
                    // The chain stops at the first field that cannot be added. A message missing
                    // any of its fields is counted as lost and not sent, but the button still goes
                    // down and is redrawn.
                    if (copy.AddPointer("source", static_cast<XHandler*>(this)) == 0 &&
                        copy.AddInt32("value", Value()) == 0 &&
                        copy.AddPointer(kQtWindowField, TopLevelWidget()) == 0 && copy.AddBool("isDown", true) == 0)
                        (void)XInvoker::Invoke(&copy);  // nothing to send to: no message or no live target
                    else
                        XMessage::CountLostCopy();
                }
                Invalidate();
            }
            return true;
        }
        return XControl::MouseDown(p, button);
    }
    XControl::MouseDown(p, button);
    // The base class has already seen the press. Button 2, a disabled knob and a held Control key
    // all end here with the press handled and no drag begun.
    if (button == 2 || !IsEnabled() || IsControlDown()) return true;
    XTakeShiftSwipe(this, swipeEngaged_);
    // The pointer stays hidden for the whole drag. MouseUp shows it again only when dragging_ is
    // set, so the two must change together.
    XCursors::HidePointer();
    dragging_ = true;
    // The drag is measured from this point. MouseMoved replaces it after each step, so every move
    // counts only the distance since the previous one.
    gLastMouse = p;
    XControl::SetFocus(true);
    return true;
}

bool XPot::MouseMoved(const XPoint& p, int buttons) {
    if (!IsEnabled() || simButton_) return XView::MouseMoved(p, buttons);
    if (!dragging_ || buttons != 1) return true;
    // While the shift swipe takes the move, the knob itself does not turn.
    if (XFollowShiftSwipe(this, swipeEngaged_)) return true;
    // Negative when the mouse moves up: going from y 100 to y 97 gives -3. Without a parameter the
    // control is then stepped by +3, and with one XKnobDragAction receives the raw -3. Sideways
    // movement has no effect.
    const int32 dy = p.y - gLastMouse.y;
    if (dy != 0) {
        if (XParam* param = Param()) {
            param->PerformAction(XKnobDragAction(dy, ParamDelta(), IsAltDown(), platform::TickCount()));
        } else {
            XControl::StepBy(-dy);
        }
    }
    gLastMouse = p;
    return true;
}

bool XPot::MouseUp(const XPoint& p, int button) {
    if (simButton_) {
        if (dragging_) {
            dragging_ = false;
            XCursors::ShowPointer();
            IViewContainer* w = Window();
            // Letting go outside the bounds cancels the button without sending its message, unless
            // the window is being touched. The held state is cleared before the message goes out,
            // so a receiver that asks sees a released button.
            if (Bounds(false).Contains(p.x, p.y) || (w && w->IsTouching()))
                (void)XControl::Invoke();  // nothing to send to: no message or no live target
            InvalidateRect(Bounds(true));
        }
        return true;
    }
    if (dragging_) {
        dragging_ = false;
        XCursors::ShowPointer();
    }
    // Runs on every release of a normal knob, even when no drag was begun, with the same flag that
    // MouseDown and MouseMoved hand to the swipe helpers.
    XReleaseShiftSwipe(this, swipeEngaged_);
    return XView::MouseUp(p, button);
}

// ---- drawing -----------------------------------------------------------------------------------

void XPot::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    if (ShownValue() == -1) SetShownValue(Value());
    XRect r = Bounds(true);
    // Without a pressed picture, a held button is drawn 4 pixels further right and down. With one,
    // the knob stays in place and the picture is drawn over it.
    if (simButton_ && dragging_ && !pressedPicture_) r = XRect(r.left + 4, r.top + 4, r.right + 4, r.bottom + 4);

    if (pictures_.CountItems() > 0) {
        auto* frame = static_cast<QPixmap*>(pictures_.ItemAt(FrameIndex()));
        // The target rectangle takes the picture's own size from the top left corner, so a frame
        // is not scaled to the knob's bounds.
        DrawImage(frame, XRect(r.left, r.top, r.left + frame->width(), r.top + frame->height()));
        if (simButton_ && dragging_ && pressedPicture_) {
            const XRect b = Bounds(true);
            DrawImage(pressedPicture_,
                      XRect(b.left, b.top, b.left + pressedPicture_->width(), b.top + pressedPicture_->height()));
        }
    } else {
        ApplyColorsToPort();
        if (!IsTransparent()) FillRectColor(r, BackColor());
        const XColor black(0, 0, 0, 255);
        const XColor c = ForeColor();
        // Four filled circles, each inset one pixel more than the last, go from black at the rim
        // to the fore colour in the middle. In a square from 0 to 40 the last one spans 3 to 37.
        // They must be drawn outermost first, or the larger ones would cover the smaller.
        const XColor colours[4] = {black, Blend(black, c, 0.5f), Blend(black, c, 0.8f), c};
        for (int i = 0; i < 4; ++i) {
            port->SetForeColor(colours[i]);
            port->FillCircleInRect(XRect(r.left + i, r.top + i, r.right - i, r.bottom - i), true);
        }
        if (drawLine_) {
            port->SetForeColor(ForeColor());
            // Text replaces the pointer line rather than joining it, in a box 12 pixels high
            // around the centre's y.
            if (valueText_) {
                const QString text = Param() ? QString::fromUtf8(Param()->Text()) : QStringLiteral("no Param");
                DrawTextInRect(text,
                               XRect(Bounds(true).left + 7, center_.y - 5, Bounds(true).right - 13, center_.y + 7), 1);
            } else {
                // The control's value is already an angle in degrees, so it goes to PointerEnd
                // unconverted.
                DrawLine(center_, PointerEnd(Value()));
            }
        }
    }
    SetShownValue(Value());
}
