/*
 * Checks that a file has a [Version] line and records its path for a hardware id in the registry.
 * InstallDriverFromInf opens the file and hands the descriptor to FindVersionSection, which
 * gathers lines from the buffers it reads and tests each with IsVersionLine. The registry is
 * touched only after every check on the file has passed.
 */
#include "platform/Drivers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/CaseMatch.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Registry.h"

namespace platform {

namespace {

// True when a line, without surrounding blanks, is "[Version]" in any case.
bool IsVersionLine(std::string_view line) {
    const size_t begin = line.find_first_not_of(" \t\r");
    const size_t end = line.find_last_not_of(" \t\r");
    // 9 is the length of "[version]". For "  [VERSION]\r" begin is 2 and end is 10, which makes 9;
    // text after the bracket makes the line too long.
    if (begin == std::string_view::npos || end - begin + 1 != 9) return false;
    return EqualNoCase(line.substr(begin, 9), "[version]");
}

// Missing means the file was read to its end in vain; Refused means a read error or a limit,
// already logged.
enum class InfRead { Found, Missing, Refused };

// Looks for the [Version] line, reading the open file a buffer at a time and holding at most
// one line of kLongestInfLine bytes. A refusal is logged with its reason.
InfRead FindVersionSection(int fd, std::string_view infPath) {
    const std::string shown(infPath);
    std::string line;
    bool first = true;
    size_t total = 0;
    char buffer[16384];
    // Tests the gathered line and empties it for the next one. A UTF-8 byte order mark is dropped
    // from the first line only, where it would hide the bracket.
    auto endLine = [&]() {
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        const bool found = IsVersionLine(line);
        line.clear();
        return found;
    };
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            LogLine("Driver Install Error: %s could not be read: %s", shown.c_str(), std::strerror(errno));
            return InfRead::Refused;
        }
        // A last line without a line break is still tested.
        if (n == 0) return !line.empty() && endLine() ? InfRead::Found : InfRead::Missing;
        // Counted from the bytes really read, because the file can grow after its size was
        // checked.
        total += size_t(n);
        if (total > kLongestInf) {
            LogLine("Driver Install Error: %s is longer than %zu bytes", shown.c_str(), kLongestInf);
            return InfRead::Refused;
        }
        for (const char* p = buffer; p < buffer + n;) {
            const char* stop = static_cast<const char*>(std::memchr(p, '\n', size_t(buffer + n - p)));
            const char* runEnd = stop ? stop : buffer + n;
            // Tested before appending, so an endless line cannot use up memory.
            if (line.size() + size_t(runEnd - p) > kLongestInfLine + 1) {  // a "\r" before the end
                LogLine("Driver Install Error: %s has a line longer than %zu bytes", shown.c_str(), kLongestInfLine);
                return InfRead::Refused;
            }
            line.append(p, runEnd);
            // The start of the line stays in line, so "[Ver" at the end of one buffer joins
            // "sion]" from the next.
            if (!stop) break;
            if (endLine()) return InfRead::Found;
            p = stop + 1;
        }
    }
}

}  // namespace

// The order of the checks decides the answer: a missing file is reported as InfNotFound even when
// the hardware id is empty too.
DriverInstall InstallDriverFromInf(std::string_view hardwareId, std::string_view infPath) {
    const std::filesystem::path host = ToHostPath(infPath);
    struct stat st {};
    if (infPath.empty() || (::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return DriverInstall::InfNotFound;
    const int fd = OpenRegularFile(host);
    if (fd < 0) {
        if (errno == ENOENT) return DriverInstall::InfNotFound;
        const std::string shown(infPath);
        LogLine("Driver Install Error: %s %s", shown.c_str(),
                errno == EINVAL ? "is not a regular file" : std::strerror(errno));
        return DriverInstall::NotAnInf;
    }
    if (hardwareId.empty()) {
        ::close(fd);
        return DriverInstall::NoSuchDevice;
    }
    if (::fstat(fd, &st) != 0 || uint64(st.st_size) > kLongestInf) {
        const std::string shown(infPath);
        LogLine("Driver Install Error: %s is longer than %zu bytes", shown.c_str(), kLongestInf);
        ::close(fd);
        return DriverInstall::NotAnInf;
    }
    const InfRead read = FindVersionSection(fd, infPath);
    ::close(fd);
    if (read != InfRead::Found) return DriverInstall::NotAnInf;
    RegKey key = 0;
    if (RegCreateKey(HKEY_LOCAL_MACHINE, kDriverRecordKey, key) != kXOk) return DriverInstall::RecordFailed;
    // The path is stored as the caller gave it, not as the host path. The result is kept so that
    // the key is closed on failure as well.
    const XResult r = RegSetString(key, hardwareId, infPath);
    (void)RegCloseKey(key);  // our own open handle
    return r == kXOk ? DriverInstall::Installed : DriverInstall::RecordFailed;
}

}  // namespace platform
