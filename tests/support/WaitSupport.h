// Test support: waiting on a condition another thread makes true, and on a child process.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <thread>

namespace th::test {

// Polls done until it answers true. The limit is only an upper bound for a hung test: a
// loaded machine may need far longer than the work itself.
// A costly check (a screen grab, a file read) polls less often.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30),
                      std::chrono::milliseconds poll = std::chrono::milliseconds(1)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}

// Waits up to limit for the child process to end; a child still running then (one stuck
// on a lock, say) is killed. Answers its wait status (a killed child's shows SIGKILL), or
// -1 when the child cannot be waited for.
inline int WaitForChild(pid_t child, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (done == child) return status;
    kill(child, SIGKILL);
    return waitpid(child, &status, 0) == child ? status : -1;
}

}  // namespace th::test
