// The order in which process-wide objects are destroyed at a program's end, seen from a
// child process that ends through exit() so that the static destructors run as they would
// at any program's end.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/XGlobalObjects.h"

namespace th::test {

// The pipe the child writes the destroyed objects' names to.
inline int& ExitNamesPipe() {
    static int fd = -1;
    return fd;
}

// The exit hook of the child: each destroyed object's name, one per line, to the pipe.
inline void WriteDestroyedName(const char* name) {
    const std::string line = std::string(name) + "\n";
    if (write(ExitNamesPipe(), line.data(), line.size()) < 0) _exit(3);
}

// Runs body in a child that then ends through exit() (body may call exit() itself); answers
// the names of the objects destroyed at its exit, in order, or nothing when the child did
// not exit cleanly with status 0.
inline std::vector<std::string> NamesDestroyedAtExit(void (*body)()) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ExitNamesPipe() = fds[1];
        SetGlobalExitHook(&WriteDestroyedName);
        body();
        exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    std::vector<std::string> names;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        names.push_back(text.substr(start, end - start));
    return names;
}

// The names that are among the expected ones, in the order they came.
inline std::vector<std::string> OnlyKnown(const std::vector<std::string>& names,
                                          const std::vector<std::string>& expected) {
    std::vector<std::string> known;
    for (const std::string& name : names)
        if (std::find(expected.begin(), expected.end(), name) != expected.end()) known.push_back(name);
    return known;
}

}  // namespace th::test
