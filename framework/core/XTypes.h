// The framework's fixed-size integer types and result codes (kept by the platform layer).
#pragma once

#include "platform/Types.h"
