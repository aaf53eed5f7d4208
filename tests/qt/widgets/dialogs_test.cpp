// Skinned dialogs run modally from their templates: a timer presses the template's buttons
// while XQDialog::Exec runs its loop. Message, OK/Cancel and text-entry dialogs, the blank
// entry and the validator, centring on the owner's screen, the shape picture's opacity and
// the Caps Lock parameter.
#include "qt/views/XQDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <string>

#include "DialogTestSupport.h"
#include "QtViewTestSupport.h"
#include "core/XParam.h"
#include "core/XString.h"
#include "models/XTemplateParser.h"
#include "qt/views/XControl.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XQView.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XTextEditView.h"
#include "qt/widgets/XWidgetControls.h"

namespace {

using th::test::AddTemplate;
using th::test::PressWhenShown;

// Each test arms PressWhenShown and then calls Exec, which blocks until a button ends the dialog;
// arming it afterwards would be too late. The callback runs while the dialog is open and before
// the press, so it can read labels, change the field or arm the next press. Exec then returns 1
// for OK, 2 for Cancel and 0 for the close box. The application, the control keywords and the
// templates are set up once and shared by the tests.
XQtApplication& App() {
    return th::test::FrameworkApp("dialogs");
}

// Gives a fixed answer, no by default, and records how often it was asked. The text is copied into
// a string, so it can still be read after the dialog has gone.
class CountingValidator : public XTextValidator {
public:
    bool Validate(const char* text, XQDialog*) override {
        ++calls;
        last = text;
        return answer;
    }
    bool answer = false;
    int calls = 0;
    std::string last;
};

int gCapsToggles = 0;

class Dialogs : public ::testing::Test {
protected:
    // Runs once for the suite. The Caps Lock functions are replaced before the GUI module starts,
    // so the tests neither read nor switch the real key; isOn says yes, which is the 1.0 the
    // parameter test expects.
    static void SetUpTestSuite() {
        App();
        XCapsLockOps caps;
        caps.isOn = [] { return true; };
        caps.toggle = [] { ++gCapsToggles; };
        SetCapsLockOps(caps);
        InstallWidgetControls();
        InitGuiModule();
        th::test::AddDialogTemplates();
        // A bare 200 by 100 dialog whose OKButton is a text view. The centring test computes with
        // this size.
        AddTemplate("Plain.txt", "view:basic\nframe:0,0,200,100\n\nview:text\nname:OKButton\nframe:0,0,50,20\n");
    }
    void SetUp() override { XView::ResetTemplateDefaults(); }
};

TEST_F(Dialogs, AMessageDialogShowsItsTextsAndAnswersOK) {
    XQMessageDialog dialog("Attention", "Disk full", nullptr, "", 0, "Fine");
    EXPECT_STREQ(dialog.TemplateName().CStr(), "Dialogs\\OKDialog.txt");
    QString title, text, ok, host;
    // The locals are captured by reference, which holds because the callback runs inside Exec,
    // before this scope ends.
    PressWhenShown("OKButton", [&](XQDialog* d) {
        title = d->FindView("Title")->Label();
        text = d->FindView("DialogText")->Label();
        ok = d->FindView("OKButton")->Label();
        host = d->Content()->Label();
    });
    EXPECT_EQ(dialog.Exec(nullptr), 1);
    EXPECT_EQ(title, "Attention");
    EXPECT_EQ(text, "Disk full");
    EXPECT_EQ(ok, "Fine");
    EXPECT_EQ(host, "Attention");
    EXPECT_EQ(dialog.size(), QSize(300, 120));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(Dialogs, OkCancelAnswersTwoForCancelAndZeroWhenHidden) {
    XQOkCancelDialog cancel("Quit", "Really?");
    EXPECT_STREQ(cancel.TemplateName().CStr(), "Dialogs\\okcanceldialog.txt");
    PressWhenShown("CancelButton");
    EXPECT_EQ(cancel.Exec(nullptr), 2);

    XQOkCancelDialog closed("Quit", "Really?");
    PressWhenShown("closeBox");
    EXPECT_EQ(closed.Exec(nullptr), 0);

    // The same dialog runs again with a fresh result.
    PressWhenShown("OKButton");
    // This object answered 0 just above, so 1 shows that the old result does not stick.
    EXPECT_EQ(closed.Exec(nullptr), 1);
}

TEST_F(Dialogs, TextEntryTakesTheFieldsText) {
    XQTextEntryDialog dialog("Name", "Enter a name", "Track 1");
    EXPECT_STREQ(dialog.TemplateName().CStr(), "Dialogs\\GetTextDialog.txt");
    bool focused = false;
    PressWhenShown("OKButton", [&](XQDialog* d) {
        auto* field = dynamic_cast<XTextEditView*>(d->FindView("TextField"));
        // Inside a lambda this leaves only the lambda; the test body carries on with the result of
        // Exec.
        ASSERT_NE(field, nullptr);
        // The field (or the box inside it) has the keyboard focus.
        for (XView* v = d->Content()->FocusView(); v; v = v->Parent()) focused = focused || v == field;
        XString shown;
        field->GetText(shown);
        EXPECT_STREQ(shown.CStr(), "Track 1");
        // Replaces the text just before OK is pressed, so Text() must return what the field holds
        // then and not the initial "Track 1".
        field->SetText(QString("Track 2"), true);
    });
    EXPECT_EQ(dialog.Exec(nullptr), 1);
    EXPECT_TRUE(focused);
    EXPECT_EQ(dialog.Text(), "Track 2");
}

TEST_F(Dialogs, TextEntryKeepsLettersOutsideAscii) {
    // The first two texts fit in Latin-1 but the euro sign does not, so a conversion through
    // Latin-1 on the way would fail on the third.
    for (const QString& typed :
         {QString::fromUtf8("café"), QString::fromUtf8("Ångström mix"), QString::fromUtf8("€ take")}) {
        XQTextEntryDialog dialog("Name", "Enter a name", "Track 1");
        PressWhenShown("OKButton", [&](XQDialog* d) {
            auto* field = dynamic_cast<XTextEditView*>(d->FindView("TextField"));
            ASSERT_NE(field, nullptr);
            field->SetText(typed, true);
        });
        EXPECT_EQ(dialog.Exec(nullptr), 1);
        EXPECT_EQ(dialog.Text(), typed);
    }
}

TEST_F(Dialogs, ABlankEntryShowsTheErrorBoxAndKeepsTheDialogOpen) {
    XQTextEntryDialog dialog("Name", "Enter a name", "");
    QString errorText;
    // Three presses are nested, each armed by the callback before it: OK on the entry dialog, OK
    // on the error box, then Cancel on the entry dialog, which is still open. That is why Exec
    // returns 2.
    PressWhenShown("OKButton", [&](XQDialog*) {
        // The blank-entry box opens from inside this press; answer it, then cancel.
        PressWhenShown("OKButton", [&](XQDialog* error) {
            errorText = error->FindView("DialogText")->Label();
            EXPECT_NE(error, &dialog);
            PressWhenShown("CancelButton");
        });
    });
    EXPECT_EQ(dialog.Exec(nullptr), 2);
    EXPECT_EQ(errorText, "The entry is blank.");

    // The last argument permits a blank entry, so a single OK ends the dialog with 1 and an empty
    // text.
    XQTextEntryDialog allowed("Name", "Enter a name", "", nullptr, nullptr, nullptr, 0, "OK", "Cancel", true);
    PressWhenShown("OKButton");
    EXPECT_EQ(allowed.Exec(nullptr), 1);
    EXPECT_EQ(allowed.Text(), "");
}

TEST_F(Dialogs, AValidatorThatSaysNoKeepsTheDialogOpenQuietly) {
    CountingValidator validator;
    XQTextEntryDialog dialog("Name", "Enter a name", "bad", &validator);
    // Cancel is armed directly, with no press for an error box in between, since a refusal by the
    // validator shows none.
    PressWhenShown("OKButton", [&](XQDialog*) { PressWhenShown("CancelButton"); });
    EXPECT_EQ(dialog.Exec(nullptr), 2);
    // One call for OK and none for Cancel.
    EXPECT_EQ(validator.calls, 1);
    EXPECT_EQ(validator.last, "bad");

    validator.answer = true;
    XQTextEntryDialog good("Name", "Enter a name", "good", &validator);
    PressWhenShown("OKButton");
    EXPECT_EQ(good.Exec(nullptr), 1);
    EXPECT_EQ(good.Text(), "good");
}

TEST_F(Dialogs, ADialogOnAnOwnerHalfOffTheScreenIsCentredInTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget owner;
    // The owner starts 100 pixels inside the right edge and is 400 wide, so its centre lies beyond
    // the screen and centring on it would put the dialog outside.
    owner.setGeometry(screen.right() - 100, screen.top() + 50, 400, 300);
    XQMessageDialog dialog("Caption", "Text", &owner, "Plain.txt");
    QRect shown;
    PressWhenShown("OKButton", [&](XQDialog* d) { shown = d->geometry(); });
    EXPECT_EQ(dialog.Exec(&owner), 1);
    EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y();
    // Halving both values lets some one-pixel rounding differences pass: 958 and 959 both give
    // 479.
    EXPECT_EQ(shown.center().x() / 2, screen.center().x() / 2);

    QWidget inside;
    inside.setGeometry(screen.left() + 10, screen.top() + 10, 400, 300);
    XQMessageDialog centred("Caption", "Text", &inside, "Plain.txt");
    PressWhenShown("OKButton", [&](XQDialog* d) { shown = d->geometry(); });
    EXPECT_EQ(centred.Exec(&inside), 1);
    // The dialog is centred on an owner that fits the screen: (400 - 200) / 2 = 100 across and
    // (300 - 100) / 2 = 100 down from the owner's corner.
    EXPECT_EQ(shown.topLeft(), QPoint(screen.left() + 10 + 100, screen.top() + 10 + 100));
}

TEST_F(Dialogs, AShapePictureWithABadOpacityUsesPointEight) {
    // Opaque pixels fill x 5 to 34 and y 5 to 24 inside a transparent border. The mask must
    // therefore leave out (1, 1) and contain (20, 15).
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 35; ++x) image.setPixel(x, y, qRgb(200, 10, 10));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    XResourceManager::Global().AddPackedImage("shape.png", png.constData(), int(png.size()));

    XQMessageDialog dialog("Caption", "Text");
    dialog.SetShapePicture("shape.png", 1.5f);
    // 1.5 is out of range and becomes 0.8. The tolerance is needed because Qt keeps window opacity
    // in steps of 1/255, so 0.5 reads back as about 0.498.
    EXPECT_NEAR(dialog.windowOpacity(), 0.8, 0.01);
    EXPECT_FALSE(dialog.mask().isEmpty());
    EXPECT_FALSE(dialog.mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(dialog.mask().contains(QPoint(20, 15)));
    dialog.SetShapePicture("shape.png", 0.5f);
    EXPECT_NEAR(dialog.windowOpacity(), 0.5, 0.01);
    dialog.SetShapePicture("no such picture", 0.3f);
    // A picture that is not found changes nothing: the opacity stays at 0.5 and the 0.3 is
    // ignored.
    EXPECT_NEAR(dialog.windowOpacity(), 0.5, 0.01);
}

TEST_F(Dialogs, TheKeyboardParametersAndConstants) {
    XParam* caps = FindParam("%s", "keyboard\\caps");
    ASSERT_NE(caps, nullptr);
    ASSERT_NE(FindParam("%s", "keyboard\\shift"), nullptr);
    EXPECT_DOUBLE_EQ(caps->Value(), 1.0);  // the Caps Lock state at start
    // The counter is never reset, so the checks compare with its value here. Going from 1 to 0 and
    // back to 1 must toggle once each time.
    const int before = gCapsToggles;
    caps->SetValueApproved(0.0, true);
    EXPECT_EQ(gCapsToggles, before + 1);
    caps->SetValueApproved(1.0, true);
    EXPECT_EQ(gCapsToggles, before + 2);
    int32 v = 0;
    ASSERT_TRUE(FindTemplateConstant("X_TEXTENTRY_CLEAR", &v));
    EXPECT_EQ(v, XFourCC("txtc"));
    ASSERT_TRUE(FindTemplateConstant("X_NUM_ENTRY_UP", &v));
    EXPECT_EQ(v, XFourCC("numu"));
    ASSERT_TRUE(FindTemplateConstant("X_NUM_ENTRY_DOWN", &v));
    EXPECT_EQ(v, XFourCC("numd"));
}

}  // namespace
