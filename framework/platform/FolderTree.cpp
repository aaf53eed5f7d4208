/*
 * Resolves names below one top folder and creates folders and files there, working from folder
 * descriptors instead of whole paths. Enter is the walk behind Find, MakeFolders and CreateFile:
 * open_ holds the chain of open folders, and each step asks the cached listing of the folder it
 * stands in for the next name. Changes the tree makes itself go back into the cache through Learn,
 * so they do not force a new reading. A NewFile holds its own folder descriptor but calls its tree
 * from Commit and Abandon, so the tree must outlive it.
 */
#include "platform/FolderTree.h"

#include "platform/CaseMatch.h"
#include "platform/DriveAccess.h"

#include <cerrno>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Each part is handed to the system as one component. A "/" inside it would cross folders that
// were never checked for links, ".." would climb out of the tree, and a NUL would cut the C string
// short, so that "a\0b" would act on "a".
bool IsName(const std::string& part) {
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos &&
           part.find('\0') == std::string::npos;
}

FolderTree::Kind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return FolderTree::Kind::File;
    if (S_ISDIR(mode)) return FolderTree::Kind::Folder;
    if (S_ISLNK(mode)) return FolderTree::Kind::Link;
    return FolderTree::Kind::Other;
}

// The kind of an entry of the folder, links not followed.
FolderTree::Kind KindAt(int folder, const std::string& name) {
    struct stat st {};
    // Any failure of the query answers Missing, not only an absent entry.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FolderTree::Kind::Missing;
    return KindOfMode(st.st_mode);
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Built from host spellings, so requests for "Docs" and "docs" that match one folder share one
// listing. The top's key is empty: its child is "a", not "/a", and the next one "a/b".
std::string ChildKey(const std::string& key, const std::string& name) {
    return key.empty() ? name : key + "/" + name;
}

}  // namespace

// The cached entries of one folder, with the time, inode and device it had when they were last
// known to be right. Inode and device catch another folder that has come to stand under the same
// key.
struct FolderTree::Listing {
    struct Name {
        std::string name;
        Kind kind;
    };
    bool valid = false;
    uint64 generation = 0;  // new with each reading of the folder
    struct timespec mtime {};
    ino_t inode = 0;
    dev_t device = 0;
    // A host folder can hold "Readme" and "README" side by side; both then sit in one vector under
    // their folded name, each with its own spelling.
    std::unordered_map<std::string, std::vector<Name>> byFolded;

    // The listed entry that name stands for (PrefersCaseMatch).
    const Name* Match(const std::string& name) const {
        // The last entry that CaseMatch accepts wins. The pointer leads into the vector, so it is
        // good only until Set or a new reading changes the listing.
        const auto it = byFolded.find(FoldedCase(name));
        if (it == byFolded.end()) return nullptr;
        const Name* best = nullptr;
        CaseMatch match(name);
        for (const Name& n : it->second)
            if (match.Offer(n.name)) best = &n;
        return best;
    }

    void Set(const std::string& name, Kind kind) {
        std::vector<Name>& names = byFolded[FoldedCase(name)];
        for (auto it = names.begin(); it != names.end(); ++it) {
            // Spellings are compared exactly here: an entry that differs only in case is another
            // file and stays.
            if (it->name != name) continue;
            if (kind == Kind::Missing)
                names.erase(it);
            else
                it->kind = kind;
            return;
        }
        if (kind != Kind::Missing) names.push_back(Name{name, kind});
    }

    bool Stamp(int fd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return false;
        mtime = st.st_mtim;
        inode = st.st_ino;
        device = st.st_dev;
        return true;
    }

    bool Current(int fd) const {
        struct stat st {};
        return valid && ::fstat(fd, &st) == 0 && SameTime(st.st_mtim, mtime) && st.st_ino == inode &&
               st.st_dev == device;
    }
};

// References to a listing stay good while others are added, which lets Enter hold one across a
// call of Learn.
struct FolderTree::Listings {
    std::unordered_map<std::string, Listing> byKey;
};

FolderTree::NewFile::~NewFile() {
    Abandon();
}

// A write may take only part of the bytes, so the rest is offered again. After a failure the file
// is still open with what was written so far, and Commit does not check for that: the caller must
// abandon it.
bool FolderTree::NewFile::Write(const void* data, size_t size) {
    if (fd_ < 0) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        if (n == 0) {
            // A write of nothing sets no errno, so one is supplied.
            error_ = EIO;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool FolderTree::NewFile::Commit() {
    if (fd_ < 0) return false;
    struct stat old {};
    // Only a regular file passes its owner and mode on; a link in the place is replaced without
    // either.
    if (replacing_ && ::fstatat(folder_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
        // The owner goes first because changing it can clear the set-user-id and set-group-id
        // bits, which the mode then restores.
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            // Only a privileged process may give the file away; the mode still holds.
        }
        if (::fchmod(fd_, old.st_mode & 07777) != 0) error_ = errno;
    }
    bool ok = true;
    if (temp_.empty()) {
        // A file without a name: it gets one only now. When the name was taken since the
        // file was started, the file is named beside it and moved over it.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        // Following the /proc link reaches the open file itself. linkat never replaces an entry,
        // so a name taken meanwhile shows as EEXIST; the file then gets a temporary name, and the
        // rename below puts it in place.
        if (::linkat(AT_FDCWD, self.c_str(), folder_, name_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            ok = errno == EEXIST && tree_->NameBeside(*this) &&
                 ::linkat(AT_FDCWD, self.c_str(), folder_, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0;
            // The temporary name was not obtained, so it may belong to someone else; clearing it
            // keeps the cleanup below from removing that entry.
            if (!ok) temp_.clear();
        }
        if (::close(fd_) != 0) ok = false;
    } else {
        // Closing can still report a failed write, so it comes before the rename that publishes
        // the file.
        ok = ::close(fd_) == 0;
    }
    fd_ = -1;
    if (ok && !temp_.empty()) ok = ::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) == 0;
    if (!ok) {
        // Saved before the cleanup, whose own calls may change errno.
        error_ = errno;
        if (!temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
        // With an empty name no entry changes. The temporary file's coming and going has altered
        // the folder's time, and this takes the new time into the listing.
        tree_->Learn(folderKey_, folder_, std::string(), Kind::Missing);
    } else {
        tree_->Learn(folderKey_, folder_, name_, Kind::File);
    }
    ::close(folder_);
    folder_ = -1;
    return ok;
}

// May be called repeatedly, and does nothing after Commit, which leaves both descriptors at -1. A
// file without a name disappears when it is closed, so only a temporary name needs removing.
void FolderTree::NewFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) {
            ::unlinkat(folder_, temp_.c_str(), 0);
            tree_->Learn(folderKey_, folder_, std::string(), Kind::Missing);
        }
    }
    if (folder_ >= 0) {
        ::close(folder_);
        folder_ = -1;
    }
}

// For process 1234 the first name is ".tmp-1234-1.part". The count belongs to one tree, so two
// trees in a process can arrive at the same name; the users of a name therefore have to cope with
// its being taken.
std::string FolderTree::NextTempName() {
    return ".tmp-" + std::to_string(pid_) + "-" + std::to_string(++tempCount_) + ".part";
}

bool FolderTree::NameBeside(NewFile& file) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.temp_ = NextTempName();
        // Links are not followed, so even a dangling one counts as taken. This only looks and
        // reserves nothing: the linkat in Commit fails if the name is taken afterwards.
        if (::faccessat(file.folder_, file.temp_.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            return true;
    }
    return false;
}

FolderTree::FolderTree(fs::path top)
    : top_(std::move(top)),
      listings_(std::make_unique<Listings>()),
      pid_(::getpid()),
      anonymousFiles_(::access("/proc/self/fd", X_OK) == 0) {}

FolderTree::~FolderTree() {
    CloseFrom(0);
}

// Depth is the number of folders to keep: 1 leaves only the top open, 0 closes it too.
void FolderTree::CloseFrom(size_t depth) {
    while (open_.size() > depth) {
        ::close(open_.back().fd);
        open_.pop_back();
    }
}

FolderTree::FolderTree(fs::path top, const DriveAccess* access) : FolderTree(std::move(top)) {
    access_ = access;
}

// The top is opened on first use and stays open until the tree ends, since Enter never closes
// below depth 1. Error is written only on failure.
bool FolderTree::OpenTop(bool create, int& error) {
    if (!open_.empty()) return true;
    if (access_) {
        int fd = access_->Open(top_, O_RDONLY | O_DIRECTORY);
        if (fd < 0 && errno == ENOENT && create && access_->MakeFolders(top_))
            fd = access_->Open(top_, O_RDONLY | O_DIRECTORY);
        if (fd < 0) {
            error = errno;
            return false;
        }
        open_.push_back(OpenFolder{fd, std::string(), 0});
        return true;
    }
    int fd = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        std::error_code ec;
        // The error code is not looked at because the second open tells whether the folder is
        // there now.
        fs::create_directories(top_, ec);
        fd = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
        error = errno;
        return false;
    }
    open_.push_back(OpenFolder{fd, std::string(), 0});
    return true;
}

// Costs one fstat while the folder is unchanged. A folder that cannot be opened for reading gives
// an empty listing that is not valid: no name matches in it, and the next call tries again.
FolderTree::Listing& FolderTree::ListingOf(const OpenFolder& folder) {
    Listing& listing = listings_->byKey[folder.key];
    if (listing.Current(folder.fd)) return listing;
    listing = Listing();
    listing.generation = ++listingsRead_;
    // Stamped before reading: a change made while the folder is read leaves a newer time.
    if (!listing.Stamp(folder.fd)) return listing;
    // Opening "." gives a separate read position and a descriptor that closedir may close, leaving
    // folder.fd untouched.
    const int fd = ::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) ::close(fd);
        return listing;
    }
    while (const struct dirent* e = ::readdir(dir)) {
        const std::string name(e->d_name);
        if (name == "." || name == "..") continue;
        Kind kind;
        switch (e->d_type) {
            case DT_REG: kind = Kind::File; break;
            case DT_DIR: kind = Kind::Folder; break;
            case DT_LNK: kind = Kind::Link; break;
            // Some file systems do not tell the type while listing, so the entry is queried; one
            // that has gone by then is left out.
            case DT_UNKNOWN: kind = KindAt(folder.fd, name); break;
            default: kind = Kind::Other; break;
        }
        if (kind != Kind::Missing) listing.byFolded[FoldedCase(name)].push_back(Listing::Name{name, kind});
    }
    ::closedir(dir);
    listing.valid = true;
    return listing;
}

void FolderTree::Learn(const std::string& key, int fd, const std::string& name, Kind kind) {
    const auto it = listings_->byKey.find(key);
    // A folder without a valid listing needs no update: its next reading will show the change.
    if (it == listings_->byKey.end() || !it->second.valid) return;
    if (!name.empty()) it->second.Set(name, kind);
    if (!it->second.Stamp(fd)) it->second.valid = false;
}

// At step i, open_[i] is the folder named by the first i parts; on success open_[count] is the one
// asked for. Folders left from an earlier, deeper walk may stay open beyond it, so callers must
// index open_ and not take its back. Error is written only when a system call fails, so callers
// clear it first; false with error 0 means a missing or unsuitable component, described in found.
bool FolderTree::Enter(const std::vector<std::string>& parts, size_t count, bool create, Found& found, int& error) {
    found = Found();
    if (!OpenTop(create, error)) {
        found.depth = parts.size();
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const std::string& part = parts[i];
        if (!found.hostName.empty()) found.hostName += '/';
        if (!IsName(part)) {
            found.hostName += part;
            found.kind = Kind::Other;
            found.depth = i + 1;
            return false;
        }
        Listing& listing = ListingOf(open_[i]);
        const Listing::Name* match = listing.Match(part);
        // Copied, because Learn below may change the vector that match points into.
        std::string name = match ? match->name : part;
        Kind kind = match ? match->kind : Kind::Missing;
        found.hostName += name;
        const std::string key = ChildKey(open_[i].key, name);
        // The folder opened last time is still the one of that name while its parent has
        // not changed since (a rename in the parent changes the parent).
        if (kind == Kind::Folder && open_.size() > i + 1 && open_[i + 1].key == key &&
            open_[i + 1].parentGeneration == listing.generation)
            continue;
        // What is open from here down belongs to another path or may be out of date.
        CloseFrom(i + 1);
        if (kind == Kind::Missing) {
            if (!create) {
                found.depth = parts.size();
                return false;
            }
            // EEXIST is accepted since another process may have made the folder first; the open
            // below still refuses anything that is not a folder.
            if (::mkdirat(open_[i].fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
                error = errno;
                found.depth = i + 1;
                return false;
            }
            Learn(open_[i].key, open_[i].fd, name, Kind::Folder);
            kind = Kind::Folder;
        }
        if (kind != Kind::Folder) {
            found.kind = kind;
            found.depth = i + 1;
            return false;
        }
        const int fd = ::openat(open_[i].fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // Replaced since it was listed: say what stands there now.
            error = errno;
            found.kind = KindAt(open_[i].fd, name);
            // A folder that stands there but cannot be opened, for lack of permission for
            // instance, is given as Other so that a blocker never reads as a usable folder.
            if (found.kind == Kind::Folder) found.kind = Kind::Other;
            found.depth = i + 1;
            return false;
        }
        // Learn leaves the generation as it is, so making a folder here does not cause its
        // siblings to be opened again.
        open_.push_back(OpenFolder{fd, key, listing.generation});
    }
    return true;
}

FolderTree::Found FolderTree::Find(const std::vector<std::string>& parts) {
    Found found;
    int error = 0;
    if (parts.empty()) {
        found.kind = OpenTop(false, error) ? Kind::Folder : Kind::Missing;
        return found;
    }
    // On failure found already describes the component that stopped the walk, or Missing with the
    // full depth.
    if (!Enter(parts, parts.size() - 1, false, found, error)) return found;
    const std::string& leaf = parts.back();
    if (!found.hostName.empty()) found.hostName += '/';
    found.depth = parts.size();
    if (!IsName(leaf)) {
        found.hostName += leaf;
        found.kind = Kind::Other;
        return found;
    }
    const OpenFolder& folder = open_[parts.size() - 1];
    const Listing::Name* match = ListingOf(folder).Match(leaf);
    found.hostName += match ? match->name : leaf;
    if (!match) return found;
    found.kind = match->kind;
    struct stat st {};
    // Asked afresh for the identity and present kind. If the entry has just gone, the listed kind
    // stays, with device and inode 0.
    if (::fstatat(folder.fd, match->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        found.kind = KindOfMode(st.st_mode);
        found.device = uint64(st.st_dev);
        found.inode = uint64(st.st_ino);
    }
    return found;
}

bool FolderTree::MakeFolders(const std::vector<std::string>& parts, size_t count, Found& blocker, int& error) {
    error = 0;
    // Opened before Enter so that a failure at the top leaves blocker at depth 0, where Enter
    // would set the full depth.
    if (!OpenTop(true, error)) {
        blocker = Found();
        return false;
    }
    return Enter(parts, count < parts.size() ? count : parts.size(), true, blocker, error);
}

bool FolderTree::CreateFile(const std::vector<std::string>& parts, NewFile& file) {
    file.Abandon();
    file.error_ = 0;
    Found found;
    if (parts.empty() || !IsName(parts.back())) {
        file.error_ = EINVAL;
        return false;
    }
    if (!Enter(parts, parts.size() - 1, true, found, file.error_)) {
        // Enter met something other than a folder and had no errno to give. Folders made before
        // that point stay.
        if (file.error_ == 0) file.error_ = found.kind == Kind::Link ? ELOOP : ENOTDIR;
        return false;
    }
    const OpenFolder& folder = open_[parts.size() - 1];
    const Listing::Name* match = ListingOf(folder).Match(parts.back());
    if (match && match->kind == Kind::Folder) {
        file.error_ = EISDIR;
        return false;
    }
    // Writing "readme.txt" where "README.TXT" stands replaces that entry and keeps its spelling.
    file.name_ = match ? match->name : parts.back();
    file.replacing_ = match != nullptr;
    file.folderKey_ = folder.key;
    file.tree_ = this;
    // A duplicate, because a later walk may close the tree's own descriptor while the file is
    // still being written.
    file.folder_ = ::fcntl(folder.fd, F_DUPFD_CLOEXEC, 0);
    if (file.folder_ < 0) {
        file.error_ = errno;
        return false;
    }
    file.temp_.clear();
    if (!file.replacing_ && anonymousFiles_) {
        // A new name: the file is made without a name and linked in once complete.
        file.fd_ = ::openat(file.folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (file.fd_ >= 0) return true;
        // These answers stop further attempts for the whole tree; after any other error only this
        // file falls back to a temporary name.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) anonymousFiles_ = false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.temp_ = NextTempName();
        file.fd_ =
            ::openat(file.folder_, file.temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file.fd_ >= 0 || errno != EEXIST) break;
    }
    if (file.fd_ < 0) {
        file.error_ = errno;
        file.temp_.clear();
        ::close(file.folder_);
        file.folder_ = -1;
        return false;
    }
    return true;
}

// Works from the path and opens no folder of the tree. With only "/data" present, a top of
// "/data/x/y" is measured at "/data". Both results are 0 on failure.
bool FolderTree::FreeSpace(uint64& freeBytes, uint64& blockBytes) const {
    freeBytes = blockBytes = 0;
    fs::path at = top_;
    std::error_code ec;
    while (!fs::exists(at, ec) && at.has_relative_path()) at = at.parent_path();
    struct statvfs st {};
    if (::statvfs(at.c_str(), &st) != 0) return false;
    // f_bavail counts units of f_frsize: 1000 units of 4096 bytes are 4096000 bytes. Widening
    // before the multiplication keeps large disks from overflowing.
    freeBytes = uint64(st.f_bavail) * uint64(st.f_frsize);
    blockBytes = uint64(st.f_frsize);
    return true;
}

// For an entry that is not a link, these are the numbers Find gives, so the two can be compared.
// On failure device and inode keep their old values.
bool FileIdentity(const fs::path& path, uint64& device, uint64& inode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    device = uint64(st.st_dev);
    inode = uint64(st.st_ino);
    return true;
}

}  // namespace platform
