// SHOW_INSTRUCTIONS of long texts: the installer reads and shows the first 256 KB of the file
// at most, cut at a line break or a character's boundary, with a line saying the rest is not
// shown; a 50 MB text took 2.3 GB and more than a minute.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "FerruleTestSupport.h"
#include "ScriptFixture.h"
#include "engine/InstructionText.h"

using namespace ferrule_test;
using namespace std::string_literals;

namespace {

class InstructionsHost : public InstallerHost {
public:
    void SetProgress(const char*, int32) override {}
    void DispatchRound() override {}
    void Sleep(uint32) override {}
    int32 ShowInstructions(const XString& text) override {
        shown.push_back(text.CStr());
        return 1;
    }
    std::vector<std::string> shown;
};

class Instructions : public ScriptFixture<InstructionsHost> {};

// The bytes this process has read from files so far.
long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Numbered lines ("line 1 of the instructions", ...) up to the size, each ended as given.
std::string Lines(size_t size, const std::string& end) {
    std::string text;
    for (int i = 1; text.size() < size; ++i) text += "line " + std::to_string(i) + " of the instructions" + end;
    text.resize(size);
    return text;
}

TEST_F(Instructions, LongTextsShowTheirStartAndALineSayingTheRestIsNotShown) {
    const size_t bound = kMaxInstructionBytes;
    const std::string cut = kInstructionsCutLine;
    const std::string crlf = Lines(50 << 20, "\r\n");
    const std::string lf = Lines(bound + 1, "\n");
    std::string accents;  // "é" is two bytes: the bound falls inside one
    while (accents.size() < bound + 1001) accents += "\xc3\xa9";
    accents.insert(0, "x");
    const std::string shortLines = "title\r\n" + std::string(bound, 'w');
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"a text of exactly the bound", Lines(bound, "\r\n"), Lines(bound, "\r\n")},
        {"50 MB of CR LF lines", crlf, crlf.substr(0, crlf.rfind("\r\n", bound - 2) + 2) + cut},
        {"one byte past the bound, LF lines", lf, lf.substr(0, lf.rfind('\n', bound - 2) + 1) + cut},
        {"a line longer than half the bound, split inside a character", accents,
         accents.substr(0, bound - 1) + "\n" + cut},
        {"a first line only, then one line past the bound", shortLines, shortLines.substr(0, bound) + "\r\n" + cut},
        {"a NUL byte, then more than the bound", "before\0after"s + crlf.substr(0, bound), "before"},
    };
    size_t cutLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHost(Host("C:\\Pkg\\Readme.txt"), c.text);
        host.shown.clear();
        const long long readBefore = BytesRead();
        const double start = ThreadSeconds();
        EXPECT_EQ(RunText("SHOW_INSTRUCTIONS = \"Readme.txt\""), kXOk);
        const double seconds = ThreadSeconds() - start;
        const long long read = BytesRead() - readBefore;
        ASSERT_EQ(host.shown.size(), 1u);
        const std::string& shown = host.shown[0];
        EXPECT_EQ(shown.size(), c.shown.size());
        EXPECT_TRUE(shown == c.shown) << "ends with: " << shown.substr(shown.size() > 80 ? shown.size() - 80 : 0);
        // The file is read no further than the bound (and the script besides).
        EXPECT_LT(read, static_cast<long long>(bound) + 64 * 1024) << "bytes read";
        EXPECT_LT(seconds, 0.5);
        RecordProperty(std::string(c.name) + ": bytes read", std::to_string(read));
        RecordProperty(std::string(c.name) + ": seconds", std::to_string(seconds));
        const bool wasCut = c.shown.size() > cut.size() && c.shown.substr(c.shown.size() - cut.size()) == cut;
        const std::string line =
            "SHOW_INSTRUCTIONS: C:\\Pkg\\Readme.txt is longer than 262144 bytes; only its start is shown\r\n";
        const std::string log = Log();
        size_t lines = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
        cutLines += wasCut;
        EXPECT_EQ(lines, cutLines) << "the log says so for each cut text";
    }
}

}  // namespace
