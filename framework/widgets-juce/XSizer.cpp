// XSizer on JUCE: attaching neighbours, dragging with the minimum-size block, drawing.
#include "widgets-juce/XSizer.h"

#include <vector>

#include "core/XMessage.h"
#include "core/XSizerRules.h"
#include "juce/XGraphicsPort.h"

// Lets the user drag a bar between two groups of views, resizing both as it moves. Names gathered
// by Configure are turned into neighbours in Attached, once the bar's direction and final frame
// are known. During a drag, MouseMoved works out how far the shrinking group allows the bar to go,
// then moves the neighbours' edges and the bar by that same distance.
inline namespace juce_edition {

XSizer::XSizer() : cursor_(kXSizerCursorHorizontal), minSize_(kXSizerMinimumSize) {}

XSizer::~XSizer() {
    topLeft_.MakeEmpty();
    bottomRight_.MakeEmpty();
}

void XSizer::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    const char* name = nullptr;
    for (int32 i = 0; attrs.FindString("addtopleft", &name, i) == kXOk; ++i)
        if (name) topLeftNames_.AddString(name);
    for (int32 i = 0; attrs.FindString("addbottomright", &name, i) == kXOk; ++i)
        if (name) bottomRightNames_.AddString(name);
    bool flag = true;
    if (attrs.FindBool("draw", &flag) == kXOk) draw_ = flag;
}

void XSizer::Attached() {
    XView::Attached();
    // The direction is read from the laid-out frame before BarFrame replaces it, and the
    // neighbours are fitted last because they are placed against the bar's new frame.
    horizontal_ = XSizerRules::IsHorizontal(Frame());
    SetFrame(XSizerRules::BarFrame(Frame(), horizontal_, draw_));
    cursor_ = horizontal_ ? kXSizerCursorHorizontal : kXSizerCursorVertical;
    XView* parent = ParentView();
    if (!parent) return;
    for (int32 i = 0; i < topLeftNames_.CountItems(); ++i)
        if (XView* v = parent->FindView(topLeftNames_.StringAt(i), false)) AttachTopLeft(v);
    for (int32 i = 0; i < bottomRightNames_.CountItems(); ++i)
        if (XView* v = parent->FindView(bottomRightNames_.StringAt(i), false)) AttachBottomRight(v);
    // The names are used up here, so attaching again does not fit the same neighbours a second
    // time.
    topLeftNames_.MakeEmpty();
    bottomRightNames_.MakeEmpty();
}

void XSizer::AttachTopLeft(XView* view) {
    if (!view || view == this) return;
    view->SetResizeMask(view->ResizeMask() & ~XSizerRules::FollowBitNextToBar(true, horizontal_));
    view->SetFrame(XSizerRules::FitBefore(view->Frame(), Frame(), horizontal_));
    topLeft_.AddItem(view, true);
    view->InvalidateBounds();
}

void XSizer::AttachBottomRight(XView* view) {
    if (!view || view == this) return;
    view->SetResizeMask(view->ResizeMask() & ~XSizerRules::FollowBitNextToBar(false, horizontal_));
    view->SetFrame(XSizerRules::FitAfter(view->Frame(), Frame(), horizontal_));
    bottomRight_.AddItem(view, true);
    view->InvalidateBounds();
}

void XSizer::Draw(XGraphicsPort* port) {
    // With drawing off the bar is invisible but can still be dragged, since the mouse methods do
    // not look at this flag.
    if (!draw_ || !isVisible() || !port) return;
    SetupPort(port);
    const XRect b = Bounds(true);
    port->EraseRect(b);
    port->FillRect(XRect(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1));
}

int32 XSizer::CursorAt(const XPoint&) {
    return cursor_;
}

bool XSizer::MouseDown(const XPoint& p, int32 button) {
    if (button != 1) return true;
    SetFocus(true);
    last_ = p;
    // Positions are compared in screen coordinates because the bar moves under the pointer, which
    // would shift local ones.
    LocalToScreenPoint(last_);
    blocked_ = false;
    dragging_ = true;
    return true;
}

bool XSizer::MouseMoved(const XPoint& p, int32 button) {
    if (!dragging_) return XView::MouseMoved(p, button);
    XPoint screen = p;
    LocalToScreenPoint(screen);
    const int32 now = horizontal_ ? screen.y : screen.x;
    const int32 before = horizontal_ ? last_.y : last_.x;
    // A blocked drag goes on once the pointer turns back.
    if (blocked_ && (blockedTowardsStart_ ? now > before : now < before)) blocked_ = false;
    if (now == before) return true;
    const int32 d = now - before;
    // Stored even while blocked, so a turn is noticed at once. If a move of -30 is allowed only
    // -12, the bar goes 12 and blocks; a following move of +5 releases it and is tried in full.
    last_ = screen;
    if (blocked_) return true;

    // Only the side the bar moves towards loses space, so only its frames limit the move.
    const XObjectList& shrinking = d < 0 ? topLeft_ : bottomRight_;
    std::vector<XRect> frames;
    for (int32 i = 0; i < shrinking.CountItems(); ++i)
        frames.push_back(static_cast<XView*>(shrinking.ItemAt(i))->Frame());
    const int32 a = XSizerRules::AllowedMove(d, frames.data(), frames.size(), horizontal_, minSize_);
    if (a != d) {
        blocked_ = true;
        blockedTowardsStart_ = d < 0;
    }
    if (a == 0) return true;
    MoveNeighbours(topLeft_, a, true);
    MoveNeighbours(bottomRight_, a, false);
    if (horizontal_)
        MoveBy(0, a);
    else
        MoveBy(a, 0);
    return true;
}

bool XSizer::MouseUp(const XPoint& p, int32 button) {
    if (!dragging_) return XView::MouseUp(p, button);
    dragging_ = false;
    blocked_ = false;
    return true;
}

void XSizer::MoveEdgesBy(const XPoint& p) {
    // A running drag is already moving these edges. Here the two groups get opposite distances, 5
    // and -5 for a 5, and the bar stays put.
    if (dragging_) return;
    const int32 d = horizontal_ ? p.y : p.x;
    MoveNeighbours(topLeft_, d, true);
    MoveNeighbours(bottomRight_, -d, false);
}

void XSizer::MoveNeighbours(const XObjectList& views, int32 d, bool before) {
    for (int32 i = 0; i < views.CountItems(); ++i) {
        // The cast holds because the two attach methods, which fill these lists, add only views.
        auto* v = static_cast<XView*>(views.ItemAt(i));
        v->SetFrame(XSizerRules::MoveEdgeNextToBar(v->Frame(), d, before, horizontal_));
        v->InvalidateBounds();
    }
}

}  // namespace juce_edition
