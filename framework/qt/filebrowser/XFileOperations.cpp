/*
 * Carries out copying, moving, renaming and folder creation for the file browsers, joining the
 * rule functions that decide and do the disk work to the dialogs the user sees. A copy is checked
 * first, then refused or put to the user as a question, and only then carried out; a rename is
 * tried first and its outcome turned into a message. The copy functions report two flags: failed
 * for a copy that went wrong, and changed when the caller should list the receiving folder again.
 */
#include "qt/filebrowser/XFileOperations.h"

#include <QString>

#include "models/XBrowserRules.h"
#include "core/XFileUtils.h"
#include "models/XListingRules.h"
#include "qt/filebrowser/XFileDialogs.h"
#include "qt/views/XQDialog.h"

namespace {

QString Text(const char* text) {
    return XFileDialogsText(text);
}

QString Q(const XString& text) {
    return QString::fromUtf8(text.CStr());
}

// An OK/Cancel question; true only for OK.
bool AskOkCancel(const char* caption, const QString& text, QWidget* owner) {
    XQOkCancelDialog dialog(Text(caption), text, owner, nullptr, 0, "OK", "Cancel");
    return dialog.Exec(owner) == 1;
}

}  // namespace

XCopyOutcome XCopyOneItem(const XString& name, const XString& sourceFolder, const XString& destFolder, bool isMove,
                          QWidget* owner) {
    XCopyOutcome outcome;
    const XString dest = XJoinPath(destFolder.CStr(), name.CStr());
    const XString source = XJoinPath(sourceFolder.CStr(), name.CStr());
    // Several items of the receiving folder answer to the name: none is chosen for the user.
    if (const std::vector<XString> twins = XCaseTwinsIn(destFolder, name); !twins.empty()) {
        XShowFileError(Text(kXCaseTwinsRefusal).arg(Q(name), Q(XCaseTwinsText(twins))), owner);
        return outcome;
    }
    // A name that cannot be reached skips the check of the two paths and counts as code 5. Code 4
    // is the one that leads to the overwrite question below.
    const int32 code = XIsReachableName(name) ? XCheckCopyTarget(source, dest) : 5;
    if (const char* refusal = XOneItemRefusal(code)) {
        XShowFileError(Text(refusal).arg(Q(name), Q(dest)), owner);
        outcome.changed = true;
        return outcome;
    }
    // This has to come before the overwrite question: an item copied onto itself ends quietly,
    // with no question and no copy.
    if (XIsSamePlace(source, dest)) return outcome;
    if (code == 4 && !AskOkCancel(kXOverwriteCaption, Text(kXOverwriteQuestion).arg(Q(name), Q(dest)), owner))
        return outcome;
    outcome.failed = XCopyOrMoveItem(source, dest, isMove) != kXOk;
    outcome.changed = true;
    return outcome;
}

XCopyOutcome XCopyItems(const std::vector<XCopySource>& items, const XString& destFolder, bool isMove, QWidget* owner) {
    XCopyOutcome outcome;
    const XItemsCopyPlan plan = XPlanCopyItems(items, destFolder);
    if (plan.refusal) {
        QString text = Text(plan.refusal);
        if (plan.detail.IsEmpty())
            text = plan.unknown ? text : text.arg(Q(plan.name));
        else
            text = text.arg(Q(plan.name), Q(plan.detail));
        XShowFileError(text, owner);
        // An unknown item makes the caller list the folder again, though nothing was copied.
        outcome.changed = plan.unknown;
        return outcome;
    }
    if (plan.overwrites && !AskOkCancel(kXOverwriteAllCaption, Text(kXOverwriteAllQuestion), owner)) return outcome;
    // Copy in order; the first failure ends the pass.
    outcome.changed = true;
    XItemsCopier copier(destFolder, isMove);
    for (const XCopySource& item : items) {
        // Nothing here undoes the items copied before a failure, so changed is already set and the
        // caller lists them. A skipped item does not end the pass.
        switch (copier.CopyItem(item)) {
            case XItemsCopier::kCopied:
            case XItemsCopier::kSkipped: break;
            case XItemsCopier::kFailed: outcome.failed = true; return outcome;
            case XItemsCopier::kMissing: XShowFileError(Text(kXUnknownItemsCopyRefusal), owner); return outcome;
        }
    }
    return outcome;
}

bool XRenameItemChecked(const XString& folder, const XString& oldName, const XString& oldPath, const char* newName,
                        QWidget* owner) {
    const XRenameOutcome outcome = XRenameItem(folder, oldName, oldPath, newName);
    if (outcome.fileErrorCode >= 0) {
        FileErrorDialog error(outcome.fileErrorCode, nullptr, owner);
        error.Exec(owner);
        return false;
    }
    if (outcome.refusal) {
        const QString text = Text(outcome.refusal);
        // The name is filled in only where the text holds a %1, because QString::arg warns when
        // there is no place marker to replace.
        XShowFileError(text.contains(QLatin1String("%1")) ? text.arg(QString::fromUtf8(newName)) : text, owner);
        return false;
    }
    return outcome.renamed;
}

bool XRunNewFolderDialog(const XString& currentFolder, const XString& validatorFolder, QWidget* owner, XString* made) {
    ValidateFolderName validator(validatorFolder.CStr());
    XQTextEntryDialog dialog(Text("Create New Folder"), Text("New Folder Name:"), QString(), &validator, owner,
                             "Dialogs\\GetTextDialog.txt", 0, "OK", "Cancel");
    for (;;) {
        if (dialog.Exec(owner) != 1) return false;
        const QByteArray entered = dialog.Text().toUtf8();
        const XString path = XJoinPath(currentFolder.CStr(), entered.constData());
        // The validator looked in validatorFolder, which may differ from currentFolder, so the
        // final path is tested here as well. A clash reopens the same dialog, while a failed
        // creation ends the loop.
        if (XIsDirectory(path.CStr())) {
            XShowFileError(Text(kXNewFolderExists).arg(dialog.Text()));
            continue;
        }
        if (XCreateDirectoryTree(path.CStr()) != kXOk) {
            XShowFileError(Text(kXCannotCreateFolder));
            return false;
        }
        if (made) *made = path;
        return true;
    }
}
