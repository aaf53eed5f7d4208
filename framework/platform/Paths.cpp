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

#include "platform/CaseMatch.h"
#include "platform/KeptListings.h"
#include "platform/MachineRoot.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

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

// The entry of folder that name stands for (PrefersCaseMatch), reading the folder through;
// empty when there is none.
std::string MatchByListing(const std::string& folder, std::string_view name) {
    CaseMatch match(name);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::string();
    kept::CountScan();
    while (const struct dirent* e = ::readdir(dir)) {
        const std::string_view entry = e->d_name;
        if (entry != "." && entry != "..") match.Offer(entry);
    }
    ::closedir(dir);
    return match.Chosen();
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
// folders exist: the entry the name stands for (PrefersCaseMatch: the name itself when it
// exists, else the smallest entry equal to it ignoring case).
// passesLink, when given, is set when the path may pass a link: an existing component is a
// link, or was matched ignoring case without being looked at. Past a missing component
// nothing exists.
// base, when baseId is given, is known to be the folder it identifies (a drive's folder
// resolved for a run of checks): then components below kept folders are answered from
// their listings, without looking at the file system.
std::string Resolve(const std::string& base, const std::string& floor, const std::vector<std::string_view>& parts,
                    bool* passesLink = nullptr, const FolderId* baseId = nullptr) {
    kept::KeptFolders& table = kept::KeptFolderNames();
    std::lock_guard<std::mutex> hold(table.Lock());
    const bool keeping = !lookWithoutKept && table.Refresh();
    // The listing of current when current is known to be that folder.
    kept::Listing* known = keeping && baseId ? table.Kept(base, baseId->dev, baseId->ino) : nullptr;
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
                kept::EntryKind kind = kept::EntryKind::Unknown;
                found = known->Match(part, name, kind);
                if (found) current.replace(nameAt, std::string::npos, name);
                mayBeLink = kind == kept::EntryKind::Link;
                known = found && kind == kept::EntryKind::Folder ? table.KeptChild(*known, current) : nullptr;
                haveStat = false;
            } else {
                struct stat st {};
                if (::lstat(current.c_str(), &st) == 0) {
                    found = true;
                    mayBeLink = S_ISLNK(st.st_mode);
                    haveStat = S_ISDIR(st.st_mode);
                    currentStat = st;
                    known = keeping && haveStat ? table.Kept(current, st.st_dev, st.st_ino) : nullptr;
                } else {
                    mayBeLink = true;  // whatever is found here is not looked at
                    const std::string folder = current.substr(0, folderLength);
                    if (!keeping || !table.Find(folder, part, haveStat ? &currentStat : nullptr, name))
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
        if (drive.empty()) drive = MachineRoot() / "drives" / std::string(1, LowerCase(path[0]));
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
        const char up = FoldCase(letter[0]);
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
    const char up = FoldCase(letter);
    for (const DriveInfo& d : Drives())
        if (d.letter == up) return d.type;
    return DriveType::NoDrive;
}

fs::path DriveFolder(char letter) {
    const char up = FoldCase(letter);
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

// Whether the drive's folder is still the one resolved for a run of checks: its spelling
// leads to the same device and inode, and is no link where it was none. A folder above it
// renamed or replaced, or the folder itself replaced by a link, fails this.
bool DriveUnchanged(const MachineFolders::Drive& d) {
    struct stat st {};
    if (::lstat(d.spelled.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode) && (!d.spelledLink || ::stat(d.spelled.c_str(), &st) != 0)) return false;
    return S_ISDIR(st.st_mode) && st.st_dev == dev_t(d.device) && st.st_ino == ino_t(d.inode);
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
    // The walk starts at the drive's real place as resolved: only while the spelling still
    // leads there does the path lie below it.
    if (!DriveUnchanged(*best)) return false;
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
            struct stat own {};
            drive.spelledLink = ::lstat(drive.spelled.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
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
    const char letter = HasDriveLetter(path) ? FoldCase(path[0]) : rooted ? 'C' : 0;
    const auto drive = std::find_if(folders.drives.begin(), folders.drives.end(),
                                    [letter](const MachineFolders::Drive& d) { return d.letter == letter; });
    if (letter && drive != folders.drives.end() && drive->existing) {
        // The drive's folder renamed, moved or replaced by a link since it was resolved: the
        // path no longer lies where the run found the drive.
        if (!DriveUnchanged(*drive)) return false;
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
                if (d.existing && IsWithin(host, d.spelled)) return DriveUnchanged(d);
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
    kept::KeptFolders& table = kept::KeptFolderNames();
    std::lock_guard<std::mutex> hold(table.Lock());
    return table.Stats();
}

void SetWholeListingLimit(size_t entries) {
    kept::KeptFolders& table = kept::KeptFolderNames();
    std::lock_guard<std::mutex> hold(table.Lock());
    table.SetWholeLimit(entries);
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
