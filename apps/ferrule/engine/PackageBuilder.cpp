/*
 * Runs one package build from start to end: the user confirms, the window opens, the temporary
 * folder is made, then a fresh ScriptInterpreter runs the script on the caller's state. Progress
 * goes to the host, while the question and each ending go to dialogs. The first step that fails
 * shows its message and its code is returned, so later steps can rely on the earlier ones.
 */
#include "engine/PackageBuilder.h"

#include "core/XLog.h"
#include "engine/InstallFlow.h"
#include "engine/PackageSources.h"
#include "engine/ScriptInterpreter.h"

namespace {

constexpr const char* kBuilderTitle = "Package Builder";

}  // namespace

XString BuildQuestionText(const char* scriptPath) {
    XString path(scriptPath ? scriptPath : "");
    XString name;
    path.FileName(name);
    return XString(XString("Do you want to build the script \"%1\"?").Arg(name.CStr()));
}

XResult RunBuild(const char* scriptPath, InstallerState& state, InstallerHost& host, InstallerDialogs& dialogs,
                 const std::function<void()>& openWindow) {
    const char* path = scriptPath ? scriptPath : "";
    LogPrintf("Running Build Package: %s", path);
    // Any answer but 1 counts as declined. At this point neither the window nor the temporary
    // folder has been asked for, so there is nothing to undo.
    if (dialogs.AskOkCancel(kBuilderTitle, BuildQuestionText(path).CStr(), "OK", "Cancel") != 1) return kXOk;
    if (openWindow) openWindow();

    host.SetProgress("Creating temp directory...", 0);
    const XResult temp = EnsureTemporaryFolder(state);
    if (temp != kXOk) {
        dialogs.ShowMessage(kBuilderTitle, state.failureReason.CStr(), "Quit");
        return temp;
    }

    host.SetProgress("Parsing build script...", 10);
    LogPrintf("Script File: %s", path);
    ScriptInterpreter interpreter(state, host);
    const XResult result = interpreter.RunInstallScript(path);
    if (result != kXOk) {
        dialogs.ShowMessage(
            kBuilderTitle, WithFailureReason("An error occurred while parsing the script file.", state).CStr(), "Quit");
        return result;
    }
    host.SetProgress("Build complete.", 100);
    LogPrintf("Build Result: %d", int(result));
    dialogs.ShowMessage(kBuilderTitle, "Build is complete.", "OK");
    return kXOk;
}
