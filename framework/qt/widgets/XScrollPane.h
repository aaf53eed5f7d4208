// XScrollPane: a framed viewport ("scrollpane").
//
// The views a template places in the pane go into its content (XScrollContent), which
// grows to hold them and always fills the pane's inside. The pane adds image scroll bars on
// the right and at the bottom when the content is larger than the pane (the vertical one
// also when exactly as tall) or when the style asks for them ("showVScroll",
// "showHScroll"); a bar no longer needed is hidden and the content scrolls back to 0 on
// that axis. A content styled "marquee" has no bars: while visible it scrolls itself down
// one pixel every "marquee period" ms (at least 50) and starts again at the top after its
// end.
//
// Pane keys: "style" (whole values "showVScroll", "showHScroll"), "drawFrame",
// "useScrollImages", "scrollForecolor", "scrollBackcolor". Content keys (the same
// message): "style" ("marquee"), "stepsize", "marquee period" (each only when above 0).
//
// GUI thread only.
#pragma once

#include "core/XColor.h"
#include "models/XScrollPaneRules.h"
#include "core/XTypes.h"
#include "qt/views/XView.h"
#include "qt/widgets/IScrollTarget.h"
#include "qt/widgets/XFillView.h"

class XImageScrollBar;
class XScrollPane;

class XScrollContent : public XFillView, public IScrollTarget {
public:
    explicit XScrollContent(XScrollPane* pane = nullptr);
    ~XScrollContent() override;

    // ---- view operations ----
    void Configure(const XMessage& attrs) override;
    void AddChild(XView* child) override;
    void ChildFrameChanged(XView* child) override;
    void SetVisible(bool show) override;
    // A running marquee starts when the content is attached shown.
    void Attached() override;
    bool MouseWheel(const XPoint& p, int delta) override;
    void HandlePulse(int32 code) override;

    // The frame that holds every child (unscrolled), at least the pane's inside.
    void FitToChildren();

    // ---- IScrollTarget ----
    double ScrollStart(bool horizontal) override;
    double ScrollEnd(bool horizontal) override;
    double ScrollTotal(bool horizontal) override;
    void ScrollToPosition(double position, bool horizontal) override;
    void StepScroll(bool towardsStart, bool horizontal) override;

    XScrollPane* Pane() const { return pane_; }
    void SetPane(XScrollPane* pane) { pane_ = pane; }
    int32 StepSize() const { return keys_.stepSize; }
    void SetStepSize(int32 s) { keys_.stepSize = s; }
    bool IsMarquee() const { return keys_.marquee; }
    int32 MarqueePeriod() const { return keys_.marqueePeriod; }

private:
    // The thickness of the pane's other bar on the axis (0 when it has none shown).
    int32 Extra(bool horizontal) const;
    // Repaints the pane's bars after the content scrolled.
    void ShowScrolled();
    // The axis in the pane (a pane is needed).
    XScrollAxis Axis(bool horizontal) const;
    // Scrolls to position along the axis, the other axis kept.
    void ScrollAlong(int64 position, bool horizontal);

    XScrollPane* pane_;
    XScrollContentKeys keys_;
};

class XScrollPane : public XView {
public:
    XScrollPane();
    ~XScrollPane() override;

    // ---- view operations ----
    void Configure(const XMessage& attrs) override;
    // The pane's bars and content are its own children; any other view goes to the content.
    void AddChild(XView* child) override;
    void Attached() override;
    void Draw() override;
    void FrameChanged(const XPoint& delta) override;
    void ChildFrameChanged(XView* child) override;
    void SetVisible(bool show) override;

    // Makes, shows and hides the bars the content needs.
    void LayoutScrollBars();

    XScrollContent* Content() const { return content_; }
    XImageScrollBar* VerticalBar() const { return vBar_; }
    XImageScrollBar* HorizontalBar() const { return hBar_; }
    // A bar that exists and is not hidden.
    bool ShowsVerticalBar() const;
    bool ShowsHorizontalBar() const;
    bool DrawsFrame() const { return keys_.drawFrame; }
    bool UsesScrollImages() const { return keys_.useScrollImages; }
    XColor ScrollForeColor() const { return keys_.scrollFore; }
    XColor ScrollBackColor() const { return keys_.scrollBack; }

private:
    XImageScrollBar* MakeBar(bool horizontal);
    void MakeContent(const XRect& frame);

    XImageScrollBar* vBar_ = nullptr;
    XImageScrollBar* hBar_ = nullptr;
    // What the layout last did with each bar (a bar is hidden once, not once per layout).
    bool vBarShown_ = true;
    bool hBarShown_ = true;
    XScrollPaneKeys keys_;
    XScrollContent* content_ = nullptr;
    bool layingOut_ = false;
};
