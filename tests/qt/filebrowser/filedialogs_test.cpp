// The file dialogs and name validators: the file error box's texts, the replace question,
// and the validators as a text-entry dialog asks them, with the files they look at made in
// the test's machine root.
#include "qt/filebrowser/XFileDialogs.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "FileDialogsTestSupport.h"
#include "qt/widgets/XTextEditView.h"

namespace {

using th::test::Answer;
using th::test::AnswerDialogs;
using th::test::PressWhenShown;
using th::test::SeenDialog;

// Every box here runs modally inside the call that opens it, so a test arms its answer before that
// call. The helper presses the named button and records what the box showed.
class FileDialogs : public th::test::FileFixture {
protected:
    // One entry for each answered dialog, in the order shown. Later AnswerDialogs calls append to
    // it, so a test that counts boxes per step clears it first.
    std::vector<SeenDialog> seen;
};

TEST_F(FileDialogs, FileErrorTexts) {
    struct Case {
        // Codes 0 and 1 put the name into the sentence, and null and "" both give the nameless
        // form. The other codes ignore the name, as "x" with code 2 shows, and an unknown code
        // such as 6 or -1 gives an empty text.
        int32 code;
        const char* name;
        const char* text;
    } cases[] = {
        {0, nullptr, "An error occurred reading the file."},
        {0, "", "An error occurred reading the file."},
        {0, "take1.wav", "An error occurred reading the file take1.wav."},
        {1, nullptr, "An error occurred writing the file."},
        {1, "mix.wav", "An error occurred writing the file mix.wav."},
        {2, "x", "A filename cannot be longer than 255 characters."},
        {3, nullptr, "A filename cannot contain any of the following characters: \\ / : * ? \" < > |"},
        {4, nullptr, "Incorrect file extension."},
        {5, nullptr, "The file cannot be opened because the file format is obsolete."},
        {6, "x", ""},
        {-1, nullptr, ""},
    };
    // The streamed code tells which row failed, since EXPECT_EQ lets the loop run on.
    for (const Case& c : cases) EXPECT_EQ(FileErrorDialog::TextFor(c.code, c.name), c.text) << c.code;

    FileErrorDialog dialog(0, "take1.wav");
    AnswerDialogs({{"OKButton"}}, &seen);
    // Exec returns 1 for OK and, as the next test shows, 2 for Cancel.
    EXPECT_EQ(dialog.Exec(nullptr), 1);
    // An ASSERT, because seen[0] below would read past the end of an empty vector.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Error");
    EXPECT_EQ(seen[0].text, "An error occurred reading the file take1.wav.");
    EXPECT_EQ(seen[0].ok, "OK");
}

TEST_F(FileDialogs, ReplaceQuestions) {
    ConfirmReplaceDialog file("take1.wav", false);
    AnswerDialogs({{"OKButton"}}, &seen);
    EXPECT_EQ(file.Exec(nullptr), 1);
    // The second argument picks the folder wording, which changes the caption and both nouns of
    // the question.
    ConfirmReplaceDialog folder("Takes", true);
    AnswerDialogs({{"CancelButton"}}, &seen);
    EXPECT_EQ(folder.Exec(nullptr), 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "Confirm File Replace");
    EXPECT_EQ(seen[0].text, "A file named \"take1.wav\" already exists. Do you wish to overwrite the existing file?");
    EXPECT_EQ(seen[1].caption, "Confirm Folder Replace");
    EXPECT_EQ(seen[1].text, "A folder named \"Takes\" already exists. Do you wish to overwrite the existing folder?");
}

TEST_F(FileDialogs, FolderNameValidator) {
    Folder("C:\\dir\\Takes");
    Write("C:\\dir\\notes", "a file");
    ValidateFolderName validator("C:\\dir");
    EXPECT_STREQ(validator.Folder().CStr(), "C:\\dir");
    // Accepted without a word: a new name, a name taken by a file, 255 characters.
    EXPECT_TRUE(validator.Validate("Mixes", nullptr));
    // Only a folder blocks a folder name here: "notes" exists in C:\dir, but as a file.
    EXPECT_TRUE(validator.Validate("notes", nullptr));
    EXPECT_TRUE(validator.Validate(std::string(255, 'n').c_str(), nullptr));
    // An empty name is refused, yet without a box, so no answer is armed for it.
    EXPECT_FALSE(validator.Validate("", nullptr));
    EXPECT_TRUE(seen.empty());

    // Kept in a named string because the table below stores only its c_str() pointer, which must
    // stay valid through the loop.
    const std::string tooLong(256, 'n');
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {tooLong.c_str(), "A folder name cannot be longer than 255 characters. Please enter a shorter filename."},
        {"a:b",
         "A folder name cannot contain any of the following characters: \\ / : * ? \" < > |\r\nPlease enter a "
         "valid filename."},
        {"x?",
         "A folder name cannot contain any of the following characters: \\ / : * ? \" < > |\r\nPlease enter a "
         "valid filename."},
        {"takes", "A folder named \"takes\" already exists. Please enter a different name."},
    };
    // The last row types "takes" while the folder on disk is "Takes": the match ignores case, and
    // the message quotes the typed spelling.
    for (const Case& c : cases) {
        seen.clear();
        AnswerDialogs({{"OKButton"}}, &seen);
        EXPECT_FALSE(validator.Validate(c.text, nullptr));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, "Error");
        EXPECT_EQ(seen[0].text, c.message);
    }
    // A folder given with its trailing backslash.
    ValidateFolderName rooted("C:\\dir\\");
    // The extra separator must not hide the existing folder, so this refusal brings up a box too
    // and needs its answer.
    AnswerDialogs({{"OKButton"}}, &seen);
    EXPECT_FALSE(rooted.Validate("Takes", nullptr));
}

TEST_F(FileDialogs, FileNameValidatorAsksBeforeReplacing) {
    Write("C:\\dir\\take1.wav", "audio");
    // The extension is given with its dot and is added to a typed name that lacks it, so "take2"
    // stands for take2.wav.
    ValidateFileName validator(".wav", "C:\\dir");
    EXPECT_STREQ(validator.Extension().CStr(), ".wav");
    EXPECT_TRUE(validator.Validate("take2", nullptr));
    EXPECT_TRUE(validator.Validate("take2.wav", nullptr));
    EXPECT_TRUE(seen.empty());
    // Both spellings name take1.wav; trailing spaces do not count.
    for (const char* text : {"take1", "take1.wav", "take1  "}) {
        seen.clear();
        // Each spelling is asked twice: Cancel refuses the name, OK accepts it. Accepting leaves
        // take1.wav on disk, or the next spelling would find nothing to ask about.
        AnswerDialogs({{"CancelButton"}}, &seen);
        EXPECT_FALSE(validator.Validate(text, nullptr)) << text;
        AnswerDialogs({{"OKButton"}}, &seen);
        EXPECT_TRUE(validator.Validate(text, nullptr)) << text;
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].caption, "Confirm File Replace");
    }
    // seen still holds the last round, typed as "take1  ". The question quotes it without the
    // trailing spaces and without the added extension.
    EXPECT_EQ(seen[0].text, "A file named \"take1\" already exists. Do you wish to overwrite the existing file?");
    // The extension is compared with regard to case: TAKE1.WAV gets ".wav" appended.
    EXPECT_TRUE(validator.Validate("TAKE1.WAV", nullptr));

    // Without an extension the name is the file's name.
    ValidateFileName plain("", "C:\\dir");
    // Nothing is appended here, so "take1" does not stand for take1.wav and no question comes.
    EXPECT_TRUE(plain.Validate("take1", nullptr));
    seen.clear();
    // Closing the question by its close box counts as a refusal, like Cancel.
    AnswerDialogs({{"closeBox"}}, &seen);
    EXPECT_FALSE(plain.Validate("take1.wav", nullptr));
    EXPECT_EQ(seen.size(), 1u);

    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {std::string(256, 'n'), "A filename cannot be longer than 255 characters."},
        {"a|b", "A filename cannot contain any of the following characters: \\ / : * ? \" < > |"},
    };
    for (const Case& c : cases) {
        seen.clear();
        AnswerDialogs({{"OKButton"}}, &seen);
        EXPECT_FALSE(validator.Validate(c.text.c_str(), nullptr));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, "Error");
        EXPECT_EQ(seen[0].text, c.message);
    }
    // 251 characters and the four of ".wav" make exactly 255, so the name fits even with the
    // extension counted.
    EXPECT_TRUE(validator.Validate(std::string(251, 'n').c_str(), nullptr));
}

TEST_F(FileDialogs, ARefusedNameIsSelectedAndFocusedInTheEntryDialog) {
    Folder("C:\\dir\\Takes");
    ValidateFolderName validator("C:\\dir");
    // The validator is declared before the dialog that gets its address, so it is destroyed after
    // it.
    XQTextEntryDialog dialog("Create New Folder", "New Folder Name:", "", &validator);
    bool selected = false;
    bool focused = false;
    // Type an existing name and press OK; the error box comes; after it the field is checked
    // and the dialog cancelled.
    PressWhenShown("OKButton", [&](XQDialog* d) {
        auto* field = dynamic_cast<XTextEditView*>(d->FindView("TextField"));
        ASSERT_NE(field, nullptr);
        field->SetText(QString("Takes"), true);
        // Selection and focus are taken away first, so that finding both later can only be the
        // work of the refusal.
        field->EditBox()->SetSelection(XEditPos(0), XEditPos(0), false);
        field->SetFocus(false);
        // Armed before this callback returns, because the OK press that follows opens the error
        // box. The Cancel step is armed from inside that box in the same way, before it closes.
        PressWhenShown("OKButton", [&](XQDialog*) {
            PressWhenShown("CancelButton", [&](XQDialog* again) {
                auto* f = dynamic_cast<XTextEditView*>(again->FindView("TextField"));
                selected = f->EditBox()->HasSelection() && f->EditBox()->SelectionStart() == XEditPos() &&
                           !(f->EditBox()->SelectionStop() == XEditPos());
                // The focus may sit in a view inside the field, so the walk goes from the focused
                // view up through its parents until it meets the field.
                for (XView* v = again->Content()->FocusView(); v; v = v->Parent()) focused = focused || v == f;
            });
        });
    });
    // The result is Cancel's 2: the first OK did not end the dialog, because the validator refused
    // the name.
    EXPECT_EQ(dialog.Exec(nullptr), 2);
    EXPECT_TRUE(selected);
    EXPECT_TRUE(focused);
}

}  // namespace
