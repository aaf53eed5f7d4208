// Outside text as it may stand in one line of a log (or of stderr).
#pragma once

#include <string>
#include <string_view>

// The text with its control bytes (a NUL, a line break, a tab) shown as "\xNN", so that it
// can neither cut a line nor forge lines of its own. Every line the log formats passes
// through it, all but a line break that ends the format itself.
std::string XPrintableText(std::string_view text);
