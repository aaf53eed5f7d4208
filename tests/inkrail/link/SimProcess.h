// Runs the surface simulator (tools/surface-sim) as a child process for a test.
#pragma once

#include "TestRoot.h"
#include "WaitSupport.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace th::test {

class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args) {
        const std::string exe = (BinaryDir() / "tools" / "surface-sim" / "surface-sim").string();
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        static std::string withParent = "--with-parent";  // no simulator outlives a crashed test
        argv.push_back(withParent.data());
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~SimProcess() { Stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool Running() const { return pid_ > 0; }
    // Waits for the simulator to end by itself; its wait status.
    int Wait() {
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    // Asks it to quit (SIGTERM) and waits; its wait status.
    int Stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        return Wait();
    }

private:
    pid_t pid_ = -1;
};

// Waits for path to appear; the bound is only there to end a test whose simulator never
// starts, so it is generous (a loaded machine may take seconds to start a process).
inline bool WaitForFile(const std::filesystem::path& path) {
    return WaitUntil([&] { return std::filesystem::exists(path); }, std::chrono::seconds(30),
                     std::chrono::milliseconds(2));
}

}  // namespace th::test
