// XScrollBar on JUCE: the bitmap scroll bar of the layout keyword "scrollbar".
//
// A control whose value (minimum .. maximum) scrolls its target views: every target, an
// XScrolledView, is scrolled to minus the value on the bar's axis. An arrow square at each
// end steps by the small step, the track pages by ten small steps towards the pointer, and
// both repeat while held (pulse 66: after 200 ms, then 20 ms sooner each time down to every
// 20 ms); the thumb can be dragged. The value message goes out on every change and once
// more at the release of a press that changed the value.
//
// It draws from the window-frame skin ("winframe\scrollthumb.bmp" or "scrollthumbh.bmp" and
// the arrow pictures) or, without the thumb picture, as bevelled squares and thumb in the
// bar's colours.
//
// The bar does not own its targets. GUI thread only.
#pragma once

#include <vector>

#include "models/XScrollBarGeometry.h"
#include "models/XScrollBarState.h"
#include "juce/views/XControl.h"

inline namespace juce_edition {

class XImage;
class XScrolledView;

class XScrollBar : public XControl {
public:
    XScrollBar();
    ~XScrollBar() override;

    static XView* Create() { return new XScrollBar(); }

    void Configure(const XMessage& attrs) override;
    // Looks the "scrolltarget" views up among the parent's descendants, docks to the
    // parent's edge with resize bit 0x40, and takes the first target's size as a missing
    // maximum.
    void Attached() override;
    void Draw(XGraphicsPort* port) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    void HandlePulse(int32 code) override;
    // Held to the maximum (and 0); an unchanged value does nothing; else stored, the bar
    // marked changed, the message sent and every target scrolled.
    void SetValue(int32 value) override;
    // As SetValue, leaving view where it is.
    void SetValueExcept(int32 value, XView* view);

    // Resets range, steps, thumb proportion and repeat, and looks up the thumb picture of
    // the orientation; with it the bar takes the picture's thickness.
    void SetOrientation(bool horizontal);
    void AddTarget(XScrolledView* view);
    int32 CountTargets() const { return int32(targets_.size()); }

    // ---- state ----
    bool IsHorizontal() const { return state_.horizontal; }
    int32 Minimum() const { return state_.minimum; }
    int32 Maximum() const { return state_.maximum; }
    void SetRange(int32 minimum, int32 maximum) {
        state_.minimum = minimum;
        state_.maximum = maximum;
    }
    int32 SmallStep() const { return state_.smallStep; }
    int32 BigStep() const { return state_.bigStep; }
    float ThumbProportion() const { return state_.thumbProportion; }
    void SetThumbProportion(float p) { state_.thumbProportion = p; }
    int32 Acceleration() const { return state_.repeatRamp; }
    int32 RepeatMultiplier() const { return state_.repeatSteps; }
    bool IsGeneric() const { return generic_; }
    bool IsDragging() const { return state_.dragging; }
    bool HasChanged() const { return state_.changed; }
    const XString& TargetNames() const { return state_.targetNames; }
    // The geometry placed in the bar's bounds as it stands.
    const XScrollBarGeometry& Geometry();
    // The value whose thumb starts at p minus the grab offset (held to minimum..maximum).
    int32 PointToValue(const XPoint& p);

private:
    void StepTo(int64 value);
    void DrawArrow(XGraphicsPort* port, bool forward);

    std::vector<XScrolledView*> targets_;
    XScrollBarState state_;
    XImage* thumbPicture_ = nullptr;
    bool generic_ = true;
};

}  // namespace juce_edition
