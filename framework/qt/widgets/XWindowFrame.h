// XWindowFrame ("windowframe") and XTitleBar ("titlebar"): the chrome of a skinned window.
//
// The frame draws four corners and four stretched edges from the skin's "Widgets\windowBg"
// pictures with the view's label as a shadowed title in the top edge; without the top-left
// picture it draws a plain bordered panel with a title strip. The title bar draws a left
// end, a right end and a stretched middle with the label in the middle, and takes the
// height of its left end. "textvoffset" moves the title (default 1). Neither takes input.
//
// Pictures belong to the resource manager's cache. GUI thread only.
#pragma once

#include "qt/views/XView.h"

class QPixmap;

class XWindowFrame : public XView {
public:
    enum Piece {
        kTopLeft,
        kTopRight,
        kTopTile,
        kBottomLeft,
        kBottomRight,
        kBottomTile,
        kLeftTile,
        kRightTile,
        kPieceCount
    };

    XWindowFrame();
    ~XWindowFrame() override;

    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw() override;
    // The picture of that name becomes the piece; an unknown name keeps the piece.
    virtual void SetPiece(const char* name, int index);
    virtual void DrawTitle(const XRect& r);

    QPixmap* PieceAt(int index) const { return index >= 0 && index < kPieceCount ? pieces_[index] : nullptr; }
    int TextOffset() const { return textOffset_; }

protected:
    QPixmap* pieces_[kPieceCount] = {};
    int32 textOffset_ = 1;
};

class XTitleBar : public XWindowFrame {
public:
    void Attached() override;
    void Draw() override;
};
