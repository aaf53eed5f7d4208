// XPot on JUCE: configuration, turning by mouse and keys, the simulated button and drawing.
#include "juce/widgets/XPot.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>

#include "core/XApplication.h"
#include "models/XInputState.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XShiftSwipe.h"
#include "models/XTemplateParser.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XResourceManager.h"
#include "platform/Time.h"
#include "juce/widgets/XDragSupport.h"
#include "editions/XJuceEdition.h"

// Turns mouse, key and tap input into parameter changes or messages, and paints the result.
// Configure settles the frame list, the size and the mode; from then on simButton_ splits the
// input methods into a push button that sends its control message and a knob that moves its
// parameter. A knob's press, moves and release share pressed_, hiddenCursor_, swiping_ and the
// point from XLastDragPoint(), which lives outside the knob. Draw asks FrameIndex for the picture
// of the parameter's current step and turns to the look-and-feel when there are no frames.
inline namespace juce_edition {

XPot::XPot() = default;

XPot::~XPot() {
    frames_.MakeEmpty();
}

void XPot::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    XResourceManager& resources = XResourceManager::Global();
    // Emptied first, so configuring again does not add to the old frames. The array is read only
    // when "imagename" is missing or empty: a name that finds no picture leaves the knob without
    // frames.
    frames_.MakeEmpty();
    const char* name = nullptr;
    if (attrs.FindString("imagename", &name) == kXOk && name && *name) {
        if (XImage* picture = resources.ImageByName(name))
            (void)frames_.AddItem(picture);  // a pointer list refuses only past its 2 GB limit
    } else {
        const char* base = nullptr;
        int32 count = 0;
        if (attrs.FindString("imageArrayBase", &base) == kXOk && base && *base &&
            attrs.FindInt32("imageCount", &count) == kXOk && count > 0)
            resources.LoadImageArray(base, static_cast<unsigned>(std::min(count, kXKnobMaxFrames)), frames_);
    }
    const auto* first = static_cast<const XImage*>(frames_.ItemAt(0));
    // The first frame gives the size; a width of -1 tells XKnobFrame that there is no picture.
    // This comes before the centre and radius, which are worked out from the new bounds.
    SetFrame(XKnobFrame(Frame(), first ? first->Width() : -1, first ? first->Height() : 0));
    XKnobCentreAndRadius(attrs, Bounds(true), centre_, radius_);

    bool flag = false;
    if (attrs.FindBool("valuetext", &flag) == kXOk) valueText_ = flag;
    ForEachTemplateStyleWord(attrs, [this, &attrs, &resources](const char* word) {
        if (!strcasecmp(word, "noline")) {
            drawLine_ = false;
        } else if (!strcasecmp(word, "simButton")) {
            simButton_ = true;
            const char* picture = nullptr;
            if (attrs.FindString("simButtonImage", &picture) == kXOk) simButtonImage_ = resources.ImageByName(picture);
        }
    });
    const char* type = nullptr;
    if (attrs.FindString("type", &type) == kXOk && type) type_ = XKnobType(type);
}

uint32 XPot::StepCount() {
    return static_cast<uint32>(2 * std::max(0, getHeight()));
}

int32 XPot::AngleForValue(double value) {
    XParam* param = Param();
    return param ? XKnobAngle(param->StepOf(value), param->StepCount()) : 0;
}

int32 XPot::FrameIndex() {
    const int32 count = frames_.CountItems();
    XParam* param = Param();
    // Without a parameter there is no step to map, so the first frame stands in; only an empty
    // list gives the negative index that makes Draw paint the disc.
    if (count == 0 || !param) return count == 0 ? -1 : 0;
    return XKnobFrameIndex(param->CurrentStep(), param->StepCount(), count);
}

// ---- keys and taps ----------------------------------------------------------------------------

bool XPot::KeyDown(int32 key, int32) {
    XParam* param = Param();
    if (!IsEnabled() || simButton_ || !param) return false;
    int32 steps = 0;
    if (!XKnobKeySteps(key & 0xFF, StepScale(), steps)) return false;
    param->StepBy(steps, true);
    return true;
}

bool XPot::Click(const XPoint& p) {
    if (!simButton_ && IsTouchable() && IsEnabled() && Param()) {
        XMessage m(kXMsgPotTapped);
        m.AddPointer("param", Param());
        m.AddPointer(kJuceWindowField, RootView());
        if (XApplication* app = GetApplication(); app && app->PostMessage(&m) != kXOk)
            LogPrintf("XPot: the tap could not be posted");
        // The tap counts as handled even when the post fails, so it does not turn into a press as
        // well.
        return true;
    }
    return XControl::Click(p);
}

// ---- the mouse --------------------------------------------------------------------------------

bool XPot::MouseDown(const XPoint& p, int32 button) {
    if (simButton_) {
        if (pressed_) return true;
        if (button != 1 || !IsEnabled() || !Message()) return XControl::MouseDown(p, button);
        // Set before Invoke, so whatever the message sets off already finds the button pressed. A
        // press outside the bounds leaves it false, and the release then sends nothing.
        pressed_ = Bounds(true).Contains(p.x, p.y);
        if (pressed_) {
            // "isDown" goes into a copy, so the control's own message stays plain for the release.
            XMessage down(*Message());
            // A copy that memory did not allow whole is not sent (and is counted).
            if (!down.CopyFailed()) {
                if (down.AddInt32("isDown", button) == 0)
                    (void)Invoke(&down);  // nothing to send to: no message or no live target
                else
                    XMessage::CountLostCopy();
            }
            InvalidateBounds();
        }
        return true;
    }
    const bool answer = XControl::MouseDown(p, button);
    if (button == 2 || !IsEnabled() || IsControlDown()) return answer;
    XShiftSwipeTake(&RootView()->Container(), this, swiping_);
    dragStart_ = p;
    XHideDragPointer();
    // Remembered so that MouseUp shows the pointer once for this hide, even if the knob was
    // disabled during the drag: MouseUp does not ask IsEnabled.
    hiddenCursor_ = true;
    pressed_ = true;
    XLastDragPoint() = p;
    SetFocus(true);
    return true;
}

bool XPot::MouseMoved(const XPoint& p, int32 button) {
    if (simButton_ || !IsEnabled()) return XControl::MouseMoved(p, button);
    if (!pressed_ || button != 1) return true;
    if (XShiftSwipeFollow(&RootView()->Container(), this, swiping_)) return true;
    // Down and left are positive; the larger move counts, the vertical one on a tie.
    const XPoint& last = XLastDragPoint();
    // With the last point at (10, 10) and the pointer now at (13, 8), dy is -2 and dx is -3; the
    // sideways move is larger, so movement is -3 and, without a parameter, StepBy gets 3.
    const int32 dy = p.y - last.y;
    const int32 dx = last.x - p.x;
    const int32 movement = std::abs(dx) > std::abs(dy) ? dx : dy;
    if (movement != 0) {
        if (XParam* param = Param())
            param->PerformAction(XKnobDragAction(movement, ParamStep(), IsAltDown(), platform::TickCount()));
        else
            StepBy(-movement);
    }
    // last refers to this same point, so it is overwritten only after the movement has been used;
    // each move is measured from the one before.
    XLastDragPoint() = p;
    return true;
}

bool XPot::MouseUp(const XPoint& p, int32 button) {
    if (pressed_) {
        pressed_ = false;
        if (hiddenCursor_) {
            hiddenCursor_ = false;
            XPoint screen = dragStart_;
            LocalToScreenPoint(screen);
            XShowDragPointerAt(screen);
        }
        if (simButton_ && Message()) {
            if (Bounds(true).Contains(p.x, p.y)) (void)Invoke();  // nothing to send to: no message or no live target
            InvalidateBounds();
        }
    }
    XShiftSwipeRelease(&RootView()->Container(), this, swiping_);
    return XControl::MouseUp(p, button);
}

// ---- drawing ----------------------------------------------------------------------------------

void XPot::Draw(XGraphicsPort* port) {
    if (!isVisible() || !port) return;
    XRect r = Bounds(true);
    if (simButton_ && pressed_ && !simButtonImage_) r.OffsetBy(4, 4);
    XParam* param = Param();
    const int32 index = FrameIndex();
    if (index < 0) {
        // The disc leaves the corners: an opaque knob erases its bounds first.
        XView::Draw(port);
        SetupPort(port);
        const uint32 steps = param ? param->StepCount() : 0;
        // Steps run from 0 to steps - 1, so step 1 of 5 gives 1 / 4 = 0.25. Fewer than two steps,
        // or no parameter, gives the middle and avoids dividing by zero.
        const float fraction = steps >= 2 ? float(param->CurrentStep()) / float(steps - 1) : 0.5f;
        if (XLookAndFeel* style = GuiStyle()) style->DrawKnob(this, fraction, r, port);
    } else {
        const auto* frame = static_cast<const XImage*>(frames_.ItemAt(index));
        port->DrawImage(frame, r, IsTransparent() ? kXRasterMergeCopy : kXRasterSrcCopy);
        if (simButton_ && pressed_ && simButtonImage_)
            port->DrawImage(simButtonImage_, XRect(0, 0, simButtonImage_->Width(), simButtonImage_->Height()));
    }
    SetDrawnValue(Value());
}

}  // namespace juce_edition
