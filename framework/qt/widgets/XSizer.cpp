// XSizer: attaching neighbours, limiting and applying moves, dragging and drawing.
#include "qt/widgets/XSizer.h"

#include "core/XMessage.h"
#include "models/XSizerRules.h"
#include "qt/views/IViewContainer.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQView.h"

XSizer::XSizer() = default;

XSizer::~XSizer() {
    topLeft_.MakeEmpty();
    bottomRight_.MakeEmpty();
}

void XSizer::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    const char* name = nullptr;
    // A key may be repeated, so it is read by index until the lookup fails. Only names are kept
    // here, since the views they mean may not exist yet; Attached looks them up.
    for (int32 i = 0; attrs.FindString("addtopleft", &name, i) == kXOk; ++i)
        if (name && *name) topLeftNames_.emplace_back(name);
    for (int32 i = 0; attrs.FindString("addbottomright", &name, i) == kXOk; ++i)
        if (name && *name) bottomRightNames_.emplace_back(name);
    bool flag = true;
    if (attrs.FindBool("draw", &flag) == kXOk) draw_ = flag;
}

int XSizer::CursorAt(const XPoint&) {
    return cursor_;
}

XView* XSizer::FindNeighbour(const std::string& name) {
    const QString label = QString::fromUtf8(name.c_str());
    auto search = [&](XView* root) -> XView* {
        // The root's own label is compared before its descendants are searched, and a sizer that
        // is itself the root never matches.
        if (root != this && root->Label() == label) return root;
        return root->FindView(name.c_str(), true);
    };
    XView* root = RootView();
    IViewContainer* w = Window();
    XQView* host = w ? w->Host() : nullptr;
    // Views placed straight on a host are siblings of one another's trees.
    if (host && !root->IsWindow()) {
        for (XView* r = host->FirstView(); r; r = r->NextSibling())
            if (XView* v = search(r)) return v;
        return nullptr;
    }
    return search(root);
}

void XSizer::Attached() {
    // Asked before the base call, so that the setup below runs at the first attachment only.
    const bool first = !WasAttached();
    XView::Attached();
    if (!first) return;
    // The order matters: the orientation comes from the template's shape, before BarFrame changes
    // the thickness, and the neighbours are attached last so that they fit the final frame.
    // moving_ keeps FrameMoved from shifting neighbours meanwhile.
    horizontal_ = XSizerRules::IsHorizontal(Frame());
    moving_ = true;
    SetFrame(XSizerRules::BarFrame(Frame(), horizontal_, draw_));
    moving_ = false;
    cursor_ = horizontal_ ? kXSizerCursorHorizontal : kXSizerCursorVertical;
    for (const std::string& n : topLeftNames_)
        if (XView* v = FindNeighbour(n)) AttachTopLeft(v);
    // Names are looked up once; one that matched no view is dropped as well.
    topLeftNames_.clear();
    for (const std::string& n : bottomRightNames_)
        if (XView* v = FindNeighbour(n)) AttachBottomRight(v);
    bottomRightNames_.clear();
}

namespace {

void Repaint(XView* view) {
    view->Invalidate();
}

}  // namespace

void XSizer::AttachTopLeft(XView* view) {
    if (view && view != this) XSizerRules::AttachNeighbour(view, Frame(), true, horizontal_, topLeft_, &Repaint);
}

void XSizer::AttachBottomRight(XView* view) {
    if (view && view != this) XSizerRules::AttachNeighbour(view, Frame(), false, horizontal_, bottomRight_, &Repaint);
}

int XSizer::LimitMove(int d) {
    return XSizerRules::AllowedMove<XView>(d, topLeft_, bottomRight_, horizontal_, minSize_);
}

void XSizer::MoveNeighbours(int d) {
    XSizerRules::MoveNeighbours<XView>(topLeft_, bottomRight_, d, d, horizontal_, &Repaint);
}

void XSizer::FrameMoved(const XPoint& delta) {
    XView::FrameMoved(delta);
    if (moving_) return;
    // Moved by someone else: the neighbours follow the bar.
    const int d = horizontal_ ? delta.y : delta.x;
    if (d != 0) MoveNeighbours(d);
}

void XSizer::Draw() {
    if (!draw_ || !IsShowing()) return;
    XDrawSession session(this, false);
    if (!Port()) return;
    const XRect b = Bounds(true);
    FillRectColor(b, BackColor());
    // The inner fill leaves a one-pixel border in the back colour, so a bar 5 thick shows 3 pixels
    // of fore colour.
    FillRectColor(XRect(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1), ForeColor());
}

bool XSizer::MouseDown(const XPoint& p, int button) {
    // Other buttons are consumed without starting a drag.
    if (button != 1) return true;
    SetFocus(true);
    // The drag is measured in window coordinates, because local ones shift as the bar moves under
    // the pointer.
    XPoint w = p;
    LocalToWindowPoint(w);
    drag_.Begin(horizontal_ ? w.y : w.x);
    return true;
}

bool XSizer::MouseMoved(const XPoint& p, int buttons) {
    if (!drag_.dragging) return XView::MouseMoved(p, buttons);
    XPoint w = p;
    LocalToWindowPoint(w);
    // A blocked drag goes on once the pointer is back over the bar's far side.
    const int a =
        drag_.Follow(horizontal_ ? w.y : w.x, horizontal_ ? p.y : p.x, [this](int d) { return LimitMove(d); });
    if (a == 0) return true;
    // Invalidated here at the old place and again after SetFrame at the new one.
    Invalidate();
    // The neighbours are moved explicitly, so FrameMoved must not move them a second time when
    // SetFrame runs. With a = 7, a vertical bar at 100 to 105 goes to 107 to 112.
    moving_ = true;
    MoveNeighbours(a);
    XRect f = Frame();
    if (horizontal_) {
        f.top += a;
        f.bottom += a;
    } else {
        f.left += a;
        f.right += a;
    }
    SetFrame(f);
    moving_ = false;
    Invalidate();
    return true;
}

bool XSizer::MouseUp(const XPoint& p, int button) {
    if (!drag_.dragging) return XView::MouseUp(p, button);
    drag_.End();
    return true;
}
