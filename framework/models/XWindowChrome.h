// XWindowChrome: the layout rules of window frames and title bars shared by both toolkit
// editions: where a title bar's three pictures and its title go, where the title's shadow
// goes, and the bounds of the title's vertical offset ("textvoffset").
#pragma once

#include "core/XRect.h"
#include "core/XTypes.h"

// The skin pictures of a title bar: left end, right end, middle (index 0, 1, 2).
extern const char* const kXTitleBarPictures[3];
// "textvoffset" is kept within this many pixels either way.
constexpr int32 kXMaxTitleOffset = 10000;

struct XTitleBarLayout {
    XRect left;
    XRect right;
    // From the left end's right edge to the right end's left edge, as high as the left end.
    XRect middle;
};

namespace XWindowChrome {

// The left end at its own size at the bounds' top-left, the right end at its own size
// flush with the bounds' right edge and top, and the middle between them.
XTitleBarLayout LayOutTitleBar(const XRect& bounds, int32 leftWidth, int32 leftHeight, int32 rightWidth,
                               int32 rightHeight);
// The title's rectangles for a text offset o: the shadow one pixel right and o down, the
// title itself o - 1 down.
XRect TitleShadowRect(const XRect& r, int32 offset);
XRect TitleTextRect(const XRect& r, int32 offset);
// A template's text offset within +-kXMaxTitleOffset.
int32 ClampTitleOffset(int32 offset);

}  // namespace XWindowChrome
