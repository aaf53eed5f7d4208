// The button family: push buttons, check boxes and radio buttons, picture switches, toggle
// switches and window close boxes.
//
// Every member is an XButton: a control that shows a label and up to three pictures (normal,
// lit, pressed; owned by the resource manager's cache), reacts to the left mouse button and
// the Enter key, and either drives its bound parameter directly (when it has no message) or
// sends its control message through the invoker.
//
// The look follows the control value, not the pointer: the value is 1 while pressed (unless
// "doesntLightUp"), returns to the saved value at an inside release and to 0 at an outside
// one, and only an inside release sends. A "repeatClick" button without a parameter also
// sends every 200 ms while held (400 ms after a touch click), from its own pulse 1001.
//
// Picture switches bound to a parameter blink while its value is 2.0 or more, in step with
// every other blinking switch, through the shared blink timer (SynchTimer, XTouchKey.h).
//
// Buttons are allocated from the button pool (blocks the size of one XButton; other sizes
// come from the heap). Every class of the family answers "XButton" as its Qt class name.
// GUI thread only.
#pragma once

#include <QString>

#include "core/XBlockPool.h"
#include "models/XButtonModel.h"
#include "core/XColor.h"
#include "core/XTypes.h"
#include "qt/views/XControl.h"

class QPixmap;

// The auto-repeat's period after a touch click.
constexpr int kXButtonTouchRepeatMs = 400;

class XButton : public XControl, public XPooledNew<XButton> {
    Q_OBJECT

public:
    XButton();
    ~XButton() override;

    // The button pool (created on first use).
    static XBlockPool* Pool();

    // ---- view and control operations ----
    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw() override;
    XPoint SizeLimit(bool maximum) override;
    bool KeyDown(int key, int* modifiers) override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseMoved(const XPoint& p, int buttons) override;
    bool MouseUp(const XPoint& p, int button) override;
    // Buttons ignore the wheel.
    bool MouseWheel(const XPoint& p, int delta) override;

    void HandlePulse(int32 code) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // ---- operations added by buttons, in slot order ----
    virtual void ReservedButtonHook(int a, int b);
    virtual bool IsLitForValue(int value);
    virtual QString LabelText(bool lit);
    virtual void SetLitLabel(const char* text);
    virtual void SetLitLabel(const QString& text);
    virtual void ContentBounds(XRect* out, bool scrolled);
    virtual void DrawGeneric(bool pressed, bool lit);

    // Draws the label centred in the content bounds (one pixel right and down when lit).
    void DrawLabel(bool lit);
    // The skin colours of the colour table replace the defaults; the button font.
    void LoadSkinColors();

    // ---- state ----
    bool IsPressed() const { return pressed_; }
    bool IsPressInProgress() const { return pressButton_ != 0; }
    bool IsMomentary() const { return momentary_; }
    bool IsMatchMode() const { return matchMode_; }
    int32 MatchValue() const { return matchValue_; }
    bool IsRepeatClick() const { return repeatClick_; }
    bool IsGeneric() const { return generic_; }
    bool IsCircular() const { return circular_; }
    bool HasNoFocus() const { return noFocus_; }
    bool DoesntLightUp() const { return noLightUp_; }
    bool DrawsLabel() const { return drawLabel_; }
    bool IsSimpleRender() const { return simpleRender_; }
    bool WasTouchClick() const { return touchClick_; }
    const QString& LitLabel() const { return litLabel_; }
    XColor LitColor() const { return colors_.lit; }
    XColor DimColor() const { return colors_.body; }
    XColor LabelColor() const { return colors_.text; }
    XColor LitLabelColor() const { return colors_.litText; }
    QPixmap* NormalPicture() const { return normalPicture_; }
    QPixmap* LitPicture() const { return litPicture_; }
    QPixmap* PressedPicture() const { return pressedPicture_; }
    void SetPictures(QPixmap* normal, QPixmap* lit, QPixmap* pressed) {
        normalPicture_ = normal;
        litPicture_ = lit;
        pressedPicture_ = pressed;
    }

    // The width of a generic picture plus 1 (0 when missing), computed once per process;
    // index 0 Short, 1 Nrmal, 2 Med, 3 Long. -1 until computed.
    static int32 GenericPictureWidth(int index);
    // Forgets the computed widths (for tests that change the skin).
    static void ResetGenericPictureWidths();

signals:
    void Pressed();
    void Released();
    void Clicked();

protected:
    int32 valueBeforePress_ = 0;
    int32 matchValue_ = 0;
    bool pressed_ = false;
    bool momentary_ = false;
    bool noLightUp_ = false;
    bool matchMode_ = false;
    bool circular_ = false;
    bool noFocus_ = false;
    bool repeatClick_ = false;
    bool simpleRender_ = false;
    XButtonColors colors_;
    QPixmap* normalPicture_ = nullptr;
    QPixmap* litPicture_ = nullptr;
    QPixmap* pressedPicture_ = nullptr;
    bool drawLabel_ = true;
    bool generic_ = false;
    int32 pressButton_ = 0;
    QString litLabel_;
    bool touchClick_ = false;
};

// A check box, or a radio button ("isRadio"): a picture with the label beside it.
class XCheckBox : public XButton {
public:
    XCheckBox();
    ~XCheckBox() override;

    void Configure(const XMessage& attrs) override;
    void Relabel() override;
    void Attached() override;
    void Draw() override;
    bool MouseUp(const XPoint& p, int button) override;

    // Widens the frame to the picture and the label beside it.
    void FitToPictureAndLabel();
    bool IsRadio() const { return isRadio_; }

private:
    bool isRadio_ = false;
};

// The picture switch: normal and lit pictures, an outline look, and blinking.
class XImageButton : public XButton {
public:
    XImageButton();
    ~XImageButton() override;

    void Configure(const XMessage& attrs) override;
    void Draw() override;
    void SetValue(int v) override;

    bool IsBlinking() const { return blinking_; }
    bool IsOutline() const { return outline_; }

protected:
    bool blinking_ = false;
    bool outline_ = false;
};

// A picture switch that also sends its message (with "isDown") at the press, and never
// repeats.
class XToggleSwitch : public XImageButton {
public:
    bool MouseDown(const XPoint& p, int button) override;
};

// The window close box: sends the close request to its window's host.
class XCloseBox : public XImageButton {
public:
    void Attached() override;
    void ContentBounds(XRect* out, bool scrolled) override;
    void DrawGeneric(bool pressed, bool lit) override;
};
