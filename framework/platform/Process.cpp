#include "platform/Process.h"

namespace platform {

std::vector<ProcessInfo> EnumerateProcesses() { return {}; }
bool ModuleNameMatches(std::string_view, std::string_view) { return false; }
bool IsProcessRunning(uint32) { return false; }
XResult TerminateProcess(uint32, uint32) { return kXErrFailed; }
bool WaitForProcessExit(uint32, uint32) { return false; }
XResult LaunchProgram(std::string_view, const std::vector<std::string>&, std::string_view, uint32* pid)
{
    if (pid) *pid = 0;
    return kXErrFailed;
}

}  // namespace platform
