// XQView: the host's input dispatch. Presses, moves and releases go to the captured view or
// the view under the mouse, the middle button acts as a finger (taps, drags, lifts), a
// press on a swipeable control followed by a drag across its namesakes copies its value,
// and keys go to the focus view and then to the application's shortcuts.
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>
#include <cstring>

#include "core/XApplication.h"
#include "models/XInputState.h"
#include "core/XKeyCodes.h"
#include "core/XParam.h"
#include "core/XThreads.h"
#include "qt/views/XCursors.h"
#include "qt/views/XQView.h"
#include "qt/views/XView.h"
#include "qt/views/XViewInput.h"

namespace {

// Pointer position in screen coordinates, stored by TouchPress and put back by TouchRelease. There
// is one for the whole process, so all hosts share it.
QPoint gSavedCursor;

// Unit steps for ClickAt's search around a missed tap. A diagonal moves by the full ring distance
// on both axes, so ring 8 with (1, -1) probes 8 right and 8 up, which makes the rings square.
const XPoint kRingDirections[8] = {XPoint(1, 0),  XPoint(1, -1), XPoint(0, -1), XPoint(-1, -1),
                                   XPoint(-1, 0), XPoint(-1, 1), XPoint(0, 1),  XPoint(1, 1)};
// Ring distances, nearest first, since ClickAt stops at the first view that takes the tap. With
// eight directions each, a tap that nobody takes costs 24 extra probes.
const int kRings[3] = {4, 8, 12};

int ButtonCode(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return 1;
        case Qt::RightButton: return 2;
        case Qt::MiddleButton: return 4;
        default: return 0;
    }
}

// Reduces the held buttons to a single code: left wins over right, and right over middle. With
// left and middle both down the answer is 1, so mouseMoveEvent can't see from this alone that the
// middle button is held. A plain hover gives -1.
int HeldCode(Qt::MouseButtons held) {
    if (held & Qt::LeftButton) return 1;
    if (held & Qt::RightButton) return 2;
    if (held & Qt::MiddleButton) return 4;
    return -1;
}

XPoint EventPoint(const QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    return XPoint(p.x(), p.y());
}

// p (window coordinates) in the view's content (scrolled) or local coordinates.
XPoint InView(const XView* v, const XPoint& p, bool scrolled) {
    XPoint q = p;
    v->WindowToLocalPoint(q, scrolled);
    return q;
}

// The view's frame in window coordinates.
XRect WindowRect(const XView* v) {
    // Frame() is relative to the parent; a root view has no parent, so its frame already is in
    // window coordinates.
    XRect r = v->Frame();
    if (const XView* parent = v->Parent()) parent->LocalToWindowRect(r);
    return r;
}

// Strict comparisons: rectangles that merely share an edge do not overlap, in keeping with
// exclusive right and bottom edges.
bool Overlaps(const XRect& a, const XRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Installs the toolkit's source only when there is none, so one that was set up earlier stays in
// place.
void EnsureInputSource() {
    if (!InputSource()) InstallQtInputSource();
}

// Walks depth first in sibling order. A hidden view shuts out its whole subtree, and the search
// does not go below a match, so a matching view nested in another match is not collected. The name
// must not be null, because strcmp reads it.
void CollectIn(XView* v, XParam* like, const char* name, std::vector<XView*>& out) {
    if (!v || v->IsHidden()) return;
    if (v->IsSwipeable() && v->Param() && ParamsMatch(v->Param(), like) && std::strcmp(v->Name(), name) == 0) {
        out.push_back(v);
        return;
    }
    for (XView* c = v->FirstChild(); c; c = c->NextSibling()) CollectIn(c, like, name, out);
}

}  // namespace

// ---- keys -------------------------------------------------------------------------------------

int XQView::TranslateKey(int k) {
    int code;
    switch (k) {
        case Qt::Key_Space: code = kXKeySpace; break;
        case Qt::Key_Escape: code = kXKeyEscape; break;
        case Qt::Key_Tab: code = kXKeyTab; break;
        case Qt::Key_Backspace: code = kXKeyBackspace; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: code = kXKeyReturn; break;
        case Qt::Key_Insert: code = kXKeyInsert; break;
        case Qt::Key_Delete: code = kXKeyDelete; break;
        case Qt::Key_Home: code = kXKeyHome; break;
        case Qt::Key_End: code = kXKeyEnd; break;
        case Qt::Key_Left: code = kXKeyLeft; break;
        case Qt::Key_Up: code = kXKeyUp; break;
        case Qt::Key_Right: code = kXKeyRight; break;
        case Qt::Key_Down: code = kXKeyDown; break;
        case Qt::Key_PageUp: code = kXKeyPageUp; break;
        case Qt::Key_PageDown: code = kXKeyPageDown; break;
        case Qt::Key_CapsLock: code = 13; break;
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_NumLock:
        case Qt::Key_Menu: code = 0xFF; break;
        default:
            // The function key codes are consecutive on both sides, so F5 becomes kXKeyF1 + 4.
            // Toolkit letter codes are the capitals whatever Shift does, so Key_A (65) becomes 'a'
            // (97) and the case is left to the modifier word.
            if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
                code = kXKeyF1 + (k - Qt::Key_F1);
            else if (k >= Qt::Key_F13 && k <= Qt::Key_F24)
                code = 0xFF;
            else if (k >= Qt::Key_A && k <= Qt::Key_Z)
                code = k + ('a' - 'A');
            else
                code = k;
    }
    // The mask keeps the result within 0 to 255, so HandleKey's cast to uint8 loses nothing.
    return code & 0xFF;
}

int XQView::KeyModifiers(const QKeyEvent* e) {
    int word = 0;
    // Looked up on each key: a remembered pointer would outlive a parameter set that goes away.
    XParam* caps = FindParam("keyboard\\caps");
    const Qt::KeyboardModifiers m = e ? e->modifiers() : Qt::KeyboardModifiers();
    // Caps and Shift are joined by "or", not toggled: Shift pressed while caps is on still gives
    // kXModShift.
    if ((caps && caps->Value() == 1) || (m & Qt::ShiftModifier)) word |= kXModShift;
    if (m & Qt::ControlModifier) word |= kXModControl;
    if (m & Qt::AltModifier) word |= kXModAlt;
    if (e && e->isAutoRepeat()) word |= kXModAutoRepeat;
    return word;
}

// Offers the key to one taker after another and stops at the first that uses it. The modifiers are
// copied before KeyDown gets the pointer, so a view that changes the word does not alter what the
// shortcut lookup sees. A null pointer counts as no modifiers.
bool XQView::HandleKey(int key, int* modifiers) {
    const int mods = modifiers ? *modifiers : 0;
    if ((mods & kXModControl) && (key == 'w' || key == 'W')) return true;
    if (focusView_ && focusView_->KeyDown(key, modifiers)) return true;
    XApplication* app = GetApplication();
    return app && app->RunShortcut(static_cast<uint8>(key), static_cast<uint8>(mods));
}

void XQView::keyPressEvent(QKeyEvent* e) {
    if (IsQuitting()) return;
    EnsureInputSource();
    int mods = KeyModifiers(e);
    const int key = TranslateKey(e->key());
    if (HandleKey(key, &mods))
        e->accept();
    else
        e->ignore();
}

// Releases are never consumed here: the event is ignored, so Qt offers it to the parent widget.
void XQView::keyReleaseEvent(QKeyEvent* e) {
    if (!IsQuitting()) (void)KeyModifiers(e);
    e->ignore();
}

// ---- finding views ----------------------------------------------------------------------------

XView* XQView::TopViewAt(const XPoint& p) const {
    // AddView links at the front, so where root views overlap, the one added later is met first.
    for (XView* v = firstView_; v; v = v->NextSibling())
        if (!v->IsHidden() && v->Frame().Contains(p.x, p.y)) return v;
    return nullptr;
}

XView* XQView::ViewAt(const XPoint& p) const {
    XView* v = TopViewAt(p);
    if (!v) return nullptr;
    // Each step down subtracts the frame origin of the view entered. With a root at (10, 20) and a
    // child at (30, 30), p (50, 60) becomes (40, 40) in the root and (10, 10) in the child.
    // Enabled state is not looked at, so callers must check it themselves.
    XPoint q(p.x - v->Frame().left, p.y - v->Frame().top);
    while (XView* c = v->ChildAt(q)) {
        q = XPoint(q.x - c->Frame().left, q.y - c->Frame().top);
        v = c;
    }
    return v;
}

// Probes with real Click calls, first at p itself and then ring by ring, so it must stop at the
// first taker or one tap could act on several views. For p (100, 100) the first ring tries (104,
// 100), (104, 96), (100, 96) and so on. The last mouse-down point is stored on the root view, not
// on the taker, and only when the tap was taken.
XView* XQView::ClickAt(const XPoint& p) {
    auto tapAt = [this](const XPoint& q) -> XView* {
        XView* v = TopViewAt(q);
        if (!v) return nullptr;
        const XPoint cq(q.x - v->Frame().left, q.y - v->Frame().top);
        XView* taker = v->Click(cq);
        if (taker) v->SetLastMouseDown(cq);
        return taker;
    };
    if (XView* t = tapAt(p)) return t;
    for (int ring : kRings)
        for (const XPoint& d : kRingDirections)
            if (XView* t = tapAt(XPoint(p.x + ring * d.x, p.y + ring * d.y))) return t;
    return nullptr;
}

void XQView::CollectSwipeTargets(XParam* like, const char* name, std::vector<XView*>& out) const {
    for (XView* v = firstView_; v; v = v->NextSibling()) CollectIn(v, like, name ? name : "", out);
}

// ---- presses, releases, moves -----------------------------------------------------------------

bool XQView::ViewPress(const XPoint& p, int button) {
    // A capture left from an earlier press is ended first, even if the new press turns out to hit
    // nothing. The member is cleared before the call, so code run by MouseUp finds no captured
    // view.
    if (capturedView_) {
        XView* old = capturedView_;
        capturedView_ = nullptr;
        old->MouseUp(InView(old, p, true), button);
    }
    const XRect b = Bounds(false);
    if (p.x < b.left || p.y < b.top || p.x >= b.right || p.y >= b.bottom) return false;
    XView* v = ViewAt(p);
    if (!v) {
        // A press beside all views takes the focus away; the false answer then lets
        // mousePressEvent try BackgroundMouseDown.
        if (focusView_) SetFocusView(nullptr);
        return false;
    }
    if (v->IsEnabled()) {
        const XPoint lp = InView(v, p, true);
        v->SetLastMouseDown(lp);
        // The capture is set before MouseDown runs, so a handler that changes or clears it has the
        // last word.
        capturedView_ = v;
        v->MouseDown(lp, button);
    } else if (XView* parent = v->Parent(); parent && parent->IsEnabled()) {
        // A disabled view passes the press to its direct parent, no further up. The point is
        // converted afresh because the parent has its own coordinates.
        const XPoint pp = InView(parent, p, true);
        parent->SetLastMouseDown(pp);
        capturedView_ = parent;
        parent->MouseDown(pp, button);
    } else {
        return false;
    }
    FlushUpdate();
    return true;
}

bool XQView::ViewRelease(const XPoint& p, int button) {
    XView* captured = capturedView_;
    if (captured) captured->MouseUp(InView(captured, p, true), button);
    // Looked up after the captured view's MouseUp, so it reflects any change that handler made to
    // the tree. When the mouse is over another enabled view, that one gets a MouseUp too; the
    // comparison keeps the captured view from getting two.
    XView* under = ViewAt(p);
    if (under && under != captured) {
        if (!under->IsEnabled()) return false;
        under->MouseUp(InView(under, p, true), button);
    }
    capturedView_ = nullptr;
    SetSwipeSource(nullptr);
    FlushUpdate();
    return true;
}

bool XQView::ViewMove(const XPoint& p, int buttons) {
    // The captured view gets moves even when the mouse has left its frame; only without a capture
    // does the view under the mouse count, and then only if enabled.
    XView* target = capturedView_;
    if (!target) {
        target = ViewAt(p);
        if (target && !target->IsEnabled()) return false;
    }
    if (target) {
        const XPoint lp = InView(target, p, true);
        target->MouseMoved(lp, buttons);
        XCursors::Set(target->CursorAt(lp));
    }
    if (swipeSource_) Swipe(p);
    return true;
}

bool XQView::ViewWheel(const XPoint& p, int delta) {
    if (delta == 0) return false;
    XView* v = ViewAt(p);
    if (!v) return false;
    // The answer tells that a view lies under p, not that it used the turn.
    v->MouseWheel(InView(v, p, true), delta);
    return true;
}

// ---- touch (the middle button) ----------------------------------------------------------------

bool XQView::TouchPress(const XPoint& p) {
    // Views can read this through IsTouching() while ClickAt runs; it is cleared again before the
    // background handler is called.
    touching_ = true;
    XCursors::HidePointer();
    if (touchView_) {
        XView* old = touchView_;
        touchView_ = nullptr;
        old->CancelMouse(InView(old, p, true));
    }
    // Must be read before setPos moves the pointer to the finger, or TouchRelease would restore
    // the wrong place.
    gSavedCursor = QCursor::pos();
    XPoint sp = p;
    WindowToScreenPoint(sp);
    QCursor::setPos(sp.x, sp.y);
    XView* taker = ClickAt(p);
    touching_ = false;
    if (!taker) return BackgroundTouchPress(p);
    touchView_ = taker;
    return true;
}

bool XQView::TouchMove(const XPoint& p) {
    XPoint sp = p;
    WindowToScreenPoint(sp);
    QCursor::setPos(sp.x, sp.y);
    // Without a touched view, the drag goes to whatever lies under the finger at each move, so the
    // receiver can change on the way. The point is in local coordinates, unlike the content
    // coordinates that ViewMove passes.
    XView* v = touchView_ ? touchView_ : ViewAt(p);
    if (!v) return BackgroundTouchMove(p);
    v->DragMoved(InView(v, p, false));
    if (swipeSource_) Swipe(p);
    return true;
}

bool XQView::TouchRelease(const XPoint& p) {
    XView* touched = touchView_;
    if (touched) {
        touchView_ = nullptr;
        touched->CancelMouse(InView(touched, p, true));
    }
    // Set only when a view other than the touched one ends the touch. If the finger lifts over the
    // touched view or over no view, BackgroundTouchRelease is called and supplies the answer.
    bool ended = false;
    if (XView* under = ViewAt(p); under && under != touched) {
        under->CancelMouse(InView(under, p, false));
        ended = true;
    }
    SetSwipeSource(nullptr);
    const bool answer = ended ? true : BackgroundTouchRelease(p);
    // The pointer goes back to its place from before the touch ahead of being shown again, so the
    // jump stays out of sight.
    QCursor::setPos(gSavedCursor);
    XCursors::ShowPointer();
    return answer;
}

// ---- swiping ----------------------------------------------------------------------------------

void XQView::Swipe(const XPoint& p) {
    XView* src = swipeSource_;
    if (!src) return;
    QByteArray name = QByteArray(src->Name());
    // A source without a name searches by its label instead. CollectIn still compares this text
    // with the views' names, not with their labels.
    if (name.isEmpty()) name = src->Label().toUtf8();
    if (name.isEmpty()) return;
    XParam* param = src->Param();
    if (!param) return;
    // The value is taken once per swipe, before the pointer has to leave the source, and later
    // moves copy this value even if the source changes meanwhile. The list of views already served
    // starts empty along with it.
    if (swipeFirst_) {
        swipeValue_ = static_cast<float>(param->Value());
        swipeFirst_ = false;
        swiped_.MakeEmpty();
    }
    XView* parent = src->Parent();
    if (!parent) return;
    XRect area = src->ParentRect();
    parent->LocalToWindowRect(area);
    // Nothing is copied while the pointer is still over the source.
    if (area.Contains(p.x, p.y)) return;

    std::vector<XView*> targets;
    CollectSwipeTargets(param, name.constData(), targets);
    const XRect srcWin = WindowRect(src);
    const XRect srcFrame = src->Frame();
    enum { kUndecided, kVertical, kHorizontal } dir = kUndecided;
    XRect band;
    for (XView* t : targets) {
        XParam* tp = t->Param();
        if (!tp) break;
        const XRect tWin = WindowRect(t);
        // The first usable target other than the source fixes the direction for this call:
        // vertical if it lies further off in y than in x, horizontal otherwise, ties included.
        // With the source's top at 100, a target straight below at 140 and p.y at 150, the band
        // covers y from 100 up to but not including 151, so fast drags also reach the controls
        // they jumped over.
        if (dir == kUndecided) {
            if (t == src) continue;
            const bool vertical = std::abs(tWin.top - srcWin.top) > std::abs(tWin.left - srcWin.left);
            if (vertical)
                band = p.y >= srcWin.top ? XRect(0, srcWin.top, 10000, p.y + 1) : XRect(0, p.y, 10000, srcWin.top);
            else
                band = p.x >= srcWin.left ? XRect(srcWin.right + 1, 0, p.x + 1, 10000)
                                          : XRect(p.x, 0, srcWin.left + 1, 10000);
            // The band is inverted when the pointer has not moved past the source along this axis:
            // with right edge 80 and p.x 70 it would run from 81 to 71. The direction then stays
            // open for the next target to decide.
            if (band.left > band.right || band.top > band.bottom) continue;
            dir = vertical ? kVertical : kHorizontal;
        }
        // A view is served once per swipe, so dragging back and forth over it does not set it
        // again.
        if (swiped_.HasItem(t)) continue;
        if (!Overlaps(tWin, band)) continue;
        // Alignment is judged by frames relative to each view's own parent, so controls at the
        // same place in separate, equally laid out parents count as one row or column.
        const XRect f = t->Frame();
        if (dir == kVertical) {
            if (f.left != srcFrame.left || f.right != srcFrame.right) continue;
            if (static_cast<float>(tp->Value()) != swipeValue_) tp->SetValueApproved(swipeValue_, true);
            (void)swiped_.AddItem(t);  // a pointer list refuses only past its 2 GB limit
        } else {
            if (f.top != srcFrame.top || f.bottom != srcFrame.bottom) continue;
            // In a row, a view that already holds the value is not listed, so a later move can
            // still set it if its value has changed by then. A column lists such views at once.
            if (static_cast<float>(tp->Value()) == swipeValue_) continue;
            tp->SetValueApproved(swipeValue_, true);
            (void)swiped_.AddItem(t);
        }
    }
}

// ---- toolkit events ---------------------------------------------------------------------------

void XQView::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
    EnsureInputSource();
    const XPoint p = EventPoint(e);
    const int button = ButtonCode(e->button());
    // Remembered until the release, because mouseMoveEvent uses it to tell a finger drag from a
    // mouse move.
    SetPressedButton(button);
    bool handled = false;
    if (button == 4) {
        handled = TouchPress(p);
    } else {
        if (HasViews()) handled = ViewPress(p, button);
        if (!handled) handled = BackgroundMouseDown(p, button);
        // ViewPress returns without flushing when it answers false, so this shows what the focus
        // change or the background handler invalidated.
        FlushUpdate();
    }
    e->setAccepted(handled);
}

void XQView::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    const XPoint p = EventPoint(e);
    const int button = ButtonCode(e->button());
    bool handled;
    if (button == 4)
        handled = TouchRelease(p);
    else
        handled = HasViews() ? ViewRelease(p, button) : BackgroundMouseUp(p, button);
    e->setAccepted(handled);
    // Cleared only after dispatch, so release handlers can still ask which button was pressed.
    SetPressedButton(0);
    FlushUpdate();
}

void XQView::mouseMoveEvent(QMouseEvent* e) {
    QWidget::mouseMoveEvent(e);
    const XPoint p = EventPoint(e);
    const int buttons = HeldCode(e->buttons());
    bool handled;
    // During a middle-button press, a move with another button held as well, such as left (code
    // 1), is accepted but passed to nobody, so the finger drag does not turn into a mouse move
    // halfway.
    if (PressedButton() == 4)
        handled = buttons == 4 ? TouchMove(p) : true;
    else if (buttons == 4)
        handled = TouchMove(p);
    else
        handled = HasViews() ? ViewMove(p, buttons) : BackgroundMouseMoved(p, buttons);
    e->setAccepted(handled);
    FlushUpdate();
}

// One notch is 120 (the toolkit's eighths of a degree); a sideways wheel counts when there
// is no upright turn.
void XQView::wheelEvent(QWheelEvent* e) {
    EnsureInputSource();
    const QPoint turn = e->angleDelta();
    const int delta = turn.y() != 0 ? turn.y() : turn.x();
    const QPoint at = e->position().toPoint();
    const bool handled = HasViews() && ViewWheel(XPoint(at.x(), at.y()), delta);
    // An unused turn is left unaccepted, so Qt offers it to the parent widget.
    e->setAccepted(handled);
    if (handled) FlushUpdate();
}

// Qt sends this event in place of the second press, so it has to run the whole press path itself.
// The flag is up only during that call, which lets handlers tell it from a single press.
void XQView::mouseDoubleClickEvent(QMouseEvent* e) {
    SetDoubleClickPending(true);
    mousePressEvent(e);
    SetDoubleClickPending(false);
}
