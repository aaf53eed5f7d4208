// XQPopupWindow and XQSplashScreen.
#include "qt/views/XQPopupWindow.h"

#include <QFont>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>

#include "core/XItemList.h"
#include "core/XMessage.h"
#include "core/XString.h"
#include "qt/views/XGuiApp.h"

// ---- top-level list ---------------------------------------------------------------------------

XItemList& TopLevelWindows() {
    static XItemList list;
    return list;
}

unsigned CountTopLevelWindows() {
    return static_cast<unsigned>(TopLevelWindows().CountItems());
}

XQPopupWindow* TopLevelWindowAt(int index) {
    XItemList& list = TopLevelWindows();
    if (index < 0 || index >= list.CountItems()) return nullptr;
    return static_cast<XQPopupWindow*>(list.ItemAt(index));
}

// ---- XQPopupWindow ----------------------------------------------------------------------------

XQPopupWindow::XQPopupWindow(QWidget* parent, Qt::WindowFlags flags)
    : XQView(parent), flags_(flags), dragRect_(0, 0, 0, 0), lastGlobal_(0, 0), dragging_(false) {
    if (flags) setWindowFlags(flags);
    (void)TopLevelWindows().AddItem(this);  // a pointer list refuses only past its 2 GB limit
    // The views paint every pixel: no background from the toolkit.
    setAttribute(Qt::WA_NoSystemBackground, true);
    // Added after setWindowFlags, so the widget stays above others only once Show has created it
    // again with flags_.
    flags_ |= Qt::WindowStaysOnTopHint;
}

XQPopupWindow::~XQPopupWindow() {
    (void)TopLevelWindows().RemoveItem(this);  // listed since construction
}

void XQPopupWindow::Configure(const XMessage& attrs) {
    XQView::Configure(attrs);
    // XQView::Configure has already asked CentreOnParent, before these style words were read; the
    // centring is therefore worked out again below.
    switches_.ApplyStyleFields(attrs);
    float opacity = 1.0f;
    if (attrs.FindFloat("opacity", &opacity) == kXOk) setWindowOpacity(opacity);

    QWidget* parent = parentWidget();
    if (!switches_.centerOnParent || !parent) return;
    XRect outer = XRect::FromQRect(parent->geometry());
    const bool selfTop = isWindow();
    const bool parentTop = parent->isWindow();
    if (selfTop && parentTop) {
        // both top-level: the parent's screen rectangle as it is
    } else if (!selfTop) {
        outer.MoveToOrigin();  // a child: centred in the parent's own coordinates
    } else {
        // The parent's geometry is relative to its own parent: a panel at (10, 20) in a window
        // whose contents start at (300, 200) maps to (310, 220), so outer moves by (300, 200).
        const QPoint g = parent->mapToGlobal(QPoint(0, 0));
        outer.OffsetBy(g.x() - outer.left, g.y() - outer.top);
    }
    XRect frame = Frame();
    XRect::CenterIn(frame, outer);
    SetFrame(frame);
}

void XQPopupWindow::Show() {
    Open();
    // Kept across setParent, which can move the widget when it creates the window again.
    const QPoint position = pos();
    Qt::WindowFlags f = flags_;
    if (switches_.frontmost) f |= Qt::WindowStaysOnTopHint;
    // Created again on the same parent with the recorded flags; setParent leaves it hidden.
    setParent(parentWidget(), f);
    move(position);
    if (dragRect_.Width() == 0 || dragRect_.Height() == 0) ComputeDragRect();
    SetShownFlag(true);
    // Comes last, so a saved position wins over the one just put back.
    if (XGuiApp* app = GetGuiApp()) app->RestoreWindowPosition(this);
}

void XQPopupWindow::SetVisible(bool show) {
    if (!show) {
        hide();
        return;
    }
    if (!isWindow()) raise();
    this->show();
}

void XQPopupWindow::Close() {
    // Hides the widget without deleting it, so it stays in the top-level list and can be shown
    // again.
    SetVisible(false);
    if (XGuiApp* app = GetGuiApp()) app->SaveWindowPosition(this);
}

void XQPopupWindow::SetFrame(const XRect& r) {
    XQView::SetFrame(r);
    ComputeDragRect();
    MarkPositionsChanged();
}

void XQPopupWindow::ComputeDragRect() {
    // The top 40 pixels over the full width. It depends on width(), so SetFrame and resizeEvent
    // compute it again.
    dragRect_.Set(0, 0, width(), 40);
}

void XQPopupWindow::MarkPositionsChanged() {
    if (XGuiApp* app = GetGuiApp()) app->SetPrefsChanged(true);
}

void XQPopupWindow::MessageReceived(XMessage* message) {
    if (message) {
        switch (message->What()) {
            case kXMsgCloseRequested:
            // A close request and a hide message both go through Close, so the position is saved
            // for either.
            case kXMsgHideWindow: Close(); return;
            case kXMsgShowWindow: SetVisible(true); return;
            default: break;
        }
    }
    XHandler::MessageReceived(message);
}

void XQPopupWindow::resizeEvent(QResizeEvent* e) {
    XQView::resizeEvent(e);
    ComputeDragRect();
    MarkPositionsChanged();
}

void XQPopupWindow::moveEvent(QMoveEvent* e) {
    XQView::moveEvent(e);
    if (isWindow()) MarkPositionsChanged();
}

void XQPopupWindow::mousePressEvent(QMouseEvent* e) {
    // The views see the press first; a drag starts on a left press they did not accept. In a
    // window 400 wide, (200, 20) lies in the drag strip and (200, 60) does not.
    XQView::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && !e->isAccepted() && switches_.movable) {
        const QPoint p = e->position().toPoint();
        if (dragRect_.Contains(p.x(), p.y())) {
            dragging_ = true;
            const QPoint g = e->globalPosition().toPoint();
            lastGlobal_ = XPoint(g.x(), g.y());
        }
    }
    // Accepted in either case, so Qt does not pass the press on to the parent widget.
    e->accept();
}

void XQPopupWindow::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) {
        XQView::mouseMoveEvent(e);
        return;
    }
    // Screen coordinates are used because local ones shift as the widget moves. From (500, 300) to
    // (507, 296) the delta is (7, -4), and a window at (100, 100) goes to (107, 96).
    const QPoint g = e->globalPosition().toPoint();
    const QPoint delta(g.x() - lastGlobal_.x, g.y() - lastGlobal_.y);
    if (isWindow()) {
        move(pos() + delta);
    } else if (QWidget* parent = parentWidget()) {
        const QPoint topLeft = mapToGlobal(QPoint(0, 0)) + delta;
        move(parent->mapFromGlobal(topLeft));
    }
    // Without this step the next delta would count the distance already moved a second time.
    lastGlobal_ = XPoint(g.x(), g.y());
    e->accept();
}

void XQPopupWindow::mouseReleaseEvent(QMouseEvent* e) {
    // Releasing another button leaves the drag running.
    if (dragging_ && e->button() == Qt::LeftButton) {
        dragging_ = false;
        e->accept();
        return;
    }
    XQView::mouseReleaseEvent(e);
}

// ---- XQSplashScreen ---------------------------------------------------------------------------

const QColor& SplashShade() {
    static const QColor shade(30, 30, 30);
    return shade;
}

XQSplashScreen::XQSplashScreen(const QPixmap& picture)
    : QSplashScreen(picture, Qt::WindowStaysOnTopHint), messageRect(), messageColor(SplashShade()) {}

void XQSplashScreen::ShowMessage(const QString& text) {
    // Stored first, because showMessage repaints and drawContents reads message. The alignment and
    // black passed on have no effect, as drawContents sets its own.
    message = text;
    showMessage(text, Qt::AlignLeft, Qt::black);
}

void XQSplashScreen::drawContents(QPainter* painter) {
    painter->setFont(QFont(QStringLiteral("Arial"), 12));
    painter->setPen(messageColor);
    painter->drawText(messageRect, Qt::AlignCenter, message);
}
