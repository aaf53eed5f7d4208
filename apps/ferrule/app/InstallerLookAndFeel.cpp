/*
 * Paints window frames, buttons and close boxes from skin pictures, tints and named colours.
 * DrawWindowFrame and DrawButton take what they need from the view or button and hand it to the
 * Paint methods, which work from plain values; DrawCloseBox paints by itself. Pictures and colours
 * are fetched on first use and kept in members behind a flag, so they are not looked up again.
 * Painters that change the port's colours or font hold a PortKeeper, so one painter's settings do
 * not leak into the next.
 */
#include "app/InstallerLookAndFeel.h"

#include <cstdlib>

#include "models/XColorTable.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XResourceManager.h"
#include "juce/views/XView.h"

inline namespace juce_edition {

namespace {

// The values index kColorNames and also the members colors_ and colorsRead_, which hold five
// entries each. A new colour needs its name at the same position and both arrays enlarged.
enum : int32 { kWindowTitleText, kButtonDim, kButtonLit, kButtonText, kButtonTextLit };
constexpr const char* kColorNames[] = {"windowTitleText", "buttonDim", "buttonLit", "buttonText", "buttonTextLit"};

// The skin's picture, or an empty one.
XImage SkinPicture(const char* path) {
    const XImage* image = XResourceManager::Global().ImageByName(path);
    return image ? *image : XImage();
}

XRect Sized(int32 left, int32 top, const XImage& image) {
    return XRect(left, top, left + image.Width(), top + image.Height());
}

XFont* LabelFont(int32 size) {
    return XFontRegistry::GetFont("arial", size, true, false, false);
}

// Keeps the port's colours and font for one painter; they come back when it is done.
class PortKeeper {
public:
    // Reads from the port at once, so the painters check it for null before they make a keeper.
    explicit PortKeeper(XGraphicsPort* port)
        : port_(port), fore_(port->ForeColor()), back_(port->BackColor()), font_(port->Font()) {}
    ~PortKeeper() {
        port_->SetForeColor(fore_);
        port_->SetBackColor(back_);
        port_->SetFont(font_);
    }
    PortKeeper(const PortKeeper&) = delete;
    PortKeeper& operator=(const PortKeeper&) = delete;

private:
    XGraphicsPort* port_;
    XColor fore_;
    XColor back_;
    XFont* font_;
};

}  // namespace

InstallerLookAndFeel::InstallerLookAndFeel() = default;
InstallerLookAndFeel::~InstallerLookAndFeel() = default;

// There is no range check, so which must be one of the enum values above. The reference points
// into colors_ and stays good as long as this object does.
const XColor& InstallerLookAndFeel::NamedColor(int32 which) {
    if (!colorsRead_[which]) {
        (void)GlobalColorTable().GetColor(kColorNames[which], colors_[which]);  // missing: the default colour
        // Set even when the name was not found, so a missing colour costs one lookup and not one
        // for each paint.
        colorsRead_[which] = true;
    }
    return colors_[which];
}

// Lit buttons use the raised set. The paths are put together from part and state, so raised gives
// gigaButtonLeftUp.png, gigaButtonMidUp.png and gigaButtonRightUp.png.
const InstallerLookAndFeel::ButtonSet& InstallerLookAndFeel::GigaSet(bool raised) {
    ButtonSet& set = raised ? raised_ : pressed_;
    if (!set.looked) {
        const char* state = raised ? "Up" : "Down";
        for (auto [part, picture] : {std::pair{"Left", &set.left}, {"Mid", &set.mid}, {"Right", &set.right}}) {
            XString path;
            path.Format("Widgets\\genericButton\\gigaButton%s%s.png", part, state);
            *picture = SkinPicture(path.CStr());
        }
        set.looked = true;
    }
    return set;
}

void InstallerLookAndFeel::StyleView(XView* view) {
    if (view) view->SetGuiStyle(DefaultGuiStyle());
}

void InstallerLookAndFeel::DrawWindowFrame(XPaintedView* view, const XRect& rect, XGraphicsPort* port) {
    if (!view || !port) return;
    XString title = view->Label();
    title.ToUpper();
    PaintInstallerWindowFrame(rect, port, title.CStr());
}

// Paints from back to front: each tint falls on what is already there, and the title comes last so
// that it is not tinted.
void InstallerLookAndFeel::PaintInstallerWindowFrame(const XRect& rect, XGraphicsPort* port, const char* title) {
    if (!port) return;
    if (!frameLooked_) {
        strip_ = SkinPicture("Widgets\\windowBg\\StripTexture.png");
        titleLeft_ = SkinPicture("Widgets\\windowBg\\titleBarLeft.png");
        titleMid_ = SkinPicture("Widgets\\windowBg\\titleBarMid.png");
        titleRight_ = SkinPicture("Widgets\\windowBg\\titleBarRight.png");
        frameLooked_ = true;
    }
    PortKeeper keep(port);

    // The texture is tiled from the port's origin, column by column.
    if (strip_.Valid() && strip_.Width() > 0 && strip_.Height() > 0) {
        // The size check keeps these loops from standing still on an empty picture. Tiles may
        // reach past the edge: with a strip 64 wide and rect.right 150 they start at 0, 64 and
        // 128, and the last ends at 192.
        for (int32 x = 0; x < rect.right; x += strip_.Width()) {
            for (int32 y = 0; y < rect.bottom; y += strip_.Height()) port->DrawImage(&strip_, Sized(x, y, strip_));
        }
    }
    // The left picture alone decides the title height and the tints; the bar itself is drawn only
    // when all three pictures are there.
    const bool hasLeft = titleLeft_.Valid();
    if (hasLeft && titleMid_.Valid() && titleRight_.Valid()) {
        port->DrawImage(&titleLeft_, Sized(0, 0, titleLeft_));
        port->DrawImage(&titleRight_, Sized(rect.right - titleRight_.Width(), 0, titleRight_));
        port->DrawImageTiled(&titleMid_, titleMid_.Bounds(),
                             XRect(titleLeft_.Width(), 0, rect.right - titleRight_.Width(), titleRight_.Height()));
    }
    const int32 titleHeight = titleLeft_.Height();

    port->SetForeColor(XColor(150, 150, 150, 255));
    XRect body = rect;
    // The grey tint starts below the title bar, which gets its own tint further down; without a
    // left picture it covers the whole rectangle.
    if (hasLeft) body.top = titleHeight;
    port->FillRectAlpha(body, 180);

    port->SetForeColor(XColor(40, 40, 40, 255));
    port->FrameRect(rect);

    if (hasLeft) {
        port->SetForeColor(XColor(120, 120, 146, 255));
        port->FillRectAlpha(XRect(rect.left + 1, rect.top + 1, rect.right - 1, titleHeight), 100);
    }

    const int32 h = hasLeft ? titleHeight : 15;
    // With rect.top 0 and a title height of 24 the shadow's box runs from 2 to 26; the shift by -1
    // then puts the title itself at 1 to 25.
    XRect box(rect.left + 5, rect.top + 2, rect.right - 5, h + 2);
    port->SetFont(FontByAlias("windowTitle", true));
    const XColor& colour = NamedColor(kWindowTitleText);
    port->SetForeColor(AtPercent(colour, 40));
    port->DrawTextInRect(box, title ? title : "", kXTextCentred);
    box.OffsetBy(-1, -1);
    port->SetForeColor(colour);
    port->DrawTextInRect(box, title ? title : "", kXTextCentred);
}

void InstallerLookAndFeel::DrawButton(XPaintedButton* button, const XRect& rect, XGraphicsPort* port, bool lit,
                                      bool down) {
    if (!button || !port) return;
    ButtonPaintState state;
    state.lit = lit;
    state.down = down;
    state.enabled = !button->IsDisabled();
    state.label = button->LabelFor(lit || down);
    if (const auto* view = dynamic_cast<const XView*>(button)) state.backColor = view->BackColor();
    state.litColor = button->LitColor();
    state.bodyColor = button->NormalColor();
    state.litTextColor = button->TextLitColor();
    state.textColor = button->TextColor();
    PaintGigaButton(rect, port, state);
}

void InstallerLookAndFeel::PaintGigaButton(const XRect& rect, XGraphicsPort* port, const ButtonPaintState& state) {
    if (!port) return;
    const ButtonSet& set = GigaSet(state.lit);
    // A set that lacks a picture cannot make a giga button: the button is still drawn,
    // as a small one, and the other set keeps drawing giga buttons.
    if (rect.bottom - rect.top < 20 || rect.right - rect.left < 25 || !set.Complete()) {
        // Exactly 20 high and 25 wide still makes a giga button. The port has not been touched
        // yet, and PaintSmallButton keeps its settings itself.
        PaintSmallButton(rect, port, state);
        return;
    }
    PortKeeper keep(port);
    const XColor& body = NamedColor(state.lit ? kButtonLit : kButtonDim);
    const int32 left = rect.left, top = rect.top, right = rect.right;
    const int32 g = set.left.Height();
    // The two gradients meet here: with top 0 and g 30, m is 6 + 24 / 2 = 18, so they cover 3 to
    // 18 and 18 to 27. The pictures are drawn over them afterwards.
    const int32 m = top + 6 + std::abs(g - 6) / 2;
    port->FillGradient(XRect(left + 1, top + 3, right - 1, m), AtPercent(body, 90), body, true);
    port->FillGradient(XRect(left + 1, m, right - 1, top + g - 3), body, AtPercent(body, 90), true);

    // The pictures reach from the top down to g, counted from the port's origin; the middle
    // one is stretched over the space between the ends.
    port->DrawImageRect(&set.left, set.left.Bounds(), XRect(left, top, left + set.left.Width(), g));
    port->DrawImageRect(&set.right, set.right.Bounds(), XRect(right - set.right.Width(), top, right, g));
    port->DrawImageTiled(&set.mid, set.mid.Bounds(), XRect(left + set.left.Width(), top, right - set.right.Width(), g));

    XFont* font = LabelFont(13);
    port->SetFont(font);
    const int32 w = port->StringWidth(state.label.CStr());
    const int32 fh = font ? int32(font->Height()) : 10;
    // Centres the label: with left 0, right 120, top 0, a text 50 wide, g 30 and a font 14 high,
    // x0 is 35 and y0 is 8. Unlit text starts at 33, 7 and lit text at 34, 8, so the label moves
    // one pixel right and down when the button lights up.
    const int32 x0 = left + std::abs(right - left) / 2 - w / 2;
    const int32 y0 = top + g / 2 - fh / 2;
    if (state.lit) {
        port->SetForeColor(NamedColor(kButtonTextLit));
        port->DrawTextInRect(XRect(x0 - 1, y0, x0 + w - 1, y0 + fh), state.label.CStr(), -1);
    } else {
        port->SetForeColor(NamedColor(kButtonText));
        port->DrawTextInRect(XRect(x0 - 2, y0 - 1, x0 + w - 2, y0 + fh - 1), state.label.CStr(), -1);
    }

    // Comes last so that the dark tint dims the label as well as the pictures.
    if (!state.enabled) {
        port->SetForeColor(XColor(50, 50, 50, 255));
        port->FillRectAlpha(XRect(left + 1, top + 1, right - 1, top + g - 1), 80);
    }
}

void InstallerLookAndFeel::PaintSmallButton(const XRect& rect, XGraphicsPort* port, const ButtonPaintState& state) {
    if (!port) return;
    PortKeeper keep(port);
    const int32 left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    port->SetBackColor(XColor(163, 163, 163, 255));
    port->EraseRect(rect);

    const XColor& base = state.lit ? state.litColor : state.bodyColor;
    const XColor& text = state.lit ? state.litTextColor : state.textColor;
    const XColor upper = AtPercent(base, 50);
    const XColor lower = AtPercent(base, 80);
    const int32 middle = top + (bottom - top) / 2;
    port->FillGradient(XRect(left, top, right, middle), upper, base, true);
    port->FillGradient(XRect(left, middle, right, bottom), base, lower, true);

    // Each bevel colour is made from the one before, so the order of these steps counts. In
    // percent of base the top lines get 70 and 77, and the bottom lines, from the edge inwards,
    // 56, about 64 and about 93.
    XColor bevel = AtPercent(upper, 140);
    port->SetForeColor(bevel);
    port->DrawLine(left + 3, top + 2, right - 3, top + 2);
    bevel = AtPercent(bevel, 110);
    port->SetForeColor(bevel);
    port->DrawLine(left + 4, top + 1, right - 4, top + 1);
    bevel = AtPercent(lower, 70);
    port->SetForeColor(bevel);
    port->DrawLine(left + 3, bottom - 1, right - 3, bottom - 1);
    bevel = AtPercent(bevel, 115);
    port->SetForeColor(bevel);
    port->DrawLine(left + 3, bottom - 2, right - 2, bottom - 2);
    bevel = AtPercent(bevel, 145);
    port->SetForeColor(bevel);
    port->DrawLine(left + 3, bottom - 3, right - 3, bottom - 3);

    port->SetForeColor(XColor(63, 63, 63, 255));
    port->FrameRect(rect);

    if (state.label.IsEmpty()) return;
    const int32 width = right - left, height = bottom - top;
    // A side of exactly 20 gets the larger font but no shadow, as the shadow below needs more than
    // 20 both ways.
    XFont* font = LabelFont(height < 20 || width < 20 ? 8 : 13);
    port->SetFont(font);
    const int32 w = port->StringWidth(state.label.CStr());
    const int32 fh = font ? int32(font->Height()) : 10;
    // A label wider than the button sticks out on both sides: 80 in a width of 60 starts 10 pixels
    // left of the button.
    XRect box(left + (width - w) / 2, top + (height - fh) / 2, 0, 0);
    box.right = box.left + w;
    box.bottom = box.top + fh;
    if (height > 20 && width > 20) {
        port->SetForeColor(AtPercent(text, 40));
        port->DrawTextInRect(box, state.label.CStr(), -1);
        box.OffsetBy(-1, -1);
    }
    port->SetForeColor(text);
    port->DrawTextInRect(box, state.label.CStr(), -1);
}

void InstallerLookAndFeel::DrawCloseBox(XPaintedButton* button, const XRect& rect, XGraphicsPort* port, bool lit,
                                        bool down) {
    if (!button || !port) return;
    if (!closeBoxLooked_) {
        closeBoxDim_ = SkinPicture("Widgets\\genericButton\\closeBoxDim.png");
        closeBoxLit_ = SkinPicture("Widgets\\genericButton\\closeBoxLit.png");
        closeBoxLooked_ = true;
    }
    const XImage& picture = lit || down ? closeBoxLit_ : closeBoxDim_;
    // Only the rectangle's top left corner counts for the place; without the picture nothing is
    // drawn.
    if (!picture.Valid()) return;
    port->DrawImageRect(&picture, picture.Bounds(), Sized(rect.left, rect.top, picture));
}

}  // namespace juce_edition
