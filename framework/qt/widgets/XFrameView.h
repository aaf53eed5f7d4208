// XFrameView: an outlined rectangle, filled inside with the port's back colour unless the
// view is transparent.
//
// Template key (layout keyword "frame"): "framewidth" above 0 is the outline's width.
//
// GUI thread only.
#pragma once

#include "core/XTypes.h"
#include "qt/views/XView.h"

class XFrameView : public XView {
public:
    XFrameView();
    ~XFrameView() override;

    void Configure(const XMessage& attrs) override;
    // Takes the back colour of the parent's port; the view's default attach is not run.
    void Attached() override;
    void Draw() override;

    int32 FrameWidth() const { return frameWidth_; }
    void SetFrameWidth(int32 width) { frameWidth_ = width; }

private:
    int32 frameWidth_ = 1;
};
