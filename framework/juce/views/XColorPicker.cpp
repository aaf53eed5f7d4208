/*
 * Turns a press on the swatch into a modal colour dialog and the chosen colour into the control's
 * value. The dialog is reached through the framework's colour chooser hook, which the first picker
 * constructed sets for the whole process. From there XColorPickerModel::Pick hands the packed
 * colour to a callback, and SetValue updates the swatch colour before the control's value.
 */
#include "juce/views/XColorPicker.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include "models/XColorPickerModel.h"
#include "core/XLog.h"
#include "juce/views/XGraphicsPort.h"

inline namespace juce_edition {

namespace {

// The selector with OK and Cancel below it.
class ChooserPanel : public juce::Component {
public:
    explicit ChooserPanel(const XColor& c) {
        selector_.setCurrentColour(juce::Colour(c.red, c.green, c.blue));
        addAndMakeVisible(selector_);
        addAndMakeVisible(ok_);
        addAndMakeVisible(cancel_);
        // Finish carries 1 or 0 through exitModalState to the runModal call in JuceChooseColor,
        // which accepts only 1.
        ok_.onClick = [this] { Finish(1); };
        cancel_.onClick = [this] { Finish(0); };
        // Setting the size triggers resized, so the children are laid out before the window opens.
        setSize(320, 380);
    }
    void resized() override {
        // At 320 by 380 the margin leaves 308 by 368; the button strip and the gap take 34 of the
        // height, so the selector gets 308 by 334.
        auto area = getLocalBounds().reduced(6);
        auto buttons = area.removeFromBottom(28);
        cancel_.setBounds(buttons.removeFromRight(80));
        buttons.removeFromRight(6);
        ok_.setBounds(buttons.removeFromRight(80));
        area.removeFromBottom(6);
        selector_.setBounds(area);
    }
    juce::Colour Chosen() const { return selector_.getCurrentColour(); }

private:
    void Finish(int result) {
        // The panel does not know its window beforehand, so it looks for it among its parents at
        // the click.
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>()) dialog->exitModalState(result);
    }

    juce::ColourSelector selector_{juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders |
                                   juce::ColourSelector::showColourspace};
    juce::TextButton ok_{"OK"};
    juce::TextButton cancel_{"Cancel"};
};

bool JuceChooseColor(XColor& c) {
#if JUCE_MODAL_LOOPS_PERMITTED
    auto* panel = new ChooserPanel(c);
    juce::DialogWindow::LaunchOptions options;
    // False keeps ownership here: the window is gone once runModal returns, and the panel must
    // outlive it for Chosen to be read. Hence the delete below.
    options.content.set(panel, false);
    options.dialogTitle = "Colour";
    options.escapeKeyTriggersCloseButton = true;
    options.resizable = false;
    const int result = options.runModal();
    const juce::Colour chosen = panel->Chosen();
    delete panel;
    // Cancel, Escape and the close button all end here, with c untouched.
    if (result != 1) return false;
    c = XColor(chosen.getRed(), chosen.getGreen(), chosen.getBlue(), 255);
    return true;
#else
    (void)c;
    return false;
#endif
}

}  // namespace

void InstallJuceColorChooser() {
    SetColorChooser(&JuceChooseColor);
}

XColorPicker::XColorPicker() {
    // Shared by all pickers, so a chooser the application sets after the first one is not replaced
    // by later pickers.
    static bool installed = false;
    if (!installed) {
        installed = true;
        InstallJuceColorChooser();
    }
}

void XColorPicker::SetValue(int32 value) {
    // Red sits in the low byte, so 255 gives pure red and 65280 pure green.
    SetForeColor(XColorPickerModel::Unpack(static_cast<uint32>(value)));
    XControl::SetValue(value);
}

uint32 XColorPicker::StepCount() {
    return XColorPickerModel::StepCount(Param());
}

bool XColorPicker::MouseDown(const XPoint& p, int32 button) {
    const bool handled = XControl::MouseDown(p, button);
    // The base has already handled the press; a disabled picker stops here and opens no dialog.
    if (!IsEnabled()) return handled;
    pressed_ = true;
    (void)XColorPickerModel::Pick(ForeColor(), Param(), *this, [this](int32 packed) {
        SetValue(packed);
        InvalidateBounds();
    });
    SetFocus(true);
    return handled;
}

bool XColorPicker::MouseUp(const XPoint& p, int32 button) {
    pressed_ = false;
    return XView::MouseUp(p, button);
}

void XColorPicker::Draw(XGraphicsPort* port) {
    if (!port || !isVisible()) return;
    SetupPort(port);
    const XRect bounds(0, 0, Width(), Height());
    port->FillRectColor(bounds, ForeColor());
    port->SetForeColor(XColor(0, 0, 0, 255));
    port->FrameRect(bounds);
}

}  // namespace juce_edition
