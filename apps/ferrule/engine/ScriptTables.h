// The keyword tables of install scripts and package lists: the commands (type keywords of
// the tokenizer) and the variables with the package-list keys (its property keywords).
#pragma once

#include "core/XTokenizer.h"
#include "core/XTypes.h"

// Command codes.
enum : int32 {
    kCmdSet = 0x0B,
    kCmdBackupDir = 0x0C,
    kCmdUnzipFile = 0x0D,
    kCmdSetSourceDir = 0x0E,
    kCmdSetDestDir = 0x0F,
    kCmdCopyFile = 0x10,
    kCmdCopyDir = 0x11,
    kCmdRenameFile = 0x12,
    kCmdDeleteFile = 0x13,
    kCmdCopyAll = 0x14,
    kCmdSetRegKeyBase = 0x15,
    kCmdCreateRegKeyVal = 0x16,
    kCmdDeleteRegKeyVal = 0x17,
    kCmdCopyRegKeyVal = 0x18,
    kCmdInstallDriver = 0x19,
    kCmdRunExternalInstaller = 0x1A,
    kCmdSetPackageVer = 0x1B,
    kCmdQuitApp = 0x1C,
    kCmdLaunchApp = 0x1D,
    kCmdSleep = 0x1E,
    kCmdAddUnattachedDispDevice = 0x1F,
    kCmdSetupFullScreen = 0x20,
    kCmdQuitInstaller = 0x21,
    kCmdSetPlatform = 0x22,
    kCmdClearPlatform = 0x23,
    kCmdSetScriptType = 0x2D,
    kCmdCreateFolder = 0x2E,
    kCmdDeleteFolder = 0x2F,
    kCmdDoCopy = 0x30,
    kCmdZipToFile = 0x31,
    kCmdSwapInstallFolders = 0x32,
    kCmdCreateShortcut = 0x33,
    kCmdShowInstructions = 0x34,
    kCmdRestartEmbedded = 0x35,
    kCmdShutdownEmbedded = 0x36,
    kCmdCreateRegKeyFont = 0x37,
};

// Script variables (0 to 10) and package-list keys (0x24 to 0x2C).
enum : int32 {
    kVarInstallRoot = 0,
    kVarBackedUpDir = 1,
    kVarProductDir = 2,
    kVarBackupToDir = 3,
    kVarTempDir = 4,
    kVarWindowsDir = 5,
    kVarSystem32Dir = 6,
    kVarProgFilesDir = 7,
    kVarDesktopDir = 8,
    kVarStartMenuDir = 9,
    kVarTarnholtDir = 10,
    kScriptVariableCount = 11,

    kKeyPackage = 0x24,
    kKeyForcePackage = 0x25,
    kKeyInstaller = 0x26,
    kKeyScriptFile = 0x27,
    kKeyExtraScriptFile = 0x28,
    kKeyFree = 0x29,
    kKeyAppQuit = 0x2A,
    kKeyWindowQuit = 0x2B,
    kKeyExtraInstall = 0x2C,
};

// (name, code) lists ended by "END_TABLE".
extern const XKeyword kScriptCommandTable[];
extern const XKeyword kScriptVariableTable[];

// The name of a command or variable code; null for an unknown code.
const char* ScriptCommandName(int32 code);
const char* ScriptVariableName(int32 code);
