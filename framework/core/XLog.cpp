#include "core/XLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <system_error>

#include "core/XColor.h"
#include "core/XFile.h"
#include "core/XPrintableText.h"
#include "core/XProgramFolder.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/Threads.h"
#include "platform/Time.h"

namespace {

constexpr size_t kLineBytes = 4096;
constexpr size_t kMaxPendingLines = 2000;

// The process-wide log state. Made on first use and never destroyed, so objects logging
// from their destructors at exit still find it. One lock guards the log pointers and is
// held while a line is written, so a log cannot be closed under a writer's feet.
struct LogState {
    std::recursive_mutex lock;
    XLog* mainLog = nullptr;
    XLog* currentLog = nullptr;
    XLog* secondLog = nullptr;
    bool opened = false;              // a log has been made main or current
    std::deque<std::string> pending;  // lines logged before that
    bool hasApp = false;
    std::string appName;
    std::string appVersion;
    std::string systemFolder;
    std::string windowsFolder;
    char hostName[256] = "tarnholt";
    XColorChooser colorChooser = nullptr;
    XColor customColors[16] = {XColor(0, 0, 0), XColor(0, 0, 0), XColor(0, 0, 0), XColor(0, 0, 0),
                               XColor(0, 0, 0), XColor(0, 0, 0), XColor(0, 0, 0), XColor(0, 0, 0),
                               XColor(0, 0, 0), XColor(0, 0, 0), XColor(0, 0, 0), XColor(0, 0, 0),
                               XColor(0, 0, 0), XColor(0, 0, 0), XColor(0, 0, 0), XColor(0, 0, 0)};
};

LogState& State() {
    static LogState* state = new LogState;
    return *state;
}

std::atomic<uint32> gClockMhz{866};
std::atomic<bool> gLinesAsBefore{false};

// The format with a precision of kLoggedTextMost given to every "%s" that has none, so
// that formatting reads no further into a text than the line shows of it.
std::string BoundTexts(const char* format) {
    std::string out;
    out.reserve(std::strlen(format) + 16);
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        out += *p++;
        if (*p == '%') {
            out += *p++;
            continue;
        }
        while (*p && std::strchr("-+ #0'", *p)) out += *p++;
        while (*p && (*p == '*' || (*p >= '0' && *p <= '9'))) out += *p++;
        bool precision = false;
        if (*p == '.') {
            precision = true;
            out += *p++;
            while (*p && (*p == '*' || (*p >= '0' && *p <= '9'))) out += *p++;
        }
        const char* length = p;
        while (*p && std::strchr("hlLqjzt", *p)) ++p;
        if (*p == 's' && !precision) out += "." + std::to_string(kLoggedTextMost);
        out.append(length, p);
        if (*p) out += *p++;
    }
    return out;
}

bool IsControlByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// Shows the line's control bytes as "\xNN", except those that end the format itself (a
// format's own trailing line break), so that no text put into a line can cut it or forge
// lines of its own.
void EscapeControlBytes(char* line, const char* format) {
    size_t kept = 0;
    for (size_t n = std::strlen(format); kept < n && IsControlByte(format[n - 1 - kept]);) ++kept;
    const size_t length = std::strlen(line);
    const size_t body = length >= kept ? length - kept : 0;
    size_t first = 0;
    while (first < body && !IsControlByte(line[first])) ++first;
    if (first == body) return;
    std::string out(line, first);
    out += XPrintableText(std::string_view(line + first, body - first));
    out.append(line + body, length - body);
    const size_t fits = std::min(out.size(), kLineBytes - 1);
    std::memcpy(line, out.data(), fits);
    line[fits] = '\0';
}

void FormatLine(char* buffer, const char* format, va_list args) {
    if (gLinesAsBefore.load(std::memory_order_relaxed) || !std::strchr(format, '%')) {
        std::vsnprintf(buffer, kLineBytes, format, args);
    } else {
        std::vsnprintf(buffer, kLineBytes, BoundTexts(format).c_str(), args);
    }
    EscapeControlBytes(buffer, format);
}

// Writes the pending lines to the first log that opens (after its banner).
void FlushPending(LogState& s, XLog* log) {
    if (s.opened || !log) return;
    s.opened = true;
    for (const std::string& line : s.pending) log->WriteLine(line.c_str());
    s.pending.clear();
}

// One line to a log; before any log was opened, kept for the first one.
void Emit(LogState& s, XLog* log, const char* text) {
    if (log) {
        log->WriteLine(text);
    } else if (!s.opened && s.pending.size() < kMaxPendingLines) {
        s.pending.emplace_back(text);
    }
}

// Lines that could not be made or kept for want of memory (or of a thread to write them out).
std::atomic<int64> gLostLines{0};

// Formats a line and hands it to emit with the log lock held. Logging never throws: a line
// that memory does not allow is counted as lost.
template <typename EmitFn>
void EmitFormatted(const char* format, va_list args, EmitFn emit) {
    try {
        char line[kLineBytes];
        FormatLine(line, format, args);
        LogState& s = State();
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        emit(s, line);
    } catch (const std::bad_alloc&) {
        gLostLines.fetch_add(1, std::memory_order_relaxed);
    } catch (const std::system_error&) {
        gLostLines.fetch_add(1, std::memory_order_relaxed);
    }
}

// Makes log the one in slot (main or current); the first log to open takes the pending lines.
void SetLog(XLog* LogState::*slot, XLog* log) {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.*slot = log;
    FlushPending(s, log);
}

XLog* GetLog(XLog* LogState::*slot) {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.*slot;
}

void WriteBanner(XLog* log) {
    LogState& s = State();
    const std::string dashes(72, '-');
    uint16 month, day, year, hour, minute, second;
    GetLocalDateTime(month, day, year, hour, minute, second);
    char line[kLineBytes];
    log->WriteWholeLine(dashes.c_str());
    {
        std::lock_guard<std::recursive_mutex> guard(s.lock);
        if (s.hasApp)
            std::snprintf(line, sizeof(line), "%s - Version: %s", s.appName.c_str(), s.appVersion.c_str());
        else
            std::snprintf(line, sizeof(line), "Application");
    }
    log->WriteWholeLine(line);
    std::snprintf(line, sizeof(line), "Started At:  %d/%d/%d %d:%d.%d", month, day, year, hour, minute, second);
    log->WriteWholeLine(line);
    log->WriteWholeLine(dashes.c_str());
}

}  // namespace

// ---- XLog

void XLog::WriteText(const char* text) {
    XDataStream* stream = Stream();
    if (!stream) return;
    const uint32 length = static_cast<uint32>(std::strlen(text));
    stream->Write(text, length);
    stream->Write("\r\n", 2);
    fWritten += length + 2;
    LineWritten();
}

void XLog::WriteLine(const char* text) {
    XAutolock guard(&fLock);
    if (fFull || !Stream()) return;
    if (fWritten + std::strlen(text) + 2 > kLogMostBytes - kLogClosingRoom) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "The log has reached its bound of %llu bytes: the rest of this run's lines are not written",
                      static_cast<unsigned long long>(kLogMostBytes));
        WriteText(line);
        fFull = true;
        return;
    }
    WriteText(text);
}

void XLog::WriteWholeLine(const char* text) {
    XAutolock guard(&fLock);
    WriteText(text);
}

void XLog::WriteOut() {
    XAutolock guard(&fLock);
    Flush();
}

void XLog::LineWritten() {
    Flush();
}

XLogFile::XLogFile(const char* path) : fFile(new XFile(path)) {}

XLogFile::~XLogFile() {
    {
        std::lock_guard<std::mutex> held(fTimerLock);
        fStopFlushing = true;
    }
    fTimer.notify_all();
    if (fFlusher.joinable()) fFlusher.join();
    delete fFile;
}

XDataStream* XLogFile::Stream() {
    return fFile;
}

void XLogFile::CloseStream() {
    // The closing lines are written out before the file closes; the flusher has nothing
    // left to do.
    {
        std::lock_guard<std::mutex> held(fTimerLock);
        fStopFlushing = true;
    }
    fTimer.notify_all();
    if (fFile->IsOpen()) {
        const XResult flushed = fFile->Flush();
        const XResult closed = fFile->Close();
        // The log cannot hold the news that it could not be written: it goes to stderr.
        if (flushed != kXOk || closed != kXOk)
            std::fprintf(stderr, "XLog: %s could not be written to the end\n", fFile->Path().CStr());
    }
}

void XLogFile::Flush() {
    // A failed flush keeps the lines buffered for the next one; the close reports a log that
    // cannot be written.
    (void)fFile->Flush();
}

void XLogFile::LineWritten() {
    if (gLinesAsBefore.load(std::memory_order_relaxed)) {
        Flush();
        return;
    }
    std::lock_guard<std::mutex> held(fTimerLock);
    if (fStopFlushing || fDirty) return;
    fDirty = true;
    fDirtySince = std::chrono::steady_clock::now();
    if (!fFlusher.joinable()) fFlusher = std::thread([this] { FlushLoop(); });
    fTimer.notify_all();
}

void XLogFile::FlushLoop() {
    std::unique_lock<std::mutex> held(fTimerLock);
    for (;;) {
        fTimer.wait(held, [this] { return fStopFlushing || fDirty; });
        if (fStopFlushing) return;
        // Lines wait at most kLogFlushMs after the first unwritten one was logged.
        const auto due = fDirtySince + std::chrono::milliseconds(kLogFlushMs);
        if (fTimer.wait_until(held, due, [this] { return fStopFlushing; })) return;
        fDirty = false;
        held.unlock();
        {
            // Not under the timer's lock: a writer holds the log's lock while it takes that.
            XAutolock guard(&Lock());
            Flush();
        }
        held.lock();
    }
}

// ---- opening and closing

namespace {

// Opens the log's file for reading and writing, once and never through a link: a symbolic
// link at the path is removed (its target left alone) and a new file made in its place, and
// so is a file with more than one name (a hard link), whose other names keep what they
// hold. -1 when the path is no regular file (a folder, a pipe, a device) or cannot be
// opened or made one. The file is name in the folder held as folder (AT_FDCWD: name is a
// path walked by name); shown names it in notes. note tells what was done or found, or
// stays empty.
int OpenLogFile(int folder, const char* name, const std::string& shown, std::string& note) {
    note.clear();
    // Not waiting for a pipe's other end: the file is checked before it is used.
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(folder, name, flags, 0644);
    if (fd < 0 && errno == ELOOP) {
        char target[4096];
        const ssize_t length = ::readlinkat(folder, name, target, sizeof target - 1);
        target[length > 0 ? length : 0] = '\0';
        if (::unlinkat(folder, name, 0) != 0) {
            note = "The log " + shown + " is a symbolic link that cannot be removed (" + std::strerror(errno) +
                   "): it is not written";
            return -1;
        }
        note = "The log " + shown + " was a symbolic link to " + XPrintableText(target) +
               ": the link is removed and the log written in its place";
        fd = ::openat(folder, name, flags | O_EXCL, 0644);
    }
    if (fd < 0) {
        const int error = errno;
        // A file that cannot be opened (a missing folder, no access) makes a log that writes
        // nothing, without a note.
        if (error != ENXIO && error != EISDIR && error != ELOOP && error != EEXIST) return -1;
        note = "The log " + shown +
               (error == ENXIO || error == EISDIR ? std::string(" is no regular file")
                                                  : std::string(" cannot be made: ") + std::strerror(error)) +
               ": it is not written";
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        note = "The log " + shown + " is no regular file: it is not written";
        return -1;
    }
    if (st.st_nlink > 1) {
        // Judged on the file opened: writing it would write every other name of it (a file
        // outside the machine, say), and truncating it would empty them all.
        ::close(fd);
        const std::string names = std::to_string(st.st_nlink);
        if (::unlinkat(folder, name, 0) != 0) {
            note = "The log " + shown + " is one of " + names +
                   " names of a file (a hard link) that cannot be removed (" + std::strerror(errno) +
                   "): it is not written";
            return -1;
        }
        note = "The log " + shown + " was one of " + names +
               " names of a file (a hard link): the name is removed and the log written in a new file in its place";
        fd = ::openat(folder, name, flags | O_EXCL, 0644);
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            const int error = fd < 0 ? errno : EEXIST;
            if (fd >= 0) ::close(fd);
            note = "The log " + shown + " was one of " + names +
                   " names of a file (a hard link) and cannot be made new (" + std::strerror(error) +
                   "): it is not written";
            return -1;
        }
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

XLog* OpenLogAt(int folder, const char* name, const char* path, bool truncate) {
    XLogFile* log = new XLogFile(path);
    std::string note;
    const std::string shown = folder == AT_FDCWD ? std::string(name) : platform::ToHostPath(path ? path : "").string();
    const int fd = OpenLogFile(folder, name, XPrintableText(shown), note);
    if (fd >= 0 && log->File()->OpenDescriptor(fd, truncate ? 0x8B : 0x0B) == kXOk && !truncate)
        log->File()->Seek(0, 2);
    WriteBanner(log);
    if (!note.empty()) {
        std::fprintf(stderr, "%s\n", note.c_str());
        log->WriteLine(note.c_str());
    }
    return log;
}

// The program's own folder, held from the first call on (-1: not held).
struct HeldFolder {
    std::mutex lock;
    bool tried = false;
    int fd = -1;
};

HeldFolder& Held() {
    static HeldFolder* held = new HeldFolder;
    return *held;
}

}  // namespace

XLog* OpenLog(bool disabled, const char* path, bool truncate) {
    if (disabled) return nullptr;
    const std::filesystem::path host = platform::ToHostPath(path ? path : "");
    return OpenLogAt(AT_FDCWD, host.c_str(), path, truncate);
}

int HoldProgramFolder() {
    HeldFolder& h = Held();
    std::lock_guard<std::mutex> guard(h.lock);
    if (!h.tried) {
        h.tried = true;
        h.fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    return h.fd;
}

int ProgramFolder() {
    HeldFolder& h = Held();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.fd;
}

XLog* OpenLogInProgramFolder(const char* name, const char* path, bool truncate) {
    const int folder = ProgramFolder();
    return folder >= 0 ? OpenLogAt(folder, name, path, truncate) : OpenLog(false, path, truncate);
}

std::string ProgramFolderPath() {
    const int fd = ProgramFolder();
    if (fd < 0) {
        std::error_code ec;
        const std::filesystem::path current = std::filesystem::current_path(ec);
        return ec ? std::string() : platform::ToWindowsPath(current);
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::error_code ec;
    const std::filesystem::path where = std::filesystem::read_symlink(link, ec);
    return ec || where.empty() || where.native()[0] != '/' ? std::string() : platform::ToWindowsPath(where);
}

void CloseLog(XLog* log) {
    if (!log) return;
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    uint16 month, day, year, hour, minute, second;
    GetLocalDateTime(month, day, year, hour, minute, second);
    char line[kLineBytes];
    std::snprintf(line, sizeof(line), "Closing Log on %d/%d/%d %d:%d.%d", month, day, year, hour, minute, second);
    log->WriteWholeLine(line);
    {
        XAutolock logGuard(&log->Lock());
        log->CloseStream();
    }
    if (s.mainLog == log) s.mainLog = nullptr;
    if (s.currentLog == log) s.currentLog = nullptr;
    if (s.secondLog == log) s.secondLog = nullptr;
    delete log;
}

void SetCurrentLog(XLog* log) {
    SetLog(&LogState::currentLog, log);
}

XLog* CurrentLog() {
    return GetLog(&LogState::currentLog);
}

void SetMainLog(XLog* log) {
    SetLog(&LogState::mainLog, log);
}

XLog* MainLog() {
    return GetLog(&LogState::mainLog);
}

XLog* OpenFrameworkLog() {
    // Beneath the folder held since the start, where one is held: whatever is swapped in for a
    // folder above it later, the log stays where the program runs.
    std::string shown = ProgramFolderPath();
    if (shown.empty()) shown = "C:";
    while (shown.size() > 1 && (shown.back() == '\\' || shown.back() == '/')) shown.pop_back();
    const std::string path = shown + "\\log.txt";
    XLog* log = OpenLogInProgramFolder("log.txt", path.c_str(), true);
    if (XFile* file = static_cast<XLogFile*>(log)->File(); !file || !file->IsOpen()) {
        // Nothing logged from now on reaches a reader: say so where someone may see it.
        const int folder = ProgramFolder();
        const std::filesystem::path host = platform::ToHostPath(path);
        constexpr int kFlags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        const int fd = folder >= 0 ? ::openat(folder, "log.txt", kFlags, 0644) : ::open(host.c_str(), kFlags, 0644);
        const int error = fd < 0 ? errno : 0;
        if (fd >= 0) ::close(fd);
        std::fprintf(stderr, "The log %s cannot be written: %s\n", XPrintableText(host.string()).c_str(),
                     error ? std::strerror(error) : "it could not be opened");
    }
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.mainLog = log;
    s.currentLog = log;
    FlushPending(s, log);
    return log;
}

void CloseFrameworkLog() {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    CloseLog(s.mainLog);
}

void SetLogApplicationInfo(const char* name, const char* versionText) {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.hasApp = name != nullptr;
    s.appName = name ? name : "";
    s.appVersion = versionText ? versionText : "";
}

// ---- lines

void LogPrintfTo(int target, const char* format, ...) {
    if (!format || !*format) return;
    va_list args;
    va_start(args, format);
    EmitFormatted(format, args, [target](LogState& s, const char* line) {
        if (target != kLogSecond)
            Emit(s, s.mainLog, line);
        else if (s.secondLog)
            s.secondLog->WriteLine(line);
    });
    va_end(args);
}

void LogPrintfTo(XLog* target, const char* format, ...) {
    if (!format || !*format) return;
    va_list args;
    va_start(args, format);
    EmitFormatted(format, args,
                  [target](LogState& s, const char* line) { Emit(s, target ? target : s.mainLog, line); });
    va_end(args);
}

void LogPrintf(const char* format, ...) {
    if (!format || !*format) return;
    va_list args;
    va_start(args, format);
    EmitFormatted(format, args, [](LogState& s, const char* line) { Emit(s, s.currentLog, line); });
    va_end(args);
}

namespace {
// The platform layer's lines (a damaged registry store, say) join the framework's log.
void PlatformLine(const char* line) {
    LogPrintf("%s", line);
}
[[maybe_unused]] const bool gPlatformLinesLogged = (platform::SetLogSink(&PlatformLine), true);
}  // namespace

void DebugPrintf(const char* format, ...) {
    static thread_local bool busy = false;
    if (busy || !format || !*format) return;
    busy = true;
    char line[kLineBytes];
    va_list args;
    va_start(args, format);
    bool made = true;
    try {
        FormatLine(line, format, args);
    } catch (const std::bad_alloc&) {
        made = false;
        gLostLines.fetch_add(1, std::memory_order_relaxed);
    }
    va_end(args);
    if (made) LogPrintf("%.4095s", line);  // already formatted: the whole text
    busy = false;
}

int64 LostLogLines() {
    return gLostLines.load(std::memory_order_relaxed);
}

void SetLogLinesAsBefore(bool on) {
    gLinesAsBefore.store(on);
}

// ---- system services

void GetLocalDateTime(uint16& month, uint16& day, uint16& year, uint16& hour, uint16& minute, uint16& second) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    month = static_cast<uint16>(local.tm_mon + 1);
    day = static_cast<uint16>(local.tm_mday);
    year = static_cast<uint16>(local.tm_year + 1900);
    hour = static_cast<uint16>(local.tm_hour);
    minute = static_cast<uint16>(local.tm_min);
    second = static_cast<uint16>(local.tm_sec);
}

const char* GetSystemFolder() {
    return State().systemFolder.c_str();
}

void SetSystemFolder(const char* folder) {
    State().systemFolder = folder ? folder : "";
}

const char* GetWindowsFolder() {
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (s.windowsFolder.empty()) s.windowsFolder = platform::SpecialFolderPath(platform::SpecialFolder::Windows);
    return s.windowsFolder.c_str();
}

void GetHostName() {
    LogState& s = State();
    const std::string name = platform::LocalHostName();
    if (name.empty()) return;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    std::snprintf(s.hostName, sizeof(s.hostName), "%s", name.c_str());
}

const char* HostNameBuffer() {
    return State().hostName;
}

bool IsXPEmbedded() {
    return platform::IsEmbeddedSystem();
}

void SetColorChooser(XColorChooser chooser) {
    State().colorChooser = chooser;
}

XColor* ChooseColorCustomColors() {
    return State().customColors;
}

bool XChooseColor(XColor& c) {
    XColorChooser chooser = State().colorChooser;
    if (!chooser) return false;
    XColor chosen = c;
    if (!chooser(chosen)) return false;
    c = chosen;
    c.alpha = 255;
    return true;
}

// ---- clock and stopwatch

uint64 MeasureCpuMhz() {
    // Measured at the highest level so that the thread is not preempted between the two
    // counter reads; a refused change only makes the measurement noisier.
    const int32 level = platform::CurrentThreadLevel();
    platform::SetCurrentThreadLevel(5);
    uint64 frequency = platform::PerformanceFrequency();
    if (frequency == 0) frequency = 100000;
    uint64 counterTotal = 0;
    uint64 cycleTotal = 0;
    for (int round = 0; round < 3; ++round) {
        const uint64 c0 = platform::PerformanceCounter();
        uint64 c1, t1, c2, t2;
        do {
            c1 = platform::PerformanceCounter();
            t1 = platform::CycleCounter();
        } while (c1 - c0 < 100);
        do {
            c2 = platform::PerformanceCounter();
            t2 = platform::CycleCounter();
        } while (c2 - c1 < 600000);
        counterTotal += c2 - c1;
        cycleTotal += t2 - t1;
    }
    platform::SetCurrentThreadLevel(level);
    if (counterTotal == 0) return 0;
    // frequency x cycles can exceed 64 bits only for runs far longer than these rounds.
    return static_cast<uint64>(static_cast<unsigned __int128>(frequency) * cycleTotal / counterTotal);
}

void CalibrateCpuClock() {
    SetCpuClockMhz(static_cast<uint32>(MeasureCpuMhz() / 1000000));
}

uint32 CpuClockMhz() {
    return gClockMhz.load(std::memory_order_relaxed);
}

void SetCpuClockMhz(uint32 mhz) {
    gClockMhz.store(mhz, std::memory_order_relaxed);
}

XStopwatch::XStopwatch() : fStartHigh(0), fStartLow(0), fFlags(0) {
    Start();
}

void XStopwatch::Start() {
    const uint64 now = platform::CycleCounter();
    fStartHigh = static_cast<uint32>(now >> 32);
    fStartLow = static_cast<uint32>(now);
}

uint32 XStopwatch::ElapsedMicros() const {
    const uint64 start = (uint64(fStartHigh) << 32) | fStartLow;
    const uint64 ticks = platform::CycleCounter() - start;
    const uint32 rate = CpuClockMhz();
    if ((ticks >> 32) < rate) return static_cast<uint32>(ticks / rate);
    return 0xFFFFFFFF;
}

std::string XPrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (IsControlByte(c)) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}
