#include "platform/Paths.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <sstream>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/MachineRoot.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

std::string_view Trim(std::string_view s) {
    const char* ws = " \t\r\n";
    const size_t first = s.find_first_not_of(ws);
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(ws);
    return s.substr(first, last - first + 1);
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Splits at "\" and "/", dropping empty components; the parts view path.
std::vector<std::string_view> SplitComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// What an entry of a kept folder is, as far as it is known. Unverified: whether it is there
// is not known either (a notice named it); Gone: looked at and found missing. Looked: no
// entry but a mark, in a folder kept in part, that its entries of that name ignoring case
// are all held.
enum class EntryKind : unsigned char { Unknown, Folder, Link, Other, Unverified, Gone, Looked };

EntryKind KindOf(mode_t mode) {
    if (S_ISLNK(mode)) return EntryKind::Link;
    return S_ISDIR(mode) ? EntryKind::Folder : EntryKind::Other;
}

EntryKind KindOf(unsigned char direntType) {
    switch (direntType) {
        case DT_LNK: return EntryKind::Link;
        case DT_DIR: return EntryKind::Folder;
        case DT_UNKNOWN: return EntryKind::Unknown;
        default: return EntryKind::Other;
    }
}

// "folder/name", or "/name" at the root.
std::string Join(const std::string& folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// How many folders were read whole into a kept listing, and how many were read through for
// one name without being kept, since the start (KeptListings).
std::atomic<uint64_t> folderListings{0};
std::atomic<uint64_t> folderScans{0};

// 32-bit FNV-1a of the name in upper case.
uint32_t HashUpper(std::string_view name) {
    uint32_t h = 2166136261u;
    for (const char c : name) {
        h ^= uint8_t(Upper(c));
        h *= 16777619u;
    }
    return h;
}

// The folders whose entries a path walk has looked at, kept current by inotify, which
// queues each change to a folder's entries before the call that made it returns: a walk
// reads the queued changes first, so it sees every entry made, removed or replaced until
// then, by this process or another, without listing a folder again. Many files added to one
// folder (an install's copies) would otherwise each list it anew, and every path an install
// script names would cost a look at each of its components.
//
// A change is never applied to a listing from what its notice says: the notices of one
// step can name an entry more than once (an exchange of x and y reads as x moved away, y
// moved in, y moved away, x moved in), and a notice may say less than the step did. The
// entry a notice names is only marked as changed; it is looked at again (one lstat) when a
// walk next asks for it. Every entry not named by a notice since the folder was listed is
// as the listing says, so a listing answers as a fresh look at the folder would.
//
// A kept folder is known by its path only while that path still leads to it. A change to
// the entry that names a kept folder (in a kept parent) or to the folder itself (moved,
// deleted) drops it with every kept folder below it; a folder kept after its parent was
// kept is therefore still the one its parent's entry names (KeptChild). Where that chain
// starts, the caller vouches for the folder's identity (a device and inode number it has
// just looked up or was given).
//
// What is kept is bounded: a folder of more than kMaxListedEntries entries is kept in part,
// holding only the names looked for in it (each found by reading the folder through once,
// with its entries of every case), and past kMaxFolders folders or kMaxBytes the folder used
// least recently is dropped.
class FolderNames {
public:
    struct Listing {
        struct Entry {
            uint32_t hash = 0;    // HashUpper of the name
            uint32_t nameAt = 0;  // where the name starts in names
            uint8_t length = 0;   // a name has at most NAME_MAX (255) bytes
            EntryKind kind = EntryKind::Unknown;
        };
        static constexpr uint32_t kFree = 0xFFFFFFFFu;

        std::string path;
        dev_t dev = 0;
        ino_t ino = 0;
        int wd = -1;
        uint64_t generation = 0;  // larger for later listings
        uint64_t lastUse = 0;     // larger for listings used later
        size_t accounted = 0;     // the bytes last counted in the total
        std::string names;        // the entries' names, end to end
        std::vector<Entry> entries;
        std::vector<uint32_t> slots;  // entries by hash, open addressing; kFree where empty
        size_t gone = 0;              // entries looked at again and found missing

        size_t Bytes() const {
            return sizeof(Listing) + path.capacity() + names.capacity() + entries.capacity() * sizeof(Entry) +
                   slots.capacity() * sizeof(uint32_t);
        }
        size_t Live() const { return entries.size() - gone; }
        std::string_view NameOf(const Entry& e) const { return std::string_view(names).substr(e.nameAt, e.length); }

        // Adds an entry; false when the name cannot be held (longer than NAME_MAX).
        bool Add(std::string_view name, EntryKind kind) {
            if (name.size() > 255) return false;
            if ((entries.size() + 1) * 2 > slots.size()) Reindex(std::max<size_t>(16, slots.size() * 2));
            Entry e;
            e.hash = HashUpper(name);
            e.nameAt = uint32_t(names.size());
            e.length = uint8_t(name.size());
            e.kind = kind;
            names.append(name);
            entries.push_back(e);
            Place(uint32_t(entries.size() - 1));
            return true;
        }

        // The entry named exactly name; null when there is none.
        Entry* Exact(std::string_view name) {
            if (slots.empty()) return nullptr;
            const uint32_t hash = HashUpper(name);
            const size_t mask = slots.size() - 1;
            for (size_t i = hash & mask; slots[i] != kFree; i = (i + 1) & mask) {
                Entry& e = entries[slots[i]];
                if (e.hash == hash && e.kind != EntryKind::Looked && NameOf(e) == name) return &e;
            }
            return nullptr;
        }

        // Whether the entries equal to name ignoring case are all held: always in a whole
        // listing; in a partial one once they were looked for.
        bool Holds(std::string_view name) const {
            if (whole) return true;
            if (slots.empty()) return false;
            const uint32_t hash = HashUpper(name);
            const size_t mask = slots.size() - 1;
            for (size_t i = hash & mask; slots[i] != kFree; i = (i + 1) & mask) {
                const Entry& e = entries[slots[i]];
                if (e.hash == hash && e.kind == EntryKind::Looked && EqualNoCase(NameOf(e), name)) return true;
            }
            return false;
        }

        // A notice named the entry: it is looked at again when next asked for. A partial
        // listing notes only names it holds: any other is looked for when asked for.
        void Changed(std::string_view name) {
            if (!Holds(name)) return;
            if (Entry* e = Exact(name)) {
                if (e->kind == EntryKind::Gone) --gone;
                e->kind = EntryKind::Unverified;
                return;
            }
            if (gone > 64 && gone * 2 > entries.size()) Compact();
            if (!Add(name, EntryKind::Unverified)) lost = true;
        }

        // The entry named name, else the smallest one equal to it ignoring case, with what it
        // is; false when there is none, or when the listing does not hold the name (Holds).
        // Entries not known to be there, or not known as what, are looked at now.
        bool Match(std::string_view name, std::string& found, EntryKind& kind) {
            if (slots.empty()) return false;
            const uint32_t hash = HashUpper(name);
            const size_t mask = slots.size() - 1;
            const Entry* best = nullptr;
            for (size_t i = hash & mask; slots[i] != kFree; i = (i + 1) & mask) {
                Entry& e = entries[slots[i]];
                if (e.hash != hash || e.kind == EntryKind::Looked || !EqualNoCase(NameOf(e), name)) continue;
                if (e.kind == EntryKind::Unverified || e.kind == EntryKind::Unknown) Verify(e);
                if (e.kind == EntryKind::Gone) continue;
                if (NameOf(e) == name) {
                    best = &e;
                    break;
                }
                if (!best || NameOf(e) < NameOf(*best)) best = &e;
            }
            if (!best) return false;
            found.assign(NameOf(*best));
            kind = best->kind;
            return true;
        }

        bool lost = false;  // an entry could not be held: the listing is to be dropped
        bool whole = true;  // every entry held; else only those of the names looked for

    private:
        void Verify(Entry& e) {
            struct stat st {};
            if (::lstat(Join(path, NameOf(e)).c_str(), &st) == 0) {
                e.kind = KindOf(st.st_mode);
            } else {
                e.kind = EntryKind::Gone;
                ++gone;
            }
        }
        void Place(uint32_t index) {
            const size_t mask = slots.size() - 1;
            size_t i = entries[index].hash & mask;
            while (slots[i] != kFree) i = (i + 1) & mask;
            slots[i] = index;
        }
        void Reindex(size_t size) {
            slots.assign(size, kFree);
            for (uint32_t i = 0; i < entries.size(); ++i) Place(i);
        }
        // Drops the entries found missing.
        void Compact() {
            std::string keptNames;
            std::vector<Entry> kept;
            keptNames.reserve(names.size());
            kept.reserve(Live());
            for (Entry e : entries) {
                if (e.kind == EntryKind::Gone) continue;
                const std::string_view name = NameOf(e);
                e.nameAt = uint32_t(keptNames.size());
                keptNames.append(name);
                kept.push_back(e);
            }
            names = std::move(keptNames);
            entries = std::move(kept);
            gone = 0;
            size_t size = 16;
            while (size < entries.size() * 2 + 2) size *= 2;
            Reindex(size);
        }
    };

    std::mutex& Lock() { return lock_; }

    // Reads the changes queued since the last walk. False when folders cannot be kept (no
    // inotify). Called with Lock held, as are the calls below.
    bool Refresh() {
        if (fd_ < 0 && !Open()) return false;
        ReadChanges();
        return true;
    }

    // The kept listing of the folder at path, when it is the folder identified by dev/ino.
    Listing* Kept(const std::string& path, dev_t dev, ino_t ino) {
        Listing* listing = AtPath(path);
        return listing && listing->dev == dev && listing->ino == ino ? Used(listing) : nullptr;
    }

    // The kept listing of the folder that parent's entry at path names, when it was listed
    // after parent was: every change to that entry since is known.
    Listing* KeptChild(const Listing& parent, const std::string& path) {
        Listing* listing = AtPath(path);
        return listing && listing->generation > parent.generation ? Used(listing) : nullptr;
    }

    // The smallest entry of the folder equal to name ignoring case; empty when there is
    // none. st, when given, is what the caller found at folder just now. False when the
    // folder is not kept (no inotify, no watch left, too many entries): then the caller
    // looks for the name itself.
    bool Find(const std::string& folder, std::string_view name, const struct stat* st, std::string& found) {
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

    void SetWholeLimit(size_t entries) {
        wholeLimit_ = std::min(entries, kMaxListedEntries);
        DropAll();
        large_.clear();
    }

    KeptListingStats Stats() const {
        KeptListingStats s;
        s.folders = byWatch_.size();
        for (const auto& [wd, listing] : byWatch_) s.entries += listing.Live();
        s.bytes = totalBytes_;
        s.listings = folderListings.load();
        s.scans = folderScans.load();
        return s;
    }

private:
    // Folders kept at once, and the bytes their listings may hold together.
    static constexpr size_t kMaxFolders = 512;
    static constexpr size_t kMaxBytes = size_t(4) << 20;
    // A folder of more entries, or whose listing takes more bytes, is not kept.
    static constexpr size_t kMaxListedEntries = 32768;
    size_t wholeLimit_ = kMaxListedEntries;  // lowered by tests
    static constexpr size_t kMaxListingBytes = size_t(3) << 19;
    // Folders remembered as having too many entries to keep.
    static constexpr size_t kMaxLarge = 64;

    Listing* Used(Listing* listing) {
        listing->lastUse = ++uses_;
        return listing;
    }

    Listing* AtPath(const std::string& path) {
        const auto at = byPath_.find(path);
        if (at == byPath_.end()) return nullptr;
        const auto it = byWatch_.find(at->second);
        return it == byWatch_.end() ? nullptr : &it->second;
    }

    bool Open() {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        return fd_ >= 0;
    }

    // Counts the listing's bytes anew in the total.
    void Account(Listing& listing) {
        totalBytes_ -= listing.accounted;
        listing.accounted = listing.Bytes();
        totalBytes_ += listing.accounted;
    }

    // Forgets one kept folder (not those below it).
    void Forget(int wd) {
        const auto it = byWatch_.find(wd);
        if (it == byWatch_.end()) return;
        const auto at = byPath_.find(it->second.path);
        if (at != byPath_.end() && at->second == wd) byPath_.erase(at);
        totalBytes_ -= it->second.accounted;
        byWatch_.erase(it);
        ::inotify_rm_watch(fd_, wd);
    }

    void DropAll() {
        for (const auto& [wd, listing] : byWatch_) ::inotify_rm_watch(fd_, wd);
        byWatch_.clear();
        byPath_.clear();
        totalBytes_ = 0;
    }

    // Drops the folders used least recently until the rest fit, keeping the one at keep.
    void Evict(int keep) {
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

    bool IsLarge(dev_t dev, ino_t ino) const {
        return std::any_of(large_.begin(), large_.end(),
                           [&](const std::pair<dev_t, ino_t>& id) { return id.first == dev && id.second == ino; });
    }

    // The folder at path opened for reading, when it is the one identified by dev/ino.
    static DIR* OpenFolder(const std::string& path, dev_t dev, ino_t ino) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat opened {};
        DIR* dir = nullptr;
        if (::fstat(fd, &opened) == 0 && opened.st_dev == dev && opened.st_ino == ino) dir = ::fdopendir(fd);
        if (!dir) ::close(fd);
        return dir;
    }

    Listing* Watch(const std::string& folder, const struct stat& st) {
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
        bool large = IsLarge(st.st_dev, st.st_ino);
        while (!large) {
            const struct dirent* e = ::readdir(dir);
            if (!e) break;
            const std::string_view entry = e->d_name;
            if (entry == "." || entry == "..") continue;
            if (listing.entries.size() >= wholeLimit_ || listing.names.size() >= kMaxListingBytes / 2 ||
                !listing.Add(entry, KindOf(e->d_type))) {
                large = true;
                break;
            }
        }
        ::closedir(dir);
        listing.names.shrink_to_fit();
        listing.entries.shrink_to_fit();
        large = large || listing.Bytes() > kMaxListingBytes;
        if (large) {
            // Kept in part: the names looked for in it, each by one read through it.
            if (!IsLarge(st.st_dev, st.st_ino)) {
                if (large_.size() >= kMaxLarge) large_.erase(large_.begin());
                large_.emplace_back(st.st_dev, st.st_ino);
            }
            listing.whole = false;
            listing.names = std::string();
            listing.entries = std::vector<Listing::Entry>();
            listing.slots = std::vector<uint32_t>();
        } else {
            ++folderListings;
        }
        byPath_[folder] = wd;
        Used(&listing);
        Account(listing);
        Evict(wd);
        return &listing;
    }

    // Looks for name in a folder kept in part, reading it through, and holds what it finds
    // (every entry equal to name ignoring case) from now on. False when it cannot be read.
    bool LookFor(Listing& listing, std::string_view name, std::string& found) {
        found.clear();
        DIR* dir = OpenFolder(listing.path, listing.dev, listing.ino);
        if (!dir) return false;
        ++folderScans;
        std::string upper(name);
        for (char& ch : upper) ch = Upper(ch);
        bool held = listing.Add(upper, EntryKind::Looked);
        while (const struct dirent* e = ::readdir(dir)) {
            const std::string_view entry = e->d_name;
            if (entry == "." || entry == ".." || !EqualNoCase(entry, name)) continue;
            held = held && listing.Add(entry, KindOf(e->d_type));
            if (found.empty() || entry == name || (found != name && entry < found)) found.assign(entry);
        }
        ::closedir(dir);
        if (!held || listing.Bytes() > kMaxListingBytes)
            DropFrom(std::string(listing.path));
        else
            Account(listing);
        return true;
    }

    // Drops the kept folder at path and every kept folder below it.
    void DropFrom(const std::string& path) {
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

    void ReadChanges() {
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
                if (listing.lost || listing.entries.size() > 2 * kMaxListedEntries ||
                    listing.Bytes() > 2 * kMaxListingBytes) {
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

    std::mutex lock_;
    int fd_ = -1;
    uint64_t generations_ = 0;
    uint64_t uses_ = 0;
    size_t totalBytes_ = 0;
    std::unordered_map<int, Listing> byWatch_;
    std::map<std::string, int> byPath_;  // ordered: the folders below one follow it
    std::vector<std::pair<dev_t, ino_t>> large_;
};

FolderNames& KeptFolderNames() {
    static FolderNames* names = new FolderNames();  // never destroyed: used at exit
    return *names;
}

// The smallest entry of folder equal to name ignoring case, reading the folder through;
// empty when there is none.
std::string MatchByListing(const std::string& folder, std::string_view name) {
    std::string best;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return best;
    ++folderScans;
    while (const struct dirent* e = ::readdir(dir)) {
        const std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (EqualNoCase(entry, name) && (best.empty() || entry < best)) best.assign(entry);
    }
    ::closedir(dir);
    return best;
}

// The parent of an absolute path ("/a/b" -> "/a", "/a" -> "/").
std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    if (slash == std::string::npos) return path;
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The components of a path as std::filesystem counts them ("/a/b": "/", "a" and "b").
size_t DepthOf(const std::string& path) {
    const fs::path p(path);
    return size_t(std::distance(p.begin(), p.end()));
}

// Set while a walk is to look at every component itself (the uncached answers for tests).
thread_local bool lookWithoutKept = false;

// A folder's device and inode numbers.
struct FolderId {
    dev_t dev = 0;
    ino_t ino = 0;
};

// Appends the components to base, resolving "." and ".." lexically (never above floor,
// which base starts at or below) and matching each component ignoring case while the
// folders exist: the name itself when it exists, else the smallest entry equal to it
// ignoring case.
// passesLink, when given, is set when the path may pass a link: an existing component is a
// link, or was matched ignoring case without being looked at. Past a missing component
// nothing exists.
// base, when baseId is given, is known to be the folder it identifies (a drive's folder
// resolved for a run of checks): then components below kept folders are answered from
// their listings, without looking at the file system.
std::string Resolve(const std::string& base, const std::string& floor, const std::vector<std::string_view>& parts,
                    bool* passesLink = nullptr, const FolderId* baseId = nullptr) {
    FolderNames& kept = KeptFolderNames();
    std::lock_guard<std::mutex> hold(kept.Lock());
    const bool keeping = !lookWithoutKept && kept.Refresh();
    // The listing of current when current is known to be that folder.
    FolderNames::Listing* known = keeping && baseId ? kept.Kept(base, baseId->dev, baseId->ino) : nullptr;
    // What current is, when it was looked at on the way (for a listing of it).
    struct stat currentStat {};
    bool haveStat = false;
    // The matched prefix ends once a component is missing: nothing below it can exist.
    bool existing = true;
    std::vector<bool> existingStack;  // whether each appended component existed
    size_t depth = 0;                 // components appended above the base
    size_t floorDepth = size_t(-1);
    std::string current = base;
    std::string name;
    for (const std::string_view part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            known = nullptr;
            haveStat = false;
            if (depth > 0) {
                current = ParentOf(current);
                existingStack.pop_back();
                existing = existingStack.empty() ? true : existingStack.back();
                --depth;
            } else {
                if (floorDepth == size_t(-1)) floorDepth = DepthOf(floor);
                if (DepthOf(current) > floorDepth) current = ParentOf(current);
            }
            continue;
        }
        // current becomes the folder joined with the part as spelled; the name the folder
        // holds replaces it below when the two differ in case.
        const size_t folderLength = current.size();
        if (current.empty() || current.back() != '/') current += '/';
        const size_t nameAt = current.size();
        current += part;
        if (existing) {
            bool found = false;
            bool mayBeLink = false;
            name.assign(part);
            // A listing kept in part answers only for the names it holds.
            if (known && !known->Holds(part)) {
                known = nullptr;
                haveStat = false;
            }
            if (known) {
                EntryKind kind = EntryKind::Unknown;
                found = known->Match(part, name, kind);
                if (found) current.replace(nameAt, std::string::npos, name);
                mayBeLink = kind == EntryKind::Link;
                known = found && kind == EntryKind::Folder ? kept.KeptChild(*known, current) : nullptr;
                haveStat = false;
            } else {
                struct stat st {};
                if (::lstat(current.c_str(), &st) == 0) {
                    found = true;
                    mayBeLink = S_ISLNK(st.st_mode);
                    haveStat = S_ISDIR(st.st_mode);
                    currentStat = st;
                    known = keeping && haveStat ? kept.Kept(current, st.st_dev, st.st_ino) : nullptr;
                } else {
                    mayBeLink = true;  // whatever is found here is not looked at
                    const std::string folder = current.substr(0, folderLength);
                    if (!keeping || !kept.Find(folder, part, haveStat ? &currentStat : nullptr, name))
                        name = MatchByListing(folder, part);
                    found = !name.empty();
                    if (found) current.replace(nameAt, std::string::npos, name);
                    haveStat = false;
                }
            }
            if (passesLink && mayBeLink && found) *passesLink = true;
            if (!found) {
                existing = false;
                current.replace(nameAt, std::string::npos, part);
            }
        }
        existingStack.push_back(existing);
        ++depth;
    }
    return current;
}

}  // namespace

bool HasDriveLetter(std::string_view path) {
    return path.size() >= 2 && IsLetter(path[0]) && path[1] == ':';
}

namespace {

// ToHostPath; passesLink as Resolve gives it.
fs::path MapPath(std::string_view path, bool* passesLink) {
    std::error_code ec;
    if (HasDriveLetter(path)) {
        fs::path drive = DriveFolder(path[0]);
        // An unknown drive maps where such a drive would be, so that using it fails.
        if (drive.empty()) drive = MachineRoot() / "drives" / std::string(1, char(Upper(path[0]) - 'A' + 'a'));
        return Resolve(drive.native(), drive.native(), SplitComponents(path.substr(2)), passesLink);
    }
    if (!path.empty() && path[0] == '/') return Resolve("/", "/", SplitComponents(path), passesLink);
    if (!path.empty() && path[0] == '\\') {
        // Rooted without a drive: the root of the system drive.
        const fs::path drive = SystemDriveFolder();
        return Resolve(drive.native(), drive.native(), SplitComponents(path), passesLink);
    }
    const fs::path cwd = fs::current_path(ec);
    return Resolve(cwd.native(), "/", SplitComponents(path), passesLink);
}

}  // namespace

fs::path ToHostPath(std::string_view path) {
    return MapPath(path, nullptr);
}

std::string ToWindowsPath(const fs::path& host) {
    std::error_code ec;
    fs::path abs = host.is_absolute() ? host : fs::absolute(host, ec);
    abs = abs.lexically_normal();
    const DriveInfo* best = nullptr;
    size_t bestDepth = 0;
    const std::vector<DriveInfo> drives = Drives();
    for (const DriveInfo& d : drives) {
        const fs::path folder = d.hostFolder.lexically_normal();
        auto f = folder.begin();
        auto h = abs.begin();
        size_t depth = 0;
        for (; f != folder.end() && h != abs.end(); ++f, ++h, ++depth) {
            if (f->empty()) break;  // the trailing empty component of "dir/"
            if (*f != *h) break;
        }
        const bool inside = (f == folder.end() || f->empty());
        if (inside && depth > bestDepth) {
            best = &d;
            bestDepth = depth;
        }
    }
    if (!best) return host.generic_string();
    std::string out;
    out += best->letter;
    out += ":\\";
    const fs::path rel = abs.lexically_relative(best->hostFolder.lexically_normal());
    bool first = true;
    for (const fs::path& part : rel) {
        const std::string s = part.string();
        if (s.empty() || s == ".") continue;
        if (!first) out += '\\';
        out += s;
        first = false;
    }
    return out;
}

std::vector<DriveInfo> ParseDrivesConf(std::string_view text) {
    std::vector<DriveInfo> drives;
    std::istringstream in{std::string(text)};
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view letter = Trim(line.substr(0, eq));
        if (letter.size() == 2 && letter[1] == ':') letter = letter.substr(0, 1);
        if (letter.size() != 1 || !IsLetter(letter[0])) continue;
        const std::string_view rest = Trim(line.substr(eq + 1));
        const size_t space = rest.find_first_of(" \t");
        if (space == std::string_view::npos) continue;
        const std::string_view typeWord = rest.substr(0, space);
        const std::string_view folder = Trim(rest.substr(space));
        DriveType type;
        if (EqualNoCase(typeWord, "fixed"))
            type = DriveType::Fixed;
        else if (EqualNoCase(typeWord, "removable"))
            type = DriveType::Removable;
        else if (EqualNoCase(typeWord, "cdrom"))
            type = DriveType::CdRom;
        else
            continue;
        if (folder.empty()) continue;
        const char up = Upper(letter[0]);
        if (std::any_of(drives.begin(), drives.end(), [up](const DriveInfo& d) { return d.letter == up; }))
            continue;  // the first definition of a letter wins
        drives.push_back(DriveInfo{up, type, fs::path(std::string(folder))});
    }
    return drives;
}

namespace {

// The last drive table read, with what identified "drives.conf" then. Path conversions ask
// for the table once per path, so a folder listing would otherwise read and parse the file
// once per entry. A file changed within the last two seconds is read again each time, since
// a second change in the same clock tick could leave every stamp as it was.
struct DriveTableCache {
    std::mutex lock;
    bool valid = false;
    fs::path root;
    bool exists = false;
    struct timespec mtime {};
    struct timespec ctime {};
    off_t size = 0;
    ino_t inode = 0;
    std::vector<DriveInfo> drives;
};

DriveTableCache& DriveCache() {
    static DriveTableCache* cache = new DriveTableCache();  // never destroyed: used at exit
    return *cache;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::vector<DriveInfo> ReadDrives(const fs::path& root) {
    std::vector<DriveInfo> drives{DriveInfo{'C', DriveType::Fixed, root / "drives" / "c"}};
    std::ifstream in(root / "drives.conf", std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        for (DriveInfo& d : ParseDrivesConf(text.str())) {
            if (d.letter == 'C') continue;  // C: is always the machine's own drive
            if (d.hostFolder.is_relative()) d.hostFolder = root / d.hostFolder;
            drives.push_back(std::move(d));
        }
    }
    std::sort(drives.begin(), drives.end(), [](const DriveInfo& a, const DriveInfo& b) { return a.letter < b.letter; });
    return drives;
}

}  // namespace

std::vector<DriveInfo> Drives() {
    const fs::path root = MachineRoot();
    struct stat st {};
    const bool exists = ::stat((root / "drives.conf").c_str(), &st) == 0;
    DriveTableCache& cache = DriveCache();
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        if (cache.valid && cache.root == root && cache.exists == exists &&
            (!exists || (SameTime(cache.mtime, st.st_mtim) && SameTime(cache.ctime, st.st_ctim) &&
                         cache.size == st.st_size && cache.inode == st.st_ino)))
            return cache.drives;
    }
    std::vector<DriveInfo> drives = ReadDrives(root);
    const bool settled = !exists || std::time(nullptr) - st.st_mtim.tv_sec > 2;
    std::lock_guard<std::mutex> hold(cache.lock);
    cache.valid = settled;
    if (settled) {
        cache.root = root;
        cache.exists = exists;
        cache.mtime = st.st_mtim;
        cache.ctime = st.st_ctim;
        cache.size = st.st_size;
        cache.inode = st.st_ino;
        cache.drives = drives;
    }
    return drives;
}

DriveType GetDriveType(char letter) {
    const char up = Upper(letter);
    for (const DriveInfo& d : Drives())
        if (d.letter == up) return d.type;
    return DriveType::NoDrive;
}

fs::path DriveFolder(char letter) {
    const char up = Upper(letter);
    if (up == 'C') return SystemDriveFolder();
    for (const DriveInfo& d : Drives())
        if (d.letter == up) return d.hostFolder;
    return fs::path();
}

bool GetDiskFreeSpace(char letter, uint64& freeBytes, uint64& totalBytes) {
    freeBytes = totalBytes = 0;
    const fs::path folder = DriveFolder(letter);
    if (folder.empty()) return false;
    struct statvfs st {};
    if (statvfs(folder.c_str(), &st) != 0) return false;
    freeBytes = uint64(st.f_bavail) * uint64(st.f_frsize);
    totalBytes = uint64(st.f_blocks) * uint64(st.f_frsize);
    return true;
}

namespace {

// Whether path is folder or lies below it, compared component by component.
bool IsWithin(const fs::path& path, const fs::path& folder) {
    if (folder.empty()) return false;
    const fs::path p = path.lexically_normal();
    const fs::path f = folder.lexically_normal();
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) break;  // the trailing empty component of "dir/"
        if (pi == p.end() || *pi != *fi) return false;
    }
    return true;
}

// Whether the components' ".." climb above the folder they start from.
bool ClimbsAbove(const std::vector<std::string_view>& parts) {
    size_t depth = 0;
    for (const std::string_view part : parts) {
        if (part == ".") continue;
        if (part != "..") {
            ++depth;
        } else if (depth == 0) {
            return true;
        } else {
            --depth;
        }
    }
    return false;
}

}  // namespace

namespace {

// The path in its lexically normal form, without a trailing separator ("/a/b/" is "/a/b").
fs::path WithoutTrailingSeparator(const fs::path& path) {
    fs::path p = path.lexically_normal();
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p;
}

// Splits an absolute host path into its components, the first one last.
void PushComponents(const fs::path& path, std::vector<std::string>& todo) {
    std::vector<std::string> parts;
    for (const fs::path& part : path) {
        std::string s = part.string();
        if (!s.empty() && s != "/") parts.push_back(std::move(s));
    }
    todo.insert(todo.end(), std::make_move_iterator(parts.rbegin()), std::make_move_iterator(parts.rend()));
}

// FollowLinks from current, a folder the system reaches without a link on its way, with
// the components still to walk in todo (the next one last).
bool WalkLinks(fs::path current, std::vector<std::string> todo, LastLink last, fs::path& out) {
    // As many links as the system follows in one lookup before it answers ELOOP.
    constexpr int kMaxLinks = 40;
    int links = 0;
    bool missing = false;  // past a component that does not exist, nothing is a link
    std::string target;
    while (!todo.empty()) {
        std::string part = std::move(todo.back());
        todo.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            current = current.parent_path();  // the walked part holds no link: this is its real parent
            continue;
        }
        fs::path next = current / part;
        struct stat st {};
        if (!missing && ::lstat(next.c_str(), &st) != 0) missing = true;
        if (!missing && S_ISLNK(st.st_mode) && (last == LastLink::Follow || !todo.empty())) {
            if (++links > kMaxLinks) return false;
            target.assign(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
            const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
            if (n < 0 || size_t(n) >= target.size()) return false;  // unreadable, or changed while read
            target.resize(size_t(n));
            const fs::path to(target);
            if (to.is_absolute()) current = "/";
            PushComponents(to, todo);
            continue;
        }
        current = std::move(next);
    }
    out = std::move(current);
    return true;
}

// Whether the real path lies in one of the folders' drives or further folders.
bool WithinFolders(const fs::path& real, const MachineFolders& folders) {
    for (const MachineFolders::Drive& d : folders.drives)
        if (!d.real.empty() && IsWithin(real, d.real)) return true;
    for (const fs::path& inside : folders.alsoInside)
        if (IsWithin(real, inside)) return true;
    return false;
}

// Where a host path made by ToHostPath leads, as FollowLinks answers, its walk started at
// the real place of the innermost existing drive folder that holds it as spelled.
bool FollowFromDrive(const fs::path& host, const MachineFolders& folders, LastLink last, fs::path& out) {
    const MachineFolders::Drive* best = nullptr;
    size_t bestDepth = 0;
    for (const MachineFolders::Drive& d : folders.drives) {
        if (!d.existing || !IsWithin(host, d.spelled)) continue;
        const size_t depth = size_t(std::distance(d.spelled.begin(), d.spelled.end()));
        if (!best || depth > bestDepth) {
            best = &d;
            bestDepth = depth;
        }
    }
    if (!best) return FollowLinks(host, last, out);
    std::vector<std::string> todo;
    PushComponents(host.lexically_normal().lexically_relative(best->spelled), todo);
    // lexically_relative answers "." for the folder itself.
    if (todo.size() == 1 && todo.back() == ".") todo.clear();
    return WalkLinks(best->real, std::move(todo), last, out);
}

bool ClimbsAboveDrive(std::string_view path) {
    if (HasDriveLetter(path) && ClimbsAbove(SplitComponents(path.substr(2)))) return true;
    return !path.empty() && path[0] == '\\' && ClimbsAbove(SplitComponents(path));
}

}  // namespace

bool FollowLinks(const fs::path& path, LastLink last, fs::path& out) {
    out.clear();
    std::error_code ec;
    const fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ec);
    if (ec) return false;
    std::vector<std::string> todo;
    PushComponents(absolute, todo);
    return WalkLinks(fs::path("/"), std::move(todo), last, out);
}

MachineFolders ResolveMachineFolders(const std::vector<fs::path>& alsoInside) {
    MachineFolders folders;
    fs::path real;
    for (const DriveInfo& d : Drives()) {
        MachineFolders::Drive drive;
        drive.letter = d.letter;
        drive.base = d.letter == 'C' ? SystemDriveFolder() : d.hostFolder;
        drive.spelled = WithoutTrailingSeparator(drive.base);
        if (FollowLinks(drive.spelled, LastLink::Follow, real)) {
            struct stat st {};
            drive.existing = ::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            drive.real = real;
            drive.device = st.st_dev;
            drive.inode = st.st_ino;
        }
        folders.drives.push_back(std::move(drive));
    }
    for (const fs::path& inside : alsoInside)
        if (!inside.empty() && FollowLinks(inside, LastLink::Follow, real)) folders.alsoInside.push_back(real);
    if (FollowLinks(MachineRoot() / "drives", LastLink::Follow, real)) folders.unknownDrives = real;
    return folders;
}

bool IsPathOnMachine(std::string_view path, const MachineFolders& folders, LastLink last) {
    // On a drive by its spelling: only ".." could leave it.
    if (ClimbsAboveDrive(path)) return false;
    bool passesLink = false;
    fs::path host;
    const bool rooted = !path.empty() && path[0] == '\\';
    const char letter = HasDriveLetter(path) ? Upper(path[0]) : rooted ? 'C' : 0;
    const auto drive = std::find_if(folders.drives.begin(), folders.drives.end(),
                                    [letter](const MachineFolders::Drive& d) { return d.letter == letter; });
    if (letter && drive != folders.drives.end() && drive->existing) {
        // Walked from the drive's folder as resolved for these checks, so that the folders
        // already kept answer without a look at the file system. No link on the way: the
        // path lies where it is spelled, inside the drive's folder.
        const FolderId id{dev_t(drive->device), ino_t(drive->inode)};
        const std::string& base = drive->base.native();
        std::string walked = Resolve(base, base, SplitComponents(rooted ? path : path.substr(2)), &passesLink, &id);
        if (!passesLink) return true;
        host = std::move(walked);
    } else {
        host = MapPath(path, &passesLink);
        if (!passesLink && (HasDriveLetter(path) || rooted)) {
            // No link on the way below a drive's folder that was there: the path lies where it
            // is spelled, inside that folder.
            for (const MachineFolders::Drive& d : folders.drives)
                if (d.existing && IsWithin(host, d.spelled)) return true;
        }
    }
    // Where the path leads once the links on its way are followed.
    fs::path real;
    if (!FollowFromDrive(host, folders, last, real)) return false;
    if (WithinFolders(real, folders)) return true;
    // A drive letter that names no drive maps to where such a drive would be.
    if (HasDriveLetter(path) && DriveFolder(path[0]).empty())
        return !folders.unknownDrives.empty() && IsWithin(real, folders.unknownDrives);
    return false;
}

bool IsPathOnMachine(std::string_view path, const std::vector<fs::path>& alsoInside, LastLink last) {
    if (ClimbsAboveDrive(path)) return false;
    return IsPathOnMachine(path, ResolveMachineFolders(alsoInside), last);
}

bool LinkStaysOnMachineAt(std::string_view linkPath, std::string_view newPath) {
    const fs::path link = ToHostPath(linkPath);
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(link, ec))) return true;
    const fs::path target = fs::read_symlink(link, ec);
    if (ec) return false;
    // The folder the link would lie in, as the system reaches it; the target from there.
    fs::path folder;
    if (!FollowLinks(ToHostPath(newPath).parent_path(), LastLink::Follow, folder)) return false;
    fs::path real;
    if (!FollowLinks(target.is_absolute() ? target : folder / target, LastLink::Follow, real)) return false;
    return WithinFolders(real, ResolveMachineFolders());
}

char DriveFolderWithin(std::string_view path, bool* itself) {
    if (itself) *itself = false;
    fs::path real;
    if (!FollowLinks(ToHostPath(path), LastLink::Itself, real)) return 0;
    for (const MachineFolders::Drive& d : ResolveMachineFolders().drives) {
        if (!IsWithin(d.real, real) && !IsWithin(d.spelled, real)) continue;
        if (itself) *itself = d.real == WithoutTrailingSeparator(real) || d.spelled == WithoutTrailingSeparator(real);
        return d.letter;
    }
    return 0;
}

KeptListingStats KeptListings() {
    FolderNames& kept = KeptFolderNames();
    std::lock_guard<std::mutex> hold(kept.Lock());
    return kept.Stats();
}

void SetWholeListingLimit(size_t entries) {
    FolderNames& kept = KeptFolderNames();
    std::lock_guard<std::mutex> hold(kept.Lock());
    kept.SetWholeLimit(entries);
}

namespace uncached {

namespace {

// Walks looked at without the kept listings while it lives.
struct WithoutKept {
    WithoutKept() : was(lookWithoutKept) { lookWithoutKept = true; }
    ~WithoutKept() { lookWithoutKept = was; }
    bool was;
};

}  // namespace

fs::path ToHostPath(std::string_view path) {
    const WithoutKept without;
    return platform::ToHostPath(path);
}

bool IsPathOnMachine(std::string_view path, const MachineFolders& folders, LastLink last) {
    const WithoutKept without;
    return platform::IsPathOnMachine(path, folders, last);
}

}  // namespace uncached

std::string SpecialFolderPath(SpecialFolder f) {
    switch (f) {
        case SpecialFolder::Windows: return "C:\\Windows";
        case SpecialFolder::System32: return "C:\\Windows\\System32";
        case SpecialFolder::Fonts: return "C:\\Windows\\Fonts";
        case SpecialFolder::ProgramFiles: return "C:\\Program Files";
        case SpecialFolder::Desktop: return "C:\\Documents and Settings\\All Users\\Desktop";
        case SpecialFolder::StartMenuPrograms: return "C:\\Documents and Settings\\All Users\\Start Menu\\Programs";
    }
    return "C:\\";
}

}  // namespace platform
