// Files and folders on the machine's drives, reached through descriptors of the drives'
// folders opened once.
//
// A path checked by name and then used by name can be changed in between: a link or a
// swapped folder anywhere on the way sends the use elsewhere. A DriveAccess holds each
// drive's folder (and any further folder, such as a package's own) open, and every
// operation walks from that descriptor with the kernel's RESOLVE_BENEATH: whatever changes
// on the way, before or during the operation, the operation acts inside the folder it
// started from or fails. Links are followed while they stay in the held folders: a relative
// link within its own folder (one climbing out of it with ".." is refused), an absolute one
// when it names a place in a held folder, the walk going on from that folder's descriptor
// (another drive included). A link leading anywhere else is refused (EXDEV). Host paths come in as
// ToHostPath gives them; each is placed in the folder whose spelling it starts with.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Paths.h"

namespace platform {

// A descriptor closed when it goes.
struct OwnedFd {
    int fd = -1;
    OwnedFd() = default;
    explicit OwnedFd(int f) : fd(f) {}
    OwnedFd(OwnedFd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    OwnedFd& operator=(OwnedFd&& o) noexcept {
        if (this != &o) {
            Reset();
            fd = std::exchange(o.fd, -1);
        }
        return *this;
    }
    ~OwnedFd() { Reset(); }
    void Reset() {
        if (fd >= 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
        }
        fd = -1;
    }
    int Release() { return std::exchange(fd, -1); }
};

// The reason a failed file operation gives its user: the system's text (strerror), except for
// EXDEV, which the drive access answers for a path or link leading out of its drive (and the
// system for a move onto another drive): "the path leads outside its drive", not "Invalid
// cross-device link".
const char* FileErrorText(int error);

class DriveAccess {
public:
    // Holds no folder: every operation fails (EXDEV).
    DriveAccess();
    // Opens each existing drive folder of folders where it was resolved, kept only while it
    // is still that folder (same device and inode), and the given further folders (each
    // opened where it really lies now).
    explicit DriveAccess(const MachineFolders& folders, const std::vector<std::filesystem::path>& alsoInside = {});
    ~DriveAccess();
    DriveAccess(const DriveAccess&) = delete;
    DriveAccess& operator=(const DriveAccess&) = delete;

    // Whether the host path lies in one of the held folders.
    bool Holds(const std::filesystem::path& host) const;

    // Every call below answers false (or -1) with errno set on failure; EXDEV means the path
    // lies in no held folder or a link on it leads out of its folder (FileErrorText says so).

    // open(2) of the path, links followed inside its folder (the last one too unless flags
    // hold O_NOFOLLOW). The caller closes the descriptor.
    int Open(const std::filesystem::path& host, int flags, mode_t mode = 0) const;
    // The path's status, its last link followed or not.
    bool Status(const std::filesystem::path& host, struct stat& st, bool followLast) const;
    // Makes the folder and any missing folder above it (a folder that is there already is
    // no error; a file in the way is ENOTDIR or EEXIST).
    bool MakeFolders(const std::filesystem::path& host) const;
    // Deletes the name (a link itself, never its target); a folder is EISDIR.
    bool RemoveFile(const std::filesystem::path& host) const;
    // Deletes the folder with everything in it, never through a link (a link is deleted as
    // itself). A missing path is no error. A held folder itself is EBUSY.
    bool RemoveTree(const std::filesystem::path& host) const;
    // renameat2(2) between the two names' folders (flags: RENAME_NOREPLACE, ...). A held
    // folder itself is EBUSY.
    bool Rename(const std::filesystem::path& from, const std::filesystem::path& to, unsigned flags = 0) const;

    // Copies (or moves) a regular file's bytes to a new file beside the target, named by
    // tempName(leaf, attempt), then puts it in the target's place, keeping the source's mode
    // and times. A move within one file system is a rename. noReplace leaves an existing
    // target alone (EEXIST); a folder at the target is EISDIR; a file is never copied onto
    // itself (EINVAL) and moving it there is done. progress, when given, is told the percent
    // done after each chunk.
    using TempNameFn = std::string (*)(const std::string& leaf, int attempt);
    using ProgressFn = void (*)(float percent, void* user);
    bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, bool copy, bool noReplace,
                  TempNameFn tempName, ProgressFn progress = nullptr, void* user = nullptr) const;
    // The same with the source reached through another access (the package folder's, say):
    // the target, and a moved source's name, are still reached through this one.
    bool CopyFile(const DriveAccess& source, const std::filesystem::path& from, const std::filesystem::path& to,
                  bool copy, bool noReplace, TempNameFn tempName, ProgressFn progress = nullptr,
                  void* user = nullptr) const;

    // For tests: called with the path at the start of every operation above (the target of a
    // rename or copy), after whatever its caller checked and before the first step on the
    // file system (null to stop).
    using UseHook = void (*)(const std::filesystem::path& host, void* user);
    static void SetUseHook(UseHook hook, void* user);
    // For tests: asked before each openat2 of a walk with the path it is handed; true makes
    // that try fail with EAGAIN, as a rename elsewhere racing a walk through ".." does (null
    // to stop).
    using RaceHook = bool (*)(const char* path, void* user);
    static void SetRaceHook(RaceHook hook, void* user);

private:
    struct Folder;
    // The held folder the path lies in and the path inside it ("" for the folder itself).
    const Folder* Place(const std::filesystem::path& host, std::string& inside) const;
    // The folder holding the path's last component, opened, and that component.
    int OpenParent(const std::filesystem::path& host, std::string& leaf, const Folder** folder = nullptr) const;

    std::vector<std::unique_ptr<Folder>> fFolders;
};

}  // namespace platform
