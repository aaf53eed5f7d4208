// XQView: the host widget of a view tree.
#include "qt/views/XQView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>
#include <strings.h>

#include "core/XApplication.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XString.h"
#include "core/XTypedList.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQMenu.h"
#include "qt/views/XRegion.h"
#include "qt/views/XTemplateReader.h"
#include "qt/views/XView.h"

namespace {

// Hosts a tree of XView objects in one Qt widget: the root views form a doubly linked list, and
// invalidated areas are gathered and repainted through a backing pixmap. With views present,
// invalidations go into pending_; FlushUpdate, run from IdleUpdateAll or paintEvent, brings the
// regions up to date, draws the views into an offscreen port and copies the result into
// widgetPort_, from which paintEvent fills the widget. Open joins the looper and makes that port,
// at the latest on the Polish event. The list of live hosts lets the idle pass reach the visible
// ones.
XTypedList<XQView>& LiveHosts() {
    static XTypedList<XQView> hosts;
    return hosts;
}

uint32 gLastIdleTick = 0;
// Needed beside gLastIdleTick because 0 is a possible tick value and cannot mark that no idle pass
// has run.
bool gIdleTicked = false;
// Called with false after the backing pixmap was drawn and with true after it was painted to the
// widget.
XHostDrawnHook gDrawnHook = nullptr;

XColor FromQColor(const QColor& c, uint8 alpha = 255) {
    return XColor(static_cast<uint8>(c.red()), static_cast<uint8>(c.green()), static_cast<uint8>(c.blue()), alpha);
}

bool SameWord(const XString& word, const char* text) {
    XString w(word);
    const char* s = w.CStr();
    while (*s == ' ' || *s == '\t') ++s;
    XString trimmed(s);
    while (trimmed.Length() > 0 && (trimmed.EndsWith(' ') || trimmed.EndsWith('\t')))
        trimmed.SetLength(trimmed.Length() - 1);
    // Case and blanks around the word do not count: " Transparent" matches "transparent".
    return strcasecmp(trimmed.CStr(), text) == 0;
}

}  // namespace

// ---- construction -----------------------------------------------------------------------------

XQView::XQView(QWidget* parent) : QWidget(parent), XHandler("") {
    InitDefaults();
    setMouseTracking(true);
    setFocusPolicy(Qt::WheelFocus);
}

void XQView::InitDefaults() {
    (void)LiveHosts().AddItem(this);  // a pointer list refuses only past its 2 GB limit
    widgetPort_ = nullptr;
    offscreen_ = nullptr;
    hostHiddenDelta_ = 1;
    firstView_ = lastView_ = nullptr;
    capturedView_ = focusView_ = touchView_ = nullptr;
    touching_ = false;
    swipeSource_ = nullptr;
    swipeFirst_ = true;
    swipeValue_ = 0.0f;
    contextMenu_ = nullptr;
    regionsDirty_ = true;
    regionsChanged_ = true;
    pending_ = nullptr;
    backgroundRegion_ = nullptr;
    clipRegion_ = nullptr;
    hostFlag_ = false;
    transparent_ = false;
    shown_ = false;
    font_ = nullptr;
    polished_ = false;
    opened_ = false;
    SetForegroundColor(XView::DefaultForeColor());
    // The views cover the whole widget: the toolkit paints no background of its own.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAutoFillBackground(false);
}

XQView::~XQView() {
    // The windows its templates made first, newest first, each with its own views.
    for (auto it = keptWindows_.rbegin(); it != keptWindows_.rend(); ++it) delete it->data();
    keptWindows_.clear();
    while (firstView_) {
        XView* v = firstView_;
        // RemoveView takes the head out of the list, so the loop meets a new head each time and
        // the view is unlinked before it is deleted.
        RemoveView(v);
        if (firstView_ == v) UnlinkView(v);
        delete v;
    }
    ReleasePort();
    if (XLooper* looper = Looper()) looper->RemoveHandler(this);
    // Deleted after the views, which may still hold this port from SetPortForViews.
    delete widgetPort_;
    widgetPort_ = nullptr;
    (void)LiveHosts().RemoveItem(this);  // listed since construction
    delete pending_;
    delete backgroundRegion_;
    delete clipRegion_;
}

void XQView::KeepWindow(XView* window) {
    // A QPointer reads null once its window is gone, so a window deleted elsewhere, or kept twice,
    // is not deleted again by the destructor.
    if (window) keptWindows_.emplace_back(window);
}

std::vector<XView*> XQView::KeptWindows() const {
    std::vector<XView*> windows;
    for (const QPointer<XView>& w : keptWindows_)
        if (w) windows.push_back(w.data());
    return windows;
}

void XQView::MakeWidgetPort() {
    // Both Open and AddView call this; whichever comes first makes the port, and until then Port
    // answers null.
    if (widgetPort_) return;
    widgetPort_ = XWidgetPort::Create(this);
    widgetPort_->Resize(width(), height());
}

// ---- IViewContainer ---------------------------------------------------------------------------

XGraphicsPort* XQView::Port() {
    return widgetPort_;
}

void XQView::SetDefaultFocusView(XView*) {}

void XQView::ForgetView(XView* view) {
    if (!view) return;
    if (capturedView_ == view) capturedView_ = nullptr;
    if (touchView_ == view) touchView_ = nullptr;
    if (focusView_ == view) SetFocusView(nullptr);
    if (swipeSource_ == view) {
        swipeSource_ = nullptr;
        swipeFirst_ = true;
        swiped_.MakeEmpty();
    }
    // A root view destroyed without RemoveView leaves the list of root views here.
    if (view->rootHost_ == this) {
        const XRect frame = view->Frame();
        UnlinkView(view);
        regionsChanged_ = true;
        if (isVisible() && HasViews()) IViewContainer::InvalidateRect(frame);
    }
}

void XQView::ContainerInvalidateRect(const XRect& r) {
    if (!IsGuiThread()) return;
    if (HasViews()) {
        // With views, the area is only recorded; it reaches the widget at the next FlushUpdate,
        // not through update().
        XIncludePending(pending_, r);
        return;
    }
    const int32 l = std::min(r.left, r.right);
    const int32 t = std::min(r.top, r.bottom);
    // One pixel more each way, to take in the right and bottom edges: left 10 and right 20 give 11
    // columns.
    const QRect area(l, t, r.Width() + 1, r.Height() + 1);
    update(area);
    if (transparent_ && parentWidget()) {
        // The parent shows through a transparent host, so the same area, mapped by way of the
        // screen, must be repainted there as well.
        const QPoint topLeft = parentWidget()->mapFromGlobal(mapToGlobal(area.topLeft()));
        parentWidget()->update(QRect(topLeft, area.size()));
    }
}

void XQView::ContainerInvalidateRegion(const XRegion& region) {
    if (!IsGuiThread()) return;
    if (HasViews()) {
        XIncludePending(pending_, region);
        return;
    }
    ContainerInvalidateRect(region.Bounds());
}

void XQView::WindowToScreenRect(XRect& r) {
    const QPoint p = mapToGlobal(QPoint(r.left, r.top));
    // Moved by the difference, so the size stays: with the host at (200, 100) on the screen, a
    // corner at (10, 20) maps to (210, 120) and the rectangle moves by (200, 100).
    r.OffsetBy(p.x() - r.left, p.y() - r.top);
}

void XQView::WindowToScreenPoint(XPoint& p) {
    const QPoint q = mapToGlobal(QPoint(p.x, p.y));
    p = XPoint(q.x(), q.y());
}

void XQView::ScreenToWindowPoint(XPoint& p) {
    const QPoint q = mapFromGlobal(QPoint(p.x, p.y));
    p = XPoint(q.x(), q.y());
}

void XQView::ScreenToWindowRect(XRect& r) {
    const QPoint p = mapFromGlobal(QPoint(r.left, r.top));
    r.OffsetBy(p.x() - r.left, p.y() - r.top);
}

XView* XQView::SetFocusView(XView* view) {
    if (view == focusView_) return focusView_;
    XView* old = focusView_;
    // Set before the notifications, so a view that asks inside FocusChanged which view has the
    // focus finds the new state; the old view is told first.
    focusView_ = view;
    if (old) old->FocusChanged(false);
    if (view) view->FocusChanged(true);
    return old;
}

void XQView::SetSwipeSource(XView* view) {
    swipeSource_ = view && view->IsSwipeable() ? view : nullptr;
    swipeFirst_ = true;
    swiped_.MakeEmpty();
}

void XQView::AddTabView(XView*) {}
void XQView::FocusNext(bool) {}

// ---- own operations ---------------------------------------------------------------------------

void XQView::Open() {
    if (opened_) return;
    if (!Looper())
        if (XApplication* app = GetApplication()) app->AddHandler(this);
    MakeWidgetPort();
    // Setting the present frame again sizes the new port, cuts a top-level window to the screens
    // and runs a subclass's SetFrame.
    SetFrame(Frame());
    opened_ = true;
}

void XQView::Configure(const XMessage& attrs) {
    XRect frame;
    if (attrs.FindRect("frame", &frame) == kXOk) {
        if (CentreOnParent() && parentWidget()) XRect::CenterIn(frame, XRect::FromQRect(parentWidget()->geometry()));
        SetFrame(frame);
    }
    const char* text = nullptr;
    if (attrs.FindString("name", &text) == kXOk) SetName(text);
    if (attrs.FindString("label", &text) == kXOk) SetLabelTranslated(text, 0);

    uint8 alpha = 255;
    XColor c;
    if (attrs.FindColor("forecolor", &c) == kXOk) {
        SetForegroundColor(c);
        alpha = c.alpha;
    }
    if (attrs.FindColor("backcolor", &c) == kXOk) {
        // The views paint the background; only the opaque paint mode is kept.
        setAttribute(Qt::WA_OpaquePaintEvent, true);
        // The back colour's alpha replaces the fore colour's for both defaults set below: 128 and
        // then 200 gives 200.
        alpha = c.alpha;
    }
    const QPalette pal = palette();
    XView::SetDefaultColors(FromQColor(pal.color(QPalette::WindowText), alpha),
                            FromQColor(pal.color(QPalette::Window), alpha), XView::DefaultTextColor());

    for (int32 i = 0; attrs.FindString("style", &text, i) == kXOk; ++i) {
        XString all(text);
        uint32 cursor = 0;
        // Words are applied in order and the last one wins: "transparent,nonTransparent" ends as
        // not transparent.
        while (cursor < all.Length()) {
            const XString word = all.Tokenize(cursor, ',');
            if (SameWord(word, "nonTransparent"))
                transparent_ = false;
            else if (SameWord(word, "transparent"))
                transparent_ = true;
        }
    }
}

void XQView::ApplyTemplate(const char* name) {
    XTemplateReader reader(name);
    reader.ApplyTemplateToHost(this);
}

void XQView::SetVisible(bool show) {
    if (show)
        this->show();
    else
        hide();
}

XRect XQView::Frame() const {
    return XRect::FromQRect(geometry());
}

namespace {

// Where a view of frame r lies; a view that is a top-level window is cut to what the screens
// can show.
QRect ViewGeometry(const XQView& view, const XRect& r) {
    const QSize size = view.isWindow() ? XWindowSize(view.Name(), r.Width(), r.Height()) : QSize(r.Width(), r.Height());
    return QRect(QPoint(std::min(r.left, r.right), std::min(r.top, r.bottom)), size);
}

}  // namespace

void XQView::SetFrame(const XRect& r) {
    setGeometry(ViewGeometry(*this, r));
    // A window's real size is used because ViewGeometry may have cut it; a child takes the
    // requested size.
    if (widgetPort_) widgetPort_->Resize(isWindow() ? width() : r.Width(), isWindow() ? height() : r.Height());
    updateGeometry();
}

void XQView::MoveTo(const XPoint& p) {
    XRect f = Frame();
    f.OffsetBy(p.x - f.left, p.y - f.top);
    SetFrame(f);
}

XRect XQView::Bounds(bool) const {
    return XRect(0, 0, width(), height());
}

bool XQView::CentreOnParent() const {
    return false;
}

void XQView::DrawBackground(XGraphicsPort* port) {
    if (!port || HasViews()) return;
    port->SetForeColor(ForegroundColor());
    const XRect b = Bounds(false);
    port->FillRect(&b);
}

void XQView::ApplyColorsToPort(XGraphicsPort* port) {
    if (!port) return;
    port->SetFont(font_);
    const QPalette pal = palette();
    port->SetForeColor(FromQColor(pal.color(QPalette::WindowText)));
    port->SetBackColor(FromQColor(pal.color(QPalette::Window)));
}

const char* XQView::TranslationContext() {
    return "MainMenu";
}

void XQView::Relabel() {}

int XQView::MapToParentHost(XPoint& p) {
    if (XQView* parentHost = qobject_cast<XQView*>(parentWidget())) {
        // Adds this host's offset while the parent is a host too. A host at (5, 5) in an outermost
        // host turns (1, 1) into (6, 6), and the walk stops there with the answer in p.
        const XRect f = Frame();
        p.x += f.left;
        p.y += f.top;
        return parentHost->MapToParentHost(p);
    }
    return 0;
}

bool XQView::BackgroundMouseDown(const XPoint& p, int button) {
    if (button == 2) return ShowContextMenu(p);
    return false;
}

bool XQView::BackgroundMouseMoved(const XPoint&, int) {
    return false;
}
bool XQView::BackgroundMouseUp(const XPoint&, int) {
    return false;
}

bool XQView::BackgroundTouchPress(const XPoint& p) {
    // A touch counts as button 1, so in this class it does not open the context menu, which takes
    // button 2.
    return isVisible() ? BackgroundMouseDown(p, 1) : false;
}

bool XQView::BackgroundTouchRelease(const XPoint&) {
    return false;
}
bool XQView::BackgroundTouchMove(const XPoint&) {
    return false;
}

bool XQView::ShowContextMenu(const XPoint& p) {
    if (!contextMenu_) return false;
    XQMenu::PopupForHost(contextMenu_, this, p);
    return true;
}

XGraphicsPort* XQView::AcquirePort() {
    // Kept until ReleasePort, so repeated calls answer the same port. Null is possible when the
    // offscreen ports are taken.
    if (!offscreen_) offscreen_ = AcquireOffscreenPort();
    return offscreen_;
}

void XQView::ReleasePort() {
    if (!offscreen_) return;
    ReleaseOffscreenPort(offscreen_);
    // DrawRegion and BlitToWidget test offscreen_ to learn whether one is in use, so it must not
    // keep a returned port.
    offscreen_ = nullptr;
}

void XQView::InvalidateRect(const XRect& r) {
    // Nothing is recorded for a hidden host, since showing it repaints everything; an empty or
    // inverted rectangle is dropped too.
    if (!IsGuiThread() || !isVisible() || r.left >= r.right || r.top >= r.bottom) return;
    IViewContainer::InvalidateRect(r);
}

void XQView::SetGeometryRect(XRect r, int, int) {
    // Unlike SetFrame this leaves the port alone; resizeEvent sizes it.
    setGeometry(ViewGeometry(*this, r));
    updateGeometry();
}

// ---- views ------------------------------------------------------------------------------------

void XQView::LinkView(XView* view) {
    view->rootHost_ = this;
    view->prevSibling_ = nullptr;
    // New views go in at the head and drawing runs from the tail, so the newest lies on top:
    // adding A, B and C gives the list C, B, A, drawn A first.
    view->nextSibling_ = firstView_;
    if (firstView_)
        firstView_->prevSibling_ = view;
    else
        lastView_ = view;
    firstView_ = view;
}

void XQView::UnlinkView(XView* view) {
    // Only a view of this host's list: its own sibling links take it out.
    if (view->rootHost_ != this) return;
    view->rootHost_ = nullptr;
    if (view->prevSibling_)
        view->prevSibling_->nextSibling_ = view->nextSibling_;
    else
        firstView_ = view->nextSibling_;
    if (view->nextSibling_)
        view->nextSibling_->prevSibling_ = view->prevSibling_;
    else
        lastView_ = view->prevSibling_;
    view->nextSibling_ = view->prevSibling_ = nullptr;
}

void XQView::AddView(XView* view) {
    MakeWidgetPort();
    // A view with a parent already belongs to another view; only root views are linked here.
    if (!view || view->Parent()) return;
    LinkView(view);
    // A hidden host adds 1 to the view's hidden count, which RemoveView takes back.
    view->AttachToWindow(this, nullptr, isHidden() ? 1 : 0);
    view->window_ = this;
    if (view->IsDefaultFocus()) SetDefaultFocusView(view);
    // A view added to a host on screen shows at the next flush.
    regionsChanged_ = true;
    if (isVisible()) IViewContainer::InvalidateRect(view->Frame());
}

void XQView::RemoveView(XView* view) {
    if (!view) return;
    if (capturedView_ == view) capturedView_ = nullptr;
    if (touchView_ == view) touchView_ = nullptr;
    const XRect frame = view->Frame();
    UnlinkView(view);
    // The view is off the list by now, so an exception from the detaching is swallowed and the
    // removal still completes. A hidden count of 0 gives nothing back, even while the host is
    // hidden.
    try {
        // The host's share of the hidden count: 1 while the host is hidden.
        view->DetachFromWindow(true, isHidden() ? std::min(hostHiddenDelta_, std::max(view->HiddenCount(), 0)) : 0);
    } catch (...) {}
    regionsChanged_ = true;
    if (isVisible() && HasViews()) IViewContainer::InvalidateRect(frame);
}

XView* XQView::FindView(const char* name, bool deep) const {
    if (!name) return nullptr;
    const QString qname = QString::fromUtf8(name);
    // The root views are tried before any goes deeper, so a root match wins over a nested one.
    // Labels must match exactly, names may differ in case.
    for (XView* v = firstView_; v; v = v->NextSibling())
        if (v->Label() == qname || strcasecmp(v->Name(), name) == 0) return v;
    if (deep)
        for (XView* v = firstView_; v; v = v->NextSibling())
            if (XView* found = v->FindView(name, true)) return found;
    return nullptr;
}

int32 XQView::CountViews() const {
    int32 n = 0;
    for (XView* v = firstView_; v; v = v->NextSibling()) ++n;
    return n;
}

void XQView::SetPortForViews(XGraphicsPort* port) {
    // The views keep the pointer, so FlushUpdate must point them back at Port() once it returns a
    // borrowed port.
    for (XView* v = firstView_; v; v = v->NextSibling()) v->SetPort(port);
}

void XQView::SetLabelTranslated(const char* text, int arg) {
    QString t = QCoreApplication::translate(TranslationContext(), text ? text : "");
    // "Page %1" with arg 3 becomes "Page 3"; a text without the mark ignores arg.
    if (t.contains(QLatin1String("%1"))) t.replace(QLatin1String("%1"), QString::number(arg));
    label_ = t;
    Relabel();
}

XColor XQView::ForegroundColor() const {
    return FromQColor(palette().color(QPalette::WindowText));
}

void XQView::SetForegroundColor(const XColor& c) {
    QPalette pal = palette();
    // The colour is stored without its alpha, which is why Configure carries alpha separately.
    pal.setColor(QPalette::WindowText, QColor(c.red, c.green, c.blue));
    setPalette(pal);
}

// ---- regions, flushing, painting --------------------------------------------------------------

void XQView::UpdateRegions(bool force) {
    if (!isVisible()) return;
    if (force) regionsDirty_ = true;
    if (regionsDirty_) {
        delete clipRegion_;
        delete backgroundRegion_;
        clipRegion_ = new XRegion(Bounds(false));
        for (XView* v = firstView_; v; v = v->NextSibling()) {
            if (!v->IsWindow() || v->IsHidden()) continue;
            v->UpdateRegions(true);
            if (!v->VisibleRegion() || !v->ClipRegion()) continue;
            XRegion cut;
            // An opaque window view removes its visible region from the host's. A transparent or
            // blended one removes just the part of its clip region that is outside its visible
            // region, so the host still draws beneath the rest.
            if (v->IsTransparent() || v->IsAlphaBlended()) {
                cut = *v->ClipRegion();
                cut.Exclude(*v->VisibleRegion());
            } else {
                cut = *v->VisibleRegion();
            }
            if (cut.IsEmpty()) continue;
            const XRect f = v->Frame();
            // The view's regions start at its own corner; with a frame at (30, 40), point (0, 0)
            // becomes (30, 40) in the host.
            cut.Offset(f.left, f.top);
            clipRegion_->Exclude(cut);
        }
        clipRegion_->Coalesce();
        // What is left after the opaque views' frames are taken out is where DrawRegion still has
        // to paint background.
        backgroundRegion_ = new XRegion(*clipRegion_);
        bool cut = false;
        for (XView* v = lastView_; v; v = v->PreviousSibling()) {
            if (v->IsWindow() || v->IsHidden() || v->IsTransparent() || v->IsAlphaBlended()) continue;
            backgroundRegion_->ExcludeRect(v->Frame());
            cut = true;
        }
        if (cut) backgroundRegion_->Coalesce();
        regionsDirty_ = false;
    }
    for (XView* v = lastView_; v; v = v->PreviousSibling())
        if (!v->IsWindow()) v->UpdateRegions(force);
}

void XQView::FlushUpdate() {
    if (!HasViews() || !IsGuiThread() || !isVisible()) return;
    // A change of regions forces a rebuild even with nothing pending; with neither there is no
    // work.
    if (regionsChanged_)
        UpdateRegions(true);
    else if (!pending_)
        return;
    if (pending_ && !pending_->IsEmpty()) {
        pending_->Coalesce();
        const XRect b = Bounds(false);
        if (XGraphicsPort* port = AcquirePort()) {
            port->Begin();
            port->Reset();
            SetPortForViews(port);
            port->SetClip(nullptr, b.left, b.top);
            DrawRegion(*pending_);
            port->Reset();
            XRegion copy(*pending_);
            copy.Offset(b.left, b.top);
            // Must come before ReleasePort: the copy reads offscreen_.
            BlitToWidget(copy);
            port->End();
            ReleasePort();
            SetPortForViews(Port());
        } else if (XGraphicsPort* direct = Port()) {
            // Every offscreen port is taken: the views draw straight into the backing
            // pixmap, each clipped to its share of the pending region.
            direct->Begin();
            direct->Reset();
            SetPortForViews(direct);
            DrawRegion(*pending_);
            direct->Reset();
            direct->End();
        } else {
            return;  // no port to draw with yet: the region stays pending
        }
        if (gDrawnHook) gDrawnHook(this, pending_->ToQRegion(), false);
    }
    // Reached after drawing, or when there was nothing to draw; the early return above keeps
    // pending_ and regionsChanged_, so the next flush tries again.
    delete pending_;
    pending_ = nullptr;
    regionsChanged_ = false;
}

void XQView::DrawRegion(XRegion& area) {
    if (!isVisible() || !area.IntersectsRect(Bounds(false))) return;
    if (backgroundRegion_ && !backgroundRegion_->IsEmpty() && backgroundRegion_->Intersects(area))
        DrawBackground(offscreen_ ? offscreen_ : Port());
    for (XView* v = lastView_; v; v = v->PreviousSibling()) {
        if (v->IsHidden()) continue;
        const XRect f = v->Frame();
        // Views take the area in their own coordinates: a corner at (50, 60) is (30, 50) for a
        // view at (20, 10). It is moved back for the next sibling.
        area.Offset(-f.left, -f.top);
        v->UpdateRegion(area);
        area.Offset(f.left, f.top);
    }
}

void XQView::BlitToWidget(const XRegion& area) {
    if (!offscreen_ || !widgetPort_) return;
    XRegion clip(area);
    widgetPort_->Begin();
    widgetPort_->SetClip(&clip, 0, 0);
    widgetPort_->SetOrigin(0, 0);
    const XRect b = clip.Bounds();
    widgetPort_->DrawPort(offscreen_, &b, &b, kXRasterSrcCopy);
    widgetPort_->Reset();
    widgetPort_->End();
}

void XQView::setVisible(bool visible) {
    if (visible) {
        if (isHidden())
            for (XView* v = firstView_; v; v = v->NextSibling()) v->SetVisible(true);
        regionsDirty_ = true;
        regionsChanged_ = true;
        for (XView* v = firstView_; v; v = v->NextSibling()) v->MarkRegionsDirty(true);
        QWidget::setVisible(true);
        return;
    }
    // Read before the widget is hidden, as isHidden is true afterwards. The views are told only on
    // a real change, so a second hide does not count twice in their hidden counts.
    const bool wasHidden = isHidden();
    QWidget::setVisible(false);
    if (!wasHidden)
        for (XView* v = firstView_; v; v = v->NextSibling()) v->SetVisible(false);
}

bool XQView::event(QEvent* e) {
    if (e->type() == QEvent::Polish) {
        polished_ = true;
        // Qt sends Polish before the first show, so a host nobody opened opens here.
        if (!opened_) Open();
    } else if (e->type() == QEvent::Show) {
        // Shown on its own or with its parent widget: everything is repainted.
        regionsDirty_ = true;
        regionsChanged_ = true;
        for (XView* v = firstView_; v; v = v->NextSibling()) v->MarkRegionsDirty(true);
        // Qt can hold back resize events while a widget is hidden, so the port is brought to the
        // current size here.
        if (widgetPort_) widgetPort_->Resize(width(), height());
        IViewContainer::InvalidateRect(Bounds(false));
    }
    return QWidget::event(e);
}

void XQView::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    painter.setClipRegion(e->region());
    if (HasViews()) {
        // What is still pending is drawn into the backing pixmap first.
        if (pending_ || regionsChanged_) FlushUpdate();
        if (widgetPort_) widgetPort_->PaintTo(painter, e->region());
        if (gDrawnHook) gDrawnHook(this, e->region(), true);
        return;
    }
    XGraphicsPort* port = AcquirePort();
    const QRect r = e->rect();
    // Without views the background is drawn offscreen and only the damaged rectangle is copied;
    // with no port the widget is filled directly.
    if (port && port->Pixmap()) {
        port->Begin();
        DrawBackground(port);
        port->End();
        painter.drawPixmap(r, *port->Pixmap(), r);
    } else {
        painter.fillRect(r, palette().color(QPalette::WindowText));
    }
    ReleasePort();
}

void XQView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (widgetPort_) widgetPort_->Resize(width(), height());
    const QSize old = e->oldSize();
    // An invalid old size means there was no earlier size to compare with, so the views keep their
    // frames.
    if (!old.isValid() || (old.width() == 101 && old.height() == 31)) return;
    const XPoint delta(e->size().width() - old.width(), e->size().height() - old.height());
    if (delta.x == 0 && delta.y == 0) return;
    for (XView* v = lastView_; v; v = v->PreviousSibling()) v->ApplyResizeMask(delta);
    // The backing pixmap has new areas and the views moved: repaint everything.
    regionsChanged_ = true;
    if (isVisible()) IViewContainer::InvalidateRect(Bounds(false));
}

// ---- handler ----------------------------------------------------------------------------------

void XQView::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgCloseRequested) {
        hide();
        return;
    }
    XHandler::MessageReceived(message);
}

void XQView::ParamChanged(int32, XParam*, int32) {}

// ---- process-wide -----------------------------------------------------------------------------

void XQView::IdleUpdateAll() {
    const uint32 now = XLooper::Now();
    // Unsigned subtraction stays right when the tick wraps: from 0xFFFFFFF0 to 0x10 is 32. A pass
    // that comes after exactly the interval is still skipped.
    if (gIdleTicked && now - gLastIdleTick <= kXHostIdleIntervalMs) return;
    gIdleTicked = true;
    gLastIdleTick = now;
    LiveHosts().ForEach([](XQView* host) {
        if (host->isVisible()) host->FlushUpdate();
    });
}

int32 XQView::LiveHostCount() {
    return LiveHosts().CountItems();
}

void XQView::ResetIdleTick() {
    // Makes the next IdleUpdateAll run whatever time has passed.
    gIdleTicked = false;
}

void XQView::SetDrawnHook(XHostDrawnHook hook) {
    gDrawnHook = hook;
}
