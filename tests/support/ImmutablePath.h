// Test support: a file or folder that nobody, root included, may change or add to, played
// by the file system's immutable attribute.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

namespace th::test {

// Sets or clears the immutable attribute (even root cannot change such a file, or add to
// such a folder); false when the file system or the process's rights do not allow it.
inline bool SetImmutable(const std::filesystem::path& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

// Makes a file or folder immutable for its lifetime.
class Immutable {
public:
    explicit Immutable(std::filesystem::path path) : path_(std::move(path)), on_(SetImmutable(path_, true)) {}
    ~Immutable() {
        if (on_) SetImmutable(path_, false);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool On() const { return on_; }

private:
    std::filesystem::path path_;
    bool on_;
};

}  // namespace th::test
