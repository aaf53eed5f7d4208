// XScrollPane and XScrollContent on JUCE: the content that fits its children, the bars the
// pane makes, shows and hides, scrolling within the content's ends, and the marquee.
#include "juce/widgets/XScrollPane.h"

#include <algorithm>
#include <cstdlib>

#include "core/XMessage.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/widgets/XImageScrollBar.h"
#include "juce/widgets/XTemplateColors.h"

// Lets a pane show a larger content through its own bounds. Children added to the pane are passed
// on to the content, which is sized to fit them; its change of size makes the pane work out again
// which bars it needs. Scrolling goes through Position, SetPosition and Step, where a position is
// zero or more and the scroll offset is its negative. A marquee content is left out of the bar
// handling and is moved by its pulse instead. Pane and content point at each other, and the
// content is made by whichever of Configure, Attached and AddChild comes first.
inline namespace juce_edition {

namespace {

// Only looks the address up among the parent's children and does not read through part, so it can
// also be asked about a view deleted since.
bool IsChildOf(const juce::Component* parent, const juce::Component* part) {
    return part && parent->getIndexOfChildComponent(part) >= 0;
}

}  // namespace

// ---- XScrollContent --------------------------------------------------------------------------

XScrollContent::~XScrollContent() {
    StopPulse(kXScrollMarqueePulse);
}

void XScrollContent::Configure(const XMessage& attrs) {
    keys_.Read(attrs);
    XScrolledView::Configure(attrs);
    // Shown and attached before it knew it was a marquee: it starts now.
    if (keys_.marquee && isVisible() && WasAttached()) StartMarquee();
}

// Configure, Attached and Show can each call this, as a content may be configured, attached and
// shown in different orders; every call goes back to the top. The step becomes 1 and the period is
// raised to the minimum, whatever the template gave.
void XScrollContent::StartMarquee() {
    keys_.stepSize = 1;
    keys_.marqueePeriod = std::max(keys_.marqueePeriod, kXScrollMarqueeMinPeriod);
    ScrollTo(0, 0);
    StartPulse(kXScrollMarqueePulse, uint32(keys_.marqueePeriod), false);
}

void XScrollContent::Attached() {
    XScrolledView::Attached();
    // Shown before it joined the looper: the pulse starts now.
    if (keys_.marquee && isVisible()) StartMarquee();
}

void XScrollContent::Show() {
    if (keys_.marquee) StartMarquee();
    XScrolledView::Show();
}

void XScrollContent::Hide() {
    if (keys_.marquee) StopPulse(kXScrollMarqueePulse);
    XScrolledView::Hide();
}

void XScrollContent::HandlePulse(int32 code) {
    if (code == kXScrollMarqueePulse) {
        Step(false, false);
        return;
    }
    XScrolledView::HandlePulse(code);
}

void XScrollContent::AddChild(XView* child) {
    if (!child || child == this) return;
    XScrolledView::AddChild(child);
    // The pane's bars are not content, so they are kept out of the list and do not count in the
    // fitted size.
    const bool bar = pane_ && (child == pane_->HorizontalBar() || child == pane_->VerticalBar());
    if (!bar && std::find(children_.begin(), children_.end(), child) == children_.end()) children_.push_back(child);
    FitToChildren();
}

void XScrollContent::RemoveChild(XView* child) {
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
    XScrolledView::RemoveChild(child);
    FitToChildren();
}

void XScrollContent::FitToChildren() {
    // Views that are no longer children are dropped first, by address, because the loop below
    // reads the frame of each one left.
    children_.erase(
        std::remove_if(children_.begin(), children_.end(), [this](XView* c) { return !IsChildOf(this, c); }),
        children_.end());
    const XPoint offset = ScrollOffset();
    int64 right = 0;
    int64 bottom = 0;
    for (XView* c : children_) {
        const XRect f = c->Frame();
        // Child frames move with the scrolling, so the offset is taken out: scrolled 30 down,
        // offset.y is -30 and a child whose bottom is now at 70 counts as 100. Both ends start at
        // 0, so a content without children shrinks to nothing.
        right = std::max<int64>(right, int64{f.right} - offset.x);
        bottom = std::max<int64>(bottom, int64{f.bottom} - offset.y);
    }
    const XRect f = Frame();
    // The sum is made in 64 bits and held to the largest int32, so a far edge cannot wrap to a
    // negative one.
    const auto far = [](int32 from, int64 length) {
        return static_cast<int32>(std::min<int64>(int64{from} + length, 0x7FFFFFFF));
    };
    SetFrame(XRect(f.left, f.top, far(f.left, right), far(f.top, bottom)));
}

int32 XScrollContent::CountListed() const {
    return int32(std::count_if(children_.begin(), children_.end(), [this](XView* c) { return IsChildOf(this, c); }));
}

void XScrollContent::SizeChanged(int32 dw, int32 dh) {
    XScrolledView::SizeChanged(dw, dh);
    if (pane_) pane_->UpdateScrollBars();
}

XScrollAxis XScrollContent::Axis(bool horizontal) const {
    XScrollAxis axis;
    axis.length = horizontal ? Width() : Height();
    if (!pane_) return axis;
    // For a content 500 high in a pane 200 high, with a horizontal bar 16 high showing, the
    // vertical axis gets length 500, page 200 and otherBar 16. A hidden bar is left out.
    axis.page = horizontal ? pane_->Width() : pane_->Height();
    if (horizontal && pane_->ShowsVerticalBar()) axis.otherBar = pane_->VerticalBar()->Width();
    if (!horizontal && pane_->ShowsHorizontalBar()) axis.otherBar = pane_->HorizontalBar()->Height();
    return axis;
}

void XScrollContent::ScrollAlong(int64 position, bool horizontal) {
    const XPoint offset = ScrollOffset();
    // Position 120 becomes offset -120. The limit comes before the narrowing, and -0x7FFFFFFF
    // still fits an int32; the other axis keeps its offset.
    const int32 to = static_cast<int32>(-std::clamp<int64>(position, 0, 0x7FFFFFFF));
    if (horizontal)
        ScrollTo(to, offset.y);
    else
        ScrollTo(offset.x, to);
}

double XScrollContent::Position(bool horizontal) {
    const XPoint offset = ScrollOffset();
    return -double(horizontal ? offset.x : offset.y);
}

double XScrollContent::VisibleEnd(bool horizontal) {
    if (!pane_) return 0.0;
    return Position(horizontal) + (horizontal ? pane_->Width() : pane_->Height());
}

double XScrollContent::Extent(bool horizontal) {
    return horizontal ? Width() : Height();
}

void XScrollContent::SetPosition(double position, bool horizontal) {
    // Without a pane there is nothing to scroll in.
    if (!pane_) return;
    ScrollAlong(Axis(horizontal).PositionFor(position), horizontal);
    if (XImageScrollBar* bar = horizontal ? pane_->HorizontalBar() : pane_->VerticalBar()) bar->InvalidateBounds();
}

void XScrollContent::Step(bool backward, bool horizontal) {
    if (!pane_) return;
    const int64 at = int64(Position(horizontal));
    const int64 to = Axis(horizontal).Stepped(at, keys_.stepSize, backward, !horizontal && keys_.marquee);
    if (to != at) ScrollAlong(to, horizontal);
    if (XImageScrollBar* bar = horizontal ? pane_->HorizontalBar() : pane_->VerticalBar()) bar->InvalidateBounds();
}

// ---- XScrollPane -----------------------------------------------------------------------------

XScrollPane::~XScrollPane() {
    // The parts the pane made, unless whoever built the tree deleted them first (a view
    // deleted leaves its parent).
    for (XImageScrollBar* bar : {hBar_, vBar_})
        if (IsChildOf(this, bar)) delete bar;
    // Deleted after the bars, which hold it as their target.
    if (IsChildOf(this, content_)) delete content_;
}

void XScrollPane::MakeContent() {
    content_ = new XScrollContent(this);
    // One pixel stays free on each side for the pane's frame: a pane of 200 by 100 gives (1, 1,
    // 199, 99).
    content_->SetFrame(XRect(1, 1, Width() - 1, Height() - 1));
    XView::AddChild(content_);
}

void XScrollPane::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    keys_.Read(attrs);
    // The content is configured from a copy with a frame of its own, since the template's frame is
    // the pane's place in its parent. Its "forecolor" becomes the pane's background colour.
    XMessage inner(attrs);
    inner.ReplaceColor("forecolor", BackColor());
    inner.ReplaceRect("frame", XRect(1, 1, Width() - 1, Height() - 1));
    if (!content_) MakeContent();
    XKeepTemplateColors keep;
    content_->Configure(inner);
}

void XScrollPane::Attached() {
    XView::Attached();
    if (!content_) MakeContent();
    if (IsTransparent()) content_->SetColorKey(true, XColor(0, 0, 0, 255));
}

void XScrollPane::AddChild(XView* child) {
    if (!child || child == this) return;
    // The pane's own parts are known by their pointers and stay direct children; any other view
    // goes to the content, so that it scrolls.
    if (child == content_ || (hBar_ && child == hBar_) || (vBar_ && child == vBar_)) {
        XView::AddChild(child);
        return;
    }
    if (!content_) MakeContent();
    content_->AddChild(child);
}

void XScrollPane::Show() {
    UpdateScrollBars();
    XView::Show();
}

void XScrollPane::SizeChanged(int32 dw, int32 dh) {
    XView::SizeChanged(dw, dh);
    UpdateScrollBars();
}

void XScrollPane::Draw(XGraphicsPort* port) {
    XView::Draw(port);
    if (!keys_.drawFrame || !port) return;
    SetupPort(port);
    // The whole bounds: the content lies one pixel inside, so all four sides show.
    port->FrameRect(Bounds(true));
}

bool XScrollPane::MouseWheel(const XPoint& p, int32 delta) {
    if (delta != 0 && ShowsVerticalBar()) return vBar_->MouseWheel(p, delta);
    return XView::MouseWheel(p, delta);
}

bool XScrollPane::ShowsHorizontalBar() const {
    // isVisible is the bar's own flag, not whether its parents are on screen, so the answer also
    // holds while the pane is still hidden, as when Show updates the bars first.
    return hBar_ && hBar_->isVisible();
}

bool XScrollPane::ShowsVerticalBar() const {
    return vBar_ && vBar_->isVisible();
}

XImageScrollBar* XScrollPane::MakeBar(bool horizontal) {
    const int32 w = Width();
    const int32 h = Height();
    const int32 size = scrollBarSize_;
    XMessage m(0);
    m.AddRect("frame", horizontal ? XRect(0, h - size, w, h) : XRect(w - size, 0, w, h));
    m.AddBool("horizontal", horizontal);
    if (keys_.useScrollImages) {
        m.AddString("style", "useImages");
    } else {
        m.AddColor("forecolor", keys_.scrollFore);
        m.AddColor("backcolor", keys_.scrollBack);
    }
    m.AddBool("buttons", true);
    auto* bar = new XImageScrollBar();
    {
        XKeepTemplateColors keep;
        bar->Configure(m);
    }
    (horizontal ? hBar_ : vBar_) = bar;
    XView::AddChild(bar);
    // Placed from the frame the bar has after Configure, so that its thickness at this point
    // decides where it sits on the edge.
    bar->SetFrame(ScrollBarOnEdge(bar->Frame(), w, h, horizontal));
    return bar;
}

void XScrollPane::UpdateScrollBars() {
    // Hiding a bar scrolls the content back, and a bar's own size may change the content's
    // limits: one update at a time.
    if (!content_ || content_->IsMarquee() || updating_) return;
    updating_ = true;
    const XScrollBarsWanted wanted = ScrollBarsWanted(content_->Width(), content_->Height(), Width(), Height(),
                                                      keys_.showHScroll, keys_.showVScroll);
    if (wanted.horizontal && !hBar_) MakeBar(true);
    if (wanted.vertical && !vBar_) MakeBar(false);
    const auto apply = [this](XImageScrollBar* bar, bool want) {
        if (!bar) return;
        if (want) {
            if (!bar->isVisible()) bar->Show();
            bar->AddTarget(content_);
        } else {
            if (bar->isVisible()) bar->Hide();
            // Goes back to the start, as a hidden bar would leave no way to drag back what was
            // scrolled out of view.
            bar->ScrollToStart();
        }
    };
    apply(vBar_, wanted.vertical);
    apply(hBar_, wanted.horizontal);
    if (hBar_) {
        const XRect f = hBar_->Frame();
        // Worked out after both bars are settled: in a pane 300 wide with a vertical bar 16 wide
        // at its right edge, the horizontal one ends at 284, and at 300 again once the vertical
        // one hides.
        const int32 right = ShowsVerticalBar() && ShowsHorizontalBar() ? vBar_->Frame().left : Width();
        if (f.right != right) hBar_->SetFrame(XRect(f.left, f.top, right, f.bottom));
    }
    updating_ = false;
}

// ---- the pane as a scroll target -------------------------------------------------------------

double XScrollPane::Position(bool horizontal) {
    return content_ ? content_->Position(horizontal) : 0.0;
}

double XScrollPane::VisibleEnd(bool horizontal) {
    // Without a content the pane answers position 0, end 1 and extent 1, as though all of it were
    // in view.
    return content_ ? content_->VisibleEnd(horizontal) : 1.0;
}

double XScrollPane::Extent(bool horizontal) {
    return content_ ? content_->Extent(horizontal) : 1.0;
}

void XScrollPane::SetPosition(double position, bool horizontal) {
    if (content_) content_->SetPosition(position, horizontal);
}

void XScrollPane::Step(bool backward, bool horizontal) {
    if (content_) content_->Step(backward, horizontal);
}

}  // namespace juce_edition
