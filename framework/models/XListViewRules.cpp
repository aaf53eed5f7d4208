// XListViewRules: the list view's toolkit-free decisions.
#include "models/XListViewRules.h"

#include <strings.h>

#include <algorithm>
#include <functional>

#include "core/XMessageCodes.h"
#include "models/XParamBinding.h"

namespace XListViewRules {

Style ReadStyle(const XMessage& attrs, const XListViewEdition& edition) {
    Style style;
    // Flags are only switched on, so the order of the words and repeated words make no difference.
    // Case is ignored, and a null or unknown word does nothing.
    auto take = [&style](const char* word) {
        if (!word) return;
        auto is = [word](const char* w) { return strcasecmp(word, w) == 0; };
        if (is("noheader")) style.noHeader = true;
        if (is("attachbottomright")) style.attachBottomRight = true;
        if (is("drawdividers")) style.drawDividers = true;
        if (is("nosort")) style.noSort = true;
        if (is("drawframe")) style.drawFrame = true;
        if (is("toggleselections")) style.toggleSelections = true;
        if (is("noscrollbarimages")) style.noScrollBarImages = true;
        if (is("forceHorizScrollBar")) style.forceHorizScrollBar = true;
    };
    if (edition.styleWordLists) {
        ForEachTemplateStyleWord(attrs, take);
    } else {
        // Each value has to be one whole word here: "noheader,nosort" matches none and sets
        // nothing. The loop ends at the first index without a string.
        const char* s = nullptr;
        for (int32 i = 0; attrs.FindString("style", &s, i) == kXOk; ++i) take(s);
    }
    return style;
}

bool ReadHeaderFont(const XMessage& attrs, const XListViewEdition& edition, XListTemplate::Font& font) {
    const char* s = nullptr;
    // On false, font keeps what the caller had in it.
    if (attrs.FindString("headerfont", &s) != kXOk || !s || (!*s && !edition.emptyHeaderFontIsDefault)) return false;
    font = XListTemplate::ReadFont(s);
    return true;
}

Colors ReadColors(const XMessage& attrs, const XColor& listBack) {
    Colors colors;
    XColor c;
    colors.headerBack = attrs.FindColor("color1", &c) == kXOk ? c : XColor(222, 223, 216, 255);
    colors.headerFore = attrs.FindColor("color2", &c) == kXOk ? c : XColor(0, 0, 0, 255);
    // Without a third color the alternate rows take the list's own background and don't stand out.
    colors.alternateRows = attrs.FindColor("color3", &c) == kXOk ? c : listBack;
    return colors;
}

Parts PlaceParts(const XRect& bounds, bool frame, bool vertical, int32 vBarWidth, bool horizontal, int32 hBarHeight) {
    XRect r = bounds;
    // The frame takes 2 pixels on each side; empty bounds are not shrunk.
    if (frame && r.right > r.left && r.bottom > r.top) r = XRect(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
    Parts parts;
    XRect h = r;
    // The limits keep a bar larger than the view from pushing the remaining area past its left or
    // top edge.
    if (vertical) h.right = std::max(r.left, r.right - vBarWidth);
    if (horizontal) h.bottom = std::max(r.top, r.bottom - hBarHeight);
    // The vertical bar ends above the horizontal one, the horizontal one left of the vertical.
    if (vertical) parts.vBar = XRect(h.right, r.top, r.right, h.bottom);
    if (horizontal) parts.hBar = XRect(r.left, h.bottom, h.right, r.bottom);
    parts.header = h;
    return parts;
}

int PositionAt(const std::vector<XListColumnSpan>& spans, int x) {
    for (size_t p = 0; p < spans.size(); ++p)
        if (x >= spans[p].left && x < spans[p].right) return static_cast<int>(p);
    return -1;
}

bool NearDivider(const std::vector<XListColumnSpan>& spans, int x) {
    return std::any_of(spans.begin(), spans.end(), [x](const XListColumnSpan& s) {
        // Only right edges count as dividers, with the reach included on both sides.
        return x >= s.right - kDividerReach && x <= s.right + kDividerReach;
    });
}

int ResizedPosition(const std::vector<XListColumnSpan>& spans, int x) {
    const int pos = PositionAt(spans, x);
    // Where no column lies under x, the last one is taken; without any columns this is -1.
    if (pos < 0) return static_cast<int>(spans.size()) - 1;
    const XListColumnSpan& s = spans[static_cast<size_t>(pos)];
    // The nearer divider decides. In a column from 100 to 200 at position 1, x = 103 means the
    // divider of position 0 and x = 197 its own; the exact middle counts as its own. The first
    // column has no left neighbor, so it stays at 0.
    return x - s.left < s.right - x ? std::max(0, pos - 1) : pos;
}

int DropPosition(const std::vector<XListColumnSpan>& spans, int x) {
    const int to = PositionAt(spans, x);
    if (to >= 0) return to;
    // A drop off the columns goes to the first position for a negative x, else to the last, which
    // is -1 when there are no columns.
    return x < 0 ? 0 : static_cast<int>(spans.size()) - 1;
}

void MoveInOrder(std::vector<int32>& order, int from, int to) {
    if (from < 0 || from >= static_cast<int>(order.size())) return;
    const int32 index = order[static_cast<size_t>(from)];
    order.erase(order.begin() + from);
    // The target counts in the order after the removal, so the limit is taken from the shortened
    // vector. Moving 0 to 2 in {0, 1, 2, 3} leaves {1, 2, 3} and then gives {1, 2, 0, 3}.
    to = std::clamp(to, 0, static_cast<int>(order.size()));
    order.insert(order.begin() + to, index);
}

XMessage SelectionMessage(int first, int last) {
    XMessage m(kXMsgListSelection);
    m.AddInt32("nFirstRow", first);
    m.AddInt32("nLastRow", last);
    return m;
}

XMessage DoubleClickMessage(int row, int column) {
    XMessage m(kXMsgListDoubleClick);
    m.AddInt32("rowIndex", row);
    m.AddInt32("column", column);
    return m;
}

XMessage CellEditorMessage(const XRect& frame, const char* label, const char* text, const XColor& fore,
                           const XColor& back, bool timeCell) {
    XMessage m(0);
    m.AddRect("frame", frame);
    m.AddString("label", label);
    m.AddString("text", text);
    m.AddColor("forecolor", fore);
    m.AddColor("backcolor", back);
    m.AddString("style", "simpleframe");
    m.AddBool("defaultFocus", true);
    if (timeCell) m.AddString("timeformat", "SMPTE");
    return m;
}

bool IsTimeCodeText(const XString& text) {
    // The length is tested first, so that characters 2 and 5 exist when they are read.
    // "01:02:03:04" just reaches 11; beyond the two colons the characters are not looked at.
    return text.Length() >= 11 && text.CStr()[2] == ':' && text.CStr()[5] == ':';
}

}  // namespace XListViewRules
