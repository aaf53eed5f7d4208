#include "platform/Power.h"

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
    // only a program of the machine is started.
    if (!IsPathOnMachine(program)) return PowerResult::Refused;
    return LaunchDetached(program, {}, "", nullptr) == kXOk ? PowerResult::Started : PowerResult::Failed;
}

}  // namespace platform
