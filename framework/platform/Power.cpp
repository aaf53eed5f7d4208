#include "platform/Power.h"

#include <cerrno>

#include "platform/DriveAccess.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Registry.h"

namespace platform {

PowerResult RequestPowerAction(PowerRequest request, std::string* command) {
    const char* name = request == PowerRequest::Restart ? kRestartCommandValue : kShutdownCommandValue;
    std::string program;
    RegKey key = 0;
    if (RegOpenKey(HKEY_LOCAL_MACHINE, kPlatformKey, key) == kXOk) {
        if (RegQueryString(key, name, program) != kXOk) program.clear();
        (void)RegCloseKey(key);  // our own open handle
    }
    if (command) *command = program;
    if (program.empty()) return PowerResult::NotAvailable;
    // The value can be written by whatever writes the registry, an install script included:
    // only a program of the machine is started, the file that the machine's drives, opened
    // now, reach at its path: a link swapped in on the way leads nowhere off the drives.
    if (!IsPathOnMachine(program)) return PowerResult::Refused;
    const DriveAccess drives(ResolveMachineFolders());
    OpenedProgram opened;
    if (!OpenProgram(drives, program, opened)) return errno == EXDEV ? PowerResult::Refused : PowerResult::Failed;
    return LaunchDetachedAt(opened.file, -1, opened.host, {}, nullptr) == kXOk ? PowerResult::Started
                                                                               : PowerResult::Failed;
}

}  // namespace platform
