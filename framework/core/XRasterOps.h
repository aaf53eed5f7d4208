// The raster operations the drawing ports of both editions take when they copy a picture
// or a port: a plain copy, and a copy tinted by the port's colour (which the ports draw
// the same).
#pragma once

#include "core/XTypes.h"

constexpr int32 kXRasterSrcCopy = 0xCC0020;    // SRCCOPY
constexpr int32 kXRasterMergeCopy = 0xC000CA;  // MERGECOPY
