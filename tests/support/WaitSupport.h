// Test support: waiting on a condition another thread makes true.
#pragma once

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

}  // namespace th::test
