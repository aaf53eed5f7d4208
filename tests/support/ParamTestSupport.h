// Test support: parameter description rows built in one call.
#pragma once

#include <cstdio>

#include "core/XParam.h"

namespace th::test {

// A parameter description row; the name is cut to the row's name field.
inline XParamDesc ParamRow(const char* name, int32 unit, double min, double max, double def = 0.0, int32 steps = 1,
                           int32 flags = 0, const XParamCallbacks* callbacks = nullptr) {
    XParamDesc row;
    row.id = -1;
    std::snprintf(row.name, sizeof row.name, "%s", name);
    row.unit = unit;
    row.min = min;
    row.max = max;
    row.defaultValue = def;
    row.steps = steps;
    row.flags = flags;
    row.callbacks = callbacks;
    return row;
}

}  // namespace th::test
