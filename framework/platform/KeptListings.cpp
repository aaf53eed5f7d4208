#include "platform/KeptListings.h"

#include "platform/CaseMatch.h"

#include <algorithm>
#include <atomic>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform::kept {

namespace {

// How many folders were read whole (into a kept listing, or for the hashes of a folder kept
// in part), and how many were read through for one name, since the start.
std::atomic<uint64_t> folderListings{0};
std::atomic<uint64_t> folderScans{0};

// Entries added since the last sort that a listing of sorted entries takes before it sorts
// them in: a lookup reads them one by one.
size_t AddedLimit(size_t sorted) {
    return std::max<size_t>(32, sorted / 8);
}

// Hashes noticed since the last merge that a folder kept in part takes before it merges
// them in.
constexpr size_t kAddedHashes = 1024;

}  // namespace

uint32_t HashUpper(std::string_view name) {
    uint32_t h = 2166136261u;
    for (const char c : name) {
        h ^= uint8_t(FoldCase(c));
        h *= 16777619u;
    }
    return h;
}

std::string Join(const std::string& folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

EntryKind KindOf(mode_t mode) {
    if (S_ISLNK(mode)) return EntryKind::Link;
    return S_ISDIR(mode) ? EntryKind::Folder : EntryKind::Other;
}

EntryKind KindOfDirent(unsigned char direntType) {
    switch (direntType) {
        case DT_LNK: return EntryKind::Link;
        case DT_DIR: return EntryKind::Folder;
        case DT_UNKNOWN: return EntryKind::Unknown;
        default: return EntryKind::Other;
    }
}

void CountScan() {
    ++folderScans;
}

// Listing

size_t Listing::Bytes() const {
    return sizeof(Listing) + path.capacity() + NamesBytes() + hashes_.capacity() * sizeof(uint32_t);
}

size_t Listing::NamesBytes() const {
    return names_.capacity() + addedNames_.capacity() + (entries_.capacity() + added_.capacity()) * sizeof(Entry);
}

Listing::Entry& Listing::EntryAt(size_t index) {
    return index < entries_.size() ? entries_[index] : added_[index - entries_.size()];
}

const Listing::Entry& Listing::EntryAt(size_t index) const {
    return index < entries_.size() ? entries_[index] : added_[index - entries_.size()];
}

std::string_view Listing::NameOf(size_t index) const {
    const bool sorted = index < entries_.size();
    const std::vector<Entry>& part = sorted ? entries_ : added_;
    const std::string& names = sorted ? names_ : addedNames_;
    const size_t i = sorted ? index : index - entries_.size();
    const size_t at = part[i].word & kAtMask;
    const size_t end = i + 1 < part.size() ? (part[i + 1].word & kAtMask) : names.size();
    return std::string_view(names).substr(at, end - at);
}

template <typename F>
void Listing::ForHash(uint32_t hash, F&& f) const {
    auto it =
        std::lower_bound(entries_.begin(), entries_.end(), hash, [](const Entry& e, uint32_t h) { return e.hash < h; });
    for (; it != entries_.end() && it->hash == hash; ++it)
        if (!f(size_t(it - entries_.begin()))) return;
    for (size_t i = 0; i < added_.size(); ++i)
        if (added_[i].hash == hash && !f(entries_.size() + i)) return;
}

bool Listing::Add(std::string_view name, EntryKind kind, bool sortLater) {
    if (name.size() > 255 || addedNames_.size() + name.size() > kAtMask) return false;
    Entry e;
    e.hash = HashUpper(name);
    e.word = uint32_t(addedNames_.size()) | (uint32_t(kind) << 24);
    addedNames_.append(name);
    added_.push_back(e);
    if (!sortLater && added_.size() > AddedLimit(entries_.size())) Sort();
    return true;
}

void Listing::Sort() {
    const size_t count = Entries();
    std::vector<uint32_t> order;
    order.reserve(count - gone_);
    size_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (KindAt(EntryAt(i)) != EntryKind::Gone) {
            order.push_back(i);
            bytes += NameOf(i).size();
        }
    if (bytes > kAtMask) {
        lost = true;
        return;
    }
    std::stable_sort(order.begin(), order.end(),
                     [this](uint32_t a, uint32_t b) { return EntryAt(a).hash < EntryAt(b).hash; });
    std::string names;
    names.reserve(bytes);
    std::vector<Entry> entries;
    entries.reserve(order.size());
    for (const uint32_t i : order) {
        Entry e = EntryAt(i);
        e.word = uint32_t(names.size()) | (e.word & ~kAtMask);
        names.append(NameOf(i));
        entries.push_back(e);
    }
    names_ = std::move(names);
    entries_ = std::move(entries);
    // A string moved from an empty one keeps its own buffer: swapped, the buffer goes.
    std::string().swap(addedNames_);
    added_ = std::vector<Entry>();
    gone_ = 0;
}

const Listing::Entry* Listing::FindExact(std::string_view name, uint32_t hash) const {
    const Entry* found = nullptr;
    ForHash(hash, [&](size_t i) {
        if (KindAt(EntryAt(i)) == EntryKind::Looked || NameOf(i) != name) return true;
        found = &EntryAt(i);
        return false;
    });
    return found;
}

bool Listing::Holds(std::string_view name) const {
    if (whole) return true;
    bool held = false;
    ForHash(HashUpper(name), [&](size_t i) {
        held = KindAt(EntryAt(i)) == EntryKind::Looked && EqualNoCase(NameOf(i), name);
        return !held;
    });
    return held;
}

bool Listing::HashKnown(uint32_t hash) const {
    if (std::binary_search(hashes_.begin(), hashes_.begin() + std::ptrdiff_t(hashesSorted_), hash)) return true;
    return std::find(hashes_.begin() + std::ptrdiff_t(hashesSorted_), hashes_.end(), hash) != hashes_.end();
}

void Listing::AddHash(uint32_t hash) {
    if (HashKnown(hash)) return;
    hashes_.push_back(hash);
    if (hashes_.size() - hashesSorted_ >= kAddedHashes) {
        std::sort(hashes_.begin() + std::ptrdiff_t(hashesSorted_), hashes_.end());
        std::inplace_merge(hashes_.begin(), hashes_.begin() + std::ptrdiff_t(hashesSorted_), hashes_.end());
        hashesSorted_ = hashes_.size();
    }
    // Mostly names that came and went: listed again, the folder gives its hashes afresh.
    if (hashes_.size() > 2 * hashesListed_ + 4096) lost = true;
}

bool Listing::MayHold(std::string_view name) const {
    return whole || !hashed_ || HashKnown(HashUpper(name));
}

void Listing::Changed(std::string_view name) {
    if (hashed_) AddHash(HashUpper(name));
    if (!Holds(name)) return;
    const uint32_t hash = HashUpper(name);
    if (const Entry* found = FindExact(name, hash)) {
        Entry& e = const_cast<Entry&>(*found);
        if (KindAt(e) == EntryKind::Gone) --gone_;
        SetKind(e, EntryKind::Unverified);
        return;
    }
    if (!Add(name, EntryKind::Unverified)) lost = true;
}

void Listing::Verify(size_t index) {
    struct stat st {};
    Entry& e = EntryAt(index);
    if (::lstat(Join(path, NameOf(index)).c_str(), &st) == 0) {
        SetKind(e, KindOf(st.st_mode));
    } else {
        SetKind(e, EntryKind::Gone);
        ++gone_;
    }
}

bool Listing::Match(std::string_view name, std::string& found, EntryKind& kind) {
    if (!Holds(name)) return false;
    size_t best = size_t(-1);
    CaseMatch match(name);
    ForHash(HashUpper(name), [&](size_t i) {
        const EntryKind k = KindAt(EntryAt(i));
        if (k == EntryKind::Looked || !EqualNoCase(NameOf(i), name)) return true;
        if (k == EntryKind::Unverified || k == EntryKind::Unknown) Verify(i);
        if (KindAt(EntryAt(i)) == EntryKind::Gone) return true;
        if (match.Offer(NameOf(i))) best = i;
        return !match.Exact();  // none is preferred to the exact name
    });
    if (best == size_t(-1)) return false;
    found.assign(NameOf(best));
    kind = KindAt(EntryAt(best));
    return true;
}

void Listing::MakePartial(size_t hashBytesLimit) {
    std::vector<uint32_t> hashes;
    if (Live() * sizeof(uint32_t) <= hashBytesLimit) {
        hashes.reserve(Live());
        for (size_t i = 0; i < Entries(); ++i)
            if (KindAt(EntryAt(i)) != EntryKind::Gone) hashes.push_back(EntryAt(i).hash);
    }
    const bool complete = !hashes.empty() || Live() == 0;
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    SetHashes(std::move(hashes), complete);
}

void Listing::SetHashes(std::vector<uint32_t> hashes, bool complete) {
    whole = false;
    std::string().swap(names_);
    entries_ = std::vector<Entry>();
    std::string().swap(addedNames_);
    added_ = std::vector<Entry>();
    gone_ = 0;
    hashed_ = complete;
    hashes_ = std::move(hashes);
    hashes_.shrink_to_fit();
    hashesSorted_ = hashesListed_ = hashes_.size();
}

// KeptFolders

KeptFolders::~KeptFolders() {
    DropAll();
    if (fd_ >= 0) ::close(fd_);
    if (mounts_ >= 0) ::close(mounts_);
    if (ready_ >= 0) ::close(ready_);
}

bool KeptFolders::Refresh() {
    if (fd_ < 0 && !Open()) return false;
    // One look at both, without a call into either when nothing changed: the change notices
    // queued, and whether the mount table changed.
    bool notices = true;
    bool mounts = mounts_ >= 0;
    if (ready_ >= 0) {
        struct epoll_event events[2]{};
        const int n = ::epoll_wait(ready_, events, 2, 0);
        if (n >= 0) {
            notices = mounts = false;
            for (int i = 0; i < n; ++i) {
                if (events[i].data.fd == fd_) notices = true;
                if (events[i].data.fd == mounts_) mounts = true;
            }
        }
    } else if (mounts) {
        struct pollfd p {};
        p.fd = mounts_;
        p.events = POLLPRI;
        mounts = ::poll(&p, 1, 0) != 0;
    }
    if (mounts) {
        DrainMounts();
        DropAll();
    }
    if (notices) ReadChanges();
    return true;
}

void KeptFolders::DrainMounts() {
    // The table is read to its end so that the next change is told anew.
    char buffer[4096];
    ::lseek(mounts_, 0, SEEK_SET);
    while (::read(mounts_, buffer, sizeof buffer) > 0) {}
}

Listing* KeptFolders::Kept(const std::string& path, dev_t dev, ino_t ino) {
    Listing* listing = AtPath(path);
    return listing && listing->dev == dev && listing->ino == ino ? Used(listing) : nullptr;
}

Listing* KeptFolders::KeptChild(const Listing& parent, const std::string& path) {
    Listing* listing = AtPath(path);
    return listing && listing->generation > parent.generation ? Used(listing) : nullptr;
}

bool KeptFolders::Find(const std::string& folder, std::string_view name, const struct stat* st, std::string& found) {
    if (fd_ < 0) return false;
    struct stat own {};
    if (!st) {
        if (::stat(folder.c_str(), &own) != 0) own.st_mode = 0;
        st = &own;
    }
    found.clear();
    if (!S_ISDIR(st->st_mode)) return true;
    Listing* listing = Kept(folder, st->st_dev, st->st_ino);
    if (!listing && !(listing = Watch(folder, *st))) return false;
    if (!listing->Holds(name)) return LookFor(*listing, name, found);
    EntryKind kind = EntryKind::Unknown;
    if (!listing->Match(name, found, kind)) found.clear();
    return true;
}

void KeptFolders::SetWholeLimit(size_t entries) {
    wholeLimit_ = std::min(entries, kMaxListedEntries);
    DropAll();
}

KeptListingStats KeptFolders::Stats() const {
    KeptListingStats s;
    s.folders = byWatch_.size();
    for (const auto& [wd, listing] : byWatch_) s.entries += listing.Live();
    s.bytes = totalBytes_;
    s.listings = folderListings.load();
    s.scans = folderScans.load();
    return s;
}

Listing* KeptFolders::Used(Listing* listing) {
    listing->lastUse = ++uses_;
    return listing;
}

Listing* KeptFolders::AtPath(const std::string& path) {
    const auto at = byPath_.find(path);
    if (at == byPath_.end()) return nullptr;
    const auto it = byWatch_.find(at->second);
    return it == byWatch_.end() ? nullptr : &it->second;
}

bool KeptFolders::Open() {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    // Told as POLLPRI once the table changes after it was opened.
    mounts_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    ready_ = ::epoll_create1(EPOLL_CLOEXEC);
    struct epoll_event notices {};
    notices.events = EPOLLIN;
    notices.data.fd = fd_;
    struct epoll_event mounts {};
    mounts.events = EPOLLPRI;
    mounts.data.fd = mounts_;
    if (ready_ >= 0 && (::epoll_ctl(ready_, EPOLL_CTL_ADD, fd_, &notices) != 0 ||
                        (mounts_ >= 0 && ::epoll_ctl(ready_, EPOLL_CTL_ADD, mounts_, &mounts) != 0))) {
        ::close(ready_);
        ready_ = -1;
    }
    return true;
}

void KeptFolders::Account(Listing& listing) {
    totalBytes_ -= listing.accounted;
    listing.accounted = listing.Bytes();
    totalBytes_ += listing.accounted;
}

void KeptFolders::Forget(int wd) {
    const auto it = byWatch_.find(wd);
    if (it == byWatch_.end()) return;
    const auto at = byPath_.find(it->second.path);
    if (at != byPath_.end() && at->second == wd) byPath_.erase(at);
    totalBytes_ -= it->second.accounted;
    byWatch_.erase(it);
    ::inotify_rm_watch(fd_, wd);
}

void KeptFolders::DropAll() {
    for (const auto& [wd, listing] : byWatch_) ::inotify_rm_watch(fd_, wd);
    byWatch_.clear();
    byPath_.clear();
    totalBytes_ = 0;
}

void KeptFolders::Evict(int keep) {
    while (!byWatch_.empty() && (byWatch_.size() > kMaxFolders || totalBytes_ > kMaxBytes)) {
        int oldest = -1;
        uint64_t oldestUse = UINT64_MAX;
        for (const auto& [wd, listing] : byWatch_)
            if (wd != keep && listing.lastUse < oldestUse) {
                oldest = wd;
                oldestUse = listing.lastUse;
            }
        if (oldest < 0) return;
        Forget(oldest);
    }
}

namespace {

// The folder at path opened for reading, when it is the one identified by dev/ino.
DIR* OpenFolder(const std::string& path, dev_t dev, ino_t ino) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat opened {};
    DIR* dir = nullptr;
    if (::fstat(fd, &opened) == 0 && opened.st_dev == dev && opened.st_ino == ino) dir = ::fdopendir(fd);
    if (!dir) ::close(fd);
    return dir;
}

}  // namespace

Listing* KeptFolders::Watch(const std::string& folder, const struct stat& st) {
    const int wd = ::inotify_add_watch(fd_, folder.c_str(),
                                       IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                           IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (wd < 0) return nullptr;
    // The same folder kept under another path (reached through a link): it cannot be
    // known by both.
    if (byWatch_.count(wd)) return nullptr;
    // Another folder kept at this path before: it is no longer there.
    if (const auto at = byPath_.find(folder); at != byPath_.end()) Forget(at->second);
    // Listed after the watch is set: what changes meanwhile comes as a notice too. The
    // folder opened is the one the caller found, else the watch may be on another.
    DIR* dir = OpenFolder(folder, st.st_dev, st.st_ino);
    if (!dir) {
        ::inotify_rm_watch(fd_, wd);
        return nullptr;
    }
    Listing& listing = byWatch_[wd];
    listing.path = folder;
    listing.dev = st.st_dev;
    listing.ino = st.st_ino;
    listing.wd = wd;
    listing.generation = ++generations_;
    // Every entry's hash, for a folder found too large to keep whole; past the bound on
    // hashes, none.
    std::vector<uint32_t> hashes;
    bool whole = true;
    bool hashed = true;
    while (const struct dirent* e = ::readdir(dir)) {
        const std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (hashed) {
            hashes.push_back(HashUpper(entry));
            if (hashes.size() * sizeof(uint32_t) > kMaxHashBytes) {
                hashed = false;
                hashes = std::vector<uint32_t>();
            }
        }
        if (whole && (listing.Entries() >= wholeLimit_ || listing.NamesBytes() >= kMaxListingBytes ||
                      !listing.Add(entry, KindOfDirent(e->d_type), true))) {
            whole = false;
            listing.SetHashes({}, false);  // the names held so far are let go
        }
    }
    ::closedir(dir);
    ++folderListings;
    if (whole) {
        listing.Sort();
    } else {
        std::sort(hashes.begin(), hashes.end());
        hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
        listing.SetHashes(std::move(hashes), hashed);
    }
    byPath_[folder] = wd;
    Used(&listing);
    Account(listing);
    Evict(wd);
    return &listing;
}

bool KeptFolders::LookFor(Listing& listing, std::string_view name, std::string& found) {
    found.clear();
    // No entry's hash is the name's: there is no entry of that name in any case.
    if (!listing.MayHold(name)) return true;
    DIR* dir = OpenFolder(listing.path, listing.dev, listing.ino);
    if (!dir) return false;
    ++folderScans;
    bool held = listing.Add(FoldedCase(name), EntryKind::Looked);
    CaseMatch match(name);
    while (const struct dirent* e = ::readdir(dir)) {
        const std::string_view entry = e->d_name;
        if (entry == "." || entry == ".." || !EqualNoCase(entry, name)) continue;
        held = held && listing.Add(entry, KindOfDirent(e->d_type));
        match.Offer(entry);
    }
    ::closedir(dir);
    found = match.Chosen();
    if (!held || listing.NamesBytes() > kMaxListingBytes)
        DropFrom(std::string(listing.path));
    else
        Account(listing);
    return true;
}

void KeptFolders::DropFrom(const std::string& path) {
    for (auto it = byPath_.lower_bound(path); it != byPath_.end();) {
        const std::string& kept = it->first;
        if (kept.compare(0, path.size(), path) != 0) break;
        if (kept.size() != path.size() && kept[path.size()] != '/' && path.back() != '/') {
            ++it;  // a sibling that only starts with the same name ("a b" beside "a")
            continue;
        }
        const int wd = it->second;
        it = byPath_.erase(it);
        const auto listing = byWatch_.find(wd);
        if (listing != byWatch_.end()) {
            totalBytes_ -= listing->second.accounted;
            byWatch_.erase(listing);
            ::inotify_rm_watch(fd_, wd);
        }
    }
}

void KeptFolders::ReadChanges() {
    alignas(struct inotify_event) char buffer[16384];
    bool grown = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;  // nothing queued (EAGAIN), or the queue is unreadable
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                // Changes were lost: every listing is read again when next asked for.
                DropAll();
                continue;
            }
            const auto it = byWatch_.find(e->wd);
            if (it == byWatch_.end()) continue;
            if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                DropFrom(std::string(it->second.path));
                continue;
            }
            if (e->len == 0) continue;
            const std::string_view entry(e->name);  // NUL-padded
            Listing& listing = it->second;
            listing.Changed(entry);
            const std::string below = Join(listing.path, entry);
            // A whole listing grown well past the limit by notices is kept in part from now
            // on: every entry it held gives its hash, without a read of the folder.
            if (listing.whole && listing.Entries() > 2 * wholeLimit_) listing.MakePartial(kMaxHashBytes);
            if (listing.lost || listing.NamesBytes() > 2 * kMaxListingBytes) {
                DropFrom(std::string(listing.path));
            } else {
                Account(listing);
                grown = true;
            }
            // Whatever was kept below the entry is no longer known to be where it was.
            DropFrom(below);
        }
    }
    if (grown) Evict(-1);
}

KeptFolders& KeptFolderNames() {
    static KeptFolders* names = new KeptFolders();  // never destroyed: used at exit
    return *names;
}

}  // namespace platform::kept
