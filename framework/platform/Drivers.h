// Device drivers from INF files. Linux loads no Windows driver: installing one checks that
// the INF exists and reads as an INF (it has a "[Version]" section) and records the hardware
// id with the INF under HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Enum\Tarnholt" (one
// REG_SZ value per hardware id, holding the INF path as given).
#pragma once

#include <string_view>

#include "platform/Types.h"

namespace platform {

constexpr const char* kDriverRecordKey = "SYSTEM\\CurrentControlSet\\Enum\\Tarnholt";

enum class DriverInstall {
    Installed,
    InfNotFound,   // no file at the INF path
    NotAnInf,      // unreadable, or without a [Version] section
    NoSuchDevice,  // an empty hardware id
    RecordFailed,  // the registry could not be written
};

DriverInstall InstallDriverFromInf(std::string_view hardwareId, std::string_view infPath);

}  // namespace platform
