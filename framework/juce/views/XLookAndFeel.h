// XLookAndFeel: the installer's look-and-feel. JUCE draws its own components (popup menus
// among them) with JUCE 7's standard look, in the framework's popup menu colours; the
// framework's widgets do not draw themselves but hand their state and an XGraphicsPort to
// the painter operations here: buttons, close boxes, check boxes, button labels, popup
// menu buttons, list rows and headers, scroll bars, frames, window frames, knobs and
// sliders. A program derives its own look-and-feel to replace painters with pictures.
//
// A painter reads its widget through the small XPainted... interfaces below, which the
// widgets implement; every answer has a plain default. Painters draw nothing for a null
// widget and leave the port's fore and back colours as they found them unless their
// comment says otherwise.
//
// The GUI style registry: SetDefaultGuiStyle makes a look-and-feel the framework's and
// JUCE's default, RegisterGuiStyle enters one under a name that views give with
// "guiStyle". A look-and-feel that is destroyed leaves both first, so no default and no
// name refers to it afterwards. GUI thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/XColor.h"
#include "core/XRasterOps.h"
#include "core/XRect.h"
#include "core/XString.h"
#include "core/XTypes.h"

inline namespace juce_edition {

class XFont;
class XGraphicsPort;
class XImage;
class XView;

// What every painter reads of the view it draws.
class XPaintedView {
public:
    virtual ~XPaintedView() = default;
    // Drawn over what lies beneath: the painter erases no background.
    virtual bool IsTransparent() const { return false; }
    // The control's disable parameter holds one of its disable values.
    virtual bool IsDisabled() const { return false; }
    virtual XString Label() const { return XString(); }
    // "textcolor" (also "color3").
    virtual XColor TextColor() const { return XColor(0, 0, 0, 255); }
};

// Buttons and check boxes.
class XPaintedButton : public XPaintedView {
public:
    virtual XImage* NormalImage() const { return nullptr; }
    virtual XImage* DownImage() const { return nullptr; }
    virtual XImage* LitImage() const { return nullptr; }
    // A check box's picture while checked.
    virtual XImage* CheckedImage() const { return nullptr; }
    // The face without pictures: "color1", and "hiliteforecolor" (also "color2") when down
    // or lit.
    virtual XColor NormalColor() const { return XColor(192, 192, 192, 255); }
    virtual XColor LitColor() const { return XColor(192, 192, 192, 255); }
    // "textlitcolor" (also "color4").
    virtual XColor TextLitColor() const { return TextColor(); }
    // The label for the state: the lit label when highlighted and the button has one.
    virtual XString LabelFor(bool highlighted) const {
        (void)highlighted;
        return Label();
    }
    // Where the label of the state goes; drawn is the rectangle the button is drawn in.
    virtual XRect LabelRect(const XRect& drawn, bool highlighted) const {
        (void)highlighted;
        return drawn;
    }
};

// Popup menu buttons.
class XPaintedPopupButton : public XPaintedView {
public:
    // Whether the button shows the selected item's text.
    virtual bool ShowsText() const { return true; }
    virtual XString SelectedText() const { return XString(); }
};

// One row of a list.
class XPaintedListRow {
public:
    virtual ~XPaintedListRow() = default;
    virtual bool IsSeparator() const { return false; }
    // The row's text for the column.
    virtual XString CellText(int32 column) const = 0;
};

// Scroll bars: their arrows, trough and thumb, in the coordinates of the port.
class XPaintedScrollBar : public XPaintedView {
public:
    virtual bool IsHorizontal() const { return false; }
    virtual bool HasArrows() const { return false; }
    // Arrow 0 points up or left, arrow 1 down or right.
    virtual XRect ArrowRect(int32 arrow) const {
        (void)arrow;
        return XRect();
    }
    virtual bool IsArrowPressed(int32 arrow) const {
        (void)arrow;
        return false;
    }
    virtual XRect TroughRect() const { return XRect(); }
    virtual XRect ThumbRect() const { return XRect(); }
    // The scroll bar's own background drawing, after the arrows.
    virtual void DrawBackground(XGraphicsPort* port) { (void)port; }
};

// Sliders: pictures for the track and the thumb.
class XPaintedSlider : public XPaintedView {
public:
    virtual XImage* TrackImage() const { return nullptr; }
    virtual XImage* ThumbImage() const { return nullptr; }
    virtual XImage* LitThumbImage() const { return nullptr; }
};

// Text flags of the painters: centred both ways, and left-aligned vertically centred.
constexpr int32 kXTextCentred = 164;
constexpr int32 kXTextLeftCentred = 161;

class XLookAndFeel : public juce::LookAndFeel_V4 {
public:
    // JUCE's standard look with the framework's popup menu colours.
    XLookAndFeel();
    // Leaves the framework's default, every registered name and, when it is JUCE's default,
    // that too (JUCE falls back to its own), before JUCE's part of it goes.
    ~XLookAndFeel() override;
    XLookAndFeel(const XLookAndFeel&) = delete;
    XLookAndFeel& operator=(const XLookAndFeel&) = delete;

    // A family loaded from a font file (LoadTypefaceFile) is found by its name; others as
    // JUCE finds them.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    // Gives a program's look to a view as it is made; nothing here.
    virtual void StyleView(XView* view);
    // Five filled circles shading from the port's back colour through black to its fore
    // colour, and a pointer in the knob's text colour turning clockwise over 316 degrees
    // from 22 degrees past straight down (fraction 0) through straight up (0.5). The fore
    // colour stays the text colour.
    virtual void DrawKnob(XPaintedView* knob, float fraction, const XRect& rect, XGraphicsPort* port);
    // A title strip, its underline, the label and a black outline; the fore colour stays black.
    virtual void DrawWindowFrame(XPaintedView* view, const XRect& rect, XGraphicsPort* port);
    // A picture button, else a generic one.
    virtual void DrawButton(XPaintedButton* button, const XRect& rect, XGraphicsPort* port, bool lit, bool down);
    // A button with a cross; the fore colour stays 80,83,85.
    virtual void DrawCloseBox(XPaintedButton* button, const XRect& rect, XGraphicsPort* port, bool lit, bool down);
    // The check box's pictures, else a circle (with a dot when checked or lit), and its label.
    virtual void DrawCheckBox(XPaintedButton* box, const XRect& rect, XGraphicsPort* port, bool lit, bool checked);
    // The selected text, a down arrow at the right and an outline in the fore colour.
    virtual void DrawPopupButton(XPaintedPopupButton* button, const XRect& rect, XGraphicsPort* port, bool pressed,
                                 bool disabled);
    // Arrow buttons, trough and thumb from the scroll bar's own rectangles (rect and
    // mouseDown are not used).
    virtual void DrawScrollBar(XPaintedScrollBar* bar, const XRect& rect, XGraphicsPort* port, bool mouseDown);
    // Nothing here.
    virtual void DrawTextEditBackground(XPaintedView* view, const XRect& rect, XGraphicsPort* port);
    // One cell of a list row in the list colours of the colour table and the "listText"
    // font (which stays the port's font). Cell texts starting ".image=", ".renderCircle"
    // and ".renderArrow" draw a picture, a dot or an arrow instead of text.
    virtual void DrawListRow(XPaintedListRow* row, const XRect& cell, XGraphicsPort* port, int32 column, bool selected,
                             bool lit, bool focus, bool gridline);
    // One header cell: states 0 and 1 raised, 2 pressed (edges swapped), 3 darker; a sort
    // arrow when sorted and the text leaves room. The back colour stays the cell's fill.
    virtual void DrawListHeader(XGraphicsPort* port, const char* text, const XRect& rect, bool sorted, int32 state,
                                bool descending);
    // lineCount outlines, each inset by 1, broken at the top for the label when there is
    // one; the outlines stop where the rectangle is used up.
    virtual void DrawFrameView(XPaintedView* view, const XRect& rect, XGraphicsPort* port, int32 lineCount);
    // The track (picture, or a shaded groove) and the thumb (picture, or drawn with grip lines).
    virtual void DrawSlider(XPaintedSlider* slider, const XRect& track, const XRect& thumb, XGraphicsPort* port,
                            bool horizontal, bool lit, bool pressed);
    // Reads "GlobalFonts.dat" of the system folder, once per process whichever
    // look-and-feel asks first.
    virtual void LoadGlobalFonts();
    virtual void DrawImageButton(XPaintedButton* button, const XRect& rect, XGraphicsPort* port, bool lit, bool down);
    // Without pictures: a black edge, a blended ring when wider and higher than 20, the face.
    virtual void DrawGenericButton(XPaintedButton* button, const XRect& rect, XGraphicsPort* port, bool down, bool lit);
    // The label for the state, moved one pixel right and down when highlighted.
    virtual void DrawButtonLabel(XPaintedButton* button, const XRect& labelRect, XGraphicsPort* port, bool highlighted);

private:
    // The list colours, font and line height, read on the first list cell.
    struct ListLook {
        bool read = false;
        XColor back, fore, selectedBack, selectedFore, arrow, shade;
        XFont* font = nullptr;
        int32 lineHeight = 10;
    };
    void ReadListLook();
    void DrawArrowButton(const XRect& r, XGraphicsPort* port, int32 direction, bool pressed, bool disabled);

    ListLook list_;
};

// Makes the look-and-feel the framework's default GUI style (the one views use when they
// name none) and JUCE's default look-and-feel, after loading the global fonts. Null
// leaves both at no style (JUCE's own).
void SetDefaultGuiStyle(XLookAndFeel* lookAndFeel);
// The framework's default GUI style; null when none is set.
XLookAndFeel* DefaultGuiStyle();
// Enters the look-and-feel under the upper-cased name after loading the global fonts;
// nothing for an empty name. The registry does not own it.
void RegisterGuiStyle(XLookAndFeel* lookAndFeel, const char* name);
// The look-and-feel of that name (case ignored); null for an empty or unknown name.
XLookAndFeel* FindGuiStyle(const char* name);

}  // namespace juce_edition
