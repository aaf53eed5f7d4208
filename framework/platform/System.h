// System queries.
#pragma once

#include <string>

namespace platform {

// True only when the environment variable TARNHOLT_EMBEDDED is "1".
bool IsEmbeddedSystem();

// The local host name (gethostname); empty on failure.
std::string LocalHostName();

// The joystick device to read button events from (Linux joystick events): the path in the
// environment variable TARNHOLT_JOYSTICK when set, else the first of /dev/input/js0 to js31
// that exists; empty when there is none.
std::string JoystickDevicePath();

}  // namespace platform
