#include "platform/Files.h"

#include "platform/DriveAccess.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Creates a new hidden file beside target ("." + name + a unique suffix); -1 on failure.
int CreateBeside(const fs::path& target, mode_t mode, std::string& path) {
    static std::atomic<unsigned> counter{0};
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                          std::to_string(counter.fetch_add(1)) + ".tmp"))
                   .string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void SyncFolder(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool ReplaceFileContents(const fs::path& file, const void* data, size_t size) {
    if (file.empty() || (size > 0 && data == nullptr)) return false;
    fs::path target = file;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        target = fs::weakly_canonical(file, ec);
        if (ec) return false;
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && !S_ISREG(old.st_mode)) return false;

    std::string temp;
    // A new file gets the usual mode less the umask; an existing one keeps its own.
    const int fd = CreateBeside(target, exists ? 0600 : 0666, temp);
    if (fd < 0) return false;
    bool ok = true;
    if (exists) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only a privileged process may give the file away; the mode still holds.
        }
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, data, size) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(target);
    return true;
}

namespace {

// How an entry of a tree being flushed is opened: never waiting for a writer (a FIFO raced
// in), never through a link.
constexpr int kFlushOpen = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Flushes what fd has open; with wholeTree and a folder, every regular file and folder below
// it, each opened from its folder's descriptor. Anything else is passed over.
bool FlushOpened(int fd, bool wholeTree) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return true;
    bool ok = ::fsync(fd) == 0;
    if (!S_ISDIR(st.st_mode) || !wholeTree) return ok;
    const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return false;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listed), &::closedir);
    if (!dir) {
        ::close(listed);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            ok = ok && errno == 0;
            break;
        }
        const char* name = entry->d_name;
        if (std::string_view(name) == "." || std::string_view(name) == "..") continue;
        struct stat child {};
        if (::fstatat(fd, name, &child, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) ok = false;
            continue;
        }
        if (!S_ISREG(child.st_mode) && !S_ISDIR(child.st_mode)) continue;
        const int opened = ::openat(fd, name, kFlushOpen);
        if (opened < 0) {
            // Gone, or swapped for a link, since it was looked at: nothing of the tree's.
            if (errno != ENOENT && errno != ELOOP) ok = false;
            continue;
        }
        ok = FlushOpened(opened, true) && ok;
        ::close(opened);
    }
    return ok;
}

bool FlushFrom(int fd, bool wholeTree) {
    if (fd < 0) return false;
    const bool ok = FlushOpened(fd, wholeTree);
    ::close(fd);
    return ok;
}

}  // namespace

bool FlushToDisk(const fs::path& path, bool wholeTree) {
    return FlushFrom(::open(path.c_str(), kFlushOpen), wholeTree);
}

bool FlushToDisk(const DriveAccess& drives, const fs::path& path, bool wholeTree) {
    int fd = drives.Open(path, kFlushOpen);
    // A held folder itself (a drive's root) is opened as its own ".".
    if (fd < 0 && errno == ENOENT) fd = drives.Open(path / ".", kFlushOpen);
    return FlushFrom(fd, wholeTree);
}

int OpenRegularFile(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    // What was opened may have replaced what was looked at.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int ReadRegularFile(const fs::path& file, std::string& bytes, size_t limit) {
    bytes.clear();
    const int fd = OpenRegularFile(file);
    if (fd < 0) return errno;
    int error = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (uint64(st.st_size) > limit)
        error = EFBIG;
    if (error == 0) {
        bytes.reserve(size_t(st.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = errno;
                break;
            }
            if (n == 0) break;
            if (bytes.size() + size_t(n) > limit) {
                error = EFBIG;
                break;
            }
            bytes.append(buffer, size_t(n));
        }
    }
    ::close(fd);
    if (error != 0) bytes.clear();
    return error;
}

int ExchangePaths(const fs::path& a, const fs::path& b) {
    if (a.empty() || b.empty()) return ENOENT;
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return 0;
    return errno;
}

std::string PathIdentity(const fs::path& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return {};
    return std::to_string(uint64(st.st_dev)) + ":" + std::to_string(uint64(st.st_ino));
}

}  // namespace platform
