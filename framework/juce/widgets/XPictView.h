// XPictView on JUCE ("pict"): a skin picture, stretched over its frame or shown in its
// own size, one picture repeated in a row or a column, or one picture out of a set chosen
// by a parameter. A view without pictures paints white. The pictures belong to the
// resource manager.
//
// GUI thread only.
#pragma once

#include "core/XObjectList.h"
#include "models/XPictModel.h"
#include "core/XTypes.h"
#include "juce/views/XView.h"

class XParam;

inline namespace juce_edition {

class XImage;

class XPictView : public XView {
public:
    XPictView() = default;
    ~XPictView() override;

    // "imagename" (repeated; "%d" takes "currentArrayIndex"), else "imageArrayBase" with
    // "imageCount"; "stretch"; "tilecount" and "tileDirection" for one picture; "param"
    // for two or more.
    void Configure(const XMessage& attrs) override;
    void Draw(XGraphicsPort* port) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    int32 CountImages() const { return images_.CountItems(); }
    XImage* ImageAt(int32 index) const { return static_cast<XImage*>(images_.ItemAt(index)); }
    int32 CurrentIndex() const { return current_; }
    const XPictTiling& Tiling() const { return tiling_; }

private:
    XPictChoice choice_;
    XObjectList images_;
    int32 current_ = 0;
    XPictTiling tiling_;
    bool stretch_ = false;
};

}  // namespace juce_edition
