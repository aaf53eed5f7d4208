/*
 * Shows a text that is either the view's label or, when a parameter is bound, that parameter's
 * value. Parameter changes arrive in ParamChanged, which asks for a repaint only if the text
 * differs from displayText_, the text Draw last put on the port. An auto-show view is hidden on
 * attaching, shown by a change and hidden again by its pulse. Label wrapping is put off until
 * Show, and text_ holds the switches and drag state that the mouse methods consult.
 */
#include "juce/views/XTextView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/XApplication.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XParamBinding.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"
#include "editions/XJuceEdition.h"

inline namespace juce_edition {

namespace {

XFont* MediumFont() {
    static XFont* const font = XFontRegistry::FontByAlias("medium", false);
    return font;
}

// Calls fn with each "\r\n"-separated line of text.
template <class F>
void ForEachLine(const std::string& text, F&& fn) {
    size_t from = 0;
    for (;;) {
        const size_t at = text.find("\r\n", from);
        fn(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return;
        from = at + 2;
    }
}

}  // namespace

XTextView::XTextView() {
    SetTransparent(true);
    SetTouchable(false);
    if (XFont* f = MediumFont()) SetFont(f);
}

void XTextView::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    if (text_.Configure(attrs, Param() != nullptr, false)) SetTransparent(false);
}

void XTextView::Attached() {
    XControl::Attached();
    if (text_.IsAutoShow()) Hide();
}

XString XTextView::DisplayText() {
    XParam* param = Param();
    if (!param) return Label();
    XString out;
    // The application's translation of the value comes first; without an application the
    // parameter's own text serves, and a null one leaves the result empty.
    if (XApplication* app = GetApplication())
        app->Translate(out, param, static_cast<float>(param->Value()));
    else if (const char* text = param->Text())
        out = text;
    return out;
}

void XTextView::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (!XTextViewModel::IsOwnChange(code, source, Param())) {
        XControl::ParamChanged(code, source, userData);
        return;
    }
    if (text_.ShowsAfter(code)) {
        // Must come before the visibility test below, or a hidden auto-show view would return
        // there and stay hidden.
        if (!isVisible()) Show();
        StartPulse(kXPulseTextAutoShow, kXTextAutoShowMs, true);
    }
    if (!isVisible() || DisplayText() == displayText_) return;
    // The parent repaints the area because a transparent view does not erase its old text itself.
    if (XView* parent = ParentView())
        parent->InvalidateRect(Frame());
    else
        InvalidateBounds();
}

void XTextView::HandlePulse(int32 code) {
    if (code == kXPulseTextAutoShow) {
        if (isVisible()) Hide();
        return;
    }
    XControl::HandlePulse(code);
}

void XTextView::LabelChanged() {
    text_.LabelChanged();
}

void XTextView::Show() {
    if (text_.NeedsLayout()) Rewrap();
    XControl::Show();
}

void XTextView::Rewrap() {
    text_.LaidOut();
    const XFont* font = Font();
    const float room = static_cast<float>(Width());
    std::string out;
    bool first = true;
    ForEachLine(Label().CStr(), [&](std::string line) {
        if (!first) out += "\r\n";
        first = false;
        // Greedy wrapping: with room for seven equally wide characters, "aaa bbb ccc" is cut at
        // the space at index 7, giving "aaa bbb" and leaving "ccc" for the next round. The space
        // at the cut is dropped.
        while (font && font->TextWidth(line.c_str()) > room) {
            // The last space whose head still fits.
            size_t cut = std::string::npos;
            for (size_t at = line.find(' '); at != std::string::npos; at = line.find(' ', at + 1)) {
                if (font->TextWidth(line.substr(0, at).c_str()) > room) break;
                cut = at;
            }
            // A single word wider than the view stays whole and sticks out; without this exit the
            // loop would not end.
            if (cut == std::string::npos) break;
            out += line.substr(0, cut) + "\r\n";
            line.erase(0, cut + 1);
        }
        out += line;
    });
    SetLabelText(XString(out.c_str()));
    // Said again after the label was replaced, since a label change is reported to text_ and this
    // wrapped text must not count as needing layout.
    text_.LaidOut();
}

int32 XTextView::TextWidth(const char* text) const {
    const XFont* font = Font();
    if (!font || !text || !*text) return -1;
    float widest = 0.0f;
    ForEachLine(text, [&](const std::string& line) { widest = std::max(widest, font->TextWidth(line.c_str())); });
    // Rounded up so that the widest line fits: 41.2 gives 42. No font or no text gives -1 above.
    return static_cast<int32>(std::ceil(widest));
}

XColor XTextView::DisabledColor(const XColor& c) {
    const XColor half = AtPercent(c, 50);
    // Only red is compared. A colour whose red is 0 cannot get a lower one, so it takes the
    // lighter variant.
    return half.red < c.red ? half : LighterBy(c, 100);
}

void XTextView::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    displayText_ = DisplayText();
    const XRect bounds = Bounds(true);
    SetupPort(port);
    if (IsDisabledByParam()) port->SetForeColor(DisabledColor(ForeColor()));
    if (!IsTransparent()) port->EraseRect(bounds);
    const int32 flags = text_.IsMultiline() ? (Justification() + 8) + 0x100 : Justification() + 0xA0;
    // The shadow goes first, one pixel right and down, so that the text covers it; the colour is
    // put back for the text in between.
    if (text_.DrawsShadow()) {
        const XColor colour = port->ForeColor();
        port->SetForeColor(AtPercent(colour, 40));
        XRect moved = bounds;
        moved.OffsetBy(1, 1);
        port->DrawTextInRect(moved, displayText_.CStr(), flags);
        port->SetForeColor(colour);
    }
    port->DrawTextInRect(bounds, displayText_.CStr(), flags);
}

int32 XTextView::CursorAt(const XPoint& p) {
    if (text_.TracksMouse()) return 8;
    XView* parent = ParentView();
    if (!parent) return 0;
    XPoint at = p;
    // The parent expects the point in its own coordinates.
    LocalToParentPoint(at);
    return parent->CursorAt(at);
}

bool XTextView::MouseDown(const XPoint& p, int32 button) {
    if (text_.Press(p, button, IsEnabled())) {
        SetFocus(true);
        return true;
    }
    return XControl::MouseDown(p, button);
}

bool XTextView::MouseMoved(const XPoint& p, int32 button) {
    if (!IsEnabled()) return XView::MouseMoved(p, button);
    // Moves without a drag are swallowed here and do not reach the parent.
    if (!text_.IsDragging()) return true;
    XParam* param = Param();
    // Shift moves one parameter step per pixel.
    const bool fine = juce::ModifierKeys::currentModifiers.isShiftDown();
    // Without Shift the step is scaled from the parameter's and the control's step counts; with
    // Shift, or with no parameter, it stays 1.
    const float s = param && !fine ? ControlStepScale(param->StepCount(), StepCount()) : 1.0f;
    text_.DragTo(p, param, s, Height() > Width(), [this](int32 by) { StepBy(by); });
    return true;
}

bool XTextView::MouseUp(const XPoint& p, int32 button) {
    text_.Release();
    return XView::MouseUp(p, button);
}

bool XTextView::MouseWheel(const XPoint& p, int32 delta) {
    // A view that does not track the mouse, or is disabled, passes the wheel on, so that a
    // scrolling parent can still use it.
    if (text_.TracksMouse() && IsEnabled()) return XControl::MouseWheel(p, delta);
    XView* parent = ParentView();
    if (!parent) return false;
    XPoint at = p;
    LocalToParentPoint(at);
    return parent->MouseWheel(at, delta);
}

bool XTextView::Click(const XPoint&) {
    XParam* param = Param();
    if (!param) return false;
    if (XApplication* app = GetApplication()) {
        XMessage m(kXMsgTextViewTap);
        m.AddPointer(kJuceWindowField, RootView());
        m.AddPointer("param", param);
        // A failed post is only logged; the click counts as handled whenever a parameter is bound,
        // even without an application.
        if (app->PostMessage(&m) != kXOk) LogPrintf("XTextView: the tap could not be posted");
    }
    return true;
}

}  // namespace juce_edition
