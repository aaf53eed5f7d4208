// A program for the tests of ending processes by module name, run under a name unique to the
// test run. "namesake sleep" waits to be ended; "namesake end" ends every other process of
// its own module name and checks that it never finds or signals itself: it exits 0 when all
// went as it should, else with the number of the first check that failed.
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Process.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sleep") {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    }
    if (mode != "end") return 10;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    const uint32 me = platform::CurrentProcessId();
    for (const uint32 pid : platform::ProcessesWithModule(self))
        if (pid == me) return 1;
    if (platform::TerminateProcessesWithName(self, 2000) != kXOk) return 2;
    if (!platform::ProcessesWithModule(self).empty()) return 3;
    if (platform::TerminateProcess(me, 100) != kXErrFailed) return 4;
    if (platform::SignalTerminate(me)) return 5;
    return 0;
}
