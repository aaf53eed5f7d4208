// XPanner and XSurroundPanner: balls bound to parameter pairs, dragging, drawing and icons.
#include "qt/widgets/XPanner.h"
#include "qt/widgets/XSwipe.h"

#include <QPixmap>

#include <algorithm>
#include <cstdlib>

#include "models/XInputState.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "qt/views/XCursors.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XResourceManager.h"

namespace {

// Gives null both for a name without a picture and for a picture that holds no pixels, so callers
// need a single null test before they ask for a width or draw.
QPixmap* Picture(const char* name) {
    QPixmap* p = XResourceManager::Global().ImageByName(name);
    return p && !p->isNull() ? p : nullptr;
}

}  // namespace

XPanner::XPanner() = default;

XPanner::~XPanner() {
    // The parameters are observed, not owned, so they can outlive the view; the registration has
    // to end before this object goes.
    model_.StopObserving(this);
}

void XPanner::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    if (model_.Background(attrs, &Picture, background_)) {
        const XRect f = Frame();
        // The view takes the picture's size and keeps its top left corner: a 200 by 150 picture in
        // a view at (100, 50) gives the frame (100, 50)-(300, 200).
        SetFrame(XRect(f.left, f.top, f.left + background_->width(), f.top + background_->height()));
    }
    // The last argument reduces a ball picture to one size, its longer side, so a 30 by 20 picture
    // counts as 30.
    model_.Configure(attrs, this, &Picture, [](QPixmap* p) { return std::max(p->width(), p->height()); });
}

XParam* XPanner::Param() {
    return model_.SelectedParam();
}

void XPanner::UpdateBallRect(int index) {
    model_.UpdateRect(index, Bounds(true));
}

void XPanner::InvalidateBall(int index, bool drawn) {
    // There is room for two areas, so the count the model returns must not go above 2.
    XRect areas[2];
    const int count = model_.RedrawAreas(index, drawn, Bounds(true), areas);
    for (int i = 0; i < count; ++i) InvalidateRect(areas[i]);
}

void XPanner::Attached() {
    XView::Attached();
    model_.Attached(Bounds(true));
}

bool XPanner::MouseDown(const XPoint& p, int button) {
    // Any button other than 1 opens the context menu and starts no drag.
    if (button != 1) {
        ShowContextMenu();
        return true;
    }
    XTakeShiftSwipe(this, swipeEngaged_);
    // The pointer is hidden even when the press takes no ball; MouseUp shows it again without
    // asking whether a drag took place.
    XCursors::HidePointer();
    // Press gets a callback so that the model can name the balls to repaint without knowing the
    // view. Focus is taken only when it reports true.
    if (model_.Press(p, Bounds(true), IsControlDown(), [this](int i) { InvalidateBall(i, false); })) SetFocus(true);
    return true;
}

bool XPanner::MouseMoved(const XPoint& p, int buttons) {
    // The dragged index is -1 between drags, for which there is no ball, so plain moves go on to
    // the base class.
    if (!BallAt(model_.dragged)) return XView::MouseMoved(p, buttons);
    // While the shift swipe claims the move, the ball stays where it is and its parameters are not
    // written by this view.
    if (!XFollowShiftSwipe(this, swipeEngaged_)) model_.DragTo(p, Bounds(true));
    return true;
}

bool XPanner::MouseUp(const XPoint& p, int button) {
    XCursors::ShowPointer();
    // Ends the drag: from here on MouseMoved finds no ball and passes moves on.
    model_.dragged = -1;
    XReleaseShiftSwipe(this, swipeEngaged_);
    return XView::MouseUp(p, button);
}

void XPanner::ParamChanged(int32 code, XParam* source, int32 userData) {
    // The model decides whether the notification belongs to one of its balls. For a ball it
    // reports, both variants of the redraw areas are invalidated, the one with the drawn flag off
    // first. What it does not take goes to the base class.
    const bool taken = model_.Notified(code, source, userData, Bounds(true), [this](int i) {
        InvalidateBall(i, false);
        InvalidateBall(i, true);
    });
    if (!taken) XView::ParamChanged(code, source, userData);
}

void XPanner::DrawBackground() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const XRect b = Bounds(true);
    FillRectColor(b, BackColor());
    // A background picture is stretched over the whole bounds and replaces the centre cross.
    if (background_) {
        DrawImageRect(background_, XRect(0, 0, background_->width(), background_->height()), b);
        return;
    }
    XColor dark = BackColor();
    dark.AdjustBrightness(-50);
    port->SetForeColor(dark);
    DrawLineXY(b.left, (b.bottom - b.top) / 2, b.right - 1, (b.bottom - b.top) / 2);
    DrawLineXY((b.right - b.left) / 2, b.top, (b.right - b.left) / 2, b.bottom);
}

void XPanner::Draw() {
    // This call is virtual, so a derived panner's additions, such as the speaker icons, end up
    // beneath the crosshair and the balls. It opens and closes its own draw session before the one
    // below starts.
    DrawBackground();
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    ApplyColorsToPort();
    const XRect bounds = Bounds(true);
    XPoint centre;
    if (model_.Crosshair(bounds, centre)) {
        port->SetForeColor(ForeColor());
        DrawLineXY(bounds.left, centre.y, bounds.right, centre.y);
        DrawLineXY(centre.x, bounds.top, centre.x, bounds.bottom);
    }
    model_.ForEachShownBall([this, port](XPannerBall& b) {
        const XRect& r = b.rect;
        if (b.picture) {
            // The picture keeps its own size from the ball's top left corner and is not scaled to
            // the ball's rectangle.
            DrawImage(b.picture, XRect(r.left, r.top, r.left + b.picture->width(), r.top + b.picture->height()));
        } else {
            port->SetForeColor(b.fill);
            port->FillCircleInRect(r, true);
        }
        if (model_.ShowsLabel(r)) {
            port->SetForeColor(b.labelColor);
            DrawTextInRect(QString::fromUtf8(b.name.CStr()), model_.LabelRect(r, FontHeight()), 1);
        }
    });
}

// ---- XSurroundPanner ---------------------------------------------------------------------------

XSurroundPanner::XSurroundPanner() = default;

XSurroundPanner::~XSurroundPanner() {
    // Ends the observation of the mode and bus parameters; the base destructor then does the same
    // for the balls' parameters.
    params_.StopObserving(this);
}

void XSurroundPanner::Configure(const XMessage& attrs) {
    XPanner::Configure(attrs);
    params_.Configure(attrs, this);
    Invalidate();
    // The order fixes the slots DrawBackground reads: 0 and 1 are the dim and lit speaker, 2 and 3
    // the dim and lit subwoofer. A name that gives no picture leaves its slot as it was.
    const char* keys[4] = {"dimspeakericon", "litspeakericon", "dimsubwoofericon", "litsubwoofericon"};
    for (int i = 0; i < 4; ++i) {
        const char* name = nullptr;
        if (attrs.FindString(keys[i], &name) == kXOk)
            if (QPixmap* p = Picture(name)) icons_[i] = p;
    }
}

void XSurroundPanner::SetModeParam(XParam* p) {
    params_.SetMode(this, p);
    Invalidate();
}

void XSurroundPanner::SetBusParam(XParam* p, int index) {
    params_.SetBus(this, p, index);
    Invalidate();
}

void XSurroundPanner::ParamChanged(int32 code, XParam* source, int32 userData) {
    bool redraw = false;
    // The mode and bus parameters are tried first; anything else may belong to a ball and goes to
    // XPanner.
    if (!params_.Take(code, source, redraw)) return XPanner::ParamChanged(code, source, userData);
    if (redraw) Invalidate();
}

void XSurroundPanner::DrawBackground() {
    XPanner::DrawBackground();
    // Both speaker pictures are required before any icon is drawn, while a missing subwoofer
    // picture just skips the icon that needs it.
    if (!icons_[0] || !icons_[1] || !IsShowing()) return;
    const int layout = Layout();
    XDrawSession session(this, false);
    if (!Port()) return;
    const XRect b = Bounds(true);
    const int w = std::abs(b.right - b.left);
    const int h = std::abs(b.bottom - b.top);
    for (const XSurroundSpeaker& icon : XSurroundSpeakers(layout)) {
        QPixmap* dim = icon.sub ? icons_[2] : icons_[0];
        QPixmap* lit = icon.sub ? icons_[3] : icons_[1];
        QPixmap* picture = IsBusLit(icon.bus, layout) ? lit : dim;
        if (!picture) continue;
        // Placement is worked out from the dim picture even when the lit one is drawn, so an icon
        // does not jump when it lights up. With a 20 pixel dim and a 24 pixel lit picture, both
        // start at the same corner and the lit one reaches 4 pixels further.
        const QPixmap* sized = dim ? dim : picture;
        const XRect at = XSpeakerRect(icon.place, w, h, sized->width(), sized->height());
        DrawImage(picture, XRect(b.left + at.left, b.top + at.top, b.left + at.left + picture->width(),
                                 b.top + at.top + picture->height()));
    }
}
