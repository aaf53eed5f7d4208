// The folder listings that path walks keep, kept current by inotify (see KeptFolders).
// Used by the path walks of Paths.cpp; its own unit test drives it directly.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Types.h"

namespace platform {

// What the folder listings kept for path walks hold now, and what they have cost since the
// start: folders read whole into a listing, and folders read through for one name (a
// folder too large to keep, or one that cannot be kept).
struct KeptListingStats {
    size_t folders = 0;
    size_t entries = 0;
    size_t bytes = 0;  // the listings' own memory
    uint64 listings = 0;
    uint64 scans = 0;
};

}  // namespace platform

namespace platform::kept {

// 32-bit FNV-1a of the name in upper case.
uint32_t HashUpper(std::string_view name);

// "folder/name", or "/name" at the root.
std::string Join(const std::string& folder, std::string_view name);

// What an entry of a kept folder is, as far as it is known. Unverified: whether it is there
// is not known either (a notice named it); Gone: looked at and found missing. Looked: no
// entry but a mark, in a folder kept in part, that its entries of that name ignoring case
// are all held.
enum class EntryKind : unsigned char { Unknown, Folder, Link, Other, Unverified, Gone, Looked };

EntryKind KindOf(mode_t mode);
EntryKind KindOfDirent(unsigned char direntType);

// Counts a folder read through for one name outside the kept listings.
void CountScan();

// One kept folder: its entries' names end to end, each entry (a hash and where its name
// starts) in a table sorted by hash, and the entries added since the last sort apart (so
// that the first change to a listing does not grow its table). A name's length is where
// the next entry's name starts. About 8 bytes an entry besides its name.
//
// A folder too large to keep whole is kept in part: only the names looked for in it, each
// with every entry equal to it ignoring case (a Looked mark says the name was looked for),
// and beside them the hash of every entry the folder held when listed or any notice named
// since (4 bytes an entry). A name whose hash is not there is in no case in the folder.
class Listing {
public:
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    int wd = -1;
    uint64_t generation = 0;  // larger for later listings
    uint64_t lastUse = 0;     // larger for listings used later
    size_t accounted = 0;     // the bytes last counted in the total
    bool lost = false;        // an entry could not be held: the listing is to be dropped
    bool whole = true;        // every entry held; else only those of the names looked for

    // The listing's own memory.
    size_t Bytes() const;
    // The memory of its names and entries (not of the hashes of a folder kept in part).
    size_t NamesBytes() const;
    size_t Entries() const { return entries_.size() + added_.size(); }
    size_t Live() const { return entries_.size() - gone_; }

    // Adds an entry; false when the name cannot be held (longer than NAME_MAX, or the
    // names grown past what an entry can point into). sortLater: the caller adds many and
    // calls Sort last.
    bool Add(std::string_view name, EntryKind kind, bool sortLater = false);
    // Sorts the entries added since the last sort in with the rest, dropping those found
    // missing. Done by Add as the added ones grow; a caller adding many at once calls it last.
    void Sort();

    // Whether the entries equal to name ignoring case are all held: always in a whole
    // listing; in a partial one once they were looked for.
    bool Holds(std::string_view name) const;
    // Whether the folder may have an entry equal to name ignoring case: false only when a
    // folder kept in part has its hashes and none is the name's.
    bool MayHold(std::string_view name) const;

    // A notice named the entry: it is looked at again when next asked for. A partial
    // listing notes only names it holds (any other is looked for when asked for), and the
    // name's hash.
    void Changed(std::string_view name);

    // The entry named name, else the smallest one equal to it ignoring case, with what it
    // is; false when there is none, or when the listing does not hold the name (Holds).
    // Entries not known to be there, or not known as what, are looked at now.
    bool Match(std::string_view name, std::string& found, EntryKind& kind);

    // Turns a whole listing into one kept in part without reading the folder: the hashes are
    // those of every entry held and not found missing, which every entry there now is
    // among. hashBytesLimit: past it, no hashes are kept.
    void MakePartial(size_t hashBytesLimit);
    // Makes the listing one kept in part with these hashes (sorted, of every entry of the
    // folder); with complete false, with none (every name not held is looked for).
    void SetHashes(std::vector<uint32_t> hashes, bool complete = true);
    bool Hashed() const { return hashed_; }
    size_t Hashes() const { return hashes_.size(); }

private:
    struct Entry {
        uint32_t hash = 0;
        uint32_t word = 0;  // where the name starts (low 24 bits) and the kind (high 8)
    };
    static constexpr uint32_t kAtMask = 0xFFFFFFu;

    static EntryKind KindAt(const Entry& e) { return EntryKind(e.word >> 24); }
    static void SetKind(Entry& e, EntryKind kind) { e.word = (e.word & kAtMask) | (uint32_t(kind) << 24); }
    // Entries are counted through the sorted ones, then the added ones.
    Entry& EntryAt(size_t index);
    const Entry& EntryAt(size_t index) const;
    std::string_view NameOf(size_t index) const;
    // Calls f(index) for each entry whose hash is hash, until it answers false.
    template <typename F>
    void ForHash(uint32_t hash, F&& f) const;
    const Entry* FindExact(std::string_view name, uint32_t hash) const;
    void Verify(size_t index);
    bool HashKnown(uint32_t hash) const;
    void AddHash(uint32_t hash);

    // The entries sorted by hash, and those added since, each with their names end to end.
    std::string names_;
    std::vector<Entry> entries_;
    std::string addedNames_;
    std::vector<Entry> added_;
    size_t gone_ = 0;  // entries looked at again and found missing
    // A folder kept in part: the hashes of its entries, hashes_[0, hashesSorted_) sorted.
    bool hashed_ = false;
    std::vector<uint32_t> hashes_;
    size_t hashesSorted_ = 0;
    size_t hashesListed_ = 0;  // how many the folder's listing gave
};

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
// just looked up or was given). A mount or unmount anywhere sends no notice to the folders
// it covers: a change of the process's mount table drops every kept listing.
//
// What is kept is bounded: a folder of more than the whole-listing limit is kept in part
// (Listing), and past kMaxFolders folders or kMaxBytes the folder used least recently is
// dropped.
class KeptFolders {
public:
    static constexpr size_t kMaxFolders = 512;
    // What the listings may hold together: 130 folders of 8,000 short names fit.
    static constexpr size_t kMaxBytes = size_t(16) << 20;
    // The most entries a folder kept whole has when listed.
    static constexpr size_t kMaxListedEntries = 32768;
    // A whole listing's names and entries, and a partial one's held names, at most.
    static constexpr size_t kMaxListingBytes = size_t(3) << 19;
    // A folder kept in part keeps its hashes up to this (2,097,152 entries); a larger one is
    // read through for each new name looked for in it.
    static constexpr size_t kMaxHashBytes = size_t(8) << 20;

    KeptFolders() = default;
    ~KeptFolders();
    KeptFolders(const KeptFolders&) = delete;
    KeptFolders& operator=(const KeptFolders&) = delete;

    std::mutex& Lock() { return lock_; }

    // Reads the changes queued since the last walk. False when folders cannot be kept (no
    // inotify). Called with Lock held, as are the calls below.
    bool Refresh();

    // The kept listing of the folder at path, when it is the folder identified by dev/ino.
    Listing* Kept(const std::string& path, dev_t dev, ino_t ino);

    // The kept listing of the folder that parent's entry at path names, when it was listed
    // after parent was: every change to that entry since is known.
    Listing* KeptChild(const Listing& parent, const std::string& path);

    // The smallest entry of the folder equal to name ignoring case; empty when there is
    // none. st, when given, is what the caller found at folder just now. False when the
    // folder is not kept (no inotify, no watch left): then the caller looks for the name
    // itself.
    bool Find(const std::string& folder, std::string_view name, const struct stat* st, std::string& found);

    void SetWholeLimit(size_t entries);
    KeptListingStats Stats() const;

private:
    Listing* Used(Listing* listing);
    Listing* AtPath(const std::string& path);
    bool Open();
    void Account(Listing& listing);
    void Forget(int wd);
    void DropAll();
    void Evict(int keep);
    Listing* Watch(const std::string& folder, const struct stat& st);
    bool LookFor(Listing& listing, std::string_view name, std::string& found);
    void DropFrom(const std::string& path);
    void ReadChanges();
    void DrainMounts();

    std::mutex lock_;
    int fd_ = -1;
    int mounts_ = -1;                        // /proc/self/mountinfo, polled for a change of the mount table
    int ready_ = -1;                         // an epoll of the two: which has something to tell
    size_t wholeLimit_ = kMaxListedEntries;  // lowered by tests
    uint64_t generations_ = 0;
    uint64_t uses_ = 0;
    size_t totalBytes_ = 0;
    std::unordered_map<int, Listing> byWatch_;
    std::map<std::string, int> byPath_;  // ordered: the folders below one follow it
};

// The one table the path walks use; never destroyed (used at exit).
KeptFolders& KeptFolderNames();

}  // namespace platform::kept
