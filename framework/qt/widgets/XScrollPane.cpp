// XScrollPane and XScrollContent: the framed viewport, its growing content, its bars and
// the marquee.
#include "qt/widgets/XScrollPane.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <strings.h>

#include "core/XMessage.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/widgets/XImageScrollBar.h"

namespace {

// The template's sticky colours stay as they were around the configuration of the views a
// pane makes for itself.
class KeepTemplateColors {
public:
    // Takes the three default colours when built and hands them back in the destructor, so an
    // instance has to live in a scope that encloses the Configure call it guards.
    KeepTemplateColors()
        : fore_(XView::DefaultForeColor()), back_(XView::DefaultBackColor()), text_(XView::DefaultTextColor()) {}
    ~KeepTemplateColors() { XView::SetDefaultColors(fore_, back_, text_); }

private:
    XColor fore_, back_, text_;
};

}  // namespace

// ---- XScrollContent ----------------------------------------------------------------------------

XScrollContent::XScrollContent(XScrollPane* pane) : XFillView(), pane_(pane) {}

XScrollContent::~XScrollContent() = default;

void XScrollContent::Configure(const XMessage& attrs) {
    // The keys are read before the base configures: the base applies the frame, which makes the
    // pane lay out its bars, and that layout already asks IsMarquee().
    keys_.Read(attrs);
    XFillView::Configure(attrs);
}

void XScrollContent::AddChild(XView* child) {
    XView::AddChild(child);
    FitToChildren();
}

void XScrollContent::ChildFrameChanged(XView*) {
    FitToChildren();
}

void XScrollContent::FitToChildren() {
    // Children are measured where they lie unscrolled, so scrolling never changes the size.
    const XPoint s = ScrollOffset();
    // The extremes start at 0, so the content's origin counts even when no child touches it.
    // Children reaching from left -10 to right 49 give maxRight 50 and minLeft -10, an extent of
    // 60; a child from 20 to 99 gives 100, not 80.
    int32 maxRight = 0, maxBottom = 0, minLeft = 0, minTop = 0;
    for (XView* c = FirstChild(); c; c = c->NextSibling()) {
        XRect f = c->Frame();
        f.OffsetBy(-s.x, -s.y);
        maxRight = std::max(maxRight, f.right + 1);
        maxBottom = std::max(maxBottom, f.bottom + 1);
        minLeft = std::min(minLeft, f.left);
        minTop = std::min(minTop, f.top);
    }
    const XRect current = Frame();
    XRect f(current.left, current.top, maxRight - minLeft, maxBottom - minTop);
    if (f == current) return;
    if (XView* parent = Parent()) {
        // An axis that falls short of the pane's inside is stretched to the parent's size less 2,
        // one pixel for each edge. In a parent 100 high, content less than 99 high gets a bottom
        // of top + 98.
        if (f.Height() < parent->Height() - 1) f.bottom = f.top + parent->Height() - 2;
        if (f.Width() < parent->Width() - 1) f.right = f.left + parent->Width() - 2;
    }
    SetFrame(f);
}

bool XScrollContent::MouseWheel(const XPoint&, int delta) {
    // Only the sign of delta counts: each event moves one step vertically, however large the delta
    // is. A zero delta is reported as not handled.
    if (delta == 0) return false;
    StepScroll(delta > 0, false);
    return true;
}

void XScrollContent::SetVisible(bool show) {
    // A marquee overrides its own keys: the step is forced to 1 and a period below 50 is raised,
    // so 20 becomes 50 while 120 stays. Showing it rewinds to the top before the pulse starts;
    // hiding it stops the pulse.
    if (keys_.marquee) {
        keys_.stepSize = 1;
        keys_.marqueePeriod = std::max(keys_.marqueePeriod, 50);
        if (show) {
            ScrollTo(0, 0);
            StartPulse(kXScrollMarqueePulse, keys_.marqueePeriod, false);
        } else {
            StopPulse(kXScrollMarqueePulse);
        }
    }
    XFillView::SetVisible(show);
}

void XScrollContent::Attached() {
    XFillView::Attached();
    // Starts the same pulse as SetVisible(true), but leaves the scroll offset as it is. A hidden
    // marquee is skipped here and gets its pulse when it is shown.
    if (keys_.marquee && !IsHidden()) {
        keys_.stepSize = 1;
        keys_.marqueePeriod = std::max(keys_.marqueePeriod, 50);
        StartPulse(kXScrollMarqueePulse, keys_.marqueePeriod, false);
    }
}

void XScrollContent::HandlePulse(int32 code) {
    if (code == kXScrollMarqueePulse) {
        // Each pulse is one vertical step away from the start; StepScroll takes care of the return
        // to the top.
        StepScroll(false, false);
        return;
    }
    XFillView::HandlePulse(code);
}

int32 XScrollContent::Extra(bool horizontal) const {
    if (!pane_) return 0;
    // The bar that narrows the horizontal axis is the vertical one, hence its width here, and the
    // other way round below.
    if (horizontal) return pane_->ShowsVerticalBar() ? pane_->VerticalBar()->Width() : 0;
    return pane_->ShowsHorizontalBar() ? pane_->HorizontalBar()->Height() : 0;
}

void XScrollContent::ShowScrolled() {
    if (!pane_) return;
    if (pane_->ShowsVerticalBar()) pane_->VerticalBar()->Invalidate();
    if (pane_->ShowsHorizontalBar()) pane_->HorizontalBar()->Invalidate();
}

double XScrollContent::ScrollStart(bool horizontal) {
    const XPoint s = ScrollOffset();
    // Scroll offsets are the negated position: an offset of -120 means that the visible part
    // starts at 120.
    return -(horizontal ? s.x : s.y);
}

double XScrollContent::ScrollEnd(bool horizontal) {
    if (!pane_) return 0.0;
    // The end is the start plus the pane's full side; the thickness of a shown bar is not taken
    // off here, but goes into Axis() separately.
    return ScrollStart(horizontal) + (horizontal ? pane_->Width() : pane_->Height());
}

double XScrollContent::ScrollTotal(bool horizontal) {
    return horizontal ? Width() : Height();
}

XScrollAxis XScrollContent::Axis(bool horizontal) const {
    XScrollAxis axis;
    axis.length = horizontal ? Width() : Height();
    // pane_ is used unchecked, so a caller has to test it first, as StepScroll and
    // ScrollToPosition do.
    axis.page = horizontal ? pane_->Width() : pane_->Height();
    axis.otherBar = Extra(horizontal);
    return axis;
}

void XScrollContent::ScrollAlong(int64 position, bool horizontal) {
    const XPoint offset = ScrollOffset();
    const int32 to = static_cast<int32>(-position);
    ScrollTo(horizontal ? XPoint(to, offset.y) : XPoint(offset.x, to));
}

void XScrollContent::StepScroll(bool towardsStart, bool horizontal) {
    if (!pane_) return;
    const XPoint offset = ScrollOffset();
    // The position is widened to 64 bits before the sign change, so even the lowest int32 offset
    // can be negated. An offset of -40 gives position 40.
    const int64 at = -static_cast<int64>(horizontal ? offset.x : offset.y);
    // The last argument is true only for the vertical axis of a marquee; it lets the step go back
    // to the top after the end instead of stopping there.
    const int64 to = Axis(horizontal).Stepped(at, keys_.stepSize, towardsStart, !horizontal && keys_.marquee);
    if (to != at) ScrollAlong(to, horizontal);
    // The bars are repainted even if the step changed nothing, for instance when the content
    // already lies at its limit.
    ShowScrolled();
}

void XScrollContent::ScrollToPosition(double position, bool horizontal) {
    if (!pane_) return;
    ScrollAlong(Axis(horizontal).PositionFor(position), horizontal);
    ShowScrolled();
}

// ---- XScrollPane -------------------------------------------------------------------------------

XScrollPane::XScrollPane() = default;

XScrollPane::~XScrollPane() = default;

bool XScrollPane::ShowsVerticalBar() const {
    return vBar_ && !vBar_->IsHidden();
}
bool XScrollPane::ShowsHorizontalBar() const {
    return hBar_ && !hBar_->IsHidden();
}

void XScrollPane::MakeContent(const XRect& frame) {
    auto* content = new XScrollContent(this);
    content->SetFrame(frame);
    // content_ is set before the view is added, so whatever the adding sets off already finds the
    // content in place.
    content_ = content;
    XView::AddChild(content);
}

void XScrollPane::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    keys_.Read(attrs);

    // The content reads the same message as the pane, with two entries replaced. The base must
    // have been configured by now, because the pane's back colour and bounds go into them.
    XMessage inner(attrs);
    inner.ReplaceColor("forecolor", BackColor());
    const XRect b = Bounds(false);
    // One pixel is left free on each side for the frame that Draw paints: bounds of 0, 0, 200, 100
    // give 1, 1, 199, 99.
    inner.ReplaceRect("frame", XRect(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1));
    // A new content gets its frame from the message, which lays the bars out.
    if (!content_) MakeContent(XRect(0, 0, 0, 0));
    KeepTemplateColors keep;
    content_->Configure(inner);
}

void XScrollPane::AddChild(XView* child) {
    if (!child) return;
    // The pane's own parts are recognised by pointer, so each must be stored in its member before
    // it is added; otherwise it would end up inside the content.
    if (child == content_ || (child == vBar_ && vBar_) || (child == hBar_ && hBar_)) {
        XView::AddChild(child);
        return;
    }
    if (!content_) {
        const XRect b = Bounds(false);
        MakeContent(XRect(b.left + 1, b.top + 1, b.right - 2, b.bottom - 2));
    }
    content_->AddChild(child);
}

void XScrollPane::Attached() {
    XView::Attached();
    // A pane that was neither configured nor given a child still gets a content here.
    if (!content_) {
        const XRect b = Bounds(false);
        MakeContent(XRect(b.left + 1, b.top + 1, b.right - 2, b.bottom - 2));
    }
}

void XScrollPane::Draw() {
    if (!IsShowing()) return;
    XView::Draw();
    if (!keys_.drawFrame) return;
    XDrawSession session(this, false);
    ApplyColorsToPort();
    if (XGraphicsPort* port = Port()) {
        const XRect b = Bounds(true);
        port->FrameRect(&b);
    }
}

void XScrollPane::FrameChanged(const XPoint&) {
    LayoutScrollBars();
}

void XScrollPane::ChildFrameChanged(XView* child) {
    // Frame changes of the bars are ignored, as the layout itself causes them.
    if (child && child == content_) LayoutScrollBars();
}

void XScrollPane::SetVisible(bool show) {
    LayoutScrollBars();
    XView::SetVisible(show);
}

XImageScrollBar* XScrollPane::MakeBar(bool horizontal) {
    const XRect b = Bounds(false);
    XMessage m(0);
    // The 20 pixels are provisional: the bar may take another thickness while it is configured,
    // and the frame is corrected from that below.
    m.AddRect("frame", horizontal ? XRect(b.left, b.bottom - 20, b.right, b.bottom)
                                  : XRect(b.right - 20, b.top, b.right, b.bottom));
    m.AddBool("horizontal", horizontal);
    m.AddBool("buttons", true);
    if (keys_.useScrollImages) {
        m.AddString("style", "useImages");
    } else {
        m.AddColor("forecolor", keys_.scrollFore);
        m.AddColor("backcolor", keys_.scrollBack);
    }
    auto* bar = new XImageScrollBar();
    {
        KeepTemplateColors keep;
        bar->Configure(m);
    }
    // The member is set before AddChild, which would otherwise pass the bar on to the content.
    if (horizontal)
        hBar_ = bar;
    else
        vBar_ = bar;
    AddChild(bar);
    // The bar sits on the pane's edge with the thickness it took.
    XRect f = bar->Frame();
    if (horizontal) {
        const int32 h = f.Height();
        f.bottom = b.bottom;
        f.top = b.bottom - h;
    } else {
        // Keeps the thickness the bar took and aligns it to the outer edge: a bar 16 wide in a
        // pane ending at 200 gets left 184.
        const int32 w = f.Width();
        f.right = b.right;
        f.left = b.right - w;
    }
    bar->SetFrame(f);
    return bar;
}

void XScrollPane::LayoutScrollBars() {
    // Hiding a bar scrolls the content back, which may ask for a layout again.
    if (!content_ || content_->IsMarquee() || layingOut_) return;
    // Every way out below this line has to pass the reset at the end; a return in between would
    // block all later layouts.
    layingOut_ = true;
    const XScrollBarsWanted wanted = ScrollBarsWanted(content_->Width(), content_->Height(), Width(), Height(),
                                                      keys_.showHScroll, keys_.showVScroll);
    const bool hFlag = wanted.horizontal;
    const bool vFlag = wanted.vertical;
    // Bars are made only when first wanted. A new one needs no SetVisible call, because its shown
    // flag starts as true.
    if (hFlag && !hBar_) MakeBar(true);
    if (vFlag && !vBar_) MakeBar(false);

    if (vBar_) {
        if (vFlag != vBarShown_) {
            vBarShown_ = vFlag;
            vBar_->SetVisible(vFlag);
        }
        if (vFlag)
            vBar_->AddTarget(content_);
        else
            vBar_->NotifyTargets();
    }
    if (hBar_) {
        XRect f = hBar_->Frame();
        // With both bars showing, the horizontal one stops where the vertical one begins, for
        // example at 184 instead of 200, so the corner belongs to the vertical bar.
        const int32 right = (hFlag && vFlag && vBar_) ? vBar_->Frame().left : Width();
        if (f.right != right) {
            f.right = right;
            hBar_->SetFrame(f);
        }
        if (hFlag != hBarShown_) {
            hBarShown_ = hFlag;
            hBar_->SetVisible(hFlag);
        }
        if (hFlag)
            hBar_->AddTarget(content_);
        else
            hBar_->NotifyTargets();
    }
    layingOut_ = false;
}
