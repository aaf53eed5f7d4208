// The server settings dialog under a real display, from the installer's own
// "Dialogs\SettingsDialog.txt": the fields it starts with, the two refusals of a blank
// entry (the dialog stays open), the result of Connect, Cancel, and a template without one
// of the fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileSupport.h"
#include "JuceAppSupport.h"
#include "JuceDialogSupport.h"
#include "TestRoot.h"

#include "platform/Paths.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XResourceManager.h"
#include "juce/widgets/XTextEditView.h"
#include "juce/widgets/XWindowFrame.h"
#include "juce/filebrowser/XFileBrowserControls.h"
#include "app/ServerSettingsDialog.h"
#include "juce/widgets/XWidgetControls.h"

namespace {

using th::test::ClickView;
using th::test::JuceApp;
using th::test::TypeKey;
using th::test::TypeText;
using th::test::WhenModal;

// This is a path as the program sees it. InstallSkin passes the template paths built on it through
// platform::ToHostPath before writing, while the resource manager is given it unchanged.
constexpr const char* kSystem = "C:\\Tarnholt\\SettingsSystem";

// Reads the template from the source tree on each call, so a test can alter its own copy without
// touching the file.
std::string DialogTemplate() {
    return th::test::ReadFileText(th::test::SourceDir() / "apps/ferrule/System/Skins/Quellbay/Dialogs" /
                                  "SettingsDialog.txt");
}

// The skin "Quellbay" with the settings template (as given) and the installer's message
// template; the widget set's keywords and the installer's window frame.
void InstallSkin(const std::string& settingsTemplate) {
    // Both templates must be on disk before a dialog is built: the settings template gives its
    // fields, and OKDialog.txt serves the refusal messages.
    const std::string dialogs = std::string(kSystem) + "\\Skins\\Quellbay\\Dialogs\\";
    th::test::WriteFileTextMakingFolders(platform::ToHostPath(dialogs + "SettingsDialog.txt"), settingsTemplate);
    th::test::WriteFileTextMakingFolders(
        platform::ToHostPath(dialogs + "OKDialog.txt"),
        th::test::ReadFileText(th::test::SourceDir() / "apps/ferrule/System/Skins/Quellbay/Dialogs/OKDialog.txt"));
    XResourceManager& manager = XResourceManager::Global();
    manager.SetApplication("SettingsTest", kSystem);
    // A test may install a second template in the same process. Without the flush, a dialog could
    // still be built from the text cached for the previous one.
    manager.FlushCaches();
    // The manager is global and outlives each test, so repeated calls must not add the skin again.
    if (manager.CountSkins() == 0) manager.AddSkin("Quellbay");
    InstallWidgetControls();
    InstallFileBrowserControls();
    XControlRegistry::RegisterBuiltins();  // the registrars run now, as at a framework start
    XControlRegistry::Register("installerwindowframe", &XMakeView<XWindowFrame>);
}

std::string TextOf(XTextEditView* field) {
    return field ? field->Text().CStr() : "<none>";
}

// GoogleTest constructs the fixture, and with it root_, before calling SetUp, so the scoped root
// is in place when the skin is written and stays until the test has ended.
class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        JuceApp();
        InstallSkin(DialogTemplate());
    }
    th::test::ScopedMachineRoot root_;
};

TEST_F(SettingsDialog, StartsWithTheStoredTextsAndTheAddressSelectedWithTheFocus) {
    ServerSettingsDialog dialog("A\\Share\\Packages", "ops", "pw");
    // The callback only records what it sees, and the checks follow Exec. A missing field is
    // recorded as a failure value, so the callback still reaches the Cancel click that lets Exec
    // return.
    std::string address, user, password;
    bool selected = false, focused = false, masked = false;
    // The callback must be registered before Exec, which does not return until the dialog has
    // ended.
    WhenModal([&](XQDialog& d) {
        auto& settings = static_cast<ServerSettingsDialog&>(d);
        address = TextOf(settings.AddressField());
        user = TextOf(settings.UserField());
        password = TextOf(settings.PasswordField());
        const XEditBox* box = settings.AddressField() ? settings.AddressField()->EditBox() : nullptr;
        // The whole address is selected: "A\Share\Packages" has 1 + 1 + 5 + 1 + 8 = 16 characters,
        // so the selection runs from 0 to 16.
        selected = box && box->SelectionStart().x == 0 && box->SelectionStop().x == 16;
        XView* focus = d.Container().FocusView();
        // The focus may lie on the field itself or on a view inside it, such as its edit box; both
        // count.
        focused = focus && settings.AddressField() &&
                  (focus == settings.AddressField() || settings.AddressField()->isParentOf(focus));
        masked = settings.PasswordField() && settings.PasswordField()->EditBox() &&
                 settings.PasswordField()->EditBox()->IsPassword();
        ClickView(d, "CancelButton");
    });
    EXPECT_EQ(dialog.Exec(nullptr), 2);
    EXPECT_EQ(address, "A\\Share\\Packages");
    EXPECT_EQ(user, "ops");
    EXPECT_EQ(password, "pw");
    EXPECT_TRUE(selected);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(masked) << "the password field shows stars";
}

// Connect with a blank address or user name shows its message and keeps the dialog open;
// with both given it ends with 1 and "address\path;user;password".
TEST_F(SettingsDialog, ConnectRefusesABlankAddressOrUserAndOtherwiseGivesTheResult) {
    // Each refusal row leaves just one entry blank, so the message can be tied to that entry. The
    // last row shows that a blank password is accepted.
    const struct {
        const char* address;
        const char* user;
        const char* password;
        const char* refusal;  // the message's caption, or null when Connect ends the dialog
        const char* message;
    } cases[] = {
        {"", "ops", "pw", "IP Is Blank", "Please enter a valid IP."},
        {"H\\dir", "", "pw", "User Name is Blank", "Please enter a user name."},
        {"H\\dir\\sub", "ops", "pw", nullptr, nullptr},
        {"H", "ops", "", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + "|" + c.user);
        ServerSettingsDialog dialog(c.address, c.user, c.password);
        std::string caption, text;
        bool stillOpen = false;
        WhenModal([&](XQDialog& settings) {
            ClickView(settings, "OKButton");
            // An accepted Connect ends the dialog, so there is no message to wait for.
            if (!c.refusal) return;
            // The steps are chained: Connect opens the message, its OK button closes it, and the
            // innermost callback then looks at the settings dialog again. Each nested call passes
            // the dialog that is on top at that moment. The pointer s is copied into the
            // callbacks, because they can run after the lambda that owns the reference has
            // returned.
            WhenModal(
                [&, s = &settings](XQDialog& message) {
                    caption = message.Label().CStr();
                    XView* shown = message.FindView("DialogText", true);
                    text = shown ? shown->Label().CStr() : "";
                    ClickView(message, "OKButton");
                    WhenModal(
                        [&, s](XQDialog&) {
                            // Result 0 means that no button has ended the dialog yet; Connect
                            // gives 1 and Cancel gives 2. This must be read before the Cancel
                            // click below changes it.
                            stillOpen = s->isShowing() && s->Result() == 0;
                            ClickView(*s, "CancelButton");
                        },
                        &message);
                },
                &settings);
        });
        const int32 answer = dialog.Exec(nullptr);
        if (c.refusal) {
            EXPECT_EQ(answer, 2);
            EXPECT_EQ(caption, c.refusal);
            EXPECT_EQ(text, c.message);
            EXPECT_TRUE(stillOpen);
        } else {
            EXPECT_EQ(answer, 1);
            // The separators stay even when the password is blank: "H", "ops" and "" give
            // "H;ops;".
            EXPECT_EQ(std::string(dialog.Text().CStr()), std::string(c.address) + ";" + c.user + ";" + c.password);
        }
    }
}

TEST_F(SettingsDialog, TypedTextsMakeTheResultAndEscapeCancels) {
    ServerSettingsDialog dialog("A\\Share", "", "");
    WhenModal([&](XQDialog& d) {
        auto& settings = static_cast<ServerSettingsDialog&>(d);
        // The address is selected: typing replaces it.
        TypeText(d, "H\\x");
        // TypeText is given the dialog rather than a field, so the focus decides where the text
        // goes and must be moved before each entry.
        settings.UserField()->SetFocus(true);
        TypeText(d, "ops");
        settings.PasswordField()->SetFocus(true);
        // The password contains the separator on purpose. The result joins the entries without
        // escaping, so "s;1" appears unchanged at the end.
        TypeText(d, "s;1");
        ClickView(d, "OKButton");
    });
    ASSERT_EQ(dialog.Exec(nullptr), 1);
    EXPECT_STREQ(dialog.Text().CStr(), "H\\x;ops;s;1");

    // Address and user are both filled in, so Connect would be accepted here; the answer 2
    // therefore shows that Escape cancels.
    ServerSettingsDialog cancelled("A\\Share", "ops", "");
    WhenModal([&](XQDialog& d) { TypeKey(d, juce::KeyPress::escapeKey); });
    EXPECT_EQ(cancelled.Exec(nullptr), 2);
}

// Without one of the fields Connect does nothing: only Cancel ends the dialog.
TEST_F(SettingsDialog, ATemplateWithoutAFieldNeverConnects) {
    for (const char* field : {"IPTextField", "UserTextField", "PasswordTextField"}) {
        SCOPED_TRACE(field);
        std::string text = DialogTemplate();
        const std::string name = std::string("name:") + field;
        // Renaming the field keeps the rest of the template intact but hides the field from a
        // lookup by its name. If the template lacks the name, find returns npos and replace throws
        // std::out_of_range, so the test cannot pass on an unchanged template.
        text.replace(text.find(name), name.size(), "name:Other");
        InstallSkin(text);
        // No entry is blank, so a refusal for a blank one cannot be the reason the dialog stays
        // open.
        ServerSettingsDialog dialog("H\\dir", "ops", "pw");
        bool open = false;
        WhenModal([&](XQDialog& d) {
            ClickView(d, "OKButton");
            open = d.isShowing() && d.Result() == 0;
            ClickView(d, "CancelButton");
        });
        EXPECT_EQ(dialog.Exec(nullptr), 2);
        EXPECT_TRUE(open);
    }
}

}  // namespace
