/*
 * Answers questions about the machine from the environment and the system, asking anew at each
 * call.
 */
#include "platform/System.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool IsEmbeddedSystem() {
    const char* v = std::getenv("TARNHOLT_EMBEDDED");
    return v && std::strcmp(v, "1") == 0;
}

std::string LocalHostName() {
    char name[256] = {};
    // The last byte stays zero, so even a cut name is terminated.
    if (gethostname(name, sizeof(name) - 1) != 0) return std::string();
    return std::string(name);
}

std::string JoystickDevicePath() {
    // An empty variable counts as unset; a set path is returned without checking that it exists.
    if (const char* v = std::getenv("TARNHOLT_JOYSTICK"); v && *v) return v;
    for (int i = 0; i < 32; ++i) {
        const std::string path = "/dev/input/js" + std::to_string(i);
        struct stat st {};
        if (stat(path.c_str(), &st) == 0) return path;
    }
    return std::string();
}

}  // namespace platform
