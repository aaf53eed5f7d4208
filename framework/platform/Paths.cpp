#include "platform/Paths.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <unordered_map>
#include <sstream>
#include <system_error>

#include <dirent.h>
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

// Splits at "\" and "/", dropping empty components.
std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (i > start) parts.emplace_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The names of folders, kept for matching names ignoring case. A folder is listed once and
// then kept current by inotify, which queues each change to its entries before the call that
// made it returns: a lookup reads the queued changes first, so it sees every entry made or
// removed until then, by this process or another, without listing the folder again. Many
// files added to one folder (an install's copies) would otherwise each list it anew.
class FolderNames {
public:
    // The smallest entry of the folder equal to name ignoring case; empty when there is
    // none. False when the folder cannot be kept (no inotify, no watch left): then the
    // caller lists it itself.
    bool Find(const fs::path& folder, const std::string& name, std::string& found) {
        std::lock_guard<std::mutex> hold(lock_);
        if (fd_ < 0 && !Open()) return false;
        ReadChanges();
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            found.clear();
            return true;
        }
        Listing* listing = nullptr;
        const auto known = byPath_.find(folder.native());
        if (known != byPath_.end()) {
            const auto it = byWatch_.find(known->second);
            if (it != byWatch_.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino)
                listing = &it->second;
        }
        if (!listing && !(listing = Watch(folder, st))) return false;
        const auto match = listing->names.find(UpperName(name));
        found = match == listing->names.end() ? std::string() : *match->second.begin();
        return true;
    }

private:
    struct Listing {
        dev_t dev = 0;
        ino_t ino = 0;
        std::unordered_map<std::string, std::set<std::string>> names;  // by upper-case name
    };
    // Folders kept at once; past that all are dropped and listed again when asked for.
    static constexpr size_t kMaxFolders = 128;

    static std::string UpperName(const std::string& name) {
        std::string up(name);
        for (char& c : up) c = Upper(c);
        return up;
    }

    bool Open() {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        return fd_ >= 0;
    }

    void DropAll() {
        for (const auto& [wd, listing] : byWatch_) ::inotify_rm_watch(fd_, wd);
        byWatch_.clear();
        byPath_.clear();
        ReadChanges();  // the removals' own notices
        byWatch_.clear();
        byPath_.clear();
    }

    Listing* Watch(const fs::path& folder, const struct stat& st) {
        if (byWatch_.size() >= kMaxFolders) DropAll();
        const int wd = ::inotify_add_watch(
            fd_, folder.c_str(),
            IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        if (wd < 0) return nullptr;
        // Listed after the watch is set: what changes meanwhile comes as a notice too.
        Listing& listing = byWatch_[wd];
        listing = Listing();
        listing.dev = st.st_dev;
        listing.ino = st.st_ino;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            Forget(wd);
            return nullptr;
        }
        while (const struct dirent* e = ::readdir(dir)) {
            const std::string entry = e->d_name;
            if (entry != "." && entry != "..") listing.names[UpperName(entry)].insert(entry);
        }
        ::closedir(dir);
        byPath_[folder.native()] = wd;
        return &listing;
    }

    void Forget(int wd) {
        byWatch_.erase(wd);
        for (auto it = byPath_.begin(); it != byPath_.end();) it = it->second == wd ? byPath_.erase(it) : std::next(it);
    }

    void ReadChanges() {
        alignas(struct inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return;  // nothing queued (EAGAIN), or the queue is unreadable
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
                at += ssize_t(sizeof(struct inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    // Changes were lost: every listing is read again when next asked for.
                    for (const auto& [wd, listing] : byWatch_) ::inotify_rm_watch(fd_, wd);
                    byWatch_.clear();
                    byPath_.clear();
                    continue;
                }
                const auto it = byWatch_.find(e->wd);
                if (it == byWatch_.end()) continue;
                if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                    if (!(e->mask & IN_IGNORED)) ::inotify_rm_watch(fd_, e->wd);
                    Forget(e->wd);
                    continue;
                }
                if (e->len == 0) continue;
                const std::string entry(e->name);  // NUL-padded
                auto& names = it->second.names;
                if (e->mask & (IN_CREATE | IN_MOVED_TO)) {
                    names[UpperName(entry)].insert(entry);
                } else if (e->mask & (IN_DELETE | IN_MOVED_FROM)) {
                    const auto match = names.find(UpperName(entry));
                    if (match != names.end() && match->second.erase(entry) && match->second.empty()) names.erase(match);
                }
            }
        }
    }

    std::mutex lock_;
    int fd_ = -1;
    std::unordered_map<int, Listing> byWatch_;
    std::unordered_map<std::string, int> byPath_;
};

FolderNames& KeptFolderNames() {
    static FolderNames* names = new FolderNames();  // never destroyed: used at exit
    return *names;
}

// The name in folder that matches name: the name itself when it exists, else the smallest
// entry equal to it ignoring case, else empty.
// mayBeLink, when given, is set when the entry found may be a link: it is one, or it was
// matched ignoring case (and not looked at).
std::string MatchEntry(const fs::path& folder, const std::string& name, bool* mayBeLink = nullptr) {
    std::error_code ec;
    struct stat st {};
    if (::lstat((folder / name).c_str(), &st) == 0) {
        if (mayBeLink && S_ISLNK(st.st_mode)) *mayBeLink = true;
        return name;
    }
    if (mayBeLink) *mayBeLink = true;  // whatever is found below was not looked at
    std::string best;
    if (KeptFolderNames().Find(folder, name, best)) return best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (EqualNoCase(entry, name) && (best.empty() || entry < best)) best = entry;
    }
    return best;
}

// Appends the components to base, resolving "." and ".." lexically (never above floor,
// which base starts at or below) and matching each component ignoring case while the
// folders exist.
// passesLink, when given, is set when the path may pass a link: an existing component is a
// link or was matched ignoring case. Past a missing component nothing exists.
fs::path Resolve(fs::path base, const fs::path& floor, const std::vector<std::string>& parts,
                 bool* passesLink = nullptr) {
    // The matched prefix ends once a component is missing: nothing below it can exist.
    bool existing = true;
    std::vector<bool> existingStack;  // whether each appended component existed
    size_t depth = 0;                 // components appended above the base
    fs::path current = std::move(base);
    const size_t floorDepth = std::distance(floor.begin(), floor.end());
    for (const std::string& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            if (depth > 0) {
                current = current.parent_path();
                existingStack.pop_back();
                existing = existingStack.empty() ? true : existingStack.back();
                --depth;
            } else if (size_t(std::distance(current.begin(), current.end())) > floorDepth) {
                current = current.parent_path();
            }
            continue;
        }
        std::string name = part;
        if (existing) {
            bool mayBeLink = false;
            std::string match = MatchEntry(current, part, &mayBeLink);
            if (passesLink && mayBeLink && !match.empty()) *passesLink = true;
            if (match.empty())
                existing = false;
            else
                name = std::move(match);
        }
        current /= name;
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
        return Resolve(drive, drive, SplitComponents(path.substr(2)), passesLink);
    }
    if (!path.empty() && path[0] == '/')
        return Resolve(fs::path("/"), fs::path("/"), SplitComponents(path), passesLink);
    if (!path.empty() && path[0] == '\\') {
        // Rooted without a drive: the root of the system drive.
        const fs::path drive = SystemDriveFolder();
        return Resolve(drive, drive, SplitComponents(path), passesLink);
    }
    const fs::path cwd = fs::current_path(ec);
    return Resolve(cwd, fs::path("/"), SplitComponents(path), passesLink);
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
bool ClimbsAbove(const std::vector<std::string>& parts) {
    size_t depth = 0;
    for (const std::string& part : parts) {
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
        drive.spelled = WithoutTrailingSeparator(d.letter == 'C' ? SystemDriveFolder() : d.hostFolder);
        if (FollowLinks(drive.spelled, LastLink::Follow, real)) {
            struct stat st {};
            drive.existing = ::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            drive.real = real;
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
    const fs::path host = MapPath(path, &passesLink);
    if (!passesLink && (HasDriveLetter(path) || path[0] == '\\')) {
        // No link on the way below a drive's folder that was there: the path lies where it
        // is spelled, inside that folder.
        for (const MachineFolders::Drive& d : folders.drives)
            if (d.existing && IsWithin(host, d.spelled)) return true;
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
    const MachineFolders folders = ResolveMachineFolders();
    const std::vector<DriveInfo> drives = Drives();
    for (size_t i = 0; i < folders.drives.size() && i < drives.size(); ++i) {
        const MachineFolders::Drive& d = folders.drives[i];
        if (!IsWithin(d.real, real) && !IsWithin(d.spelled, real)) continue;
        if (itself) *itself = d.real == WithoutTrailingSeparator(real) || d.spelled == WithoutTrailingSeparator(real);
        return drives[i].letter;
    }
    return 0;
}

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
