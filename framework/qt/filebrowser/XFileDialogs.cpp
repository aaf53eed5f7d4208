/*
 * Supplies the message boxes of the file dialogs and the checks that a typed file or folder name
 * must pass. The text of a box is looked up under the "FileDialogs" translation context, except
 * for the two replace questions, which are used untranslated. A validator gets the typed text and
 * its dialog, shows any box itself, and returns true only when the name may be used. On each
 * refusal it puts the focus back in the name field, so the user can correct the entry.
 */
#include "qt/filebrowser/XFileDialogs.h"

#include <QCoreApplication>
#include <QString>
#include <cstring>

#include "models/XFileRules.h"
#include "core/XFileUtils.h"
#include "models/XListingRules.h"
#include "qt/views/XControl.h"
#include "qt/views/XView.h"
#include "qt/widgets/XTextEditView.h"

namespace {

// The two replace questions, made once when the program starts and shown as they stand.
const QString gReplaceFolderText =
    QStringLiteral("A folder named \"%1\" already exists. Do you wish to overwrite the existing folder?");
const QString gReplaceFileText =
    QStringLiteral("A file named \"%1\" already exists. Do you wish to overwrite the existing file?");

// The file error box's caption, translated on first use and kept.
const QString& ErrorCaption() {
    static const QString caption = XFileDialogsText("Error");
    return caption;
}

}  // namespace

QString XFileDialogsText(const char* text) {
    return QCoreApplication::translate("FileDialogs", text);
}

void XShowFileError(const QString& text, QWidget* centreOn) {
    XQFileErrorDialog dialog(text);
    dialog.Exec(centreOn);
}

// ---- FileErrorDialog --------------------------------------------------------------------------

FileErrorDialog::FileErrorDialog(int32 code, const char* fileName, QWidget* owner)
    : XQMessageDialog(ErrorCaption(), TextFor(code, fileName), owner, nullptr, 0, "OK") {}

// A code without a text gives an empty string. The name is filled into "%1" only for codes up to
// 1; for higher codes it still takes part in choosing the text but is not inserted.
QString FileErrorDialog::TextFor(int32 code, const char* fileName) {
    const bool withName = fileName && *fileName;
    const char* text = XFileErrorText(code, withName);
    if (!text) return QString();
    return withName && code <= 1 ? XFileDialogsText(text).arg(QString::fromUtf8(fileName)) : XFileDialogsText(text);
}

// ---- ConfirmReplaceDialog ---------------------------------------------------------------------

ConfirmReplaceDialog::ConfirmReplaceDialog(const char* name, bool isFolder, QWidget* owner)
    : XQOkCancelDialog(XFileDialogsText(isFolder ? "Confirm Folder Replace" : "Confirm File Replace"),
                       (isFolder ? gReplaceFolderText : gReplaceFileText).arg(QString::fromUtf8(name ? name : "")),
                       owner, nullptr, 0, "OK", "Cancel") {}

// ---- validators -------------------------------------------------------------------------------

ValidateFileName::ValidateFileName(const char* extension, const char* folder)
    : fExtension(extension), fFolder(folder) {}

// Selects the whole entry so that typing replaces it. A dialog without a "TextField" child is left
// as it is, since both casts then give null.
void ValidateFileName::Refocus(XQDialog* dialog) {
    if (!dialog) return;
    XView* field = dialog->FindView("TextField");
    if (auto* edit = dynamic_cast<XTextEditView*>(field)) edit->SelectAll();
    if (auto* control = dynamic_cast<XControl*>(field)) control->SetFocus(true);
}

bool ValidateFileName::Validate(const char* text, XQDialog* dialog) {
    const int32 check = XValidateFileName(text);
    if (check == 2 || check == 3) {
        FileErrorDialog error(check, nullptr, dialog);
        error.Exec(dialog);
        Refocus(dialog);
        return false;
    }
    // Any other non-zero result is refused without a box.
    if (check != 0) {  // an empty name: nothing to check it against
        Refocus(dialog);
        return false;
    }
    XString name;
    XString(text).TrimRight(' ', name);
    XString path = XJoinPath(fFolder.CStr(), name.CStr());
    // The comparison is case-sensitive: with ".txt", "notes" becomes "notes.txt" and "notes.TXT"
    // becomes "notes.TXT.txt". The length test keeps the pointer from starting before the path's
    // first character.
    if (!fExtension.IsEmpty() &&
        (path.Length() < fExtension.Length() ||
         std::strcmp(path.CStr() + path.Length() - fExtension.Length(), fExtension.CStr()) != 0))
        path += fExtension;
    if (XFileExists(path, false)) {
        ConfirmReplaceDialog confirm(name.CStr(), false, dialog);
        // Any result but 1 counts as a no, so closing the question never accepts the name.
        if (confirm.Exec(dialog) != 1) {
            Refocus(dialog);
            return false;
        }
    }
    return true;
}

ValidateFolderName::ValidateFolderName(const char* folder) : ValidateFileName("", folder) {}

bool ValidateFolderName::Validate(const char* text, XQDialog* dialog) {
    // The directory test is passed in as a function, and the verdict decides which box appears.
    const XFolderNameCheck check = XCheckFolderName(fFolder.CStr(), text, &XIsDirectory);
    if (check.verdict == XFolderNameCheck::kAccept) return true;
    if (check.verdict == XFolderNameCheck::kRefused)
        XShowFileError(XFileDialogsText(check.refusal));
    else if (check.verdict == XFolderNameCheck::kExists)
        XShowFileError(XFileDialogsText(check.refusal).arg(QString::fromUtf8(text)));
    // Reached for every verdict but acceptance, including one that shows no box.
    Refocus(dialog);
    return false;
}
