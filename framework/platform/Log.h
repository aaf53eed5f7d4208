// Lines the platform layer has to report (a damaged store, say). They go to the sink that
// the framework installs (its log), or to the standard error stream while there is none.
#pragma once

namespace platform {

using LogSink = void (*)(const char* line);

// Installs the sink (null: the standard error stream again).
void SetLogSink(LogSink sink);
// Formats one line and hands it to the sink.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
