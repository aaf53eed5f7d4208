// The installer's questions and messages under a real display: centred on the main window
// once there is one, on the screen before that; a package's instructions always on the
// screen.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "JuceAppSupport.h"
#include "JuceDialogSupport.h"

#include "juce/views/XQDialog.h"
#include "juce/views/XQPopupWindow.h"
#include "juce/views/XTemplateReader.h"
#include "juce/filebrowser/XFileBrowserControls.h"
#include "app/FerruleDialogs.h"
#include "juce/widgets/XWidgetControls.h"
#include "juce/views/XControlRegistry.h"

namespace {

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

}  // namespace
