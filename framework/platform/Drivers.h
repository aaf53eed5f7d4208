// Device drivers from INF files. Linux loads no Windows driver: installing one checks that
// the INF exists and reads as an INF (it has a "[Version]" section) and records the hardware
// id with the INF under HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Enum\Tarnholt" (one
// REG_SZ value per hardware id, holding the INF path as given).
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/Types.h"

namespace platform {

constexpr const char* kDriverRecordKey = "SYSTEM\\CurrentControlSet\\Enum\\Tarnholt";

// An INF is read a line at a time: a line longer than kLongestInfLine bytes (its line end not
// counted), or a file longer than kLongestInf bytes, is no INF. Anything but a regular file
// (a FIFO, a device) is refused unopened, and the open never waits for a writer. Each refusal
// is logged with its reason.
constexpr size_t kLongestInfLine = 4096;
constexpr size_t kLongestInf = 16u << 20;

enum class DriverInstall {
    Installed,
    InfNotFound,   // no file at the INF path
    NotAnInf,      // unreadable, not a regular file, past a bound, or without a [Version] section
    NoSuchDevice,  // an empty hardware id
    RecordFailed,  // the registry could not be written
};

DriverInstall InstallDriverFromInf(std::string_view hardwareId, std::string_view infPath);

}  // namespace platform
