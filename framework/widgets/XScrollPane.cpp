// XScrollPane and XScrollContent: the framed viewport, its growing content, its bars and
// the marquee.
#include "widgets/XScrollPane.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <strings.h>

#include "core/XMessage.h"
#include "qt/XDrawSession.h"
#include "qt/XGraphicsPort.h"
#include "widgets/XImageScrollBar.h"

namespace {

// The template's sticky colours stay as they were around the configuration of the views a
// pane makes for itself.
class KeepTemplateColors {
public:
    KeepTemplateColors()
        : fore_(XView::DefaultForeColor()), back_(XView::DefaultBackColor()), text_(XView::DefaultTextColor()) {}
    // The colours come back when the scope ends, so the views configured after it start from the
    // same defaults as before.
    ~KeepTemplateColors() { XView::SetDefaultColors(fore_, back_, text_); }

private:
    XColor fore_, back_, text_;
};

// A position in pixels from a target position (NaN and huge values held).
int32 ToPixels(double v) {
    // NaN is the one value that differs from itself. It is caught here because clamp would let it
    // through and its conversion to an integer is undefined.
    if (!(v == v)) return 0;
    return static_cast<int32>(std::clamp(v, -1.0e9, 1.0e9));
}

}  // namespace

// ---- XScrollContent ----------------------------------------------------------------------------

XScrollContent::XScrollContent(XScrollPane* pane) : XFillView(), pane_(pane) {}

XScrollContent::~XScrollContent() = default;

void XScrollContent::Configure(const XMessage& attrs) {
    // The marquee flag is read before the base class applies the frame: the frame change makes the
    // pane lay out its bars, and the layout asks whether the content is a marquee.
    const char* text = nullptr;
    for (int32 i = 0; attrs.FindString("style", &text, i) == kXOk; ++i)
        if (text && strcasecmp(text, "marquee") == 0) marquee_ = true;
    int32 v = 0;
    if (attrs.FindInt32("stepsize", &v) == kXOk && v > 0) stepSize_ = v;
    if (attrs.FindInt32("marquee period", &v) == kXOk && v > 0) marqueePeriod_ = v;
    XFillView::Configure(attrs);
}

void XScrollContent::AddChild(XView* child) {
    // The child is added first, as the measuring walks the child list.
    XView::AddChild(child);
    FitToChildren();
}

void XScrollContent::ChildFrameChanged(XView*) {
    FitToChildren();
}

void XScrollContent::FitToChildren() {
    // Children are measured where they lie unscrolled, so scrolling never changes the size.
    const XPoint s = ScrollOffset();
    int32 maxRight = 0, maxBottom = 0, minLeft = 0, minTop = 0;
    for (XView* c = FirstChild(); c; c = c->NextSibling()) {
        XRect f = c->Frame();
        // Taking off the scroll offset gives the resting place: scrolled by -50, a child whose top
        // is now at -40 counts as lying at 10.
        f.OffsetBy(-s.x, -s.y);
        maxRight = std::max(maxRight, f.right + 1);
        maxBottom = std::max(maxBottom, f.bottom + 1);
        // The minimums start at 0, so a child left of or above the origin enlarges the content,
        // while a gap before the first child still counts as part of it.
        minLeft = std::min(minLeft, f.left);
        minTop = std::min(minTop, f.top);
    }
    const XRect current = Frame();
    XRect f(current.left, current.top, maxRight - minLeft, maxBottom - minTop);
    if (f == current) return;
    if (XView* parent = Parent()) {
        // Small content is stretched to the parent's size less two pixels: in a parent 100 high, a
        // height of 40 becomes 98. That stays below the height at which LayoutScrollBars asks for
        // a vertical bar.
        if (f.Height() < parent->Height() - 1) f.bottom = f.top + parent->Height() - 2;
        if (f.Width() < parent->Width() - 1) f.right = f.left + parent->Width() - 2;
    }
    SetFrame(f);
}

bool XScrollContent::MouseWheel(const XPoint&, int delta) {
    if (delta == 0) return false;
    // The sign of the delta picks the direction, and its size is ignored: one call moves one step.
    // A positive delta goes towards the top.
    StepScroll(delta > 0, false);
    return true;
}

void XScrollContent::SetVisible(bool show) {
    if (marquee_) {
        // A marquee moves one pixel at a time with a period of at least 50, whatever the template
        // asked for.
        stepSize_ = 1;
        marqueePeriod_ = std::max(marqueePeriod_, 50);
        if (show) {
            // Showing starts the run again from the top, and hiding stops the pulse so that a
            // hidden marquee does not go on scrolling.
            ScrollTo(0, 0);
            StartPulse(kScrollMarqueePulse, marqueePeriod_, false);
        } else {
            StopPulse(kScrollMarqueePulse);
        }
    }
    XFillView::SetVisible(show);
}

void XScrollContent::Attached() {
    XFillView::Attached();
    // A marquee that is already visible when attached starts here, without going back to the top.
    if (marquee_ && !IsHidden()) {
        stepSize_ = 1;
        marqueePeriod_ = std::max(marqueePeriod_, 50);
        StartPulse(kScrollMarqueePulse, marqueePeriod_, false);
    }
}

void XScrollContent::HandlePulse(int32 code) {
    if (code == kScrollMarqueePulse) {
        // One step towards the end; StepScroll itself brings a marquee back to the top when it
        // gets there.
        StepScroll(false, false);
        return;
    }
    XFillView::HandlePulse(code);
}

// A visible bar covers a strip of the pane, so the content may scroll further by the bar's
// thickness to bring its last part out from underneath. The vertical bar thus lengthens horizontal
// scrolling, and the other way round.
int32 XScrollContent::Extra(bool horizontal) const {
    if (!pane_) return 0;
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
    // Scroll offsets are negative and positions positive: an offset of -40 is the position 40.
    return -(horizontal ? s.x : s.y);
}

double XScrollContent::ScrollEnd(bool horizontal) {
    if (!pane_) return 0.0;
    return ScrollStart(horizontal) + (horizontal ? pane_->Width() : pane_->Height());
}

double XScrollContent::ScrollTotal(bool horizontal) {
    return horizontal ? Width() : Height();
}

void XScrollContent::StepScroll(bool towardsStart, bool horizontal) {
    if (!pane_) return;
    const XPoint offset = ScrollOffset();
    const int32 axis = horizontal ? offset.x : offset.y;
    // The distance already scrolled; the offset itself is 0 at the start and falls as the content
    // moves on.
    const int64 o = std::abs(static_cast<int64>(axis));
    int64 s = stepSize_;
    if (towardsStart) {
        // The last step back is shortened to land on 0: at an offset of -5 a step of 20 becomes 5.
        // At the start it becomes 0 and nothing is scrolled.
        if (axis + s > 0) s = o;
        if (s != 0) ScrollBy(horizontal ? XPoint(static_cast<int32>(s), 0) : XPoint(0, static_cast<int32>(s)));
    } else {
        const int64 page = horizontal ? pane_->Width() : pane_->Height();
        const int64 total = (horizontal ? Width() : Height()) + static_cast<int64>(Extra(horizontal));
        // The last step forward is shortened as well: 190 scrolled, a page of 100 and a total of
        // 300 leave 10 of a step of 20.
        if (o + page + s > total) s = total - o - page;
        // At the end, or when the content is shorter than the page, no step is left: ordinary
        // content stays where it is and a vertical marquee starts over from the top.
        if (s > 0)
            ScrollBy(horizontal ? XPoint(static_cast<int32>(-s), 0) : XPoint(0, static_cast<int32>(-s)));
        else if (!horizontal && marquee_)
            ScrollTo(offset.x, 0);
    }
    ShowScrolled();
}

void XScrollContent::ScrollToPosition(double position, bool horizontal) {
    if (!pane_) return;
    const int64 page = horizontal ? pane_->Width() : pane_->Height();
    const int64 last = (horizontal ? Width() : Height()) + static_cast<int64>(Extra(horizontal)) - page;
    int64 pos = ToPixels(position);
    // The order of the two limits matters: content smaller than the page makes the last position
    // negative, and the second test then brings it back to 0.
    if (pos > last) pos = last;
    if (pos < 0) pos = 0;
    const XPoint offset = ScrollOffset();
    ScrollTo(horizontal ? XPoint(static_cast<int32>(-pos), offset.y) : XPoint(offset.x, static_cast<int32>(-pos)));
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
    // Set before the view is added, so that the pane's own callbacks already recognise the
    // content.
    content_ = content;
    XView::AddChild(content);
}

void XScrollPane::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    // Defaults for a template that names no bar colours; MakeBar uses these fields when the bars
    // are not drawn from images.
    scrollFore_ = XColor(0, 0, 0, 255);
    scrollBack_ = XColor(180, 180, 180, 255);
    const char* text = nullptr;
    for (int32 i = 0; attrs.FindString("style", &text, i) == kXOk; ++i) {
        if (!text) continue;
        if (strcasecmp(text, "showVScroll") == 0) showVScroll_ = true;
        if (strcasecmp(text, "showHScroll") == 0) showHScroll_ = true;
    }
    bool flag = false;
    if (attrs.FindBool("drawFrame", &flag) == kXOk) drawFrame_ = flag;
    if (attrs.FindBool("useScrollImages", &flag) == kXOk) useScrollImages_ = flag;
    XColor c;
    if (attrs.FindColor("scrollForecolor", &c) == kXOk) scrollFore_ = c;
    if (attrs.FindColor("scrollBackcolor", &c) == kXOk) scrollBack_ = c;

    // The content is configured from a copy of the pane's own attributes, with two changed: it
    // gets the pane's back colour as its forecolor, and a frame one pixel inside the bounds, which
    // leaves the border line uncovered. Bounds of 200 by 100 give 1, 1, 199, 99.
    XMessage inner(attrs);
    inner.ReplaceColor("forecolor", BackColor());
    const XRect b = Bounds(false);
    inner.ReplaceRect("frame", XRect(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1));
    // A new content gets its frame from the message, which lays the bars out.
    if (!content_) MakeContent(XRect(0, 0, 0, 0));
    KeepTemplateColors keep;
    content_->Configure(inner);
}

void XScrollPane::AddChild(XView* child) {
    if (!child) return;
    // The pane's own parts become direct children. Other views go into the content, where they
    // scroll and count towards its size.
    if (child == content_ || (child == vBar_ && vBar_) || (child == hBar_ && hBar_)) {
        XView::AddChild(child);
        return;
    }
    // A child may arrive before Configure has made the content, so it is made on demand.
    if (!content_) {
        const XRect b = Bounds(false);
        MakeContent(XRect(b.left + 1, b.top + 1, b.right - 2, b.bottom - 2));
    }
    content_->AddChild(child);
}

void XScrollPane::Attached() {
    XView::Attached();
    if (!content_) {
        const XRect b = Bounds(false);
        MakeContent(XRect(b.left + 1, b.top + 1, b.right - 2, b.bottom - 2));
    }
}

void XScrollPane::Draw() {
    if (!IsShowing()) return;
    // The frame line is drawn after the base class, so the view's own drawing cannot cover it.
    XView::Draw();
    if (!drawFrame_) return;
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
    // Changes to the bars' frames are ignored, since the layout itself causes them.
    if (child && child == content_) LayoutScrollBars();
}

void XScrollPane::SetVisible(bool show) {
    LayoutScrollBars();
    XView::SetVisible(show);
}

XImageScrollBar* XScrollPane::MakeBar(bool horizontal) {
    const XRect b = Bounds(false);
    XMessage m(0);
    // The 20 pixels are a starting thickness; the bar may take another while it is configured, and
    // the frame is corrected at the end.
    m.AddRect("frame", horizontal ? XRect(b.left, b.bottom - 20, b.right, b.bottom)
                                  : XRect(b.right - 20, b.top, b.right, b.bottom));
    m.AddBool("horizontal", horizontal);
    m.AddBool("buttons", true);
    if (useScrollImages_) {
        m.AddString("style", "useImages");
    } else {
        m.AddColor("forecolor", scrollFore_);
        m.AddColor("backcolor", scrollBack_);
    }
    auto* bar = new XImageScrollBar();
    {
        KeepTemplateColors keep;
        bar->Configure(m);
    }
    // The field has to be set before AddChild, which would otherwise take the bar for an ordinary
    // child and put it into the scrolling content.
    if (horizontal)
        hBar_ = bar;
    else
        vBar_ = bar;
    AddChild(bar);
    // The bar sits on the pane's edge with the thickness it took.
    XRect f = bar->Frame();
    // With the bounds ending at 100 and a bar that became 16 high, the bar is moved to 84 to 100.
    if (horizontal) {
        const int32 h = f.Height();
        f.bottom = b.bottom;
        f.top = b.bottom - h;
    } else {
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
    // Any return added between here and the end must clear this flag, or the pane never lays out
    // its bars again.
    layingOut_ = true;
    const bool needH = content_->Width() > Width();
    const bool needV = content_->Height() >= Height();
    const bool hFlag = needH || showHScroll_;
    const bool vFlag = needV || showVScroll_;
    // Bars are made when first needed and afterwards hidden instead of deleted.
    if (hFlag && !hBar_) MakeBar(true);
    if (vFlag && !vBar_) MakeBar(false);

    if (vBar_) {
        // Visibility is touched only when it changes, so a repeated layout does not show or hide a
        // bar again.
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
        // The horizontal bar stops where a visible vertical one begins, so they do not overlap in
        // the corner; that is why the vertical bar is settled first. In a pane 200 wide with the
        // vertical bar at 184 it ends at 184, otherwise at 200.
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
