// XColorPicker: the colour swatch control and the toolkit's colour dialog.
#include "qt/XColorPicker.h"

#include <QColorDialog>

#include "core/XLog.h"
#include "core/XParam.h"
#include "qt/XDrawSession.h"
#include "qt/XGraphicsPort.h"

namespace {

bool QtChooseColor(XColor& c) {
    XColor* custom = ChooseColorCustomColors();
    for (int i = 0; i < 16 && custom; ++i)
        QColorDialog::setCustomColor(i, QColor(custom[i].red, custom[i].green, custom[i].blue));
    QColorDialog dialog(QColor(c.red, c.green, c.blue));
    dialog.setObjectName(QStringLiteral("XColorChooser"));
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The custom colours are copied back after a cancel too, so changes to the palette outlive the
    // dialog; only the chosen colour depends on ok.
    for (int i = 0; i < 16 && custom; ++i) {
        const QColor k = QColorDialog::customColor(i);
        custom[i] = XColor(uint8(k.red()), uint8(k.green()), uint8(k.blue()), 255);
    }
    if (!ok) return false;
    const QColor chosen = dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor();
    c = XColor(uint8(chosen.red()), uint8(chosen.green()), uint8(chosen.blue()), 255);
    return true;
}

}  // namespace

void InstallQtColorChooser() {
    SetColorChooser(&QtChooseColor);
}

XColorPicker::XColorPicker() {
    // The first picker built installs the chooser; later ones find the flag set and leave the
    // current chooser alone.
    static bool installed = false;
    if (!installed) {
        installed = true;
        InstallQtColorChooser();
    }
}

// Red sits in the low byte: 0x332211 gives red 0x11, green 0x22 and blue 0x33. The top byte does
// not reach the colour, which is always opaque, but stays in the stored value.
void XColorPicker::SetValue(int packed) {
    const uint32 v = static_cast<uint32>(packed);
    SetForeColor(XColor(uint8(v & 0xFF), uint8((v >> 8) & 0xFF), uint8((v >> 16) & 0xFF), 255));
    XControl::SetValue(packed);
}

unsigned XColorPicker::StepCount() {
    return Param() ? Param()->StepCount() : 100u;
}

bool XColorPicker::MouseDown(const XPoint& p, int button) {
    const bool handled = XControl::MouseDown(p, button);
    if (!XControl::IsEnabled()) return handled;
    XColor c = ForeColor();
    if (XChooseColor(c)) {
        const uint32 packed = Pack(c);
        // Invoke copies the stored value into the message it sends, so the new colour has to be
        // set before that.
        SetValue(static_cast<int>(packed));
        Invalidate();
        if (XParam* param = Param()) param->SetValueApproved(static_cast<double>(packed), true);
        if (Message()) (void)Invoke();  // sent nowhere only when the target has gone
    }
    XControl::SetFocus(true);
    return handled;
}

void XColorPicker::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    ApplyColorsToPort();
    XGraphicsPort* port = Port();
    if (!port) return;
    const XRect b = Bounds(true);
    port->FillRectColor(&b, port->ForeColor());
    // The fill above takes the port's fore colour as the swatch, so black for the frame may only
    // be set after it.
    port->SetForeColor(XColor(0, 0, 0, 255));
    port->FrameRect(&b);
}
