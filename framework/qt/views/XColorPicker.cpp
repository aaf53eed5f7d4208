// XColorPicker: the colour swatch control and the toolkit's colour dialog.
#include "qt/views/XColorPicker.h"

#include <QColorDialog>

#include "models/XColorPickerModel.h"
#include "core/XLog.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"

namespace {

// c is both the starting colour and the result; it stays untouched when the dialog is cancelled.
bool QtChooseColor(XColor& c) {
    XColor* custom = ChooseColorCustomColors();
    for (int i = 0; i < 16 && custom; ++i)
        QColorDialog::setCustomColor(i, QColor(custom[i].red, custom[i].green, custom[i].blue));
    QColorDialog dialog(QColor(c.red, c.green, c.blue));
    dialog.setObjectName(QStringLiteral("XColorChooser"));
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Copied back before the result is checked, so custom colours edited in a cancelled dialog are
    // kept as well.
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
    static bool installed = false;
    if (!installed) {
        // Only the first picker installs the dialog, so a chooser set afterwards is not replaced
        // by later pickers.
        installed = true;
        InstallQtColorChooser();
    }
}

void XColorPicker::SetValue(int packed) {
    // Draw() fills with the foreground colour, so it has to follow the value. A packed 255 has
    // only the low byte set and gives pure red.
    SetForeColor(XColorPickerModel::Unpack(static_cast<uint32>(packed)));
    XControl::SetValue(packed);
}

unsigned XColorPicker::StepCount() {
    return XColorPickerModel::StepCount(Param());
}

bool XColorPicker::MouseDown(const XPoint& p, int button) {
    const bool handled = XControl::MouseDown(p, button);
    // A disabled picker still gets the base class handling but opens no dialog.
    if (!XControl::IsEnabled()) return handled;
    (void)XColorPickerModel::Pick(ForeColor(), Param(), *this, [this](int32 packed) {
        SetValue(packed);
        Invalidate();
    });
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
    // The fill uses the foreground colour that ApplyColorsToPort() set, so it must precede the
    // switch to black for the frame.
    port->FillRectColor(&b, port->ForeColor());
    port->SetForeColor(XColor(0, 0, 0, 255));
    port->FrameRect(&b);
}
