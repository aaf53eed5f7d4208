// The statements' file operations, each through the descriptors of the folders the run
// opened at its start.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/XFileUtils.h"
#include "core/XTextFile.h"
#include "engine/InstructionText.h"
#include "engine/ScriptInterpreter.h"
#include "platform/DriveAccess.h"
#include "platform/Paths.h"

namespace {

std::filesystem::path Host(const XString& path) {
    return platform::ToHostPath(path.CStr());
}

std::string TempName(const std::string& leaf, int attempt) {
    return XTempNameBeside(leaf, attempt);
}

}  // namespace

const ScriptInterpreter::Confinement& ScriptInterpreter::Places() const {
    if (fConfinement.resolved) return fConfinement;
    fResolvedNow = ResolveConfinement();
    return fResolvedNow;
}

const char* ScriptInterpreter::FileErrorReason() const {
    return fFileError ? platform::FileErrorText(fFileError) : "no reason given";
}

bool ScriptInterpreter::MakeFolder(const XString& path) const {
    if (path.IsEmpty()) return false;
    const bool ok = Places().drives->MakeFolders(Host(path));
    fFileError = ok ? 0 : errno;
    return ok;
}

bool ScriptInterpreter::RemoveFolder(const XString& path) const {
    if (path.IsEmpty()) return false;
    const bool ok = Places().drives->RemoveTree(Host(path));
    fFileError = ok ? 0 : errno;
    return ok;
}

bool ScriptInterpreter::RemoveFile(const XString& path) const {
    if (path.IsEmpty()) return false;
    const bool ok = Places().drives->RemoveFile(Host(path));
    fFileError = ok ? 0 : errno;
    return ok;
}

bool ScriptInterpreter::RenameOnDrive(const XString& from, const XString& to, unsigned flags) const {
    if (from.IsEmpty() || to.IsEmpty()) return false;
    const bool ok = Places().drives->Rename(Host(from), Host(to), flags);
    fFileError = ok ? 0 : errno;
    return ok;
}

bool ScriptInterpreter::CopyToDrive(const XString& from, const XString& to, bool copy, bool noReplace,
                                    void (*progress)(float, void*), void* user) const {
    if (from.IsEmpty() || to.IsEmpty()) return false;
    const Confinement& places = Places();
    // The target is opened through the drives, never through the package folder, even
    // where the package folder's host path lies on a drive (that folder may since have
    // moved, or have been a link); the source may lie in the package folder too (a move
    // only on a drive, as it deletes the source).
    const platform::DriveAccess& source = copy ? *places.readable : *places.drives;
    const bool ok = places.drives->CopyFile(source, Host(from), Host(to), copy, noReplace, &TempName, progress, user);
    fFileError = ok ? 0 : errno;
    return ok;
}

bool ScriptInterpreter::Stat(const XString& path, PathUse use, struct stat& st, bool followLast) const {
    if (path.IsEmpty()) return false;
    const Confinement& places = Places();
    return (use == PathUse::Read ? *places.readable : *places.drives).Status(Host(path), st, followLast);
}

bool ScriptInterpreter::FolderThere(const XString& path, PathUse use) const {
    struct stat st {};
    return Stat(path, use, st, true) && S_ISDIR(st.st_mode);
}

bool ScriptInterpreter::FileThere(const XString& path, PathUse use) const {
    struct stat st {};
    return Stat(path, use, st, true) && S_ISREG(st.st_mode);
}

bool ScriptInterpreter::ToDelete(const XString& path, mode_t kind, bool& failed) const {
    struct stat st {};
    failed = false;
    if (Stat(path, PathUse::Delete, st, true)) return (st.st_mode & S_IFMT) == kind;
    if (errno != EXDEV) return false;
    if (Stat(path, PathUse::Delete, st, false) && S_ISLNK(st.st_mode)) return true;
    failed = true;
    fFileError = EXDEV;
    return false;
}

const platform::DriveAccess& ScriptInterpreter::ProgramPlaces(const XString& path) const {
    const Confinement& places = Places();
    return places.drives->Holds(Host(path)) ? *places.drives : *places.readable;
}

bool ScriptInterpreter::LoadThroughDrives(const XString& path, XTextFile& text) const {
    if (path.IsEmpty()) return false;
    const int fd = Places().readable->Open(Host(path), O_RDONLY);
    if (fd < 0) {
        fFileError = errno;
        return false;
    }
    // Read by its descriptor: the file opened is the one loaded, its start only.
    const bool ok = ReadInstructionText(fd, path.CStr(), text);
    ::close(fd);
    return ok;
}
