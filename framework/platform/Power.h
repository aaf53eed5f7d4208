// Restart and shutdown of the embedded system. Linux has no power library of the embedded
// platform: the programs named by the string values "restartCommand" and "shutdownCommand"
// under HKEY_LOCAL_MACHINE "SOFTWARE\Tarnholt\Platform" stand in for it. A value names one
// program of the machine (a Windows or host path that lies on the machine's drives, links
// followed; "X.exe" running "X" when only that exists), opened through the machine's drives
// at the start and started by that descriptor, without a shell and without arguments. Unset, nothing happens: the host itself is never restarted or shut down by
// default. A program elsewhere is not started: the value can be written by an install script.
#pragma once

#include <string>

namespace platform {

enum class PowerRequest { Restart, Shutdown };

enum class PowerResult {
    Started,       // the configured program was started (it is not waited for)
    NotAvailable,  // no program is configured for the request
    Failed,        // the configured program could not be started
    Refused,       // the configured program lies outside the machine: it is not started
};

// The registry key and value names of the stand-in.
constexpr const char* kPlatformKey = "SOFTWARE\\Tarnholt\\Platform";
constexpr const char* kRestartCommandValue = "restartCommand";
constexpr const char* kShutdownCommandValue = "shutdownCommand";

// Starts the program configured for the request; its path goes to *command when given.
PowerResult RequestPowerAction(PowerRequest request, std::string* command = nullptr);

}  // namespace platform
