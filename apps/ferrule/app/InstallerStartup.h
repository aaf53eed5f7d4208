// The toolkit-free steps of Ferrule's start-up: its version, the server preferences, the
// folders of drive C:, the old temporary folder and the installer's own entry in the
// installation record when it runs from its installed location. Each step logs what it
// found to the main log.
#pragma once

#include "core/XString.h"
#include "engine/InstallerHost.h"

// The installer's version, "1.0.023".
constexpr int kInstallerVersionMajor = 1;
constexpr int kInstallerVersionMinor = 0;
constexpr int kInstallerVersionBuild = 23;
XString InstallerVersionText();

// The server the settings dialog offers when the preferences name none.
constexpr const char* kDefaultServerAddress = "127.0.0.1";
constexpr const char* kDefaultServerSourcePath = "TH Depot\\Packages";

struct ServerSettings {
    XString address;
    XString sourcePath;
    XString userName;
    XString password;
};
// The preferences "ServerIP", "ServerSrcPath", "ServerUsername" and "ServerPassword",
// logged without the password.
ServerSettings ReadServerSettings();
// What the settings dialog's address field shows: "address\path".
XString ServerPathText(const ServerSettings& settings);
// The settings dialog's result "address\path;user;password": the address is the text
// before the first backslash, the path the text after it; a missing part is empty, and the
// password is the rest after the second ";", whatever it holds.
ServerSettings ParseServerSettings(const char* result);
// Writes "ServerIP", "ServerSrcPath" and "ServerUsername" and logs them; the password is
// neither written nor logged.
void SaveServerSettings(const ServerSettings& settings);

// The system, Windows, program-files, desktop and start-menu folders, the temporary folder
// "c:\THITemp" and the platform folder (preference "tarnholtDir"), logged in one line.
void FillInstallerFolders(InstallerState& state);

// Deletes the installer's temporary folder with everything in it (a former run's at start,
// its own at quit), logged.
void DeleteOldTemporaryFolder(const InstallerState& state);

// "Ferrule" in the program-files folder.
XString InstalledLocation(const InstallerState& state);
// When the installer runs from its installed location (the root folder, any case): sets
// the flag and writes its own entry of the installation record. True when it does.
bool NoteInstalledLocation(InstallerState& state);
