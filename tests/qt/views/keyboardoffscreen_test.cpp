// Caps Lock without an X display (the offscreen platform): no keyboard service, so
// "keyboard\caps" starts off and setting it changes nothing.
#include <gtest/gtest.h>

#include "QtTestApp.h"
#include "core/XParam.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XKeyboardX11.h"
#include "qt/views/XQDialog.h"

TEST(OffscreenCapsLock, HasNoKeyboardServiceAndTheParameterStaysInert) {
    th::test::QtApp();
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("offscreen"));
    EXPECT_FALSE(X11CapsLockAvailable());
    EXPECT_FALSE(X11CapsLockOn());
    X11ToggleCapsLock();  // nothing to toggle
    EXPECT_FALSE(InstallX11CapsLockOps());

    InitGuiModule();
    EXPECT_FALSE(HasCapsLockOps());
    XParam* caps = FindParam("%s", "keyboard\\caps");
    ASSERT_NE(caps, nullptr);
    EXPECT_DOUBLE_EQ(caps->Value(), 0.0);
    EXPECT_TRUE(caps->SetValueApproved(1.0, true));  // approved, with nothing to toggle
    EXPECT_DOUBLE_EQ(caps->Value(), 1.0);
}
