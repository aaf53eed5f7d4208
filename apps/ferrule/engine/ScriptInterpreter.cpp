/*
 * Runs an install script: RunInstallScript loads the tokens, RunTokens finds each statement's
 * keyword, and the handler that HandlerFor names for it reads the statement's own values from the
 * same token stream. Copy statements only append "source\ndestination" entries to a queue;
 * InstallFiles carries them out at DO_COPY or at the end of the script, and a requested program
 * starts after that. What belongs to one run (queue, source and destination folders, launch) lives
 * in fRun, while fState outlasts the run and carries results and requests to the caller. The
 * handlers here expand a value first, then judge the path with OnMachine, and only then act on it.
 * A handler result other than kXOk ends the script at once.
 */
#include "engine/ScriptInterpreter.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/XFileUtils.h"
#include "core/XLog.h"
#include "core/XTextFile.h"
#include "engine/InstallerPaths.h"
#include "engine/InstallerSystem.h"
#include "platform/DriveAccess.h"
#include "platform/Paths.h"
#include "platform/Time.h"
#include "engine/PackageZip.h"
#include "engine/ScriptTables.h"
#include "engine/ScriptTokens.h"
#include "platform/CaseMatch.h"

using ferrule::IsAbsoluteScriptPath;
using ferrule::JoinPath;

namespace {

// Whether the first n characters of a are the whole of b, without regard to case.
bool EqualNoCase(const char* a, const char* b, size_t n) {
    // The name sits inside a longer text with no terminator of its own, so the view must carry its
    // length.
    return platform::EqualNoCase(std::string_view(a, n), b);
}

bool IsSeparator(const XToken& t, bool commaToo) {
    return t.kind == ';' || (commaToo && t.kind == ',');
}

// "X:" alone, or "X:\..." (a drive letter and a colon at the start).
bool BeginsWithDrive(const XString& s) {
    // The tests run left to right and stop at the terminator, so an empty or one-character string
    // is never read past its end. "D:" and "D:\x" pass; "D:x" and "D:/x" do not, and
    // FindScriptFile then searches for them like any relative name.
    const char* p = s.CStr();
    const bool letter = (p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z');
    return letter && p[1] == ':' && (p[2] == 0 || p[2] == '\\');
}

// Why the last file or folder step failed, for a log line: the system's reason.
// Log lines of the copy queue: "source\ndestination" split in two.
void SplitEntry(const XString& entry, XString& source, XString& dest) {
    // The first newline is the divider: "C:\a\nD:\b" gives "C:\a" and "D:\b". An entry without one
    // is all source, and the destination is emptied rather than left with its old content.
    uint32 pos = 0;
    if (entry.Find("\n", pos, false)) {
        entry.Mid(0, pos, source);
        entry.Mid(pos + 1, entry.Length() - pos - 1, dest);
    } else {
        source = entry;
        dest = "";
    }
}

}  // namespace

ScriptInterpreter::ScriptInterpreter(InstallerState& state, InstallerHost& host) : fState(state), fHost(host) {}

// Commands by code. Null is a code that names no command this engine carries out.
ScriptInterpreter::Handler ScriptInterpreter::HandlerFor(int32 code) {
    // Codes missing from this switch come back as null, and RunTokens ends the script there
    // instead of passing over the statement. A new command therefore needs its case here as well
    // as its entry in the command table.
    switch (code) {
        case kCmdSet: return &ScriptInterpreter::SetScriptVariable;
        case kCmdSetSourceDir: return &ScriptInterpreter::DoSetSourceDir;
        case kCmdSetDestDir: return &ScriptInterpreter::DoSetDestDir;
        case kCmdCopyFile: return &ScriptInterpreter::DoCopyFile;
        case kCmdCopyDir: return &ScriptInterpreter::DoCopyDir;
        case kCmdCopyAll: return &ScriptInterpreter::DoCopyAll;
        case kCmdDoCopy: return &ScriptInterpreter::DoDoCopy;
        case kCmdUnzipFile: return &ScriptInterpreter::DoUnzipFile;
        case kCmdZipToFile: return &ScriptInterpreter::DoZipToFile;
        case kCmdCreateFolder: return &ScriptInterpreter::DoCreateFolder;
        case kCmdDeleteFolder: return &ScriptInterpreter::DoDeleteFolder;
        case kCmdSetPlatform: return &ScriptInterpreter::DoSetPlatform;
        case kCmdClearPlatform: return &ScriptInterpreter::DoClearPlatform;
        case kCmdLaunchApp: return &ScriptInterpreter::DoLaunchApp;
        case kCmdSleep: return &ScriptInterpreter::DoSleep;
        case kCmdSetupFullScreen: return &ScriptInterpreter::DoSetupFullScreen;
        case kCmdSetPackageVer: return &ScriptInterpreter::DoSetPackageVer;
        case kCmdSetScriptType: return &ScriptInterpreter::DoSetScriptType;
        case kCmdQuitInstaller: return &ScriptInterpreter::DoQuitInstaller;
        case kCmdRestartEmbedded: return &ScriptInterpreter::DoRestartEmbedded;
        case kCmdShutdownEmbedded: return &ScriptInterpreter::DoShutdownEmbedded;
        case kCmdShowInstructions: return &ScriptInterpreter::DoShowInstructions;
        case kCmdInstallDriver: return &ScriptInterpreter::DoInstallDriver;
        case kCmdBackupDir: return &ScriptInterpreter::DoBackupDir;
        case kCmdRenameFile: return &ScriptInterpreter::DoRenameFile;
        case kCmdDeleteFile: return &ScriptInterpreter::DoDeleteFile;
        case kCmdSwapInstallFolders: return &ScriptInterpreter::DoSwapInstallFolders;
        case kCmdSetRegKeyBase: return &ScriptInterpreter::DoSetRegKeyBase;
        case kCmdCreateRegKeyVal: return &ScriptInterpreter::DoCreateRegKeyVal;
        case kCmdCreateRegKeyFont: return &ScriptInterpreter::DoCreateRegKeyFont;
        case kCmdDeleteRegKeyVal: return &ScriptInterpreter::DoDeleteRegKeyVal;
        case kCmdCopyRegKeyVal: return &ScriptInterpreter::DoCopyRegKeyVal;
        case kCmdQuitApp: return &ScriptInterpreter::DoQuitApp;
        case kCmdRunExternalInstaller: return &ScriptInterpreter::DoRunExternalInstaller;
        case kCmdCreateShortcut: return &ScriptInterpreter::DoCreateShortcut;
        case kCmdAddUnattachedDispDevice: return &ScriptInterpreter::DoAddUnattachedDisplay;
        default: return nullptr;
    }
}

// ---- the run

XResult ScriptInterpreter::RunInstallScript(const char* path) {
    ScriptTokens tokens(kScriptCommandTable);
    const XResult loaded = tokens.LoadFile(path);
    if (loaded == kXErrBadFile) return kXOk;  // an empty file is no work
    if (loaded != kXOk) {
        LogPrintf("RunInstallScript: Could not load script %s", path ? path : "");
        return kXErrFailed;
    }
    if (tokens.IsEmpty()) return kXOk;

    // Only the outermost script clears the reason. A nested script that did so would wipe what an
    // earlier step of the outer one had recorded for the caller.
    if (fDepth == 0) fState.failureReason = "";
    // The list is positional: ExpandScriptVariables reads it by variable code, for each code below
    // kScriptVariableCount. Its order and length must follow the codes, or a reference would take
    // another variable's value.
    fState.variables = {"",
                        "",
                        "",
                        "",
                        fState.tempFolder,
                        fState.windowsFolder,
                        fState.systemFolder,
                        fState.programFilesFolder,
                        fState.desktopFolder,
                        fState.startMenuFolder,
                        fState.platformFolder};

    // A script started from inside a dispatch round of another gets a run of its own.
    const bool nested = fDepth > 0;
    // The outer run's queue, folders and opened drives are set aside here and put back after the
    // inner script. Without this, the inner script's copies would join the outer queue and its
    // SET_DEST_DIR would redirect the outer statements.
    Run outer;
    Confinement outerConfinement;
    if (nested) {
        outer = std::move(fRun);
        outerConfinement = std::move(fConfinement);
    }
    fRun = Run();
    // No statement can change where a drive lies: the drives are resolved once for the run.
    fConfinement = ResolveConfinement();
    // The depth is raised before the first dispatch round, since a round is where another script
    // can be started; that call must see a depth above zero to save this run. There is no return
    // between here and the restore below, so the pair stays balanced.
    ++fDepth;
    const XResult r = RunTokens(tokens, path);
    --fDepth;
    // Releases the run's opened folders. From here Places() finds resolved false and resolves the
    // folders anew at each call, unless an outer run's set is put back just below.
    fConfinement = Confinement();
    if (nested) {
        fRun = std::move(outer);
        fConfinement = std::move(outerConfinement);
    }
    return r;
}

XResult ScriptInterpreter::RunTokens(ScriptTokens& tokens, const char* path) {
    // A handler leaves the stream after the tokens it understood. Whatever remains of its
    // statement is not a keyword and is dropped here, one token per turn, until the next keyword
    // comes.
    for (XToken t = tokens.Next(); t.kind != kXTokEnd; t = tokens.Next()) {
        fHost.DispatchRound();
        if (t.kind != kXTokTypeKeyword) continue;  // anything that starts no statement is skipped
        // Asked after the dispatch round, so a stop requested during that round still prevents the
        // statement that follows.
        if (StoppedBefore(t.text.CStr())) return kXErrFailed;
        const Handler handler = HandlerFor(t.keywordId);
        if (!handler) {
            const char* name = ScriptCommandName(t.keywordId);
            LogPrintf("%s: Error - command not available", name ? name : t.text.CStr());
            return kXErrFailed;
        }
        // A failing handler returns past EndOfScript: entries still queued are not copied and a
        // pending launch does not start.
        const XResult r = (this->*handler)(tokens);
        if (r != kXOk) return r;
    }
    // The tokenizer also stops at a 0xFF byte: the statements after it were never read.
    if (!tokens.ReadToEnd()) {
        LogPrintf("RunInstallScript: Error - script %s was not read to its end", path);
        return kXErrFailed;
    }
    if (StoppedBefore("the end of the script")) return kXErrFailed;
    return EndOfScript();
}

bool ScriptInterpreter::StoppedBefore(const char* step) const {
    // Callers turn true into kXErrFailed, so a stop ends the script the way a failed statement
    // does; the log line is what tells the two apart.
    if (!InstallerStopRequested()) return false;
    LogPrintf("RunInstallScript: Stopped before %s", step);
    return true;
}

XResult ScriptInterpreter::EndOfScript() {
    // Copies queued after the last DO_COPY are carried out too.
    if (!fRun.copiesDone || fRun.copiedUpTo < fRun.copyQueue.size()) {
        // With three entries copied by DO_COPY and two queued later, copiedUpTo is 3 and the queue
        // holds 5, so only the last two are copied. Without any DO_COPY the start is 0 and the
        // whole queue is copied, even when it is empty, in which case only the progress text
        // changes.
        const XResult r = InstallFiles(fRun.copyQueue, fRun.copiedUpTo);
        if (r != kXOk) {
            LogPrintf("InstallFiles(): Error while copying files");
            return r;
        }
        fRun.copiedUpTo = fRun.copyQueue.size();
    }
    // The launch comes after the copies, so a program installed by this very script is in place
    // when it starts.
    if (fRun.launchPending) {
        XString text;
        text.Format("Launching Application... %s", fRun.launchPath.CStr());
        fHost.SetProgress(text.CStr(), -1);
        // An existing program's folder becomes the current folder, whether or not it starts.
        // A program named without a folder leaves the current folder where it is.
        // Looked at through the places it is opened through.
        struct stat st {};
        if (!fRun.launchPath.IsEmpty() &&
            ProgramPlaces(fRun.launchPath).Status(platform::ToHostPath(fRun.launchPath.CStr()), st, true) &&
            S_ISREG(st.st_mode)) {
            const XString folder = ferrule::ParentFolder(fRun.launchPath.CStr());
            if (!folder.IsEmpty()) fState.currentFolder = folder;
        }
        // Judged at its statement, opened through the run's folders as it starts.
        if (fHost.LaunchApp(fRun.launchPath.CStr(), &ProgramPlaces(fRun.launchPath)) == kXOk)
            LogPrintf("LAUNCH_APP: App %s has launched", fRun.launchPath.CStr());
        else
            LogPrintf("LAUNCH_APP: Error - app %s could not be launched", fRun.launchPath.CStr());
    }
    // A program that would not start leaves the result a success; only the log tells of it.
    return kXOk;
}

// Replaces each known %NAME% by its value, in place and from left to right. With X standing for
// "C:\t", "a%X%b" has its percent signs at 1 and 3; the text becomes "aC:\tb" and the scan goes on
// at 5. False means the text would grow past kMaxValueLength, and it may then be partly expanded,
// so callers must drop it.
bool ScriptInterpreter::ExpandScriptVariables(XString& text) const {
    uint32 scan = 0;
    for (;;) {
        uint32 open = scan;
        if (!text.FindNext("%", open, false)) return true;
        uint32 close = open + 1;
        if (!text.FindNext("%", close, false)) return true;
        // Points into text itself and is good only until the Remove and Insert below change it.
        const char* name = text.CStr() + open + 1;
        const size_t length = close - open - 1;
        int32 found = -1;
        // The length test keeps "%%" from being compared with any name: it counts as unknown and
        // stays as written.
        for (int32 code = 0; length > 0 && code < kScriptVariableCount; ++code) {
            if (EqualNoCase(name, ScriptVariableName(code), length)) {
                found = code;
                break;
            }
        }
        if (found < 0) {
            // The closing percent sign is used up as well and cannot open the next reference. In
            // "50% of %X%" the pair found is the one at 2 and 7, the scan resumes at 8, and the
            // single sign left over ends the search, so %X% stays unexpanded.
            scan = close + 1;  // unknown: left as written
            continue;
        }
        const XString& value = fState.variables[size_t(found)];
        // Each reference may double the text: stop before it outgrows any useful value.
        if (uint64(text.Length()) - (close - open + 1) + value.Length() > kMaxValueLength) return false;
        // The length test before this is done in 64 bits, so the sum of the two lengths cannot
        // wrap round and slip under the limit.
        text.Remove(open, close - open + 1);
        text.Insert(open, value);
        // Continuing behind the inserted value means a percent sign inside it is never expanded.
        // This is also what makes the loop end when a value contains its own reference.
        scan = open + value.Length();
    }
}

bool ScriptInterpreter::ExpandValue(const char* statement, XString& value) const {
    // The second test is needed for a text without references: ExpandScriptVariables measures only
    // when it replaces something, so a long plain value would pass it unmeasured.
    if (ExpandScriptVariables(value) && value.Length() <= kMaxValueLength) return true;
    LogPrintf("%s: Error - value longer than %u characters", statement, unsigned(kMaxValueLength));
    return false;
}

ScriptInterpreter::Confinement ScriptInterpreter::ResolveConfinement() const {
    // A package folder on a drive adds nothing to the drives; one named by a host path (a
    // folder the user gave) is readable where it really lies.
    std::vector<std::filesystem::path> readable;
    // The empty test comes first because the others look at the characters. A name with a drive
    // letter or a leading backslash is a script path and lies among the drives already; any other
    // is taken as a host path.
    const char* package = fState.packageFolder.CStr();
    if (*package && !platform::HasDriveLetter(package) && package[0] != '\\')
        readable.push_back(platform::ToHostPath(package));
    Confinement c;
    // Tells Places() to use this set as it stands rather than resolve another one.
    c.resolved = true;
    // There are two sets: the write set is the machine's drives alone, and the read set adds the
    // package folder. Reads are judged by the wider one, so a package outside the drives can be
    // installed from but not written to or deleted from.
    c.write = platform::ResolveMachineFolders();
    c.read = readable.empty() ? c.write : platform::ResolveMachineFolders(readable);
    // Opened once, after the checks: the folders found here are the ones acted on.
    c.drives = std::make_shared<const platform::DriveAccess>(c.write);
    c.readable = std::make_shared<const platform::DriveAccess>(c.write, readable);
    return c;
}

bool ScriptInterpreter::OnMachine(const char* statement, const XString& path, PathUse use) const {
    // Outside a run (queued copies carried out by the caller) the places are resolved now.
    const Confinement& c = Places();
    // Deleting a link removes the link and not what it points at, so for a deletion the link's own
    // place counts. For reading and writing the target counts, as that is where the bytes are.
    const platform::LastLink last = use == PathUse::Delete ? platform::LastLink::Itself : platform::LastLink::Follow;
    if (platform::IsPathOnMachine(path.CStr(), use == PathUse::Read ? c.read : c.write, last)) return true;
    LogPrintf("%s: Error - %s is outside the machine", statement, path.CStr());
    return false;
}

bool ScriptInterpreter::NotADrive(const char* statement, const XString& folder, const char* verb) const {
    // A nonzero letter means that the root of that drive is this folder or lies somewhere below
    // it. Removing such a folder would take the drive's whole content along, so both cases are
    // refused; the flag only picks the wording.
    bool itself = false;
    const char letter = platform::DriveFolderWithin(folder.CStr(), &itself);
    if (!letter) return true;
    if (itself)
        LogPrintf("%s: Error - %s is the root of drive %c: and cannot be %s", statement, folder.CStr(), letter, verb);
    else
        LogPrintf("%s: Error - %s holds the root of drive %c: and cannot be %s", statement, folder.CStr(), letter,
                  verb);
    return false;
}

bool ScriptInterpreter::ReadEqualsValue(ScriptTokens& tokens, XString& value) {
    // Without the '=' the value is left untouched, and the handlers take false as a statement to
    // pass over, returning kXOk. The value comes back unexpanded: a handler that allows variables
    // calls ExpandValue next.
    if (!tokens.Expect('=')) return false;
    value = tokens.StringValue();
    return true;
}

void ScriptInterpreter::CopyProgressCallback(float percent, void* interpreter) {
    // The copy routine takes a plain function and a void pointer, so the interpreter travels as
    // that pointer. This version shows the percentage of one single file, as UNZIP_FILE needs;
    // InstallFiles uses QueuedCopyProgress, which scales it to the queue.
    auto* self = static_cast<ScriptInterpreter*>(interpreter);
    self->fHost.SetProgress(nullptr, int32(percent));
    self->fHost.DispatchRound();
}

// One queued copy in progress: the bar moves through the file's share of the queue.
struct ScriptInterpreter::QueuedCopy {
    ScriptInterpreter* self;
    // Zero-based within the current pass, not within the whole queue: a pass that starts at entry
    // 3 counts that entry as 0.
    size_t index;
    // Used as a divisor. The callback runs only from inside the copy loop, where there is at least
    // one entry.
    size_t count;
    uint32 lastUpdate;
};

void ScriptInterpreter::QueuedCopyProgress(float percent, void* copy) {
    auto* c = static_cast<QueuedCopy*>(copy);
    // A long file moves the bar several times a second; short ones leave it to the
    // update after each file.
    const uint32 now = platform::TickCount();
    // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 5 gives
    // 21, not a huge or negative span.
    if (now - c->lastUpdate < kCopyProgressIntervalMs) return;
    c->lastUpdate = now;
    // The second of four files at 50 percent gives (1 + 0.5) / 4 = 0.375, shown as 37.
    const double done = (double(c->index) + double(percent) / 100.0) / double(c->count);
    c->self->fHost.SetProgress(nullptr, int32(done * 100.0));
    c->self->fHost.DispatchRound();
}

// Once the newly built folder has taken the product's name, paths that still use the old name lead
// nowhere. This rewrites them in the queue, in the run's folders and in the product folder,
// together with its script variable.
void ScriptInterpreter::FollowSwappedFolder(const XString& newFolder, const XString& productPath) {
    // A path that moved with the folder: the new folder itself or a path inside it.
    auto follow = [&](XString& path) {
        const uint32 n = newFolder.Length();
        const char* text = path.CStr();
        if (!platform::StartsWithNoCase(text, newFolder.CStr())) return false;
        // The match must end at a path boundary, or "D:\app.new2" would be taken for a path in
        // "D:\app.new". Reading text[n] is in range because the prefix of n characters has just
        // matched.
        if (text[n] != 0 && text[n] != '\\') return false;
        // Built apart because text points into path, so path may be overwritten only at the end.
        // With "D:\app.new" becoming "D:\app", n is 10 and "D:\app.new\bin\x" turns into
        // "D:\app\bin\x".
        XString moved = productPath;
        moved += text + n;
        path = moved;
        return true;
    };
    int entries = 0;
    // Entries already copied are rewritten too, because a later DO_COPY goes through the queue
    // from its first entry again.
    for (XString& entry : fRun.copyQueue) {
        XString source, dest;
        SplitEntry(entry, source, dest);
        // Both calls run before the test. Joined in one condition, a source that moved would leave
        // its destination unchanged.
        const bool fromMoved = follow(source);
        const bool toMoved = follow(dest);
        if (!fromMoved && !toMoved) continue;
        entry = source;
        entry += '\n';
        entry += dest;
        ++entries;
    }
    follow(fRun.sourceFolder);
    const bool destMoved = follow(fRun.destFolder);
    if (follow(fState.productFolder)) fState.variables[kVarProductDir] = fState.productFolder;
    if (entries > 0 || destMoved)
        LogPrintf("SWAP_INSTALL_FOLDERS: Copies to %s now go to %s (%d queued)", newFolder.CStr(), productPath.CStr(),
                  entries);
}

XResult ScriptInterpreter::InstallFiles(const std::vector<XString>& queue, size_t from) {
    // A start at or past the end gives zero; the bare subtraction would wrap to an enormous count.
    const size_t n = from < queue.size() ? queue.size() - from : 0;
    fHost.SetProgress("Copying files...", 0);
    // The clock starts now, so the first file moves the bar only after a full interval has gone
    // by.
    QueuedCopy copy{this, 0, n, platform::TickCount()};
    for (size_t i = 0; i < n; ++i) {
        XString source, dest;
        SplitEntry(queue[from + i], source, dest);
        // Asked once per file: a stop lets the current file finish and leaves those already copied
        // in place.
        if (StoppedBefore(source.CStr())) return kXErrFailed;
        // Queued folder trees add listed names, which may hold a backslash.
        if (!OnMachine("InstallFiles()", source, PathUse::Read) || !OnMachine("InstallFiles()", dest, PathUse::Write))
            return kXErrFailed;
        // The destination's folder is made here, file by file, because the queue holds no entries
        // for folders. The source is looked at again since it may have gone after it was queued.
        const XString parent = ferrule::ParentFolder(dest.CStr());
        if ((!parent.IsEmpty() && !MakeFolder(parent)) || !FileThere(source, PathUse::Read)) return kXErrFailed;
        LogPrintf("Installing File: %s", source.CStr());
        // The copy lands by a rename: a file in place is never one half written.
        copy.index = i;
        // The flags keep the source and allow an existing destination to be replaced, so running
        // the same entry twice is no error.
        if (!CopyToDrive(source, dest, true, false, &QueuedCopyProgress, &copy)) {
            // The error number may be zero, with no system reason to quote; the fixed text then
            // stands in its place.
            const char* why = fFileError ? FileErrorReason() : "the copy failed";
            LogPrintf("InstallFiles(): Could not copy %s to %s: %s", source.CStr(), dest.CStr(), why);
            fState.failureReason.Format("Could not copy %s to %s: %s", source.CStr(), dest.CStr(), why);
            return kXErrFailed;
        }
        TestPausePoint("copy");
        XString text;
        text.Format("Copying files... %s", ferrule::LastComponent(dest.CStr()).CStr());
        // Counts files and not bytes: after the second of four this is 2 * 100 / 4 = 50, whatever
        // their sizes. The last file gives exactly 100.
        fHost.SetProgress(text.CStr(), int32((i + 1) * 100 / n));
        // Restarts the interval after this update, so the next file's callback does not redraw the
        // bar straight away.
        copy.lastUpdate = platform::TickCount();
    }
    fHost.SetProgress("Copying complete.", 100);
    return kXOk;
}

// ---- SET

XResult ScriptInterpreter::SetScriptVariable(ScriptTokens& tokens) {
    // Each failing path goes through here, so the log shows this line after any more exact one.
    auto fail = [](XResult r) {
        LogPrintf("SET: Error setting variable");
        return r;
    };
    const XToken var = tokens.Next();
    if (var.kind != kXTokProperty || !tokens.Expect('=')) return fail(kXErrFailed);
    XString value = tokens.StringValue();
    if (!ExpandValue("SET", value)) return fail(kXErrFailed);

    const int32 code = var.keywordId;
    bool existedBefore = false;
    // Other variables name a folder that is used as it stands, so it is checked and made here.
    // PRODUCT_DIR may be relative and may get a suffix, so its own case does this once the final
    // path is known.
    if (code != kVarProductDir) {
        if (value.IsEmpty()) return fail(kXErrFailed);
        if (!OnMachine("SET", value, PathUse::Write)) return fail(kXErrFailed);
        // Must be asked before MakeFolder, after which the folder exists in any case. The answer
        // decides below whether the temp folder counts as the installer's own.
        existedBefore = FolderThere(value, PathUse::Write);
        if (!MakeFolder(value)) return fail(kXErrFailed);
    }

    switch (code) {
        case kVarInstallRoot:
            // Handlers read the field while %NAME% references read the table, so the two must
            // change together; the other cases do the same.
            fState.installRoot = value;
            fState.variables[kVarInstallRoot] = value;
            LogPrintf("Set Install Root: %s", value.CStr());
            return kXOk;
        case kVarProductDir: {
            // An empty name would make the install root itself the product folder.
            if (value.IsEmpty()) {
                LogPrintf("SET: Error - PRODUCT_DIR is empty");
                return fail(kXErrFailed);
            }
            XString path;
            if (IsAbsoluteScriptPath(value.CStr())) {
                path = value;
            } else {
                // A relative product name needs the install root, so the script has to set the
                // root first. An absolute name works without it.
                if (fState.installRoot.IsEmpty()) return fail(kXErrFailed);
                path = JoinPath(fState.installRoot, value.CStr());
            }
            if (!OnMachine("SET", path, PathUse::Write)) return fail(kXErrFailed);
            if (FolderThere(path, PathUse::Write)) {
                // An existing product is left alone while the new one is built beside it: "D:\app"
                // becomes "D:\app.new", and swapPending records that the two still have to change
                // places. If nothing was there, the product is built directly under its own name.
                path += ".new";
                fState.swapPending = true;
                // The ".new" folder is about to be emptied by deletion, so it must not hold the
                // root of a drive.
                if (!NotADrive("SET", path, "deleted")) return fail(kXErrFailed);
                bool failed = false;
                const bool there = ToDelete(path, S_IFDIR, failed);
                if (failed || (there && !RemoveFolder(path)))
                    LogPrintf("SET: %s is left over from an earlier build and could not be deleted", path.CStr());
            }
            fState.productFolder = path;
            fState.variables[kVarProductDir] = path;
            if (!MakeFolder(path)) return fail(kXErrFailed);
            LogPrintf("Set Product Directory: %s", path.CStr());
            return kXOk;
        }
        case kVarTempDir:
            fState.tempFolder = value;
            fState.variables[kVarTempDir] = value;
            // A folder that was there before the script named it is not the installer's.
            fState.tempFolderOwned = !existedBefore && !platform::DriveFolderWithin(value.CStr());
            return kXOk;
        case kVarTarnholtDir:
            fState.platformFolder = value;
            fState.variables[kVarTarnholtDir] = value;
            LogPrintf("Set Tarnholt Dir: %s", value.CStr());
            return kXOk;
        default: return fail(kXErrFailed);
    }
}

// ---- folders and copies

XResult ScriptInterpreter::DoSetSourceDir(ScriptTokens& tokens) {
    XString value;
    if (!ReadEqualsValue(tokens, value)) return kXOk;
    if (value.IsEmpty()) {
        // An empty value as written goes back to the package folder. A value that becomes empty
        // only through expansion is treated further down and leads to the root folder instead.
        fRun.sourceFolder = fState.packageFolder;
    } else {
        if (!ExpandValue("SET_SOURCE_DIR", value)) return kXErrFailed;
        if (IsAbsoluteScriptPath(value.CStr())) {
            fRun.sourceFolder = value;
        } else if (!fRun.sourceFolder.IsEmpty()) {
            // Relative values build on each other: from "D:\pkg", "bin" gives "D:\pkg\bin" and a
            // following "lib" gives "D:\pkg\bin\lib". To leave that branch, the script names an
            // absolute path or an empty value.
            fRun.sourceFolder = value.IsEmpty() ? fState.rootFolder : JoinPath(fRun.sourceFolder, value.CStr());
        } else {
            // With no source folder set yet, a relative name is looked for in the temp folder,
            // which is where UNZIP_FILE unpacks.
            if (fState.tempFolder.IsEmpty()) fState.tempFolder = kDefaultTempFolder;
            fRun.sourceFolder = JoinPath(fState.tempFolder, value.CStr());
        }
    }
    // An empty source folder names nothing: the commands that need one say it is not set.
    if (!fRun.sourceFolder.IsEmpty() && !OnMachine("SET_SOURCE_DIR", fRun.sourceFolder, PathUse::Read))
        return kXErrFailed;
    LogPrintf("Set Source Dir: %s", fRun.sourceFolder.CStr());
    return kXOk;
}

XResult ScriptInterpreter::DoSetDestDir(ScriptTokens& tokens) {
    XString value;
    if (!ReadEqualsValue(tokens, value)) return kXOk;
    if (!ExpandValue("SET_DEST_DIR", value)) return kXErrFailed;
    if (IsAbsoluteScriptPath(value.CStr())) {
        fRun.destFolder = value;
    } else if (!fRun.destFolder.IsEmpty()) {
        // Relative values add to the current destination as they do for the source folder. There
        // is no return to the package folder here: an empty value leads to the root folder.
        fRun.destFolder = value.IsEmpty() ? fState.rootFolder : JoinPath(fRun.destFolder, value.CStr());
    } else {
        // No destination yet: the product folder when SET PRODUCT_DIR named one, else the
        // install root.
        if (fState.installRoot.IsEmpty()) {
            // The install root is required for this first relative destination even when the
            // product folder is the one that gets used.
            LogPrintf("SET_DEST_DIR: Error - my install root not set");
            return kXErrFailed;
        }
        fRun.destFolder = fState.productFolder.IsEmpty() ? fState.installRoot : fState.productFolder;
    }
    if (!OnMachine("SET_DEST_DIR", fRun.destFolder, PathUse::Write)) return kXErrFailed;
    // The folder is made at the statement itself, so it exists even if no copy into it ever
    // follows.
    if (!MakeFolder(fRun.destFolder)) {
        LogPrintf("SET_DEST_DIR: Could not create folder %s (%s)", fRun.destFolder.CStr(), FileErrorReason());
        return kXErrFailed;
    }
    LogPrintf("Set Dest Dir: %s", fRun.destFolder.CStr());
    return kXOk;
}

XResult ScriptInterpreter::QueueFileCopy(const char* name) {
    // Queues the copy only if the file exists at this moment; nothing is copied yet. InstallFiles
    // repeats the test when the entry's turn comes.
    if (!FolderThere(fRun.sourceFolder, PathUse::Read)) return kXErrFailed;
    const XString source = JoinPath(fRun.sourceFolder, name);
    if (!FileThere(source, PathUse::Read)) return kXErrFailed;
    XString entry(source);
    entry += '\n';
    entry += JoinPath(fRun.destFolder, name);
    fRun.copyQueue.push_back(entry);
    return kXOk;
}

// Puts a folder's own files in the queue first, then goes down into each subfolder. The list is
// fixed now, so files that appear before DO_COPY are not included. A folder without any files adds
// no entry and therefore does not appear at the destination.
void ScriptInterpreter::QueueFolderCopy(const XString& source, const XString& dest) {
    // Listed through the run's places: a folder that leads off them lists nothing.
    const std::vector<HeldFolderEntry> entries =
        source.IsEmpty() ? std::vector<HeldFolderEntry>()
                         : ListHeldFolder(*Places().readable, platform::ToHostPath(source.CStr()));
    for (const HeldFolderEntry& file : entries) {
        if (file.folder) continue;
        XString entry = JoinPath(source, file.name.c_str());
        entry += '\n';
        entry += JoinPath(dest, file.name.c_str());
        fRun.copyQueue.push_back(entry);
    }
    for (const HeldFolderEntry& folder : entries) {
        // The walk never follows a link.
        if (!folder.folder || folder.link || folder.name == ".svn") continue;
        QueueFolderCopy(JoinPath(source, folder.name.c_str()), JoinPath(dest, folder.name.c_str()));
    }
}

XResult ScriptInterpreter::DoCopyFile(ScriptTokens& tokens) {
    if (fRun.sourceFolder.IsEmpty()) {
        LogPrintf("COPY_FILE: Error - source path not set");
        return kXErrFailed;
    }
    if (fRun.destFolder.IsEmpty()) {
        LogPrintf("COPY_FILE: Error - dest path not set");
        return kXErrFailed;
    }
    XString name;
    // The name is used as written: percent references are not expanded here, unlike in COPY_DIR.
    if (!ReadEqualsValue(tokens, name) || name.IsEmpty()) return kXOk;
    LogPrintf("COPY_FILE: Copy file %s", name.CStr());
    // A path outside the permitted places ends the script, whereas a file that is merely absent is
    // logged below and the script goes on.
    if (!OnMachine("COPY_FILE", JoinPath(fRun.sourceFolder, name.CStr()), PathUse::Read) ||
        !OnMachine("COPY_FILE", JoinPath(fRun.destFolder, name.CStr()), PathUse::Write))
        return kXErrFailed;
    // Success means the entry is in the queue. The bytes move at DO_COPY or at the end of the
    // script, and a failure there does end the run.
    if (QueueFileCopy(name.CStr()) == kXOk)
        LogPrintf("COPY_FILE: File %s copied", name.CStr());
    else
        LogPrintf("COPY_FILE: Copy file %s from %s to %s failed", name.CStr(), fRun.sourceFolder.CStr(),
                  fRun.destFolder.CStr());
    return kXOk;
}

XResult ScriptInterpreter::DoCopyDir(ScriptTokens& tokens) {
    if (fRun.sourceFolder.IsEmpty() || fRun.destFolder.IsEmpty()) return kXErrFailed;
    XString name;
    if (!ReadEqualsValue(tokens, name)) return kXOk;
    if (!ExpandValue("COPY_DIR", name)) return kXErrFailed;
    if (name.IsEmpty()) return kXOk;
    const XString source = JoinPath(fRun.sourceFolder, name.CStr());
    const XString dest = JoinPath(fRun.destFolder, name.CStr());
    if (!OnMachine("COPY_DIR", source, PathUse::Read) || !OnMachine("COPY_DIR", dest, PathUse::Write))
        return kXErrFailed;
    // A source folder that does not exist queues nothing and is no error, so a script may name
    // optional folders.
    if (FolderThere(source, PathUse::Read)) {
        QueueFolderCopy(source, dest);
        LogPrintf("Copy Directory: %s to %s", source.CStr(), dest.CStr());
    }
    return kXOk;
}

XResult ScriptInterpreter::DoCopyAll(ScriptTokens&) {
    if (fRun.sourceFolder.IsEmpty()) {
        LogPrintf("COPY_ALL: Error - source path is empty");
        return kXErrFailed;
    }
    if (fRun.destFolder.IsEmpty()) {
        LogPrintf("COPY_ALL: Error - dest path is empty");
        return kXErrFailed;
    }
    // Unlike COPY_DIR, a missing source folder is a failure here.
    if (!FolderThere(fRun.sourceFolder, PathUse::Read)) {
        LogPrintf("COPY_ALL: Error - Source dir does not exist");
        return kXErrFailed;
    }
    // SET_DEST_DIR made this folder, but a statement in between may have deleted it, so it is made
    // again when needed.
    if (!FolderThere(fRun.destFolder, PathUse::Write) && !MakeFolder(fRun.destFolder)) {
        LogPrintf("COPY_ALL: Error - Dest dir could not be created (%s)", FileErrorReason());
        return kXErrFailed;
    }
    LogPrintf("COPY_ALL: %s to %s", fRun.sourceFolder.CStr(), fRun.destFolder.CStr());
    QueueFolderCopy(fRun.sourceFolder, fRun.destFolder);
    LogPrintf("COPY_ALL: Copied %s to %s", fRun.sourceFolder.CStr(), fRun.destFolder.CStr());
    return kXOk;
}

XResult ScriptInterpreter::DoDoCopy(ScriptTokens&) {
    LogPrintf("DO_COPY: Perform all copy operations");
    // Starts from the first entry each time, so a second DO_COPY also repeats the copies of the
    // first.
    const XResult r = InstallFiles(fRun.copyQueue, 0);
    if (r != kXOk) {
        LogPrintf("DO_COPY: Error copying files");
        return r;
    }
    LogPrintf("DO_COPY: Files copied");
    // These two marks make EndOfScript copy only what is queued from now on. They are set only
    // after full success; a failure ends the script before EndOfScript is reached.
    fRun.copiesDone = true;
    fRun.copiedUpTo = fRun.copyQueue.size();
    return kXOk;
}

XResult ScriptInterpreter::DoUnzipFile(ScriptTokens& tokens) {
    XString value;
    if (!ReadEqualsValue(tokens, value)) return kXOk;
    if (!ExpandValue("UNZIP_FILE", value)) return kXErrFailed;
    if (value.IsEmpty()) {
        LogPrintf("UNZIP_FILE: Error - empty string");
        return kXErrFailed;
    }
    LogPrintf("UNZIP_FILE: Unzip file at %s", value.CStr());
    XString zip;
    if (IsAbsoluteScriptPath(value.CStr())) {
        zip = value;
        if (!OnMachine("UNZIP_FILE", zip, PathUse::Read)) return kXErrFailed;
    } else {
        if (fState.packageFolder.IsEmpty()) {
            LogPrintf("UNZIP_FILE: Error - empty zip path");
            return kXErrFailed;
        }
        // A relative name belongs to the package folder. SET_SOURCE_DIR has no influence on where
        // the zip is looked for.
        zip = JoinPath(fState.packageFolder, value.CStr());
        if (!OnMachine("UNZIP_FILE", zip, PathUse::Read)) return kXErrFailed;
        if (!FileThere(zip, PathUse::Read)) {
            LogPrintf("UNZIP_FILE: Zip %s does not exist", zip.CStr());
            return kXErrFailed;
        }
    }
    fHost.SetProgress("Copying Package...", 0);
    if (fState.tempFolder.IsEmpty()) fState.tempFolder = kDefaultTempFolder;
    XString tempWithSlash(fState.tempFolder);
    tempWithSlash.AddTrailingBackslash();
    if (!OnMachine("UNZIP_FILE", tempWithSlash, PathUse::Write)) return kXErrFailed;
    if (!MakeFolder(tempWithSlash)) {
        LogPrintf("UNZIP_FILE: Could not create temp directory (%s)", FileErrorReason());
        return kXErrFailed;
    }
    // This test also serves the absolute path, which was only judged for its place above.
    if (!FileThere(zip, PathUse::Read)) {
        LogPrintf("UNZIP_FILE: Zip %s does not exist", zip.CStr());
        return kXErrFailed;
    }
    const XString zipName = ferrule::LastComponent(zip.CStr());
    // The zip is first copied into the temp folder under its own name and unpacked from there. The
    // copy lies on a drive, so the unzip can work with the drives alone even when the package
    // folder is outside them.
    const XString copy = JoinPath(fState.tempFolder, zipName.CStr());
    if (!OnMachine("UNZIP_FILE", copy, PathUse::Write)) return kXErrFailed;
    LogPrintf("Copying zip from %s to %s", zip.CStr(), copy.CStr());
    const XResult copied = CopyToDrive(zip, copy, true, false, CopyProgressCallback, this) ? kXOk : kXErrFailed;
    if (copied != kXOk) {
        XString text;
        text.Format("Error while copying file %s. Please try again.", zipName.CStr());
        fHost.SetProgress(text.CStr(), -1);
        LogPrintf("Error %d copying file: %s to %s", int(copied), zip.CStr(), copy.CStr());
        return kXErrFailed;
    }
    fHost.SetProgress("Copying Complete.", 100);
    fHost.SetProgress("Decompressing files...", -1);
    LogPrintf("UNZIP_FILE: Unzipping file %s", copy.CStr());
    // The raw pointer stays good during the call: Places() returns a set held by a member, and
    // that set shares ownership of the drives.
    if (UnzipUpdate(copy.CStr(), fState.tempFolder.CStr(), Places().drives.get()) != kXOk) {
        LogPrintf("UNZIP_FILE: Error unzipping file %s", copy.CStr());
        // The unzip's own line says why; the caller tells the user.
        if (*LastUnzipFailure()) fState.failureReason.Format("Could not unzip %s: %s", copy.CStr(), LastUnzipFailure());
        return kXErrFailed;
    }
    LogPrintf("UNZIP_FILE: Unzip complete");
    fHost.SetProgress("Decompressing complete.", -1);
    return kXOk;
}

XResult ScriptInterpreter::DoZipToFile(ScriptTokens& tokens) {
    XString folder;
    if (!ReadEqualsValue(tokens, folder)) return kXOk;
    if (!ExpandValue("ZIP_TO_FILE", folder)) return kXErrFailed;
    // The folder and the zip name may be parted by ';' or ','. With any other token the statement
    // is passed over and nothing is zipped.
    if (!IsSeparator(tokens.Next(), true)) return kXOk;
    XString zipName = tokens.StringValue();
    if (!ExpandValue("ZIP_TO_FILE", zipName)) return kXErrFailed;
    XString prefixLength;
    // The third value is optional and follows ';' only. Any other token goes back to the stream,
    // because it may be the keyword of the next statement, which RunTokens would otherwise never
    // see.
    const XToken tail = tokens.Next();
    if (tail.kind == ';')
        prefixLength = tokens.StringValue();
    else
        tokens.PushBack(tail);
    if (folder.IsEmpty() || zipName.IsEmpty()) return kXErrFailed;

    LogPrintf("ZIP_TO_FILE: Zip folder %s to file %s", folder.CStr(), zipName.CStr());
    const XString zipPath = JoinPath(fRun.destFolder, zipName.CStr());
    if (!OnMachine("ZIP_TO_FILE", folder, PathUse::Read)) return kXErrFailed;
    // A folder that does not exist makes no zip and is no error.
    if (FolderThere(folder, PathUse::Read)) {
        if (!OnMachine("ZIP_TO_FILE", zipPath, PathUse::Write)) return kXErrFailed;
        fHost.SetProgress("Creating Zip File...", -1);
        LogPrintf("ZIP_TO_FILE: Creating Zip File");
        if (ZipToFile(folder.CStr(), zipPath.CStr(), prefixLength.CStr(), Places().drives.get()) != kXOk) {
            fHost.SetProgress("Error creating zip file.", -1);
            LogPrintf("ZIP_TO_FILE: Error - zip file %s could not be made whole", zipPath.CStr());
            return kXErrFailed;
        }
        fHost.SetProgress("Zip File Created.", -1);
        LogPrintf("ZIP_TO_FILE: Zip File Created");
    }
    return kXOk;
}

XResult ScriptInterpreter::DoCreateFolder(ScriptTokens& tokens) {
    XString value;
    if (!ReadEqualsValue(tokens, value)) return kXOk;
    // Expansion comes first, so the place is judged on the very path that will be made.
    if (!ExpandValue("CREATE_FOLDER", value) || !OnMachine("CREATE_FOLDER", value, PathUse::Write)) return kXErrFailed;
    if (!MakeFolder(value)) {
        LogPrintf("CREATE_FOLDER: Error - folder %s could not be created (%s)", value.CStr(), FileErrorReason());
        return kXErrFailed;
    }
    LogPrintf("Create Dir: %s", value.CStr());
    return kXOk;
}

XResult ScriptInterpreter::DoDeleteFolder(ScriptTokens& tokens) {
    XString value;
    if (!ReadEqualsValue(tokens, value)) return kXOk;
    if (!ExpandValue("DELETE_FOLDER", value)) return kXErrFailed;
    if (value.IsEmpty()) {
        LogPrintf("DELETE_FOLDER: Error - empty string");
        return kXErrFailed;
    }
    LogPrintf("DELETE_FOLDER: Folder %s to be deleted", value.CStr());
    // A relative name is meant below the destination folder. Without a destination there is
    // nothing it could refer to, and the statement does nothing.
    XString path;
    if (IsAbsoluteScriptPath(value.CStr()))
        path = value;
    else if (!fRun.destFolder.IsEmpty())
        path = JoinPath(fRun.destFolder, value.CStr());
    else
        return kXOk;
    if (!OnMachine("DELETE_FOLDER", path, PathUse::Delete) || !NotADrive("DELETE_FOLDER", path, "deleted"))
        return kXErrFailed;
    bool failed = false;
    // ToDelete sets failed before it is read at the end of this condition. True means remove the
    // path, which for a link leading off the drives is the link itself. False without failed means
    // that no folder is there, which counts as deleted. False with failed means the path could not
    // be reached within the drives, which is an error.
    if ((ToDelete(path, S_IFDIR, failed) && !RemoveFolder(path)) || failed) {
        LogPrintf("DELETE_FOLDER: Error - folder %s could not be deleted (%s)", path.CStr(), FileErrorReason());
        return kXErrFailed;
    }
    LogPrintf("DELETE_FOLDER: Folder %s deleted", path.CStr());
    return kXOk;
}

XResult ScriptInterpreter::DoSetPlatform(ScriptTokens& tokens) {
    XString value;
    // Kept in fState and not in fRun, so a nested script starts with the filter of the outer one
    // and its changes remain afterwards.
    if (ReadEqualsValue(tokens, value)) fState.platformFilter = value;
    return kXOk;
}

XResult ScriptInterpreter::DoClearPlatform(ScriptTokens&) {
    fState.platformFilter = "";
    return kXOk;
}

// ---- applications, pauses, flags

XResult ScriptInterpreter::DoLaunchApp(ScriptTokens& tokens) {
    XString value;
    if (!ReadEqualsValue(tokens, value)) return kXOk;
    // The statement only records the program; EndOfScript starts it. A later LAUNCH_APP overwrites
    // the path, so one run starts at most one program.
    fRun.launchPath = value;
    if (value.IsEmpty()) {
        LogPrintf("LAUNCH_APP: Error - app path is not specified");
        return kXOk;
    }
    bool onlyOnEmbedded = false;
    const XToken t = tokens.Next();
    if (t.kind == ';') {
        // The token after ';' is used up whatever it is; one that is no boolean leaves the launch
        // unrestricted.
        const XToken flag = tokens.Next();
        if (flag.kind == kXTokBool) onlyOnEmbedded = flag.boolValue != 0;
    } else {
        // Without a ';' the token may already be the next statement's keyword, so it has to go
        // back.
        tokens.PushBack(t);
    }
    if (!ExpandValue("LAUNCH_APP", fRun.launchPath)) return kXErrFailed;
    LogPrintf("LAUNCH_APP: App to launch - %s", fRun.launchPath.CStr());
    if (!OnMachine("LAUNCH_APP", fRun.launchPath, PathUse::Read)) return kXErrFailed;
    // On other systems a program marked for the embedded one only is still checked and logged, but
    // not started.
    if (!onlyOnEmbedded || fHost.IsXPEmbedded()) fRun.launchPending = true;
    return kXOk;
}

XResult ScriptInterpreter::DoSleep(ScriptTokens& tokens) {
    if (!tokens.Expect('=')) return kXOk;
    // The token is used up even when it is no number; then there is no wait.
    const XToken t = tokens.Next();
    // A negative number would be a wait of some fifty days: it does nothing.
    if (t.kind == kXTokInt && t.intValue >= 0) PauseDispatching(uint32(t.intValue));
    return kXOk;
}

XResult ScriptInterpreter::DoSetupFullScreen(ScriptTokens& tokens) {
    // The value is read and dropped: the statement is accepted and changes nothing.
    if (tokens.Expect('=')) tokens.Next();
    return kXOk;
}

XResult ScriptInterpreter::DoSetPackageVer(ScriptTokens& tokens) {
    XString value;
    if (!ReadEqualsValue(tokens, value)) return kXOk;
    if (value.IsEmpty()) {
        LogPrintf("SET_PACKAGE_VER: Error - version is empty");
        return kXErrFailed;
    }
    LogPrintf("SET_PACKAGE_VER: Set package version to %s", value.CStr());
    fState.packageVersion = value;
    return kXOk;
}

XResult ScriptInterpreter::DoSetScriptType(ScriptTokens& tokens) {
    XString value;
    if (!ReadEqualsValue(tokens, value)) return kXOk;
    if (value.IsEmpty()) {
        LogPrintf("SET_SCRIPT_TYPE: Error - empty string");
        return kXErrFailed;
    }
    return kXOk;
}

XResult ScriptInterpreter::DoQuitInstaller(ScriptTokens&) {
    // Only a request: the statements after this one still run, and so do the final copies and the
    // launch. The restart and shutdown statements below work the same way.
    fState.quitRequested = true;
    return kXOk;
}

XResult ScriptInterpreter::DoRestartEmbedded(ScriptTokens&) {
    fState.restartRequested = true;
    return kXOk;
}

XResult ScriptInterpreter::DoShutdownEmbedded(ScriptTokens&) {
    fState.shutdownRequested = true;
    return kXOk;
}

// ---- instructions and drivers

XString ScriptInterpreter::InCurrentFolder(const XString& value) const {
    const XString& folder = fState.currentFolder;
    if (folder.IsEmpty()) return value;
    // "\name" is the name at the root of the current folder's drive.
    if (value.CStr()[0] == '\\' || value.CStr()[0] == '/') {
        if (!folder.DriveLetter()) return value;
        // With "D:\app\bin" as the current folder, "\readme.txt" becomes "D:\readme.txt". If that
        // folder has no drive letter, there is no root to attach to and the value is returned as
        // it came.
        XString rooted;
        rooted += folder.CStr()[0];
        rooted += ':';
        rooted += value;
        return rooted;
    }
    return JoinPath(folder, value.CStr());
}

// Looks for a file the script names and puts its path in found. The result is 0 for found, 1 if it
// could not be copied to the temp folder, 2 for not there and 3 for a place the script may not
// use. The order is source folder, package folder, current folder, and the first that holds the
// file wins.
int ScriptInterpreter::FindScriptFile(const char* statement, const XString& value, bool trySource, XString& found) {
    // Each candidate is tested for existence only once it is known to lie where the script
    // may read.
    auto exists = [&](const XString& candidate) {
        return OnMachine(statement, candidate, PathUse::Read) ? (FileThere(candidate, PathUse::Read) ? 0 : 2) : 3;
    };
    // A value with a drive names exactly one place; if the file is not there, no other folder is
    // tried.
    if (BeginsWithDrive(value)) {
        found = value;
        return exists(found);
    }
    int r = 2;
    if (trySource) {
        // Joined even when no source folder is set: "\name" is the name at the drive's root.
        found = fRun.sourceFolder;
        if (!found.EndsWith('\\')) found += '\\';
        found += value;
        // Only "not there" moves on to the next place. A candidate outside the permitted places
        // ends the search with 3 rather than being passed over.
        if ((r = exists(found)) != 2) return r;
    }
    if (!fState.packageFolder.IsEmpty()) {
        found = JoinPath(fState.packageFolder, value.CStr());
        if ((r = exists(found)) != 2) return r;
    }
    // Last, the value relative to the current folder: the launched program's folder once a
    // LAUNCH_APP has run, else the folder the installer was started in.
    const XString relative = InCurrentFolder(value);
    if ((r = exists(relative)) != 0) return r;
    // A file from the current folder is copied to the temp folder, and found names the copy. Only
    // the last part of the value is kept, so "docs\a.txt" lands as "a.txt" and replaces a file of
    // that name.
    found = JoinPath(fState.tempFolder, ferrule::LastComponent(value.CStr()).CStr());
    if (!OnMachine(statement, found, PathUse::Write)) return 3;
    if (!CopyToDrive(relative, found, true, false)) return 1;
    return 0;
}

XResult ScriptInterpreter::DoShowInstructions(ScriptTokens& tokens) {
    XString value;
    if (!ReadEqualsValue(tokens, value)) return kXOk;
    if (value.IsEmpty()) return kXErrFailed;
    LogPrintf("SHOW_INSTRUCTIONS: %s", value.CStr());
    if (!ExpandValue("SHOW_INSTRUCTIONS", value)) return kXErrFailed;
    XString path;
    const int found = FindScriptFile("SHOW_INSTRUCTIONS", value, true, path);
    // OnMachine has already logged the reason, so nothing is added here.
    if (found == 3) return kXErrFailed;
    // A failed copy to the temp folder lets the script go on without showing the text; a file that
    // was not found ends it.
    if (found == 1) {
        LogPrintf("SHOW_INSTRUCTIONS failed: Could not copy instruction file");
        return kXOk;
    }
    if (found == 2) {
        LogPrintf("SHOW_INSTRUCTIONS failed: File %s not found", value.CStr());
        return kXErrFailed;
    }
    XTextFile text;
    // An empty text counts as a failure, so the user is never asked to accept a blank dialog.
    if (!LoadThroughDrives(path, text) || text.IsEmpty()) {
        LogPrintf("SHOW_INSTRUCTIONS failed: File %s couldn't be loaded", path.CStr());
        return kXErrFailed;
    }
    if (fHost.ShowInstructions(text) == 2) {
        // A stop closes the dialog unanswered: that is no cancel of this package alone.
        if (StoppedBefore("the answer to SHOW_INSTRUCTIONS")) return kXErrFailed;
        fHost.SetProgress("Installation cancelled.", 100);
        // A cancel by the user gets a result of its own, different from the kXErrFailed of the
        // failures above, so the caller can tell them apart.
        return kXErrMissing;
    }
    LogPrintf("SHOW_INSTRUCTIONS shown");
    return kXOk;
}

XResult ScriptInterpreter::DoInstallDriver(ScriptTokens& tokens) {
    XString hardwareId;
    if (!ReadEqualsValue(tokens, hardwareId)) return kXOk;
    if (!ExpandValue("INSTALL_DRIVER", hardwareId)) return kXErrFailed;
    if (hardwareId.IsEmpty()) return kXErrFailed;
    LogPrintf("Install Driver: %s", hardwareId.CStr());
    XString text;
    text.Format("Installing Driver... %s", hardwareId.CStr());
    fHost.SetProgress(text.CStr(), -1);
    if (tokens.Next().kind != ';') return kXOk;
    XString inf = tokens.StringValue();
    if (!ExpandValue("INSTALL_DRIVER", inf)) return kXErrFailed;
    if (inf.IsEmpty()) return kXErrFailed;
    // The separator is added even when no source folder is set; the path is then "\name", at the
    // root of a drive, as in FindScriptFile.
    XString infPath(fRun.sourceFolder);
    infPath += '\\';
    infPath += inf;
    if (!OnMachine("INSTALL_DRIVER", infPath, PathUse::Read)) return kXErrFailed;
    if (fHost.InstallDriver(hardwareId.CStr(), infPath.CStr()) != kXOk) {
        text.Format("An error occured while trying to install the driver: %s", hardwareId.CStr());
        fHost.SetProgress(text.CStr(), 100);
        // A driver that fails to install ends the script with its own code, while a bad path or an
        // empty value gives kXErrFailed.
        return kXErrDriver;
    }
    return kXOk;
}
