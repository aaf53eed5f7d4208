// System queries.
#pragma once

#include <string>

namespace platform {

// True only when the environment variable TARNHOLT_EMBEDDED is "1".
bool IsEmbeddedSystem();

// The local host name (gethostname); empty on failure.
std::string LocalHostName();

}  // namespace platform
