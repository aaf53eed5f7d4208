// The file manager's dialogs on JUCE under a real display: the progress dialog driven from a
// worker thread while it runs modally (its bar, text, Abort button and answers), the file
// error texts, and the name validators on folders of the test's machine root.
#include "juce/filebrowser/XFileDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "FileSupport.h"
#include "JuceAppSupport.h"
#include "JuceDialogSupport.h"
#include "JuceViewSupport.h"
#include "TestRoot.h"

#include "platform/Paths.h"
#include "juce/views/XTemplateReader.h"
#include "juce/filebrowser/XFileBrowserControls.h"
#include "juce/widgets/XWidgetControls.h"
#include "juce/views/XControlRegistry.h"

namespace {

using th::test::ClickView;
using th::test::JuceApp;
using th::test::TypeKey;
using th::test::WhenModal;

// The fixture templates, served to the template reader, and the widget set's keywords.
void InstallTemplates() {
    // The fixture calls this before every test, but the table and the registrations belong to the
    // whole process, so the work is done once.
    static bool done = false;
    if (done) return;
    done = true;
    // The files are read from the source tree and stored under names with a backslash,
    // "Dialogs\\OKDialog.txt" for example, the form in which the table is keyed.
    const std::filesystem::path fixtures = th::test::SourceDir() / "tests/juce/widgets/fixtures/Dialogs";
    for (const char* name : {"OKDialog.txt", "okcanceldialog.txt", "GetTextDialog.txt", "ProgressDialog.txt"})
        th::test::TemplateTable()[std::string("Dialogs\\") + name] = th::test::ReadFileText(fixtures / name);
    XTemplateReader::SetTextSource(&th::test::TemplateFromTable);
    // Both sets of controls are installed before RegisterBuiltins, which runs the registrars; a
    // set added later would miss that run.
    InstallWidgetControls();
    InstallFileBrowserControls();
    XControlRegistry::RegisterBuiltins();  // the registrars run now, as at a framework start
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The JUCE application must exist before templates and controls are set up.
        JuceApp();
        InstallTemplates();
    }
};

// A receiver of the Abort button's broadcaster.
class AbortCounter : public XListener {
public:
    // Cuts the connection while the counter is still whole, so that no broadcaster can call into a
    // half-destroyed receiver.
    ~AbortCounter() override { DisconnectAll(); }
    void Aborted() { ++count; }
    int count = 0;
};

TEST_F(FileDialogs, ProgressArithmetic) {
    // Before the dialog runs, the operations act at once.
    struct Case {
        // The meaning of a and b depends on the operation: item and total for "show", the
        // percentage in a for "set", the step in a and the wrap flag in b for "advance".
        int32 start;
        const char* op;
        int32 a, b;
        int32 shown;
    } cases[] = {
        {0, "show", 1, 4, 25},       {0, "show", 4, 4, 100},      {0, "show", 3, 0, 100},
        {0, "show", 1, 3, 33},       {0, "set", -1, 0, 100},      {0, "set", 250, 0, 100},
        {95, "advance", 10, 1, 100}, {100, "advance", 10, 1, 10}, {100, "advance", 10, 0, 100},
        {40, "advance", 10, 0, 50},  {70, "reset", 0, 0, 0},
    };
    // Each row has a new dialog and sets its start value first. Showing 1 of 3 gives 33, the
    // fraction dropped, and a total of 0 gives 100. Setting is held to 0 to 100. An advance from
    // 95 by 10 stops at 100 even with the wrap flag; only one that starts at 100 begins again,
    // giving 10, and without the flag it stays at 100.
    for (const Case& c : cases) {
        XProgressDialog dialog("Copying Files...", "", nullptr);
        dialog.SetProgress(c.start);
        if (std::string(c.op) == "show") dialog.ShowProgress(c.a, c.b);
        if (std::string(c.op) == "set") dialog.SetProgress(c.a);
        if (std::string(c.op) == "advance") dialog.Advance(c.a, c.b != 0);
        if (std::string(c.op) == "reset") dialog.Reset();
        EXPECT_EQ(int32(dialog.ProgressParam().Value()), c.shown) << c.op << " " << c.start << " " << c.a << " " << c.b;
    }
    XProgressDialog dialog("Copying Files...", "", nullptr);
    // The shown text has the colon of the drive replaced by a vertical bar, so the comparison is
    // with "C|", not "C:".
    dialog.SetText("C:\\Audio\\take.wav");
    EXPECT_STREQ(dialog.TextParam().Text(), "C|\\Audio\\take.wav");
}

TEST_F(FileDialogs, AWorkerDrivesTheRunningDialogThroughTheGuiThread) {
    // The first round completes, the second fails; they must end Exec with different answers.
    for (const bool fails : {false, true}) {
        XProgressDialog dialog("Copying Files...", "", nullptr);
        std::thread worker;
        // Exec blocks until the dialog ends, so the steps are handed over beforehand and run once
        // it is modal. Starting the worker there ensures that its calls meet a running dialog.
        WhenModal([&](XQDialog&) {
            ASSERT_NE(dialog.FindView("OKButton", true), nullptr);
            // The button is part of the template but stays hidden, because the constructor's last
            // argument, which asks for Abort, was left out.
            EXPECT_FALSE(dialog.FindView("OKButton", true)->isVisible());
            EXPECT_STREQ(dialog.TextParam().Text(), " ");
            worker = std::thread([&] {
                dialog.Reset();
                // The three items of four show 0, 25 and 50, so the 100 checked at the end can
                // only come from Complete.
                for (int32 item = 0; item < 3; ++item) {
                    dialog.SetText((std::string("C:\\src\\file") + char('0' + item)).c_str());
                    dialog.ShowProgress(item, 4);
                }
                if (fails) {
                    // Fail alone ends the dialog, with answer 3; the good path needs Complete for
                    // the full bar and its text, then Finish.
                    dialog.Fail();
                    return;
                }
                dialog.Complete();
                dialog.Finish();
            });
        });
        const int32 result = dialog.Exec(nullptr);
        // The worker uses the dialog by reference, so it must be joined before the dialog goes out
        // of scope at the end of the round.
        worker.join();
        EXPECT_EQ(result, fails ? 3 : 1);
        if (!fails) {
            EXPECT_EQ(dialog.ProgressParam().Value(), 100);
            EXPECT_STREQ(dialog.TextParam().Text(), "Completed!");
        }
    }
}

TEST_F(FileDialogs, AbortNotifiesAndStaysOpenTheCloseBoxAndKeysEndIt) {
    AbortCounter counter;
    // The last argument turns the button on, which then carries the label "Abort".
    XProgressDialog dialog("Moving File...", "", nullptr, true);
    dialog.aborted.Connect(&counter, &AbortCounter::Aborted);
    WhenModal([&](XQDialog& d) {
        ASSERT_TRUE(d.FindView("OKButton", true)->isVisible());
        EXPECT_EQ(d.FindView("OKButton", true)->Label(), XString("Abort"));
        // The click only notifies. The step set up next waits until the counter has moved, then
        // finds the dialog still open and ends it with the close box, which gives 2.
        ClickView(d, "OKButton");
        WhenModal(
            [&](XQDialog& still) {
                EXPECT_EQ(counter.count, 1);
                ClickView(still, "closeBox");
            },
            nullptr, [&] { return counter.count > 0; });
    });
    EXPECT_EQ(dialog.Exec(nullptr), 2);
    // Still one: the close box does not notify the Abort receivers.
    EXPECT_EQ(counter.count, 1);

    // Escape and Return both end the dialog with 1, here without an Abort button.
    for (const int key : {juce::KeyPress::escapeKey, juce::KeyPress::returnKey}) {
        XProgressDialog keyed("Copying Files...", "", nullptr);
        WhenModal([&](XQDialog& d) { TypeKey(d, key); });
        EXPECT_EQ(keyed.Exec(nullptr), 1);
    }
}

TEST_F(FileDialogs, FileErrorTexts) {
    // Codes 0 and 1 put the file name into the text; with a null or empty name the space before it
    // goes too. The other codes ignore the name, as "x" with code 2 shows, and codes outside 0 to
    // 6 give an empty text.
    struct Case {
        int32 code;
        const char* name;
        const char* text;
    } cases[] = {
        {0, "a.wav", "An error occurred reading the file a.wav."},
        {0, "", "An error occurred reading the file."},
        {1, "b.wav", "An error occurred writing the file b.wav."},
        {1, nullptr, "An error occurred writing the file."},
        {2, "x", "A filename cannot be longer than 255 characters."},
        {3, nullptr, "A filename cannot contain any of the following characters: \\ / : * ? \" < > |"},
        {4, nullptr, "You must specify a filename."},
        {5, nullptr, "Incorrect file extension."},
        {6, nullptr, "The file cannot be opened because the file format is obsolete."},
        {7, nullptr, ""},
        {-1, nullptr, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FileErrorDialog::TextFor(c.code, c.name), XString(c.text)) << c.code;
}

TEST_F(FileDialogs, ValidatorPathsAndRefusalWithoutDialog) {
    th::test::ScopedMachineRoot root;
    struct Case {
        const char* extension;
        const char* typed;
        const char* path;
    } cases[] = {
        {"wav", "take1", "C:\\f\\take1.wav"},
        {".wav", "take1", "C:\\f\\take1.wav"},
        {"wav", "take1.WAV  ", "C:\\f\\take1.WAV"},
        {"wav", "take1.x", "C:\\f\\take1.xwav"},
        {"", "plain", "C:\\f\\plain"},
    };
    // The extension may be given with or without its dot. Trailing blanks of the typed name are
    // dropped, and an extension already typed is matched without regard to case, so "take1.WAV  "
    // stays "take1.WAV". An empty extension adds nothing.
    for (const Case& c : cases) EXPECT_EQ(ValidateFileName(c.extension, "C:\\f").PathFor(c.typed), XString(c.path));
    EXPECT_FALSE(ValidateFolderName("C:\\f").Validate("New", nullptr));  // without a dialog it refuses
}

TEST_F(FileDialogs, FileNameValidatorRefusesANameEndingInABackslash) {
    // A text ending in a backslash names no file.
    ValidateFileName validator("wav", "C:\\f");
    std::string shown;
    // Validate shows its message modally and returns only when that is closed, so the step that
    // reads and dismisses it must be set up first. The cast to a reference throws if another kind
    // of dialog appears.
    WhenModal([&](XQDialog& d) {
        shown = dynamic_cast<XQMessageDialog&>(d).Text().CStr();
        ClickView(d, "OKButton");
    });
    // Unlike the folder validator above, this one gets no dialog and still shows its message, the
    // text of error code 4.
    EXPECT_FALSE(validator.Validate("sub\\", nullptr));
    EXPECT_EQ(shown, "You must specify a filename.");
}

TEST_F(FileDialogs, FolderNameValidator) {
    th::test::ScopedMachineRoot root;
    // The folder is made on the host's disk where the machine root maps C:\f, so the validator
    // finds "Old" there.
    std::filesystem::create_directories(platform::ToHostPath("C:\\f\\Old"));
    ValidateFolderName validator("C:\\f");

    XQTextEntryDialog entry("Create New Folder", "New Folder Name:", "", &validator);
    std::string shown;
    WhenModal([&](XQDialog& d) {
        auto& dialog = dynamic_cast<XQTextEntryDialog&>(d);
        // A free name is accepted without a message; a message here would block, as the step that
        // closes one is set up only afterwards.
        EXPECT_TRUE(validator.Validate("New", &dialog));
        WhenModal(
            [&](XQDialog& error) {
                shown = dynamic_cast<XQMessageDialog&>(error).Text().CStr();
                ClickView(error, "OKButton");
            },
            &d);
        // Blocks in the error message until the step above has noted its text and clicked it away,
        // then answers false.
        EXPECT_FALSE(validator.Validate("Old", &dialog));
        // Nothing else closes the entry dialog; without this, Exec below would not return.
        d.Reject();
    });
    entry.Exec(nullptr);
    EXPECT_EQ(shown, "A folder named \"Old\" already exists. Please enter a different name.");
}

}  // namespace
