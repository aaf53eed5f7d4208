// The package builder over the engine: a build script stages files and zips them into
// archives that Info-ZIP lists and tests; the question, the final message and what each
// way of ending leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "FerruleTestSupport.h"
#include "InfoZipSupport.h"
#include "core/XLog.h"
#include "engine/PackageBuilder.h"
#include "engine/PackageZip.h"

using namespace ferrule_test;

namespace {

// Runs build scripts through RunBuild on a fresh machine root and judges them by what they leave:
// dialogs, log lines, return value and files. The fixture's Build writes the script to a host file
// and hands over the shared state, a host that records progress, dialogs that answer from a preset
// value, and a callback that counts opened windows. The tests then read those recordings back, and
// the archives through Info-ZIP and minizip. The expected dialogs are whole strings, with title,
// text and buttons joined by "|" as FakeDialogs records them.
constexpr const char* kQuestion = "Package Builder|Do you want to build the script \"Build.txt\"?|OK|Cancel";
constexpr const char* kComplete = "Package Builder|Build is complete.|OK";
constexpr const char* kFailed = "Package Builder|An error occurred while parsing the script file.|Quit";

// The fixed seed gives the same bytes on each run, and deflate can hardly shrink them, so the
// compressed stream stays about as long as the input.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(gen() & 0xFF);
    return s;
}

// Text that compresses well: the numbers run 0, 919, 838 and so on, and the last line is cut so
// that the result has exactly n bytes.
std::string TextLines(size_t n) {
    std::string s;
    for (size_t i = 0; s.size() < n; ++i) s += "line " + std::to_string(i * 7919 % 1000) + " of the staged text\n";
    s.resize(n);
    return s;
}

// The members last for a whole test, so a test that calls Build repeatedly must reset the dialogs
// and the window count itself.
class Builder : public LoggedRootTest {
protected:
    void SetUp() override {
        LoggedRootTest::SetUp();
        // The test with the blocked temporary folder relies on this name: it puts files at it and
        // at the same name with 1 to 4 added.
        state.tempFolder = "C:\\THITemp";
    }
    // An empty script writes no file, so the path then names a script that does not exist.
    XResult Build(const std::string& script, const std::string& path = "C:\\Work\\Build.txt") {
        if (!script.empty()) WriteHost(Host(path), script);
        return RunBuild(path.c_str(), state, host, dialogs, [this] { ++windowsOpened; });
    }
    // The line end is part of the search, so "Build Result: 0" must end its line, while other text
    // may stand before it.
    bool Logged(const std::string& line) { return Log().find(line + "\r\n") != std::string::npos; }

    InstallerState state;
    ProgressHost host;
    FakeDialogs dialogs;
    int windowsOpened = 0;
};

TEST_F(Builder, ABuildScriptStagesAndZipsPackagesThatInfoZipListsAndTests) {
    if (!HaveTool("unzip")) GTEST_SKIP() << "Info-ZIP unzip is not installed";
    // Files that span several deflate pieces, one exactly two pieces long, an empty one
    // and an empty folder, which leaves no trace.
    const std::map<std::string, std::string> tree = {
        {"app.exe", RandomBytes(2 << 20, 1)},
        {"data/readme.txt", TextLines(3 * 1024 * 1024 + 123)},
        {"data/empty.txt", ""},
        {"data/deep/mixed.bin", TextLines(700000) + RandomBytes(900000, 2) + TextLines(1500000)},
    };
    // The keys use "/" because TreeOf returns its paths that way, and the unpacked files are
    // compared with them at the end.
    for (const auto& [rel, data] : tree) WriteHost(Host("C:\\Work\\Src\\" + rel), data);
    fs::create_directories(Host("C:\\Work\\Src\\nothing"));

    // The same folder is zipped twice to cover both prefixes. Dropping the 13 characters of
    // "C:\Work\Stage" from "C:\Work\Stage\App" leaves "\App"; without that third value only the
    // drive goes, leaving "\Work\Stage\App". The second statement also separates its values with a
    // comma.
    ASSERT_EQ(Build("SET_SCRIPT_TYPE = \"BUILD\"\n"
                    "SET_SOURCE_DIR = \"C:\\Work\\Src\"\n"
                    "SET_DEST_DIR = \"C:\\Work\\Stage\\App\"\n"
                    "COPY_ALL\n"
                    "DO_COPY\n"
                    "SET_DEST_DIR = \"C:\\Work\\Out\"\n"
                    "ZIP_TO_FILE = \"C:\\Work\\Stage\\App\"; \"App.zip\"; \"C:\\Work\\Stage\"\n"
                    "ZIP_TO_FILE = \"C:\\Work\\Stage\\App\", \"Full.zip\"\n"),
              kXOk);
    EXPECT_EQ(dialogs.questions, std::vector<std::string>{kQuestion});
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{kComplete});
    EXPECT_EQ(windowsOpened, 1);
    EXPECT_EQ(host.lastPercent, 100);
    for (const char* text : {"Creating temp directory...", "Parsing build script...", "Build complete."})
        EXPECT_NE(std::find(host.texts.begin(), host.texts.end(), text), host.texts.end()) << text;
    EXPECT_TRUE(Logged("Running Build Package: C:\\Work\\Build.txt"));
    EXPECT_TRUE(Logged("Script File: C:\\Work\\Build.txt"));
    EXPECT_TRUE(Logged("Build Result: 0"));

    // Entry names: the prefix (the folder without the prefix length's characters, or without
    // its drive), a backslash and the path below it; a folder's files before its sub-folders'.
    const std::vector<std::string> expected = {"\\App\\app.exe", "\\App\\data\\readme.txt", "\\App\\data\\empty.txt",
                                               "\\App\\data\\deep\\mixed.bin"};
    for (const auto& [zip, prefix] : {std::pair{"App.zip", ""}, std::pair{"Full.zip", "\\Work\\Stage"}}) {
        SCOPED_TRACE(zip);
        const fs::path path = Host(std::string("C:\\Work\\Out\\") + zip);
        std::vector<std::string> names = th::test::InfoZipNames(path);
        ASSERT_EQ(names.size(), expected.size());
        // app.exe is the only file directly in the zipped folder, so its place is certain.
        EXPECT_EQ(names[0], prefix + expected[0]);
        // If the deep entry were missing, find would return end() and the order check would still
        // pass; the comparison of all names below catches that.
        const auto deep = std::find(names.begin(), names.end(), prefix + expected[3]);
        const auto shallow = std::find(names.begin(), names.end(), prefix + expected[1]);
        EXPECT_LT(shallow, deep) << "a folder's files come before its sub-folders'";
        std::vector<std::string> want;
        for (const std::string& name : expected) want.push_back(prefix + name);
        // Sorted because the order of files within one folder is left open: readme.txt and
        // empty.txt may come either way round.
        std::sort(names.begin(), names.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(names, want);

        std::string tested;
        EXPECT_TRUE(th::test::InfoZipTestsClean(path, &tested)) << tested;
        // The empty file too must be marked as deflated, not stored.
        for (const ZipEntryInfo& e : ListZip(path)) EXPECT_EQ(e.method, unsigned(Z_DEFLATED)) << e.name;
    }
    // What Info-ZIP unpacks is what was staged.
    const fs::path out = Host("C:\\Unpacked");
    fs::create_directories(out);
    // The exit status and the warnings are dropped; the comparison of the trees decides.
    RunShell("unzip -qq -o " + Quote(Host("C:\\Work\\Out\\App.zip")) + " -d " + Quote(out) + " 2>/dev/null");
    std::map<std::string, std::string> want;
    // "\App\data\readme.txt" must unpack as "App/data/readme.txt", without the leading backslash.
    for (const auto& [rel, data] : tree) want["App/" + rel] = data;
    EXPECT_EQ(TreeOf(out), want);
}

struct EndCase {
    const char* name;
    std::string script;  // "" runs a script that does not exist
    // 1 is OK and goes on; 2 is Cancel.
    int32 answer;        // to the question
    std::vector<std::string> messages;
    std::vector<const char*> made;     // archives that exist afterwards
    std::vector<const char*> notMade;  // archives that do not
    // Text the log must contain, or null to look for none.
    const char* logged;
};

TEST_F(Builder, EachWayOfEndingShowsItsMessageAndKeepsWhatWasMade) {
    const std::string zipStage = "SET_DEST_DIR = \"C:\\Work\\Out\"\nZIP_TO_FILE = \"C:\\Work\\Stage\"; \"A.zip\"\n";
    const std::vector<EndCase> cases = {
        {"cancel at the question", zipStage, 2, {}, {}, {"C:\\Work\\Out\\A.zip"}, nullptr},
        {"a build script that does not exist", "", 1, {kFailed}, {}, {}, "RunInstallScript: Could not load script"},
        {"a failing statement ends the script; the archive before it stays",
         zipStage + "COPY_FILE = \"x.txt\"\nZIP_TO_FILE = \"C:\\Work\\Stage\"; \"B.zip\"\n",
         1,
         {kFailed},
         {"C:\\Work\\Out\\A.zip"},
         {"C:\\Work\\Out\\B.zip"},
         "COPY_FILE: Error - source path not set"},
        {"an archive that cannot be created fails its statement",
         "SET_DEST_DIR = \"C:\\Work\\Out\"\nZIP_TO_FILE = \"C:\\Work\\Stage\"; \"NoFolder\\A.zip\"\n",
         1,
         {kFailed},
         {},
         {},
         "ZIP_TO_FILE: Error - zip file C:\\Work\\Out\\NoFolder\\A.zip could not be made whole"},
        {"ZIP_TO_FILE of a missing folder does nothing",
         "SET_DEST_DIR = \"C:\\Work\\Out\"\nZIP_TO_FILE = \"C:\\Work\\Missing\"; \"M.zip\"\n",
         1,
         {kComplete},
         {},
         {"C:\\Work\\Out\\M.zip"},
         "Build Result: 0"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a machine root of its own, so an archive or temporary folder left by one
        // case cannot affect the checks of the next.
        th::test::ScopedMachineRoot fresh;
        XLog* caseLog = OpenLog(false, "C:\\log.txt", true);
        SetCurrentLog(caseLog);
        WriteHost(Host("C:\\Work\\Stage\\a.txt"), "a");
        // Also drops the questions and messages recorded by the case before.
        dialogs = FakeDialogs();
        dialogs.answer = c.answer;
        windowsOpened = 0;
        const std::string path = c.script.empty() ? "C:\\Work\\Missing.txt" : "C:\\Work\\Build.txt";
        // The expected result follows from the messages: cancelling shows none and still returns
        // kXOk.
        const bool failed = !c.messages.empty() && c.messages[0] == kFailed;
        EXPECT_EQ(Build(c.script, path), failed ? kXErrFailed : kXOk);
        caseLog->WriteOut();
        const std::string logText = ReadHost(Host("C:\\log.txt"));
        // The fixture's log becomes current again before the case's log is closed, so the current
        // log is never a closed one.
        SetCurrentLog(log);
        CloseLog(caseLog);

        // The question is expected once in every case, even for a script that does not exist.
        ASSERT_EQ(dialogs.questions.size(), 1u);
        EXPECT_NE(dialogs.questions[0].find(c.script.empty() ? "\"Missing.txt\"" : "\"Build.txt\""), std::string::npos);
        EXPECT_EQ(dialogs.messages, c.messages);
        // Cancel quits before the window and the temporary folder.
        EXPECT_EQ(windowsOpened, c.answer == 1 ? 1 : 0);
        EXPECT_EQ(fs::exists(Host("C:\\THITemp")), c.answer == 1);
        for (const char* zip : c.made) EXPECT_TRUE(fs::exists(Host(zip))) << zip;
        for (const char* zip : c.notMade) EXPECT_FALSE(fs::exists(Host(zip))) << zip;
        if (c.logged) {
            EXPECT_NE(logText.find(c.logged), std::string::npos) << logText;
        }
        // The result line belongs to completed builds only: a cancelled or failed one must not log
        // it.
        EXPECT_EQ(logText.find("Build Result:") != std::string::npos,
                  c.messages == std::vector<std::string>{kComplete});
    }
}

TEST_F(Builder, ATemporaryFolderThatCannotBeMadeEndsTheBuildWithItsReason) {
    // Files block the configured name and its four numbered alternatives, so no candidate is left.
    for (const char* blocked : {"C:\\THITemp", "C:\\THITemp1", "C:\\THITemp2", "C:\\THITemp3", "C:\\THITemp4"})
        WriteHost(Host(blocked), "a file where the folder would go");
    WriteHost(Host("C:\\Work\\Stage\\a.txt"), "a");
    EXPECT_NE(Build("SET_DEST_DIR = \"C:\\Work\\Out\"\nZIP_TO_FILE = \"C:\\Work\\Stage\"; \"A.zip\"\n"), kXOk);
    EXPECT_EQ(dialogs.questions.size(), 1u);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // Searching from position 0 makes this a prefix test: the message must name the last folder
    // tried, while the reason after the colon is left open.
    EXPECT_EQ(dialogs.messages[0].rfind("Package Builder|Could not create the temporary folder c:\\THITemp4: ", 0), 0u)
        << dialogs.messages[0];
    EXPECT_FALSE(fs::exists(Host("C:\\Work\\Out\\A.zip")));
}

}  // namespace
