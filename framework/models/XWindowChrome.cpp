// XWindowChrome: title bar layout and title placement.
#include "models/XWindowChrome.h"

#include <algorithm>

const char* const kXTitleBarPictures[3] = {
    "Widgets\\windowBg\\titleBarLeft.png",
    "Widgets\\windowBg\\titleBarRight.png",
    "Widgets\\windowBg\\titleBarMid.png",
};

namespace XWindowChrome {

XTitleBarLayout LayOutTitleBar(const XRect& b, int32 leftWidth, int32 leftHeight, int32 rightWidth, int32 rightHeight) {
    XTitleBarLayout out;
    out.left = XRect(b.left, b.top, b.left + leftWidth, b.top + leftHeight);
    out.right = XRect(b.right - rightWidth, b.top, b.right, b.top + rightHeight);
    // In bounds from 0 to 200, a left end 30 wide and a right end 20 wide leave a middle from 30
    // to 180.
    out.middle = XRect(out.left.right, b.top, out.right.left, b.top + leftHeight);
    return out;
}

XRect TitleShadowRect(const XRect& r, int32 offset) {
    return XRect(r.left + 1, r.top + offset, r.right + 1, r.bottom + offset);
}

XRect TitleTextRect(const XRect& r, int32 offset) {
    // For any offset the text lies one pixel up and one left of its shadow: at offset 0 the text
    // is at top - 1, the shadow at top.
    return XRect(r.left, r.top + offset - 1, r.right, r.bottom + offset - 1);
}

int32 ClampTitleOffset(int32 offset) {
    return std::clamp<int32>(offset, -kXMaxTitleOffset, kXMaxTitleOffset);
}

}  // namespace XWindowChrome
