// Popup windows, the splash screen and window views: style words, opacity, dragging by the
// background, the top-level list, the splash message (pixels), and the window views' close
// rules, focus history, idle pass spacing (also across the tick count's wrap), invalidation
// from other threads and drawing (pixels).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <atomic>
#include <chrono>
#include <thread>

#include "FakeClock.h"
#include "GuiAppTestSupport.h"
#include "ParamTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XItemList.h"
#include "core/XMessage.h"
#include "qt/views/XQPopupWindow.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQView.h"
#include "qt/views/XRegion.h"
#include "qt/views/XView.h"
#include "qt/views/XWindow.h"

using th::test::GuiApp;
using th::test::SendMouse;

namespace {

// A view that takes left presses.
class PressView : public XView {
public:
    bool IsEnabled() override { return true; }
    // Returning true claims the press. The dragging test relies on it: a press on this view must
    // not start a drag, although it falls in the strip that otherwise does.
    bool MouseDown(const XPoint&, int button) override { return button == 1; }
};

// Adds one "style" value for each string under the same field name, so a test can spread words
// over several values as well as put several into one.
XMessage StyleMessage(std::initializer_list<const char*> styles) {
    XMessage m;
    for (const char* s : styles) m.AddString("style", s);
    return m;
}

// A window view whose idle updates are counted.
class CountingWindow : public XWindowBase {
public:
    // Replaces the base's idle work with a count, so idles rises by one for each pass that reaches
    // this window.
    void IdleUpdate() override { ++idles; }
    int idles = 0;
};

// Records the what codes it receives.
class RecordingHandler : public XHandler {
public:
    RecordingHandler() : XHandler("recorder") {}
    // Keeps only the code and not the message, so the list can still be read after the message is
    // gone.
    void MessageReceived(XMessage* m) override { codes.push_back(m->What()); }
    std::vector<int32> codes;
};

}  // namespace

// ---- popup windows --------------------------------------------------------------------------

TEST(PopupWindow, StyleWordsFromEveryFieldCaseIgnoredNothingTrimmed) {
    GuiApp();
    XQPopupWindow w;
    w.Configure(StyleMessage({"CanMove,nosize", "frontmost, savewindowpos,hideonclose,bogus"}));
    EXPECT_TRUE(w.Switches().movable);
    EXPECT_FALSE(w.Switches().sizable);
    EXPECT_TRUE(w.Switches().frontmost);
    EXPECT_FALSE(w.Switches().saveWindowPos) << "a word with a leading space is not a word of the table";
    EXPECT_TRUE(w.Switches().hideOnClose);

    // One table serves all the cases and the words add up in it, so each case checks only the
    // field its own word sets.
    XWindowSwitches table;
    struct Case {
        const char* word;
        // A pointer to member lets one loop check a different switch for each word. The expected
        // value is needed because the "no" words clear a switch and the others set one.
        bool XWindowSwitches::*field;
        bool value;
    } cases[] = {
        {"noclose", &XWindowSwitches::closable, false},
        {"NOZOOM", &XWindowSwitches::zoomable, false},
        {"toolbar", &XWindowSwitches::toolbar, true},
        {"nohsize", &XWindowSwitches::hSizable, false},
        {"novsize", &XWindowSwitches::vSizable, false},
        {"notitle", &XWindowSwitches::titled, false},
        {"noframe", &XWindowSwitches::framed, false},
        {"backmost", &XWindowSwitches::backmost, true},
        {"fullscreen", &XWindowSwitches::fullScreen, true},
        {"centeronparent", &XWindowSwitches::centerOnParent, true},
        {"dualmonitor", &XWindowSwitches::dualMonitor, true},
        {"modal", &XWindowSwitches::modal, true},
        {"dragdrop", &XWindowSwitches::acceptsDrops, true},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(table.ApplyWord(c.word)) << c.word;
        EXPECT_EQ(table.*c.field, c.value) << c.word;
    }
    // ApplyWord reports an unknown word with false. A leading blank makes the word unknown, unlike
    // in the style attribute of a view, where blanks after a comma do not matter.
    EXPECT_FALSE(table.ApplyWord(" canmove"));
}

TEST(PopupWindow, OpacityIsLimitedAndStaysOnTopAfterShow) {
    GuiApp();
    XQPopupWindow w;
    XMessage m;
    m.AddFloat("opacity", 1.5f);
    w.Configure(m);
    // 1.5 is limited to the full opacity of 1.0.
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
    XMessage half;
    half.AddFloat("opacity", 0.5f);
    w.Configure(half);
    // Compared with a tolerance, because Qt may keep the opacity in coarser steps than a double
    // and 0.5 need not come back exactly.
    EXPECT_NEAR(w.windowOpacity(), 0.5, 0.01);

    w.SetFrame(XRect(10, 10, 210, 110));
    w.Show();
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint) << "no frontmost word, still on top";
    EXPECT_TRUE(w.IsShownFlag());
    EXPECT_FALSE(w.isVisible()) << "Show prepares the window; SetVisible shows it";
    w.SetVisible(true);
    EXPECT_TRUE(w.isVisible());
}

TEST(PopupWindow, TopLevelListFollowsLifetimeAndRejectsBadIndexes) {
    GuiApp();
    // Windows from elsewhere in the process may still be listed, so the counts and indexes are
    // taken relative to this number.
    const unsigned before = CountTopLevelWindows();
    {
        XQPopupWindow a;
        XQPopupWindow b;
        EXPECT_EQ(CountTopLevelWindows(), before + 2);
        // New windows go to the end of the list: a is at before and b at before + 1.
        EXPECT_EQ(TopLevelWindowAt(static_cast<int>(before + 1)), &b);
        EXPECT_EQ(TopLevelWindowAt(-1), nullptr);
        // The count itself is the first index past the end.
        EXPECT_EQ(TopLevelWindowAt(static_cast<int>(CountTopLevelWindows())), nullptr);
    }
    EXPECT_EQ(CountTopLevelWindows(), before);
}

TEST(PopupWindow, DragsOnlyFromTheTopFortyPixelsWhenNoViewTakesThePress) {
    GuiApp();
    XQPopupWindow w;
    w.Configure(StyleMessage({"canmove"}));
    w.SetFrame(XRect(100, 100, 400, 300));
    w.Show();
    w.SetVisible(true);
    auto* taker = new PressView();
    // Covers the middle of the draggable strip, so the press at 250,20 falls on a view that takes
    // it, while those at x = 10 reach the bare background.
    taker->SetFrame(XRect(200, 0, 300, 40));
    w.AddView(taker);

    struct Case {
        QPoint press;
        bool drags;
    } cases[] = {{{10, 0}, true}, {{10, 40}, true}, {{10, 41}, false}, {{250, 20}, false}};
    for (const Case& c : cases) {
        // Read again for each case, because a drag that worked has left the window somewhere else.
        const QPoint start = w.pos();
        // The global point has nothing to do with the local press. The window must move by the
        // difference of two global positions, here 15,-7, whatever the local point is.
        const QPoint g0(1000, 1000);
        SendMouse(&w, QEvent::MouseButtonPress, c.press, g0, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(w.IsDragging(), c.drags) << c.press.x() << "," << c.press.y();
        SendMouse(&w, QEvent::MouseMove, c.press, g0 + QPoint(15, -7), Qt::NoButton, Qt::LeftButton);
        SendMouse(&w, QEvent::MouseButtonRelease, c.press, g0 + QPoint(15, -7), Qt::LeftButton, Qt::NoButton);
        EXPECT_FALSE(w.IsDragging());
        EXPECT_EQ(w.pos(), c.drags ? start + QPoint(15, -7) : start) << c.press.x() << "," << c.press.y();
    }

    // Without "canmove" nothing drags.
    w.Switches().movable = false;
    SendMouse(&w, QEvent::MouseButtonPress, QPoint(5, 5), QPoint(0, 0), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(w.IsDragging());
    SendMouse(&w, QEvent::MouseButtonRelease, QPoint(5, 5), QPoint(0, 0), Qt::LeftButton, Qt::NoButton);
}

TEST(PopupWindow, CloseMessageHidesAndShowMessageShows) {
    GuiApp();
    XQPopupWindow w;
    w.SetFrame(XRect(0, 0, 50, 50));
    w.SetVisible(true);
    XMessage hide(kXMsgHideWindow);
    w.MessageReceived(&hide);
    EXPECT_FALSE(w.isVisible());
    XMessage show(kXMsgShowWindow);
    w.MessageReceived(&show);
    EXPECT_TRUE(w.isVisible());
    // A close request only hides this window. It must not delete it either, as the window lives on
    // the stack.
    XMessage hideHost(kXMsgCloseRequested);
    w.MessageReceived(&hideHost);
    EXPECT_FALSE(w.isVisible());
}

TEST(PopupWindow, CentresOnItsParent) {
    GuiApp();
    QWidget parent;
    parent.setGeometry(0, 0, 400, 300);
    // The Qt parent owns the child and deletes it at the end of the test.
    auto* child = new XQPopupWindow(&parent);
    // The size has to be known before centring, which changes only the position: (400 - 100) / 2 =
    // 150 and (300 - 50) / 2 = 125.
    child->SetFrame(XRect(0, 0, 100, 50));
    child->Configure(StyleMessage({"centeronparent"}));
    EXPECT_TRUE(child->CenterOnParent());
    EXPECT_EQ(child->Frame(), XRect(150, 125, 250, 175));
}

TEST(SplashScreen, DrawsTheMessageInItsColourInsideItsRectangle) {
    GuiApp();
    QPixmap picture(400, 200);
    // The picture is a single colour that differs from the message colour, so a matching pixel can
    // only come from the text.
    picture.fill(Qt::black);
    XQSplashScreen splash(picture);
    EXPECT_EQ(splash.messageColor, QColor(30, 30, 30));
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    // The default of 30,30,30 would hardly show on black; this colour is also one the count below
    // can look for exactly.
    splash.messageColor = QColor(230, 230, 250);
    splash.messageRect = QRect(10, 155, 370, 20);
    splash.ShowMessage(QStringLiteral("Version: v1.01"));
    EXPECT_EQ(splash.message, QStringLiteral("Version: v1.01"));

    const QImage image = splash.grab().toImage();
    // Only exact matches count. Smoothed edges of letters mix with the black and are left out, so
    // the check asks for more than 20 pixels and not for a precise number.
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(230, 230, 250))
                (splash.messageRect.contains(x, y) ? inside : outside)++;
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

// ---- window views ---------------------------------------------------------------------------

TEST(WindowView, MainWindowQuitsInsteadOfClosing) {
    XGuiApp& app = GuiApp();
    auto* main = new XWindow();
    main->SetName("MainWindow");
    main->Build();
    main->SetVisible(true);
    // The quit request is handed to a recorder instead of the application's queue.
    RecordingHandler recorder;
    app.RegisterHandlerForCode(kXMsgQuitRequest, &recorder);
    main->Close();
    // The recorder is a local object, so its registration has to end before it does. Left in
    // place, a later quit request would go to a destroyed handler.
    app.RegisterHandlerForCode(kXMsgQuitRequest, nullptr);
    EXPECT_EQ(recorder.codes, std::vector<int32>{kXMsgQuitRequest});
    EXPECT_TRUE(app.HasWindow(main)) << "the main window stays";
    EXPECT_TRUE(main->IsShown());
    // The close was refused, so the window still belongs to the test. Its destructor takes it off
    // the application's list.
    delete main;
    EXPECT_FALSE(app.HasWindow(main));

    // The rule compares the name exactly: "mainwindow" closes and goes.
    auto* lower = new XWindow();
    lower->SetName("mainwindow");
    lower->Build();
    lower->SetVisible(true);
    // Here Close() destroys the window, so the test must not delete it. The check after it uses
    // the old address only to look it up in the list.
    lower->Close();
    EXPECT_FALSE(app.HasWindow(lower));
}

TEST(WindowView, HideOnCloseSurvivesAndFullScreenClearsBackmost) {
    XGuiApp& app = GuiApp();
    auto* w = new XWindow();
    // All three words stand in one value, with "backmost" before "fullscreen". The full-screen
    // word clears the switch and the other two are kept.
    w->Configure(StyleMessage({"hideonclose,backmost,fullscreen"}));
    EXPECT_FALSE(w->Switches().backmost);
    EXPECT_TRUE(w->Switches().hideOnClose);
    w->Build();
    w->SetVisible(true);
    w->Close();
    ASSERT_TRUE(app.HasWindow(w));
    // Both levels have to agree: the window view's own flag and the Qt widget that carries it on
    // screen.
    EXPECT_FALSE(w->IsShown());
    EXPECT_FALSE(w->TopLevel()->isVisible());
    // Hiding on close leaves the window alive, so it still has to be deleted here.
    delete w;
}

TEST(WindowView, FindWindowByNameIsExact) {
    GuiApp();
    EXPECT_EQ(FindWindowByName(""), nullptr);
    EXPECT_EQ(FindWindowByName(nullptr), nullptr);
    XWindow w;
    w.SetName("Tools");
    w.Build();
    EXPECT_EQ(FindWindowByName("Tools"), &w);
    EXPECT_EQ(FindWindowByName("tools"), nullptr);
}

TEST(WindowView, FocusHistoryKeepsFiftyViewsAndForgetsDeletedOnes) {
    GuiApp();
    CountingWindow w;
    std::vector<XView*> views;
    for (int i = 0; i < 52; ++i) {
        auto* v = new XView();
        w.AddChild(v);
        views.push_back(v);
        // Moving the focus pushes the view that had it before. The first call has nothing to push,
        // so 52 calls make 51 pushes, views[0] to views[50]; the limit of 50 then drops the
        // oldest. views[51] has the focus and is not in the history.
        w.SetFocusView(v);
    }
    ASSERT_EQ(w.FocusHistory().size(), 50u);
    EXPECT_EQ(w.FocusHistory().front(), views[50]);
    EXPECT_EQ(w.FocusHistory().back(), views[1]) << "views[0] was dropped at the 51st push";

    // Focus null brings back the most recent one.
    w.SetFocusView(nullptr);
    EXPECT_EQ(w.FocusView(), views[50]);
    // A deleted view leaves the history and the focus.
    delete views[50];
    EXPECT_NE(w.FocusView(), views[50]);
    for (XView* v : w.FocusHistory()) EXPECT_NE(v, views[50]);
}

TEST(WindowView, TabOrderWrapsAround) {
    GuiApp();
    CountingWindow w;
    XView a, b, c;
    for (XView* v : {&a, &b, &c}) w.AddTabView(v);
    // The first view added is the starting point although nothing has the focus yet, so the first
    // step forward leads to b and not to a.
    EXPECT_EQ(w.LastTabView(), &a);
    w.FocusNext(false);
    EXPECT_EQ(w.FocusView(), &b);
    // Two steps back from b: first to a, then round the start of the list to c.
    w.FocusNext(true);
    w.FocusNext(true);
    EXPECT_EQ(w.FocusView(), &c);
    // These views were added to the tab order only and are not children of the window, so the test
    // takes them out itself before they are destroyed.
    w.ForgetView(&a);
    w.ForgetView(&b);
    w.ForgetView(&c);
}

TEST(WindowView, IdlePassesAreFortyMillisecondsApartAcrossTheTickWrap) {
    XGuiApp& app = GuiApp();
    // Takes the place of the real tick count, so the test decides to the millisecond how much time
    // has passed.
    th::test::FakeClock clock(0);
    CountingWindow w;
    w.AttachToApp();
    w.SetVisible(true);
    // The time of the last pass is shared by all windows. Without the reset, a pass made by an
    // earlier test could hold back the first one here.
    XWindowBase::ResetIdleTick();

    clock.Set(0xFFFFFFF0u);  // 16 ms before the wrap
    XWindowBase::IdleAll();
    EXPECT_EQ(w.idles, 1);
    // The 32-bit count has wrapped: 0xFFFFFFF0 + 40 gives 24. Unsigned subtraction, 24 -
    // 0xFFFFFFF0, still yields 40, and a pass needs more than 40. Comparing the two ticks directly
    // would go wrong here, as the later one is the smaller.
    clock.Advance(40);  // exactly 40 ms later: not yet
    XWindowBase::IdleAll();
    EXPECT_EQ(w.idles, 1);
    clock.Advance(1);  // 41 ms, past the wrap
    XWindowBase::IdleAll();
    EXPECT_EQ(w.idles, 2);
    clock.Advance(41);
    XWindowBase::IdleAll();
    EXPECT_EQ(w.idles, 3);

    w.SetVisible(false);
    clock.Advance(100);
    XWindowBase::IdleAll();
    EXPECT_EQ(w.idles, 3) << "hidden windows are skipped";
    // Undoes AttachToApp() before the window on the stack goes out of scope.
    app.RemoveWindow(&w);
}

TEST(WindowView, InvalidationFromAnotherThreadDoesNothing) {
    GuiApp();
    CountingWindow w;
    w.SetVisible(true);
    std::thread worker([&] { static_cast<IViewContainer&>(w).InvalidateRect(XRect(0, 0, 10, 10)); });
    // The join makes sure the call has finished before the region is read, so the null below means
    // the call was ignored and not that it came late.
    worker.join();
    EXPECT_EQ(w.PendingRegion(), nullptr);
    // The same rectangle from the GUI thread does leave a pending region, so it was the thread
    // that made the difference.
    static_cast<IViewContainer&>(w).InvalidateRect(XRect(0, 0, 10, 10));
    EXPECT_NE(w.PendingRegion(), nullptr);
}

TEST(WindowView, DrawsItsViewsIntoItsTopLevelWidget) {
    XGuiApp& app = GuiApp();
    auto* w = new XWindow();
    w->SetName("Painted");
    w->SetFrame(XRect(20, 30, 220, 130));
    auto* red = new XView();
    red->SetFrame(XRect(10, 10, 60, 40));
    red->SetBackColor(XColor(255, 0, 0));
    w->AddChild(red);
    w->Build();
    EXPECT_EQ(red->Window(), static_cast<IViewContainer*>(w->HostView())) << "views live in the host's tree";
    w->SetVisible(true);
    ASSERT_TRUE(w->TopLevel()->isVisible());
    // XRect holds edges and QRect a position with a size: 220 - 20 = 200 wide and 130 - 30 = 100
    // high.
    EXPECT_EQ(w->TopLevel()->geometry(), QRect(20, 30, 200, 100));
    XRect content;
    EXPECT_EQ(w->ContentRect(content, true), XRect(20, 30, 220, 130));
    EXPECT_EQ(w->FindView(red->Name(), true), red);

    // Lets the next idle pass run at once instead of waiting out the 40 ms since the last one;
    // that pass draws the views before the grab.
    XWindowBase::ResetIdleTick();
    XWindowBase::IdleAll();
    const QImage image = w->HostView()->grab().toImage();
    // The point 30,20 lies inside the red view's frame of 10,10,60,40, and 100,80 lies outside it.
    EXPECT_EQ(image.pixelColor(30, 20), QColor(255, 0, 0));
    EXPECT_NE(image.pixelColor(100, 80), QColor(255, 0, 0));

    // Screen conversions add the window's position.
    XPoint p(5, 6);
    w->LocalToScreenPoint(p);
    // The window stands at 20,30, so 5,6 becomes 5 + 20 and 6 + 30.
    EXPECT_EQ(p.x, 25);
    EXPECT_EQ(p.y, 36);

    // A second 10000045 for the same window finds it gone and does nothing.
    XMessage first(kXMsgCloseWindow);
    first.AddPointer("_window", w);
    // The application deletes the window here, and w is only an address from now on. The second
    // message works because the application looks the address up in its list before using it.
    app.MessageReceived(&first);
    EXPECT_FALSE(app.HasWindow(w));
    XMessage second(kXMsgCloseWindow);
    second.AddPointer("_window", w);
    app.MessageReceived(&second);  // under ASan a double delete would be reported here
    // A close message without the "_window" field must be ignored as well.
    XMessage none(kXMsgCloseWindow);
    app.MessageReceived(&none);
}

TEST(WindowView, AWindowOfAbsurdSizeIsQuickAndItsBackingStoresStayBounded) {
    GuiApp();
    const QSize limit = XBackingSizeLimit();
    // The first frame has the largest width an int32 can hold. The second has ten thousand million
    // pixels, about 40 GB at four bytes each, so a backing store of the full size could not be
    // made.
    for (const XRect& frame : {XRect(0, 0, 2147483647, 300), XRect(0, 0, 100000, 100000)}) {
        // Ten seconds is a generous limit: it catches work that grows with the size of the window
        // and leaves room for a slow machine. The second check uses the same start, so it covers
        // building and drawing together.
        const auto start = std::chrono::steady_clock::now();
        auto* w = new XWindow();
        w->SetFrame(frame);
        auto* red = new XView();
        red->SetFrame(XRect(10, 10, 60, 40));
        red->SetBackColor(XColor(255, 0, 0));
        w->AddChild(red);
        w->Build();
        // Built but not shown, it has drawn nothing and holds no backing pixmap.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << frame.Width();
        w->SetVisible(true);
        XWindowBase::ResetIdleTick();
        XWindowBase::IdleAll();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << frame.Width();

        // The view keeps its frame; the host's backing pixmap is bounded and drawn.
        EXPECT_EQ(w->HostView()->Bounds(false).Width(), w->HostView()->width());
        const QPixmap* backing = w->HostView()->WidgetPort()->Pixmap();
        ASSERT_NE(backing, nullptr);
        EXPECT_LE(backing->width(), limit.width());
        EXPECT_LE(backing->height(), limit.height());
        // The bounded pixmap still holds the window's left top part, where the red view lies.
        EXPECT_EQ(backing->toImage().pixelColor(30, 20), QColor(255, 0, 0));
        // All three are taken before one is given back, so each call has to supply another port.
        // Their pixmaps follow the same limit as the host's.
        XPixmapPort* pool[3] = {AcquireOffscreenPort(), AcquireOffscreenPort(), AcquireOffscreenPort()};
        for (XPixmapPort* port : pool) {
            ASSERT_NE(port, nullptr);
            EXPECT_LE(port->Pixmap()->width(), limit.width());
            EXPECT_LE(port->Pixmap()->height(), limit.height());
        }
        // Given back so that the next round can take three again.
        for (XPixmapPort* port : pool) ReleaseOffscreenPort(port);
        delete w;
    }
}

TEST(WindowView, ArchiveSavesAndRestoresFrameAndTitle) {
    GuiApp();
    CountingWindow w;
    w.SetName("Archived");
    w.SetTemplateName("Tpl.txt");
    w.SetFrame(XRect(1, 2, 51, 42));
    XMessage saved;
    // The flag gives the direction: false writes the window into the message, true reads it back
    // from there.
    w.Archive(saved, false);
    EXPECT_STREQ(saved.GetString("template"), "Tpl.txt");
    // No label was set, so the name is stored as the title. On restoring it comes back as the
    // label.
    EXPECT_STREQ(saved.GetString("wnd_title"), "Archived");
    CountingWindow other;
    other.Archive(saved, true);
    EXPECT_EQ(other.Frame(), XRect(1, 2, 51, 42));
    EXPECT_EQ(other.Label(), QStringLiteral("Archived"));
}

TEST(WindowView, DisplayModeAndFullScreenToggleChangeNothing) {
    GuiApp();
    int w = 0, h = 0, bits = 0;
    ASSERT_TRUE(GetDisplayMode(w, h, bits, false));
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    // The mode read after this call must be the same as before it.
    ToggleFullScreen();
    int w2 = 0, h2 = 0, bits2 = 0;
    GetDisplayMode(w2, h2, bits2, true);  // no second screen: the first
    EXPECT_EQ(w2, w);
    EXPECT_EQ(h2, h);
    EXPECT_EQ(WindowClasses().count("XWindow"), 1u);
}

namespace {
// Takes one key and counts what it was offered.
class KeyView : public XView {
public:
    explicit KeyView(int taken) : taken_(taken) {}
    bool KeyDown(int key, int*) override {
        // Recorded before the decision, so the list also shows keys that were offered and refused.
        offered.push_back(key);
        return key == taken_;
    }
    std::vector<int> offered;

private:
    int taken_;
};
}  // namespace

TEST(WindowView, NestedWindowsJoinTheRootsFocusListAndKeysGoToTheFocusView) {
    GuiApp();
    XWindowBase outer;
    auto* inner = new XWindowBase();
    outer.AddChild(inner);
    // Being a child view is not enough; this link is what lets inner report its focus and its
    // invalid areas to outer.
    inner->SetParentWindow(&outer);
    auto* innerKeys = new KeyView('a');
    inner->AddChild(innerKeys);
    inner->SetFocusView(innerKeys);
    auto* outerKeys = new KeyView('b');
    outer.AddChild(outerKeys);
    outer.SetFocusView(outerKeys);

    inner->SetFocus(true);
    ASSERT_EQ(outer.FocusedChildWindows().size(), 1u);
    EXPECT_EQ(outer.FocusedChildWindows().front(), inner);

    int mods = 0;
    // outer offers the key to its own focus view, outerKeys. That view takes 'b' and refuses 'z',
    // and the refusal comes back as false.
    EXPECT_TRUE(outer.KeyDown('b', &mods));
    EXPECT_FALSE(outer.KeyDown('z', &mods));
    EXPECT_TRUE(inner->KeyDown('a', &mods));
    // Only 'a' arrived here, so the keys given to outer were not passed on to inner, although
    // inner is on its list of focused windows.
    EXPECT_EQ(innerKeys->offered, (std::vector<int>{'a'}));

    inner->SetFocus(false);
    EXPECT_TRUE(outer.FocusedChildWindows().empty());
    // A nested window forwards what it invalidates to its parent window.
    static_cast<IViewContainer*>(inner)->InvalidateRect(XRect(0, 0, 5, 5));
    // The nested window keeps no region of its own; the whole area to redraw collects in the outer
    // window.
    EXPECT_EQ(inner->PendingRegion(), nullptr);
    EXPECT_NE(outer.PendingRegion(), nullptr);
}

TEST(WindowView, ShowParameterThatDisagreesKeepsTheWindowAsItIs) {
    GuiApp();
    XParamDesc row = th::test::ParamRow("winShown", 2, 0, 1, 0);
    // Declared before the window, so it is destroyed after it; the window is given its address
    // through "showparam".
    XNumericParam shown(&row);
    CountingWindow w;
    XMessage m;
    m.AddPointer("showparam", &shown);
    m.AddString("showvalue", "1");
    w.Configure(m);
    // The request and the rule disagree, and the rule wins: the value is not 1, so the window
    // stays hidden.
    w.SetVisible(true);
    EXPECT_FALSE(w.IsShown()) << "the parameter says hidden";
    shown.SetValue(1.0, false);
    // Once the value is 1, the same request is no longer held back, and it also makes the window
    // the active one.
    w.SetVisible(true);
    EXPECT_TRUE(w.IsShown());
    EXPECT_TRUE(w.IsActive());
    w.SetVisible(true);  // already shown: activates only
    EXPECT_TRUE(w.IsShown());
}
