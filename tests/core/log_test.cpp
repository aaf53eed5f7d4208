// The framework log: lines kept before it opens, the start and stop lines, cut and forged
// texts, lines that survive a crash, and threads logging while it opens and closes.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "FileSupport.h"
#include "TestRoot.h"
#include "core/XColor.h"
#include "core/XLog.h"
#include "core/XPrintableText.h"

namespace fs = std::filesystem;

namespace {

// Splits at CR LF; false when a line ends otherwise.
bool SplitCrLf(const std::string& text, std::vector<std::string>& lines) {
    lines.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) return false;
        const std::string line = text.substr(pos, end - pos);
        if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) return false;
        lines.push_back(line);
        pos = end + 2;
    }
    return true;
}

const std::string kDashes(72, '-');
const std::regex kStarted(R"(Started At:  \d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d{1,2}\.\d{1,2})");
const std::regex kClosing(R"(Closing Log on \d{1,2}/\d{1,2}/\d{4} \d{1,2}:\d{1,2}\.\d{1,2})");

}  // namespace

// Runs first in this program: nothing has opened a log yet.
TEST(Log, LinesBeforeTheLogOpensFollowTheBanner) {
    LogPrintf("early %d", 1);
    LogPrintfTo(kLogMain, "early %s", "two");
    LogPrintf("%s", "");  // an empty line text is still a line
    const char* empty = "";
    LogPrintf(empty);  // an empty format is nothing
    ASSERT_NE(OpenFrameworkLog(), nullptr);
    LogPrintf("after");
    CloseFrameworkLog();
    LogPrintf("after the close: dropped");

    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLf(th::test::ReadFileText("log.txt"), lines));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], kDashes);
    EXPECT_EQ(lines[1], "Application");
    EXPECT_TRUE(std::regex_match(lines[2], kStarted)) << lines[2];
    EXPECT_EQ(lines[3], kDashes);
    EXPECT_EQ(lines[4], "early 1");
    EXPECT_EQ(lines[5], "early two");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "after");
    EXPECT_TRUE(std::regex_match(lines[8], kClosing)) << lines[8];
    EXPECT_EQ(CurrentLog(), nullptr);
    EXPECT_EQ(MainLog(), nullptr);
}

TEST(Log, StartAndStopWriteFiveLinesAndTruncate) {
    th::test::WriteFileText("log.txt", "from the last run\n");
    SetLogApplicationInfo("Inkrail", "1.2.3");
    ASSERT_NE(OpenFrameworkLog(), nullptr);
    const char* empty = "";
    LogPrintf(empty);
    LogPrintf(nullptr);
    CloseFrameworkLog();
    SetLogApplicationInfo(nullptr, nullptr);

    const std::string text = th::test::ReadFileText("log.txt");
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLf(text, lines)) << text;
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], kDashes);
    EXPECT_EQ(lines[1], "Inkrail - Version: 1.2.3");
    EXPECT_TRUE(std::regex_match(lines[2], kStarted));
    EXPECT_EQ(lines[3], kDashes);
    EXPECT_TRUE(std::regex_match(lines[4], kClosing));
}

TEST(Log, OpenLogVariants) {
    EXPECT_EQ(OpenLog(true, "disabled.txt", true), nullptr);
    EXPECT_FALSE(fs::exists("disabled.txt"));

    // Without truncation the log appends.
    th::test::WriteFileText("append.txt", "kept\r\n");
    XLog* log = OpenLog(false, "append.txt", false);
    ASSERT_NE(log, nullptr);
    LogPrintfTo(log, "to this log %d", 7);
    LogPrintfTo(kLogSecond, "the second slot is empty");
    LogPrintfTo(log, nullptr);
    CloseLog(log);
    CloseLog(nullptr);
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLf(th::test::ReadFileText("append.txt"), lines));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "kept");
    EXPECT_EQ(lines[5], "to this log 7");

    // A file that cannot be opened still makes a log whose writes do nothing.
    XLog* nowhere = OpenLog(false, "no\\such\\folder\\log.txt", true);
    ASSERT_NE(nowhere, nullptr);
    SetCurrentLog(nowhere);
    LogPrintf("into nothing");
    CloseLog(nowhere);
    EXPECT_EQ(CurrentLog(), nullptr);
    EXPECT_FALSE(fs::exists("no"));
}

// A text argument shows at most kLoggedTextMost characters (however long the text, the
// line costs only that), a line at most 4095; other conversions and given precisions
// are kept.
TEST(Log, LongTextsAndLinesAreCut) {
    XLog* log = OpenLog(false, "long.txt", true);
    SetCurrentLog(log);
    const std::string big(100000, 'q');
    const std::string most(kLoggedTextMost, 'q');
    LogPrintf("%s", big.c_str());
    LogPrintf("%s|%s|%s|%s|%s", big.c_str(), big.c_str(), big.c_str(), big.c_str(), big.c_str());
    LogPrintf("%.3s %-6s| %5d %% %%s %ls %c", "abcdef", "ab", 42, L"wide", 'z');
    LogPrintf("%*s|%-*.*s|", 4, "x", 5, 2, "abc");
    DebugPrintf("debug %s", "line");
    DebugPrintf("%s", big.c_str());
    SetCurrentLog(nullptr);
    CloseLog(log);
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLf(th::test::ReadFileText("long.txt"), lines));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[4], most);
    EXPECT_EQ(lines[5], (most + "|" + most + "|" + most + "|" + most + "|" + most).substr(0, 4095));
    EXPECT_EQ(lines[6], "abc ab    |    42 % %s wide z");
    EXPECT_EQ(lines[7], "   x|ab   |");
    EXPECT_EQ(lines[8], "debug line");
    EXPECT_EQ(lines[9], most);
}

TEST(Log, TextsCannotCutOrForgeLines) {
    XLog* log = OpenLog(false, "forged.txt", true);
    SetCurrentLog(log);
    const std::string forged = "Tools\r\nPackage row: Forged\n";
    LogPrintf("Package row: %s", forged.c_str());
    LogPrintf("Argument: %s|%c|", "a\tb\x7f\x1b[2J", '\n');
    LogPrintf("its own break stays at the end %s\n", "x\ny");
    LogPrintf("no texts\n");
    SetCurrentLog(nullptr);
    CloseLog(log);
    const std::string text = th::test::ReadFileText("forged.txt");
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), 9u) << text;
    EXPECT_EQ(lines[4], "Package row: Tools\\x0D\\x0APackage row: Forged\\x0A");
    EXPECT_EQ(lines[5], "Argument: a\\x09b\\x7F\\x1B[2J|\\x0A|");
    // A format's own trailing line break is written as the format says.
    EXPECT_EQ(lines[6], "its own break stays at the end x\\x0Ay\n");
    EXPECT_EQ(lines[7], "no texts\n");
    EXPECT_EQ(XPrintableText(std::string("a\0b\r", 4)), "a\\x00b\\x0D");
    EXPECT_EQ(XPrintableText("plain \xc3\xa9"), "plain \xc3\xa9");
}

// Lines reach the file within kLogFlushMs without a flush per line: a process that logs
// and then dies without closing its log (no exit handlers, no stdio flush) still leaves
// every line that it logged more than that long before.
TEST(Log, LinesReachTheFileSoonAndSurviveACrash) {
    fs::remove("crash.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        XLog* log = OpenLog(false, "crash.txt", true);
        SetCurrentLog(log);
        for (int i = 0; i < 1000; ++i) LogPrintf("line %d", i);
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kLogFlushMs));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLf(th::test::ReadFileText("crash.txt"), lines));
    ASSERT_EQ(lines.size(), 1004u);
    EXPECT_EQ(lines[4], "line 0");
    EXPECT_EQ(lines[1003], "line 999");

    // In this process: a line shows up while the log stays open.
    XLog* log = OpenLog(false, "soon.txt", true);
    LogPrintfTo(log, "soon");
    bool seen = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!seen && std::chrono::steady_clock::now() < until) {
        seen = th::test::ReadFileText("soon.txt").find("soon\r\n") != std::string::npos;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen);
    CloseLog(log);
}

TEST(Log, ThreadsLoggingAtOnceNeverTearLines) {
    XLog* log = OpenLog(false, "threads.txt", true);
    SetCurrentLog(log);
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Each thread's lines have their own length and letter, so a line built from
            // another thread's buffer shows.
            const std::string payload(50 + t * 37, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) {
                if (i % 2)
                    LogPrintf("T%d #%d %s", t, i, payload.c_str());
                else
                    LogPrintfTo(CurrentLog(), "T%d #%d %s", t, i, payload.c_str());
            }
        });
    }
    for (std::thread& th : threads) th.join();
    SetCurrentLog(nullptr);
    CloseLog(log);

    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLf(th::test::ReadFileText("threads.txt"), lines));
    ASSERT_EQ(lines.size(), 5u + kThreads * kLines);
    std::vector<int> next(kThreads, 0);
    const std::regex pattern(R"(T(\d) #(\d+) ([a-z]+))");
    for (size_t i = 4; i + 1 < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, pattern)) << lines[i];
        const int t = std::stoi(m[1]);
        EXPECT_EQ(std::stoi(m[2]), next[t]++);  // each thread's lines in its order
        EXPECT_EQ(m[3].str(), std::string(50 + t * 37, static_cast<char>('a' + t)));
    }
}

TEST(Log, CloseWhileOtherThreadsLogIsSafe) {
    for (int round = 0; round < 20; ++round) {
        XLog* log = OpenLog(false, "race.txt", true);
        SetCurrentLog(log);
        std::thread writer([] {
            for (int i = 0; i < 200; ++i) LogPrintf("racing %d", i);
        });
        CloseLog(log);  // the writer's later lines are dropped, never written to a freed log
        writer.join();
        EXPECT_EQ(CurrentLog(), nullptr);
    }
}

// A log is never opened through a link, nor on anything that is no regular file: a link
// at its path (to a file, to nothing, to a folder) is replaced by the log, whose target is
// left as it was; a pipe or a folder there is left alone and the log writes nothing.
TEST(Log, ALinkOrAnythingButAFileAtTheLogsPathIsNeverFollowed) {
    enum class At { LinkToFile, DanglingLink, LinkToFolder, Pipe, Folder };
    struct Case {
        const char* what;
        At at;
        bool truncate;
        bool written;
    } cases[] = {
        {"a link to a file, truncating", At::LinkToFile, true, true},
        {"a link to a file, appending", At::LinkToFile, false, true},
        {"a link to nothing", At::DanglingLink, true, true},
        {"a link to a folder", At::LinkToFolder, false, true},
        {"a pipe", At::Pipe, true, false},
        {"a folder", At::Folder, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = "links" + std::to_string(n++);
        fs::create_directories(folder + "/target folder");
        th::test::WriteFileText(folder + "/victim.txt", "victim\r\n");
        const fs::path at = fs::path(folder) / "log.txt";
        switch (c.at) {
            case At::LinkToFile: fs::create_symlink("victim.txt", at); break;
            case At::DanglingLink: fs::create_symlink("gone.txt", at); break;
            case At::LinkToFolder: fs::create_directory_symlink("target folder", at); break;
            case At::Pipe: ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); break;
            case At::Folder: fs::create_directory(at); break;
        }
        XLog* log = OpenLog(false, (folder + "\\log.txt").c_str(), c.truncate);
        ASSERT_NE(log, nullptr);
        LogPrintfTo(log, "the line of %s", c.what);
        CloseLog(log);

        EXPECT_EQ(th::test::ReadFileText(folder + "/victim.txt"), "victim\r\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(folder) / "gone.txt")));
        EXPECT_TRUE(fs::is_empty(fs::path(folder) / "target folder"));
        const fs::file_status status = fs::symlink_status(at);
        if (!c.written) {
            EXPECT_EQ(status.type(), c.at == At::Pipe ? fs::file_type::fifo : fs::file_type::directory);
            if (c.at == At::Folder) {
                EXPECT_TRUE(fs::is_empty(at));
            }
            continue;
        }
        ASSERT_EQ(status.type(), fs::file_type::regular);
        std::vector<std::string> lines;
        ASSERT_TRUE(SplitCrLf(th::test::ReadFileText(at), lines));
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[0], kDashes);
        EXPECT_NE(lines[4].find("log.txt was a symbolic link to "), std::string::npos) << lines[4];
        EXPECT_EQ(lines[5], std::string("the line of ") + c.what);
    }
}

// A log whose file has other names too (a hard link to a file elsewhere) is never written
// through them: judged on the file opened, the name is removed and the log made new in its
// place, and the other names keep every byte they held, truncating or appending.
TEST(Log, AFileWithOtherNamesAtTheLogsPathIsNeverWritten) {
    struct Case {
        const char* what;
        const char* name;
        int otherNames;
        bool truncate;
    } cases[] = {
        {"log.txt with one other name, truncating", "log.txt", 1, true},
        {"log.txt with one other name, appending", "log.txt", 1, false},
        {"log.txt with two other names", "log.txt", 2, true},
        {"relaunchLog.txt with one other name", "relaunchLog.txt", 1, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = "hard links" + std::to_string(n++);
        fs::create_directories(folder + "/outside");
        const std::string outside = folder + "/outside/victim.txt";
        th::test::WriteFileText(outside, "victim\r\n");
        for (int i = 1; i < c.otherNames; ++i)
            fs::create_hard_link(outside, folder + "/outside/also" + std::to_string(i) + ".txt");
        const fs::path at = fs::path(folder) / c.name;
        fs::create_hard_link(outside, at);
        XLog* log = OpenLog(false, (folder + "\\" + c.name).c_str(), c.truncate);
        ASSERT_NE(log, nullptr);
        LogPrintfTo(log, "the line of %s", c.what);
        CloseLog(log);

        EXPECT_EQ(th::test::ReadFileText(outside), "victim\r\n");
        EXPECT_EQ(fs::hard_link_count(outside), uintmax_t(c.otherNames));
        ASSERT_EQ(fs::symlink_status(at).type(), fs::file_type::regular);
        EXPECT_EQ(fs::hard_link_count(at), 1u);
        std::vector<std::string> lines;
        ASSERT_TRUE(SplitCrLf(th::test::ReadFileText(at), lines));
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[0], kDashes);
        EXPECT_EQ(lines[4], "The log " + fs::absolute(at).lexically_normal().string() + " was one of " +
                                std::to_string(c.otherNames + 1) +
                                " names of a file (a hard link): the name is removed and the log written in a new "
                                "file in its place");
        EXPECT_EQ(lines[5], std::string("the line of ") + c.what);
    }
}

// The log's file is opened once, by the check that it is a regular file of its own, so no
// link swapped in after the check can be followed.
TEST(Log, TheLogsFileIsOpenedOnce) {
    for (const bool truncate : {true, false}) {
        SCOPED_TRACE(truncate ? "truncating" : "appending");
        const std::string folder = truncate ? "once truncating" : "once appending";
        fs::create_directories(folder);
        th::test::WriteFileText(folder + "/log.txt", "kept\r\n");
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0) << std::strerror(errno);
        ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN | IN_CLOSE), 0) << std::strerror(errno);
        XLog* log = OpenLog(false, (folder + "\\log.txt").c_str(), truncate);
        ASSERT_NE(log, nullptr);
        LogPrintfTo(log, "one line");
        CloseLog(log);
        // Events are queued as the opens happen: all are there now. (Closes are watched too,
        // so that two opens in a row are not merged into one event.)
        int opens = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
            for (char* at = events; at < events + got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                if ((e->mask & IN_OPEN) && e->len > 0 && std::string(e->name) == "log.txt") ++opens;
                at += sizeof(inotify_event) + e->len;
            }
        }
        close(watch);
        EXPECT_EQ(opens, 1);
        const std::string text = th::test::ReadFileText(folder + "/log.txt");
        EXPECT_EQ(text.rfind("kept\r\n", 0) == 0, !truncate) << text;
        EXPECT_NE(text.find("one line\r\n"), std::string::npos) << text;
    }
}

// A program that runs for months with something away logs the same few lines again and again:
// a simulated day of two lines every 2 s stays within the bound. Repeated lines and runs of
// lines are each written every time. Lines that change take
// the log to its bound and no further, with a line saying the rest was not written, and the
// closing line still there.
TEST(Log, TheLogKeepsABoundedSize) {
    {
        XLog* log = OpenLog(false, "repeats.txt", true);
        SetCurrentLog(log);
        LogPrintf("start");
        for (int i = 0; i < 43200; ++i) {
            LogPrintf("the surface on \"%s\" went away", "port 1");
            LogPrintf("Exception in OpenInputPort: %s", "no such port");
        }
        LogPrintf("the surface is back");
        LogPrintf("the surface on \"%s\" went away", "port 1");
        SetCurrentLog(nullptr);
        CloseLog(log);
        std::vector<std::string> lines;
        ASSERT_TRUE(SplitCrLf(th::test::ReadFileText("repeats.txt"), lines));
        // Every line is written, and a day of them stays within the bound.
        EXPECT_EQ(lines.size(), 4u + 1 + 86400 + 2 + 1);
        EXPECT_LE(th::test::ReadFileText("repeats.txt").size(), kLogMostBytes);
        EXPECT_TRUE(std::regex_match(lines.back(), kClosing)) << lines.back();
    }
    {
        XLog* log = OpenLog(false, "cycles.txt", true);
        SetCurrentLog(log);
        const std::vector<std::string> logged{"a", "a", "b", "x", "b", "x", "c", "1", "2", "3", "4", "5", "1",
                                              "2", "3", "4", "5", "1", "2", "3", "4", "5", "d", "d", "d"};
        for (const std::string& line : logged) LogPrintf("%s", line.c_str());
        SetCurrentLog(nullptr);
        CloseLog(log);
        std::vector<std::string> lines;
        ASSERT_TRUE(SplitCrLf(th::test::ReadFileText("cycles.txt"), lines));
        const std::vector<std::string> expected(logged.begin(), logged.end());
        ASSERT_EQ(lines.size(), 4 + expected.size() + 1);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end() - 1), expected);
    }
    // Distinct lines: the log reaches the bound less the room kept for its end and stops there.
    XLog* log = OpenLog(false, "bounded.txt", true);
    SetCurrentLog(log);
    const std::string filler(1000, 'x');
    uint64 lastFit = 0;
    int written = 0;
    for (int i = 0; log->BytesWritten() < kLogMostBytes + 4096 && i < 100000; ++i) {
        const uint64 before = log->BytesWritten();
        LogPrintf("%06d %s", i, filler.c_str());
        if (log->BytesWritten() == before + 1009) {
            lastFit = log->BytesWritten();
            ++written;
        } else {
            break;
        }
    }
    const uint64 full = log->BytesWritten();
    for (int i = 0; i < 1000; ++i) LogPrintf("after the bound %d", i);
    EXPECT_EQ(log->BytesWritten(), full) << "nothing more once the bound is reached";
    SetCurrentLog(nullptr);
    CloseLog(log);
    // Measured just past the bound: the last line written fitted, the next would not have.
    EXPECT_LE(lastFit, kLogMostBytes - kLogClosingRoom);
    EXPECT_GT(lastFit + 1009, kLogMostBytes - kLogClosingRoom);
    const std::string text = th::test::ReadFileText("bounded.txt");
    EXPECT_LE(text.size(), kLogMostBytes);
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLf(text, lines));
    ASSERT_EQ(lines.size(), size_t(4 + written + 2));
    EXPECT_EQ(lines[lines.size() - 2],
              "The log has reached its bound of 4194304 bytes: the rest of this run's lines are not written");
    EXPECT_TRUE(std::regex_match(lines.back(), kClosing)) << lines.back();
}

TEST(Stopwatch, MeasuresMicroseconds) {
    SetCpuClockMhz(0);
    XStopwatch zero;
    EXPECT_EQ(zero.ElapsedMicros(), 0xFFFFFFFFu);

    CalibrateCpuClock();
    const uint32 mhz = CpuClockMhz();
    EXPECT_GT(mhz, 50u);
    EXPECT_LT(mhz, 20000u);

    XStopwatch watch;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint32 us = watch.ElapsedMicros();
    EXPECT_GE(us, 15000u);
    EXPECT_LT(us, 60000000u) << "only a stopwatch that runs away reads a minute for 20 ms";
    // Start counts from now: started after a second watch, it reads no more than that one
    // (read after it), however long the thread waits in between; a Start that kept the old
    // start would read at least the 20 ms of the sleep more. (A millisecond is allowed for
    // the counters of two cores, should the thread move between the reads.)
    XStopwatch later;
    watch.Start();
    const uint32 restarted = watch.ElapsedMicros();
    EXPECT_LE(restarted, later.ElapsedMicros() + 1000u);
}

TEST(SystemServices, FoldersHostAndColours) {
    EXPECT_STREQ(GetSystemFolder(), "");
    SetSystemFolder("C:\\Program Files\\Inkrail\\System");
    EXPECT_STREQ(GetSystemFolder(), "C:\\Program Files\\Inkrail\\System");
    SetSystemFolder(nullptr);
    EXPECT_STREQ(GetSystemFolder(), "");
    EXPECT_STREQ(GetWindowsFolder(), "C:\\Windows");
    EXPECT_STRNE(HostNameBuffer(), "");
    GetHostName();
    EXPECT_STRNE(HostNameBuffer(), "");

    uint16 month, day, year, hour, minute, second;
    GetLocalDateTime(month, day, year, hour, minute, second);
    EXPECT_GE(month, 1);
    EXPECT_LE(month, 12);
    EXPECT_GE(year, 2024);
    EXPECT_LE(second, 60);

    EXPECT_EQ(ChooseColorCustomColors()[15], XColor(0, 0, 0, 255));
    XColor c(1, 2, 3, 4);
    EXPECT_FALSE(XChooseColor(c));
    EXPECT_EQ(c, XColor(1, 2, 3, 4));
    SetColorChooser([](XColor& chosen) {
        chosen = XColor(chosen.red + 10, 20, 30, 40);
        return true;
    });
    EXPECT_TRUE(XChooseColor(c));
    EXPECT_EQ(c, XColor(11, 20, 30, 255));
    SetColorChooser([](XColor& chosen) {
        chosen = XColor(0, 0, 0, 0);
        return false;  // cancelled
    });
    EXPECT_FALSE(XChooseColor(c));
    EXPECT_EQ(c, XColor(11, 20, 30, 255));
    SetColorChooser(nullptr);
}
