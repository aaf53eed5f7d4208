// Window views: XWindowBase, XWindow, the window idle pass, the window module and the
// display mode.
#include "qt/views/XWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include "core/XApplication.h"
#include "core/XLog.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XPerfMonitor.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XGuiApp.h"
#include "qt/views/XQView.h"
#include "qt/views/XRegion.h"

namespace {

uint32 gLastWindowIdle = 0;
// Tells a pass that has not run yet from one that ran at tick 0, which the tick value alone could
// not do.
bool gWindowIdleRan = false;

}  // namespace

XPerfMonitor& WindowIdleMonitor() {
    static XPerfMonitor monitor;
    return monitor;
}

// The pointers are not owned. A window takes itself out in its destructor, so the list holds no
// deleted window.
std::vector<XWindowBase*>& ShownModalWindows() {
    static std::vector<XWindowBase*> stack;
    return stack;
}

std::map<std::string, XWindowCreator>& WindowClasses() {
    static std::map<std::string, XWindowCreator> classes;
    return classes;
}

// ---- XWindowBase: construction --------------------------------------------------------------

XWindowBase::XWindowBase() {
    InitDefaults();
}

// Sets the pointers without freeing what they held, so it is meant for a window under
// construction.
void XWindowBase::InitDefaults() {
    switches_ = XWindowSwitches();
    appMenuBar_ = "";
    parentWindowName_ = "";
    templateName_ = "";
    parentWindow_ = nullptr;
    focusedChildren_.clear();
    focusView_ = nullptr;
    focusHistory_.clear();
    tabOrder_.clear();
    lastTabView_ = nullptr;
    activationView_ = nullptr;
    swipeSource_ = nullptr;
    swipeFirst_ = true;
    swiped_.clear();
    captured_ = nullptr;
    touchView_ = nullptr;
    touching_ = false;
    active_ = false;
    pending_ = nullptr;
    // Starts dirty so that the first UpdateNow builds the regions before anything is painted.
    regionsDirtyW_ = true;
    SetForeColor(XColor(0, 0, 0, 255));
    SetBackColor(XColor(190, 190, 190, 255));
    SetJustification(0);
    // A new window is hidden, and it is the container of its whole tree.
    ChangeHiddenCount(false);
    SetWindowContainer(this);
}

// The window leaves the lists that point to it first, then deletes its children while it can still
// serve as their container, and lets go of the container role last.
XWindowBase::~XWindowBase() {
    if (XGuiApp* app = GetGuiApp()) app->RemoveWindow(this);
    auto& modal = ShownModalWindows();
    modal.erase(std::remove(modal.begin(), modal.end(), this), modal.end());
    // Removes this window from every other window's list of focused children.
    if (XWindowBase* root = parentWindow_ ? RootWindow() : nullptr) {
        auto& list = root->focusedChildren_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    while (XView* child = FirstChild()) delete child;  // each leaves this view as it goes
    delete pending_;
    pending_ = nullptr;
    // The view's teardown must not call back into this container, which is going.
    if (Window() == static_cast<IViewContainer*>(this)) SetWindowContainer(nullptr);
}

// ---- window operations ----------------------------------------------------------------------

void XWindowBase::Build() {
    AttachToApp();
}

// Only a top-level window enters the application's window list, which IdleAll and FindWindowByName
// walk. The handler is added just when no looper has it yet, so a repeated call does not add it
// twice.
void XWindowBase::AttachToApp() {
    XGuiApp* app = GetGuiApp();
    if (!app) return;
    if (IsTopLevel()) app->AddWindow(this);
    if (!Looper()) app->AddHandler(this);
}

// Climbs to the topmost parent window and answers this window itself when it has no parent. If A
// and B are each other's parent, the climb from A stops at B.
XWindowBase* XWindowBase::RootWindow() {
    XWindowBase* w = this;
    // A cycle of parent windows would never end: stop after any reasonable depth.
    for (int depth = 0; w->parentWindow_ && w->parentWindow_ != this && depth < 64; ++depth) w = w->parentWindow_;
    return w;
}

void XWindowBase::MoveWindowTo(const XPoint& p) {
    XRect r;
    WindowRect(r);
    // Shifts by the distance between the corners, which keeps the size: a window at (100, 50) sent
    // to (130, 40) moves by (30, -10).
    r.OffsetBy(p.x - r.left, p.y - r.top);
    SetWindowFrameKeep(r);
}

void XWindowBase::SetWindowFrameKeep(const XRect& r) {
    SetWindowFrame(r, false, true);
}

XRect& XWindowBase::WindowRect(XRect& out) {
    return ContentRect(out, false);
}

// With null here, UpdateNow borrows a port from the pool for the length of one paint.
XGraphicsPort* XWindowBase::OffscreenPort() {
    return nullptr;
}

void XWindowBase::Archive(XMessage& m, bool restore) {
    if (restore) {
        XRect r;
        const bool hasRect = m.FindRect("g_content_rect", &r) == kXOk;
        const char* title = nullptr;
        if (m.FindString("wnd_title", &title) == kXOk && title) SetLabel(QString::fromUtf8(title));
        // A missing or empty rectangle leaves the present frame alone, while a title is still
        // restored without it.
        if (hasRect && r.Width() > 0 && r.Height() > 0) SetFrame(r);
        return;
    }
    XRect content;
    ContentRect(content, true);
    m.AddString("template", templateName_.CStr());
    m.AddRect("g_content_rect", content);
    m.AddString("wnd_title", Name());
}

// The main window is recognised by its name: closing it asks the application to quit and leaves
// the window as it is. Any other window is hidden and then, unless hideOnClose is set, deleted, so
// a caller must not touch it afterwards.
void XWindowBase::Close() {
    if (std::strcmp(Name(), "MainWindow") == 0) {
        if (XApplication* app = GetApplication(); app && app->PostCode(kXMsgQuitRequest) != kXOk)
            LogPrintf("XWindow: the quit request could not be posted");
        return;
    }
    if (IsShown()) SetVisible(false);
    if (!switches_.hideOnClose) delete this;
}

XView* XWindowBase::FindView(const char* name, bool deep) const {
    return XView::FindView(name, deep);
}

// Expects p in the coordinates of view's parent, converts it at each level and goes down until no
// child lies under the point. The last view reached is the answer.
XView* XWindowBase::DeepestViewAt(XView* view, const XPoint& p) {
    XPoint local = p;
    view->ParentToLocalPoint(local);
    const XPoint scroll = view->ScrollOffset();
    local.x -= scroll.x;
    local.y -= scroll.y;
    XView* child = view->ChildAt(local);
    return child ? DeepestViewAt(child, local) : view;
}

// Null when no child is hit: the window does not name itself as the view under the point.
XView* XWindowBase::ViewAt(const XPoint& p) {
    XView* child = ChildAt(p);
    return child ? DeepestViewAt(child, p) : nullptr;
}

void XWindowBase::SetWindowFrame(const XRect& r, bool, bool) {
    // The base class is named on purpose. SetFrame of this class leads back here, so a plain call
    // would never end.
    XView::SetFrame(r);
}

XRect& XWindowBase::ContentRect(XRect& out, bool) {
    out = Frame();
    return out;
}

// ---- XView overrides ------------------------------------------------------------------------

void XWindowBase::Configure(const XMessage& attrs) {
    // Must come first, because the transparency and alpha settings moved further down are read
    // from the view after this call.
    XView::Configure(attrs);
    const char* text = nullptr;
    if (attrs.FindString("appmenubar", &text) == kXOk && text) appMenuBar_ = text;
    if (attrs.FindString("parentwindow", &text) == kXOk && text) parentWindowName_ = text;
    switches_.ApplyStyleFields(attrs);
    // Full screen wins over the two placements it cannot be combined with, whatever the attributes
    // asked for.
    if (switches_.fullScreen) {
        switches_.mdiChild = false;
        switches_.backmost = false;
    }
    // For such a window see-through painting belongs to the window, not the view. The view flag is
    // cleared and the switch set instead; otherwise Draw would skip a transparent window's
    // background.
    if (TakesWindowStyle()) {
        if (IsTransparent()) {
            SetTransparent(false);
            switches_.transparent = true;
        }
        if (IsAlphaBlended()) {
            SetAlphaBlend(false, AlphaFactor());
            switches_.alphaBlend = true;
        }
    }
}

void XWindowBase::AddChild(XView* child) {
    if (!child || child->Parent()) return;
    LinkChild(child, true);
    // Passing the window's hidden count makes the child start as hidden as the window it joins.
    child->AttachToWindow(this, this, HiddenCount());
}

// Unlinks the child without deleting it, so the caller has it afterwards. A view that is not a
// direct child is ignored.
void XWindowBase::RemoveChild(XView* child) {
    if (!child || child->Parent() != this) return;
    UnlinkChild(child);
    // A failure while detaching is swallowed, so the regions are still marked and the area the
    // child covered is still repainted.
    try {
        child->DetachFromWindow(true, HiddenCount());
    } catch (...) {}
    MarkRegionsDirty(false);
    if (IsShown()) {
        const XRect f = child->Frame();
        IViewContainer::InvalidateRect(f);
    }
}

void XWindowBase::SetFrame(const XRect& r) {
    SetWindowFrame(r, true, true);
}

// Local coordinates start at the window's corner, so with the window at (200, 100) a local left
// and top of (5, 5) become (205, 105). The ScreenToLocal methods subtract the same corner.
void XWindowBase::LocalToScreenRect(XRect& r) {
    XRect w;
    WindowRect(w);
    r.OffsetBy(w.left, w.top);
}

void XWindowBase::LocalToScreenPoint(XPoint& p) {
    XRect w;
    WindowRect(w);
    p.x += w.left;
    p.y += w.top;
}

void XWindowBase::ScreenToLocalPoint(XPoint& p) {
    XRect w;
    WindowRect(w);
    p.x -= w.left;
    p.y -= w.top;
}

void XWindowBase::ScreenToLocalRect(XRect& r) {
    XRect w;
    WindowRect(w);
    r.OffsetBy(-w.left, -w.top);
}

// Window and local coordinates are the same for a window view, so these four conversions pass
// straight on.
void XWindowBase::WindowToScreenRect(XRect& r) {
    LocalToScreenRect(r);
}
void XWindowBase::WindowToScreenPoint(XPoint& p) {
    LocalToScreenPoint(p);
}
void XWindowBase::ScreenToWindowPoint(XPoint& p) {
    ScreenToLocalPoint(p);
}
void XWindowBase::ScreenToWindowRect(XRect& r) {
    ScreenToLocalRect(r);
}

bool XWindowBase::KeyDown(int key, int* modifiers) {
    XView* focus = focusView_;
    // The window can be its own focus view; without this test the call below would recurse without
    // end.
    if (!focus || focus == this) return false;
    return focus->KeyDown(key, modifiers);
}

// The root window keeps the list of focused child windows, most recent first, and XWindow::KeyDown
// offers keys to the front one. The root itself is not entered.
void XWindowBase::SetFocus(bool focus) {
    if (!parentWindow_) return;
    XWindowBase* root = RootWindow();
    if (root == this) return;
    auto& list = root->focusedChildren_;
    if (focus) {
        if (!list.empty() && list.front() == this) return;
        // Taken out before it is put in front, so a window is listed once: focusing B turns A, B
        // into B, A.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.insert(list.begin(), this);
    } else {
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void XWindowBase::SetVisible(bool show) {
    if (IsShown() && show) {
        SetActive(true);
        return;
    }
    // When a parameter governs the window, a request that disagrees with its value is dropped:
    // with value 0, showing does nothing and hiding goes through.
    if (XParam* param = ShowParam()) {
        if ((param->Value() != 0) != show) return;
    }
    XView::SetVisible(show);
    // Asked again because the hidden count may still be above zero after one show, and such a
    // window must not take the focus.
    if (IsShown()) {
        SetFocus(true);
        BringToFront();
        SetActive(true);
    }
}

void XWindowBase::SetActive(bool active) {
    if (active == active_) return;
    active_ = active;
    // Runs on a real change only, after active_ is set. The activation view gets the focus last,
    // and not while it is hidden.
    PropagateActivation(active);
    if (active && activationView_ && !activationView_->IsHidden()) SetFocusView(activationView_);
}

void XWindowBase::IdleUpdate() {
    // A window with a parent window leaves the update to that parent, so the call climbs until it
    // reaches a window without one.
    if (parentWindow_ && parentWindow_ != this) {
        parentWindow_->IdleUpdate();
        return;
    }
    UpdateNow();
}

XGraphicsPort* XWindowBase::CreatePort() {
    return nullptr;
}

void XWindowBase::MessageReceived(XMessage* message) {
    if (message) {
        void* view = nullptr;
        // A "_view" pointer marks a message as coming from a view. Close, hide and show are obeyed
        // only without it, so a view's message cannot close the window by its code alone.
        const bool fromView = message->FindPointer("_view", &view) == kXOk;
        const int32 what = message->What();
        if (!fromView) {
            if (what == kXMsgCloseRequested || what == kXMsgHideWindow) {
                Close();
                // Close may have deleted this window, so nothing of it may be used after the call.
                return;
            }
            if (what == kXMsgShowWindow) {
                SetVisible(true);
                return;
            }
        } else if (what == kXMsgViewCommand) {
            return;
        }
    }
    XHandler::MessageReceived(message);
}

// ---- container: focus, tab order, swipe -----------------------------------------------------

XView* XWindowBase::SetFocusView(XView* view) {
    // Returns the view that had the focus. Null means go back: the most recent entry of the
    // history takes over. After A and then B the history holds A, so null brings A back and
    // empties it; B is not entered.
    XView* old = focusView_;
    if (view == old) return old;
    if (!view) {
        if (!focusHistory_.empty()) {
            view = focusHistory_.front();
            focusHistory_.erase(focusHistory_.begin());
        }
    } else if (old) {
        focusHistory_.insert(focusHistory_.begin(), old);
        if (static_cast<int32>(focusHistory_.size()) > kXFocusHistorySize) focusHistory_.pop_back();
    }
    // Changed before the two notifications, so a view that asks for the focus view from
    // FocusChanged gets the new one.
    focusView_ = view;
    if (view && view->HasTabFocus()) lastTabView_ = view;
    if (old) old->FocusChanged(false);
    if (view) view->FocusChanged(true);
    return old;
}

void XWindowBase::FocusNext(bool backward) {
    if (!lastTabView_ || lastTabView_->IsHidden() || tabOrder_.empty()) return;
    const auto it = std::find(tabOrder_.begin(), tabOrder_.end(), lastTabView_);
    if (it == tabOrder_.end()) return;
    const int32 n = static_cast<int32>(tabOrder_.size());
    const int32 i = static_cast<int32>(it - tabOrder_.begin());
    // Wraps at both ends. With three views, backward from 0 gives (0 + 3 - 1) % 3 = 2 and forward
    // from 2 gives 0. Adding n first keeps the remainder from going negative.
    const int32 next = backward ? (i + n - 1) % n : (i + 1) % n;
    SetFocusView(tabOrder_[next]);
    // Set here as well, because SetFocusView records just the views that have tab focus, and the
    // next step must start from this one.
    lastTabView_ = tabOrder_[next];
}

void XWindowBase::AddTabView(XView* view) {
    if (!view) return;
    if (!lastTabView_) lastTabView_ = view;
    // The order of first adding is the tab order; adding a view again does not move it.
    if (std::find(tabOrder_.begin(), tabOrder_.end(), view) == tabOrder_.end()) tabOrder_.push_back(view);
}

// Clears the window's pointers to a view. Call it while the view is still alive, since losing the
// focus sends it FocusChanged.
void XWindowBase::ForgetView(XView* view) {
    if (!view) return;
    if (captured_ == view) captured_ = nullptr;
    if (touchView_ == view) touchView_ = nullptr;
    // The history is purged before the focus is given up, because SetFocusView(nullptr) takes its
    // next view from there and must not get this one back.
    focusHistory_.erase(std::remove(focusHistory_.begin(), focusHistory_.end(), view), focusHistory_.end());
    if (focusView_ == view) SetFocusView(nullptr);
    if (activationView_ == view) activationView_ = nullptr;
    tabOrder_.erase(std::remove(tabOrder_.begin(), tabOrder_.end(), view), tabOrder_.end());
    if (lastTabView_ == view) lastTabView_ = nullptr;
    swiped_.erase(std::remove(swiped_.begin(), swiped_.end(), view), swiped_.end());
    if (swipeSource_ == view) {
        swipeSource_ = nullptr;
        swipeFirst_ = true;
        swiped_.clear();
    }
}

// The swipe state is kept in the root window, so a swipe can be followed across its child windows.
// A view that is not swipeable counts as none, and a new source starts with an empty list.
void XWindowBase::SetSwipeSource(XView* view) {
    XWindowBase* root = RootWindow();
    if (root != this) {
        root->SetSwipeSource(view);
        return;
    }
    swipeSource_ = view && view->IsSwipeable() ? view : nullptr;
    swipeFirst_ = true;
    swiped_.clear();
}

// ---- container: invalidation and update -----------------------------------------------------

void XWindowBase::ContainerInvalidateRegion(const XRegion& region) {
    if (!IsGuiThread()) return;
    XIncludePending(pending_, region);
}

void XWindowBase::ContainerInvalidateRect(const XRect& r) {
    if (!IsGuiThread()) return;
    // Rectangles collect in the parent window, with their coordinates unchanged, since IdleUpdate
    // also leaves the painting to it.
    if (parentWindow_ && parentWindow_ != this) {
        static_cast<IViewContainer*>(parentWindow_)->InvalidateRect(r);
        return;
    }
    XIncludePending(pending_, r);
}

void XWindowBase::UpdateNow() {
    // A hidden window returns before anything is cleared, so its pending area waits until it is
    // shown.
    if (!IsGuiThread() || !IsShown()) return;
    // Regions come before painting: UpdateRegion draws nothing for a view without a visible
    // region.
    if (regionsDirtyW_) UpdateRegions(true);
    if (pending_ && !pending_->IsEmpty()) {
        XGraphicsPort* target = Port();
        XGraphicsPort* offscreen = OffscreenPort();
        bool pooled = false;
        if (!offscreen) {
            offscreen = AcquireOffscreenPort();
            pooled = offscreen != nullptr;
        }
        if (offscreen && target) {
            offscreen->Begin();
            offscreen->Reset();
            // From here the views draw into the offscreen port, and the finished picture reaches
            // the window in one copy, without half-painted stages showing.
            SetPort(offscreen);
            pending_->Coalesce();
            offscreen->SetClip(nullptr, 0, 0);
            // The pending region is in window coordinates; the views take their own.
            const XPoint origin = WindowOrigin();
            XRegion area(*pending_);
            area.Offset(-origin.x, -origin.y);
            UpdateRegion(area);
            offscreen->Reset();

            XRegion clip(*pending_);
            target->Begin();
            // The copy covers the bounding box, and the clip keeps it to the pending parts, so
            // pixels between them stay as they were.
            target->SetClip(&clip, 0, 0);
            target->SetOrigin(0, 0);
            const XRect b = clip.Bounds();
            target->DrawPort(offscreen, &b, &b, kXRasterSrcCopy);
            target->Reset();
            target->End();
            offscreen->End();
            // The window's own port goes back before a pooled one is released, so no view keeps
            // drawing into a port lent to someone else.
            SetPort(target);
        }
        if (pooled) ReleaseOffscreenPort(offscreen);
    }
    delete pending_;
    pending_ = nullptr;
    regionsDirtyW_ = false;
}

// ---- process-wide ---------------------------------------------------------------------------

void XWindowBase::IdleAll() {
    const uint32 now = XLooper::Now();
    // Unsigned difference: the pass keeps running when the tick count wraps.
    if (gWindowIdleRan && now - gLastWindowIdle <= kXWindowIdleIntervalMs) return;
    gWindowIdleRan = true;
    gLastWindowIdle = now;
    XGuiApp* app = GetGuiApp();
    if (!app) return;
    XPerfMonitor& monitor = WindowIdleMonitor();
    monitor.StartMeasurement();
    // The count is read again at each step, as an update may add or remove windows during the
    // walk.
    for (int32 i = 0; i < app->CountWindows(); ++i) {
        XWindowBase* w = app->WindowAt(i);
        if (w && w->IsShown()) w->IdleUpdate();
    }
    monitor.EndMeasurement();
}

void XWindowBase::ResetIdleTick() {
    gWindowIdleRan = false;
}

// The first match in the application's list wins. A null or empty name finds nothing, so unnamed
// windows cannot be looked up.
XWindowBase* FindWindowByName(const char* name) {
    if (!name || !*name) return nullptr;
    XGuiApp* app = GetGuiApp();
    if (!app) return nullptr;
    for (int32 i = 0; i < app->CountWindows(); ++i) {
        XWindowBase* w = app->WindowAt(i);
        if (w && std::strcmp(w->Name(), name) == 0) return w;
    }
    return nullptr;
}

void InitWindowModule() {
    // Registers the creator under the class name. It answers null while there is no application;
    // running this again just replaces the entry.
    WindowClasses()["XWindow"] = []() -> XWindowBase* {
        XGuiApp* app = GetGuiApp();
        return app ? app->NewWindow(XRect(0, 0, 10, 10), "") : nullptr;
    };
    WindowIdleMonitor().Register("gui_idle_windows");
}

// On failure the three outputs are left untouched, so callers must set them beforehand or test the
// result. Asking for the second screen when there is one gives the first.
bool GetDisplayMode(int& width, int& height, int& bitsPerPixel, bool second) {
    if (!QGuiApplication::instance()) return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return false;
    QScreen* screen = screens.first();
    if (second && screens.size() > 1) screen = screens.at(1);
    const QRect g = screen->geometry();
    width = g.width();
    height = g.height();
    bitsPerPixel = screen->depth();
    return true;
}

void SetDisplayMode(bool, int, int, int) {}

void ToggleFullScreen() {
    SetDisplayMode(true, 1024, 768, 16);
}

// ---- XWindow --------------------------------------------------------------------------------

XWindow::XWindow() : topLevel_(nullptr), host_(nullptr), offscreen_(nullptr) {}

XWindow::~XWindow() {
    // The host deletes the views in it; the widget goes with the host inside it.
    QWidget* top = topLevel_;
    // Both pointers are cleared before the delete, so a call that comes back into this window
    // during it finds no host and no widget.
    topLevel_ = nullptr;
    host_ = nullptr;
    delete top;
    delete offscreen_;
    offscreen_ = nullptr;
}

void XWindow::Build() {
    AttachToApp();
    XRect f = Frame();
    // The name is looked up in the application's list, so the parent window has to be attached
    // before this one is built.
    if (!ParentWindowName().IsEmpty()) SetParentWindow(FindWindowByName(ParentWindowName().CStr()));
    if (switches_.centerOnParent) {
        if (XWindowBase* parent = ParentWindow()) {
            XRect outer;
            // An MDI child is centred on the parent's frame, other windows on the parent's window
            // rectangle. With no parent window the first screen serves.
            if (switches_.mdiChild)
                outer = parent->Frame();
            else
                parent->WindowRect(outer);
            XRect::CenterIn(f, outer);
        } else {
            int w = 0, h = 0, bits = 0;
            if (GetDisplayMode(w, h, bits, false)) XRect::CenterIn(f, XRect(0, 0, w, h));
        }
    }
    if (!topLevel_) {
        topLevel_ = new QWidget(nullptr, Qt::Window);
        // Cut to what the screens can show, as SetWindowFrame below does (and tells).
        topLevel_->setGeometry(
            QRect(QPoint(f.left, f.top), QSize(f.Width(), f.Height()).boundedTo(XBackingSizeLimit())));
        topLevel_->setAttribute(Qt::WA_NoSystemBackground, true);
    }
    if (!host_) host_ = new XQView(topLevel_);
    // A port is at least 1 by 1, so an empty frame still gives something to draw into.
    if (!offscreen_) offscreen_ = XPixmapPort::Create(std::max(f.Width(), 1), std::max(f.Height(), 1));
    host_->SetFrame(XRect(0, 0, f.Width(), f.Height()));
    host_->Open();
    const XColor back = BackColor();
    QPalette pal = topLevel_->palette();
    pal.setColor(QPalette::Window, QColor(back.red, back.green, back.blue));
    topLevel_->setPalette(pal);
    // An empty host shows the window's background colour.
    host_->SetForegroundColor(back);
    // The views added before the host existed move into its tree, keeping their order.
    std::vector<XView*> children;
    // Collected into a list first, because moving a child changes the sibling links this loop
    // follows.
    for (XView* c = LastChild(); c; c = c->PreviousSibling()) children.push_back(c);
    for (XView* c : children) {
        XWindowBase::RemoveChild(c);
        host_->AddView(c);
    }
    SetWindowFrame(f, true, true);
}

XGraphicsPort* XWindow::OffscreenPort() {
    return offscreen_;
}

// Null until Build has made the host; UpdateNow paints through the host in any case.
XGraphicsPort* XWindow::CreatePort() {
    return host_ ? host_->Port() : nullptr;
}

XView* XWindow::FindView(const char* name, bool deep) const {
    return host_ ? host_->FindView(name, deep) : XView::FindView(name, deep);
}

XView* XWindow::ViewAt(const XPoint& p) {
    return host_ ? host_->ViewAt(p) : XWindowBase::ViewAt(p);
}

XRect& XWindow::ContentRect(XRect& out, bool contentCoords) {
    // Before Build there is no native window, and the view's frame stands in for its geometry.
    if (!topLevel_) return XWindowBase::ContentRect(out, contentCoords);
    out = XRect::FromQRect(topLevel_->geometry());
    return out;
}

void XWindow::SetWindowFrame(const XRect& r, bool contentCoords, bool keepOnScreen) {
    if (!topLevel_) {
        XView::SetFrame(r);
        return;
    }
    XRect f = r;
    // A rectangle off the screens is replaced whole by the present geometry, so the window keeps
    // both its place and its size.
    if (keepOnScreen && !IsOnScreen(f)) ContentRect(f, contentCoords);
    const int w = f.Width();
    const int h = f.Height();
    // The port is not resized during a paint, when its contents are in use.
    if (offscreen_ && !IsDrawing()) offscreen_->Resize(std::max(w, 1), std::max(h, 1));
    GrowOffscreenPorts(w, h);
    // The native window is cut to what the screens can show; the host view keeps the frame.
    const QRect native(QPoint(f.left, f.top), XWindowSize(Name(), w, h));
    if (native != topLevel_->geometry()) topLevel_->setGeometry(native);
    if (host_) host_->SetFrame(XRect(0, 0, w, h));
    // Once a native window exists it holds the position, and the view's frame keeps just the size,
    // starting at (0, 0).
    XView::SetFrame(XRect(0, 0, w, h));
    if (IsShown()) {
        Invalidate();
        UpdateNow();
    }
}

void XWindow::AddChild(XView* child) {
    if (host_)
        host_->AddView(child);
    else
        XWindowBase::AddChild(child);
}

void XWindow::RemoveChild(XView* child) {
    // A view placed directly in the host has no parent view, which is how it is told from a child
    // linked to this window before the host existed.
    if (host_ && child && !child->Parent())
        host_->RemoveView(child);
    else
        XWindowBase::RemoveChild(child);
}

bool XWindow::KeyDown(int key, int* modifiers) {
    const auto& children = FocusedChildWindows();
    // The most recently focused child window gets the key first. If it declines, the host's focus
    // view is asked, and without one the key is not taken.
    if (!children.empty() && children.front() != this && children.front()->KeyDown(key, modifiers)) return true;
    if (host_) {
        XView* focus = host_->FocusView();
        return focus ? focus->KeyDown(key, modifiers) : false;
    }
    return XWindowBase::KeyDown(key, modifiers);
}

void XWindow::SetVisible(bool show) {
    XWindowBase::SetVisible(show);
    if (!topLevel_) return;
    if (show) {
        // Painted before the widget appears, so the window does not come up empty and fill in
        // later.
        Invalidate();
        UpdateNow();
        topLevel_->show();
        if (host_) host_->show();
    } else {
        if (host_) host_->hide();
        topLevel_->hide();
    }
}

void XWindow::IdleUpdate() {
    XWindowBase::IdleUpdate();
    // With a parent window the base call updates the parent instead, so this window's own host has
    // to be flushed here.
    if (host_) host_->FlushUpdate();
}

// With a host, what gathered in this window is handed over as one bounding box, and the host does
// the painting. Two small pending areas in opposite corners therefore repaint everything between
// them. Nothing is handed over while the window is hidden.
void XWindow::UpdateNow() {
    if (!host_) {
        XWindowBase::UpdateNow();
        return;
    }
    if (!IsGuiThread() || !IsShown()) return;
    if (pending_) {
        if (!pending_->IsEmpty()) host_->InvalidateRect(pending_->Bounds());
        delete pending_;
        pending_ = nullptr;
    }
    regionsDirtyW_ = false;
    host_->FlushUpdate();
}
