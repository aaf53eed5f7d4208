// The JUCE GUI application under a real display: the listing rules and display names of the
// file browser, the document requests, the command and shortcut routing, the idle work
// (waiting controls, changed preferences) and joystick buttons read from a pipe standing
// in for the device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "JuceAppSupport.h"
#include "core/XCommand.h"
#include "core/XFolderScan.h"
#include "core/XMessage.h"
#include "core/XMessenger.h"
#include "core/XParam.h"
#include "core/XParamSet.h"
#include "core/XPort.h"
#include "juce/views/XControl.h"
#include "juce/views/XTopLevelWindow.h"
#include "platform/MachineRoot.h"

namespace {

namespace fs = std::filesystem;
using th::test::PumpMessages;
using th::test::PumpPostedMessages;
using th::test::PumpUntil;

fs::path JoystickPipe() {
    return fs::current_path() / "js0";
}

// The application, started with the joystick device being a pipe of the test's.
th::test::TestJuceApp& App() {
    static bool piped = [] {
        mkfifo(JoystickPipe().c_str(), 0600);
        setenv("TARNHOLT_JOYSTICK", JoystickPipe().c_str(), 1);
        return true;
    }();
    (void)piped;
    return th::test::JuceApp();
}

TEST(JuceGuiApp, ListingRules) {
    XGuiApp& app = App();
    const fs::path c = platform::SystemDriveFolder();
    fs::create_directories(c / "Drivers");
    for (const char* name : {"autoexec.bat", "Drivers/driver.SYS", ".hidden", "notes.txt", "readme.sysx"})
        std::ofstream(c / name) << "x";
    struct Case {
        const char* path;
        bool listable;
    };
    const Case cases[] = {
        {"C:", true},
        {"C:\\", true},
        {"c:\\", true},
        {"C:\\autoexec.bat", false},
        {"C:\\AUTOEXEC.BAT", false},
        {"C:\\Drivers\\driver.SYS", false},
        {"C:\\Drivers\\other.sys", false},
        {"C:\\.hidden", false},
        {"C:\\notes.txt", true},
        {"C:\\readme.sysx", true},
        {"C:\\Drivers", true},
        {"", false},
    };
    for (const Case& k : cases) EXPECT_EQ(app.IsListablePath(k.path), k.listable) << k.path;
}

TEST(JuceGuiApp, DisplayNamesAreTheLastComponent) {
    XGuiApp& app = App();
    EXPECT_STREQ(app.FileDisplayName(nullptr).CStr(), "Error");
    XFolderEntry row;
    row.fPath = "C:\\Folder\\Sub\\";
    EXPECT_STREQ(app.FileDisplayName(&row).CStr(), "Sub");
    EXPECT_STREQ(row.fName.CStr(), "Sub") << "stored as the row's name";
    EXPECT_STREQ(app.DisplayNameForPath("C:\\Folder\\file.txt").CStr(), "file.txt");
    EXPECT_STREQ(app.DisplayNameForPath("C:\\").CStr(), "C:");
}

// Catches the replies of the document requests.
class Replies : public XHandler {
public:
    Replies() : XHandler("replies") {}
    void MessageReceived(XMessage* message) override {
        if (message && message->What() == kXMsgDocumentResult) results.push_back(message->GetInt32("result"));
    }
    std::vector<int32> results;
};

TEST(JuceGuiApp, DocumentRequestsWithoutDocumentsFail) {
    XGuiApp& app = App();
    Replies replies;
    app.AddHandler(&replies);
    for (int32 what : {kXMsgDocumentOpen, kXMsgDocumentNew, kXMsgDocumentOpenUntitled}) {
        XMessage request(what);
        request.AddString("docPath", "C:\\Song.doc");
        if (what != kXMsgDocumentOpen) request.AddString("docTypeName", "Song");
        EXPECT_EQ(kXOk, XMessenger(&app).SendMessage(&request, &replies));
    }
    XMessage unanswered(kXMsgDocumentOpen);  // no reply wanted: none sent
    EXPECT_EQ(kXOk, app.PostMessage(&unanswered));
    EXPECT_TRUE(PumpUntil([&] { return replies.results.size() >= 3; }));
    ASSERT_TRUE(PumpPostedMessages());
    EXPECT_EQ(replies.results, (std::vector<int32>{int32(0x80000001), int32(0x80000001), int32(0x80000001)}));
    app.RemoveHandler(&replies);
}

// A command that remembers the view it was run for.
class ViewCommand : public XCommand {
public:
    void Execute(XMessage* message) override {
        ++runs;
        void* view = nullptr;
        (void)message->FindPointer("pView", &view);  // missing: null
        lastView = view;
    }
    const char* Label() override { return "View"; }
    bool CanExecute(XMessage*) override { return true; }
    int runs = 0;
    void* lastView = nullptr;
};

TEST(JuceGuiApp, CommandsGetTheMainWindowAndShortcutsRunThem) {
    XGuiApp& app = App();
    auto* command = new ViewCommand();
    app.AddCommand(command, "viewcommand", "Ctrl+K");
    XView main;
    struct Main : XTopLevelWindow {
        explicit Main(XView& v) : view(v) {}
        XView& WindowView() override { return view; }
        XRect WindowRect() override { return view.Frame(); }
        void SetWindowFrame(const XRect& r) override { view.SetFrame(r); }
        bool IsSizable() const override { return true; }
        bool SavesPosition() override { return false; }
        XView& view;
    } window(main);
    app.SetShortcutWindow(&window);

    XMessage run(kXMsgRunCommand);
    run.AddString("commandname", "viewcommand");
    EXPECT_EQ(kXOk, app.PostMessage(&run));
    ASSERT_TRUE(PumpUntil([&] { return command->runs == 1; }));
    EXPECT_EQ(command->lastView, &main);

    XView other;
    XMessage given(kXMsgRunCommand);
    given.AddString("commandname", "viewcommand");
    given.AddPointer("pView", &other);
    EXPECT_EQ(kXOk, app.PostMessage(&given));
    ASSERT_TRUE(PumpUntil([&] { return command->runs == 2; }));
    EXPECT_EQ(command->lastView, &other) << "a view given stays";

    // The main window's key listener: Ctrl+K runs the command; an unbound key does nothing.
    th::test::TestJuceApp& handler = App();
    handler.keys.clear();
    EXPECT_TRUE(app.KeyPressed(juce::KeyPress('K', juce::ModifierKeys::ctrlModifier, 'k')));
    ASSERT_TRUE(PumpUntil([&] { return command->runs == 3; }));
    ASSERT_EQ(handler.keys.size(), 1u);
    EXPECT_EQ(handler.keys[0].first & 0xFF, 'k') << "letters arrive in lower case";
    EXPECT_EQ(handler.keys[0].second, 12) << "Ctrl";
    EXPECT_FALSE(app.KeyPressed(juce::KeyPress('j', juce::ModifierKeys::ctrlModifier, 'j')));

    // Full screen changes nothing in this edition.
    main.SetFrame(XRect(1, 2, 3, 4));
    XMessage full(kXMsgToggleFullScreen);
    EXPECT_EQ(kXOk, app.PostMessage(&full));
    ASSERT_TRUE(PumpPostedMessages());
    EXPECT_EQ(main.Frame(), XRect(1, 2, 3, 4));
    app.SetShortcutWindow(nullptr);
}

TEST(JuceGuiApp, IdleWorkRefreshesWaitingControlsAndSavesPreferences) {
    XGuiApp& app = App();
    static const XParamDesc rows[] = {
        {-1, "Level", kXUnitOnOff, 0.0, 1.0, 0.0, 1, kXParamPreference, nullptr},
        {},
    };
    XParamSet set("idle");
    set.RegisterAll(rows, "idle");
    ASSERT_EQ(app.RegisterParamSet(&set, "idle"), kXOk);
    XParam* level = FindParam("idle\\Level");
    ASSERT_NE(level, nullptr);

    XView root(XRect(0, 0, 200, 100));
    auto* control = new XControl();
    XMessage attrs;
    attrs.AddString("param", "idle\\Level");
    attrs.AddRect("frame", XRect(0, 0, 10, 10));
    control->Configure(attrs);
    root.AddChild(control);

    // No window moved: the changed preference is still saved by the idle work (within the
    // 2 s of the core's check), and the quiet change reaches the control within 100 ms.
    ASSERT_FALSE(app.WindowPositionsChanged());
    level->SetValueQuietly(1.0, true);
    EXPECT_EQ(XControl::PendingCount(), 1);
    EXPECT_TRUE(PumpUntil([] { return XControl::PendingCount() == 0; }));
    EXPECT_EQ(control->Value(), int32(control->StepCount())) << "on: the top step";
    EXPECT_TRUE(PumpUntil([&] { return app.GetPrefDouble("idle\\Level", 0.0) == 1.0; }));
    root.RemoveChild(control);
    delete control;
}

// One Linux joystick event: time, value, type (1 button, 0x80 the state reported at open),
// number.
void WriteEvent(int fd, int16 value, uint8 type, uint8 number) {
    unsigned char e[8] = {0, 0, 0, 0, uint8(value & 0xFF), uint8((value >> 8) & 0xFF), type, number};
    ASSERT_EQ(write(fd, e, sizeof e), ssize_t(sizeof e));
}

TEST(JuceGuiApp, JoystickButtonsBecomeMessagesOfTheButtonThatChanged) {
    th::test::TestJuceApp& app = App();
    const int fd = open(JoystickPipe().c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << "the application reads the pipe";
    WriteEvent(fd, 0, 0x81, 0);  // the state at open: not a press
    WriteEvent(fd, 1, 0x01, 0);  // first button down
    WriteEvent(fd, 1, 0x01, 1);  // second down while the first is held
    WriteEvent(fd, 1, 0x02, 0);  // an axis
    WriteEvent(fd, 1, 0x01, 5);  // a sixth button: not one of the two
    WriteEvent(fd, 0, 0x01, 1);
    WriteEvent(fd, 0, 0x01, 0);
    close(fd);
    ASSERT_TRUE(PumpUntil([&] { return app.joystick.size() >= 4; }));
    PumpMessages(30);
    const std::vector<std::pair<int32, int32>> want = {
        {kXMsgJoystickDown, 0}, {kXMsgJoystickDown, 1}, {kXMsgJoystickUp, 1}, {kXMsgJoystickUp, 0}};
    EXPECT_EQ(app.joystick, want);
}

}  // namespace

namespace {

// A view that counts the keys offered to it and takes none.
class KeyCounter : public XView {
public:
    bool KeyDown(int32, int32) override {
        ++keys;
        return false;
    }
    int keys = 0;
};

}  // namespace

// JUCE offers a key to the focused component and then to each parent: the framework routes
// it once, to the focus view, the root and the application's key handler.
TEST(JuceGuiApp, AKeyNoViewTakesReachesEachViewOnceAndThenTheApplicationsHandler) {
    th::test::TestJuceApp& app = App();
    KeyCounter root, middle, inner, focus;
    root.SetFrame(XRect(0, 0, 200, 150));
    root.AddChild(&middle);
    middle.SetFrame(XRect(10, 10, 190, 140));
    middle.AddChild(&inner);
    inner.SetFrame(XRect(10, 10, 170, 120));
    inner.AddChild(&focus);
    focus.SetFrame(XRect(10, 10, 150, 100));
    focus.setWantsKeyboardFocus(true);
    root.setTopLeftPosition(60, 60);
    root.addToDesktop(0);
    root.setVisible(true);
    juce::ComponentPeer* peer = root.getPeer();
    ASSERT_NE(peer, nullptr);
    focus.SetFocus(true);
    ASSERT_TRUE(PumpUntil([&] {
        focus.grabKeyboardFocus();
        return juce::Component::getCurrentlyFocusedComponent() == &focus;
    })) << "the focus three levels deep";
    ASSERT_EQ(root.Container().FocusView(), &focus);

    app.keys.clear();
    EXPECT_FALSE(peer->handleKeyPress(juce::KeyPress('q', 0, 'q')));
    EXPECT_EQ(focus.keys, 1);
    EXPECT_EQ(inner.keys, 0);
    EXPECT_EQ(middle.keys, 0);
    EXPECT_EQ(root.keys, 1);
    ASSERT_EQ(app.keys.size(), 1u) << "the application's key handler, once";
    EXPECT_EQ(app.keys[0].first & 0xFF, 'q');

    // The main window's key listener leaves a view's keys to the view's routing.
    struct Main : XTopLevelWindow {
        explicit Main(XView& v) : view(v) {}
        XView& WindowView() override { return view; }
        XRect WindowRect() override { return view.Frame(); }
        void SetWindowFrame(const XRect& r) override { view.SetFrame(r); }
        bool IsSizable() const override { return true; }
        bool SavesPosition() override { return false; }
        XView& view;
    } window(root);
    app.SetShortcutWindow(&window);
    app.keys.clear();
    peer->handleKeyPress(juce::KeyPress('r', 0, 'r'));
    EXPECT_EQ(focus.keys, 2);
    EXPECT_EQ(root.keys, 2);
    EXPECT_EQ(app.keys.size(), 1u);
    app.SetShortcutWindow(nullptr);

    // With the root as the focus view it is asked once.
    root.Container().SetFocusView(&root);
    focus.giveAwayKeyboardFocus();
    app.keys.clear();
    peer->handleKeyPress(juce::KeyPress('s', 0, 's'));
    EXPECT_EQ(root.keys, 3);
    EXPECT_EQ(app.keys.size(), 1u);

    focus.SetFocus(false);
    root.removeFromDesktop();
    inner.RemoveChild(&focus);
    middle.RemoveChild(&inner);
    root.RemoveChild(&middle);
}

TEST(JuceGuiApp, TextsItemsAndTheMouse) {
    th::test::TestJuceApp& app = App();
    // Nothing is translated; a view's label goes through the application.
    EXPECT_STREQ(app.TranslateText("MainMenu", "Install").CStr(), "Install");
    EXPECT_STREQ(app.TranslateText("Dialogs", "").CStr(), "");
    EXPECT_STREQ(app.ClassName(), "JuceGuiTest");
    EXPECT_STREQ(app.ClassText(), "???");
    XView view;
    view.SetLabelTranslated("Step %2 of %1", 7);
    EXPECT_STREQ(view.Label().CStr(), "Step %2 of 7");

    // The reply port.
    EXPECT_EQ(PortName(app.ReplyPort()), "app_reply");
    EXPECT_EQ(PortCapacity(app.ReplyPort()), 255);

    // The mouse in a view's coordinates.
    XView top;
    top.SetFrame(XRect(0, 0, 100, 80));
    top.setTopLeftPosition(300, 200);
    top.addToDesktop(0);
    top.setVisible(true);
    juce::Desktop::setMousePosition({330, 250});
    ASSERT_TRUE(PumpUntil([] { return juce::Desktop::getMousePosition() == juce::Point<int>(330, 250); }));
    XPoint where;
    int32 buttons = -1;
    top.GetMouse(where, buttons);
    EXPECT_EQ(where, XPoint(30, 50));
    EXPECT_EQ(buttons, 0);
    top.UpdateWindow();  // paints what waits at once; nothing else changes
    top.removeFromDesktop();
}
