// XImageScrollBar: the scroll bar that scrolling containers build for themselves.
//
// It keeps no value of its own: it shows and changes the visible range of its scroll
// targets (IScrollTarget). The first target alone decides the nub's size and place; every
// target receives the scroll commands. It draws from eight skin pictures ("style"
// "useImages") or, when any is missing, as a plain bevelled bar in the view's colours; it
// has optional arrow buttons ("buttons") that repeat while held (pulse 101: the end arrow
// every 50 ms, the start arrow every 100 ms), a nub that can be dragged (and, for targets
// that allow it, resized by its edges or by dragging sideways), a track that jumps to a
// click and the mouse wheel (one step per turn of any size). Once attached it checks the
// first target's total every second (pulse 100) and repaints when it changed.
//
// Template keys: "horizontal", "buttons", "style" (the word "useImages"), besides the view
// and control keys ("frame", "forecolor", "backcolor").
//
// The bar does not own its targets. GUI thread only.
#pragma once

#include "core/XLinkedList.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "models/XScrollBarGeometry.h"
#include "core/XTypes.h"
#include "qt/views/XControl.h"

class QPixmap;
class IScrollTarget;

class XImageScrollBar : public XControl {
public:
    XImageScrollBar();
    ~XImageScrollBar() override;

    // ---- view operations ----
    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw() override;
    int CursorAt(const XPoint& p) override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseMoved(const XPoint& p, int buttons) override;
    bool MouseUp(const XPoint& p, int button) override;
    bool MouseWheel(const XPoint& p, int delta) override;
    void HandlePulse(int32 code) override;

    // ---- targets ----
    // Appends the target unless it is in the list already.
    void AddTarget(IScrollTarget* target);
    void RemoveTarget(IScrollTarget* target);
    int32 CountTargets() const { return targets_.CountItems(); }
    IScrollTarget* TargetAt(int32 index) const;
    // Every target scrolls to 0 in the bar's orientation.
    void NotifyTargets();

    // 1 horizontal, 0 vertical: forgets the gesture and the cached total and, with pictures
    // asked for, looks the orientation's pictures up (the frame takes the end arrow's
    // thickness; a missing picture turns the pictures off).
    void SetOrientation(int orientation);
    bool IsHorizontal() const { return horizontal_; }
    bool HasButtons() const { return buttons_; }
    bool UsesImages() const { return useImages_; }

    // ---- geometry (view coordinates) ----
    XRect StartArrowRect();
    XRect EndArrowRect();
    XRect TrackRect();
    XRect NubRect();
    double UnitsPerPixel();
    int32 HitTest(const XPoint& p);

    // ---- state ----
    bool IsDragging() const { return dragging_; }
    int32 DragPart() const { return dragPart_; }
    bool IsEndArrowPressed() const { return endPressed_; }
    bool IsStartArrowPressed() const { return startPressed_; }
    double CachedTotal() const { return cachedTotal_; }

private:
    enum Picture { kEnd, kEndLit, kStart, kStartLit, kTrack, kNubStart, kNubEnd, kNubMiddle, kPictureCount };

    // The first target's start, end and total (0, 0 and 1 without a target).
    void FirstRange(double& start, double& end, double& total);
    IScrollTarget* FirstTarget() const;
    // Calls fn with every target, in order.
    template <typename Fn>
    void ForEachTarget(Fn fn) {
        for (XLinkedList::Node* n = targets_.Head(); n; n = n->next) fn(static_cast<IScrollTarget*>(n->item));
    }
    // The geometry of the bar and its first target as they stand.
    XImageBarGeometry Geometry();
    // The coordinate of p along the track, and across it.
    int32 Along(const XPoint& p) const { return horizontal_ ? p.x : p.y; }
    int32 Across(const XPoint& p) const { return horizontal_ ? p.y : p.x; }
    // The length of the start arrow along the track.
    int32 StartArrowLength();
    void DrawWithPictures(const XRect& nub);
    void DrawPlain(const XRect& nub);

    bool horizontal_ = false;
    bool buttons_ = false;
    // Pictures asked for by the template, and found for the current orientation.
    bool wantImages_ = false;
    bool useImages_ = false;
    QPixmap* pictures_[kPictureCount] = {};
    XLinkedList targets_;
    XPoint press_;
    int32 dragPart_ = kScrollPartNone;
    bool dragging_ = false;
    bool mouseDown_ = false;
    bool endPressed_ = false;
    bool startPressed_ = false;
    double cachedTotal_ = 0.0;
};
