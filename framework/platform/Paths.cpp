#include "platform/Paths.h"

#include "platform/MachineRoot.h"

namespace platform {

namespace fs = std::filesystem;

fs::path ToHostPath(std::string_view path) { return fs::path(std::string(path)); }
std::string ToWindowsPath(const fs::path& host) { return host.generic_string(); }
std::vector<DriveInfo> Drives() { return {DriveInfo{'C', DriveType::Fixed, SystemDriveFolder()}}; }
std::vector<DriveInfo> ParseDrivesConf(std::string_view) { return {}; }
DriveType GetDriveType(char letter) { return (letter == 'C' || letter == 'c') ? DriveType::Fixed : DriveType::NoDrive; }
fs::path DriveFolder(char letter) { return (letter == 'C' || letter == 'c') ? SystemDriveFolder() : fs::path(); }
bool GetDiskFreeSpace(char, uint64& freeBytes, uint64& totalBytes) { freeBytes = totalBytes = 0; return false; }
std::string SpecialFolderPath(SpecialFolder) { return "C:\\Windows"; }
bool HasDriveLetter(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

}  // namespace platform
