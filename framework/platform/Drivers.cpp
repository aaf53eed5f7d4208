#include "platform/Drivers.h"

#include <fstream>
#include <string>
#include <system_error>

#include "platform/Paths.h"
#include "platform/Registry.h"

namespace platform {

namespace {

// True when a line of the file, without surrounding blanks, is "[Version]" in any case.
bool HasVersionSection(std::ifstream& in) {
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        const size_t begin = line.find_first_not_of(" \t\r");
        const size_t end = line.find_last_not_of(" \t\r");
        if (begin == std::string::npos || end - begin + 1 != 9) continue;
        static const char kWanted[] = "[version]";
        bool same = true;
        for (size_t i = 0; i < 9 && same; ++i) {
            char c = line[begin + i];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            same = c == kWanted[i];
        }
        if (same) return true;
    }
    return false;
}

}  // namespace

DriverInstall InstallDriverFromInf(std::string_view hardwareId, std::string_view infPath) {
    const std::filesystem::path host = ToHostPath(infPath);
    std::error_code ec;
    if (infPath.empty() || !std::filesystem::is_regular_file(host, ec)) return DriverInstall::InfNotFound;
    if (hardwareId.empty()) return DriverInstall::NoSuchDevice;
    std::ifstream in(host, std::ios::binary);
    if (!in || !HasVersionSection(in)) return DriverInstall::NotAnInf;
    RegKey key = 0;
    if (RegCreateKey(HKEY_LOCAL_MACHINE, kDriverRecordKey, key) != kXOk) return DriverInstall::RecordFailed;
    const XResult r = RegSetString(key, hardwareId, infPath);
    (void)RegCloseKey(key);  // our own open handle
    return r == kXOk ? DriverInstall::Installed : DriverInstall::RecordFailed;
}

}  // namespace platform
