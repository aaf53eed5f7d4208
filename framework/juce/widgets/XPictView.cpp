// XPictView on JUCE: skin pictures, tiled pictures and pictures chosen by a parameter.
#include "juce/widgets/XPictView.h"

#include <algorithm>
#include <string>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XParamBinding.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XResourceManager.h"

// Shows one picture, a run of tiles or one picture out of a set. Configure loads the pictures and
// their number decides the rest: one may be tiled, two or more are bound to a parameter. A change
// of that parameter updates current_, from which Draw picks the image.
inline namespace juce_edition {

XPictView::~XPictView() {
    choice_.Unbind(this);
}

void XPictView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    bool stretch = false;
    if (attrs.FindBool("stretch", &stretch) == kXOk) stretch_ = stretch;
    LoadPictImages(attrs, XResourceManager::Global(), images_);

    const int32 n = images_.CountItems();
    if (n == 1) tiling_ = ReadPictTiling(attrs);
    // Needs tiling_ already read, since the frame is computed from it; a stretched view keeps the
    // template's frame.
    if (n >= 1 && !stretch_) SetFrame(PictFrame(Frame(), ImageAt(0)->Width(), ImageAt(0)->Height(), tiling_));
    if (n >= 2) choice_.Bind(TemplateParam(attrs, "param"), this);
}

void XPictView::ParamChanged(int32 code, XParam* source, int32 userData) {
    bool redraw = false;
    // current_ is updated in the call, and redraw says whether the picture must be painted again.
    if (choice_.Notified(code, source, images_.CountItems(), current_, redraw)) {
        if (redraw) InvalidateBounds();
        return;
    }
    XView::ParamChanged(code, source, userData);
}

void XPictView::Draw(XGraphicsPort* port) {
    if (!port) return;
    const XRect b = Bounds(true);
    const int32 n = images_.CountItems();
    if (n == 0) {
        port->FillRectColor(b, XColor(255, 255, 255, 255));
        return;
    }
    // An index outside the set falls back to the first picture, such as 5 with three pictures.
    const XImage* image = ImageAt(current_ >= 0 && current_ < n ? current_ : 0);
    if (!image) return;
    const int32 rop = IsTransparent() ? kXRasterMergeCopy : kXRasterSrcCopy;
    const int32 w = image->Width();
    const int32 h = image->Height();
    const XRect own(0, 0, w, h);
    if (tiling_.count > 0) {
        // Starts at the first tile and moves on by one picture size: tiles 20 wide start at 0, 20
        // and 40.
        XRect r(b.left, b.top, b.left + w, b.top + h);
        const int32 tiles = PictTilesToDraw(b, w, h, tiling_);
        for (int32 i = 0; i < tiles; ++i) {
            port->DrawImage(image, own, r, rop);
            if (tiling_.across)
                r.OffsetBy(w, 0);
            else
                r.OffsetBy(0, h);
        }
        return;
    }
    if (b.Width() == w && b.Height() == h && b.left == 0 && b.top == 0)
        port->DrawImage(image, own, b, rop);
    else
        port->DrawImageTiled(image, own, b, rop);
}

}  // namespace juce_edition
