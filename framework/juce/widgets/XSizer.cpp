// XSizer on JUCE: attaching neighbours, dragging with the minimum-size block, drawing.
#include "juce/widgets/XSizer.h"

#include "core/XMessage.h"
#include "models/XSizerRules.h"
#include "juce/views/XGraphicsPort.h"

// Lets the user shift the border between two groups of sibling views. Configure collects names and
// the draw flag; Attached settles orientation and thickness, then turns the names into the
// neighbour lists that dragging and MoveEdgesBy work on. MouseDown starts a drag, MouseMoved
// applies as much of a move as the minimum size permits, and MouseUp ends it.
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
    // Orientation has to be read from the template's shape before BarFrame sets the thickness, and
    // the neighbours below are fitted against the resulting frame, so these steps can't change
    // places.
    horizontal_ = XSizerRules::IsHorizontal(Frame());
    SetFrame(XSizerRules::BarFrame(Frame(), horizontal_, draw_));
    cursor_ = horizontal_ ? kXSizerCursorHorizontal : kXSizerCursorVertical;
    XView* parent = ParentView();
    if (!parent) return;
    for (int32 i = 0; i < topLeftNames_.CountItems(); ++i)
        if (XView* v = parent->FindView(topLeftNames_.StringAt(i), false)) AttachTopLeft(v);
    for (int32 i = 0; i < bottomRightNames_.CountItems(); ++i)
        if (XView* v = parent->FindView(bottomRightNames_.StringAt(i), false)) AttachBottomRight(v);
    // Emptied so that a later Attached doesn't attach the same views again.
    topLeftNames_.MakeEmpty();
    bottomRightNames_.MakeEmpty();
}

namespace {

void Repaint(XView* view) {
    view->InvalidateBounds();
}

}  // namespace

void XSizer::AttachTopLeft(XView* view) {
    // The bar is itself a child of the parent being searched, so a name could lead back to it.
    if (view && view != this) XSizerRules::AttachNeighbour(view, Frame(), true, horizontal_, topLeft_, &Repaint);
}

void XSizer::AttachBottomRight(XView* view) {
    if (view && view != this) XSizerRules::AttachNeighbour(view, Frame(), false, horizontal_, bottomRight_, &Repaint);
}

void XSizer::Draw(XGraphicsPort* port) {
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
    XPoint screen = p;
    // Screen coordinates stay steady while the bar moves under the pointer; local ones would shift
    // with it.
    LocalToScreenPoint(screen);
    drag_.Begin(horizontal_ ? screen.y : screen.x);
    return true;
}

bool XSizer::MouseMoved(const XPoint& p, int32 button) {
    if (!drag_.dragging) return XView::MouseMoved(p, button);
    XPoint screen = p;
    LocalToScreenPoint(screen);
    const int32 now = horizontal_ ? screen.y : screen.x;
    // A blocked drag goes on once the pointer turns back.
    const int32 a = drag_.Follow(now, now - drag_.last, [this](int32 d) {
        return XSizerRules::AllowedMove<XView>(d, topLeft_, bottomRight_, horizontal_, minSize_);
    });
    if (a == 0) return true;
    // Both edges move the same way: with a = 7 on a vertical bar, the left group grows by 7, the
    // right group shrinks by 7 and the bar follows.
    XSizerRules::MoveNeighbours<XView>(topLeft_, bottomRight_, a, a, horizontal_, &Repaint);
    if (horizontal_)
        MoveBy(0, a);
    else
        MoveBy(a, 0);
    return true;
}

bool XSizer::MouseUp(const XPoint& p, int32 button) {
    if (!drag_.dragging) return XView::MouseUp(p, button);
    drag_.End();
    return true;
}

void XSizer::MoveEdgesBy(const XPoint& p) {
    if (drag_.dragging) return;
    const int32 d = horizontal_ ? p.y : p.x;
    // Opposite signs, unlike a drag: d = 4 moves the edges before the bar by 4 and those after it
    // by -4, so both groups grow.
    XSizerRules::MoveNeighbours<XView>(topLeft_, bottomRight_, d, -d, horizontal_, &Repaint);
}

}  // namespace juce_edition
