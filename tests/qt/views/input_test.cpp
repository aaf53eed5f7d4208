// Input: presses, moves, releases, double clicks, touches and keys reach the right views
// with the framework's codes; capture, focus, taps, swipes and context menus.
#include "qt/views/XViewInput.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <vector>

#include "QtViewTestSupport.h"
#include "core/XApplication.h"
#include "core/XCommand.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "qt/views/XCursors.h"
#include "qt/views/XQMenu.h"
#include "qt/views/XQView.h"
#include "qt/views/XQtAppGlue.h"
#include "qt/views/XView.h"

namespace {

// Sends hand-made Qt mouse and key events to a shown XQView host and checks what arrives in the
// views placed on it. The Input fixture makes a new host for each test, Send and SendKey deliver
// an event synchronously, and Rec stores what its handlers receive, so a check can follow directly
// on the send. Points are recorded in the receiving view's own coordinates and so differ from the
// sent ones by the view's origin. Some tests call view methods directly instead of going through
// the host.
XQtApplication& App() {
    return th::test::FrameworkApp("input");
}

// One recorded handler call. For a key, p is not a position: x holds the key code and y the
// modifier bits. dbl is filled in for presses and false otherwise.
struct Event {
    char kind;  // 'd' down, 'm' moved, 'u' up, 'k' key, 'g' drag, 'c' cancel
    XPoint p;
    int code;
    bool dbl;
};

// Recording view that a test steers through its public fields. The mouse handlers return true and
// so count as handled; KeyDown stores the key before returning takeKeys, so a refused key is still
// recorded.
class Rec : public XView {
public:
    Rec(const char* name, const XRect& frame, bool enabled = true) : XView(frame), enabled(enabled) { SetName(name); }
    bool IsEnabled() override { return enabled; }
    bool IsSwipeable() const override { return swipeable; }
    XParam* Param() override { return param; }
    int CursorAt(const XPoint&) override { return cursor; }
    bool MouseDown(const XPoint& p, int b) override {
        // The double-click flag must be read inside the handler, because it is false again once
        // the click sequence has been delivered.
        events.push_back({'d', p, b, IsDoubleClickPending()});
        // The pressed view announces itself as the swipe source during the press; the swipe test
        // depends on this.
        if (swipeable && Container()) Container()->SetSwipeSource(this);
        return true;
    }
    bool MouseMoved(const XPoint& p, int b) override {
        events.push_back({'m', p, b, false});
        return true;
    }
    bool MouseUp(const XPoint& p, int b) override {
        events.push_back({'u', p, b, false});
        return true;
    }
    bool KeyDown(int key, int* mods) override {
        events.push_back({'k', XPoint(key, mods ? *mods : 0), key, false});
        return takeKeys;
    }
    std::vector<Event> events;
    bool enabled;
    bool swipeable = false;
    bool takeKeys = true;
    XParam* param = nullptr;
    int cursor = 0;
};

// Returns after the event has been handled. As Qt defines them, button is the one that changed and
// held is the state after the event: a left press passes LeftButton for both, its release has
// NoButton held, and a move has NoButton as button.
void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at,
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, mods);
    QCoreApplication::sendEvent(w, &e);
}

void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods, bool repeat = false) {
    QKeyEvent e(QEvent::KeyPress, key, mods, QString(), repeat);
    QCoreApplication::sendEvent(w, &e);
}

class Input : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        XView::ResetTemplateDefaults();
        host = th::test::ShowHost(300, 200);
    }
    void TearDown() override {
        th::test::DeleteHost(host);
        XCursors::Reset();
    }
    XQView* host = nullptr;
};

// The press at host (20, 15) lands in a, whose origin is (10, 10), and arrives as (10, 5). With
// the capture held, the move at (120, 30) still goes to a, as (110, 20), although that point lies
// over b.
TEST_F(Input, PressMoveReleaseWithCapture) {
    auto* a = new Rec("a", XRect(10, 10, 60, 40));
    auto* b = new Rec("b", XRect(100, 10, 150, 40));
    a->cursor = 7;
    host->AddView(a);
    host->AddView(b);
    Send(host, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(20, 15));
    EXPECT_EQ(host->CapturedView(), a);
    EXPECT_EQ(PressedButton(), 1);
    Send(host, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(120, 30));
    // b asks for cursor 0, so 7 shows that the captured view still decides the cursor.
    EXPECT_EQ(XCursors::CurrentId(), 7);
    Send(host, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(120, 30));
    EXPECT_EQ(host->CapturedView(), nullptr);
    EXPECT_EQ(PressedButton(), 0);
    ASSERT_EQ(a->events.size(), 3u);
    EXPECT_EQ(a->events[0].kind, 'd');
    EXPECT_EQ(a->events[0].p, XPoint(10, 5));
    EXPECT_EQ(a->events[1].kind, 'm');
    EXPECT_EQ(a->events[1].p, XPoint(110, 20));
    EXPECT_EQ(a->events[1].code, 1);
    EXPECT_EQ(a->events[2].kind, 'u');
    // The view under the release gets it too.
    ASSERT_EQ(b->events.size(), 1u);
    EXPECT_EQ(b->events[0].kind, 'u');
    EXPECT_EQ(b->events[0].p, XPoint(20, 20));

    // Moves without a button reach the view under the mouse with -1; a right press is code 2.
    Send(host, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(110, 20));
    EXPECT_EQ(b->events.back().code, -1);
    Send(host, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, QPoint(110, 20));
    EXPECT_EQ(b->events.back().code, 2);
    Send(host, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, QPoint(110, 20));
}

// The label covers host x 30 to 70 and y 15 to 35, so (35, 20) hits it, yet its parent gets the
// press and the capture. The point is then counted from the parent's origin: (35 - 10, 20 - 10) =
// (25, 10).
TEST_F(Input, PressOnAPlainChildGoesToTheWidget) {
    auto* widget = new Rec("button", XRect(10, 10, 110, 60));
    auto* label = new XView(XRect(20, 5, 60, 25));
    widget->AddChild(label);
    host->AddView(widget);
    EXPECT_EQ(host->ViewAt(XPoint(35, 20)), label);
    Send(host, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(35, 20));
    EXPECT_EQ(host->CapturedView(), widget);
    ASSERT_EQ(widget->events.size(), 1u);
    EXPECT_EQ(widget->events[0].p, XPoint(25, 10));
    Send(host, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(35, 20));

    // A left press on a plain child view reaches its parent widget through XView too.
    widget->events.clear();
    EXPECT_TRUE(label->MouseDown(XPoint(1, 2), 1));
    // The label's origin is added on the way up: (1 + 20, 2 + 5) = (21, 7).
    EXPECT_EQ(widget->events[0].p, XPoint(21, 7));
    // Moves with no button are not passed up.
    EXPECT_FALSE(label->MouseMoved(XPoint(1, 2), -1));
    EXPECT_EQ(widget->events.size(), 1u);
    // A view that never had a press is released at (-1, -1).
    Rec fresh("fresh", XRect(0, 0, 10, 10));
    fresh.CancelMouse(XPoint(3, 3));
    ASSERT_EQ(fresh.events.size(), 1u);
    EXPECT_EQ(fresh.events[0].kind, 'u');
    EXPECT_EQ(fresh.events[0].p, XPoint(-1, -1));
}

TEST_F(Input, DoubleClickArrivesAsTwoPresses) {
    auto* v = new Rec("v", XRect(0, 0, 100, 100));
    host->AddView(v);
    // The clicks go through the QWindow, so the window has to be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    // Through the window, as the platform delivers it: press, release, double click, release.
    QTest::mouseDClick(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    std::vector<Event> downs;
    for (const Event& e : v->events)
        if (e.kind == 'd') downs.push_back(e);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_FALSE(downs[0].dbl);
    EXPECT_TRUE(downs[1].dbl);
    EXPECT_FALSE(IsDoubleClickPending());
}

// Letters translate to lower-case codes, and keys such as F13 or Shift to 0xFF. Modifiers travel
// separately: Shift+A still arrives as 97, with 3 in the modifier bits.
TEST_F(Input, KeyCodesAndModifiers) {
    struct Case {
        int qt, code;
    };
    for (const Case& c : {Case{Qt::Key_F1, 15}, Case{Qt::Key_F12, 26}, Case{Qt::Key_Up, 30}, Case{Qt::Key_Delete, 0x7F},
                          Case{Qt::Key_A, 97}, Case{Qt::Key_Z, 122}, Case{Qt::Key_Return, 10}, Case{Qt::Key_Enter, 10},
                          Case{Qt::Key_F13, 0xFF}, Case{Qt::Key_Shift, 0xFF}, Case{Qt::Key_1, '1'},
                          Case{Qt::Key_Escape, 0x1B}, Case{Qt::Key_PageDown, 12}, Case{Qt::Key_CapsLock, 13}})
        EXPECT_EQ(XQView::TranslateKey(c.qt), c.code) << std::hex << c.qt;

    auto* v = new Rec("focus", XRect(0, 0, 50, 50));
    host->AddView(v);
    v->SetFocus(true);
    EXPECT_TRUE(v->HasFocus());
    SendKey(host, Qt::Key_A, Qt::ShiftModifier);
    ASSERT_EQ(v->events.size(), 1u);
    EXPECT_EQ(v->events[0].code, 97);
    EXPECT_EQ(v->events[0].p.y, 3);
    SendKey(host, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, true);
    EXPECT_EQ(v->events.back().p.y, 0x0C | 0x30 | 0x40);

    XParamDesc capsDesc;
    std::snprintf(capsDesc.name, sizeof capsDesc.name, "caps");
    capsDesc.unit = kXUnitOnOff;
    // The host takes the Caps Lock state from the parameter registered under this path. At 1, a
    // key sent without modifiers reports 3, just as Shift does.
    XNumericParam caps(&capsDesc);
    ASSERT_TRUE(caps.Register("keyboard\\caps"));
    caps.SetValue(1, false);
    SendKey(host, Qt::Key_C, Qt::NoModifier);
    EXPECT_EQ(v->events.back().p.y, 3);
    caps.SetValue(0, false);

    // Ctrl+W is swallowed.
    const size_t before = v->events.size();
    SendKey(host, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(v->events.size(), before);
}

class KeyCommand : public XCommand {
public:
    void Execute(XMessage*) override { ++runs; }
    const char* Label() override { return "Key"; }
    bool CanExecute(XMessage*) override { return true; }
    int runs = 0;
};

// The focused view is offered the key first; since it returns false, the key goes on to the
// command bound to ctrl+k. One recorded event and one run show that neither step is repeated.
TEST_F(Input, UnhandledKeysRunShortcutsAndFocusFollowsPresses) {
    KeyCommand command;
    ASSERT_TRUE(command.Register("inputtest_k", "ctrl+k", true));
    auto* v = new Rec("focus", XRect(0, 0, 50, 50));
    v->takeKeys = false;
    host->AddView(v);
    v->SetFocus(true);
    SendKey(host, Qt::Key_K, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i) App().DispatchOnce(false);
    EXPECT_EQ(command.runs, 1);
    EXPECT_EQ(v->events.size(), 1u);

    // Losing focus that the view does not have leaves the focus view and still signals.
    auto* other = new Rec("other", XRect(60, 0, 90, 50));
    host->AddView(other);
    QSignalSpy spy(other, &XView::focusChanged);
    other->SetFocus(false);
    EXPECT_EQ(host->FocusView(), v);
    EXPECT_EQ(spy.count(), 1);
    // A press outside every view clears the focus.
    Send(host, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(200, 150));
    Send(host, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(200, 150));
    EXPECT_EQ(host->FocusView(), nullptr);
}

// A tap that misses is tried again at points in rings around it. From (66, 53) the point 12 pixels
// to the left is (54, 53), inside the view, and the press is reported there: (54 - 50, 53 - 50) =
// (4, 3). From (90, 53), 34 pixels off the edge, nothing is found.
TEST_F(Input, TapsFindSmallViewsInRings) {
    XView parent(XRect(0, 0, 200, 100));
    auto* small = new Rec("small", XRect(50, 50, 56, 56));
    parent.AddChild(small);
    // 10 pixels right of the button's right edge: found in the 12-pixel ring.
    EXPECT_EQ(parent.ClickChildren(XPoint(66, 53)), small);
    EXPECT_EQ(small->LastMouseDown(), XPoint(4, 3));
    EXPECT_EQ(parent.ClickChildren(XPoint(90, 53)), nullptr);
    parent.RemoveChild(small);
    delete small;

    auto* root = new Rec("root", XRect(100, 100, 110, 110));
    host->AddView(root);
    EXPECT_EQ(host->ClickAt(XPoint(98, 103)), root);
    EXPECT_EQ(host->ClickAt(XPoint(20, 20)), nullptr);
}

// The middle button plays the finger: the view sees button 1, the host remembers the touched view
// until the lift, and the pointer is hidden meanwhile and then returned to its old place.
TEST_F(Input, TouchTapsDragsAndLiftsWithTheMiddleButton) {
    auto* v = new Rec("touch", XRect(10, 10, 100, 100));
    host->AddView(v);
    const QPoint start(5, 5);
    QCursor::setPos(start);
    // Read back rather than reusing start, so the final check compares with the position the
    // platform really gave.
    const QPoint before = QCursor::pos();
    Send(host, QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, QPoint(30, 30));
    EXPECT_EQ(host->TouchView(), v);
    EXPECT_TRUE(XCursors::IsHidden());
    ASSERT_FALSE(v->events.empty());
    EXPECT_EQ(v->events[0].kind, 'd');
    EXPECT_EQ(v->events[0].code, 1);
    EXPECT_EQ(v->events[0].p, XPoint(20, 20));
    Send(host, QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, QPoint(40, 35));
    EXPECT_EQ(v->events.back().kind, 'm');
    EXPECT_EQ(v->events.back().p, XPoint(30, 25));
    Send(host, QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, QPoint(40, 35));
    EXPECT_EQ(host->TouchView(), nullptr);
    EXPECT_EQ(v->events.back().kind, 'u');
    EXPECT_EQ(v->events.back().p, XPoint(20, 20));  // the last press point
    EXPECT_FALSE(XCursors::IsHidden());
    EXPECT_EQ(QCursor::pos(), before);
}

struct ApprovalCounter : XHandler {
    void ParamChanged(int32 code, XParam*, int32) override {
        if (code == kXParamChangedApproved) ++approvals;
    }
    int approvals = 0;
};

// Five toggles share one name and lie at x 10-40, 50-80, 90-120, 130-160 and 170-200. The press
// makes the first one the swipe source, and the drag copies its value 1 to the others.
TEST_F(Input, SwipeCopiesTheValueToNamesakesOnce) {
    XParamDesc d;
    std::snprintf(d.name, sizeof d.name, "mute");
    d.unit = kXUnitOnOff;
    std::vector<std::unique_ptr<XNumericParam>> params;
    // Sized once, because the parameters are given pointers to these elements and growing the
    // vector could move them.
    std::vector<ApprovalCounter> counters(5);
    auto* strip = new XView(XRect(0, 0, 300, 100));
    std::vector<Rec*> toggles;
    for (int i = 0; i < 5; ++i) {
        params.push_back(std::make_unique<XNumericParam>(&d));
        params.back()->AddObserver(&counters[i], 0, false);
        auto* t = new Rec("mute", XRect(10 + 40 * i, 20, 40 + 40 * i, 40));
        t->swipeable = true;
        t->param = params.back().get();
        toggles.push_back(t);
        strip->AddChild(t);
    }
    params[0]->SetValue(1, false);
    host->AddView(strip);
    Send(host, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(20, 30));
    ASSERT_EQ(host->SwipeSource(), toggles[0]);
    // Crosses toggles 1 to 4, then returns over 2, 1 and 4; the return visits must not approve the
    // value again.
    for (int x : {60, 100, 140, 180, 100, 60, 180, 200})
        Send(host, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(x, 30));
    Send(host, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(200, 30));
    EXPECT_EQ(host->SwipeSource(), nullptr);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(params[i]->Value(), 1) << i;
        EXPECT_EQ(counters[i].approvals, 1) << i;
    }
    // The counters are declared after the parameters and so are destroyed first; they must stop
    // observing before that.
    for (int i = 0; i < 5; ++i) params[i]->RemoveObserver(&counters[i]);
}

// A right press on a view without a menu climbs to its parent. It returns false while neither has
// one; afterwards the parent's menu opens, and its message names the parent, not the pressed
// child.
TEST_F(Input, RightPressOpensTheNearestContextMenu) {
    auto* parent = new XView(XRect(0, 0, 200, 150));
    auto* child = new XView(XRect(10, 10, 50, 50));
    parent->AddChild(child);
    host->AddView(parent);
    EXPECT_FALSE(child->MouseDown(XPoint(1, 1), 2));
    XQMenu menu(host, "context", false);
    menu.AddCheckItem("Item", false);
    parent->SetContextMenu(&menu);
    EXPECT_TRUE(child->MouseDown(XPoint(1, 1), 2));
    EXPECT_TRUE(menu.isVisible());
    EXPECT_STREQ(parent->ContextMenuMessage().GetString("viewname"), parent->Name());
    EXPECT_EQ(parent->ContextMenuMessage().GetPointer("pview"), parent);
    menu.hide();
    // The menu is a local, while the view stays on the host until TearDown, so the pointer is
    // cleared first.
    parent->SetContextMenu(nullptr);
}

}  // namespace
