/*
 * Gathers what the installer needs to know at its start: its version, the saved server, the
 * folders and whether it runs from its installed place. The folders go into the InstallerState
 * that other steps read, so FillInstallerFolders has to run before InstalledLocation and
 * NoteInstalledLocation. Server settings travel as a ServerSettings value between the preferences
 * and the dialog's text, which ServerPathText helps to make and ParseServerSettings takes apart.
 * Failed registry and record writes are logged and not returned to the caller.
 */
#include "app/InstallerStartup.h"

#include <string>

#include "core/XApplication.h"
#include "core/XLog.h"
#include "engine/InstallerPaths.h"
#include "engine/InstallerSystem.h"
#include "engine/PackageList.h"
#include "engine/PackageRows.h"
#include "engine/SelfUpdate.h"
#include "juce/base/XFileOps.h"
#include "platform/Paths.h"

namespace {

XString Pref(const char* name, const char* defaultText) {
    return ReadRegistryString(kInstallerPrefsKey, name, defaultText);
}

XString Special(platform::SpecialFolder folder) {
    return XString(platform::SpecialFolderPath(folder).c_str());
}

}  // namespace

XString InstallerVersionText() {
    XString text;
    // The build number is padded to three digits, so 1, 0 and 23 give 1.0.023.
    text.Format("%d.%d.%03d", kInstallerVersionMajor, kInstallerVersionMinor, kInstallerVersionBuild);
    return text;
}

ServerSettings ReadServerSettings() {
    ServerSettings settings;
    settings.address = Pref("ServerIP", kDefaultServerAddress);
    settings.sourcePath = Pref("ServerSrcPath", kDefaultServerSourcePath);
    settings.userName = Pref("ServerUsername", "");
    settings.password = Pref("ServerPassword", "");
    LogPrintf("Server IP: %s, Source Path: %s, User: %s", settings.address.CStr(), settings.sourcePath.CStr(),
              settings.userName.CStr());
    return settings;
}

XString ServerPathText(const ServerSettings& settings) {
    XString text;
    text.Format("%s\\%s", settings.address.CStr(), settings.sourcePath.CStr());
    return text;
}

// For host\a\b;joe;x;y the address is host, the path a\b, the user joe and the password x;y. Null
// counts as empty text and gives four empty fields.
ServerSettings ParseServerSettings(const char* result) {
    const std::string text = result ? result : "";
    const size_t user = text.find(';');
    // Without the check a missing first semicolon would give npos + 1, which is 0, and the search
    // would begin at the start again.
    const size_t password = user == std::string::npos ? std::string::npos : text.find(';', user + 1);
    const std::string path = text.substr(0, user);
    ServerSettings settings;
    const size_t slash = path.find('\\');
    settings.address = path.substr(0, slash).c_str();
    if (slash != std::string::npos) settings.sourcePath = path.substr(slash + 1).c_str();
    // With no second semicolon the count is a huge number, which substr cuts to the end of the
    // text, so the user name is all that is left.
    if (user != std::string::npos) settings.userName = text.substr(user + 1, password - user - 1).c_str();
    if (password != std::string::npos) settings.password = text.substr(password + 1).c_str();
    return settings;
}

void SaveServerSettings(const ServerSettings& settings) {
    const XResult address = WriteRegistryString(kInstallerPrefsKey, "ServerIP", settings.address.CStr());
    const XResult sourcePath = WriteRegistryString(kInstallerPrefsKey, "ServerSrcPath", settings.sourcePath.CStr());
    const XResult userName = WriteRegistryString(kInstallerPrefsKey, "ServerUsername", settings.userName.CStr());
    // All three writes are tried before this check, so a failure may leave some values new and
    // others old.
    if (address != kXOk || sourcePath != kXOk || userName != kXOk) {
        LogPrintf("ERROR: server settings could not be saved");
        return;
    }
    LogPrintf("Server settings saved: IP: %s, Source Path: %s, User: %s", settings.address.CStr(),
              settings.sourcePath.CStr(), settings.userName.CStr());
}

void FillInstallerFolders(InstallerState& state) {
    state.systemFolder = Special(platform::SpecialFolder::System32);
    state.windowsFolder = Special(platform::SpecialFolder::Windows);
    state.programFilesFolder = Special(platform::SpecialFolder::ProgramFiles);
    state.tempFolder = kDefaultTempFolder;
    state.platformFolder = Pref("tarnholtDir", "C:\\Tarnholt");
    state.desktopFolder = Special(platform::SpecialFolder::Desktop);
    // The common start menu itself, the folder above its "Programs".
    state.startMenuFolder = ferrule::ParentFolder(Special(platform::SpecialFolder::StartMenuPrograms).CStr());
    LogPrintf(
        "System32Dir: %s, WindowsDir: %s, ProgFilesDir: %s, TempDir: %s, TarnholtDir: %s, Desktop: %s, "
        "StartMenu: %s",
        state.systemFolder.CStr(), state.windowsFolder.CStr(), state.programFilesFolder.CStr(), state.tempFolder.CStr(),
        state.platformFolder.CStr(), state.desktopFolder.CStr(), state.startMenuFolder.CStr());
}

void DeleteOldTemporaryFolder(const InstallerState& state) {
    if (DeleteTemporaryFolder(state) == kXOk) LogPrintf("Deleted temp directory: %s", state.tempFolder.CStr());
}

XString InstalledLocation(const InstallerState& state) {
    return ferrule::JoinPath(state.programFilesFolder, kInstallerFolderName);
}

bool NoteInstalledLocation(InstallerState& state) {
    const XString installed = InstalledLocation(state);
    LogPrintf("installedLocation: %s", installed.CStr());
    // The root folder must be set beforehand; FillInstallerFolders does not do it. On a mismatch
    // the flag in the state is left as it was, not cleared.
    if (installed.Compare(state.rootFolder.CStr(), false) != 0) return false;
    LogPrintf("Is running from installed location: %s", installed.CStr());
    state.runningFromInstalledLocation = true;
    // A failed write is only logged: the result tells where the installer runs, not whether its
    // entry was written.
    if (WritePackageRecordEntry("Ferrule", InstallerVersionText().CStr()) != kXOk)
        LogPrintf("ERROR: the installation record of Ferrule could not be written%s", RecordFailureText().CStr());
    LogPrintf("CreateRegKeyVal for Ferrule done");
    return true;
}
