// XColorPicker on JUCE (layout keyword "colorpicker"): a colour swatch bound to a
// parameter whose value is the colour packed as red in the low byte, then green and blue.
// A press opens the colour dialog on the swatch's colour; the chosen colour becomes the
// picker's value, its parameter's value and the value of its message.
#pragma once

#include "juce/views/XControl.h"

inline namespace juce_edition {

class XColorPicker : public XControl {
public:
    XColorPicker();

    // The fore colour becomes the packed colour (alpha 255), then the control's value.
    void SetValue(int32 value) override;
    // The parameter's number of steps, 100 without a parameter.
    uint32 StepCount() override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    // The bounds in the fore colour, framed in black.
    void Draw(XGraphicsPort* port) override;

    bool IsPressed() const { return pressed_; }

private:
    bool pressed_ = false;
};

// The colour dialog of the JUCE edition (JUCE's ColourSelector in a modal window), made
// the framework's colour dialog (SetColorChooser) by the first colour picker.
void InstallJuceColorChooser();

}  // namespace juce_edition
