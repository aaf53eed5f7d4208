// XQView: the Qt widget that owns and shows a tree of views.
//
// It is the views' window container: views hand it the areas they invalidate, which it
// collects into one pending region (window coordinates), and ask it for their port and
// their focus. A flush repaints exactly the pending region: every view that meets it
// draws, clipped to its own share, into one pooled offscreen port, and the region is then
// copied into the host's backing pixmap (its widget port), which the widget's paint event
// shows. Flushes happen from the idle tick at most every 40 ms (IdleUpdateAll), when a
// view asks for an immediate update (IdleUpdate) and, for what is still pending, when the
// toolkit paints the widget. A widget is painted only inside its paint event.
//
// When no offscreen port is free, a flush draws straight into the backing pixmap, so no
// invalidated area is ever lost. The pending region has no limit on its rectangles.
//
// GUI thread only: invalidation and flushes from other threads are ignored.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

#include "core/XColor.h"
#include "core/XHandler.h"
#include "core/XLinkedList.h"
#include "core/XMessageCodes.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XTypes.h"
#include "qt/views/IViewContainer.h"

class QKeyEvent;
class QMouseEvent;
class QRegion;
class QWheelEvent;
class XFont;
class XGraphicsPort;
class XMessage;
class XQMenu;
class XQView;
class XRegion;
class XView;
class XWidgetPort;

// The idle tick flushes the hosts at most this often.
constexpr uint32 kXHostIdleIntervalMs = 40;

// A measuring aid, off by default: told each time a host has drawn an area (window
// coordinates) into its backing pixmap (onWidget false) or copied an area of it onto the
// widget in a paint event (onWidget true). GUI thread.
using XHostDrawnHook = void (*)(XQView* host, const QRegion& area, bool onWidget);

class XQView : public QWidget, public XHandler, public IViewContainer {
    Q_OBJECT

public:
    explicit XQView(QWidget* parent = nullptr);
    ~XQView() override;

    // ---- IViewContainer ----
    XQView* Host() override { return this; }
    XGraphicsPort* Port() override;
    void SetDefaultFocusView(XView* view) override;
    void ForgetView(XView* view) override;
    void RegionsChanged() override { regionsChanged_ = true; }
    void FlushUpdate() override;
    void WindowToScreenRect(XRect& r) override;
    void WindowToScreenPoint(XPoint& p) override;
    void ScreenToWindowPoint(XPoint& p) override;
    void ScreenToWindowRect(XRect& r) override;
    XView* SetFocusView(XView* view) override;
    XView* FocusView() override { return focusView_; }
    void SetSwipeSource(XView* view) override;
    XView* SwipeSource() override { return swipeSource_; }
    void AddTabView(XView* view) override;
    void FocusNext(bool forward) override;
    bool IsTouching() override { return touching_; }

    // ---- own virtual operations ----
    // First showing: joins the application looper, makes the widget port, sizes it.
    virtual void Open();
    virtual void Configure(const XMessage& attrs);
    // Builds the host's views from a layout template (XTemplateReader).
    virtual void ApplyTemplate(const char* name);
    virtual void SetVisible(bool show);
    // The widget geometry with exclusive right and bottom.
    virtual XRect Frame() const;
    // Geometry from r; the widget port takes the size.
    virtual void SetFrame(const XRect& r);
    virtual void MoveTo(const XPoint& p);
    // (0, 0, width, height).
    virtual XRect Bounds(bool scrolled) const;
    virtual bool CentreOnParent() const;
    // Hosts without views fill their bounds with the palette foreground colour.
    virtual void DrawBackground(XGraphicsPort* port);
    virtual void ApplyColorsToPort(XGraphicsPort* port);
    virtual const char* TranslationContext();
    virtual void Relabel();
    virtual bool HostFlag() const { return hostFlag_; }
    virtual void SetHostFlag(bool on) { hostFlag_ = on; }
    virtual int MapToParentHost(XPoint& p);
    virtual bool BackgroundMouseDown(const XPoint& p, int button);
    virtual bool BackgroundMouseMoved(const XPoint& p, int buttons);
    virtual bool BackgroundMouseUp(const XPoint& p, int button);
    virtual bool BackgroundTouchPress(const XPoint& p);
    virtual bool BackgroundTouchRelease(const XPoint& p);
    virtual bool BackgroundTouchMove(const XPoint& p);
    // Pops up the host's context menu (XQMenu::PopupForHost); false without one.
    virtual bool ShowContextMenu(const XPoint& p);
    virtual void SetContextMenu(XQMenu* menu) { contextMenu_ = menu; }
    // Takes a port from the offscreen pool unless one is held; answers it (null when the
    // pool has none free).
    virtual XGraphicsPort* AcquirePort();
    virtual XGraphicsPort* OffscreenPort() { return offscreen_; }
    virtual void ReleasePort();
    // The container's InvalidateRect, for a visible widget and a non-empty r.
    virtual void InvalidateRect(const XRect& r);
    // Geometry only; the widget port keeps its size.
    virtual void SetGeometryRect(XRect r, int unused1 = 0, int unused2 = 0);

    // ---- views ----
    // Links the view at the front of the root views and attaches it.
    void AddView(XView* view);
    // Unlinks and detaches the view (the caller owns it afterwards).
    void RemoveView(XView* view);
    XView* FindView(const char* name, bool deep) const;
    XView* FirstView() const { return firstView_; }
    XView* LastView() const { return lastView_; }
    int32 CountViews() const;
    bool HasViews() const { return firstView_ != nullptr; }
    // A window view that a template applied in this host's tree made: it lies in no tree, and
    // goes with this host (when it has not gone before). The windows this host keeps still.
    void KeepWindow(XView* window);
    std::vector<XView*> KeptWindows() const;
    void SetPortForViews(XGraphicsPort* port);
    XView* CapturedView() const { return capturedView_; }
    void SetCapturedView(XView* view) { capturedView_ = view; }
    XView* TouchView() const { return touchView_; }
    void SetTouchView(XView* view) { touchView_ = view; }
    void SetTouching(bool on) { touching_ = on; }

    // ---- regions and painting ----
    void UpdateRegions(bool force);
    // area in window coordinates.
    void DrawRegion(XRegion& area);
    void BlitToWidget(const XRegion& area);
    // The pending region (window coordinates); null when nothing is pending.
    const XRegion* PendingRegion() const { return pending_; }
    const XRegion* BackgroundRegion() const { return backgroundRegion_; }
    const XRegion* HostClipRegion() const { return clipRegion_; }
    XWidgetPort* WidgetPort() const { return widgetPort_; }

    // ---- attributes ----
    QString Label() const { return label_; }
    void SetLabelTranslated(const char* text, int arg);
    XColor ForegroundColor() const;
    void SetForegroundColor(const XColor& c);
    bool IsTransparentHost() const { return transparent_; }
    bool IsShownFlag() const { return shown_; }
    void SetShownFlag(bool on) { shown_ = on; }
    bool IsOpened() const { return opened_; }
    bool IsPolished() const { return polished_; }
    XFont* HostFont() const { return font_; }

    // ---- XHandler ----
    // 10000006 hides the widget.
    void MessageReceived(XMessage* message) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // ---- process-wide ----
    // The idle tick: more than 40 ms after the last one, every visible live host flushes.
    static void IdleUpdateAll();
    static int32 LiveHostCount();
    // Forgets the time of the last idle tick, so that the next tick flushes.
    static void ResetIdleTick();
    // Null switches the hook off.
    static void SetDrawnHook(XHostDrawnHook hook);

    void setVisible(bool visible) override;

    // ---- input dispatch (XQViewInput.cpp) ----
    // Ctrl+W is swallowed; else the focus view's KeyDown, then the application's shortcuts.
    virtual bool HandleKey(int key, int* modifiers);
    // The first root view, not hidden, whose frame contains p (edges included).
    XView* TopViewAt(const XPoint& p) const;
    // The innermost view at p.
    XView* ViewAt(const XPoint& p) const;
    // The host's tap search among the root views (p in window coordinates).
    XView* ClickAt(const XPoint& p);
    // Swipeable, shown views with a matching parameter and exactly that handler name.
    void CollectSwipeTargets(XParam* like, const char* name, std::vector<XView*>& out) const;
    bool ViewPress(const XPoint& p, int button);
    bool ViewRelease(const XPoint& p, int button);
    bool ViewMove(const XPoint& p, int buttons);
    // The wheel: the view under p gets MouseWheel (p in its content coordinates); a view
    // that does not use it passes it up to its parent. False when no view is under p.
    bool ViewWheel(const XPoint& p, int delta);
    bool TouchPress(const XPoint& p);
    bool TouchMove(const XPoint& p);
    bool TouchRelease(const XPoint& p);
    void Swipe(const XPoint& p);
    // The framework's one-byte key code of a toolkit key code.
    static int TranslateKey(int qtKey);
    // The modifier word of a key event: kXModShift (also while "keyboard\caps" is 1),
    // kXModControl, kXModAlt, kXModAutoRepeat.
    static int KeyModifiers(const QKeyEvent* event);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

    void InitDefaults();
    void ContainerInvalidateRegion(const XRegion& region) override;
    void ContainerInvalidateRect(const XRect& r) override;
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void MakeWidgetPort();
    void LinkView(XView* view);
    void UnlinkView(XView* view);

    XWidgetPort* widgetPort_;
    XGraphicsPort* offscreen_;
    int32 hostHiddenDelta_;
    XView* firstView_;
    XView* lastView_;
    std::vector<QPointer<XView>> keptWindows_;
    XView* capturedView_;
    XView* focusView_;
    XView* touchView_;
    bool touching_;
    XView* swipeSource_;
    bool swipeFirst_;
    float swipeValue_;
    XLinkedList swiped_;
    XQMenu* contextMenu_;
    bool regionsDirty_;
    bool regionsChanged_;
    XRegion* pending_;
    XRegion* backgroundRegion_;
    XRegion* clipRegion_;
    QString label_;
    bool hostFlag_;
    bool transparent_;
    bool shown_;
    XFont* font_;
    bool polished_;
    bool opened_;
};
