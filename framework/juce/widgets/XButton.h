// The button family on JUCE: push buttons ("button", "switch"), check boxes and radio
// buttons ("checkbox"), window close boxes ("closebox") and toggle switches
// ("toggleSwitch"), and SynchTimer, the shared blink timer.
//
// A button reacts to the left mouse button and the Enter key. Without a parameter, or
// with a message, it lights up while pressed (unless "doesntLightUp") and sends its
// message at a release inside; a "repeatClick" button without a parameter also sends every
// 200 ms while held with the pointer inside (its own pulse 1001). With a parameter and no
// message it drives the parameter at the press: a "momentary" button holds it at 1.0 until
// the release; any other latches it, one step on (a wrapping two-state parameter toggles)
// or, in match mode, to the match value. Only the release position decides whether a press
// was a click. The broadcasters Pressed, Released and Clicked report every accepted press,
// release and click.
//
// Buttons do not draw themselves: they hand their state to the painters of their view's
// look-and-feel (XLookAndFeel::DrawButton, DrawCheckBox, DrawCloseBox), and answer the
// painters' questions through XPaintedButton.
//
// A button bound to a parameter (outside match mode) blinks while the parameter holds 2.0
// or more: it joins the SynchTimer, which flips one phase for all blinking views every
// 300 ms (pulse 10) and redraws them, so they flash in step; the message 'blnk' pauses it
// for good. The first button of the process makes the timer, which lives until the
// process ends. A blinking button leaves the timer when it stops blinking or is destroyed.
//
// GUI thread only.
#pragma once

#include "models/XBlinkTimer.h"
#include "models/XButtonModel.h"
#include "core/XColor.h"
#include "core/XRect.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "juce/base/XBroadcaster.h"
#include "juce/views/XControl.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/widgets/XPaintedControl.h"

inline namespace juce_edition {

class XImage;

// The one blink timer of the process, named "SynchTimer"; a view that is never shown.
class SynchTimer : public XBlinkTimer<XView, SynchTimer> {
public:
    SynchTimer();
};

class XButton : public XPaintedControl<XPaintedButton> {
public:
    XButton();
    // Leaves the blink timer first, then the broadcasters go, then the control.
    ~XButton() override;

    // Notified on every accepted left press, every release of such a press while the
    // button is enabled, and after Released when that release is inside.
    XBroadcaster<> Pressed;
    XBroadcaster<> Released;
    XBroadcaster<> Clicked;

    // ---- operations added by buttons ----
    // With a font, the label's width in it + 16 by the font's height + 8; else 0, 0.
    virtual XPoint PreferredSize();
    virtual void ReservedButtonHook() {}
    // While blinking: lit in the timer's phase 0. In match mode: value is the match value
    // (as an integer). Else: value is not 0.
    virtual bool IsLitForValue(int32 value);
    // Stores the match value and mode; turning the mode on takes the parameter's value.
    virtual void SetMatchValue(bool on, float value);
    virtual void SetMatchValue(float value) { SetMatchValue(true, value); }
    // "" when the label is not drawn; the lit label when lit and there is one; else the label.
    virtual XString LabelText(bool lit) const;
    // The lit label in the view's translation context (which answers the text unchanged).
    virtual void SetLitLabel(const char* text);
    virtual void SetLitLabelText(const XString& text);
    // Loads the pictures by name (lit and pressed only when named) and sizes the button to
    // the normal picture (width - 1 by height - 1).
    virtual void SetImages(const char* normal, const char* lit, const char* pressed);
    XImage* PressedImage() const { return pressedImage_; }
    // The rectangle the button draws in: its bounds.
    virtual XRect ContentBounds();
    // The label frame when it has a width and a height, else the content bounds.
    virtual XRect LabelFrame();
    virtual void SetLabelFrame(const XRect& r) { labelFrame_ = r; }
    virtual void StartBlinking();
    virtual void StopBlinking();

    // ---- view and control ----
    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw(XGraphicsPort* port) override;
    bool KeyDown(int32 key, int32 modifiers) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseMoved(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    // Outside match mode and with a parameter, a parameter value of 2.0 or more starts the
    // blinking and a lower one stops it.
    void SetValue(int32 value) override;
    // The parameter's step count; 1 without a parameter.
    uint32 StepCount() override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;
    void HandlePulse(int32 code) override;

    // ---- what the painters read ----
    XColor TextColor() const override { return colors_.text; }
    XImage* NormalImage() const override { return normalImage_; }
    XImage* DownImage() const override { return pressedImage_; }
    XImage* LitImage() const override { return litImage_; }
    XColor NormalColor() const override { return colors_.body; }
    XColor LitColor() const override { return colors_.lit; }
    XColor TextLitColor() const override { return colors_.litText; }
    XString LabelFor(bool highlighted) const override { return LabelText(highlighted); }
    XRect LabelRect(const XRect& drawn, bool highlighted) const override;

    // ---- state ----
    bool IsPressed() const { return pressed_; }
    bool IsPressInProgress() const { return pressButton_ != 0; }
    bool IsMomentary() const { return momentary_; }
    bool DoesntLightUp() const { return doesntLightUp_; }
    bool IsMatchMode() const { return matchMode_; }
    float MatchValue() const { return matchValue_; }
    bool HasNoFocus() const { return noFocus_; }
    bool IsRepeatClick() const { return repeatClick_; }
    bool DrawsLabel() const { return drawLabel_; }
    bool IsBlinking() const { return blinking_; }
    const XString& LitLabel() const { return litLabel_; }
    const XButtonColors& Colors() const { return colors_; }

protected:
    // What every button does on attaching: its parent's back colour, the control base's
    // attaching, and in match mode the parameter's value.
    void AttachControl();
    void SetPictures(XImage* normal, XImage* lit, XImage* pressed) {
        normalImage_ = normal;
        litImage_ = lit;
        pressedImage_ = pressed;
    }

private:
    float matchValue_ = 0.0f;
    bool pressed_ = false;
    bool momentary_ = false;
    bool doesntLightUp_ = false;
    bool matchMode_ = false;
    bool noFocus_ = false;
    bool repeatClick_ = false;
    XButtonColors colors_;
    XImage* normalImage_ = nullptr;
    XImage* litImage_ = nullptr;
    XImage* pressedImage_ = nullptr;
    bool drawLabel_ = true;
    int32 pressButton_ = 0;
    XString litLabel_;
    bool blinking_ = false;
    XRect labelFrame_{0, 0, 0, 0};
    // Where the pointer was last seen during the press (the press and its drags): JUCE
    // sends every drag of a press to the pressed component, inside or not.
    XPoint pointer_;
};

// A check box, or a radio button ("isRadio"): a picture with the label beside it.
class XCheckBox : public XButton {
public:
    virtual bool IsRadio() const { return isRadio_; }
    virtual void SetRadio(bool on) { isRadio_ = on; }

    void Configure(const XMessage& attrs) override;
    // Without pictures of its own: the radio or check box pictures of the widgets folder.
    // The box takes the normal picture's height and becomes transparent.
    void Attached() override;
    void Draw(XGraphicsPort* port) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    void LabelChanged() override;
    // The picture of a box being pressed.
    XImage* CheckedImage() const override { return PressedImage(); }

private:
    void FitToPicture();

    bool isRadio_ = false;
};

// The window close box: without a message of its own it sends 10000006 to its root view's
// handler (a window closes on it); it never has a parameter.
class XCloseBox : public XButton {
public:
    void Attached() override;
    void Draw(XGraphicsPort* port) override;
};

// A button that also sends its message at the press, with "isDown" true, and never repeats.
class XToggleSwitch : public XButton {
public:
    bool MouseDown(const XPoint& p, int32 button) override;
};

}  // namespace juce_edition
