// The file manager's small dialogs on JUCE: the file error box, the replace question, the
// name validators of the text-entry dialog, and the progress dialog that shows a transfer
// running on another thread. The decisions they show come from the core (XFileRules).
#pragma once

#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XStringParam.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "juce/base/XBroadcaster.h"
#include "juce/views/XQDialog.h"

inline namespace juce_edition {

// The error box of a file error: 0 reading, 1 writing (with the file name when one is
// given), 2 name too long, 3 forbidden characters, 4 no name, 5 wrong extension, 6 obsolete
// format; any other code leaves the text empty.
class FileErrorDialog : public XQErrorDialog {
public:
    explicit FileErrorDialog(int32 code, const char* fileName = nullptr);
    static XString TextFor(int32 code, const char* fileName);
};

// The question before a file or folder is overwritten; Exec answers 1 only for OK.
class ConfirmReplaceDialog : public XQOkCancelDialog {
public:
    ConfirmReplaceDialog(const char* name, bool isFolder, XView* owner = nullptr);
};

// Accepts a file name for the folder it will be used in: the last component of the typed
// text must be a valid name (else FileErrorDialog 2, 3 or 4), and an existing file of that
// name (the extension added when it lacks it) is replaced only after the user agrees.
class ValidateFileName : public XQTextEntryValidator {
public:
    ValidateFileName(const char* extension, const char* folder);
    bool Validate(const char* text, XQTextEntryDialog* dialog) override;

    // The path the typed text stands for: the folder, the text without trailing spaces and
    // the extension unless the name already ends with it (a "." put between when needed).
    XString PathFor(const char* text) const;

protected:
    // Selects the whole entry of the dialog's field and gives it the focus.
    static void Refocus(XQTextEntryDialog* dialog);

    XString fExtension;
    XString fFolder;
};

// Accepts a new folder's name: not empty, not too long, no forbidden character, and not a
// folder that exists in the validator's folder. Without a dialog it refuses.
class ValidateFolderName : public ValidateFileName {
public:
    explicit ValidateFolderName(const char* folder);
    bool Validate(const char* text, XQTextEntryDialog* dialog) override;
};

// The modal dialog of a transfer running on another thread ("Dialogs\ProgressDialog.txt"):
// "ProgressBar" shows the progress (0 to 100), "ProgressText" the text, and "OKButton",
// labelled "Abort", is shown only when asked for and then notifies `aborted`.
//
// The receiver operations may be called on any thread: they hand their work to the dialog's
// handler on the GUI thread, which alone touches the parameters and ends the dialog. Only
// the half-second pauses of Complete and Finish run on the calling thread. The dialog ends
// with 1 after Finish, 3 after Fail, 2 when the user closes it, and 1 for Escape or Return.
class XProgressDialog : public XQMessageDialog {
public:
    XProgressDialog(const XString& caption, const XString& text, XView* owner = nullptr, bool showOk = false);

    // Every ":" shows as "|".
    void SetText(const char* text);
    // Held to 0..100 (a negative value, read as unsigned, is above 100).
    void SetProgress(int32 value);
    // item / total of 100, a total of 0 taken as 1.
    void ShowProgress(int32 item, int32 total);
    // Adds step; past 100 it becomes step when wrapping from 100, else 100.
    void Advance(int32 step, bool wrap);
    void Reset();
    // 100 and "Completed!", then half a second on the calling thread.
    void Complete();
    // Ends the dialog with 3.
    void Fail();
    // Half a second on the calling thread, then ends the dialog with 1.
    void Finish();

    void InitContent() override;
    // 1500: notifies `aborted`, the dialog stays; the receiver operations' messages; the
    // rest as a message dialog.
    void MessageReceived(XMessage* message) override;

    XNumericParam& ProgressParam() { return progress_; }
    XStringParam& TextParam() { return progressText_; }

    XBroadcaster<> aborted;

    // What the operations hand to the GUI thread.
    static constexpr int32 kMsgSetText = XFourCC("pgTx");
    static constexpr int32 kMsgSetProgress = XFourCC("pgVa");
    static constexpr int32 kMsgAdvance = XFourCC("pgAd");
    static constexpr int32 kMsgEnd = XFourCC("pgEn");

private:
    void Post(XMessage& message);

    XNumericParam progress_;
    XStringParam progressText_;
    bool showOk_;
};

}  // namespace juce_edition
