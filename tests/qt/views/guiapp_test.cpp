// The GUI application: window positions in QSettings (who takes part, fixed-size windows,
// positions on no screen), the custom fonts installed into the Windows font folder with
// their registry entries and loaded for the session, the command and window messages, the
// font registry's preference reader and the windows' idle work.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QSettings>

#include <filesystem>
#include <fstream>

#include "GuiAppTestSupport.h"
#include "TestRoot.h"
#include "core/XApplication.h"
#include "core/XCommand.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "platform/Paths.h"
#include "models/XTemplateParser.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XFont.h"
#include "qt/views/XGuiStyle.h"
#include "qt/views/XQPopupWindow.h"
#include "qt/views/XWindow.h"

using th::test::GuiApp;

namespace {

// Checks the GUI application through what its calls leave behind: keys in an ini file, files in
// the font folder, registry strings and the list of open windows. The tests share the application
// from GuiApp() and one user-scope settings store, so the position tests use different window
// names to keep their keys apart. Settings() syncs each time it is called, so that values written
// through another QSettings object are picked up. MakeWindow builds the windows whose frames are
// saved and restored, and Recorder is a command that remembers the widget it was handed.
QSettings& Settings() {
    static QSettings* settings = new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarnholt"),
                                               QStringLiteral("GuiTest"));
    settings->sync();
    return *settings;
}

// A null name or style leaves that field out of the message altogether, which is how the tests get
// a window that takes no part in saving. The frame is set after Configure, so the move happens
// with the name and style already in place. The caller owns the window.
std::unique_ptr<XQPopupWindow> MakeWindow(const char* name, const char* style, const XRect& frame) {
    auto w = std::make_unique<XQPopupWindow>();
    XMessage m;
    if (style) m.AddString("style", style);
    if (name) m.AddString("name", name);
    w->Configure(m);
    w->SetFrame(frame);
    return w;
}

class Recorder : public XCommand {
public:
    // Stores an all-ones pointer when the message carries no "pWidget", so that a missing field
    // can be told from a field holding null.
    void Execute(XMessage* m) override {
        void* p = nullptr;
        widget = m->FindPointer("pWidget", &p) == kXOk ? p : reinterpret_cast<void*>(-1);
    }
    const char* Label() override { return "Recorder"; }
    bool CanExecute(XMessage*) override { return true; }
    void* widget = nullptr;
};

}  // namespace

TEST(GuiApp, SavesAndRestoresPositionsOfTakingPartWindowsOnly) {
    XGuiApp& app = GuiApp();
    EXPECT_EQ(GetGuiApp(), &app);
    // The backslash in the window name becomes a group separator. QSettings ignores the leading
    // slash, so the keys below start with "windows/".
    EXPECT_STREQ(XGuiApp::WindowGroup("Tools\\Palette").CStr(), "/windows/Tools/Palette");

    auto sizable = MakeWindow("Tools\\Palette", "savewindowpos", XRect(10, 20, 210, 120));
    app.SaveWindowPosition(sizable.get());
    Settings().sync();
    EXPECT_EQ(Settings().value("windows/Tools/Palette/left").toInt(), 10);
    EXPECT_EQ(Settings().value("windows/Tools/Palette/top").toInt(), 20);
    EXPECT_EQ(Settings().value("windows/Tools/Palette/right").toInt(), 210);
    EXPECT_EQ(Settings().value("windows/Tools/Palette/bottom").toInt(), 120);
    EXPECT_TRUE(Settings().contains("windows/Tools/Palette/visible"));

    // A window built later in the default place takes the stored frame when shown.
    auto again = MakeWindow("Tools\\Palette", "savewindowpos", XRect(0, 0, 50, 50));
    // There is no explicit restore call here: showing the window is enough. The size comes back
    // too, 200 by 100 instead of 50 by 50.
    again->Show();
    EXPECT_EQ(again->Frame(), XRect(10, 20, 210, 120));

    // Fixed size: only left, top and visible; restoring keeps the current size.
    auto fixed = MakeWindow("Fixed", "savewindowpos,nosize", XRect(30, 40, 130, 90));
    app.SaveWindowPosition(fixed.get());
    Settings().sync();
    EXPECT_TRUE(Settings().contains("windows/Fixed/left"));
    EXPECT_FALSE(Settings().contains("windows/Fixed/right"));
    // Plants edges that a restore must ignore for a fixed-size window. Only the stored corner (30,
    // 40) is used, and the window's own 60 by 70 size gives 30 + 60 = 90 and 40 + 70 = 110.
    Settings().setValue("windows/Fixed/right", 999);
    Settings().setValue("windows/Fixed/bottom", 999);
    Settings().sync();
    auto fixedAgain = MakeWindow("Fixed", "savewindowpos,nosize", XRect(0, 0, 60, 70));
    app.RestoreWindowPosition(fixedAgain.get());
    EXPECT_EQ(fixedAgain->Frame(), XRect(30, 40, 90, 110));

    // Without the switch, or without a name: nothing saved, nothing restored.
    auto noSwitch = MakeWindow("Plain", nullptr, XRect(1, 1, 11, 11));
    auto noName = MakeWindow(nullptr, "savewindowpos", XRect(1, 1, 11, 11));
    app.SaveWindowPosition(noSwitch.get());
    app.SaveWindowPosition(noName.get());
    Settings().sync();
    EXPECT_FALSE(Settings().contains("windows/Plain/left"));
    // Gives the restore something to find, so the unchanged frame shows that the missing switch
    // stopped it, not a missing key.
    Settings().setValue("windows/Plain/left", 300);
    Settings().sync();
    app.RestoreWindowPosition(noSwitch.get());
    EXPECT_EQ(noSwitch->Frame(), XRect(1, 1, 11, 11));

    // A position on no screen leaves the window where it is.
    Settings().setValue("windows/Away/left", 50000);
    Settings().setValue("windows/Away/top", 50000);
    Settings().sync();
    auto away = MakeWindow("Away", "savewindowpos", XRect(5, 5, 55, 55));
    app.RestoreWindowPosition(away.get());
    EXPECT_EQ(away->Frame(), XRect(5, 5, 55, 55));
}

TEST(GuiApp, MovingAWindowMarksThePositionsAndTheSaveWritesThem) {
    XGuiApp& app = GuiApp();
    auto w = MakeWindow("Mover", "savewindowpos", XRect(0, 0, 40, 40));
    // Cleared after the window is built, because the first SetFrame may have set it; the flag seen
    // below then comes from the move alone.
    app.SetPrefsChanged(false);
    w->SetFrame(XRect(70, 80, 110, 120));
    EXPECT_TRUE(app.PrefsChanged());
    // The window is not passed in: the application finds the open windows itself, writes their
    // positions and clears the flag.
    EXPECT_EQ(kXOk, app.SaveSystemPrefs());
    EXPECT_FALSE(app.PrefsChanged());
    Settings().sync();
    EXPECT_EQ(Settings().value("windows/Mover/left").toInt(), 70);
    // Closing also records the position.
    w->SetFrame(XRect(75, 85, 115, 125));
    w->Close();
    Settings().sync();
    EXPECT_EQ(Settings().value("windows/Mover/left").toInt(), 75);
    EXPECT_FALSE(Settings().value("windows/Mover/visible").toBool());
}

TEST(GuiApp, InstallsCustomFontsOnceWithRegistryEntries) {
    XGuiApp& app = GuiApp();
    namespace fs = std::filesystem;
    const fs::path system = platform::ToHostPath(GetSystemFolder());
    const fs::path custom = system / "Custom Fonts";
    fs::create_directories(custom);
    const fs::path fonts = platform::ToHostPath(GetWindowsFolder()) / "Fonts";
    fs::create_directories(fonts);

    // A real font file from the system, so that loading it can be checked.
    fs::path real;
    // The last candidate that exists wins. With neither present, the checks that need a real font
    // are skipped and the rest still run.
    for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                  "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"})
        if (fs::exists(candidate)) real = candidate;
    // The upper-case extension checks that font files are recognised whatever the case of their
    // extension.
    if (!real.empty()) fs::copy_file(real, custom / "Sample.TTF", fs::copy_options::overwrite_existing);
    std::ofstream(custom / "readme.txt") << "not a font";
    std::ofstream(custom / "Present.ttf") << "new";
    // The two files named Present.ttf differ in content, so an overwrite would show when the text
    // is read back.
    std::ofstream(fonts / "Present.ttf") << "already there";

    const int before = QFontDatabase::families().size();
    const int32 installed = app.InstallCustomFonts();
    const char* key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
    if (!real.empty()) {
        // Of the three files only Sample.TTF counts: readme.txt is no font and Present.ttf is
        // already in the folder. The count needs a font folder that does not hold Sample.TTF yet.
        EXPECT_EQ(installed, 1);
        EXPECT_TRUE(fs::exists(fonts / "Sample.TTF"));
        // The entry is named after the file without its extension, and its value is the file name.
        EXPECT_STREQ(ReadRegistryString(key, "Sample", "").CStr(), "Sample.TTF");
        // Not a strict increase, because the system may already offer the same family.
        EXPECT_GE(QFontDatabase::families().size(), before);
    }
    EXPECT_FALSE(fs::exists(fonts / "readme.txt"));
    std::ifstream present(fonts / "Present.ttf");
    std::string text;
    std::getline(present, text);
    EXPECT_EQ(text, "already there") << "a font already in the folder is left alone";
    // A font that was skipped gets no registry entry either, so the default "none" comes back.
    EXPECT_STREQ(ReadRegistryString(key, "Present", "none").CStr(), "none");
    EXPECT_EQ(app.InstallCustomFonts(), 0) << "nothing is installed twice";
}

TEST(GuiApp, CommandMessagesGetTheMainWidgetUnlessTheyCarryOne) {
    th::test::TestGuiApp& app = GuiApp();
    QWidget main;
    app.mainWidget = &main;
    auto* command = new Recorder();
    app.AddCommand(command, "recorderCmd", nullptr);
    EXPECT_EQ(FindCommand("recorderCmd"), command);

    XMessage without(kXMsgRunCommand);
    without.AddString("commandname", "recorderCmd");
    app.MessageReceived(&without);
    EXPECT_EQ(command->widget, &main);

    int other = 0;
    XMessage with(kXMsgRunCommand);
    with.AddString("commandname", "recorderCmd");
    // Any address will do, as the pointer is only compared and not followed. A widget carried by
    // the message must win over the main widget.
    with.AddPointer("pWidget", &other);
    app.MessageReceived(&with);
    EXPECT_EQ(command->widget, &other);
    // The application outlives this test while main is a local, so the pointer must be taken back
    // before main goes away.
    app.mainWidget = nullptr;
}

TEST(GuiApp, NewWindowIsShownAndListed) {
    XGuiApp& app = GuiApp();
    XWindowBase* w = app.NewWindow(XRect(10, 10, 110, 60), "");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->IsShown());
    EXPECT_TRUE(app.HasWindow(w));
    XMessage close(kXMsgCloseWindow);
    close.AddPointer("_window", w);
    app.MessageReceived(&close);
    // From here on w is used only as an address to look up, since closing may have ended the
    // window's life.
    EXPECT_FALSE(app.HasWindow(w));

    // The class map's creator asks the application for a window.
    XWindowBase* made = WindowClasses()["XWindow"]();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(app.HasWindow(made));
    delete made;
}

TEST(GuiApp, FontRegistryReadsTheApplicationsPreferences) {
    XGuiApp& app = GuiApp();
    // The reader is installed: "disableChinese" comes from the preference key.
    EXPECT_EQ(kXOk, app.SetPrefString("disableChinese", "1"));
    EXPECT_EQ(app.GetPrefInt("disableChinese", 0), 1);
    XFont* font = XFontRegistry::GetFont("simsun", 12, false, false, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->QtFont().family().toLower(), QStringLiteral("arial")) << "Chinese fonts disabled";
}

TEST(GuiStyles, RegistryKeysByUpperCasedNameAndIgnoresEmptyNames) {
    // Plain integers stand in for styles: the test compares their addresses and does not use them
    // as style objects.
    int style = 0;
    int other = 0;
    EXPECT_EQ(FindGuiStyle("Dark"), nullptr);
    RegisterGuiStyle(&style, "Dark");
    EXPECT_EQ(FindGuiStyle("DARK"), &style);
    EXPECT_EQ(FindGuiStyle("dark"), &style);
    RegisterGuiStyle(&other, "dArK");
    EXPECT_EQ(FindGuiStyle("Dark"), &other) << "registered again, replaced";
    RegisterGuiStyle(&style, "");
    EXPECT_EQ(FindGuiStyle(""), nullptr);
    EXPECT_EQ(FindGuiStyle(nullptr), nullptr);
}

TEST(GuiApp, StartsTheGuiModuleWithTheWindowModuleAndTheFullScreenConstant) {
    // Called for its effect: the module, the window class and the constant looked up below must be
    // there once the application exists.
    GuiApp();
    EXPECT_NE(XControlRegistry::Find("window"), nullptr);
    EXPECT_EQ(WindowClasses().count("XWindow"), 1u);
    int32 value = 0;
    ASSERT_TRUE(FindTemplateConstant("X_TOGGLE_FULLSCREEN", &value));
    EXPECT_EQ(value, 10000025);
}
