#include "platform/Threads.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <pthread.h>
#include <sys/resource.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {
thread_local int32 t_level = 3;

// Framework levels 0 (lowest) .. 6 (highest) as nice values. Raising a thread above
// normal needs a privilege most processes lack; the attempt is made and a refusal ignored.
constexpr int kNiceOfLevel[7] = {19, 10, 5, 0, -5, -10, -15};
}  // namespace

namespace {
// The calling thread's id, asked of the system once per thread. A child made by fork()
// is a new thread: its copy is cleared there.
thread_local uint32 t_id = 0;
[[maybe_unused]] const int gForgetIdInChild = pthread_atfork(nullptr, nullptr, [] { t_id = 0; });
}  // namespace

uint32 CurrentThreadId() {
    if (t_id == 0) t_id = uint32(syscall(SYS_gettid));
    return t_id;
}

void RecursiveLock::LockContended() {
    // Marked as slept on before each sleep, so that the holder's Unlock wakes a sleeper.
    static_assert(sizeof(state_) == sizeof(uint32) && std::atomic<uint32>::is_always_lock_free);
    uint32 seen = state_.exchange(kHeldWithSleepers, std::memory_order_acquire);
    while (seen != kFree) {
        syscall(SYS_futex, reinterpret_cast<uint32*>(&state_), FUTEX_WAIT_PRIVATE, kHeldWithSleepers, nullptr, nullptr,
                0);
        seen = state_.exchange(kHeldWithSleepers, std::memory_order_acquire);
    }
}

void RecursiveLock::WakeOne() {
    syscall(SYS_futex, reinterpret_cast<uint32*>(&state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

uint32 CurrentProcessId() {
    return uint32(getpid());
}

void SetCurrentThreadLevel(int32 level) {
    level = std::clamp<int32>(level, 0, 6);
    t_level = level;
    // On Linux a nice value set for a thread id applies to that thread only.
    errno = 0;
    if (setpriority(PRIO_PROCESS, id_t(CurrentThreadId()), kNiceOfLevel[level]) != 0) {
        // Not permitted (or not possible): the recorded level stays, nothing else happens.
    }
}

int32 CurrentThreadLevel() {
    return t_level;
}

void SetCurrentThreadName(const char* name) {
    if (!name) return;
    char shortName[16] = {};
    size_t n = 0;
    for (; name[n] && n < sizeof(shortName) - 1; ++n) shortName[n] = name[n];
    pthread_setname_np(pthread_self(), shortName);
}

std::vector<uint32> ListProcessThreads(uint32 pid) {
    std::vector<uint32> ids;
    std::error_code ec;
    const std::filesystem::path task = "/proc/" + std::to_string(pid) + "/task";
    for (std::filesystem::directory_iterator it(task, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        char* stop = nullptr;
        const unsigned long id = std::strtoul(name.c_str(), &stop, 10);
        if (stop && *stop == '\0' && !name.empty()) ids.push_back(uint32(id));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// ---- Semaphore

Semaphore::Semaphore(int32 initial, int32 maximum)
    : count_(std::clamp<int32>(initial, 0, std::max<int32>(maximum, 0))), maximum_(std::max<int32>(maximum, 0)) {}

bool Semaphore::Release(int32 count) {
    if (count < 1) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count > maximum_ - count_) return false;
        count_ += count;
    }
    if (count == 1)
        cv_.notify_one();
    else
        cv_.notify_all();
    return true;
}

int32 Semaphore::Acquire(uint32 timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [this] { return count_ > 0; };
    if (timeoutMs == kInfinite) {
        cv_.wait(lock, ready);
    } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return kTimedOut;
    }
    --count_;
    return kAcquired;
}

int32 Semaphore::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

// ---- Event

Event::Event(bool manualReset, bool initial) : manualReset_(manualReset), set_(initial) {}

void Event::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    if (manualReset_)
        cv_.notify_all();
    else
        cv_.notify_one();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

bool Event::Wait(uint32 timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [this] { return set_; };
    if (timeoutMs == kInfinite) {
        cv_.wait(lock, ready);
    } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return false;
    }
    if (!manualReset_) set_ = false;
    return true;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
}

}  // namespace platform
