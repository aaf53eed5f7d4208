// XQPopupWindow: the framework's top-level window, a host widget (XQView) that adds the
// window "style" switches of the layout language, window opacity, centring on the parent,
// dragging by the background and keeping its position through the GUI application.
// XQSplashScreen: the start-up picture with one line of text.
//
// Every popup window is in the process's list of top-level windows from its construction
// to its destruction (CountTopLevelWindows, TopLevelWindowAt). GUI thread only.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QSplashScreen>
#include <QString>

#include "core/XRect.h"
#include "models/XWindowSwitches.h"
#include "core/XTypes.h"
#include "qt/views/XQView.h"

class XItemList;
class XMessage;

class XQPopupWindow : public XQView {
    Q_OBJECT

public:
    // flags: the toolkit's window flags; stay-on-top is added to the recorded ones.
    explicit XQPopupWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~XQPopupWindow() override;

    // XQView::Configure, then the style words, "opacity" and the centring on the parent.
    void Configure(const XMessage& attrs) override;
    bool CentreOnParent() const override { return switches_.centerOnParent; }
    bool CenterOnParent() const { return switches_.centerOnParent; }
    // Opens the host, creates the widget again with the recorded flags (not shown), computes
    // the drag rectangle when empty, sets the shown flag and restores a saved position.
    virtual void Show();
    void SetVisible(bool show) override;
    // Hides the window and saves its position through the GUI application.
    virtual void Close();
    // XQView::SetFrame, the drag rectangle again, and the window positions marked changed.
    void SetFrame(const XRect& r) override;
    void SetWindowRect(XRect r) { XQView::SetFrame(r); }

    // 10000006 and 10000044 close, 10000043 shows; the rest to the handler's default.
    void MessageReceived(XMessage* message) override;

    XWindowSwitches& Switches() { return switches_; }
    const XWindowSwitches& Switches() const { return switches_; }
    Qt::WindowFlags RecordedFlags() const { return flags_; }
    const XRect& DragRect() const { return dragRect_; }
    bool IsDragging() const { return dragging_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void ComputeDragRect();
    void MarkPositionsChanged();

    Qt::WindowFlags flags_;
    XWindowSwitches switches_;
    XRect dragRect_;
    XPoint lastGlobal_;
    bool dragging_;
};

// The list of top-level windows (owns nothing).
XItemList& TopLevelWindows();
unsigned CountTopLevelWindows();
// Null when the index is outside 0..count - 1.
XQPopupWindow* TopLevelWindowAt(int index);

class XQSplashScreen : public QSplashScreen {
    Q_OBJECT

public:
    explicit XQSplashScreen(const QPixmap& picture);

    // Stores the text and repaints the splash with it.
    void ShowMessage(const QString& text);

    QString message;
    QRect messageRect;
    QColor messageColor;

protected:
    // The message in Arial 12 in the message colour, centred in the message rectangle.
    void drawContents(QPainter* painter) override;
};

// The splash's default message colour (30, 30, 30).
const QColor& SplashShade();
