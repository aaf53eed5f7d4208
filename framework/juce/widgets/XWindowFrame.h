// XWindowFrame ("windowframe") and XTitleBar ("titlebar") on JUCE: a window's frame and
// title.
//
// The frame starts in the colour table's "windowBack" with its text in "windowTitleText"
// (where the table has them) and is painted by its look-and-feel (DrawWindowFrame). It
// keeps eight picture slots for skinned frames and draws a title upper-cased over a shadow
// in its fore colour at 40 %; "textvoffset" moves the title down (default 1).
//
// The title bar draws three skin pictures, "Widgets\windowBg\titleBarLeft.png",
// "...Right.png" and "...Mid.png": the ends at their own size and the middle unscaled
// between them, with the title in the middle; it takes the left end's height. Without
// all three it draws only its background.
//
// Pictures belong to the resource manager. GUI thread only.
#pragma once

#include "juce/views/XLookAndFeel.h"
#include "juce/views/XView.h"

inline namespace juce_edition {

class XImage;

class XWindowFrame : public XView, public XPaintedView {
public:
    static constexpr int32 kPictureCount = 8;

    XWindowFrame();
    ~XWindowFrame() override;

    void Configure(const XMessage& attrs) override;
    void Draw(XGraphicsPort* port) override;

    // ---- own virtual operations ----
    // The named picture (from the resource manager) goes into slot index; nothing for a
    // null name, a picture that is not found or an index outside 0 to 7.
    virtual void SetPicture(const char* name, int32 index);
    // The label upper-cased (a to z) in rect: a shadow in the fore colour at 40 % one pixel
    // right and text-offset pixels down, then the text text-offset - 1 pixels down.
    virtual void DrawTitle(XGraphicsPort* port, const XRect& rect);

    // ---- what the look-and-feel reads ----
    bool IsTransparent() const override { return XView::IsTransparent(); }
    XString Label() const override { return XView::Label(); }
    XColor TextColor() const override { return XView::TextColor(); }

    XImage* PictureAt(int32 index) const;
    int32 TextOffset() const { return textOffset_; }

protected:
    XImage* pictures_[kPictureCount] = {};
    int32 textOffset_ = 1;
};

class XTitleBar : public XWindowFrame {
public:
    // Loads the missing end and middle pictures, then takes the left end's height.
    void Attached() override;
    void Draw(XGraphicsPort* port) override;
};

}  // namespace juce_edition
