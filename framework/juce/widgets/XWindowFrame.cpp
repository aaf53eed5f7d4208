// XWindowFrame and XTitleBar on JUCE: colours from the table, pictures, the shadowed title.
#include "juce/widgets/XWindowFrame.h"

#include <string>

#include "models/XColorTable.h"
#include "core/XMessage.h"
#include "models/XWindowChrome.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XResourceManager.h"
#include "platform/CaseMatch.h"

// Paints window frames and title bars from colours, pictures and a label. The plain frame leaves
// its painting to the look-and-feel, while the title bar places its own pictures and then calls
// the inherited DrawTitle. Both share the picture slots, which SetPicture fills and the title bar
// completes when it is attached.
inline namespace juce_edition {

XWindowFrame::XWindowFrame() {
    XColor c;
    // A colour is applied only when the table has it; otherwise the view keeps the one it already
    // had.
    if (GlobalColorTable().GetColor("windowBack", c) == kXOk) SetBackColor(c);
    if (GlobalColorTable().GetColor("windowTitleText", c) == kXOk) SetTextColor(c);
}

XWindowFrame::~XWindowFrame() = default;

void XWindowFrame::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    int32 v = 0;
    // Without the attribute the offset stays at its default of 1; a given value is clamped first.
    if (attrs.FindInt32("textvoffset", &v) == kXOk) textOffset_ = XWindowChrome::ClampTitleOffset(v);
}

void XWindowFrame::SetPicture(const char* name, int32 index) {
    if (!name || index < 0 || index >= kPictureCount) return;
    XImage* picture = XResourceManager::Global().ImageByName(name);
    // A failed lookup leaves the slot's earlier picture in place.
    if (picture && picture->Valid()) pictures_[index] = picture;
}

XImage* XWindowFrame::PictureAt(int32 index) const {
    return index >= 0 && index < kPictureCount ? pictures_[index] : nullptr;
}

void XWindowFrame::Draw(XGraphicsPort* port) {
    if (!isVisible() || !port) return;
    SetupPort(port);
    if (XLookAndFeel* style = GuiStyle()) style->DrawWindowFrame(this, Bounds(true), port);
}

void XWindowFrame::DrawTitle(XGraphicsPort* port, const XRect& rect) {
    if (!isVisible() || !port) return;
    SetupPort(port);
    // The qualified call bypasses virtual dispatch, so a subclass that overrides Label() does not
    // change the title drawn here.
    const std::string title = platform::FoldedCase(XView::Label().CStr());
    // The shadow goes first so that the text covers it where they overlap.
    port->SetForeColor(AtPercent(ForeColor(), 40));
    port->DrawTextInRect(XWindowChrome::TitleShadowRect(rect, textOffset_), title.c_str(), kXJustifyLeft);
    port->SetForeColor(ForeColor());
    port->DrawTextInRect(XWindowChrome::TitleTextRect(rect, textOffset_), title.c_str(), kXJustifyLeft);
}

void XTitleBar::Attached() {
    XWindowFrame::Attached();
    for (int32 i = 0; i < 3; ++i)
        if (!pictures_[i]) SetPicture(kXTitleBarPictures[i], i);
    if (XImage* left = pictures_[0]) {
        const XRect f = Frame();
        // Only the bottom edge moves: a top of 10 and a picture 24 high give a bottom of 34.
        SetFrame(XRect(f.left, f.top, f.right, f.top + left->Height()));
    }
}

void XTitleBar::Draw(XGraphicsPort* port) {
    if (!isVisible() || !port) return;
    SetupPort(port);
    const XRect b = Bounds(true);
    // Erasing comes before the picture check, so a bar with a picture missing still shows its
    // background.
    port->EraseRect(b);
    XImage* left = pictures_[0];
    XImage* right = pictures_[1];
    XImage* middle = pictures_[2];
    if (!left || !right || !middle) return;
    const XTitleBarLayout at =
        XWindowChrome::LayOutTitleBar(b, left->Width(), left->Height(), right->Width(), right->Height());
    port->DrawImage(left, at.left);
    port->DrawImage(right, at.right);
    port->DrawImageRect(middle, middle->Bounds(), at.middle);
    DrawTitle(port, at.middle);
}

}  // namespace juce_edition
