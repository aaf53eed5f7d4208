// The VFS the registry's store is opened through.
//
// The store's connections use a VFS of their own over the unix one. While it opens a file
// (the store, its -wal, -journal and temporary files, and the -shm when the shared memory is
// first mapped), the unix VFS's open() runs CheckedOpen: the file is opened once, never
// waiting for a FIFO's other end and never through a link, and its descriptor is used only
// when it is a regular file of one name. A file swapped in after the names were looked at is
// judged as it is opened, so SQLite never reads, writes or waits on anything but a regular
// file that is the store's alone.
#include "platform/RegistryVfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry_detail {

namespace {

// What a file that is no regular file is, for a message.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "no regular file";
}

// A regular file with more than one name: a hard link may lead to a file anywhere on the
// same file system, which writes through it would change.
std::string HardLinkProblem(const std::string& file, nlink_t names) {
    return file + " has " + std::to_string(names) + " names (a hard link), which the registry never writes through";
}

}  // namespace

std::string FileProblem(const std::string& file) {
    struct stat st {};
    if (lstat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::string();
        return file + ": " + std::strerror(errno);
    }
    if (S_ISREG(st.st_mode)) return st.st_nlink > 1 ? HardLinkProblem(file, st.st_nlink) : std::string();
    if (S_ISLNK(st.st_mode)) {
        std::string why = file + " is a symbolic link, which the registry never follows";
        struct stat target {};
        if (stat(file.c_str(), &target) != 0) why += std::string(" (") + std::strerror(errno) + ")";
        return why;
    }
    std::string why = file + " is " + KindOf(st.st_mode) + ", not a regular file";
    if (S_ISDIR(st.st_mode)) why += std::string(" (") + std::strerror(EISDIR) + ")";
    return why;
}

namespace {

// Set on a thread while the store's VFS opens a file.
thread_local bool t_checkedOpens = false;
// Why CheckedOpen last refused a file on this thread; "" when it did not.
thread_local std::string t_refusal;

using OpenFunction = int (*)(const char*, int, int);
// The unix VFS's own open().
OpenFunction g_systemOpen = nullptr;

class CheckedOpens {
public:
    CheckedOpens() : was_(t_checkedOpens) { t_checkedOpens = true; }
    ~CheckedOpens() { t_checkedOpens = was_; }
    CheckedOpens(const CheckedOpens&) = delete;
    CheckedOpens& operator=(const CheckedOpens&) = delete;

private:
    bool was_;
};

int CheckedOpen(const char* path, int flags, int mode) {
    // SQLite fills the standard descriptors it finds closed with /dev/null, which is the
    // one file it opens that is no regular file.
    if (!t_checkedOpens || std::strcmp(path, "/dev/null") == 0) return g_systemOpen(path, flags, mode);
    const int fd = g_systemOpen(path, flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP) {
            t_refusal = FileProblem(path);
            if (t_refusal.empty())
                t_refusal = std::string(path) + " is a symbolic link, which the registry never follows";
        }
        errno = error;
        return fd;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        t_refusal = std::string(path) + " is " + KindOf(st.st_mode) + ", not a regular file";
        if (S_ISDIR(st.st_mode)) t_refusal += std::string(" (") + std::strerror(EISDIR) + ")";
        ::close(fd);
        errno = error;
        return -1;
    }
    if (st.st_nlink > 1) {
        t_refusal = HardLinkProblem(path, st.st_nlink);
        ::close(fd);
        errno = EMLINK;
        return -1;
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The io methods of a unix file with xShmMap opening the shared memory file through
// CheckedOpen. The copy comes first, so a file's methods pointer leads back to this.
struct CheckedMethods {
    sqlite3_io_methods copy;
    const sqlite3_io_methods* original;
};

int CheckedShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    const auto* methods = reinterpret_cast<const CheckedMethods*>(file->pMethods);
    CheckedOpens checked;
    return methods->original->xShmMap(file, region, size, extend, out);
}

// The checked copies of the unix VFS's io methods, made once for each kind of file (the unix
// VFS has a handful) and kept for the life of the process.
struct CheckedTables {
    std::mutex lock;
    CheckedMethods made[kMaxCheckedMethodTables];
    size_t count = 0;
};

CheckedTables& Tables() {
    static CheckedTables* tables = new CheckedTables;  // never destroyed: files may outlive statics
    return *tables;
}

// The checked form of a unix file's methods; null when a new kind would need a place and
// none is left (the file's shared memory could not be checked).
const sqlite3_io_methods* CheckedMethodsOf(const sqlite3_io_methods* original) {
    if (!original || original->iVersion < 2 || !original->xShmMap) return original;
    CheckedTables& tables = Tables();
    std::lock_guard<std::mutex> hold(tables.lock);
    for (size_t i = 0; i < tables.count; ++i)
        if (tables.made[i].original == original || &tables.made[i].copy == original) return &tables.made[i].copy;
    if (tables.count == std::size(tables.made)) return nullptr;
    tables.made[tables.count] = CheckedMethods{*original, original};
    tables.made[tables.count].copy.xShmMap = &CheckedShmMap;
    return &tables.made[tables.count++].copy;
}

sqlite3_vfs* g_unixVfs = nullptr;
sqlite3_vfs g_storeVfs;

int StoreVfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    int rc;
    {
        CheckedOpens checked;
        rc = g_unixVfs->xOpen(g_unixVfs, name, file, flags, outFlags);
    }
    if (!file->pMethods) return rc;
    if (const sqlite3_io_methods* checked = CheckedMethodsOf(file->pMethods)) {
        file->pMethods = checked;
        return rc;
    }
    // A file whose shared memory would be opened unchecked is not used at all.
    file->pMethods->xClose(file);
    file->pMethods = nullptr;
    t_refusal = std::string(name ? name : "A temporary file") +
                " cannot be opened: the registry checks the files of at most " +
                std::to_string(kMaxCheckedMethodTables) + " kinds";
    return SQLITE_CANTOPEN;
}

// An io methods table of no file, for FillCheckedMethodTable.
int NoShmMap(sqlite3_file*, int, int, int, void volatile**) {
    return SQLITE_IOERR;
}

}  // namespace

bool RegisterStoreVfs() {
    static const bool registered = [] {
        g_unixVfs = sqlite3_vfs_find("unix");
        if (!g_unixVfs || g_unixVfs->iVersion < 3 || !g_unixVfs->xGetSystemCall || !g_unixVfs->xSetSystemCall)
            return false;
        // The open() hook goes into the unix VFS itself, which every SQLite connection of the
        // process shares (the store's VFS is a copy of it with its own xOpen, and the unix
        // VFS's files call open() through its table of system calls). CheckedOpen therefore
        // runs for every file any connection opens, and passes it to the system's open()
        // unchanged unless the store's VFS is opening it on that thread (t_checkedOpens).
        g_systemOpen = reinterpret_cast<OpenFunction>(g_unixVfs->xGetSystemCall(g_unixVfs, "open"));
        if (!g_systemOpen || g_unixVfs->xSetSystemCall(
                                 g_unixVfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&CheckedOpen)) != SQLITE_OK)
            return false;
        g_storeVfs = *g_unixVfs;
        g_storeVfs.pNext = nullptr;
        g_storeVfs.zName = kStoreVfsName;
        g_storeVfs.xOpen = &StoreVfsOpen;
        return sqlite3_vfs_register(&g_storeVfs, 0) == SQLITE_OK;
    }();
    return registered;
}

std::string& OpenRefusal() {
    return t_refusal;
}

size_t CheckedMethodTables() {
    CheckedTables& tables = Tables();
    std::lock_guard<std::mutex> hold(tables.lock);
    return tables.count;
}

bool FillCheckedMethodTable() {
    // Each filler is a table of its own for the life of the process, as the unix VFS's are.
    auto* filler = new sqlite3_io_methods{};
    filler->iVersion = 2;
    filler->xShmMap = &NoShmMap;
    if (CheckedMethodsOf(filler)) return true;
    delete filler;
    return false;
}

}  // namespace platform::registry_detail
