// XColorPicker: a control that shows one colour as a framed swatch and opens the colour
// dialog when clicked.
//
// Its colour is the view's foreground colour; its value is the colour packed with red in
// the low byte. A colour confirmed in the dialog becomes the picker's value, is set on the
// bound parameter (approved, so observers hear 1000001) and is sent with the picker's
// invoker message when it has one ("value" = the packed colour).
#pragma once

#include "models/XColorPickerModel.h"
#include "qt/views/XControl.h"

class XColorPicker : public XControl {
public:
    XColorPicker();

    void SetValue(int packed) override;
    // The bound parameter's step count, else 100.
    unsigned StepCount() override;
    bool MouseDown(const XPoint& p, int button) override;
    void Draw() override;

    static uint32 Pack(const XColor& c) { return XColorPickerModel::Pack(c); }
};

// Installs the toolkit's colour dialog (QColorDialog) as the framework's colour chooser.
void InstallQtColorChooser();
