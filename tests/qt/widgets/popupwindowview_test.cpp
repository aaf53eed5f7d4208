// The popup window view: a window view inside another view tree that borrows that tree's
// port, draws alpha-blended over it (pixels), takes the window view it lies in as its parent
// window, shows and hides with the modal stack, and answers no port when it has nothing to
// borrow from instead of asking itself forever.
#include <gtest/gtest.h>

#include <QImage>

#include "GuiAppTestSupport.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQView.h"
#include "qt/views/XWindow.h"
#include "qt/views/XControlRegistry.h"
#include "qt/widgets/XPopupWindow.h"
#include "qt/widgets/XWidgetControls.h"

using th::test::GuiApp;

namespace {

XMessage Style(const char* words) {
    XMessage m;
    m.AddString("style", words);
    return m;
}

// Counts activation changes.
class ActivationView : public XView {
public:
    void WindowActivated(bool active) override { calls.push_back(active); }
    std::vector<bool> calls;
};

}  // namespace

TEST(PopupWindowView, NeverAttachedAnswersNoPortAndDoesNotRecurse) {
    GuiApp();
    XPopupWindow popup;
    EXPECT_EQ(popup.CreatePort(), nullptr);
    EXPECT_EQ(popup.OffscreenPort(), nullptr);
    EXPECT_EQ(popup.Host(), nullptr);
    EXPECT_STREQ(popup.ClassName(), "XPopupWindow");
    EXPECT_TRUE(popup.IsAlphaBlended());
    EXPECT_EQ(popup.AlphaFactor(), 150);
    // A view inside asks the popup window for its port: none, and no endless loop.
    auto* inner = new XView();
    popup.AddChild(inner);
    EXPECT_EQ(inner->CreatePort(), nullptr);
    popup.SetVisible(true);
    popup.IdleUpdate();  // updates with a pooled port and nowhere to copy to
}

TEST(PopupWindowView, BorrowsTheHostsPortAndDrawsBlendedOverIt) {
    GuiApp();
    XQView* host = new XQView();
    host->resize(200, 100);
    host->show();
    auto* back = new XView();
    back->SetFrame(XRect(0, 0, 200, 100));
    back->SetBackColor(XColor(0, 0, 255));
    host->AddView(back);

    auto* popup = new XPopupWindow();
    popup->Configure(Style("alphablend"));
    popup->SetFrame(XRect(20, 20, 120, 80));
    popup->SetBackColor(XColor(255, 255, 255));
    back->AddChild(popup);
    EXPECT_EQ(popup->CreatePort(), host->Port());
    EXPECT_EQ(popup->Host(), host);
    popup->Build();
    EXPECT_EQ(popup->ParentWindow(), nullptr) << "its parent view lies in a host's tree, not a window";
    popup->SetVisible(true);

    XQView::ResetIdleTick();
    XQView::IdleUpdateAll();
    const QImage image = host->grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0, 0, 255));
    const QColor blended = image.pixelColor(50, 50);
    // 150/255 of white over blue.
    EXPECT_NEAR(blended.red(), 150, 3);
    EXPECT_NEAR(blended.green(), 150, 3);
    EXPECT_NEAR(blended.blue(), 255, 3);

    // Detached, with no parent window, it has nothing to borrow.
    back->RemoveChild(popup);
    EXPECT_EQ(popup->CreatePort(), nullptr);
    delete popup;
    host->RemoveView(back);
    delete back;
    delete host;
}

TEST(PopupWindowView, TakesTheWindowItLiesInAsParentWindowAndItsPorts) {
    GuiApp();
    XWindowBase outer;
    auto* panel = new XView();
    panel->SetFrame(XRect(0, 0, 300, 200));
    outer.AddChild(panel);
    auto* popup = new XPopupWindow();
    popup->SetFrame(XRect(0, 0, 100, 50));
    popup->Configure(Style("centeronparent"));
    panel->AddChild(popup);
    popup->Build();
    EXPECT_EQ(popup->ParentWindow(), &outer);
    EXPECT_EQ(popup->RootWindow(), &outer);
    EXPECT_EQ(popup->Frame(), XRect(100, 75, 200, 125));
    // Whatever the flags, the frame moves like a view's.
    popup->SetWindowFrame(XRect(1, 2, 31, 22), false, false);
    EXPECT_EQ(popup->Frame(), XRect(1, 2, 31, 22));
    XRect content;
    EXPECT_EQ(popup->ContentRect(content, true), XRect(1, 2, 31, 22));

    // Detached, it borrows its root window's port.
    panel->RemoveChild(popup);
    EXPECT_EQ(popup->CreatePort(), outer.CreatePort());
    delete popup;
}

TEST(PopupWindowView, CentreOnParentWithoutParentKeepsTheFrame) {
    GuiApp();
    XPopupWindow popup;
    popup.SetFrame(XRect(7, 8, 57, 38));
    popup.Configure(Style("centeronparent"));
    popup.Build();
    EXPECT_EQ(popup.Frame(), XRect(7, 8, 57, 38));
}

TEST(PopupWindowView, ShowingAndHidingWithTheModalStack) {
    GuiApp();
    XPopupWindow popup;
    popup.Configure(Style("modal"));
    auto* watcher = new ActivationView();
    popup.AddChild(watcher);
    EXPECT_FALSE(popup.IsShown());
    popup.SetVisible(true);
    EXPECT_TRUE(popup.IsShown());
    EXPECT_TRUE(popup.IsActive());
    ASSERT_EQ(ShownModalWindows().size(), 1u);
    EXPECT_EQ(ShownModalWindows().back(), &popup);
    EXPECT_EQ(watcher->calls, std::vector<bool>{true});

    popup.SetVisible(true);  // already shown: not activated again
    EXPECT_EQ(watcher->calls, std::vector<bool>{true});

    popup.SetVisible(false);
    EXPECT_FALSE(popup.IsShown());
    EXPECT_FALSE(popup.IsActive());
    EXPECT_TRUE(ShownModalWindows().empty());
    EXPECT_EQ(watcher->calls, (std::vector<bool>{true, false}));
}

TEST(PopupWindowView, CloseMessagesHideAndDeleteUnlessHideOnClose) {
    XGuiApp& app = GuiApp();
    auto* keep = new XPopupWindow();
    keep->Configure(Style("hideonclose"));
    keep->Build();
    keep->SetVisible(true);
    XMessage close(kXMsgHideWindow);
    keep->MessageReceived(&close);
    ASSERT_TRUE(app.HasWindow(keep));
    EXPECT_FALSE(keep->IsShown());
    XMessage show(kXMsgShowWindow);
    keep->MessageReceived(&show);
    EXPECT_TRUE(keep->IsShown());
    delete keep;

    auto* gone = new XPopupWindow();
    gone->Build();
    gone->SetVisible(true);
    XMessage close2(kXMsgHideWindow);
    gone->MessageReceived(&close2);
    EXPECT_FALSE(app.HasWindow(gone));
}

TEST(PopupWindowView, IsTheViewOfTheKeywordPopupwindow) {
    GuiApp();
    RegisterWidgetControls();
    XView* view = CreateViewByKeyword("PopupWindow");
    ASSERT_NE(view, nullptr);
    EXPECT_NE(dynamic_cast<XPopupWindow*>(view), nullptr);
    delete view;
}
