// XWindowFrame and XTitleBar: skin pieces, the plain frame and the shadowed title.
#include "qt/widgets/XWindowFrame.h"

#include <QPixmap>

#include <algorithm>

#include "core/XMessage.h"
#include "models/XWindowChrome.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XResourceManager.h"

namespace {

// The order must match the Piece enum, because Attached uses one index for both the file and the
// slot: entry 2 is the top tile and kTopTile is 2. Swapping two entries would draw the wrong
// picture in both places.
const char* const kFrameFiles[XWindowFrame::kPieceCount] = {
    "Widgets\\windowBg\\windowBgTopLeft.png",  "Widgets\\windowBg\\windowBgTopRight.png",
    "Widgets\\windowBg\\windowBgTopTile.png",  "Widgets\\windowBg\\windowBgBtmLeft.png",
    "Widgets\\windowBg\\windowBgBtmRight.png", "Widgets\\windowBg\\windowBgBtmTile.png",
    "Widgets\\windowBg\\windowBgLeftTile.png", "Widgets\\windowBg\\windowBgRightTile.png",
};

// The picture must not be null; the drawing methods check their pieces before they come here.
XRect Whole(QPixmap* p) {
    return XRect(0, 0, p->width(), p->height());
}

}  // namespace

XWindowFrame::XWindowFrame() = default;
XWindowFrame::~XWindowFrame() = default;

void XWindowFrame::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    int32 v = 0;
    if (attrs.FindInt32("textvoffset", &v) == kXOk) textOffset_ = XWindowChrome::ClampTitleOffset(v);
}

void XWindowFrame::SetPiece(const char* name, int index) {
    if (!name || index < 0 || index >= kPieceCount) return;
    QPixmap* p = XResourceManager::Global().ImageByName(name);
    // A picture that is missing or empty leaves the slot as it was, so a failed lookup cannot
    // erase a piece set earlier.
    if (p && !p->isNull()) pieces_[index] = p;
}

void XWindowFrame::Attached() {
    if (!WasAttached()) {
        QPixmap* topLeft = XResourceManager::Global().ImageByName(kFrameFiles[kTopLeft]);
        // The top-left picture stands for the whole skin: without it no other piece is looked up
        // and Draw can take its plain branch. Slots already filled through SetPiece keep their
        // pictures.
        if (topLeft && !topLeft->isNull())
            for (int i = 0; i < kPieceCount; ++i)
                if (!pieces_[i]) SetPiece(kFrameFiles[i], i);
    }
    XView::Attached();
}

void XWindowFrame::DrawTitle(const XRect& r) {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const QString text = Label();
    const int o = textOffset_;
    XColor shadow = ForeColor();
    shadow.ScalePercent(40);
    port->SetForeColor(shadow);
    // The shadow, at 40 percent of the text colour, is drawn first so that the title lies over it.
    DrawTextInRect(text, XWindowChrome::TitleShadowRect(r, o), 1);
    port->SetForeColor(ForeColor());
    DrawTextInRect(text, XWindowChrome::TitleTextRect(r, o), 1);
}

void XWindowFrame::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    ApplyColorsToPort();
    const XRect b = Bounds(true);
    const int L = b.left, T = b.top, R = b.right, B = b.bottom;
    XRect title;
    if (pieces_[kTopLeft]) {
        FillRectColor(b, BackColor());
        // One missing piece is enough to leave just the background, with neither edges nor title.
        for (QPixmap* p : pieces_)
            if (!p) return;
        QPixmap* const* q = pieces_;
        const int tlw = q[kTopLeft]->width(), tlh = q[kTopLeft]->height();
        const XRect tr(R - q[kTopRight]->width(), T, R, T + q[kTopRight]->height());
        const XRect bl(L, B - q[kBottomLeft]->height(), L + q[kBottomLeft]->width(), B);
        const XRect br(R - q[kBottomRight]->width(), B - q[kBottomRight]->height(), R, B);
        DrawImage(q[kTopLeft], XRect(L, T, L + tlw, T + tlh));
        DrawImage(q[kTopRight], tr);
        // The tiles are stretched over the gaps between corners. In bounds of 200 by 100 with
        // corners of 10 by 10, the top tile covers x 10 to 190 and the left tile y 10 to 90.
        DrawImageRect(q[kTopTile], Whole(q[kTopTile]), XRect(L + tlw, T, tr.left, T + tlh));
        DrawImage(q[kBottomLeft], bl);
        DrawImage(q[kBottomRight], br);
        DrawImageRect(q[kBottomTile], Whole(q[kBottomTile]), XRect(bl.right, bl.top, br.left, bl.bottom));
        DrawImageRect(q[kLeftTile], Whole(q[kLeftTile]), XRect(L, T + tlh, L + q[kLeftTile]->width(), bl.top));
        DrawImageRect(q[kRightTile], Whole(q[kRightTile]), XRect(R - q[kRightTile]->width(), tr.bottom, R, br.top));
        title = XRect(L + tlw, T, tr.left, T + tlh);
    } else {
        XColor light = BackColor();
        light.ScalePercent(150);
        // The lighter colour fills everything and the panel then covers the inside, which leaves a
        // border of 3 and the title strip. A font height of 12 gives a strip of 17.
        FillRectColor(b, light);
        title = XRect(L, T, R, T + FontHeight() + 5);
        FillRectColor(XRect(L + 3, title.bottom, R - 3, B - 3), BackColor());
    }
    DrawTitle(title);
}

void XTitleBar::Attached() {
    // The title bar gives slots 0, 1 and 2 its own meaning: left end, right end and middle, not
    // the frame's piece names.
    for (int i = 0; i < 3; ++i)
        if (!pieces_[i]) SetPiece(kXTitleBarPictures[i], i);
    if (pieces_[0]) {
        const XRect f = Frame();
        SetFrame(XRect(f.left, f.top, f.right, f.top + pieces_[0]->height()));
    }
    // XWindowFrame::Attached is passed over on purpose: it would put frame pictures into slots
    // that are still empty.
    XView::Attached();
}

void XTitleBar::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    if (!Port()) return;
    ApplyColorsToPort();
    const XRect b = Bounds(true);
    FillRectColor(b, BackColor());
    QPixmap* left = pieces_[0];
    QPixmap* right = pieces_[1];
    QPixmap* middle = pieces_[2];
    // The stretched middle depends on both ends, so without all three pictures only the background
    // appears.
    if (!left || !right || !middle) return;
    const XTitleBarLayout at =
        XWindowChrome::LayOutTitleBar(b, left->width(), left->height(), right->width(), right->height());
    DrawImage(left, at.left);
    DrawImage(right, at.right);
    DrawImageRect(middle, Whole(middle), at.middle);
    DrawTitle(at.middle);
}
