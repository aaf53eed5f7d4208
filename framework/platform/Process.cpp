#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/CaseMatch.h"
#include "platform/DriveAccess.h"
#include "platform/Paths.h"
#include "platform/Threads.h"
#include "platform/Time.h"

extern char** environ;

namespace platform {

namespace fs = std::filesystem;

namespace {

bool EndsWithExe(std::string_view s) {
    return s.size() >= 4 && EqualNoCase(s.substr(s.size() - 4), ".exe");
}

std::string_view BaseName(std::string_view s) {
    const size_t slash = s.find_last_of("/\\");
    return slash == std::string_view::npos ? s : s.substr(slash + 1);
}

std::string_view StripExe(std::string_view s) {
    return EndsWithExe(s) ? s.substr(0, s.size() - 4) : s;
}

// A pid that kill() and waitpid() take as exactly one process (never 0 or a group).
bool ValidPid(uint32 pid) {
    return pid > 0 && pid <= uint32(INT_MAX);
}

// The state letter of /proc/<pid>/stat; 0 when the process does not exist.
char ProcessState(uint32 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!in || !std::getline(in, stat)) return 0;
    // "pid (comm) S ...": comm may hold spaces and parentheses; the state follows the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return 0;
    return stat[close + 2];
}

// Reaps the process when it is an exited child of this process. True when it was reaped
// or is not a child at all.
bool ReapIfChild(uint32 pid) {
    int status = 0;
    const pid_t r = waitpid(pid_t(pid), &status, WNOHANG);
    return r == pid_t(pid) || (r < 0 && errno == ECHILD);
}

std::string ReadFirstCmdlineWord(uint32 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string word;
    if (in) std::getline(in, word, '\0');
    return word;
}

std::string ReadComm(uint32 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string comm;
    if (in) std::getline(in, comm);
    return comm;
}

// The host program that LaunchProgram runs for a (Windows or host) program path.
std::string ResolveProgram(std::string_view program) {
    const bool hasFolder = program.find_first_of("/\\") != std::string_view::npos || HasDriveLetter(program);
    if (!hasFolder) {
        // A bare name is looked for on PATH; "X.exe" runs "X" when only that is found.
        const char* pathEnv = std::getenv("PATH");
        const std::string dirs = pathEnv && *pathEnv ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
        for (std::string_view name : {program, StripExe(program)}) {
            size_t start = 0;
            while (start <= dirs.size()) {
                size_t end = dirs.find(':', start);
                if (end == std::string::npos) end = dirs.size();
                const std::string dir = dirs.substr(start, end - start);
                start = end + 1;
                if (dir.empty()) continue;  // the current folder is never searched
                const fs::path candidate = fs::path(dir) / std::string(name);
                if (access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return candidate.string();
            }
            if (!EndsWithExe(program)) break;
        }
        return std::string();
    }
    std::error_code ec;
    fs::path host = ToHostPath(program);
    if (!fs::exists(host, ec) && EndsWithExe(program)) {
        const fs::path stripped = ToHostPath(StripExe(program));
        if (fs::exists(stripped, ec)) host = stripped;
    }
    return host.string();
}

}  // namespace

bool ModuleNameMatches(std::string_view moduleName, std::string_view wanted) {
    const std::string_view a = StripExe(BaseName(moduleName));
    const std::string_view b = StripExe(BaseName(wanted));
    return !a.empty() && EqualNoCase(a, b);
}

std::vector<ProcessInfo> EnumerateProcesses() {
    std::vector<ProcessInfo> list;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const unsigned long id = std::strtoul(name.c_str(), nullptr, 10);
        if (id == 0 || id > UINT32_MAX) continue;
        ProcessInfo info{uint32(id), std::string(), fs::path()};
        const char state = ProcessState(info.pid);
        if (state == 0 || state == 'Z' || state == 'X') continue;  // gone, or ended and not yet reaped
        std::error_code linkEc;
        fs::path exe = fs::read_symlink(it->path() / "exe", linkEc);
        if (!linkEc) {
            std::string s = exe.string();
            const std::string deleted = " (deleted)";
            if (s.size() > deleted.size() && s.compare(s.size() - deleted.size(), deleted.size(), deleted) == 0)
                s.resize(s.size() - deleted.size());
            info.executable = s;
            info.moduleName = fs::path(s).filename().string();
        } else {
            const std::string word = ReadFirstCmdlineWord(info.pid);
            info.moduleName = word.empty() ? ReadComm(info.pid) : std::string(BaseName(word));
        }
        if (info.moduleName.empty()) continue;  // a kernel thread
        list.push_back(std::move(info));
    }
    std::sort(list.begin(), list.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return list;
}

bool IsProcessRunning(uint32 pid) {
    if (!ValidPid(pid)) return false;
    const char state = ProcessState(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

bool WaitForProcessExit(uint32 pid, uint32 timeoutMs) {
    if (!ValidPid(pid)) return true;
    const uint64 start = PerformanceCounter();
    const int fd = int(syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd >= 0) {
        // The descriptor becomes readable when the process ends.
        bool ended = false;
        for (;;) {
            int wait = -1;
            if (timeoutMs != kInfinite) {
                const uint64 elapsedMs = (PerformanceCounter() - start) / 1000000ull;
                wait = elapsedMs >= timeoutMs ? 0 : int(std::min<uint64>(timeoutMs - elapsedMs, INT_MAX));
            }
            pollfd p{fd, POLLIN, 0};
            const int r = poll(&p, 1, wait);
            if (r > 0) {
                ended = true;
                break;
            }
            if (r == 0) break;
            if (errno != EINTR) break;
        }
        close(fd);
        if (ended) ReapIfChild(pid);
        return ended;
    }
    if (errno == ESRCH) {
        ReapIfChild(pid);
        return true;
    }
    // No pidfd: poll the process's state.
    uint32 pause = 1;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_t(pid), &status, WNOHANG);
        if (r == pid_t(pid)) return true;
        if (r < 0 && !IsProcessRunning(pid)) return true;
        const uint64 elapsedMs = (PerformanceCounter() - start) / 1000000ull;
        if (timeoutMs != kInfinite && elapsedMs >= timeoutMs) return false;
        SleepMs(pause);
        pause = std::min<uint32>(pause * 2, 20);
    }
}

bool SignalTerminate(uint32 pid) {
    return ValidPid(pid) && pid != CurrentProcessId() && kill(pid_t(pid), SIGTERM) == 0;
}

XResult TerminateProcess(uint32 pid, uint32 graceMs) {
    if (!ValidPid(pid) || pid == CurrentProcessId()) return kXErrFailed;
    if (kill(pid_t(pid), SIGTERM) != 0) return kXErrFailed;
    if (WaitForProcessExit(pid, graceMs)) return kXOk;
    if (kill(pid_t(pid), SIGKILL) != 0 && errno != ESRCH) return kXErrFailed;
    // A killed process ends promptly; the bound only keeps a stuck one from hanging us.
    return WaitForProcessExit(pid, 5000) ? kXOk : kXErrFailed;
}

XResult LaunchProgram(std::string_view program, const std::vector<std::string>& args, std::string_view workingDir,
                      uint32* pid) {
    if (pid) *pid = 0;
    if (program.empty()) return kXErrMissing;
    const std::string host = ResolveProgram(program);
    if (host.empty()) return kXErrFailed;
    std::error_code ec;
    if (fs::is_directory(host, ec)) return kXErrFailed;

    std::string dir;
    if (!workingDir.empty()) {
        dir = ToHostPath(workingDir).string();
        if (!fs::is_directory(dir, ec)) return kXErrFailed;
    }

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(host.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return kXErrFailed;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return kXErrFailed;
    }
    // The child starts with default signal handling and nothing blocked, and it inherits
    // no descriptors besides standard input, output and error.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    pid_t child = 0;
    const int rc = posix_spawn(&child, host.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return kXErrFailed;
    if (pid) *pid = uint32(child);
    return kXOk;
}

std::vector<uint32> ProcessesWithModule(std::string_view moduleName) {
    std::vector<uint32> ids;
    const uint32 self = CurrentProcessId();
    for (const ProcessInfo& p : EnumerateProcesses())
        if (p.pid != self && ModuleNameMatches(p.moduleName, moduleName)) ids.push_back(p.pid);
    return ids;
}

XResult TerminateProcessesWithName(std::string_view moduleName, uint32 graceMs) {
    XResult result = kXOk;
    for (const uint32 pid : ProcessesWithModule(moduleName)) {
        // One that ended by itself meanwhile counts as ended.
        if (TerminateProcess(pid, graceMs) != kXOk && IsProcessRunning(pid)) result = kXErrFailed;
    }
    return result;
}

namespace {

// Programs started without waiting are reaped by one thread of the process, made with the
// first of them (and anew in a forked child, which has none of its parent's threads). It waits
// on a pidfd per child (a child without one is looked at every 100 ms) and on an eventfd that
// tells it of a new child; it reaps only its own children, by their ids, so a child that
// someone waits for is never taken from them.
struct Reaper {
    struct Child {
        pid_t pid;
        int pidfd;  // -1: looked at by the clock
    };
    std::mutex lock;
    std::vector<Child> children;
    int32 reserved = 0;  // room kept in children for starts under way
    int wake = -1;       // eventfd
    pid_t owner = 0;     // the process the reaper thread runs in
};

Reaper& TheReaper();

void ReaperForkPrepare() {
    TheReaper().lock.lock();
}
void ReaperForkParent() {
    TheReaper().lock.unlock();
}
void ReaperForkChild() {
    // The child has neither the reaper thread nor the parent's children; the lock is made
    // anew, free (the copy is held by the forking thread's copy, which is this thread).
    Reaper& r = TheReaper();
    new (&r.lock) std::mutex;
    std::vector<Reaper::Child> none;
    r.children.swap(none);
    r.reserved = 0;
    if (r.wake >= 0) ::close(r.wake);
    r.wake = -1;
    r.owner = 0;
}

Reaper& TheReaper() {
    static Reaper* reaper = [] {
        auto* r = new Reaper;
        (void)pthread_atfork(&ReaperForkPrepare, &ReaperForkParent, &ReaperForkChild);
        return r;
    }();
    return *reaper;
}

void ReapLoop(int wake) {
    Reaper& r = TheReaper();
    std::vector<pollfd> fds;
    for (;;) {
        bool blind = false;
        try {
            fds.assign(1, pollfd{wake, POLLIN, 0});
            std::lock_guard<std::mutex> held(r.lock);
            for (const Reaper::Child& c : r.children) {
                if (c.pidfd >= 0)
                    fds.push_back(pollfd{c.pidfd, POLLIN, 0});
                else
                    blind = true;
            }
        } catch (const std::bad_alloc&) {
            blind = true;  // the children are looked at by the clock until memory allows
        }
        while (::poll(fds.data(), nfds_t(fds.size()), blind ? 100 : -1) < 0 && errno == EINTR) {}
        uint64_t count = 0;
        while (::read(wake, &count, sizeof count) < 0 && errno == EINTR) {}
        std::lock_guard<std::mutex> held(r.lock);
        std::erase_if(r.children, [](const Reaper::Child& c) {
            int status = 0;
            pid_t got;
            while ((got = ::waitpid(c.pid, &status, WNOHANG)) < 0 && errno == EINTR) {}
            if (got == 0) return false;  // still running
            if (c.pidfd >= 0) ::close(c.pidfd);
            return true;
        });
    }
}

// Makes sure the reaper runs in this process and keeps room for one more child; false, with
// errno set, when it cannot: the start is then refused before anything is started.
bool ReadyToReap() {
    Reaper& r = TheReaper();
    std::lock_guard<std::mutex> held(r.lock);
    try {
        r.children.reserve(r.children.size() + size_t(r.reserved) + 1);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    if (r.owner != ::getpid()) {
        const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) return false;
        try {
            std::thread(&ReapLoop, wake).detach();
        } catch (const std::system_error& e) {
            ::close(wake);
            errno = e.code().value() != 0 ? e.code().value() : EAGAIN;
            return false;
        } catch (const std::bad_alloc&) {
            ::close(wake);
            errno = ENOMEM;
            return false;
        }
        r.wake = wake;
        r.owner = ::getpid();
    }
    ++r.reserved;
    return true;
}

// Hands a started child to the reaper (into the room ReadyToReap kept), or gives the room
// back when the start failed.
XResult ReapWhenEnded(XResult started, uint32 child, uint32* pid) {
    if (pid) *pid = started == kXOk ? child : 0;
    Reaper& r = TheReaper();
    const int saved = errno;
    const int pidfd = started == kXOk && child != 0 ? int(::syscall(SYS_pidfd_open, pid_t(child), 0)) : -1;
    if (pidfd >= 0) (void)::fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    {
        std::lock_guard<std::mutex> held(r.lock);
        --r.reserved;
        if (started == kXOk && child != 0) r.children.push_back(Reaper::Child{pid_t(child), pidfd});
    }
    if (started == kXOk && child != 0) {
        const uint64_t one = 1;
        while (::write(r.wake, &one, sizeof one) < 0 && errno == EINTR) {}
    }
    errno = saved;
    return started;
}

}  // namespace

XResult LaunchDetached(std::string_view program, const std::vector<std::string>& args, std::string_view workingDir,
                       uint32* pid) {
    uint32 child = 0;
    if (!ReadyToReap()) {
        if (pid) *pid = 0;
        return kXErrFailed;
    }
    const XResult r = LaunchProgram(program, args, workingDir, &child);
    return ReapWhenEnded(r, child, pid);
}

OpenedProgram::~OpenedProgram() {
    OwnedFd closedFile(file), closedFolder(folder);
}

bool OpenProgram(const DriveAccess& access, std::string_view program, OpenedProgram& opened) {
    { OwnedFd oldFile(std::exchange(opened.file, -1)), oldFolder(std::exchange(opened.folder, -1)); }
    opened.host.clear();
    if (program.empty()) {
        errno = ENOENT;
        return false;
    }
    fs::path host = ToHostPath(program);
    OwnedFd file(access.Open(host, O_PATH | O_CLOEXEC));
    if (file.fd < 0 && errno == ENOENT && EndsWithExe(program)) {
        host = ToHostPath(StripExe(program));
        file = OwnedFd(access.Open(host, O_PATH | O_CLOEXEC));
    }
    if (file.fd < 0) return false;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        return false;
    }
    OwnedFd folder(access.Open(host.parent_path(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) return false;
    opened.file = file.Release();
    opened.folder = folder.Release();
    opened.host = host.string();
    return true;
}

namespace {

// Closes every descriptor from 3 up but the two kept (async-signal-safe: for a forked child).
void CloseAllBut(int a, int b) {
    if (a > b) std::swap(a, b);
    unsigned from = 3;
    for (const int keep : {a, b}) {
        if (keep < int(from)) continue;
        if (unsigned(keep) > from) ::syscall(SYS_close_range, from, unsigned(keep) - 1, 0u);
        from = unsigned(keep) + 1;
    }
    ::syscall(SYS_close_range, from, ~0u, 0u);
}

}  // namespace

XResult LaunchProgramAt(int programFd, int folderFd, const std::string& argv0, const std::vector<std::string>& args,
                        uint32* pid) {
    if (pid) *pid = 0;
    if (programFd < 0) {
        errno = EBADF;
        return kXErrFailed;
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(argv0.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The child tells why it could not start through a pipe that its start closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return kXErrFailed;
    const pid_t child = ::fork();
    if (child < 0) {
        const int saved = errno;
        ::close(report[0]);
        ::close(report[1]);
        errno = saved;
        return kXErrFailed;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        int failure = 0;
        if (folderFd >= 0 && ::fchdir(folderFd) != 0) failure = errno;
        if (failure == 0) {
            CloseAllBut(programFd, report[1]);
            ::syscall(SYS_execveat, programFd, "", argv.data(), environ, AT_EMPTY_PATH);
            // A script's interpreter reads it as /dev/fd/N, which a descriptor closed at the
            // start would not leave it: the descriptor stays open for it.
            if (errno == ENOENT && ::fcntl(programFd, F_SETFD, 0) == 0)
                ::syscall(SYS_execveat, programFd, "", argv.data(), environ, AT_EMPTY_PATH);
            failure = errno;
        }
        while (::write(report[1], &failure, sizeof failure) < 0 && errno == EINTR) {}
        ::_exit(127);
    }
    ::close(report[1]);
    int failure = 0;
    ssize_t got;
    while ((got = ::read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {}
    ::close(report[0]);
    if (got == ssize_t(sizeof failure)) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        errno = failure;
        return kXErrFailed;
    }
    if (pid) *pid = uint32(child);
    return kXOk;
}

XResult LaunchDetachedAt(int programFd, int folderFd, const std::string& argv0, const std::vector<std::string>& args,
                         uint32* pid) {
    uint32 child = 0;
    if (!ReadyToReap()) {
        if (pid) *pid = 0;
        return kXErrFailed;
    }
    const XResult r = LaunchProgramAt(programFd, folderFd, argv0, args, &child);
    return ReapWhenEnded(r, child, pid);
}

XResult RunAndWaitAt(int programFd, int folderFd, const std::string& argv0, const std::vector<std::string>& args,
                     const std::function<void()>& whileWaiting, uint32 pollMs) {
    uint32 child = 0;
    const XResult r = LaunchProgramAt(programFd, folderFd, argv0, args, &child);
    if (r != kXOk) return r;
    while (!WaitForProcessExit(child, whileWaiting ? pollMs : kInfinite)) {
        if (whileWaiting) whileWaiting();
    }
    return kXOk;
}

XResult RunAndWait(std::string_view program, const std::vector<std::string>& args, std::string_view workingDir,
                   const std::function<void()>& whileWaiting, uint32 pollMs) {
    uint32 child = 0;
    const XResult r = LaunchProgram(program, args, workingDir, &child);
    if (r != kXOk) return r;
    while (!WaitForProcessExit(child, whileWaiting ? pollMs : kInfinite)) {
        if (whileWaiting) whileWaiting();
    }
    return kXOk;
}

}  // namespace platform
