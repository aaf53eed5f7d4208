// The small dialogs and name checks that the file browsers share: the file error box for
// six file errors, the replace question, and the validators that a text-entry dialog asks
// before it accepts a typed file or folder name. Every text belongs to the translation
// context "FileDialogs". GUI thread only.
#pragma once

#include <QString>

#include "core/XString.h"
#include "core/XTypes.h"
#include "qt/views/XQDialog.h"

class QWidget;

// The text translated in the context "FileDialogs".
QString XFileDialogsText(const char* text);
// Runs the plain error box (caption "Error", button "OK", no owner) with a finished text,
// centred on `centreOn` when given.
void XShowFileError(const QString& text, QWidget* centreOn = nullptr);

// The error box of a file error: 0 reading, 1 writing, 2 name too long, 3 forbidden
// characters, 4 wrong extension, 5 obsolete format; any other code leaves the text empty.
class FileErrorDialog : public XQMessageDialog {
public:
    FileErrorDialog(int32 code, const char* fileName = nullptr, QWidget* owner = nullptr);
    // The text shown for a code and an optional file name.
    static QString TextFor(int32 code, const char* fileName);
};

// The question before a file or folder is overwritten ("Confirm File Replace" /
// "Confirm Folder Replace"); Exec answers 1 only for OK.
class ConfirmReplaceDialog : public XQOkCancelDialog {
public:
    ConfirmReplaceDialog(const char* name, bool isFolder, QWidget* owner = nullptr);
};

// Accepts a file name for the folder it will be used in: refuses names that are too long
// or hold a forbidden character (with FileErrorDialog), and asks before an existing file
// (the name with the extension appended when it lacks it) would be replaced.
class ValidateFileName : public XTextValidator {
public:
    ValidateFileName(const char* extension, const char* folder);
    bool Validate(const char* text, XQDialog* dialog) override;

    const XString& Extension() const { return fExtension; }
    const XString& Folder() const { return fFolder; }

protected:
    // Selects the whole text of the dialog's "TextField" and gives it the focus.
    static void Refocus(XQDialog* dialog);

    XString fExtension;
    XString fFolder;
};

// Accepts a new folder's name: not empty, not too long, no forbidden character, and not
// the name of a folder that already exists in the validator's folder.
class ValidateFolderName : public ValidateFileName {
public:
    explicit ValidateFolderName(const char* folder);
    bool Validate(const char* text, XQDialog* dialog) override;
};
