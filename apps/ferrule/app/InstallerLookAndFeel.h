// InstallerLookAndFeel: Ferrule's own look, drawn from the pictures of its skin. Window
// frames get a tiled strip texture, a three-part title bar, tints and a shadowed upper-case
// title; buttons become three-part "giga" buttons over gradients (small ones are drawn as
// bevelled gradient buttons); close boxes are two pictures.
//
// Pictures come from the resource manager by their path below the skin's Images folder,
// named colours from the colour table and fonts from the font registry. Each is looked up on
// its first use and kept for the life of the look-and-feel. Missing pictures are no error:
// the step that needs one is left out. GUI thread only.
#pragma once

#include "core/XColor.h"
#include "core/XRect.h"
#include "core/XString.h"
#include "juce/views/XImage.h"
#include "juce/views/XLookAndFeel.h"

inline namespace juce_edition {

// What a button painter draws from: the button's state and colours, taken at paint time.
struct ButtonPaintState {
    bool lit = false;
    bool down = false;
    bool enabled = true;
    XString label;  // the label for the lit-or-down state
    XColor backColor{0, 0, 0, 255};
    XColor litColor{0, 0, 0, 255};
    XColor bodyColor{0, 0, 0, 255};
    XColor litTextColor{0, 0, 0, 255};
    XColor textColor{0, 0, 0, 255};
};

class InstallerLookAndFeel : public XLookAndFeel {
public:
    InstallerLookAndFeel();
    ~InstallerLookAndFeel() override;

    // Gives the view the current default look-and-feel.
    void StyleView(XView* view) override;
    // PaintInstallerWindowFrame with the view's label in upper case.
    void DrawWindowFrame(XPaintedView* view, const XRect& rect, XGraphicsPort* port) override;
    // A giga button from the button's state (PaintGigaButton).
    void DrawButton(XPaintedButton* button, const XRect& rect, XGraphicsPort* port, bool lit, bool down) override;
    // "closeBoxLit.png" when lit or down, else "closeBoxDim.png", at its own size.
    void DrawCloseBox(XPaintedButton* button, const XRect& rect, XGraphicsPort* port, bool lit, bool down) override;

    // The strip texture tiled from the port's origin, the title bar, the body and title-bar
    // tints, a dark outline and the title with a shadow below and right of it.
    virtual void PaintInstallerWindowFrame(const XRect& rect, XGraphicsPort* port, const char* title);

    // A three-part picture button over two gradients with its centred label; the raised
    // pictures when lit, else the pressed-looking ones. Rectangles under 20 pixels high or
    // 25 wide, and buttons whose picture set is incomplete, are drawn by PaintSmallButton.
    void PaintGigaButton(const XRect& rect, XGraphicsPort* port, const ButtonPaintState& state);
    // A bevelled gradient button in the state's colours with its label centred.
    void PaintSmallButton(const XRect& rect, XGraphicsPort* port, const ButtonPaintState& state);

private:
    // Three pictures of a giga button, looked up once; incomplete when one is missing.
    struct ButtonSet {
        bool looked = false;
        XImage left, mid, right;
        bool Complete() const { return left.Valid() && mid.Valid() && right.Valid(); }
    };
    const ButtonSet& GigaSet(bool raised);
    // The colour of the table (red for an unknown name), looked up once.
    const XColor& NamedColor(int32 which);

    ButtonSet raised_;
    ButtonSet pressed_;
    bool frameLooked_ = false;
    XImage strip_, titleLeft_, titleMid_, titleRight_;
    bool closeBoxLooked_ = false;
    XImage closeBoxDim_, closeBoxLit_;
    XColor colors_[5];
    bool colorsRead_[5] = {};
};

}  // namespace juce_edition
