/*
 * Holds the two keyword tables of the install script, one for commands and one for variables and
 * other keys, and turns a numeric code back into its keyword. Both lookups share one linear search
 * that walks a table from the top to its END_TABLE entry. The tables are constant, so the lookups
 * keep no state and need no order of calls.
 */
#include "engine/ScriptTables.h"

#include <cstring>

// END_TABLE has to stay last: the search below stops there, so an entry placed after it would
// never be found.
const XKeyword kScriptCommandTable[] = {
    {"SET", kCmdSet},
    {"BACKUP_DIR", kCmdBackupDir},
    {"UNZIP_FILE", kCmdUnzipFile},
    {"SET_SOURCE_DIR", kCmdSetSourceDir},
    {"SET_DEST_DIR", kCmdSetDestDir},
    {"COPY_FILE", kCmdCopyFile},
    {"COPY_DIR", kCmdCopyDir},
    {"RENAME_FILE", kCmdRenameFile},
    {"DELETE_FILE", kCmdDeleteFile},
    {"COPY_ALL", kCmdCopyAll},
    {"SET_REG_KEY_BASE", kCmdSetRegKeyBase},
    {"CREATE_REG_KEY_VAL", kCmdCreateRegKeyVal},
    {"CREATE_REG_KEY_FONT", kCmdCreateRegKeyFont},
    {"DELETE_REG_KEY_VAL", kCmdDeleteRegKeyVal},
    {"COPY_REG_KEY_VAL", kCmdCopyRegKeyVal},
    {"INSTALL_DRIVER", kCmdInstallDriver},
    {"RUN_EXTERNAL_INSTALLER", kCmdRunExternalInstaller},
    {"SET_PACKAGE_VER", kCmdSetPackageVer},
    {"QUIT_APP", kCmdQuitApp},
    {"LAUNCH_APP", kCmdLaunchApp},
    {"SLEEP", kCmdSleep},
    {"ADD_UNATTACHED_DISP_DEVICE_TO_DESKTOP", kCmdAddUnattachedDispDevice},
    {"SETUP_FULL_SCREEN", kCmdSetupFullScreen},
    {"QUIT_INSTALLER", kCmdQuitInstaller},
    {"SET_PLATFORM", kCmdSetPlatform},
    {"CLEAR_PLATFORM", kCmdClearPlatform},
    {"DO_COPY", kCmdDoCopy},
    {"RESTART_EMBEDDED", kCmdRestartEmbedded},
    {"SHUTDOWN_EMBEDDED", kCmdShutdownEmbedded},
    {"SET_SCRIPT_TYPE", kCmdSetScriptType},
    {"CREATE_FOLDER", kCmdCreateFolder},
    {"DELETE_FOLDER", kCmdDeleteFolder},
    {"ZIP_TO_FILE", kCmdZipToFile},
    {"SWAP_INSTALL_FOLDERS", kCmdSwapInstallFolders},
    {"CREATE_SHORTCUT", kCmdCreateShortcut},
    {"SHOW_INSTRUCTIONS", kCmdShowInstructions},
    {"END_TABLE", 0},
};

// Besides the kVar entries this table holds kKey ones, so ScriptVariableName also answers for
// codes such as kKeyPackage.
const XKeyword kScriptVariableTable[] = {
    {"INSTALL_ROOT", kVarInstallRoot},
    {"BACKED_UP_DIR", kVarBackedUpDir},
    {"PRODUCT_DIR", kVarProductDir},
    {"BACKUP_TO_DIR", kVarBackupToDir},
    {"TEMP_DIR", kVarTempDir},
    {"WINDOWS_DIR", kVarWindowsDir},
    {"SYSTEM32_DIR", kVarSystem32Dir},
    {"PROG_FILES_DIR", kVarProgFilesDir},
    {"DESKTOP_DIR", kVarDesktopDir},
    {"START_MENU_DIR", kVarStartMenuDir},
    {"TARNHOLT_DIR", kVarTarnholtDir},
    {"PACKAGE", kKeyPackage},
    {"FORCE_PACKAGE", kKeyForcePackage},
    {"INSTALLER", kKeyInstaller},
    {"SCRIPT_FILE", kKeyScriptFile},
    {"EXTRA_SCRIPT_FILE", kKeyExtraScriptFile},
    {"FREE", kKeyFree},
    {"APPQUIT", kKeyAppQuit},
    {"WINDOWQUIT", kKeyWindowQuit},
    {"EXTRA_INSTALL", kKeyExtraInstall},
    {"END_TABLE", 0},
};

namespace {

const char* NameOf(const XKeyword* table, int32 code) {
    // The end is recognised by its name, not by its id 0, so an entry whose own code is 0 can
    // still be found. The null test comes first because strcmp must not be given a null pointer.
    for (const XKeyword* k = table; k->name && std::strcmp(k->name, "END_TABLE") != 0; ++k) {
        // If two entries shared a code, the earlier one would win.
        if (k->id == code) return k->name;
    }
    return nullptr;
}

}  // namespace

// Null for a code without an entry, so check the result before using it as text.
const char* ScriptCommandName(int32 code) {
    return NameOf(kScriptCommandTable, code);
}

const char* ScriptVariableName(int32 code) {
    return NameOf(kScriptVariableTable, code);
}
