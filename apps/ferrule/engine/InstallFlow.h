// Installing packages: the selected rows of the package list one after the other, one
// package by name (quitting the application it needs closed, then running its script), and
// the single install of a single-install file with its questions and final message. No
// toolkit: the questions go to InstallerDialogs, the progress and the system to
// InstallerHost, so the installer and the headless tests run the same flow.
#pragma once

#include <functional>
#include <vector>

#include "core/XString.h"
#include "core/XTypes.h"
#include "engine/InstallerDialogs.h"
#include "engine/InstallerHost.h"
#include "engine/PackageRecord.h"
#include "engine/PackageRows.h"

struct PackageSource;

// The text of the question asked before an application is quit for a package.
XString QuitQuestionText(const char* packageName, const char* moduleName);
// A failure message with the reason of the failed script (InstallerState::failureReason)
// after it, on a paragraph of its own; the message alone when there is none.
XString WithFailureReason(const char* text, const InstallerState& state);

// How a single install ended.
enum class SingleInstallOutcome {
    Installed,  // the script ran to its end and the record names the package's version
    Declined,   // the user (or a stop asked at a question) declined it: nothing ran
    Failed,     // it could not be done; the reason was told in a dialog and the log
    Cancelled,  // the user cancelled the package's instructions: its script ended there
};

class InstallFlow {
public:
    InstallFlow(InstallerState& state, InstallerHost& host, InstallerDialogs& dialogs, const PackageRecordList& records)
        : fState(state), fHost(host), fDialogs(dialogs), fRecords(records) {}

    // One package of the record list: 0 done; kXErrFailed its application could not be
    // quit, its script was not found or failed; kXErrMissing the user cancelled (the quit
    // question or the instructions); kXErrDriver a driver of the script failed.
    XResult InstallPackage(const char* name, const char* moduleName, const char* windowTitle);

    // Installs the rows in order (copies of the selected rows: the list they came from
    // may change while a script runs its dialogs). After each row installed, its record
    // entry written and its state moved on, rowInstalled gets it. 0, or kXErrFailed when
    // the flow stopped (the progress text says why). Unless repair is set, an "Up to Date"
    // or "Installed" row is refused with a message and ends the flow with 0.
    XResult InstallRows(std::vector<PackageRow>& rows, bool repair,
                        const std::function<void(const PackageRow&)>& rowInstalled);

    // The single install of the source's single-install file, the file being its own
    // script; its force and quiet flags choose the questions. A stop asked while a question
    // waits declines the install, whether the question offered Cancel or not (-If). The
    // installer quits after it.
    [[nodiscard]] SingleInstallOutcome RunSingleInstall(const PackageSource& source);

private:
    // Quits the package's application when it runs, after asking: 0, kXErrMissing declined,
    // kXErrFailed it could not be quit (logged).
    XResult QuitApplicationFor(const char* name, const char* moduleName, const char* windowTitle);

    InstallerState& fState;
    InstallerHost& fHost;
    InstallerDialogs& fDialogs;
    const PackageRecordList& fRecords;
};
