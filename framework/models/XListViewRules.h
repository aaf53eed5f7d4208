// XListViewRules: what both editions of the list view decide the same way, apart from
// their toolkit: the template's style words and colours, where the header and the scroll
// bars go, which column a press in the header strip means (a title, a divider, a drop
// place), the columns' display order, and the messages the list and its cell editor get.
//
// Columns are given as spans in display order (XListColumnSpan, XListModel.h) in the
// coordinates of whatever was pressed. GUI thread only.
#pragma once

#include <algorithm>
#include <vector>

#include "core/XColor.h"
#include "core/XMessage.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "models/XListModel.h"
#include "models/XListViewEdition.h"

namespace XListViewRules {

// The words of the template's "style" values a list knows.
struct Style {
    bool noHeader = false;
    bool attachBottomRight = false;
    bool drawDividers = false;
    bool noSort = false;
    bool drawFrame = false;
    bool toggleSelections = false;
    bool noScrollBarImages = false;
    bool forceHorizScrollBar = false;
};
// Case ignored; each "style" value is one word, or a list of words separated by commas
// (blanks around them dropped) where the edition says so.
Style ReadStyle(const XMessage& attrs, const XListViewEdition& edition);

// The template's rows: each "addrow" value (XListTemplate::ReadRow) given to add, then
// the "rowHeight" it asks for (XListTemplate::ReadRowHeight) set on the rows.
template <class AddRow>
void ReadRows(const XMessage& attrs, XListModel& rows, AddRow add) {
    const char* s = nullptr;
    for (int32 i = 0; attrs.FindString("addrow", &s, i) == kXOk; ++i) add(XListTemplate::ReadRow(s));
    int32 h = 0;
    if (XListTemplate::ReadRowHeight(attrs, h)) rows.SetRowHeight(h);
}

// "headerfont": true with the font it names; an empty value names the default font only
// where the edition says so.
bool ReadHeaderFont(const XMessage& attrs, const XListViewEdition& edition, XListTemplate::Font& font);

// "color1" (header back, default 222 223 216), "color2" (header fore, default black) and
// "color3" (the alternate rows, default the list's back colour).
struct Colors {
    XColor headerBack;
    XColor headerFore;
    XColor alternateRows;
};
Colors ReadColors(const XMessage& attrs, const XColor& listBack);

// The list's parts inside its bounds. The frame takes 2 pixels on each side (of bounds
// that are not empty); a vertical bar of vBarWidth stands on the right, above a horizontal
// bar of hBarHeight along the bottom; the header (with the rows below its strip) has the
// rest.
struct Parts {
    XRect header;
    XRect vBar;
    XRect hBar;
};
Parts PlaceParts(const XRect& bounds, bool frame, bool vertical, int32 vBarWidth, bool horizontal, int32 hBarHeight);

// The spans of a list's column views in display order: at(position) answers the view at
// each of the count positions (null ones are left out), a view answering Frame() and
// ColumnIndex(); the spans moved right by dx.
template <class ColumnAt>
std::vector<XListColumnSpan> SpansOf(int count, ColumnAt at, int dx) {
    std::vector<XListColumnSpan> spans;
    spans.reserve(static_cast<size_t>(std::max(0, count)));
    for (int p = 0; p < count; ++p) {
        const auto* c = at(p);
        if (!c) continue;
        const XRect f = c->Frame();
        spans.push_back({f.left + dx, f.right + dx, c->ColumnIndex()});
    }
    return spans;
}

// How far from a divider (a column's right edge) the pointer still takes it, in pixels.
constexpr int32 kDividerReach = 4;
// The display position of the column whose span holds x; -1 for none.
int PositionAt(const std::vector<XListColumnSpan>& spans, int x);
// Whether x is within kDividerReach of a column's right edge.
bool NearDivider(const std::vector<XListColumnSpan>& spans, int x);
// The column a press near a divider resizes: the one left of the nearest divider (the last
// column past the columns; a press in a column's left half means the column before it).
int ResizedPosition(const std::vector<XListColumnSpan>& spans, int x);
// Where a dragged title is dropped at x: the position there, else the first (x below 0)
// or the last.
int DropPosition(const std::vector<XListColumnSpan>& spans, int x);
// Moves the entry at from to to (held to the entries there are); nothing for a from
// outside.
void MoveInOrder(std::vector<int32>& order, int from, int to);

// The selection message 20000014 ("nFirstRow", "nLastRow") and the double click's
// 20000015 ("rowIndex", "column").
XMessage SelectionMessage(int first, int last);
XMessage DoubleClickMessage(int row, int column);

// The cell editor's set-up: "frame", "label", "text", "forecolor", "backcolor",
// "style" simpleframe, "defaultFocus" and, for a time cell, "timeformat" SMPTE.
XMessage CellEditorMessage(const XRect& frame, const char* label, const char* text, const XColor& fore,
                           const XColor& back, bool timeCell);
// A cell text that reads as a time code: at least 11 characters with ':' at 2 and 5.
bool IsTimeCodeText(const XString& text);

}  // namespace XListViewRules
