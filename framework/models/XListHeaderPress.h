// XListHeaderPress: a press in a list's header strip, from the press to the release,
// shared by both editions' list headers: the column a press on a divider resizes and the
// resize drag with its stops, or the title it takes (to sort by or to drag) and the drag.
//
// Columns are given as spans in display order (XListColumnSpan, XListModel.h) in the
// coordinates of whatever was pressed. GUI thread only.
#pragma once

#include <vector>

#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XTypes.h"
#include "models/XListHeaderEdition.h"
#include "models/XListModel.h"

// What releasing a press in the header strip does (XListHeaderPress::Release).
enum class XListHeaderRelease {
    // Nothing: no title was taken (a resize ends, or the press missed the titles).
    kNone,
    // The title was pressed and released in place: the rows are sorted by its column.
    kSort,
    // The title was dragged: its column moves to the drop position.
    kMove,
};

// Where a column-resize drag is held (XListHeaderPress::ResizeTo).
enum class XListResizeStop {
    kNone,
    // At the narrowest width.
    kWidth,
    // Cut 3 pixels inside the header's right edge.
    kRight,
};

struct XListHeaderPress {
    // A resized column is never narrower than this.
    static constexpr int32 kMinColumnWidth = 3;
    // The cursor (by its id) the header shows over a column divider.
    static constexpr int32 kResizeCursor = 7;

    explicit XListHeaderPress(const XListHeaderEdition& e) : edition(e) {}

    // How the edition's resize drag stops.
    XListHeaderEdition edition;
    // The display position of the column being resized, and of the title taken; -1 none.
    int32 resizing = -1;
    int32 column = -1;
    // Where in the dragged title the pointer holds it; -1 before the drag.
    int32 grab = -1;
    // Where the dragged title is drawn.
    XRect ghost;
    // The pointer's last place.
    XPoint last;
    bool down = false;
    bool dragged = false;
    XListResizeStop stop = XListResizeStop::kNone;

    // A press at p: on a divider it resizes the column left of it
    // (XListViewRules::ResizedPosition), else it takes the title at p.x (-1 for none).
    void Press(const std::vector<XListColumnSpan>& spans, const XPoint& p, bool onDivider);
    // A move to p of the resize drag, with the resized column at left, width wide, and the
    // header strip at header (all in p's coordinates). False when a stop holds the move: it
    // is ignored, and the pointer's last place stays. Else the column's new width: widened
    // by the pointer's move since its last place, at least kMinColumnWidth (the width
    // stop), and cut to end 3 pixels inside the header once its right edge passes the
    // edition's right stop; p becomes the last place.
    bool ResizeTo(const XPoint& p, int32 left, int32 width, const XRect& header, int32& newWidth);
    // A move of the taken title, whose left edge is titleLeft: the drag begins (holding the
    // title where the pointer is, at least at its left edge) and the title's new left edge.
    int DragLeft(int x, int titleLeft);
    // What the release at x does; to is the drop position of kMove.
    XListHeaderRelease Release(const std::vector<XListColumnSpan>& spans, int x, int& to) const;
    // Back to no press.
    void Reset();
};
