// XPictView: a skin picture, one picture repeated in a row or a column, or one picture out
// of a set chosen by a parameter.
//
// Template keys (layout keyword "pict"): "imagename" (repeated, one picture each; a name
// containing "%d" takes the number "currentArrayIndex" in its place when that is 0 or
// more), "imageArrayBase" and "imageCount" (a numbered set, used when no "imagename" gave a
// picture), "tilecount" and "tileDirection" ("vert" or "vertical" repeats downwards) for a
// single picture, "param" (a pointer or a path) for two or more pictures. The frame takes
// the first picture's size (times the tile count). Unknown names are skipped; a view
// without pictures paints white. The pictures belong to the resource manager.
//
// Limits: the numbered set and the tile count are held to kPictMaxImages and
// kPictMaxTiles.
//
// GUI thread only.
#pragma once

#include "core/XObjectList.h"
#include "models/XPictModel.h"
#include "core/XTypes.h"
#include "qt/views/XView.h"

class QPixmap;
class XParam;

class XPictView : public XView {
public:
    XPictView();
    ~XPictView() override;

    void Configure(const XMessage& attrs) override;
    void Draw() override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    int32 CountImages() const { return images_.CountItems(); }
    QPixmap* ImageAt(int32 index) const { return static_cast<QPixmap*>(images_.ItemAt(index)); }
    int32 CurrentIndex() const { return current_; }
    bool TilesAcross() const { return tileAcross_; }
    int32 TileCount() const { return tileCount_; }
    XParam* BoundParam() const { return choice_.Param(); }

private:
    XPictChoice choice_;
    XObjectList images_;
    int32 current_ = 0;
    bool tileAcross_ = true;
    int32 tileCount_ = 0;
};
