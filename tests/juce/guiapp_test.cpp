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
#include "juce/XControl.h"
#include "juce/XTopLevelWindow.h"
#include "platform/MachineRoot.h"

namespace {

namespace fs = std::filesystem;
using th::test::PumpMessages;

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

// Pumps the message loop until done() or 3 s have passed.
template <class Done>
bool PumpUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        PumpMessages(10);
    }
    return true;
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
    PumpMessages(30);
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
    PumpMessages(30);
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
