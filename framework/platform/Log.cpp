/*
 * Formats a line into a fixed buffer and passes it to an atomically held sink, or to stderr when
 * none is set.
 */
#include "platform/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace platform {

namespace {
std::atomic<LogSink> gSink{nullptr};
}  // namespace

void SetLogSink(LogSink sink) {
    gSink.store(sink);
}

void LogLine(const char* format, ...) {
    if (format == nullptr) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (LogSink sink = gSink.load())
        sink(line);
    else
        std::fprintf(stderr, "%s\n", line);
}

}  // namespace platform
