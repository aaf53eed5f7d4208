/*
 * Drives a package install from the questions to the record entry. InstallRows and
 * RunSingleInstall share one order: get the needed application closed, run the script through a
 * ScriptInterpreter, and write the record entry only after the script has returned kXOk. The
 * shared InstallerState takes the pending name and version into the script run and brings
 * failureReason back for the messages. Guard objects end the pending record and the row's install
 * on the way out, so a new return needs no cleanup of its own for them.
 */
#include "engine/InstallFlow.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/XLog.h"
#include "juce/base/XFileOps.h"
#include "engine/InstallerPaths.h"
#include "engine/InstallerSystem.h"
#include "engine/PackageList.h"
#include "engine/PackageSources.h"
#include "engine/ScriptInterpreter.h"
#include "engine/UserProcesses.h"
#include "engine/ProductSwap.h"

namespace {

constexpr const char* kVelmarModule = "Velmar.exe";
constexpr uint32 kQuestionDelayMs = 1000;
constexpr uint32 kAbortDelayMs = 500;

// Formats in two passes: the first only measures, the second writes. The first pass uses up args,
// which is why a copy is taken for the second. "%s!" with "ab" measures 3 and gets 4 bytes, one of
// them for the terminator. A negative length from a failed measurement leaves a single byte, hence
// an empty string.
__attribute__((format(printf, 1, 2))) XString Formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> text(size_t(length > 0 ? length : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    return XString(text.data());
}

// The record entry that an install writes when its script ends well, known to the
// product-folder swap while the script runs; no longer pending once the install has ended,
// either way.
class PendingRecord {
public:
    // The state must outlive this object, which keeps a reference to it. The object has to be
    // created before the script is run, since that is when the name and version are needed.
    PendingRecord(InstallerState& state, const XString& name, const XString& version) : fState(state) {
        fState.recordName = name;
        fState.recordVersion = version;
    }
    ~PendingRecord() { EndPendingRecord(fState); }
    PendingRecord(const PendingRecord&) = delete;
    PendingRecord& operator=(const PendingRecord&) = delete;

private:
    InstallerState& fState;
};

// One row's install, from its start to its end on every way out (NoteRowInstall,
// EndRowInstall); installed once the row ended well.
class RowInstall {
public:
    RowInstall(InstallerState& state, const PackageRow& row) : fState(state) { NoteRowInstall(row, fState); }
    ~RowInstall() { EndRowInstall(fState, installed); }
    RowInstall(const RowInstall&) = delete;
    RowInstall& operator=(const RowInstall&) = delete;

    // Read by the destructor. It stays false on each early continue or return in the loop of
    // InstallRows, so a cancelled or failed row is ended as not installed.
    bool installed = false;

private:
    InstallerState& fState;
};

}  // namespace

XString QuitQuestionText(const char* packageName, const char* moduleName) {
    XString text = Formatted("The package %s requires the application %s to quit. Do you want to continue?",
                             packageName, moduleName);
    if (XString(moduleName).Compare(kVelmarModule, false) == 0)
        text +=
            "\r\nWARNING: Any changes to the current session will be lost. If you wish to save your changes, "
            "please do so before installing.";
    return text;
}

XString WithFailureReason(const char* text, const InstallerState& state) {
    XString out(text);
    if (!state.failureReason.IsEmpty()) {
        out += "\r\n\r\n";
        out += state.failureReason;
    }
    return out;
}

XResult InstallFlow::QuitApplicationFor(const char* name, const char* moduleName, const char* windowTitle) {
    uint32 pid = 0;
    // No module name, or a false answer from SaveCurrentDocInApp, means there is nothing to quit
    // and the install goes on without a question. The name is tested first so that a null or empty
    // one never reaches the call.
    if (!moduleName || !*moduleName || !SaveCurrentDocInApp(moduleName, pid)) return kXOk;
    // Declining is reported as kXErrMissing and not as kXErrFailed, because InstallRows skips the
    // row for the first and stops altogether for the second.
    if (fDialogs.AskOkCancel("Installer", QuitQuestionText(name, moduleName).CStr(), "OK", "Cancel") == 2)
        return kXErrMissing;
    if (fHost.QuitApp(moduleName, windowTitle) != kXOk) {
        LogPrintf("QUIT_APP: Error - could not quit app");
        return kXErrFailed;
    }
    return kXOk;
}

XResult InstallFlow::InstallPackage(const char* name, const char* moduleName, const char* windowTitle) {
    const XResult quit = QuitApplicationFor(name, moduleName, windowTitle);
    if (quit != kXOk) return quit;

    fHost.SetProgress(Formatted("Installing package: %s...", name).CStr(), 20);
    const XString script = FindPackageScript(fRecords, name);
    const XString path = ferrule::JoinPath(fState.packageFolder, script.CStr());
    // An empty script name has to be tested on its own: JoinPath then gives just the folder, such
    // as "C:\pk\" for "C:\pk", which is no script path.
    if (script.IsEmpty() || !XFileExists(path.CStr())) {
        LogPrintf("ERROR: The script file %s of the package %s is missing", path.CStr(), name);
        fHost.SetProgress(
            Formatted("Installation of %s failed. Could not locate script file for this package.", name).CStr(), -1);
        return kXErrFailed;
    }
    fHost.SetProgress(Formatted("Processing install script for %s...", name).CStr(), 40);
    // The interpreter is made anew for each package; what has to last beyond one script lives in
    // fState.
    ScriptInterpreter interpreter(fState, fHost);
    return interpreter.RunInstallScript(path.CStr());
}

XResult InstallFlow::InstallRows(std::vector<PackageRow>& rows, bool repair,
                                 const std::function<void(const PackageRow&)>& rowInstalled) {
    for (PackageRow& row : rows) {
        const XString& name = row.Cell(kCellName);
        const XString& state = row.Cell(kCellState);
        // Without repair, a row that needs no install ends the whole flow, not just its own turn.
        // With rows A, B and C where B is already installed, A is installed, B brings up the
        // message, C is never reached and the result is still kXOk.
        if (!repair) {
            if (state.Compare(kStateUpToDate, false) == 0) {
                fDialogs.ShowMessage("Error", Formatted("The package %s is already up to date.", name.CStr()).CStr(),
                                     "OK");
                return kXOk;
            }
            if (state.Compare(kStateInstalled, true) == 0) {
                fDialogs.ShowMessage("Alert",
                                     Formatted("The package %s has already been installed.", name.CStr()).CStr(), "OK");
                return kXOk;
            }
        }
        // Declared before the pending record, so it is destroyed after it: the record stops being
        // pending first, then the row's install is ended.
        RowInstall install(fState, row);
        // An installer row runs with an empty pending name, which matches the test further down
        // that writes no record entry for such a row.
        const PendingRecord pending(fState, row.IsInstallerRow() ? XString() : name, row.Cell(kCellVersion));
        const XResult result =
            InstallPackage(name.CStr(), row.Cell(kCellModule).CStr(), row.Cell(kCellWindowTitle).CStr());
        // A cancelled package or a failed driver costs only this row: the guards end it as not
        // installed and the loop goes on with the next one. Any other failure stops the flow.
        if (result == kXErrMissing || result == kXErrDriver) continue;
        if (result != kXOk) {
            if (fState.failureReason.IsEmpty()) {
                fHost.SetProgress("Package install failed. Error while parsing script file.", 100);
            } else {
                // The reason, not a parse error, is what a user can act on (a full disk).
                fHost.SetProgress(Formatted("Package install failed. %s", fState.failureReason.CStr()).CStr(), 100);
            }
            return kXErrFailed;
        }
        fHost.SetProgress("Updating installation record...", 100);
        if (!row.IsInstallerRow()) {
            TestPausePoint("record");
            // The entry is written before the row is marked and before rowInstalled is called, so
            // a failed write leaves the row's state as it was and the caller is not told of an
            // install.
            if (WriteRowRecordEntry(&row) != kXOk) {
                fHost.SetProgress("Package install failed. Could not update installation record.", -1);
                return kXErrFailed;
            }
            TestPausePoint("recorded");
            MarkRowInstalled(row);
            if (rowInstalled) rowInstalled(row);
        }
        // Set last, once nothing can fail any more. Installer rows get here too, without a record
        // entry.
        install.installed = true;
        fHost.SetProgress(Formatted("Installation of %s complete.", name.CStr()).CStr(), 100);
    }
    return kXOk;
}

SingleInstallOutcome InstallFlow::RunSingleInstall(const PackageSource& source) {
    // Points into the source's own string, so the source must stay unchanged until the install has
    // ended.
    const char* path = source.singleInstallPath.CStr();
    // Quiet drops the version error, the install question and the closing message. The quit
    // question and the failure dialogs further down appear all the same.
    const bool quiet = source.singleQuiet;
    LogPrintf("Running Single Install: %s", path);
    XString name, version, installed;
    const int32 answer = ParsePackageVer(path, name, version, installed);
    LogPrintf("ParsePackageVer: PackageName %s, PackageVer %s, InstalledVer %s", name.CStr(), version.CStr(),
              installed.CStr());
    if (answer == 0) {
        if (!quiet) fDialogs.ShowMessage("Error", "An error occurred while trying to check the version.", "Quit");
        return SingleInstallOutcome::Failed;
    }

    XString question;
    // With answer 1 the two versions choose the wording: "2.0" over an installed "2.0" asks about
    // installing again, while "1.5" over "2.0" is called older. Any other nonzero answer gets the
    // plain question.
    if (answer == 1 && version.Compare(installed.CStr(), true) == 0)
        question =
            Formatted("The package %s with version %s is already installed. Do you still want to install this package?",
                      name.CStr(), version.CStr());
    else if (answer == 1)
        question = Formatted(
            "The package %s with version %s is older than the version already installed (%s). Do "
            "you still want to install this package?",
            name.CStr(), version.CStr(), installed.CStr());
    else
        question = Formatted("Would you like to install %s version %s?", name.CStr(), version.CStr());

    // Waits in slices of 20 ms with a dispatch round before each, so 1000 ms makes 50 rounds. A
    // stop request ends the wait early.
    PauseDispatching(fHost, kQuestionDelayMs);
    if (!quiet) {
        // Starts as accepted, because the forced message returns no answer; in that case only a
        // stop request can decline.
        int32 accepted = 1;
        if (source.force)
            fDialogs.ShowMessage("Install?", question.CStr(), "OK");
        else
            accepted = fDialogs.AskOkCancel("Install?", question.CStr(), "OK", "Cancel");
        // The forced question has no Cancel: a stop asked while it waits is its decline.
        if (accepted != 1 || InstallerStopRequested()) return SingleInstallOutcome::Declined;
    }

    fHost.SetProgress("Creating temp directory...", 0);
    // The temporary folder is set up before the script is parsed or run, and a failure here ends
    // the install with the reason left in the state.
    if (EnsureTemporaryFolder(fState) != kXOk) {
        fDialogs.ShowMessage("Error", fState.failureReason.CStr(), "Quit");
        return SingleInstallOutcome::Failed;
    }

    PackageRecordList records;
    // The count is tested because a file can parse and still hold no record, and At(0) below needs
    // one. Only the first record is used, and the reference to it relies on the list living until
    // the function returns.
    if (!ParsePackageFile(path, records, true) || records.Count() == 0) {
        LogPrintf("ParsePackageFile error...");
        return SingleInstallOutcome::Failed;
    }
    const PackageRecord& record = *records.At(0);

    uint32 pid = 0;
    if (!record.module.IsEmpty() && SaveCurrentDocInApp(record.module.CStr(), pid)) {
        const XString text = Formatted(
            "The package '%s' requires the application '%s' to quit.\r\nWARNING: Any unsaved changes in '%s' will be "
            "lost.\r\n\r\nDo you want to continue?",
            record.name.CStr(), record.module.CStr(), record.module.CStr());
        // Everything but an explicit yes declines. At this point the script has not started, so
        // the outcome is Declined and not Cancelled.
        if (fDialogs.AskOkCancel("Installer", text.CStr(), "Yes", "No") != 1) {
            fHost.SetProgress("Aborting installation...", 100);
            PauseDispatching(fHost, kAbortDelayMs);
            return SingleInstallOutcome::Declined;
        }
        if (fHost.QuitApp(record.module.CStr(), record.windowTitle.CStr()) != kXOk) {
            LogPrintf("QUIT_APP: Error - could not quit app");
            fDialogs.ShowMessage("Error", "An error occurred while trying to quit the application. ", "Quit");
            return SingleInstallOutcome::Failed;
        }
    }

    fHost.SetProgress("Parsing install script...", 10);
    LogPrintf("Script File: %s", path);
    // Name and version come from ParsePackageVer, the same values that are written to the record
    // below. They stay pending through that write and end when the function returns.
    const PendingRecord pending(fState, name, version);
    ScriptInterpreter interpreter(fState, fHost);
    const XResult ran = interpreter.RunInstallScript(path);
    if (ran == kXErrMissing) {
        // The message box says what it says of every script that ended early; the log
        // and the caller say that the user chose it.
        LogPrintf("Installation cancelled: the user cancelled the instructions of %s", name.CStr());
        fDialogs.ShowMessage("Error", "An error occurred while parsing the script file.", "Quit");
        return SingleInstallOutcome::Cancelled;
    }
    // A driver failure, which InstallRows passes over to go on with the next row, counts as a
    // plain failure here, as there is no next package.
    if (ran != kXOk) {
        // A reason left by the script is kept. The missing file is named only when there is none,
        // and it must be set before WithFailureReason builds the message.
        if (fState.failureReason.IsEmpty() && !XFileExists(path)) {
            fState.failureReason.Format("The script file %s is missing", path);
            LogPrintf("ERROR: %s", fState.failureReason.CStr());
        }
        fDialogs.ShowMessage(
            "Error", WithFailureReason("An error occurred while parsing the script file.", fState).CStr(), "Quit");
        return SingleInstallOutcome::Failed;
    }
    LogPrintf("Updating package %s to version %s", name.CStr(), version.CStr());
    TestPausePoint("record");
    // Reached only after the script has ended well. If the entry cannot be written the outcome is
    // Failed, even though the script has already done its work.
    if (WritePackageRecordEntry(name.CStr(), version.CStr()) != kXOk) {
        fState.failureReason.Format("The installation record of %s could not be written%s", name.CStr(),
                                    RecordFailureText().CStr());
        LogPrintf("ERROR: %s", fState.failureReason.CStr());
        fDialogs.ShowMessage("Error",
                             WithFailureReason("An error occurred while trying to update the registry.", fState).CStr(),
                             "Quit");
        return SingleInstallOutcome::Failed;
    }
    TestPausePoint("recorded");
    fHost.SetProgress("Installation complete.", 100);
    LogPrintf("Install Result: %d", 0);
    if (!quiet) fDialogs.ShowMessage("Installer", "Installation is complete.", "OK");
    return SingleInstallOutcome::Installed;
}
