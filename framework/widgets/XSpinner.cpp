// XSpinner: the plus/minus entry box.
#include "widgets/XSpinner.h"

#include <QPixmap>

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "qt/XGraphicsPort.h"
#include "qt/XResourceManager.h"
#include "widgets/XButton.h"
#include "widgets/XTextEditView.h"
#include "widgets/XTimeEdit.h"

namespace {

const char* const kLeftPicture = "Widgets\\plusMinusBox\\plusMinusBoxLeft.png";
const char* const kLeftLitPicture = "Widgets\\plusMinusBox\\plusMinusBoxLeftLit.png";
const char* const kRightPicture = "Widgets\\plusMinusBox\\plusMinusBoxRight.png";
const char* const kRightLitPicture = "Widgets\\plusMinusBox\\plusMinusBoxRightLit.png";

const XColor kDefaultColors[7] = {
    XColor(100, 100, 100, 255), XColor(200, 200, 200, 255), XColor(0, 0, 0, 255),     XColor(200, 200, 0, 255),
    XColor(0, 0, 0, 255),       XColor(0, 0, 0, 255),       XColor(100, 100, 0, 255),
};
const char* const kColorKeys[7] = {"color1",    "color2",          "color3",         "color4",
                                   "textcolor", "hiliteforecolor", "hilitebackcolor"};

}  // namespace

XSpinner::XSpinner() : XControl() {
    for (XColor& c : colors_) c = XColor(0, 0, 0, 255);
}

XSpinner::~XSpinner() = default;

XColor XSpinner::SpinnerColor(int index) const {
    return index >= 0 && index < 7 ? colors_[index] : XColor();
}

// ---- template ---------------------------------------------------------------------------------

void XSpinner::Configure(const XMessage& attrs) {
    XControl::Configure(attrs);
    const XRect f = Frame();
    const int32 height = std::abs(f.bottom - f.top);
    const int32 width = std::abs(f.right - f.left);
    buttonWidth_ = height / 2;
    int32 v = 0;
    // A negative width keeps the default; a width beyond the spinner's is held to it.
    if (attrs.FindInt32("buttonwidth", &v) == kXOk && v >= 0) buttonWidth_ = std::min(v, width);
    separatorWidth_ = 2;
    if (attrs.FindInt32("separatorwidth", &v) == kXOk && v >= 0) separatorWidth_ = std::min(v, width);
    for (int i = 0; i < 7; ++i) {
        XColor c;
        colors_[i] = attrs.FindColor(kColorKeys[i], &c) == kXOk ? c : kDefaultColors[i];
    }
    readonly_ = false;
    numeric_ = false;
    ForEachStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "numeric"))
            numeric_ = true;
        else if (!strcasecmp(word, "readonly"))
            readonly_ = true;
        else if (!strcasecmp(word, "fancyRender"))
            fancy_ = true;
    });
}

// ---- children ---------------------------------------------------------------------------------

void XSpinner::Attached() {
    const bool first = !WasAttached();
    XControl::Attached();
    if (!first) return;

    XRect b = Bounds(true);
    XResourceManager& rm = XResourceManager::Global();
    QPixmap* left = nullptr;
    QPixmap* right = nullptr;
    if (fancy_) {
        left = rm.ImageByName(kLeftPicture);
        QPixmap* leftLit = rm.ImageByName(kLeftLitPicture);
        right = rm.ImageByName(kRightPicture);
        QPixmap* rightLit = rm.ImageByName(kRightLitPicture);
        if (!left || !leftLit || !right || !rightLit) {
            fancy_ = false;
        } else {
            XRect f = Frame();
            f.bottom = f.top + right->height();
            SetFrame(f);
            b = Bounds(true);
        }
    }

    XRect upRect;
    XRect downRect;
    XRect editRect;
    if (fancy_) {
        const int32 wl = left->width();
        const int32 wr = right->width();
        downRect = XRect(b.left, b.top, b.left + wl, b.bottom);
        upRect = XRect(b.right - wr, b.top, b.right, b.bottom);
        editRect = XRect(b.left + wl, b.top + 4, b.right - wr, b.bottom - 4);
        fieldRect_ = XRect(b.left + wl, b.top, b.right - wr, b.bottom - 1);
    } else {
        const int32 bw = buttonWidth_;
        const int32 sw = separatorWidth_;
        const int32 m = b.top + std::abs(b.bottom - b.top) / 2;
        upRect = XRect(b.right - bw, b.top, b.right, m);
        downRect = XRect(b.right - bw, m, b.right, b.bottom);
        editRect = XRect(b.left, b.top, std::max(b.left, b.right - bw - sw), b.bottom);
    }

    XParam* param = Param();
    XMessage t(0);
    auto makeButton = [&](const char* name, const char* label, const XRect& r, const char* picture,
                          const char* litPicture, int32 what) {
        t.Clear();
        t.AddString("name", name);
        if (!fancy_) t.AddString("label", label);
        t.AddRect("frame", r);
        t.AddColor("backcolor", BackColor());
        t.AddColor("color1", colors_[0]);
        t.AddColor("color2", colors_[1]);
        t.AddColor("color3", colors_[2]);
        t.AddColor("color4", colors_[3]);
        if (fancy_) {
            t.AddString("imagename", picture);
            t.AddString("imagename", litPicture);
        }
        t.AddString("style", "noFocus");
        auto* button = new XImageButton();
        button->Configure(t);
        button->XInvoker::SetTarget(this, nullptr);
        auto* m = new XMessage(what);
        m->AddPointer("param", param);
        button->SetMessage(m);
        AddChild(button);
        return button;
    };
    upButton_ = makeButton("spinner_upbtn", "+", upRect, kRightPicture, kRightLitPicture, kXMsgStepUp);
    downButton_ = makeButton("spinner_downbtn", "-", downRect, kLeftPicture, kLeftLitPicture, kXMsgStepDown);

    // A spinner without a parameter gets a plain text editor.
    const bool time = param && param->ValueKind() == kXValueTime;
    XTextEditView* editor = time ? new XTimeEdit() : new XTextEditView();
    t.Clear();
    if (time) t.AddString("timeformat", "SMPTE");
    t.AddString("name", "spinner_textedit");
    t.AddString("label", "spinner_textedit");
    t.AddRect("frame", editRect);
    t.AddColor("forecolor", colors_[4]);
    t.AddColor("hiliteforecolor", colors_[5]);
    t.AddColor("hilitebackcolor", colors_[6]);
    if (numeric_) t.AddString("style", "numeric");
    if (readonly_) t.AddString("style", "readonly");
    if (fancy_) {
        t.AddString("style", "noframe");
        t.AddColor("backcolor", XColor(48, 47, 37, 255));
    } else {
        t.AddColor("backcolor", ForeColor());
    }
    t.AddString("style", "inspinner");
    t.AddString("textjustify", "center");
    if (param) t.AddPointer("param", param);
    editor->Configure(t);
    editor_ = editor;
    AddChild(editor);
}

// ---- drawing ----------------------------------------------------------------------------------

void XSpinner::Draw() {
    if (!IsShowing()) return;
    if (!fancy_) {
        XView::Draw();
        return;
    }
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    ApplyColorsToPort();
    port->SetBackColor(XColor(10, 10, 10, 255));
    const XRect b = Bounds(true);
    port->EraseRect(&b);
    XRect r = fieldRect_;
    port->SetForeColor(XColor(10, 10, 10, 255));
    port->FillRect(&r);
    r.bottom -= 1;
    r.top += 2;
    port->SetForeColor(XColor(52, 57, 58, 255));
    port->FillRect(&r);
    r.bottom -= 1;
    r.top += 1;
    port->SetForeColor(XColor(10, 10, 10, 255));
    port->FillRect(&r);
}

// ---- handler and invoker ----------------------------------------------------------------------

void XSpinner::MessageReceived(XMessage* m) {
    if (!m) return;
    if (m->What() == kXMsgStepUp || m->What() == kXMsgStepDown) {
        if (XParam* p = Param()) p->StepBy(m->What() == kXMsgStepUp ? 1 : -1, true);
        return;
    }
    XControl::MessageReceived(m);
}

XResult XSpinner::SetTarget(XHandler* handler, XLooper* looper) {
    if (!handler || !upButton_) return kXErrMissing;
    XResult r = upButton_->XInvoker::SetTarget(handler, looper);
    if (r != kXOk) return r;
    if (!downButton_) return kXErrMissing;
    r = downButton_->XInvoker::SetTarget(handler, looper);
    if (r != kXOk) return r;
    return XControl::SetTarget(handler, looper);
}
