// Processes: enumeration from /proc, termination, waiting, launching by path and launching
// a program file held open.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Threads.h"
#include "platform/Types.h"

namespace platform {

class DriveAccess;

struct ProcessInfo {
    uint32 pid;
    std::string moduleName;            // base name of the executable
    std::filesystem::path executable;  // empty when it cannot be read
};

// The processes the caller can see. The module name is the base name of the executable
// (from /proc/<pid>/exe, else the command line's first word, else the comm name).
std::vector<ProcessInfo> EnumerateProcesses();

// True when moduleName names the wanted module, with or without ".exe" on either side,
// ignoring (ASCII) case: "Velmar.exe" matches "velmar" and "VELMAR.EXE".
bool ModuleNameMatches(std::string_view moduleName, std::string_view wanted);

// True while the process exists (and is not a zombie).
bool IsProcessRunning(uint32 pid);

// Asks the process to end (SIGTERM); when it is still there after graceMs, kills it
// (SIGKILL). kXOk once it is gone, kXErrFailed when it could not be signalled (this
// process is never signalled).
XResult TerminateProcess(uint32 pid, uint32 graceMs);

// Asks the process to end (SIGTERM) without waiting; false when it could not be signalled.
// This process is never signalled.
bool SignalTerminate(uint32 pid);

// Waits until the process has ended; false on timeout (kInfinite waits for ever). A child
// of this process is reaped.
bool WaitForProcessExit(uint32 pid, uint32 timeoutMs);

// Starts a program with an argument vector (never through a shell). A Windows path is
// mapped to the host first; "X.exe" runs "X" when only that exists. A program without a
// folder is looked for on PATH. workingDir (a Windows or host path; empty: the current
// folder) is the child's current folder. The child's id goes to *pid when pid is given.
XResult LaunchProgram(std::string_view program, const std::vector<std::string>& args, std::string_view workingDir,
                      uint32* pid);

// The running processes whose module name matches (ModuleNameMatches), in id order. This
// process is never among them.
std::vector<uint32> ProcessesWithModule(std::string_view moduleName);

// Terminates every process whose module name matches (TerminateProcess with graceMs),
// never this process. kXOk when all of them are gone (or there were none), kXErrFailed
// when one could not be ended.
XResult TerminateProcessesWithName(std::string_view moduleName, uint32 graceMs);

// LaunchProgram for a program that nobody waits for: the process's one reaper thread waits for
// its end, so that it never stays behind as a zombie. A start that cannot be watched (the
// reaper thread or room to note the child cannot be made) is refused before anything starts:
// kXErrFailed, with errno saying why.
XResult LaunchDetached(std::string_view program, const std::vector<std::string>& args, std::string_view workingDir,
                       uint32* pid);

// Launches the program and waits for its end, calling whileWaiting (when given) about
// every pollMs meanwhile. kXOk once it has ended; the launch's failure otherwise.
XResult RunAndWait(std::string_view program, const std::vector<std::string>& args, std::string_view workingDir,
                   const std::function<void()>& whileWaiting, uint32 pollMs = 20);

// A program opened for a start: the file itself and the folder it lies in, each a
// descriptor, and the host path they were reached by (the program's argv[0]).
// Both descriptors are closed when it goes.
struct OpenedProgram {
    int file = -1;    // O_PATH, close-on-exec
    int folder = -1;  // O_PATH | O_DIRECTORY
    std::string host;

    OpenedProgram() = default;
    ~OpenedProgram();
    OpenedProgram(const OpenedProgram&) = delete;
    OpenedProgram& operator=(const OpenedProgram&) = delete;
};

// Opens the program at a Windows or host path through access, links followed only inside
// its held folders ("X.exe" is "X" when only that exists), and the folder it lies in. False
// with errno set when it is not reached there (EXDEV: it lies in no held folder or a link on
// the way leads out of one) or is no regular file (EISDIR, EACCES).
bool OpenProgram(const DriveAccess& access, std::string_view program, OpenedProgram& opened);

// Starts the program file open at programFd (never by a name: the file is the one started,
// whatever lies at its path by now), with an argument vector (argv0 and args; no shell).
// folderFd (a folder's descriptor; -1: the current folder) becomes the child's current
// folder. The child starts with default signal handling and nothing blocked, and inherits
// no descriptors besides standard input, output and error. A script ("#!") is started by
// its interpreter as "/dev/fd/N": its $0 is that name, not its path. kXErrFailed (errno
// set) when it could not be started. The child's id goes to *pid when pid is given.
XResult LaunchProgramAt(int programFd, int folderFd, const std::string& argv0, const std::vector<std::string>& args,
                        uint32* pid);
// LaunchProgramAt for a program that nobody waits for, reaped and refused as LaunchDetached.
XResult LaunchDetachedAt(int programFd, int folderFd, const std::string& argv0, const std::vector<std::string>& args,
                         uint32* pid);
// LaunchProgramAt, then waits for its end as RunAndWait does.
XResult RunAndWaitAt(int programFd, int folderFd, const std::string& argv0, const std::vector<std::string>& args,
                     const std::function<void()>& whileWaiting, uint32 pollMs = 20);

}  // namespace platform
