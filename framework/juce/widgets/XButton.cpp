// The button family on JUCE: XButton, XCheckBox, XCloseBox, XToggleSwitch and SynchTimer.
#include "juce/widgets/XButton.h"

#include <strings.h>

#include <string>

#include "core/XApplication.h"
#include "core/XKeyCodes.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XTemplateParser.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XKeys.h"
#include "juce/views/XResourceManager.h"
#include "platform/Time.h"

// Turns mouse, key and pulse input into parameter changes or messages, and has the GUI style draw
// the outcome. A press takes one of two paths: with a parameter and no message it edits the
// parameter; otherwise it raises the control's own value and sends the message when released
// inside. SetValue also decides whether the button blinks, on a timer that blinking buttons share
// as clients. The check box, close box and toggle switch keep this press logic and change the
// pictures, the default message or the moment of sending. Configuring comes before attaching,
// which uses the pictures and match mode found there.
inline namespace juce_edition {

namespace {

// The font of every button: the alias "button", else "small"; looked up once.
XFont* ButtonFont() {
    // A null result is kept too, so an alias entered after the first button was made has no effect
    // here.
    static XFont* const font = [] {
        XFont* f = FontByAlias("button", false);
        return f ? f : FontByAlias("small", false);
    }();
    return font;
}

}  // namespace

// ==== SynchTimer ===============================================================================

SynchTimer::SynchTimer() {
    SetName("SynchTimer");
}

// ==== XButton ==================================================================================

XButton::XButton() : colors_(XButtonColors::FromTable()) {
    SynchTimer::Instance();
    if (XFont* font = ButtonFont()) SetFont(font);
}

XButton::~XButton() {
    // The timer was given this pointer as a client, so it must let go before the button is gone.
    if (blinking_) StopBlinking();
}

// ---- template ---------------------------------------------------------------------------------

void XButton::Configure(const XMessage& attrs) {
    int32 match = 0;
    // Read before the base configures, so that a value set from there on already meets match mode.
    if (attrs.FindInt32("matchvalue", &match) == kXOk) SetMatchValue(true, static_cast<float>(match));
    XControl::Configure(attrs);
    colors_.Configure(attrs);
    // The words only switch flags on; a style without a word leaves that flag as it was.
    ForEachTemplateStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "momentary"))
            momentary_ = true;
        else if (!strcasecmp(word, "noFocus"))
            noFocus_ = true;
        else if (!strcasecmp(word, "repeatClick"))
            repeatClick_ = true;
    });
    bool flag = false;
    if (attrs.FindBool("doesntLightUp", &flag) == kXOk) doesntLightUp_ = flag;
    if (attrs.FindBool("drawLabel", &flag) == kXOk) drawLabel_ = flag;
    const char* text = nullptr;
    if (attrs.FindString("litLabel", &text) == kXOk) SetLitLabel(text);
    XRect frame;
    if (attrs.FindRect("labelFrame", &frame) == kXOk) labelFrame_ = frame;

    XResourceManager& resources = XResourceManager::Global();
    XImage** pictures[3] = {&normalImage_, &litImage_, &pressedImage_};
    // Index 0 is the normal picture, 1 the lit and 2 the pressed one. An empty name keeps the
    // picture already set, and only the normal picture sizes the view.
    for (int32 i = 0; i < 3; ++i) {
        const std::string name = TemplateImageName(attrs, i);
        if (name.empty()) continue;
        *pictures[i] = resources.ImageByName(name.c_str());
        if (i == 0 && normalImage_) ResizeTo(normalImage_->Width(), normalImage_->Height());
    }
}

// The part of attaching that leaves the size alone, apart from Attached so that XCheckBox can use
// it without taking the picture's width. The parent's back colour is copied here, not followed
// afterwards.
void XButton::AttachControl() {
    if (XView* parent = ParentView()) SetBackColor(parent->BackColor());
    XControl::Attached();
    // The control base takes the parameter's step; a match shows the value itself.
    if (matchMode_ && Param()) SetValue(static_cast<int32>(Param()->Value()));
}

void XButton::Attached() {
    AttachControl();
    if (!normalImage_) return;
    ResizeTo(normalImage_->Width(), normalImage_->Height());
    // JUCE does not paint what lies behind an opaque component, so a picture with alpha needs the
    // flag off for the parent to show through.
    if (normalImage_->HasAlpha()) setOpaque(false);
}

// ---- small operations -------------------------------------------------------------------------

XPoint XButton::PreferredSize() {
    const XFont* font = FontPointer();
    if (!font) return XPoint(0, 0);
    // Adds 16 to the text width and 8 to the font height: a label 40 wide in a font 12 high gives
    // 56 by 20.
    return XPoint(static_cast<int32>(font->TextWidth(XView::Label().CStr())) + 16,
                  static_cast<int32>(font->Height()) + 8);
}

bool XButton::IsLitForValue(int32 value) {
    // Blinking goes first, and the value is then ignored: the button is lit in the timer's false
    // phase and dark without a timer. Next comes match mode, where a match value of 0 makes 0 the
    // lit value. Otherwise any value but 0 is lit.
    if (blinking_) {
        const SynchTimer* timer = SynchTimer::Existing();
        return timer && !timer->Phase();
    }
    if (matchMode_) return value == static_cast<int32>(matchValue_);
    return value != 0;
}

void XButton::SetMatchValue(bool on, float value) {
    // Both members are stored before SetValue runs, because it tests matchMode_ to leave blinking
    // alone.
    matchValue_ = value;
    matchMode_ = on;
    if (on && Param()) SetValue(static_cast<int32>(Param()->Value()));
}

XString XButton::LabelText(bool lit) const {
    if (!drawLabel_) return XString();
    // An empty lit label means none was given, so the lit button keeps the view's label.
    if (lit && !litLabel_.IsEmpty()) return litLabel_;
    return XView::Label();
}

void XButton::SetLitLabel(const char* text) {
    SetLitLabelText(XString(text ? text : ""));
}

void XButton::SetLitLabelText(const XString& text) {
    litLabel_ = text;
}

void XButton::SetImages(const char* normal, const char* lit, const char* pressed) {
    XResourceManager& resources = XResourceManager::Global();
    normalImage_ = resources.ImageByName(normal ? normal : "");
    if (normalImage_) ResizeTo(normalImage_->Width() - 1, normalImage_->Height() - 1);
    // A null or empty name leaves the lit or pressed picture in place, while the normal picture is
    // replaced on each call.
    if (lit && *lit) litImage_ = resources.ImageByName(lit);
    if (pressed && *pressed) pressedImage_ = resources.ImageByName(pressed);
    InvalidateBounds();
}

XRect XButton::ContentBounds() {
    return Bounds(true);
}

XRect XButton::LabelFrame() {
    // A label frame with no width or no height counts as unset, and the content area takes its
    // place.
    return labelFrame_.Width() != 0 && labelFrame_.Height() != 0 ? labelFrame_ : ContentBounds();
}

XRect XButton::LabelRect(const XRect& drawn, bool) const {
    return labelFrame_.Width() != 0 && labelFrame_.Height() != 0 ? labelFrame_ : drawn;
}

void XButton::StartBlinking() {
    blinking_ = true;
    SynchTimer::Instance()->AddClient(this);
}

void XButton::StopBlinking() {
    blinking_ = false;
    // Existing is asked instead of Instance because without a timer there is no client to remove.
    if (SynchTimer* timer = SynchTimer::Existing()) timer->RemoveClient(this);
}

uint32 XButton::StepCount() {
    XParam* param = Param();
    return param ? param->StepCount() : 1;
}

// ---- value and parameter ----------------------------------------------------------------------

void XButton::SetValue(int32 value) {
    XControl::SetValue(value);
    // In match mode a value of 2 or more is an ordinary choice, so it must not start blinking.
    if (matchMode_) return;
    // A button that lost its parameter stops blinking too.
    XParam* param = Param();
    // The parameter decides, not the value passed in: at 1.0 the button is steadily lit, at 2.0 it
    // blinks.
    const bool blink = param && param->Value() >= 2.0;
    // Leaves when nothing changes, so repeated values neither add the button to the timer again
    // nor repaint it from here.
    if (blink == blinking_) return;
    if (blink)
        StartBlinking();
    else
        StopBlinking();
    InvalidateBounds();
}

void XButton::ParamChanged(int32 code, XParam* source, int32 userData) {
    if ((code == kXParamChanged || code == kXParamChangedApproved) && source && source == Param()) {
        // While output is disabled the notification is dropped entirely; the base does not see it
        // either.
        if (IsOutputDisabled()) return;
        if (matchMode_) {
            SetValue(static_cast<int32>(source->Value()));
            return;
        }
    }
    XControl::ParamChanged(code, source, userData);
}

// ---- mouse and keys ---------------------------------------------------------------------------

bool XButton::MouseDown(const XPoint& p, int32 button) {
    // One press at a time: while a button is held, a second one is refused and the first keeps its
    // state.
    if (pressButton_ != 0 || !IsEnabled()) return false;
    // Other buttons go to the base without setting pressButton_, so their release also reaches the
    // base in MouseUp.
    if (button != 1) return XControl::MouseDown(p, button);
    if (!noFocus_) SetFocus(true);
    Pressed.Emit();
    pressed_ = Bounds(true).Contains(p.x, p.y);
    pressButton_ = button;
    pointer_ = p;

    XParam* param = Param();
    // A button with both a parameter and a message skips this and behaves as a message button. A
    // momentary one writes 1.0 here and 0.0 on release, then goes on to light up; a latching one
    // finishes its edit on the press and returns.
    if (param && !Message()) {
        RootView()->Container().SetSwipeSource(this);
        if (momentary_) {
            param->SetValueApproved(1.0, true);
        } else {
            param->PerformAction(LatchingPressAction(matchMode_, matchValue_, ParamStep(), platform::TickCount()));
            InvalidateBounds();
            return true;
        }
    }
    // Repeating is for buttons without a parameter, and only when the press began inside.
    if (pressed_ && !param && repeatClick_) StartPulse(kXPulseButtonRepeat, kXButtonRepeatMs, false);
    if (!doesntLightUp_) SetValue(1);
    return true;
}

bool XButton::MouseMoved(const XPoint& p, int32 button) {
    if (!IsEnabled()) return XControl::MouseMoved(p, button);
    // Kept for HandlePulse, which is given no position of its own.
    if (pressButton_ != 0) pointer_ = p;
    return true;
}

bool XButton::MouseUp(const XPoint& p, int32 button) {
    // Another button's release during a press is swallowed, so it cannot end the press.
    if (pressButton_ != 0 && button != pressButton_) return true;
    if (pressButton_ == 0) return XControl::MouseUp(p, button);
    // The press state is cleared before anything is emitted, so listeners to Released and Clicked
    // find the press over.
    pressed_ = false;
    pressButton_ = 0;
    StopPulse(kXPulseButtonRepeat);
    if (button != 1 || !IsEnabled()) return XControl::MouseUp(p, button);

    const bool inside = Bounds(true).Contains(p.x, p.y);
    // Released is emitted wherever the pointer is let go, Clicked only inside the view.
    Released.Emit();
    if (inside) Clicked.Emit();
    XViewContainer& root = RootView()->Container();
    // Cleared only while this button is the source, so that another view's swipe is not ended.
    if (root.SwipeSource() == this) root.SetSwipeSource(nullptr);

    if (XParam* param = Param(); param && !Message()) {
        if (momentary_) param->SetValueApproved(0.0, true);
        InvalidateBounds();
        return true;
    }
    // The value drops before the message is sent, and also when the release is outside, where
    // nothing is sent.
    if (!doesntLightUp_) SetValue(0);
    if (!inside) return true;
    if (!doesntLightUp_) InvalidateBounds();
    (void)Invoke();  // nothing to send to: no message or no live target
    return true;
}

void XButton::HandlePulse(int32 code) {
    if (code != kXPulseButtonRepeat) {
        XControl::HandlePulse(code);
        return;
    }
    // The press holds the left button until its release arrives, so only the pointer
    // decides.
    if (!pressed_ || !isVisible() || !repeatClick_) return;
    // Outside the view the pulse keeps running but sends nothing; moving back in resumes the
    // repeats within the same press.
    if (IsEnabled() && !Param() && Bounds(true).Contains(pointer_.x, pointer_.y))
        (void)Invoke();  // nothing to send to: no message or no live target
}

bool XButton::KeyDown(int32 key, int32 modifiers) {
    // Refused before the value is touched, so a Control combination leaves the button as it was.
    if (modifiers & kXModControl) return false;
    if (!IsEnabled() || Param()) return XControl::KeyDown(key, modifiers);
    // Only the low byte is compared; higher bits in the key code do not matter.
    if ((key & 0xFF) == kXKeyReturn) {
        SetValue(1);
        if (Message()) {
            InvalidateBounds();
            (void)Invoke();  // nothing to send to: no message or no live target
            SetValue(0);
        }
        return true;
    }
    SetValue(0);
    return XControl::KeyDown(key, modifiers);
}

// ---- drawing ----------------------------------------------------------------------------------

void XButton::Draw(XGraphicsPort* port) {
    if (!isVisible() || !port) return;
    const int32 value = Value();
    SetDrawnValue(value);
    // With a parameter the value tells its state, so the look follows the mouse: at 1 after
    // release the button is lit but not pushed in. Without one, a value other than 0 is itself the
    // press.
    const bool pressedLook = Param() ? pressed_ : value != 0;
    XRect r = ContentBounds();
    // Shifts the whole content by one pixel: 0, 0, 64, 20 is drawn at 1, 1, 65, 21.
    if (pressedLook) r.OffsetBy(1, 1);
    SetupPort(port);
    if (XLookAndFeel* style = GuiStyle()) style->DrawButton(this, r, port, IsLitForValue(value), pressedLook);
}

// ==== XCheckBox ================================================================================

void XCheckBox::Configure(const XMessage& attrs) {
    XButton::Configure(attrs);
    bool radio = false;
    if (attrs.FindBool("isRadio", &radio) == kXOk) isRadio_ = radio;
}

void XCheckBox::Attached() {
    // Pictures from the template win; the built-in set, radio or check box, is used only without a
    // normal picture. A missing pressed picture is replaced by the lit one.
    if (!NormalImage()) {
        XResourceManager& resources = XResourceManager::Global();
        XImage* normal = resources.ImageByName(isRadio_ ? "widgets\\radioDim.png" : "widgets\\checkBoxDim.png");
        XImage* lit = resources.ImageByName(isRadio_ ? "widgets\\radioLit.png" : "widgets\\checkBoxLit.png");
        XImage* pressed =
            resources.ImageByName(isRadio_ ? "widgets\\radioPressed.png" : "widgets\\checkBoxPressed.png");
        SetPictures(normal, lit, pressed ? pressed : lit);
    }
    // The box keeps its width for the label beside the picture.
    AttachControl();
    FitToPicture();
    SetTransparent(true);
}

void XCheckBox::FitToPicture() {
    // Only the height follows the picture, less one: a picture 17 high makes the box 16 high at
    // its present width.
    if (const XImage* normal = NormalImage()) ResizeTo(Width(), normal->Height() - 1);
}

void XCheckBox::LabelChanged() {
    FitToPicture();
}

bool XCheckBox::MouseUp(const XPoint& p, int32 button) {
    const bool answer = XButton::MouseUp(p, button);
    // The base returns without repainting on some paths, such as a release outside without a
    // parameter; this one takes the pressed picture off in each case.
    InvalidateBounds();
    return answer;
}

void XCheckBox::Draw(XGraphicsPort* port) {
    if (!isVisible() || !port) return;
    const int32 value = Value();
    SetDrawnValue(value);
    SetupPort(port);
    if (XLookAndFeel* style = GuiStyle())
        style->DrawCheckBox(this, ContentBounds(), port, IsLitForValue(value), IsPressed());
}

// ==== XCloseBox ================================================================================

void XCloseBox::Attached() {
    // A message set beforehand is kept along with its target; only a box without one asks its root
    // view to close.
    if (!Message()) {
        SetName("closeBox");
        (void)SetMessage(new XMessage(kXMsgCloseRequested));  // taking a message cannot fail
        (void)SetTarget(RootView(), nullptr);                 // attached: the root view is in its window's looper
    }
    // Dropped before the base attaches, which would otherwise take the parameter's value and step.
    if (Param()) SetParam(nullptr);
    XButton::Attached();
}

void XCloseBox::Draw(XGraphicsPort* port) {
    if (!isVisible() || !port) return;
    const int32 value = Value();
    SetDrawnValue(value);
    SetupPort(port);
    if (XLookAndFeel* style = GuiStyle())
        style->DrawCloseBox(this, ContentBounds(), port, IsLitForValue(value), IsPressed());
}

// ==== XToggleSwitch ============================================================================

bool XToggleSwitch::MouseDown(const XPoint& p, int32 button) {
    // Taken before the base call: afterwards, a press already held by another button would look
    // like a new one.
    const bool started = !IsPressInProgress();
    const bool answer = XButton::MouseDown(p, button);
    // The base may have started the repeat pulse; a switch sends once on the press and once on a
    // release inside.
    StopPulse(kXPulseButtonRepeat);
    // Only a press that really began announces itself: not a disabled switch's, not the
    // right button's.
    if (started && IsPressInProgress() && Message()) {
        // The flag goes into a copy, so the message sent on release carries no isDown from the
        // press.
        XMessage down(*Message());
        // A copy that memory did not allow whole is not sent (and is counted).
        if (!down.CopyFailed()) {
            // AddBool gives 0 on success; when the flag cannot be added, the message is withheld
            // and counted as lost, since without isDown it could pass for a release.
            if (down.AddBool("isDown", true) == 0)
                (void)Invoke(&down);  // nothing to send to: no message or no live target
            else
                XMessage::CountLostCopy();
        }
    }
    return answer;
}

}  // namespace juce_edition
