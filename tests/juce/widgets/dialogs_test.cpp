// The dialogs on JUCE under a real display, run modally from the fixture templates
// "Dialogs\OKDialog.txt", "Dialogs\okcanceldialog.txt" and "Dialogs\GetTextDialog.txt" of the
// test skin: default templates, captions and labels, the answers of OK, Cancel, the close
// box, Escape, Return and a window closed by the system, the blank-entry refusal and the
// validator of the text-entry dialog, placement on the owner or the display, a dialog run
// twice, a missing template, and the text-entry start-up.
#include "juce/views/XQDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FileSupport.h"
#include "JuceAppSupport.h"
#include "JuceDialogSupport.h"
#include "JuceViewSupport.h"
#include "TestRoot.h"
#include "core/XParam.h"
#include "models/XTemplateParser.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XResourceManager.h"
#include "models/XKeyboardState.h"
#include "platform/Keyboard.h"
#include "platform/Paths.h"
#include "juce/widgets/XTextEditView.h"
#include "juce/widgets/XWidgetControls.h"

namespace {

using th::test::ClickView;
using th::test::JuceApp;
using th::test::TypeKey;
using th::test::TypeText;
using th::test::WhenModal;

constexpr const char* kSystem = "C:\\Tarnholt\\DialogSystem";

XTextEditView* Field(XQDialog& dialog) {
    return dynamic_cast<XTextEditView*>(dialog.FindView("TextField", true));
}

// The fixture templates in the first skin, and the widget set's keywords.
void InstallSkin() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::filesystem::path fixtures = th::test::SourceDir() / "tests/juce/widgets/fixtures/Dialogs";
    for (const char* name : {"OKDialog.txt", "okcanceldialog.txt", "GetTextDialog.txt"}) {
        const std::string windowsPath = std::string(kSystem) + "\\Skins\\Fixture\\Dialogs\\" + name;
        th::test::WriteFileTextMakingFolders(platform::ToHostPath(windowsPath),
                                             th::test::ReadFileText(fixtures / name));
    }
    XResourceManager::Global().SetApplication("JuceGuiTest", kSystem);
    XResourceManager::Global().AddSkin("Fixture");
    InstallWidgetControls();
    XControlRegistry::RegisterBuiltins();  // the registrars run now, as at a framework start
}

class JuceDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        JuceApp();
        InstallSkin();
    }
    // The label of the dialog's view of that name.
    static std::string LabelOf(XQDialog& d, const char* name) {
        XView* v = d.FindView(name, true);
        return v ? v->Label().CStr() : "<none>";
    }
};

TEST_F(JuceDialogs, EachKindHasItsDefaultTemplate) {
    struct Case {
        std::unique_ptr<XQDialog> dialog;
        const char* expected;
    };
    std::vector<Case> cases;
    for (const char* given : {static_cast<const char*>(nullptr), ""}) {
        cases.push_back({std::make_unique<XQMessageDialog>("c", "t", nullptr, given), "Dialogs\\OKDialog.txt"});
        cases.push_back({std::make_unique<XQOkCancelDialog>("c", "t", nullptr, given), "Dialogs\\okcanceldialog.txt"});
        cases.push_back(
            {std::make_unique<XQTextEntryDialog>("c", "t", "", nullptr, nullptr, given), "Dialogs\\GetTextDialog.txt"});
    }
    cases.push_back({std::make_unique<XQErrorDialog>("t"), "Dialogs\\OKDialog.txt"});
    cases.push_back({std::make_unique<XQOkCancelDialog>("c", "t", nullptr, "Dialogs\\Mine.txt"), "Dialogs\\Mine.txt"});
    for (const Case& c : cases) EXPECT_STREQ(c.dialog->TemplateName().CStr(), c.expected);
    EXPECT_STREQ(XQErrorDialog::Caption().CStr(), "Error");
    EXPECT_EQ(&XQErrorDialog::Caption(), &XQErrorDialog::Caption());  // worked out once
}

TEST_F(JuceDialogs, MessageDialogShowsItsTextsAndOKAnswers1) {
    XQMessageDialog dialog("Install", "Quellbay Tools 2.1 is installed.", nullptr, nullptr, "Fine");
    std::vector<int32> notified;
    struct Listener : XListener {
        std::vector<int32>* out;
        void Got(int32 r) { out->push_back(r); }
    } listener;
    listener.out = &notified;
    dialog.resultBroadcaster.Connect(&listener, &Listener::Got);
    std::string title, frame, text, ok, window;
    WhenModal([&](XQDialog& d) {
        title = LabelOf(d, "Title");
        frame = LabelOf(d, "WindowFrame");
        text = LabelOf(d, "DialogText");
        ok = LabelOf(d, "OKButton");
        window = d.Label().CStr();
        ClickView(d, "OKButton");
    });
    EXPECT_EQ(dialog.Exec(nullptr), 1);
    EXPECT_EQ(title, "Install");
    EXPECT_EQ(frame, "Install");
    EXPECT_EQ(window, "Install");
    EXPECT_EQ(text, "Quellbay Tools 2.1 is installed.");
    EXPECT_EQ(ok, "Fine");
    EXPECT_EQ(notified, std::vector<int32>{1});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.Switches().movable);
}

TEST_F(JuceDialogs, ButtonsKeysAndTheCloseBoxAnswerPerKind) {
    enum Kind { kMessage, kOkCancel, kEntry };
    struct Case {
        Kind kind;
        const char* action;  // a view to click, or "Escape" / "Return"
        int32 answer;
    } cases[] = {
        {kMessage, "Escape", 1},        {kOkCancel, "Escape", 2},    {kEntry, "Escape", 2},
        {kMessage, "Return", 1},        {kOkCancel, "Return", 1},    {kEntry, "Return", 1},
        {kMessage, "closeBox", 2},      {kOkCancel, "closeBox", 2},  {kEntry, "closeBox", 2},
        {kOkCancel, "CancelButton", 2}, {kEntry, "CancelButton", 2}, {kOkCancel, "OKButton", 1},
        {kEntry, "OKButton", 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<XQDialog> dialog;
        if (c.kind == kMessage) dialog = std::make_unique<XQMessageDialog>("Note", "text");
        if (c.kind == kOkCancel) dialog = std::make_unique<XQOkCancelDialog>("Ask", "text");
        if (c.kind == kEntry) dialog = std::make_unique<XQTextEntryDialog>("Name", "prompt", "typed");
        const std::string action = c.action;
        WhenModal([action](XQDialog& d) {
            if (action == "Escape")
                TypeKey(d, juce::KeyPress::escapeKey);
            else if (action == "Return")
                TypeKey(d, juce::KeyPress::returnKey);
            else
                ClickView(d, action.c_str());
        });
        EXPECT_EQ(dialog->Exec(nullptr), c.answer) << c.kind << " " << c.action;
    }
}

TEST_F(JuceDialogs, TextEntryStartsWithTheInitialTextSelectedAndTakesTypedText) {
    XQTextEntryDialog dialog("Rename", "New name:", "Manual.zip");
    bool selected = false, focused = false;
    std::string start;
    WhenModal([&](XQDialog& d) {
        XTextEditView* field = Field(d);
        ASSERT_NE(field, nullptr);
        start = field->Text().CStr();
        const XEditBox* box = field->EditBox();
        selected = box && box->SelectionStart().x == 0 && box->SelectionStop().x == 10;
        focused = d.Container().FocusView() != nullptr;
        // Typing replaces the selected text; Return in the field answers as OK does.
        TypeText(d, "Guide.zip");
        TypeKey(d, juce::KeyPress::returnKey);
    });
    EXPECT_EQ(dialog.Exec(nullptr), 1);
    EXPECT_EQ(start, "Manual.zip");
    EXPECT_TRUE(selected);
    EXPECT_TRUE(focused);
    EXPECT_STREQ(dialog.Text().CStr(), "Guide.zip");
}

TEST_F(JuceDialogs, ABlankEntryIsRefusedWithAnErrorBoxUnlessAllowed) {
    XQTextEntryDialog dialog("Folder", "Name:", "");
    std::string caption, message;
    bool entryStillOpen = false;
    WhenModal([&](XQDialog& entry) {
        ClickView(entry, "OKButton");
        // The error box runs on top of the entry dialog.
        WhenModal(
            [&, e = &entry](XQDialog& error) {
                caption = LabelOf(error, "Title");
                message = LabelOf(error, "DialogText");
                ClickView(error, "OKButton");
                WhenModal(
                    [&, e](XQDialog& again) {
                        entryStillOpen = &again == e && again.Result() == 0;
                        // OK took the focus: the user clicks into the field to type.
                        ClickView(again, "TextField");
                        TypeText(again, "Drivers");
                        TypeKey(again, juce::KeyPress::returnKey);
                    },
                    &error);
            },
            &entry);
    });
    EXPECT_EQ(dialog.Exec(nullptr), 1);
    EXPECT_EQ(caption, "Error");
    EXPECT_EQ(message, "The entry is blank.");
    EXPECT_TRUE(entryStillOpen);
    EXPECT_STREQ(dialog.Text().CStr(), "Drivers");

    XQTextEntryDialog empty("Folder", "Name:", "", nullptr, nullptr, nullptr, "OK", "Cancel", true);
    WhenModal([](XQDialog& d) { ClickView(d, "OKButton"); });
    EXPECT_EQ(empty.Exec(nullptr), 1);
    EXPECT_STREQ(empty.Text().CStr(), "");
}

TEST_F(JuceDialogs, AValidatorThatRefusesKeepsTheDialogOpen) {
    struct NoSpaces : XQTextEntryValidator {
        std::vector<std::string> asked;
        bool Validate(const char* text, XQTextEntryDialog* dialog) override {
            asked.push_back(text);
            EXPECT_NE(dialog, nullptr);
            return std::string(text).find(' ') == std::string::npos;
        }
    } validator;
    XQTextEntryDialog dialog("Folder", "Name:", "my folder", &validator);
    std::string enteredWhileOpen;
    WhenModal([&](XQDialog& d) {
        auto& entry = static_cast<XQTextEntryDialog&>(d);
        ClickView(d, "OKButton");
        // The refused text is the entered text, and the dialog goes on.
        WhenModal(
            [&](XQDialog& again) {
                enteredWhileOpen = static_cast<XQTextEntryDialog&>(again).Text().CStr();
                Field(again)->SetText("my_folder");
                // Accept is what OK and Return run: the validator decides again.
                static_cast<XQTextEntryDialog&>(again).Accept();
            },
            nullptr, [&] { return !validator.asked.empty(); });
        (void)entry;
    });
    EXPECT_EQ(dialog.Exec(nullptr), 1);
    EXPECT_EQ(validator.asked, (std::vector<std::string>{"my folder", "my_folder"}));
    EXPECT_EQ(enteredWhileOpen, "my folder");
    EXPECT_STREQ(dialog.Text().CStr(), "my_folder");
}

TEST_F(JuceDialogs, PlacedOnTheOwnerOrOnItsDisplay) {
    const XRect screen = XView::ScreenArea(0);
    ASSERT_EQ(screen, XRect(0, 0, 1280, 1024));
    struct Case {
        bool hasOwner;
        XRect owner;
        const char* templateName;
        XRect start;  // the dialog's frame before Exec (a template's first block replaces it)
        XPoint expected;
    } cases[] = {
        // Centred on the owner: (100 + 300 - 160, 100 + 200 - 75).
        {true, XRect(100, 100, 700, 500), nullptr, XRect(), XPoint(240, 225)},
        // Centred there it would stick out at the right: centred on the owner's display instead.
        {true, XRect(1200, 900, 1280, 1000), nullptr, XRect(), XPoint(480, 437)},
        // Off the left edge the centring stops at 0, which is still on the display.
        {true, XRect(0, 300, 100, 400), nullptr, XRect(), XPoint(0, 275)},
        // No owner: centred on the display holding the dialog.
        {false, XRect(), nullptr, XRect(), XPoint(480, 437)},
        // No display holds the dialog's position: centred on 0,0-1024,768.
        {false, XRect(), "Dialogs\\Missing.txt", XRect(5000, 5000, 5320, 5150), XPoint(352, 309)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<XQPopupWindow> owner;
        if (c.hasOwner) {
            owner = std::make_unique<XQPopupWindow>();
            owner->SetWindowFrame(c.owner);
            owner->Open();
        }
        XQMessageDialog dialog("Where", "text", nullptr, c.templateName);
        if (c.start.Width() > 1) {
            dialog.SetWindowFrame(c.start);
            dialog.addToDesktop(XQPopupWindow::DesktopStyle());
        }
        XPoint at;
        WhenModal([&](XQDialog& d) {
            const auto p = d.getScreenPosition();
            at = XPoint(p.x, p.y);
            TypeKey(d, juce::KeyPress::returnKey);
        });
        EXPECT_EQ(dialog.Exec(owner.get()), 1);
        EXPECT_EQ(dialog.Owner(), owner.get());
        EXPECT_EQ(at.x, c.expected.x) << c.owner.left << "," << c.start.left;
        EXPECT_EQ(at.y, c.expected.y) << c.owner.left << "," << c.start.left;
    }
}

TEST_F(JuceDialogs, AWindowClosedByTheSystemAnswers0AndAsksToQuit) {
    XQOkCancelDialog dialog("Quit?", "text");
    const int before = JuceApp().quitRequests;
    WhenModal([](XQDialog& d) { d.userTriedToCloseWindow(); });
    EXPECT_EQ(dialog.Exec(nullptr), 0);
    ASSERT_TRUE(th::test::PumpPostedMessages());
    EXPECT_EQ(JuceApp().quitRequests, before + 1);
}

TEST_F(JuceDialogs, RunTwiceKeepsOneSetOfViewsAndStartsFromResult0) {
    XQOkCancelDialog dialog("Again", "text");
    WhenModal([](XQDialog& d) { ClickView(d, "CancelButton"); });
    EXPECT_EQ(dialog.Exec(nullptr), 2);
    const int views = dialog.getNumChildComponents();
    int32 resultWhileRunning = -1;
    WhenModal([&](XQDialog& d) {
        resultWhileRunning = d.Result();
        ClickView(d, "OKButton");
    });
    EXPECT_EQ(dialog.Exec(nullptr), 1);
    EXPECT_EQ(resultWhileRunning, 0);
    EXPECT_EQ(dialog.getNumChildComponents(), views);
}

TEST_F(JuceDialogs, WithoutItsTemplateADialogStillRunsAndEnds) {
    XQTextEntryDialog dialog("Lost", "text", "x", nullptr, nullptr, "Dialogs\\Missing.txt");
    WhenModal([](XQDialog& d) {
        EXPECT_EQ(d.getNumChildComponents(), 0);
        TypeKey(d, juce::KeyPress::returnKey);  // no field: Return changes nothing
        TypeKey(d, juce::KeyPress::escapeKey);
    });
    EXPECT_EQ(dialog.Exec(nullptr), 2);
    EXPECT_EQ(dialog.TextField(), nullptr);
}

TEST_F(JuceDialogs, TheTextEntryStartUpMakesTheKeyboardParametersOnTheXKeyboard) {
    const bool was = platform::CapsLockOn();
    InitGuiModule();
    XParam* caps = FindParam("%s", "keyboard\\caps");
    ASSERT_NE(caps, nullptr);
    EXPECT_NE(FindParam("%s", "keyboard\\shift"), nullptr);
    // Defined already: defining it again is refused.
    EXPECT_NE(DefineTemplateConstant("X_TEXTENTRY_CLEAR", 1), kXOk);
    // The display's keyboard is the Caps Lock: the parameter starts at its state, and each
    // approved setting toggles it on the server.
    ASSERT_TRUE(platform::CapsLockAvailable());
    ASSERT_TRUE(HasCapsLockOps());
    EXPECT_DOUBLE_EQ(caps->Value(), was ? 1.0 : 0.0);
    caps->SetValueApproved(was ? 0.0 : 1.0, true);
    EXPECT_NE(platform::CapsLockOn(), was);
    caps->SetValueApproved(was ? 1.0 : 0.0, true);
    EXPECT_EQ(platform::CapsLockOn(), was);
}

// A waiter belongs to the test that made it: one left waiting when its test ends (a test that
// failed before its dialog came up) is gone, and never runs its step on a later test's dialog.
// The two tests run in this order.
int gStaleSteps = 0;

TEST_F(JuceDialogs, AWaiterLeftWaitingEndsWithItsTest1) {
    WhenModal([](XQDialog&) { ++gStaleSteps; });
}

TEST_F(JuceDialogs, AWaiterLeftWaitingEndsWithItsTest2) {
    XQMessageDialog dialog("Later", "A later test's box.", nullptr, nullptr, "OK");
    WhenModal([](XQDialog& d) { ClickView(d, "OKButton"); });
    EXPECT_EQ(dialog.Exec(nullptr), 1);
    EXPECT_EQ(gStaleSteps, 0);
}

}  // namespace
