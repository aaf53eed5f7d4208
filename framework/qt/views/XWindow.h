// Window views.
//
// XWindowBase is the root view of a window's view tree and, at the same time, the view
// container (IViewContainer) of the views inside it: it keeps the window's focus and its
// history, the tab order, the swipe state and the pending update region, which it draws at
// most once per idle pass (windows update at least 40 ms apart) through an offscreen port
// and copies to its port once.
//
// XWindow (layout keyword "window") owns a real top-level Qt widget with a host widget
// (XQView) inside it; the views added to the window are entered in the host's tree. The
// popup window view of the widget set is the other window on the same base: it lives inside
// another view tree and borrows that tree's port.
//
// A window whose handler is named exactly "MainWindow" quits the application when closed
// instead of closing. GUI thread only: invalidation and updates from other threads do
// nothing.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/XRect.h"
#include "core/XString.h"
#include "qt/views/IViewContainer.h"
#include "qt/views/XQPopupWindow.h"
#include "qt/views/XView.h"

class QWidget;
class XGraphicsPort;
class XPerfMonitor;
class XPixmapPort;
class XQView;
class XRegion;

// The focus history keeps this many views.
constexpr int32 kXFocusHistorySize = 50;
// Windows run their idle updates at most this often.
constexpr uint32 kXWindowIdleIntervalMs = 40;

class XWindowBase : public XView, public IViewContainer {
    Q_OBJECT

public:
    XWindowBase();
    // Leaves the GUI application's window list and deletes every child view.
    ~XWindowBase() override;

    // ---- window operations ----
    virtual bool TakesWindowStyle() const { return true; }
    virtual bool IsTopLevel() const { return true; }
    // Run when the window is opened: enters the application (AttachToApp).
    virtual void Build();
    virtual void MoveWindowTo(const XPoint& p);
    virtual void SetWindowFrameKeep(const XRect& r);
    // ContentRect(out, false); answers out.
    virtual XRect& WindowRect(XRect& out);
    virtual XGraphicsPort* OffscreenPort();
    virtual const char* ClassName() const { return "XWindow"; }
    // restore: "g_content_rect" and "wnd_title"; save: "template", "g_content_rect" and
    // "wnd_title".
    virtual void Archive(XMessage& m, bool restore);
    // Hidden count 0.
    virtual bool IsShown() const { return HiddenCount() == 0; }
    // "MainWindow" posts the quit request instead; else hidden and, unless "hideonclose",
    // deleted.
    virtual void Close();
    virtual XView* FindView(const char* name, bool deep) const;
    // The deepest view at p (window coordinates).
    virtual XView* ViewAt(const XPoint& p);
    virtual void SetWindowFrame(const XRect& r, bool contentCoords, bool keepOnScreen);
    // The frame (window views without a toolkit window); answers out.
    virtual XRect& ContentRect(XRect& out, bool contentCoords);
    virtual bool IsOnScreen(const XRect&) { return true; }

    // ---- XView ----
    void Configure(const XMessage& attrs) override;
    void AddChild(XView* child) override;
    void RemoveChild(XView* child) override;
    bool IsWindow() const override { return true; }
    bool StaysBehind() const override { return switches_.backmost; }
    bool StaysOnTop() const override { return switches_.frontmost; }
    // SetWindowFrame(r, true, true).
    void SetFrame(const XRect& r) override;
    void LocalToScreenRect(XRect& r) override;
    void LocalToScreenPoint(XPoint& p) override;
    void ScreenToLocalPoint(XPoint& p) override;
    void ScreenToLocalRect(XRect& r) override;
    // The first focused child window, then the focus view.
    bool KeyDown(int key, int* modifiers) override;
    // Nested windows: the root window's list of focused child windows.
    void SetFocus(bool focus) override;
    bool HasFocus() override { return active_; }
    void SetVisible(bool show) override;
    void WindowActivated(bool active) override { SetActive(active); }
    // UpdateNow, or the parent window's update for a nested window.
    void IdleUpdate() override;
    XGraphicsPort* CreatePort() override;
    void InvalidateRect(const XRect& r) override { XView::InvalidateRect(r); }
    // Without "_view": 10000006 and 10000044 close, 10000043 shows; 10000027 with "_view" is
    // dropped; the rest to the handler's default.
    void MessageReceived(XMessage* message) override;
    void InvalidateRegion(const XRegion& region) override { XView::InvalidateRegion(region); }

    // ---- IViewContainer ----
    XQView* Host() override { return nullptr; }
    bool IsContainerReserved() override { return true; }
    XGraphicsPort* Port() override { return CreatePort(); }
    void SetDefaultFocusView(XView* view) override { activationView_ = view; }
    void ForgetView(XView* view) override;
    void RegionsChanged() override { regionsDirtyW_ = true; }
    void FlushUpdate() override { IdleUpdate(); }
    void WindowToScreenRect(XRect& r) override;
    void WindowToScreenPoint(XPoint& p) override;
    void ScreenToWindowPoint(XPoint& p) override;
    void ScreenToWindowRect(XRect& r) override;
    XView* SetFocusView(XView* view) override;
    XView* FocusView() override { return focusView_; }
    void SetSwipeSource(XView* view) override;
    XView* SwipeSource() override { return swipeSource_; }
    void AddTabView(XView* view) override;
    void FocusNext(bool backward) override;
    bool IsTouching() override { return touching_; }

    // ---- own ----
    // Enters the GUI application's window list (top-level windows) and its looper.
    void AttachToApp();
    // Follows the parent-window links to the outermost window.
    XWindowBase* RootWindow();
    XWindowBase* ParentWindow() const { return parentWindow_; }
    void SetParentWindow(XWindowBase* parent) { parentWindow_ = parent; }
    void SetActive(bool active);
    bool IsActive() const { return active_; }
    // Draws the pending region now (GUI thread, shown windows only).
    virtual void UpdateNow();

    XWindowSwitches& Switches() { return switches_; }
    const XWindowSwitches& Switches() const { return switches_; }
    const XString& AppMenuBarName() const { return appMenuBar_; }
    const XString& ParentWindowName() const { return parentWindowName_; }
    const XString& TemplateName() const { return templateName_; }
    void SetTemplateName(const char* name) { templateName_ = name ? name : ""; }
    const std::vector<XView*>& FocusHistory() const { return focusHistory_; }
    const std::vector<XView*>& TabOrder() const { return tabOrder_; }
    XView* LastTabView() const { return lastTabView_; }
    XView* ActivationView() const { return activationView_; }
    const std::vector<XWindowBase*>& FocusedChildWindows() const { return focusedChildren_; }
    const XRegion* PendingRegion() const { return pending_; }
    bool RegionsDirtyFlag() const { return regionsDirtyW_; }
    XView* CapturedView() const { return captured_; }
    void SetCapturedView(XView* v) { captured_ = v; }
    XView* TouchView() const { return touchView_; }
    void SetTouchView(XView* v) { touchView_ = v; }
    void SetTouching(bool on) { touching_ = on; }

    // ---- process-wide ----
    // More than 40 ms after the last pass: every shown window of the GUI application runs
    // its idle update (timed by "gui_idle_windows").
    static void IdleAll();
    // Forgets the time of the last pass, so that the next IdleAll runs.
    static void ResetIdleTick();

protected:
    void InitDefaults();
    // The deepest view at p below view (p in view's parent's coordinates).
    static XView* DeepestViewAt(XView* view, const XPoint& p);

    XWindowSwitches switches_;
    XRegion* pending_;
    bool regionsDirtyW_;

private:
    void ContainerInvalidateRegion(const XRegion& region) override;
    void ContainerInvalidateRect(const XRect& r) override;

    XString appMenuBar_;
    XString parentWindowName_;
    XString templateName_;
    XWindowBase* parentWindow_;
    std::vector<XWindowBase*> focusedChildren_;
    XView* focusView_;
    std::vector<XView*> focusHistory_;
    std::vector<XView*> tabOrder_;
    XView* lastTabView_;
    XView* activationView_;
    XView* swipeSource_;
    bool swipeFirst_;
    std::vector<XView*> swiped_;
    XView* captured_;
    XView* touchView_;
    bool touching_;
    bool active_;
};

class XWindow : public XWindowBase {
    Q_OBJECT

public:
    XWindow();
    // Deletes the top-level widget and with it the host and the views in it.
    ~XWindow() override;

    void Build() override;
    XGraphicsPort* OffscreenPort() override;
    const char* ClassName() const override { return "XWindow"; }
    // The host's when there is a host.
    XView* FindView(const char* name, bool deep) const override;
    XView* ViewAt(const XPoint& p) override;
    void SetWindowFrame(const XRect& r, bool contentCoords, bool keepOnScreen) override;
    // The top-level widget's geometry (right and bottom exclusive), or the frame.
    XRect& ContentRect(XRect& out, bool contentCoords) override;
    // Before the host exists the child stays in the window's tree; Build moves it.
    void AddChild(XView* child) override;
    void RemoveChild(XView* child) override;
    // The first focused child window, then the host's focus view.
    bool KeyDown(int key, int* modifiers) override;
    void SetVisible(bool show) override;
    void IdleUpdate() override;
    // With a host, the pending area goes to the host, which draws the views.
    void UpdateNow() override;
    // The widget port.
    XGraphicsPort* CreatePort() override;
    XQView* Host() override { return host_; }

    QWidget* TopLevel() const { return topLevel_; }
    XQView* HostView() const { return host_; }

private:
    QWidget* topLevel_;
    XQView* host_;
    XPixmapPort* offscreen_;
};

// The stack of shown modal windows, the most recent last.
std::vector<XWindowBase*>& ShownModalWindows();

// The window of the GUI application whose handler name equals name exactly; null for an
// empty name or when none has it.
XWindowBase* FindWindowByName(const char* name);

// Window classes by class name: the window module enters "XWindow".
typedef XWindowBase* (*XWindowCreator)();
std::map<std::string, XWindowCreator>& WindowClasses();
// Enters "XWindow" in the class map and registers the monitor "gui_idle_windows".
void InitWindowModule();
XPerfMonitor& WindowIdleMonitor();

// Width, height and colour depth of the first screen, or of the second when asked and
// present. False (nothing set) without a screen.
bool GetDisplayMode(int& width, int& height, int& bitsPerPixel, bool second);
// Changes nothing on this system.
void SetDisplayMode(bool fullScreen, int width, int height, int bitsPerPixel);
// The command "X_TOGGLE_FULLSCREEN": SetDisplayMode(true, 1024, 768, 16).
void ToggleFullScreen();
