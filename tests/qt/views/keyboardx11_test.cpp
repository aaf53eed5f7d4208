// Caps Lock on an X display: the "keyboard\caps" parameter starts with the server's Caps Lock
// state, and setting it locks or unlocks the Lock modifier on the server. Needs the test
// run's X display (DISPLAY); without one the tests are skipped.
#include <gtest/gtest.h>

#include <cstdlib>

#include "QtTestApp.h"
#include "core/XParam.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XKeyboardX11.h"
#include "qt/views/XQDialog.h"

// Xlib's macros clash with Qt's names, and two of its types with the framework's: included
// last, with those two renamed.
#define XColor XlibColor
#define XPoint XlibPoint
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#undef XColor
#undef XPoint

namespace {

// A connection of the test's own, to read the server's state apart from the application's.
class ServerKeyboard {
public:
    ServerKeyboard() {
        const char* name = std::getenv("DISPLAY");
        if (name && *name) display_ = XOpenDisplay(name);
        if (!display_) return;
        int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!XkbQueryExtension(display_, &opcode, &event, &error, &major, &minor)) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }
    ~ServerKeyboard() {
        if (display_) XCloseDisplay(display_);
    }
    bool Ok() const { return display_ != nullptr; }
    bool CapsOn() {
        XkbStateRec state{};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        return (state.locked_mods & LockMask) != 0;
    }
    void SetCaps(bool on) {
        XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
        XSync(display_, False);
    }

private:
    Display* display_ = nullptr;
};

class X11CapsLock : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.Ok()) GTEST_SKIP() << "no X display with the keyboard extension";
        startedOn_ = server_.CapsOn();
        // The application runs on the X display (the test runner asks for the offscreen one).
        unsetenv("QT_QPA_PLATFORM");
        th::test::QtApp();
        ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"));
    }
    void TearDown() override {
        if (server_.Ok()) server_.SetCaps(startedOn_);  // the display is shared with other tests
    }

    ServerKeyboard server_;
    bool startedOn_ = false;
};

TEST_F(X11CapsLock, TheParameterFollowsAndDrivesTheServersCapsLock) {
    // Caps Lock on before the GUI module starts: the parameter starts at 1.
    server_.SetCaps(true);
    InitGuiModule();
    ASSERT_TRUE(HasCapsLockOps());
    XParam* caps = FindParam("%s", "keyboard\\caps");
    ASSERT_NE(caps, nullptr);
    EXPECT_DOUBLE_EQ(caps->Value(), 1.0);

    ASSERT_TRUE(X11CapsLockAvailable());
    EXPECT_TRUE(X11CapsLockOn());

    // Each approved value toggles the server's Caps Lock once, and the state reads back.
    caps->SetValueApproved(0.0, true);
    EXPECT_FALSE(server_.CapsOn());
    EXPECT_FALSE(X11CapsLockOn());
    caps->SetValueApproved(1.0, true);
    EXPECT_TRUE(server_.CapsOn());
    EXPECT_TRUE(X11CapsLockOn());

    // A change made by someone else on the server reads back as well.
    server_.SetCaps(false);
    EXPECT_FALSE(X11CapsLockOn());
    X11ToggleCapsLock();
    EXPECT_TRUE(server_.CapsOn());
}

}  // namespace
