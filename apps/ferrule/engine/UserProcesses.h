// The user's programs that stand in an install's way: matching a process by its module
// name, ending the processes of a module, and asking an application to quit by its window
// before they are ended. A package names the module; the installer's own process is never
// ended. Every step goes through the platform layer and logs to the main log.
#pragma once

#include <functional>

#include "core/XTypes.h"

// Whether the process's module name is the name (with or without ".exe", any case); each
// step is logged ("ProcessMatch: ..."): a process that is not there does not open.
bool ProcessMatch(uint32 pid, const char* moduleName);
// Terminates the process when its module name matches, logging each step: 0 (also when it
// does not match), or kXErrFailed when it is not there ("OpenProcess returns NULL"), ended
// before it could be ("GetExitCodeProcess failed") or could not be ended. The installer's
// own process is never ended.
XResult KillAllProcessesWithName(uint32 pid, const char* moduleName);
// Whether a process with that module name runs (the installer itself aside), each process
// matched with ProcessMatch's steps in id order; the first one's id goes to pid.
bool SaveCurrentDocInApp(const char* moduleName, uint32& pid);
// Asks the application's window (found by its title) to close and waits up to 30 s for it
// to go, polling every 50 ms with a slice of the installer's wait in between (wait(ms): a
// dispatch round, then a pause of ms; false once a stop has been asked), then runs
// KillAllProcessesWithName's steps on every process, with a dispatch round (wait(0)) before
// each, so that each one with the module name is terminated (never the installer). A stop
// asked during the wait ends it: nothing is terminated and the answer is kXErrFailed. Without a display,
// the window step asks the processes themselves to end (SIGTERM). 0, or kXErrFailed when a
// window found can be asked neither way.
XResult ShutdownApp(const char* moduleName, const char* windowTitle, const std::function<bool(uint32 ms)>& wait);
