/*
 * Turns a link request into a desktop entry in text form and puts it on disk. CreateShellLink maps
 * the link's name to a host file, builds the entry line by line with each value passed through
 * DesktopEntryEscape, and then takes one of two ways to write it. Without a DriveAccess the text
 * goes through ReplaceFileContents and the execute bit is added afterwards; with one, every file
 * operation goes through that object, ending in a rename or a write through an existing link. No
 * state is kept between calls.
 */
#include "platform/ShellLinks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "platform/CaseMatch.h"
#include "platform/DriveAccess.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace platform {

namespace fs = std::filesystem;

std::string DesktopEntryEscape(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 8);
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case ' ': out += i == 0 ? "\\s" : " "; break;
            default:
                // The cast matters: bytes of 0x80 and up, as in UTF-8 text, would be negative in a
                // signed char and be dropped as control characters.
                if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
                break;
        }
    }
    return out;
}

std::string DesktopExecArgument(std::string_view arg) {
    std::string out = "\"";
    for (const char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
        // The name a% comes out as "a%%", quotes included.
        if (c == '%') out += '%';
    }
    out += '"';
    return out;
}

fs::path ShellLinkHostPath(std::string_view linkFile) {
    fs::path host = ToHostPath(linkFile);
    std::string name = host.filename().string();
    const size_t n = name.size();
    // Tool.LNK has 8 characters, so the last 4 are compared and cut, giving Tool.desktop;
    // notes.txt keeps its ending and becomes notes.txt.desktop.
    if (n >= 4 && EqualNoCase(std::string_view(name).substr(n - 4), ".lnk")) name.resize(n - 4);
    host.replace_filename(name + ".desktop");
    return host;
}

namespace {

bool WriteWhole(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure too, so the loop cannot spin without progress.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Gives the entry its text and the owner's execute bit, keeping the mode it was made with.
bool FillEntry(int fd, const std::string& entry) {
    struct stat st {};
    // The sync comes last, so it covers both text and mode before WriteEntryThrough renames a new
    // file into place.
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteWhole(fd, entry) &&
           ::fchmod(fd, (st.st_mode & 07777) | S_IXUSR) == 0 && ::fsync(fd) == 0;
}

// The entry written through the held folders, as ReplaceFileContents and the owner's
// execute bit would leave it: written beside and renamed into place, so that it is whole or
// as it was, a new one with the usual mode less the umask, an existing one with its own. A
// link at the entry's name is written through where it leads, in place, as long as it stays
// in the held folders.
bool WriteEntryThrough(const DriveAccess& access, const fs::path& file, const std::string& entry) {
    struct stat st {};
    if (!access.Status(file.parent_path(), st, true) || !S_ISDIR(st.st_mode)) return false;
    struct stat own {};
    const bool exists = access.Status(file, own, false);
    if (exists && S_ISLNK(own.st_mode)) {
        if (!access.Status(file, st, true) || !S_ISREG(st.st_mode)) return false;
        OwnedFd fd(access.Open(file, O_WRONLY | O_TRUNC | O_CLOEXEC));
        return fd.fd >= 0 && FillEntry(fd.fd, entry);
    }
    if (exists && !S_ISREG(own.st_mode)) return false;
    fs::path temp;
    OwnedFd fd;
    for (int attempt = 0; fd.fd < 0 && attempt < 100; ++attempt) {
        temp = file.parent_path() /
               ("." + file.filename().string() + "." + std::to_string(::getpid()) + "." + std::to_string(attempt));
        // O_EXCL makes a taken name fail with EEXIST, which moves on to the next of 100 names. A
        // replacement starts at 0600 and gets the old entry's mode before its text, so the text is
        // not exposed more widely meanwhile.
        fd = OwnedFd(access.Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666));
        if (fd.fd < 0 && errno != EEXIST) return false;
    }
    if (fd.fd < 0) return false;
    bool ok = (!exists || ::fchmod(fd.fd, own.st_mode & 07777) == 0) && FillEntry(fd.fd, entry);
    // The close stands first so that it runs even after a failure, and its own error stops the
    // rename.
    ok = ::close(fd.Release()) == 0 && ok;
    ok = ok && access.Rename(temp, file);
    if (!ok) static_cast<void>(access.RemoveFile(temp));
    return ok;
}

}  // namespace

XResult CreateShellLink(std::string_view target, std::string_view linkFile, std::string_view workingDir,
                        std::string_view description, std::string_view icon, const DriveAccess* access) {
    if (target.empty() || linkFile.empty()) return kXErrMissing;
    const fs::path file = ShellLinkHostPath(linkFile);
    std::string name = file.stem().string();
    std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    entry += "Name=" + DesktopEntryEscape(name) + "\n";
    if (!description.empty()) entry += "Comment=" + DesktopEntryEscape(description) + "\n";
    // The order matters: quoting first, then string escaping, so a $ in the path becomes \$ and is
    // stored as \\$.
    entry += "Exec=" + DesktopEntryEscape(DesktopExecArgument(ToHostPath(target).string())) + "\n";
    if (!workingDir.empty()) entry += "Path=" + DesktopEntryEscape(ToHostPath(workingDir).string()) + "\n";
    if (!icon.empty()) entry += "Icon=" + DesktopEntryEscape(ToHostPath(icon).string()) + "\n";
    if (access) return WriteEntryThrough(*access, file, entry) ? kXOk : kXErrFailed;
    std::error_code ec;
    if (!fs::is_directory(file.parent_path(), ec)) return kXErrFailed;
    if (!ReplaceFileContents(file, entry.data(), entry.size())) return kXErrFailed;
    // An error here is ignored: the entry is already written and the call still succeeds.
    fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add, ec);
    return kXOk;
}

}  // namespace platform
