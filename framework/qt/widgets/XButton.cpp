// The button family: XButton, XCheckBox, XImageButton, XToggleSwitch, XCloseBox.
#include "qt/widgets/XButton.h"

#include <QCoreApplication>
#include <QPixmap>

#include <atomic>
#include <string>
#include <strings.h>

#include "core/XBlockPool.h"
#include "core/XKeyCodes.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "platform/Time.h"
#include "models/XColorTable.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQView.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XTouchKey.h"

namespace {

// Implements the clickable controls: XButton holds the press, repeat, key and drawing logic, and
// the other classes change its pictures, layout, blinking or messages. A press takes one of two
// paths. A button with a parameter and no message writes the parameter. Otherwise the button shows
// value 1 while held and sends its message when released inside. pressButton_ ties MouseDown to
// its MouseUp, and Draw picks a pressed, lit or normal look from the value and from whether a
// parameter is bound.
std::atomic<XBlockPool*> gButtonPool{nullptr};

// Ordered from shortest to longest, and index-matched with kGenericLitPictures and gGenericWidths.
// Attached takes the first picture that is wide enough, so a changed order would pick wrong sizes.
const char* const kGenericPictures[4] = {
    "Widgets\\genericButton\\genBtnShort.png",
    "Widgets\\genericButton\\genBtnNrmal.png",
    "Widgets\\genericButton\\genBtnMed.png",
    "Widgets\\genericButton\\genBtnLong.png",
};
const char* const kGenericLitPictures[4] = {
    "Widgets\\genericButton\\genBtnShortLit.png",
    "Widgets\\genericButton\\genBtnNrmalLit.png",
    "Widgets\\genericButton\\genBtnMedLit.png",
    "Widgets\\genericButton\\genBtnLongLit.png",
};
// Shared by the buttons of the process: -1 means not measured yet, 0 means the picture could not
// be found, anything else is the picture width plus 1.
int32 gGenericWidths[4] = {-1, -1, -1, -1};

// The button font: looked up once per process.
XFont* ButtonFont() {
    // The result is kept even when both lookups give null; LoadSkinColors then leaves the
    // control's font alone.
    static XFont* font = [] {
        XFont* f = GetNamedFont("button", 0);
        return f ? f : GetNamedFont("small", 0);
    }();
    return font;
}

// A d larger than half a side gives an inverted rectangle, so callers that fill must check for
// that, as FillInset does.
XRect Inset(const XRect& r, int32 d) {
    return XRect(r.left + d, r.top + d, r.right - d, r.bottom - d);
}

// The label colour of a control disabled by its disable parameter.
XColor Dimmed(XColor c) {
    // Half of black is still black, so black text gets a fixed grey to look disabled at all.
    if (c == XColor(0, 0, 0, 255)) return XColor(80, 80, 80, 255);
    c.ScalePercent(50);
    return c;
}

// Paints one layer of a button; callers go from the outside in, each layer covering the middle of
// the last. A circle takes the smaller side: a 30 x 20 button at d = 2 leaves 26 x 16, hence
// radius 8.
void FillInset(XGraphicsPort* port, const XRect& b, int32 d, const XColor& c, bool circle) {
    const XRect r = Inset(b, d);
    // On very small buttons the inner layers vanish here instead of being drawn inverted.
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (circle) {
        port->SetForeColor(c);
        const int32 w = r.right - r.left;
        const int32 h = r.bottom - r.top;
        port->FillCircle(r.left + w / 2, r.top + h / 2, std::min(w, h) / 2);
    } else {
        port->FillRectColor(&r, c);
    }
}

}  // namespace

// ==== XButton ==================================================================================

XBlockPool* XButton::Pool() {
    return XBlockPool::Shared(gButtonPool, sizeof(XButton), 40);
}

XButton::XButton() : XControl() {
    LoadSkinColors();
}

XButton::~XButton() = default;

// Besides the colours, this resets the style flags, the pictures and the running press, so it must
// come before Configure: a later call would drop what the template set. The pictures are only let
// go, not deleted, since they come from the resource manager.
void XButton::LoadSkinColors() {
    circular_ = momentary_ = noLightUp_ = matchMode_ = noFocus_ = repeatClick_ = simpleRender_ = generic_ = false;
    drawLabel_ = true;
    normalPicture_ = litPicture_ = pressedPicture_ = nullptr;
    pressButton_ = 0;
    colors_ = XButtonColors::FromTable();
    if (XFont* font = ButtonFont()) SetFont(font);
}

int32 XButton::GenericPictureWidth(int index) {
    return index >= 0 && index < 4 ? gGenericWidths[index] : -1;
}

// Affects buttons attached for the first time afterwards; those already attached keep the pictures
// they chose.
void XButton::ResetGenericPictureWidths() {
    for (int32& w : gGenericWidths) w = -1;
}

// ---- template ---------------------------------------------------------------------------------

void XButton::Configure(const XMessage& attrs) {
    int32 match = 0;
    // The presence of the attribute turns match mode on, so a match value of 0 works too. A
    // parameter that is already bound has its value copied at once, cut to an integer: 2.7 becomes
    // 2.
    if (attrs.FindInt32("matchvalue", &match) == kXOk) {
        matchValue_ = match;
        matchMode_ = true;
        if (XParam* p = Param()) XControl::SetValue(static_cast<int>(p->Value()));
    }
    XControl::Configure(attrs);
    colors_.Configure(attrs);
    // Words are compared without regard to case and can only switch a style on; configuring again
    // without a word does not switch it off.
    ForEachStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "circular"))
            circular_ = true;
        else if (!strcasecmp(word, "momentary"))
            momentary_ = true;
        else if (!strcasecmp(word, "generic"))
            generic_ = true;
        else if (!strcasecmp(word, "noFocus"))
            noFocus_ = true;
        else if (!strcasecmp(word, "repeatClick"))
            repeatClick_ = true;
    });
    // Each flag is copied only when its attribute is found, so an absent one keeps the default
    // from LoadSkinColors.
    bool flag = false;
    if (attrs.FindBool("simpleRender", &flag) == kXOk) simpleRender_ = flag;
    if (attrs.FindBool("doesntLightUp", &flag) == kXOk) noLightUp_ = flag;
    if (attrs.FindBool("drawLabel", &flag) == kXOk) drawLabel_ = flag;
    const char* text = nullptr;
    if (attrs.FindString("litLabel", &text) == kXOk) SetLitLabel(text);
}

void XButton::Attached() {
    // Read before the base class runs, so that it tells about earlier attachments and not this
    // one.
    const bool first = !WasAttached();
    // Done on every attachment, so a button moved to another parent takes over the new background.
    if (XView* parent = Parent()) SetBackColor(parent->BackColor());
    XControl::Attached();
    if (!first) return;
    if (generic_) {
        XResourceManager& rm = XResourceManager::Global();
        for (int i = 0; i < 4; ++i)
            if (gGenericWidths[i] < 0) {
                QPixmap* pic = rm.ImageByName(kGenericPictures[i]);
                // The 0 for a missing picture stops further lookups and cannot match a button of
                // positive width.
                gGenericWidths[i] = pic ? pic->width() + 1 : 0;
            }
        const int32 w = Width();
        // Starts at the longest picture, which also serves buttons wider than all of them. With
        // stored widths 40, 60, 90 and a button 70 wide, index 2 is chosen.
        int choice = 3;
        for (int i = 0; i < 3; ++i)
            if (gGenericWidths[i] >= w) {
                choice = i;
                break;
            }
        normalPicture_ = rm.ImageByName(kGenericPictures[choice]);
        litPicture_ = rm.ImageByName(kGenericLitPictures[choice]);
        pressedPicture_ = nullptr;
    }
    // The picture decides the final size, replacing the one from the template.
    if (normalPicture_) ResizeTo(XPoint(normalPicture_->width(), normalPicture_->height()));
}

// ---- small operations -------------------------------------------------------------------------

void XButton::ReservedButtonHook(int, int) {}

// In match mode several buttons can share one parameter as a choice: with match values 0, 1 and 2,
// a parameter value of 2 lights only the third.
bool XButton::IsLitForValue(int value) {
    return matchMode_ ? value == matchValue_ : value != 0;
}

QString XButton::LabelText(bool lit) {
    return lit && !litLabel_.isEmpty() ? litLabel_ : Label();
}

// Plain text goes through translation, while the QString overload stores its text as given. Null
// becomes empty, which makes LabelText fall back to the normal label.
void XButton::SetLitLabel(const char* text) {
    litLabel_ = QCoreApplication::translate(TranslationContext(), text ? text : "");
}

void XButton::SetLitLabel(const QString& text) {
    litLabel_ = text;
}

// The area for pictures and label. Hit tests use Bounds instead, so XCloseBox can shrink this
// without shrinking its click area.
void XButton::ContentBounds(XRect* out, bool scrolled) {
    if (out) *out = Bounds(scrolled);
}

// Label size plus 8 pixels left and right and 4 above and below: text 50 wide in a font 12 high
// gives 66 x 20. Without a port or font the height is taken as 10.
XPoint XButton::SizeLimit(bool) {
    const QByteArray label = Label().toUtf8();
    const int32 w = TextWidth(label.constData()) + 16;
    const int32 fontHeight = Port() && Font() ? Font()->Height() : 10;
    return XPoint(w, fontHeight + 8);
}

// In match mode the raw parameter value is stored, because IsLitForValue compares it with
// matchValue_. Changes of the button's own parameter are dropped while output is disabled; the
// rest goes to the base class.
void XButton::ParamChanged(int32 code, XParam* p, int32 userData) {
    if ((code == kXParamChanged || code == kXParamChangedApproved) && p && p == Param()) {
        if (OutputDisabled()) return;
        if (matchMode_) {
            XControl::SetValue(static_cast<int>(p->Value()));
            return;
        }
    }
    XControl::ParamChanged(code, p, userData);
}

// ---- mouse ------------------------------------------------------------------------------------

bool XButton::MouseDown(const XPoint& p, int button) {
    // A second mouse button during a press is swallowed, so the first keeps ownership until its
    // own release.
    if (pressButton_ != 0) return true;
    IViewContainer* host = Container();
    // Remembered for the whole press: it selects the repeat interval, and MouseUp then counts the
    // release as inside wherever the finger lifts.
    touchClick_ = host && host->IsTouching();
    // Hidden views take no press (the regions may not be built yet, so IsShowing would
    // refuse a press that arrives before the first paint).
    if (IsHidden() || !VisibleFlag()) return false;
    // Leaves before pressButton_ is set, so the matching MouseUp finds no press and answers false.
    if (button != 1 || !IsEnabled()) return XControl::MouseDown(p, button);
    if (!noFocus_) XControl::SetFocus(true);

    // Emitted before the press state is set, so a directly connected slot still sees the old
    // pressed_ and pressButton_.
    emit Pressed();
    pressed_ = Bounds(true).Contains(p.x, p.y);
    pressButton_ = 1;

    // A message takes precedence over a parameter. A momentary button writes 1.0 here and 0.0 on
    // release; any other button completes its action on the press and returns, so MouseUp has
    // nothing left to write.
    if (!Message() && Param()) {
        if (host) host->SetSwipeSource(this);
        if (momentary_) {
            Param()->SetValueApproved(1.0, true);
        } else {
            Param()->PerformAction(
                LatchingPressAction(matchMode_, static_cast<float>(matchValue_), ParamDelta(), platform::TickCount()));
            return true;
        }
    }
    if (pressed_ && !Param() && repeatClick_)
        StartPulse(kXPulseButtonRepeat, touchClick_ ? kXButtonTouchRepeatMs : kXButtonRepeatMs, false);
    // Must be saved before SetValue(1), or MouseUp would restore the pressed value instead of the
    // earlier one.
    valueBeforePress_ = Value();
    if (!noLightUp_) SetValue(1);
    return true;
}

bool XButton::MouseMoved(const XPoint& p, int buttons) {
    // An enabled button swallows moves and leaves pressed_ alone, so dragging off it does not end
    // the press.
    if (IsEnabled()) return true;
    return XView::MouseMoved(p, buttons);
}

bool XButton::MouseUp(const XPoint& p, int button) {
    // Only the button that started the press can end it; releasing another leaves the press
    // running.
    if (pressButton_ == 0 || button != pressButton_) return false;
    // Cleared before the enabled test below, so a button disabled while held does not stay pressed
    // or go on repeating.
    pressed_ = false;
    pressButton_ = 0;
    StopPulse(kXPulseButtonRepeat);
    const bool inside = Bounds(true).Contains(p.x, p.y) || touchClick_;
    if (button != 1 || !IsEnabled()) return XView::MouseUp(p, button);

    emit Released();
    // Slots run before the value is restored and before the message is sent.
    if (inside) emit Clicked();
    // Cleared only while it is still this button, so a swipe source set by another view survives.
    if (IViewContainer* host = Container(); host && host->SwipeSource() == this) host->SetSwipeSource(nullptr);

    // Parameter buttons end here: no message is sent, and a momentary one goes back to 0.0 even
    // when released outside.
    if (Param() && !Message()) {
        if (momentary_) Param()->SetValueApproved(0.0, true);
        return true;
    }
    if (!noLightUp_) SetValue(0);
    if (inside) {
        if (!noLightUp_) {
            // Restored before Invoke, so a receiver that reads the value gets the one from before
            // the press. A button at 3 goes 3, 1, 0, 3.
            SetValue(valueBeforePress_);
            Refresh();
        }
        (void)Invoke();  // nothing to send to: no message or no live target
    }
    return true;
}

bool XButton::MouseWheel(const XPoint&, int) {
    return false;
}

void XButton::HandlePulse(int32 code) {
    if (code != kXPulseButtonRepeat) {
        XControl::HandlePulse(code);
        return;
    }
    // The state is checked on each pulse, since the button may have been hidden since the last
    // one.
    if (!pressed_ || IsHidden() || !repeatClick_) return;
    XPoint p;
    int buttons = 0;
    GetMouse(p, buttons);
    // Leaving the button only pauses the repeat, as the pulse runs until MouseUp; coming back
    // resumes it. The release sends once more: five pulses over the button and a release inside
    // make six messages.
    if ((buttons == 0 || buttons == 1) && IsEnabled() && !Param())
        if (Bounds(false).Contains(p.x, p.y)) (void)Invoke();  // nothing to send to: no message or no live target
}

// ---- keys -------------------------------------------------------------------------------------

bool XButton::KeyDown(int key, int* modifiers) {
    // A null pointer counts as no modifiers held.
    const int mods = modifiers ? *modifiers : 0;
    // Control combinations are refused without touching the value or asking XView.
    if (mods & kXModControl) return false;
    if (!IsEnabled() || Param()) return XView::KeyDown(key, modifiers);
    if (key == kXKeyReturn) {
        SetValue(1);
        if (Message()) {
            // Shows the pressed look before the message goes out, because the value drops back to
            // 0 right after it.
            Refresh();
            (void)Invoke();  // nothing to send to: no message or no live target
            SetValue(0);
        }
        return true;
    }
    SetValue(0);
    return XView::KeyDown(key, modifiers);
}

// ---- drawing ----------------------------------------------------------------------------------

void XButton::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const int v = Value();
    SetShownValue(v);
    // Without a parameter a non-zero value means held down; with one it is the parameter's state
    // and goes through IsLitForValue. Value 1 thus draws pressed in the first case and, outside
    // match mode, lit in the second.
    const bool pressedLook = v != 0 && !Param();
    XRect r;
    ContentBounds(&r, true);
    if (normalPicture_) {
        if (pressedLook) {
            if (pressedPicture_) DrawImage(pressedPicture_, r);
            DrawLabel(true);
        } else {
            const bool lit = IsLitForValue(v);
            // Without a lit picture the normal one is used, and only the label shows the lit
            // state.
            DrawImage(lit && litPicture_ ? litPicture_ : normalPicture_, r);
            DrawLabel(lit);
        }
        return;
    }
    if (pressedLook)
        DrawGeneric(true, false);
    else
        DrawGeneric(false, IsLitForValue(v));
}

void XButton::DrawLabel(bool lit) {
    const QString text = LabelText(lit);
    if (text.isEmpty() || !drawLabel_) return;
    XGraphicsPort* port = Port();
    if (!port) return;
    XColor c = lit ? colors_.litText : colors_.text;
    if (IsDisabledByParam()) c = Dimmed(c);
    port->SetForeColor(c);
    port->SetFont(Font());
    XRect r;
    ContentBounds(&r, true);
    // The one-pixel shift right and down makes the label seem to sink with the button.
    if (lit) r.OffsetBy(1, 1);
    port->DrawTextInRect(&r, text, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine);
}

void XButton::DrawGeneric(bool pressed, bool lit) {
    XGraphicsPort* port = Port();
    if (!port) return;
    // No GUI styles are defined, so the button always draws itself.
    const XRect b = Bounds(true);
    // A transparent button skips the erase, so what lies behind stays visible where no layer
    // covers it, as at the corners of a circular one.
    if (!IsTransparent()) port->EraseRect(&b);
    const XColor body = lit ? colors_.lit : colors_.body;
    const XColor black(0, 0, 0, 255);
    XColor half;
    BlendColor(half, black, body, 0.5f);
    // The simple form ignores both circular_ and pressed: it has no bevel to turn over.
    if (simpleRender_) {
        port->FillRectColor(&b, black);
        FillInset(port, b, 1, half, false);
        FillInset(port, b, 2, body, false);
    } else {
        XColor most;
        BlendColor(most, black, body, 0.8f);
        FillInset(port, b, 0, black, circular_);
        FillInset(port, b, 1, half, circular_);
        FillInset(port, b, 2, most, circular_);
        FillInset(port, b, 3, body, circular_);
        // The bevel needs room for its lines. At the minimum width of 20 the body spans 3 to 16,
        // and the long edges run from 7 to 12.
        if (!circular_ && b.Width() >= 20 && b.Height() >= 20) {
            XColor light;
            XColor dark;
            BlendColor(light, body, XColor(255, 255, 255, 255), 0.2f);
            BlendColor(dark, body, black, 0.7f);
            // The body rectangle with inclusive right and bottom edges.
            const XRect in = Inset(b, 3);
            const int32 l = in.left;
            const int32 t = in.top;
            const int32 rr = in.right - 1;
            const int32 bb = in.bottom - 1;
            // Light above and dark below looks raised; swapping the two makes the button look
            // pushed in. The lines lie one pixel outside the body, on the layer at inset 2.
            port->SetForeColor(pressed ? dark : light);
            port->DrawLine(l + 4, t - 1, rr - 4, t - 1);
            port->DrawLine(l + 2, t, l + 3, t - 1);
            port->DrawLine(rr - 4, t - 1, rr - 2, t);
            port->SetForeColor(pressed ? light : dark);
            port->DrawLine(l + 4, bb + 1, rr - 4, bb + 1);
            port->DrawLine(rr - 4, bb + 1, rr - 2, bb);
            port->DrawLine(l + 2, bb, l + 3, bb + 1);
        }
    }
    DrawLabel(lit);
}

// ==== XCheckBox ================================================================================

XCheckBox::XCheckBox() : XButton() {}
XCheckBox::~XCheckBox() = default;

void XCheckBox::Configure(const XMessage& attrs) {
    XButton::Configure(attrs);
    bool radio = false;
    // Here the flag only selects the picture set, so it must be read before the first Attached
    // loads the pictures.
    if (attrs.FindBool("isRadio", &radio) == kXOk) isRadio_ = radio;
}

void XCheckBox::Attached() {
    const bool first = !WasAttached();
    // Goes straight to XView, so XButton's generic picture choice and its resizing to the picture
    // do not run; FitToPictureAndLabel sets the size instead.
    XView::Attached();
    if (!first) return;
    if (!normalPicture_) {
        XResourceManager& rm = XResourceManager::Global();
        normalPicture_ = rm.ImageByName(isRadio_ ? "widgets\\radioDim.png" : "widgets\\checkBoxDim.png");
        litPicture_ = rm.ImageByName(isRadio_ ? "widgets\\radioLit.png" : "widgets\\checkBoxLit.png");
        pressedPicture_ = rm.ImageByName(isRadio_ ? "widgets\\radioPressed.png" : "widgets\\checkBoxPressed.png");
        // Without a pressed picture the lit one serves while the box is held.
        if (!pressedPicture_) pressedPicture_ = litPicture_;
    }
    FitToPictureAndLabel();
    SetTransparent(true);
}

// A picture 17 x 17 and a label 60 wide give 17 - 1 + 10 + 60 = 86 by 16. Draw starts the text 4
// pixels after the picture, at 21, so it ends at 81.
void XCheckBox::FitToPictureAndLabel() {
    if (!normalPicture_) return;
    const QByteArray label = Label().toUtf8();
    ResizeTo(XPoint(normalPicture_->width() - 1 + 10 + (label.isEmpty() ? 0 : TextWidth(label.constData())),
                    normalPicture_->height() - 1));
}

void XCheckBox::Relabel() {
    FitToPictureAndLabel();
    Invalidate();
}

bool XCheckBox::MouseUp(const XPoint& p, int button) {
    const bool answer = XButton::MouseUp(p, button);
    // The picture depends on pressed_, which the base class clears without a repaint of its own;
    // on the parameter path the value is not set either.
    Invalidate();
    return answer;
}

void XCheckBox::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const int v = Value();
    SetShownValue(v);
    XColor fore = ForeColor();
    XRect r;
    ContentBounds(&r, true);
    if (!IsTransparent()) port->FillRectColor(&r, Parent() ? Parent()->BackColor() : BackColor());
    int32 pictureWidth = 0;
    if (normalPicture_ && litPicture_) {
        // Held comes before lit, and lit before normal. pressed_ is used instead of the value, so
        // boxes bound to a parameter show the press too.
        QPixmap* pic = pressed_ && pressedPicture_ ? pressedPicture_ : IsLitForValue(v) ? litPicture_ : normalPicture_;
        pictureWidth = pic->width();
        DrawImage(pic, XRect(r.left, r.top, r.left + pic->width(), r.top + pic->height()));
    }
    if (IsDisabledByParam()) fore = Dimmed(fore);
    port->SetForeColor(fore);
    const QString label = Label();
    if (label.isEmpty()) return;
    const int32 fontHeight = Font() ? Font()->Height() : 10;
    // The text sits on the bottom edge when it fits, else it starts at the top. Height 16 with a
    // font 12 high puts it 4 below the top.
    const int32 y = fontHeight >= r.Height() ? r.top : r.bottom - fontHeight;
    DrawText(XPoint(r.left + pictureWidth + 4, y), label);
}

// ==== XImageButton =============================================================================

XImageButton::XImageButton() : XButton() {
    blinking_ = false;
    outline_ = false;
    SetTransparent(false);
    // Asked for here because SetValue and Draw use only Existing(), and without a timer they do
    // not blink.
    SynchTimer::Instance();
}

XImageButton::~XImageButton() {
    // Signs off so that the timer does not keep a deleted button as a client. Existing() avoids
    // asking for a new timer just to leave it.
    if (blinking_)
        if (SynchTimer* timer = SynchTimer::Existing()) timer->RemoveClient(this);
    blinking_ = false;
}

void XImageButton::Configure(const XMessage& attrs) {
    XButton::Configure(attrs);
    XResourceManager& rm = XResourceManager::Global();
    // The array order matches the image index given to TemplateImageName: normal, lit, pressed. A
    // missing name leaves the picture as it was.
    QPixmap** pictures[3] = {&normalPicture_, &litPicture_, &pressedPicture_};
    for (int32 i = 0; i < 3; ++i) {
        const std::string name = TemplateImageName(attrs, i);
        if (!name.empty()) *pictures[i] = rm.ImageByName(name.c_str());
        if (i == 0 && normalPicture_) ResizeTo(XPoint(normalPicture_->width() - 1, normalPicture_->height() - 1));
    }
    ForEachStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "outline"))
            outline_ = true;
        else if (!strcasecmp(word, "transparent"))
            SetTransparent(true);
    });
}

void XImageButton::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const int v = Value();
    SetShownValue(v);
    bool lit = IsLitForValue(v);
    XRect r;
    ContentBounds(&r, true);
    // While blinking, the timer's phase replaces the value. Buttons blinking on the same timer
    // therefore change together.
    if (blinking_) {
        SynchTimer* timer = SynchTimer::Existing();
        if (!timer) return;
        lit = !timer->Phase();
    }
    if (outline_) {
        ApplyColorsToPort();
        port->EraseRect(&r);
        // In outline style the lit state is a frame two pixels thick, made of two nested ones;
        // unlit shows only the erased background. Neither picture nor label is drawn.
        if (lit) {
            port->FrameRect(&r);
            const XRect inner = Inset(r, 1);
            port->FrameRect(&inner);
        }
        return;
    }
    if (normalPicture_ && litPicture_) {
        DrawImage(lit ? litPicture_ : normalPicture_, r);
        // The veil is laid before the label, so it greys the picture but not the text.
        if (IsDisabledByParam()) {
            port->SetForeColor(XColor(50, 50, 50, 255));
            FillRectAlpha(r, 180);
        }
        DrawLabel(lit);
        return;
    }
    DrawGeneric(false, lit);
}

// Blinking follows the parameter, not v: 0 is dark, 1 steadily lit, 2 or more blinks. Match mode
// is left out, since there the values are choices. blinking_ pairs each AddClient with one
// RemoveClient.
void XImageButton::SetValue(int v) {
    XControl::SetValue(v);
    SynchTimer* timer = SynchTimer::Existing();
    if (matchMode_ || !Param() || !timer) return;
    if (Param()->Value() >= 2.0) {
        if (!blinking_) {
            blinking_ = true;
            timer->AddClient(this);
        }
    } else if (blinking_) {
        blinking_ = false;
        timer->RemoveClient(this);
        // Repaints with the steady state; otherwise the last blink phase could stay on screen.
        Invalidate();
    }
}

// ==== XToggleSwitch ============================================================================

bool XToggleSwitch::MouseDown(const XPoint& p, int button) {
    // Taken before the base class sets pressButton_, to tell a new press from a second button
    // during one.
    const bool started = pressButton_ == 0;
    const bool answer = XButton::MouseDown(p, button);
    // A switch does not repeat while held, even when the template asks for repeatClick.
    StopPulse(kXPulseButtonRepeat);
    // Only a press that really started announces itself (not a disabled switch, not the
    // right button).
    if (started && pressButton_ == 1 && Message()) {
        // Works on a copy so that the stored message never carries isDown. The target gets one
        // message with isDown on the press and the plain one from MouseUp on a release inside.
        XMessage down(*Message());
        // A copy that memory did not allow whole is not sent (and is counted).
        if (!down.CopyFailed()) {
            // Without the flag the message would look like the one for the release, so it is
            // counted as lost instead of sent.
            if (down.AddBool("isDown", true) == 0)
                (void)Invoke(&down);  // nothing to send to: no message or no live target
            else
                XMessage::CountLostCopy();
        }
    }
    return answer;
}

// ==== XCloseBox ================================================================================

void XCloseBox::Attached() {
    const bool first = !WasAttached();
    XView::Attached();
    // A message that is already set is kept together with its target; the default close request is
    // for boxes without one.
    if (!Message()) {
        SetName("closeBox");
        (void)SetMessage(new XMessage(kXMsgCloseRequested));  // taking a message cannot fail
        // The window's own handler when the window is one, else the host widget.
        if (IViewContainer* w = Window()) {
            // The container interface is not itself a handler, so the cast looks at the real
            // object and gives null when that is none.
            XHandler* handler = dynamic_cast<XHandler*>(w);
            // Attached: the window's looper is there.
            (void)SetTarget(handler ? handler : static_cast<XHandler*>(w->Host()), nullptr);
        }
    }
    // A bound parameter would keep Draw from showing the pressed look and KeyDown from acting on
    // Return.
    SetParam(nullptr);
    if (!first) return;
    // Enlarges the click area by 5 pixels on each side: 12 x 12 becomes 22 x 22. This happens on
    // the first attachment only, or the box would grow each time it is attached again.
    XRect f = Frame();
    f.left -= 5;
    f.top -= 5;
    f.right += 5;
    f.bottom += 5;
    SetFrame(f);
    SetTransparent(true);
}

void XCloseBox::ContentBounds(XRect* out, bool scrolled) {
    // Takes off the 5 pixels added in Attached, giving back the original size.
    if (out) *out = Inset(Bounds(scrolled), 5);
}

void XCloseBox::DrawGeneric(bool pressed, bool lit) {
    XButton::DrawGeneric(pressed, lit);
    XGraphicsPort* port = Port();
    if (!port) return;
    // One pixel inside the body, which starts at inset 3. The edges are exclusive, hence the - 1:
    // in a box 22 wide the cross runs from 4 to 17.
    const XRect r = Inset(Bounds(true), 4);
    port->SetForeColor(ForeColor());
    port->DrawLine(r.left, r.top, r.right - 1, r.bottom - 1);
    port->DrawLine(r.right - 1, r.top, r.left, r.bottom - 1);
}
