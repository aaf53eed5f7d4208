/*
 * Carries out file operations on host paths by picking the held folder whose spelling is the
 * longest match for the path and then walking from that folder's open descriptor. Place does the
 * matching, Folder::Resolve does the walk, and OpenParent joins the two for operations that act on
 * a name instead of an open file. Failures are reported through errno, so a step that could
 * overwrite it has to save it first. The folder list is filled by the constructor and only read
 * afterwards, while the two hooks are shared by the whole process.
 */
#include "platform/DriveAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows on one path
constexpr size_t kCopyChunk = 65536;

// Guards gHook and gHookUser as a pair, so that a hook is never called with the user pointer of
// another.
std::mutex gHookMutex;
DriveAccess::UseHook gHook = nullptr;
void* gHookUser = nullptr;

void CallHook(const fs::path& host) {
    DriveAccess::UseHook hook;
    void* user;
    {
        // The pair is copied under the lock and called after it is released, so a hook may call
        // SetUseHook itself without deadlock. A call that has already copied the pair can still
        // run after the hook was replaced, so user must outlive it.
        std::lock_guard<std::mutex> lock(gHookMutex);
        hook = gHook;
        user = gHookUser;
    }
    if (hook) hook(host, user);
}

using Fd = OwnedFd;

std::atomic<DriveAccess::RaceHook> gRaceHook{nullptr};
std::atomic<void*> gRaceHookUser{nullptr};

// How often one openat2 is tried while renames elsewhere race its walk (EAGAIN). The kernel
// answers EAGAIN only for a walk through "..", when any rename or mount in the system
// happened meanwhile: a busy system can make that every time. Past the bound EAGAIN is
// answered; Folder::Resolve then walks one component at a time, handing the kernel no "..".
constexpr int kRacedTries = 16;

// Answers a descriptor the caller owns, or -1 with errno set. Close-on-exec is added to whatever
// flags are given.
int OpenAt2(int dirfd, const char* path, int flags, mode_t mode, uint64_t resolve) {
    open_how how{};
    how.flags = uint64_t(flags | O_CLOEXEC);
    // openat2, unlike open, refuses a non-zero mode with EINVAL when the flags create nothing.
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = resolve;
    // Place gives "" for a held folder itself, but the kernel answers ENOENT for an empty path, so
    // "." is walked instead.
    const char* walked = *path ? path : ".";
    for (int tries = 0; tries < kRacedTries; ++tries) {
        const DriveAccess::RaceHook raced = gRaceHook.load(std::memory_order_acquire);
        // A raced answer uses up one of the tries: a hook that is true every time ends in EAGAIN
        // without one system call.
        if (raced && raced(walked, gRaceHookUser.load(std::memory_order_relaxed))) {
            errno = EAGAIN;
            continue;
        }
        const long fd = ::syscall(SYS_openat2, dirfd, walked, &how, sizeof how);
        if (fd >= 0 || errno != EAGAIN) return int(fd);
    }
    errno = EAGAIN;
    return -1;
}

// RESOLVE_BENEATH makes the kernel answer EXDEV for an absolute link or a ".." that climbs out.
// RESOLVE_NO_MAGICLINKS refuses links such as those in /proc/self/fd, which jump to an object
// without walking a path.
constexpr uint64_t kBeneath = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;

// Empty pieces are dropped: "a//b/" gives "a" and "b", and "" gives nothing. "." and ".." are
// kept, since Walk has to handle them in order.
std::deque<std::string> SplitSlashes(std::string_view text) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The part of path below folder ("" for the folder itself), when path lies in it, compared
// component by component.
bool Below(const std::string& path, const std::string& folder, std::string& inside) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    if (path.size() == folder.size()) {
        inside.clear();
        return true;
    }
    // The root already ends in its slash, so the separator test below would look at the first
    // letter of a name and reject "/a".
    if (folder == "/") {
        inside = path.substr(1);
        return true;
    }
    // The match must end at a whole component: "/data/c" holds "/data/c/x" as "x", but not
    // "/data/cd", where the character at index 7 is 'd'.
    if (path[folder.size()] != '/') return false;
    inside = path.substr(folder.size() + 1);
    return true;
}

// Works on the text alone and looks at no link: "/a/b/../c/" becomes "/a/c". A lone "/" keeps its
// slash. Below compares plain strings, so both of its sides must have this form.
std::string Normal(const fs::path& p) {
    std::string s = p.lexically_normal().native();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

// One folder held open. The spellings serve only to match a path to it; access to files starts
// from fd, so renaming the folder or putting another in its place does not redirect a walk.
struct DriveAccess::Folder {
    Fd fd;
    std::vector<std::string> spellings;  // lexically normal, without a trailing '/'
    // With inode, identifies the folder whatever its name is; RemoveTree and Rename compare
    // entries against the pair.
    dev_t device = 0;
    ino_t inode = 0;
    // Points at the list of the owning DriveAccess, not at a copy. It stays valid because that
    // object can be neither copied nor moved.
    const std::vector<std::unique_ptr<Folder>>* all = nullptr;  // every held folder

    // Opens the path inside this folder, links followed inside it only. flags' O_NOFOLLOW
    // keeps the last link as it is.
    int Resolve(const std::string& inside, int flags, mode_t mode) const {
        const int fd = OpenAt2(this->fd.fd, inside.c_str(), flags, mode, kBeneath);
        if (fd >= 0 || (errno != EXDEV && errno != EAGAIN)) return fd;
        // An absolute link, or ".." met on a link, refused by the kernel's walk, or a walk
        // through ".." that renames elsewhere kept racing: walked here one component at a
        // time, each step beneath the folder reached so far (the kernel is handed no "..").
        return Walk(inside, flags, mode);
    }

    // Keeps the parts still to walk and a stack of open folders, the held folder at the bottom and
    // the current place on top. A folder name pushes, ".." pops, and a link's target is put before
    // the remaining parts: for "a/b" with a linking to "x/y", the parts become x, y, b. The stack
    // closes its descriptors on every return; the one answered belongs to the caller.
    int Walk(const std::string& inside, int flags, mode_t mode) const {
        const bool followLast = !(flags & O_NOFOLLOW);
        std::deque<std::string> parts = SplitSlashes(inside);
        std::vector<Fd> stack;
        // A duplicate, because the stack closes what it holds and the folder's own descriptor must
        // stay open for later calls.
        stack.emplace_back(::fcntl(fd.fd, F_DUPFD_CLOEXEC, 0));
        if (stack.back().fd < 0) return -1;
        // Shared by links followed and by names looked at again after a race, so a name that keeps
        // changing also ends in ELOOP.
        int links = 0;
        for (;;) {
            // Reached when the path names the folder on top, as after "..", "." or a link to a
            // held folder. That folder exists already, and opening a folder with O_CREAT fails
            // with EISDIR, so the creating flags are dropped.
            if (parts.empty()) return OpenAt2(stack.back().fd, ".", flags & ~O_CREAT & ~O_EXCL, 0, kBeneath);
            const std::string part = std::move(parts.front());
            parts.pop_front();
            if (part == ".") continue;
            if (part == "..") {
                // Only the held folder is left, and ".." would climb out of it. Elsewhere popping
                // returns to the folder the walk came through, without asking the file system for
                // "..".
                if (stack.size() == 1) {
                    errno = EXDEV;
                    return -1;
                }
                stack.pop_back();
                continue;
            }
            const bool last = parts.empty();
            const int top = stack.back().fd;
            if (!last || followLast) {
                char target[PATH_MAX];
                // A name that is missing or is no link fails here and falls through to the opens
                // below, which give the errno that counts.
                const ssize_t n = ::readlinkat(top, part.c_str(), target, sizeof target);
                if (n >= 0) {
                    // readlinkat does not tell when it cuts a target short, so a result filling
                    // the whole buffer is treated as too long.
                    if (++links > kMaxLinks || size_t(n) >= sizeof target) {
                        errno = ELOOP;
                        return -1;
                    }
                    const std::string text(target, size_t(n));
                    std::string rest = text;
                    if (!text.empty() && text[0] == '/') {
                        // An absolute link counts when it names a place in a held folder
                        // (this one or another drive's): the walk goes on from that
                        // folder's descriptor.
                        const Folder* to = nullptr;
                        size_t longest = 0;
                        std::string below;
                        // The longest spelling wins, as in Place: with "/d" and "/d/pkg" both
                        // held, a link to "/d/pkg/x" goes on in the second folder with "x".
                        for (const auto& folder : *all)
                            for (const std::string& spelling : folder->spellings)
                                if ((!to || spelling.size() > longest) && Below(Normal(text), spelling, below)) {
                                    to = folder.get();
                                    longest = spelling.size();
                                    rest = below;
                                }
                        if (!to) {
                            errno = EXDEV;
                            return -1;
                        }
                        // Starts a new stack, so a later ".." stops at the folder the link led to
                        // and cannot climb back past it. This closes top, which the next round of
                        // the loop reads afresh.
                        stack.clear();
                        stack.emplace_back(::fcntl(to->fd.fd, F_DUPFD_CLOEXEC, 0));
                        if (stack.back().fd < 0) return -1;
                    }
                    std::deque<std::string> more = SplitSlashes(rest);
                    // The link's own name was never pushed, so a relative target is walked from
                    // the folder that holds the link, as the kernel does.
                    parts.insert(parts.begin(), more.begin(), more.end());
                    continue;
                }
            }
            if (!last) {
                // A name swapped for a link after readlinkat looked at it gives ELOOP here instead
                // of being followed unseen. O_PATH is enough for a starting point and needs no
                // read permission on the folder.
                const int next = OpenAt2(top, part.c_str(), O_PATH | O_DIRECTORY, 0, kBeneath | RESOLVE_NO_SYMLINKS);
                if (next < 0) {
                    if (errno != ELOOP || ++links > kMaxLinks) return -1;
                    parts.push_front(part);  // became a link since it was looked at
                    continue;
                }
                stack.emplace_back(next);
                continue;
            }
            // When the last link is to be followed, any link was already replaced by its target
            // above, so one met here has just appeared. ELOOP then sends the name round again.
            // Otherwise O_NOFOLLOW in flags deals with the last name.
            const uint64_t resolve = followLast ? (kBeneath | RESOLVE_NO_SYMLINKS) : kBeneath;
            const int opened = OpenAt2(top, part.c_str(), flags, mode, resolve);
            if (opened >= 0 || !followLast || errno != ELOOP || ++links > kMaxLinks) return opened;
            parts.push_front(part);
        }
    }
};

// Defined here, with the destructor, because the header only declares Folder and unique_ptr needs
// the whole type to delete it.
DriveAccess::DriveAccess() = default;
DriveAccess::~DriveAccess() = default;

// Reports no failure: a folder that cannot be opened is left out of the list, and a path that no
// other held folder covers then gets EXDEV from Place.
DriveAccess::DriveAccess(const MachineFolders& folders, const std::vector<fs::path>& alsoInside) {
    for (const MachineFolders::Drive& d : folders.drives) {
        if (!d.existing || d.real.empty()) continue;
        auto folder = std::make_unique<Folder>();
        // The path was resolved earlier, so a link at its last name means it has changed;
        // O_NOFOLLOW makes the open fail then.
        folder->fd = Fd(::open(d.real.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (folder->fd.fd < 0 || ::fstat(folder->fd.fd, &st) != 0) continue;
        // Changed since it was resolved: no path on this drive is reached.
        if (st.st_dev != dev_t(d.device) || st.st_ino != ino_t(d.inode)) continue;
        folder->device = st.st_dev;
        folder->inode = st.st_ino;
        // The same folder may be written in several ways, and a path using any of them has to find
        // it. Equal spellings do no harm, since Place keeps the first of equal length.
        for (const fs::path& p : {d.base, d.spelled, d.real})
            if (!p.empty()) folder->spellings.push_back(Normal(p));
        fFolders.push_back(std::move(folder));
    }
    for (const fs::path& inside : alsoInside) {
        fs::path real;
        if (inside.empty() || !FollowLinks(inside, LastLink::Follow, real)) continue;
        auto folder = std::make_unique<Folder>();
        folder->fd = Fd(::open(real.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (folder->fd.fd < 0 || ::fstat(folder->fd.fd, &st) != 0) continue;
        folder->device = st.st_dev;
        folder->inode = st.st_ino;
        // Made absolute because Place compares absolute paths. The real path is added so that
        // links and callers naming the resolved place match too.
        folder->spellings = {Normal(fs::absolute(inside)), Normal(real)};
        fFolders.push_back(std::move(folder));
    }
    // Set once the list is complete, because an absolute link in one folder may lead into a folder
    // added after it.
    for (const auto& folder : fFolders) folder->all = &fFolders;
}

// With "/m/c" and "/m/c/game" held, "/m/c/game/a.txt" gives the second folder and "a.txt". The
// choice is made on text alone; nothing on disk is looked at, so a path that does not exist is
// placed as well.
const DriveAccess::Folder* DriveAccess::Place(const fs::path& host, std::string& inside) const {
    const std::string path = Normal(fs::absolute(host));
    const Folder* best = nullptr;
    size_t bestLength = 0;
    std::string rest;
    for (const auto& folder : fFolders)
        for (const std::string& spelling : folder->spellings)
            if ((!best || spelling.size() > bestLength) && Below(path, spelling, rest)) {
                best = folder.get();
                bestLength = spelling.size();
                inside = rest;
            }
    if (!best) errno = EXDEV;
    return best;
}

bool DriveAccess::Holds(const fs::path& host) const {
    std::string inside;
    return Place(host, inside) != nullptr;
}

int DriveAccess::Open(const fs::path& host, int flags, mode_t mode) const {
    CallHook(host);
    std::string inside;
    const Folder* folder = Place(host, inside);
    return folder ? folder->Resolve(inside, flags, mode) : -1;
}

bool DriveAccess::Status(const fs::path& host, struct stat& st, bool followLast) const {
    CallHook(host);
    std::string inside;
    const Folder* folder = Place(host, inside);
    if (!folder) return false;
    // O_PATH needs no read permission on the file and does not block on a pipe. With O_NOFOLLOW
    // the descriptor stands for the link itself, so fstat describes the link.
    Fd fd(folder->Resolve(inside, O_PATH | (followLast ? 0 : O_NOFOLLOW), 0));
    return fd.fd >= 0 && ::fstat(fd.fd, &st) == 0;
}

// For "a/b/c.txt" opens "a/b" and gives "c.txt" as leaf. Links on the way to the parent are
// followed, but the leaf is not looked at: it may be missing, or be a link the caller acts on by
// name.
int DriveAccess::OpenParent(const fs::path& host, std::string& leaf, const Folder** held) const {
    std::string inside;
    const Folder* folder = Place(host, inside);
    if (!folder) return -1;
    if (held) *held = folder;
    // A held folder has no parent inside itself, so it cannot be removed, renamed or replaced
    // through its own descriptor.
    if (inside.empty()) {
        errno = EBUSY;
        return -1;
    }
    const size_t slash = inside.rfind('/');
    leaf = slash == std::string::npos ? inside : inside.substr(slash + 1);
    if (leaf == "." || leaf == "..") {
        errno = EINVAL;
        return -1;
    }
    return folder->Resolve(slash == std::string::npos ? std::string() : inside.substr(0, slash), O_PATH | O_DIRECTORY,
                           0);
}

bool DriveAccess::MakeFolders(const fs::path& host) const {
    CallHook(host);
    std::string inside;
    const Folder* folder = Place(host, inside);
    if (!folder) return false;
    {
        Fd there(folder->Resolve(inside, O_PATH | O_DIRECTORY, 0));
        if (there.fd >= 0) return true;
        // Only a missing part is worth making; a file in the way (ENOTDIR) or a refused link is
        // final.
        if (errno != ENOENT) return false;
    }
    // From the top: each missing folder made in the folder its parent's walk reaches.
    const std::deque<std::string> parts = SplitSlashes(inside);
    std::string prefix;
    // For "a/b/c" the prefix runs through "a", "a/b" and "a/b/c". Each is resolved again from the
    // held folder, so a link among the parents is followed under the usual rules.
    for (const std::string& part : parts) {
        const std::string parent = prefix;
        prefix += prefix.empty() ? part : "/" + part;
        Fd there(folder->Resolve(prefix, O_PATH | O_DIRECTORY, 0));
        if (there.fd >= 0) continue;
        if (errno != ENOENT) return false;
        Fd above(folder->Resolve(parent, O_PATH | O_DIRECTORY, 0));
        if (above.fd < 0) return false;
        // EEXIST is let through because someone else may have made the folder meanwhile. The
        // Resolve after it decides: it fails with ENOTDIR for a file and with ENOENT for a link to
        // nothing.
        if (::mkdirat(above.fd, part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        Fd made(folder->Resolve(prefix, O_PATH | O_DIRECTORY, 0));
        if (made.fd < 0) return false;
    }
    return true;
}

bool DriveAccess::RemoveFile(const fs::path& host) const {
    CallHook(host);
    std::string leaf;
    Fd parent(OpenParent(host, leaf));
    if (parent.fd < 0) return false;
    // The parent's descriptor closes after this, and OwnedFd restores errno, so the caller sees
    // the reason unlinkat gave.
    return ::unlinkat(parent.fd, leaf.c_str(), 0) == 0;
}

namespace {

// Deletes the entry with everything in it, entering folders only by name inside the folder
// already open (never through a link). A held folder met on the way stops it (EBUSY).
bool RemoveEntry(int parent, const char* name, const std::vector<std::pair<dev_t, ino_t>>& held, int depth) {
    // Only a name that stops being a folder between the unlink and the open takes another turn;
    // the other paths return.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return true;
        const int unlinkError = errno;
        if (unlinkError != EISDIR && unlinkError != EPERM) return false;
        // If a link was put in the folder's place, this fails with ELOOP or ENOTDIR instead of
        // entering the link's target.
        Fd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.fd < 0) {
            if (errno == ENOENT) return true;
            if (errno != ELOOP && errno != ENOTDIR) return false;
            if (unlinkError == EISDIR) continue;  // no longer a folder: unlinked as it is now
            errno = unlinkError;                  // a file that cannot be unlinked
            return false;
        }
        struct stat st {};
        if (::fstat(folder.fd, &st) != 0) return false;
        // Compared by identity, not name, and before anything inside is touched. Entries elsewhere
        // in the tree that were deleted earlier stay deleted.
        for (const auto& [device, inode] : held)
            if (st.st_dev == device && st.st_ino == inode) {
                errno = EBUSY;
                return false;
            }
        // Each level keeps a directory open and uses stack, so the depth is bounded.
        if (depth > 4096) {
            errno = ELOOP;
            return false;
        }
        DIR* dir = ::fdopendir(folder.fd);
        if (!dir) return false;
        // fdopendir has taken over the descriptor and closedir will close it; keeping it here
        // would close it twice. When fdopendir fails, folder still owns it.
        folder.Release();
        bool ok = true;
        int firstError = 0;
        while (dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            // One failure does not stop the loop: the other entries are still deleted, and the
            // first reason is the one reported.
            if (!RemoveEntry(::dirfd(dir), entry->d_name, held, depth + 1) && ok) {
                ok = false;
                firstError = errno;
            }
        }
        ::closedir(dir);
        if (!ok) {
            errno = firstError;
            return false;
        }
        return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
    }
    return false;
}

}  // namespace

bool DriveAccess::RemoveTree(const fs::path& host) const {
    CallHook(host);
    std::string leaf;
    Fd parent(OpenParent(host, leaf));
    // A missing parent means the path is missing too, so there is nothing to delete.
    if (parent.fd < 0) return errno == ENOENT;
    std::vector<std::pair<dev_t, ino_t>> held;
    for (const auto& folder : fFolders) held.emplace_back(folder->device, folder->inode);
    return RemoveEntry(parent.fd, leaf.c_str(), held, 0);
}

bool DriveAccess::Rename(const fs::path& from, const fs::path& to, unsigned flags) const {
    CallHook(to);
    std::string fromLeaf, toLeaf;
    Fd fromParent(OpenParent(from, fromLeaf));
    if (fromParent.fd < 0) return false;
    Fd toParent(OpenParent(to, toLeaf));
    if (toParent.fd < 0) return false;
    struct stat st {};
    // Moving a held folder would leave its spellings naming a place where it no longer lies. When
    // this look fails, the rename below gives the reason.
    if (::fstatat(fromParent.fd, fromLeaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        for (const auto& folder : fFolders)
            if (st.st_dev == folder->device && st.st_ino == folder->inode) {
                errno = EBUSY;
                return false;
            }
    return ::renameat2(fromParent.fd, fromLeaf.c_str(), toParent.fd, toLeaf.c_str(), flags) == 0;
}

bool DriveAccess::CopyFile(const fs::path& from, const fs::path& to, bool copy, bool noReplace, TempNameFn tempName,
                           ProgressFn progress, void* user) const {
    return CopyFile(*this, from, to, copy, noReplace, tempName, progress, user);
}

// A move is tried as a rename first and becomes a copy only between file systems. The copy is
// written under a temporary name in the target's folder and renamed at the end, so the target's
// name shows the old file or the finished one, not a part.
bool DriveAccess::CopyFile(const DriveAccess& sourceAccess, const fs::path& from, const fs::path& to, bool copy,
                           bool noReplace, TempNameFn tempName, ProgressFn progress, void* user) const {
    CallHook(to);
    std::string inside;
    const Folder* held = sourceAccess.Place(from, inside);
    // Resolves directly instead of calling Open, which would call the use hook a second time, with
    // the source.
    Fd in(held ? held->Resolve(inside, O_RDONLY, 0) : -1);
    if (in.fd < 0) return false;
    struct stat source {};
    if (::fstat(in.fd, &source) != 0) return false;
    if (!S_ISREG(source.st_mode)) {
        errno = S_ISDIR(source.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    std::string leaf;
    Fd parent(OpenParent(to, leaf));
    if (parent.fd < 0) return false;
    struct stat target {};
    // The link itself is looked at, so a link to nothing still counts as an existing target and
    // noReplace keeps it.
    const bool exists = ::fstatat(parent.fd, leaf.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists) {
        if (!copy && S_ISDIR(target.st_mode)) {
            errno = EISDIR;  // a move replaces no folder
            return false;
        }
        // Looks behind a link for a folder or for the source itself. Failing is fine: the link
        // leads nowhere or out of this folder, and the rename replaces the link, not its target.
        Fd followed(OpenAt2(parent.fd, leaf.c_str(), O_PATH, 0, kBeneath));
        if (followed.fd >= 0 && ::fstat(followed.fd, &target) == 0) {
            if (S_ISDIR(target.st_mode)) {
                errno = EISDIR;
                return false;
            }
            // Device and inode also catch the same file under another spelling or a hard link.
            if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
                if (copy) errno = EINVAL;
                return !copy;  // a file is never copied onto itself; moving it there is done
            }
        }
        // An early answer that saves the copying; RENAME_NOREPLACE below still catches a target
        // that appears later.
        if (noReplace) {
            errno = EEXIST;
            return false;
        }
    }
    if (!copy) {
        std::string fromLeaf;
        Fd fromParent(OpenParent(from, fromLeaf));
        if (fromParent.fd < 0) return false;
        if (::renameat2(fromParent.fd, fromLeaf.c_str(), parent.fd, leaf.c_str(), noReplace ? RENAME_NOREPLACE : 0) ==
            0) {
            if (progress) progress(100.0f, user);
            return true;
        }
        // Here EXDEV is renameat2's word for two file systems, the one case where copying helps.
        if (errno != EXDEV) return false;
    }

    std::string temp;
    Fd out;
    // Only a name already taken leads to the next attempt; O_EXCL guarantees that the file is new.
    // Mode 0600 keeps other users out until the source's mode is set at the end.
    for (int attempt = 0; attempt < 1000 && out.fd < 0; ++attempt) {
        temp = tempName(leaf, attempt);
        out = Fd(::openat(parent.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.fd < 0 && errno != EEXIST) return false;
    }
    if (out.fd < 0) return false;
    // Keeps the errno of the step that failed, which unlinkat could overwrite, and answers false
    // so that callers can return it directly.
    auto dropTemp = [&] {
        const int saved = errno;
        ::unlinkat(parent.fd, temp.c_str(), 0);
        errno = saved;
        return false;
    };
    std::vector<char> chunk(kCopyChunk);
    // The size when the source was opened, used for the percentage only; the copy runs to the end
    // of the file. For 100000 bytes a first full chunk reports about 65.5.
    const uint64_t total = uint64_t(source.st_size);
    uint64_t done = 0;
    // An empty file has no chunk to report, so progress is told once here.
    if (total == 0 && progress) progress(0.0f, user);
    for (;;) {
        const ssize_t got = ::read(in.fd, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return dropTemp();
        }
        if (got == 0) break;
        // write may take fewer bytes than asked, so the rest is offered again from where it
        // stopped.
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::write(out.fd, chunk.data() + put, size_t(got - put));
            if (n < 0) {
                if (errno == EINTR) continue;
                return dropTemp();
            }
            put += n;
        }
        done += uint64_t(got);
        if (progress) progress(total > 0 ? float(double(done) / double(total) * 100.0) : 0.0f, user);
    }
    // The copy keeps the source's time and permission bits, as a system copy does.
    ::fchmod(out.fd, source.st_mode & 07777);
    // Set after the last write, since each write would move the modification time again.
    const timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(out.fd, times);
    // Some file systems report a failed write only on close, so this is checked before the copy
    // takes the target's place. Release keeps out from closing the number a second time.
    if (::close(out.Release()) != 0) return dropTemp();
    if (::renameat2(parent.fd, temp.c_str(), parent.fd, leaf.c_str(), noReplace ? RENAME_NOREPLACE : 0) != 0)
        return dropTemp();
    // The source's name goes last, when the target is complete, so a failure before this point
    // loses nothing.
    if (!copy) {
        std::string fromLeaf;
        Fd fromParent(OpenParent(from, fromLeaf));
        if (fromParent.fd >= 0) ::unlinkat(fromParent.fd, fromLeaf.c_str(), 0);
    }
    return true;
}

void DriveAccess::SetUseHook(UseHook hook, void* user) {
    std::lock_guard<std::mutex> lock(gHookMutex);
    gHook = hook;
    gHookUser = user;
}

void DriveAccess::SetRaceHook(RaceHook hook, void* user) {
    // Stored before the hook, whose release pairs with the acquire in OpenAt2: a thread that sees
    // the hook also sees its user pointer.
    gRaceHookUser.store(user, std::memory_order_relaxed);
    gRaceHook.store(hook, std::memory_order_release);
}

const char* FileErrorText(int error) {
    if (error == EXDEV) return "the path leads outside its drive";
    return std::strerror(error);
}

}  // namespace platform
