// The script commands that back up, rename, delete and swap installations, write the
// registry, and reach other programs and the system: quitting applications, external
// installers, shortcuts and display devices.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/XFileUtils.h"
#include "core/XLog.h"
#include "engine/InstallerPaths.h"
#include "engine/InstallerSystem.h"
#include "engine/ScriptInterpreter.h"
#include "engine/ScriptTables.h"
#include "engine/ScriptTokens.h"
#include "engine/SelfUpdate.h"
#include "engine/ProductSwap.h"
#include "juce/base/XRegistryValues.h"
#include "platform/Paths.h"
#include "platform/ShellLinks.h"
#include "platform/CaseMatch.h"

using ferrule::IsAbsoluteScriptPath;
using ferrule::JoinPath;

namespace {

bool IsSeparator(const XToken& t) {
    return t.kind == ';' || t.kind == ',';
}

// Whether the path names a file that the programs write their logs to at their next start
// ("log.txt" in the folder they run from, "relaunchLog.txt" beside the installed installer),
// in any spelling the drives' case-blind names accept.
bool IsLogName(const XString& path) {
    const std::string name = platform::ToHostPath(path.CStr()).filename().string();
    for (const char* log : {"log.txt", kRelaunchLogName})
        if (platform::EqualNoCase(name, log)) return true;
    return false;
}

}  // namespace

bool ScriptInterpreter::PathAllowed(const char* statement, const XString& path, bool write) const {
    return OnMachine(statement, path, write ? PathUse::Write : PathUse::Read);
}

void ScriptInterpreter::PauseDispatching(uint32 ms) {
    ::PauseDispatching(fHost, ms);
}

// ---- files and folders

XResult ScriptInterpreter::DoBackupDir(ScriptTokens& tokens) {
    XString value;
    if (!ReadEqualsValue(tokens, value)) return kXOk;
    if (!ExpandValue("BACKUP_DIR", value)) return kXErrFailed;
    if (value.IsEmpty()) {
        LogPrintf("BACKUP_DIR: Error - empty string");
        return kXErrFailed;
    }
    LogPrintf("BACKUP_DIR: Backup directory at %s", value.CStr());
    XString target;
    if (IsAbsoluteScriptPath(value.CStr())) {
        target = value;
    } else {
        if (fState.installRoot.IsEmpty()) {
            LogPrintf("BACKUP_DIR: Error - install root not set");
            return kXErrFailed;
        }
        target = JoinPath(fState.installRoot, value.CStr());
    }
    if (!PathAllowed("BACKUP_DIR", target, true)) return kXErrFailed;
    fState.variables[kVarBackedUpDir] = target;
    if (!FolderThere(target, PathUse::Write)) return kXOk;

    if (!NotADrive("BACKUP_DIR", target, "moved")) return kXErrFailed;
    LogPrintf("BACKUP_DIR: Existing directory at %s found", value.CStr());
    XString backup(target);
    backup += ".bak";
    // A name is taken by whatever stands at it, a link too (where it leads is never looked at).
    for (int n = 2;; ++n) {
        struct stat st {};
        if (!Stat(backup, PathUse::Write, st, false)) break;
        backup.Format("%s.bak%d", target.CStr(), n);
    }
    if (!PathAllowed("BACKUP_DIR", backup, true)) return kXErrFailed;
    fState.variables[kVarBackupToDir] = backup;
    if (!MakeFolder(backup)) {
        LogPrintf("BACKUP_DIR: Could not create installation directory. (%s)", FileErrorReason());
        return kXErrFailed;
    }
    // The backup folder holds what the target held, flat, in both ways. The installer's own
    // folder holds its open log: its contents move one by one.
    if (fState.installingItself) return BackupDirectoryContents(target.CStr(), backup.CStr(), *Places().drives);

    // The target takes the place of the (empty) backup folder: a rename, not a move into it.
    if (RenameOnDrive(target, backup)) {
        LogPrintf("BACKUP_DIR: Existing directory renamed.");
        return kXOk;
    }
    if (MoveFolderContents(*Places().drives, platform::ToHostPath(target.CStr()),
                           platform::ToHostPath(backup.CStr()))) {
        LogPrintf("BACKUP_DIR: Contents of existing directory moved to backup directory.");
        return kXOk;
    }
    LogPrintf("BACKUP_DIR: Could not move files to directory %s", backup.CStr());
    return kXErrFailed;
}

XResult ScriptInterpreter::DoRenameFile(ScriptTokens& tokens) {
    XString from;
    if (!ReadEqualsValue(tokens, from)) return kXOk;
    if (!ExpandValue("RENAME_FILE", from)) return kXErrFailed;
    if (from.IsEmpty() || tokens.Next().kind != ';') return kXOk;
    XString to = tokens.StringValue();
    if (to.IsEmpty() || !PlatformMatches(fState.platformFilter)) return kXOk;
    if (!ExpandValue("RENAME_FILE", to)) return kXErrFailed;
    LogPrintf("RENAME_FILE: %s to %s", from.CStr(), to.CStr());
    if (!PathAllowed("RENAME_FILE", from, true) || !PathAllowed("RENAME_FILE", to, true)) return kXErrFailed;
    // A link moves as itself: where it leads is judged from its new place, where a relative
    // link's ".." steps start from another folder.
    if (!platform::LinkStaysOnMachineAt(from.CStr(), to.CStr())) {
        LogPrintf("RENAME_FILE: Error - the link %s would lead outside the machine from %s", from.CStr(), to.CStr());
        return kXErrFailed;
    }
    // A log is truncated and written at the program's next start: a file with other names
    // (a hard link to a file outside the machine) never takes a log's name.
    if (IsLogName(to)) {
        // The number of names of the regular file at from, its last link not followed (a
        // folder's count holds its sub-folders' "..").
        struct stat st {};
        const nlink_t names = Stat(from, PathUse::Delete, st, false) && S_ISREG(st.st_mode) ? st.st_nlink : 0;
        if (names > 1) {
            LogPrintf("RENAME_FILE: Error - %s is one of %u names of a file (a hard link) and never becomes the log %s",
                      from.CStr(), static_cast<unsigned>(names), to.CStr());
            return kXErrFailed;
        }
    }
    struct stat st {};
    if (!Stat(from, PathUse::Delete, st, true) || S_ISDIR(st.st_mode) || !CopyToDrive(from, to, false, false))
        LogPrintf("RENAME_FILE: %s to %s FAILED!", from.CStr(), to.CStr());
    return kXOk;
}

XResult ScriptInterpreter::DoDeleteFile(ScriptTokens& tokens) {
    XString value;
    if (!ReadEqualsValue(tokens, value)) return kXOk;
    if (!ExpandValue("DELETE_FILE", value)) return kXErrFailed;
    if (value.IsEmpty() || !PlatformMatches(fState.platformFilter)) return kXOk;
    LogPrintf("DELETE_FILE: File %s to be deleted", value.CStr());
    XString path;
    if (IsAbsoluteScriptPath(value.CStr()))
        path = value;
    else
        path = JoinPath(fRun.destFolder.IsEmpty() ? fState.rootFolder : fRun.destFolder, value.CStr());
    if (!OnMachine("DELETE_FILE", path, PathUse::Delete)) return kXErrFailed;
    bool failed = false;
    if (!ToDelete(path, S_IFREG, failed) && !failed) return kXOk;  // nothing to delete is no error
    if (failed || !RemoveFile(path) || ToDelete(path, S_IFREG, failed)) {
        LogPrintf("DELETE_FILE: Error - file %s could not be deleted", path.CStr());
        return kXErrFailed;
    }
    LogPrintf("DELETE_FILE: File %s deleted", value.CStr());
    return kXOk;
}

XResult ScriptInterpreter::DoSwapInstallFolders(ScriptTokens&) {
    if (!fState.swapPending || fState.installingItself) return kXOk;
    // The folders are judged again now: links met on the way may have changed since they
    // were set.
    XString oldFolder = fState.productFolder;
    const uint32 n = oldFolder.Length();
    if (n > 4 && std::strcmp(oldFolder.CStr() + n - 4, ".new") == 0) oldFolder.SetLength(n - 4);
    XString backupFolder = oldFolder;
    backupFolder += ".bak";
    if (!OnMachine("SWAP_INSTALL_FOLDERS", fState.productFolder, PathUse::Write) ||
        !OnMachine("SWAP_INSTALL_FOLDERS", oldFolder, PathUse::Write) ||
        !OnMachine("SWAP_INSTALL_FOLDERS", backupFolder, PathUse::Write))
        return kXErrFailed;
    for (const XString* folder : {&fState.productFolder, &oldFolder, &backupFolder})
        if (!NotADrive("SWAP_INSTALL_FOLDERS", *folder, "moved")) return kXErrFailed;
    const std::string newFolder = fState.productFolder.CStr();
    const XResult r = SwapInstallFolders(fState, Places().drives.get());
    // Done when no longer pending: the new folder (the product's path with ".new") now
    // stands at the product's path.
    constexpr std::string_view kEnding = ".new";
    if (!fState.swapPending && newFolder.size() > kEnding.size() && newFolder.ends_with(kEnding))
        FollowSwappedFolder(newFolder.c_str(), newFolder.substr(0, newFolder.size() - kEnding.size()).c_str());
    return r;
}

// ---- the registry

XResult ScriptInterpreter::DoSetRegKeyBase(ScriptTokens& tokens) {
    XString value;
    if (!ReadEqualsValue(tokens, value)) return kXOk;
    if (!ExpandValue("SET_REG_KEY_BASE", value)) return kXErrFailed;
    if (value.IsEmpty()) {
        LogPrintf("SET_REG_KEY_BASE: Error - empty string");
        return kXErrFailed;
    }
    fRun.regKeyBase = value;
    return kXOk;
}

XResult ScriptInterpreter::DoCreateRegKeyVal(ScriptTokens& tokens) {
    return CreateRegistryValue(tokens, false);
}

XResult ScriptInterpreter::DoCreateRegKeyFont(ScriptTokens& tokens) {
    return CreateRegistryValue(tokens, true);
}

XResult ScriptInterpreter::CreateRegistryValue(ScriptTokens& tokens, bool font) {
    if (fRun.regKeyBase.IsEmpty()) {
        LogPrintf("CREATE_REG_KEY_VAL: Error - Reg Key Base String must be specified");
        return kXErrFailed;
    }
    XString type;
    if (!ReadEqualsValue(tokens, type) || type.IsEmpty() || tokens.Next().kind != ';') return kXOk;
    XString name = tokens.StringValue();
    if (!ExpandValue(font ? "CREATE_REG_KEY_FONT" : "CREATE_REG_KEY_VAL", name)) return kXErrFailed;
    if (tokens.Next().kind != ';') return kXOk;
    XString data = tokens.StringValue();
    if (!ExpandValue(font ? "CREATE_REG_KEY_FONT" : "CREATE_REG_KEY_VAL", data)) return kXErrFailed;
    if (font) {
        XString fontFile("C:\\Windows\\Fonts\\");
        fontFile += data;
        if (PathAllowed("CREATE_REG_KEY_FONT", fontFile, false)) fHost.AddFontResource(fontFile.CStr());
    }
    const XResult r = CreateRegKeyVal(fRun.regKeyBase.CStr(), RegValueType(type.CStr()), name.CStr(), data.CStr());
    if (r != kXOk) {
        LogPrintf("CREATE_REG_KEY_VAL: Could not create registry value %s, %s", fRun.regKeyBase.CStr(), name.CStr());
        return r;
    }
    return kXOk;
}

XResult ScriptInterpreter::DoDeleteRegKeyVal(ScriptTokens& tokens) {
    if (fRun.regKeyBase.IsEmpty()) {
        LogPrintf("DELETE_REG_KEY_VAL: Error - Reg Key Base String must be specified");
        return kXErrFailed;
    }
    XString name;
    if (!ReadEqualsValue(tokens, name)) return kXOk;
    if (!ExpandValue("DELETE_REG_KEY_VAL", name)) return kXErrFailed;
    if (name.IsEmpty()) return kXOk;
    if (DeleteRegKeyVal(fRun.regKeyBase.CStr(), name.CStr()) != kXOk)
        LogPrintf("DELETE_REG_KEY_VAL: Couldn't delete reg val %s, %s", fRun.regKeyBase.CStr(), name.CStr());
    return kXOk;
}

XResult ScriptInterpreter::DoCopyRegKeyVal(ScriptTokens& tokens) {
    if (fRun.regKeyBase.IsEmpty()) {
        LogPrintf("COPY_REG_KEY_VAL: Error - Reg Key Base String must be specified");
        return kXErrFailed;
    }
    XString sourceName;
    if (!ReadEqualsValue(tokens, sourceName)) return kXOk;
    if (!ExpandValue("COPY_REG_KEY_VAL", sourceName)) return kXErrFailed;
    if (tokens.Next().kind != ';') return kXOk;
    XString destKey = tokens.StringValue();
    if (!ExpandValue("COPY_REG_KEY_VAL", destKey)) return kXErrFailed;
    if (tokens.Next().kind != ';') return kXOk;
    XString destName = tokens.StringValue();
    if (!ExpandValue("COPY_REG_KEY_VAL", destName)) return kXErrFailed;
    if (tokens.Next().kind != ';') return kXOk;
    const XString type = tokens.StringValue();
    if (destKey.IsEmpty() || type.IsEmpty()) return kXOk;
    if (CopyRegKeyVal(fRun.regKeyBase.CStr(), sourceName.CStr(), destKey.CStr(), destName.CStr(),
                      RegValueType(type.CStr())) != kXOk)
        LogPrintf("COPY_REG_KEY_VAL: Couldn't copy reg val %s to %s", sourceName.CStr(), destKey.CStr());
    return kXOk;
}

// ---- other programs and the system

XResult ScriptInterpreter::DoQuitApp(ScriptTokens& tokens) {
    XString module;
    if (!ReadEqualsValue(tokens, module)) return kXOk;
    if (!ExpandValue("QUIT_APP", module)) return kXErrFailed;
    if (module.IsEmpty()) {
        LogPrintf("QUIT_APP: Error - app to quit is empty");
        return kXErrFailed;
    }
    XString title;
    const XToken t = tokens.Next();
    if (t.kind == ';') {
        const XToken name = tokens.Next();
        if (name.kind == kXTokString && !name.text.IsEmpty())
            title = name.text;
        else
            tokens.PushBack(name);
    } else {
        tokens.PushBack(t);
    }
    LogPrintf("QUIT_APP: Process Name: %s, Window Name: %s", module.CStr(), title.CStr());
    XString text;
    text.Format("Quitting Application... %s", module.CStr());
    fHost.SetProgress(text.CStr(), -1);
    if (fHost.QuitApp(module.CStr(), title.CStr()) != kXOk) {
        LogPrintf("QUIT_APP: Error - could not quit app");
        return kXErrFailed;
    }
    LogPrintf("QUIT_APP: App %s has quit", module.CStr());
    return kXOk;
}

XResult ScriptInterpreter::DoRunExternalInstaller(ScriptTokens& tokens) {
    XString value;
    if (!ReadEqualsValue(tokens, value)) return kXOk;
    if (!ExpandValue("RUN_EXTERNAL_INSTALLER", value)) return kXErrFailed;
    if (value.IsEmpty()) return kXErrFailed;
    bool asynchronous = false;
    if (fState.installerRowRun) {
        asynchronous = true;
        LogPrintf("Running External Installer...");
    }
    // [ ; launchAsync = true-or-false ]: a token that does not fit is read again.
    const XToken separator = tokens.Next();
    if (separator.kind == ';') {
        const XToken word = tokens.Next();
        if ((word.kind == kXTokIdent || word.kind == kXTokProperty) && word.text.Compare("launchAsync", false) == 0) {
            const XToken equals = tokens.Next();
            if (equals.kind == '=') {
                const XToken flag = tokens.Next();
                if (flag.kind == kXTokBool)
                    asynchronous = flag.boolValue != 0;
                else
                    tokens.PushBack(flag);
            } else {
                tokens.PushBack(equals);
            }
        } else {
            tokens.PushBack(word);
        }
    } else {
        tokens.PushBack(separator);
    }

    XString path;
    const int found = FindScriptFile("RUN_EXTERNAL_INSTALLER", value, !fRun.sourceFolder.IsEmpty(), path);
    if (found == 1) {
        LogPrintf("Run External Installer failed: Could not move file %s to %s", value.CStr(), path.CStr());
        return kXOk;
    }
    if (found != 0) {
        LogPrintf("Run External Installer failed: File %s not found", value.CStr());
        return kXErrFailed;
    }
    if (!PathAllowed("RUN_EXTERNAL_INSTALLER", path, false)) return kXErrFailed;
    LogPrintf("Run External Installer: %s", path.CStr());
    XString text;
    text.Format("Running External Installer... %s", path.CStr());
    fHost.SetProgress(text.CStr(), -1);
    // An installer that cannot be started ends the script, as a missing one does.
    return fHost.RunExternalInstaller(path.CStr(), asynchronous, &ProgramPlaces(path)) == kXOk ? kXOk : kXErrFailed;
}

XResult ScriptInterpreter::DoCreateShortcut(ScriptTokens& tokens) {
    XString target;
    if (!ReadEqualsValue(tokens, target)) return kXOk;
    if (!ExpandValue("CREATE_SHORTCUT", target)) return kXErrFailed;
    if (!IsSeparator(tokens.Next())) return kXOk;
    XString link = tokens.StringValue();
    if (!ExpandValue("CREATE_SHORTCUT", link)) return kXErrFailed;
    if (!IsSeparator(tokens.Next())) return kXOk;
    XString description = tokens.StringValue();
    if (!ExpandValue("CREATE_SHORTCUT", description)) return kXErrFailed;
    // The icon follows the description directly; any other token is taken and dropped,
    // except a command, which starts the next statement.
    XString icon;
    const XToken t = tokens.Next();
    if (t.kind == kXTokString) {
        icon = t.text;
        if (!ExpandValue("CREATE_SHORTCUT", icon)) return kXErrFailed;
    } else if (t.kind == kXTokTypeKeyword) {
        tokens.PushBack(t);
    }
    if (target.IsEmpty() || link.IsEmpty() || description.IsEmpty()) return kXErrFailed;
    // The entry is written beside the link's name, as "<name>.desktop".
    const std::string entry = platform::ShellLinkHostPath(link.CStr()).string();
    if (!PathAllowed("CREATE_SHORTCUT", link, true) || !PathAllowed("CREATE_SHORTCUT", entry.c_str(), true))
        return kXErrFailed;
    if (fHost.CreateShortcut(target.CStr(), link.CStr(), description.CStr(), icon.CStr(), Places().drives.get()) ==
        kXOk)
        LogPrintf("CreateShortcut: %s, %s, %s", target.CStr(), link.CStr(), description.CStr());
    else
        LogPrintf("CreateShortcut failed: %s, %s, %s", target.CStr(), link.CStr(), description.CStr());
    return kXOk;
}

XResult ScriptInterpreter::DoAddUnattachedDisplay(ScriptTokens&) {
    fHost.AttachDisplayDevices();
    return kXOk;
}
