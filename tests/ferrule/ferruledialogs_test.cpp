// The installer's questions and messages under a real display: centred on the main window
// once there is one, on the screen before that; a package's instructions always on the
// screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "JuceAppSupport.h"
#include "JuceDialogSupport.h"

#include "juce/views/XQDialog.h"
#include "juce/views/XQPopupWindow.h"
#include "juce/views/XTemplateReader.h"
#include "juce/filebrowser/XFileBrowserControls.h"
#include "app/FerruleDialogs.h"
#include "engine/InstructionText.h"
#include "juce/widgets/XWidgetControls.h"
#include "juce/views/XControlRegistry.h"

namespace {

namespace fs = std::filesystem;
using th::test::ClickView;
using th::test::JuceApp;
using th::test::WhenModal;

// A 200 x 100 dialog with the buttons the dialogs bind.
bool DialogTemplate(const char* name, XString& out) {
    const std::string asked = name ? name : "";
    if (asked != "Dialogs\\OKDialog.txt" && asked != "Dialogs\\okcanceldialog.txt" &&
        asked != "Dialogs\\InstructionsDialog.txt")
        return false;
    out =
        "view:basic\nname:WindowFrame\nframe:0,0,200,100\n\n"
        "view:text\nname:DialogText\nframe:10,10,190,50\n\n"
        "view:button\nname:OKButton\nframe:20,60,90,90\nlabel:OK\n\n"
        "view:button\nname:CancelButton\nframe:110,60,180,90\nlabel:Cancel\n";
    return true;
}

class InstallerDialogPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        JuceApp();
        InstallWidgetControls();
        InstallFileBrowserControls();
        XControlRegistry::RegisterBuiltins();  // the registrars run now, as at a framework start
        XTemplateReader::SetTextSource(&DialogTemplate);
    }
    void TearDown() override {
        XTemplateReader::SetTextSource(nullptr);
        JuceApp().SetShortcutWindow(nullptr);
    }
    // Where each kind of dialog comes up (its screen frame), answering OK.
    std::map<std::string, XRect> Placements() {
        std::map<std::string, XRect> at;
        auto note = [&](const char* kind) {
            WhenModal([&at, kind](XQDialog& d) {
                const juce::Rectangle<int> b = d.getScreenBounds();
                at[kind] = XRect(b.getX(), b.getY(), b.getRight(), b.getBottom());
                ClickView(d, "OKButton");
            });
        };
        FerruleDialogs dialogs;
        note("message");
        dialogs.ShowMessage("Installer", "Installation is complete.", "OK");
        note("question");
        EXPECT_EQ(dialogs.AskOkCancel("Installer", "Go on?", "Yes", "No"), 1);
        note("instructions");
        EXPECT_EQ(dialogs.ShowInstructions("Read me."), 1);
        return at;
    }
};

TEST_F(InstallerDialogPlacement, DialogsAreCentredOnTheMainWindowOnceThereIsOne) {
    XQPopupWindow main;
    main.SetWindowFrame(XRect(100, 80, 500, 380));
    main.Open();
    JuceApp().SetShortcutWindow(&main);
    const juce::Rectangle<int> screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const XRect centred(screen.getCentreX() - 100, screen.getCentreY() - 50, screen.getCentreX() + 100,
                        screen.getCentreY() + 50);
    // A package's instructions have no owner: they come up on the screen's centre.
    for (const auto& [kind, frame] : Placements()) {
        EXPECT_EQ(frame, kind == "instructions" ? centred : XRect(200, 180, 400, 280))
            << kind << ": centred on the main window";
    }

    JuceApp().SetShortcutWindow(nullptr);
    for (const auto& [kind, frame] : Placements()) EXPECT_EQ(frame, centred) << kind << ": no main window yet";
}

// The instructions dialog as the installer's skin has it: a multi-line text of 568 x 320.
bool InstructionsTemplate(const char* name, XString& out) {
    if (std::string(name ? name : "") != "Dialogs\\InstructionsDialog.txt") return false;
    out =
        "view:basic\nname:WindowFrame\nframe:0,0,600,420\nbackcolor:240,240,240\n\n"
        "view:text\nname:DialogText\nframe:16,40,584,360\nbackcolor:240,240,240\nforecolor:0,0,0\n"
        "textjustify:left\nstyle:multiline\n\n"
        "view:button\nname:OKButton\nframe:170,374,290,408\nlabel:OK\n\n"
        "view:button\nname:CancelButton\nframe:310,374,430,408\nlabel:Cancel\n";
    return true;
}

std::string WithoutLineBreaks(std::string text) {
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.replace(at, 2, " ");
    return text;
}

// A package's instructions of 50 MB: the statement reads their first 256 KB, and the dialog
// lays that out and paints it at once, ending with the line that says the rest is not shown
// (the whole text held the installer for minutes and took gigabytes).
TEST_F(InstallerDialogPlacement, LongInstructionsComeUpAsTheirStartAndTheLineSayingSo) {
    XTemplateReader::SetTextSource(&InstructionsTemplate);
    const fs::path file = fs::temp_directory_path() / ("instructions-" + std::to_string(getpid()) + ".txt");
    {
        std::string lines;
        for (int i = 1; lines.size() < (1 << 20); ++i)
            lines += "line " + std::to_string(i) + " of the instructions\r\n";
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 50; ++i) ASSERT_EQ(std::fwrite(lines.data(), 1, lines.size(), f), lines.size());
        std::fclose(f);
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    XString text;
    ASSERT_TRUE(ReadInstructionText(fd, "Readme.txt", text));
    ::close(fd);
    fs::remove(file);

    std::string label;
    double painted = 0;
    bool drawn = false;
    WhenModal([&](XQDialog& d) {
        if (XView* view = d.FindView("DialogText", true)) label = view->Label().CStr();
        const auto start = std::chrono::steady_clock::now();
        const juce::Image snapshot = d.createComponentSnapshot(d.getLocalBounds());
        painted = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Some text is drawn in the text's box: pixels that differ from its top left one.
        for (int y = 45; y < 120 && !drawn; ++y)
            for (int x = 20; x < 300 && !drawn; ++x) drawn = snapshot.getPixelAt(x, y) != snapshot.getPixelAt(17, 41);
        ClickView(d, "OKButton");
    });
    FerruleDialogs dialogs;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dialogs.ShowInstructions(text.CStr()), 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("seconds from the call to the answer", std::to_string(seconds));
    RecordProperty("seconds to paint the dialog", std::to_string(painted));
    EXPECT_EQ(label.rfind("line 1 of the instructions", 0), 0u) << label.substr(0, 80);
    const std::string flat = WithoutLineBreaks(label);
    const std::string cut = kInstructionsCutLine;
    ASSERT_GE(flat.size(), cut.size());
    EXPECT_EQ(flat.substr(flat.size() - cut.size()), cut);
    EXPECT_TRUE(drawn) << "the text is painted";
    EXPECT_LT(seconds, 10.0);
}

}  // namespace
