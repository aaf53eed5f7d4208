// XScrollPane on JUCE ("scrollpane"): a viewport whose content (XScrollContent) holds the
// views a template places in the pane and grows to the largest right and bottom edges of
// them. The pane adds image scroll bars at the bottom and on the right when the content is
// wider than the pane (taller than or as tall as it, vertically) or when the style asks for
// them ("showHScroll", "showVScroll"); a bar no longer needed is hidden and the content
// scrolls back to the start on that axis. A content styled "marquee" has no bars: while
// shown it steps down one pixel every "marquee period" ms (at least 30) and starts again
// at the top after its end. The wheel over a pane with a vertical bar steps the content
// as the bar's own wheel does.
//
// Pane keys: "style" ("showVScroll", "showHScroll"), "drawFrame", "useScrollImages",
// "scrollForecolor", "scrollBackcolor". Content keys (the same message): "style"
// ("marquee"), "stepsize", "marquee period" (each only when above 0).
//
// The pane makes its content and bars and deletes those still its children. GUI thread
// only.
#pragma once

#include <vector>

#include "models/XScrollPaneRules.h"
#include "core/XTypes.h"
#include "juce/views/XScrolledView.h"
#include "juce/views/XView.h"
#include "juce/widgets/XScrollTarget.h"

inline namespace juce_edition {

class XImageScrollBar;
class XScrollPane;

// The marquee's shortest period in ms.
constexpr int32 kXScrollMarqueeMinPeriod = 30;

class XScrollContent : public XScrolledView, public XScrollTarget {
public:
    explicit XScrollContent(XScrollPane* pane = nullptr) : pane_(pane) {}
    ~XScrollContent() override;

    // ---- view operations ----
    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Show() override;
    void Hide() override;
    void AddChild(XView* child) override;
    void RemoveChild(XView* child) override;
    void SizeChanged(int32 dw, int32 dh) override;
    void HandlePulse(int32 code) override;

    // Width and height to the largest right and bottom edges of the listed children where
    // they lie unscrolled (left and top kept).
    void FitToChildren();

    // ---- scroll target (x and width horizontally, else y and height) ----
    double Position(bool horizontal) override;
    double VisibleEnd(bool horizontal) override;
    double Extent(bool horizontal) override;
    void SetPosition(double position, bool horizontal) override;
    void Step(bool backward, bool horizontal) override;

    XScrollPane* Pane() const { return pane_; }
    int32 StepSize() const { return keys_.stepSize; }
    bool IsMarquee() const { return keys_.marquee; }
    int32 MarqueePeriod() const { return keys_.marqueePeriod; }
    // The listed views still its children.
    int32 CountListed() const;

private:
    // The axis in the pane: the content's length, the pane's and the other bar's while it
    // shows.
    XScrollAxis Axis(bool horizontal) const;
    // Scrolls to position along the axis (the other axis kept) and repaints that bar.
    void ScrollAlong(int64 position, bool horizontal);
    void StartMarquee();

    XScrollPane* pane_;
    XScrollContentKeys keys_;
    // The views added to the content, its bars apart; one deleted outright leaves the
    // content's children and is left out from then on (compared, never read).
    std::vector<XView*> children_;
};

class XScrollPane : public XView, public XScrollTarget {
public:
    XScrollPane() = default;
    ~XScrollPane() override;

    // ---- view operations ----
    void Configure(const XMessage& attrs) override;
    void Attached() override;
    // Views other than the pane's own content and bars go to the content.
    void AddChild(XView* child) override;
    void Show() override;
    void SizeChanged(int32 dw, int32 dh) override;
    void Draw(XGraphicsPort* port) override;
    // A wheel event steps the content through the vertical bar while it shows.
    bool MouseWheel(const XPoint& p, int32 delta) override;

    // Makes, shows, hides and places the bars the content needs (not in marquee mode).
    void UpdateScrollBars();

    XScrollContent* Content() const { return content_; }
    XImageScrollBar* HorizontalBar() const { return hBar_; }
    XImageScrollBar* VerticalBar() const { return vBar_; }
    // A bar that exists and is not hidden.
    bool ShowsHorizontalBar() const;
    bool ShowsVerticalBar() const;
    const XScrollPaneKeys& Keys() const { return keys_; }
    int32 ScrollBarSize() const { return scrollBarSize_; }

    // ---- scroll target: the content's, or position 0, visible end and extent 1 ----
    double Position(bool horizontal) override;
    double VisibleEnd(bool horizontal) override;
    double Extent(bool horizontal) override;
    void SetPosition(double position, bool horizontal) override;
    void Step(bool backward, bool horizontal) override;

private:
    void MakeContent();
    XImageScrollBar* MakeBar(bool horizontal);

    XScrollPaneKeys keys_;
    XScrollContent* content_ = nullptr;
    XImageScrollBar* hBar_ = nullptr;
    XImageScrollBar* vBar_ = nullptr;
    int32 scrollBarSize_ = 20;
    bool updating_ = false;
};

}  // namespace juce_edition
