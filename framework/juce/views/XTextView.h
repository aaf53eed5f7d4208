// XTextView on JUCE (layout keyword "text"): a label that shows its text or, bound to a
// parameter, the parameter's value text. It can break its label into lines that fit its
// width ("multiline"), draw a drop shadow, look dimmed while its disable rule holds, show
// itself for two seconds when its parameter is changed through the approving setter
// ("autoshow") and step its parameter with vertical (and, when taller than wide,
// horizontal) mouse movement ("trackmouse").
#pragma once

#include "core/XPoint.h"
#include "core/XString.h"
#include "models/XTextViewModel.h"
#include "juce/views/XControl.h"

inline namespace juce_edition {

class XTextView : public XControl {
public:
    XTextView();

    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;
    void HandlePulse(int32 code) override;
    void LabelChanged() override;
    void Show() override;
    void Draw(XGraphicsPort* port) override;
    int32 CursorAt(const XPoint& p) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    bool MouseWheel(const XPoint& p, int32 delta) override;
    bool Click(const XPoint& p) override;

    // The parameter's value text when bound, else the label.
    XString DisplayText();
    // Breaks the label into "\r\n"-separated lines no wider than the view, at the last
    // space that fits; lines without such a space stay whole.
    void Rewrap();
    // The widest "\r\n"-separated line in the view's font; -1 for an empty text.
    int32 TextWidth(const char* text) const;
    // The fore colour of the dimmed look: at half brightness, or lightened when halving
    // does not darken it (no red).
    static XColor DisabledColor(const XColor& c);

    bool IsPressed() const { return text_.IsDragging(); }
    bool TracksMouse() const { return text_.TracksMouse(); }
    bool IsMultiline() const { return text_.IsMultiline(); }
    bool NeedsRewrap() const { return text_.LayoutPending(); }
    bool IsAutoShow() const { return text_.IsAutoShow(); }
    bool DrawsShadow() const { return text_.DrawsShadow(); }
    const XString& DrawnText() const { return displayText_; }

private:
    XTextViewModel text_;
    XString displayText_;
};

}  // namespace juce_edition
