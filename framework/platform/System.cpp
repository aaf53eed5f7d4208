#include "platform/System.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform {

bool IsEmbeddedSystem() {
    const char* v = std::getenv("TARNHOLT_EMBEDDED");
    return v && std::strcmp(v, "1") == 0;
}

std::string LocalHostName() {
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0) return std::string();
    return std::string(name);
}

}  // namespace platform
