// The framework's line log ("log.txt" in the current folder), the microsecond stopwatch and
// a few small system services: local date and time, the system folder, the Windows folder,
// the host name and the XP Embedded test.
//
// Every log line is formatted, then written with "\r\n" under the log's lock. A log file
// writes its lines out at most kLogFlushMs after they were logged and when it closes, so the
// closing lines are always there and a crash loses at most that much; each text argument
// ("%s") shows at most kLoggedTextMost characters of its text (the text itself is not
// changed), so a line costs its own length. Lines from different threads never interleave. Lines logged before the first log
// is made current are kept and written to it once it is (after its banner); lines logged
// after the log was closed are dropped.
//
// Threads: every function from any thread; a log that CloseLog closed is not written to through a kept pointer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/XLocker.h"
#include "core/XTypes.h"

class XDataStream;
class XFile;
struct XColor;

// A log: a data stream that lines are written to, with its own lock.
class XLog {
public:
    XLog() = default;
    virtual ~XLog() = default;
    XLog(const XLog&) = delete;
    XLog& operator=(const XLog&) = delete;

    virtual XDataStream* Stream() = 0;
    virtual void CloseStream() {}
    virtual void Flush() {}

    XLocker& Lock() { return fLock; }

    // Writes one line, the text and "\r\n", under the log's lock, then LineWritten. A log
    // keeps a bounded size: a line that would take the log past kLogMostBytes (less room
    // kept for the closing lines) is not written, nor is any after it: one line says so.
    void WriteLine(const char* text);
    // Writes one line as it is (the banner, the closing line): never held back as a repeat
    // and written in the room kept for it.
    void WriteWholeLine(const char* text);
    // Bytes written to the log so far.
    uint64 BytesWritten() const { return fWritten; }
    // Writes out the lines logged so far at once (Flush under the log's lock), for readers
    // of the log that cannot wait for it to do so.
    void WriteOut();

protected:
    // Under the log's lock after each line: Flush.
    virtual void LineWritten();

private:
    void WriteText(const char* text);

    XLocker fLock;
    uint64 fWritten = 0;
    bool fFull = false;
};

// The most bytes a log writes (its banner and closing lines included): 4 MiB.
constexpr uint64 kLogMostBytes = 4u << 20;
// Room kept below kLogMostBytes for the lines that end a log.
constexpr uint64 kLogClosingRoom = 1024;

// The longest a log file waits before it writes out lines logged (milliseconds).
constexpr int kLogFlushMs = 100;
// The most characters of a text argument ("%s" without a precision) that a line shows.
constexpr int kLoggedTextMost = 1024;

// A log over a file that it owns. A file that cannot be opened still makes a log; its
// writes do nothing.
class XLogFile : public XLog {
public:
    explicit XLogFile(const char* path);
    ~XLogFile() override;

    XDataStream* Stream() override;
    void CloseStream() override;
    void Flush() override;

    XFile* File() const { return fFile; }

protected:
    // Asks the log's flusher thread (made on the first line) to write the lines out within
    // kLogFlushMs.
    void LineWritten() override;

private:
    void FlushLoop();

    XFile* fFile;
    std::mutex fTimerLock;  // guards what follows; taken after the log's lock, never before
    std::condition_variable fTimer;
    bool fDirty = false;  // lines logged and not written out
    bool fStopFlushing = false;
    std::chrono::steady_clock::time_point fDirtySince;
    std::thread fFlusher;
};

// disabled: null. Otherwise a new XLogFile on path, opened with XFile flags 0x8B (truncate)
// or 0x0B (positioned at the end), with the banner written. The caller owns the log.
// A log is the program's own file and is never written through a second name: a symbolic
// link at path, or a file there that has other names too (a hard link, judged on the file
// opened), is removed and the log made new in its place, its target or other names left as
// they were; anything else that is no regular file (a pipe, a device) is not opened at all.
// Either is told on stderr and, when the log is written, in it after the banner.
XLog* OpenLog(bool disabled, const char* path, bool truncate);
// Writes the closing line, closes the stream under the log's lock and deletes the log. A
// log that is the main or current log stops being it. Null does nothing.
void CloseLog(XLog* log);
// The target of LogPrintf. The first non-null log made current receives the lines that were
// logged before any log was open.
void SetCurrentLog(XLog* log);
XLog* CurrentLog();
// The main log (target 0 of LogPrintfTo).
void SetMainLog(XLog* log);
XLog* MainLog();

// The framework log: "log.txt" in the program's own folder when it is held (ProgramFolder,
// XProgramFolder.h), else in the current folder by its path ("C:" when it cannot be read),
// truncated, made the main and the current log. CloseFrameworkLog closes it.
XLog* OpenFrameworkLog();
void CloseFrameworkLog();

// The banner's second line names the application: "%s - Version: %s" with these texts once
// set (the application object sets them), otherwise "Application". Null clears them.
void SetLogApplicationInfo(const char* name, const char* versionText);

// Log targets of LogPrintfTo: 0 the main log, 1 the second log slot (never filled).
constexpr int kLogMain = 0;
constexpr int kLogSecond = 1;

// target: kLogMain, kLogSecond or an XLog*. A null or empty format writes nothing.
void LogPrintfTo(int target, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogPrintfTo(XLog* target, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One line to the current log; nothing for an empty format.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As LogPrintf; a call made from inside another DebugPrintf on the same thread is dropped.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logging never throws: a line that cannot be made or kept for want of memory (or of the
// thread that writes lines out) is dropped and counted here, process-wide.
int64 LostLogLines();
// With on, log files write every line out at once and text arguments show whole, as lines
// were written before; for benchmarks that compare the two. Off by default.
void SetLogLinesAsBefore(bool on);

// Local time.
void GetLocalDateTime(uint16& month, uint16& day, uint16& year, uint16& hour, uint16& minute, uint16& second);

// The system folder ("" until set; the application sets it at start).
const char* GetSystemFolder();
void SetSystemFolder(const char* folder);
// The Windows folder ("C:\Windows").
const char* GetWindowsFolder();
// Reads the host name into a process-wide buffer (a built-in default until read).
void GetHostName();
const char* HostNameBuffer();
bool IsXPEmbedded();

// The processor's time-stamp counter rate in Hz, measured against the performance counter.
uint64 MeasureCpuMhz();
// Clock rate (MHz) = MeasureCpuMhz() / 1000000.
void CalibrateCpuClock();
// The clock rate in MHz used by stopwatches: 866 until the calibration has run.
uint32 CpuClockMhz();
void SetCpuClockMhz(uint32 mhz);

// The colour dialog: opened on c's red, green and blue; confirmed, c becomes the chosen
// colour with alpha 255 and true is answered; cancelled, false and c unchanged. The toolkit
// layer installs the dialog; without one the answer is false.
typedef bool (*XColorChooser)(XColor& c);
void SetColorChooser(XColorChooser chooser);
bool XChooseColor(XColor& c);
// The dialog's 16 custom colours (black at start), kept from call to call.
XColor* ChooseColorCustomColors();

// A microsecond stopwatch on the time-stamp counter.
class XStopwatch {
public:
    XStopwatch();

    // Records the current time-stamp counter.
    void Start();
    // (counter now - start) / clock rate, or 0xFFFFFFFF when the result does not fit in 32
    // bits (also with a clock rate of 0).
    uint32 ElapsedMicros() const;

private:
    uint32 fStartHigh;
    uint32 fStartLow;
    uint32 fFlags;
};
