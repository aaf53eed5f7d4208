// The installer's file object on JUCE's streams: open flags, reads, seeks, positioned
// input and output, text files and the log written through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Paths.h"
#include "core/XFile.h"
#include "core/XLog.h"
#include "core/XTextFile.h"
#include "juce/base/XFileOps.h"
#include "../base/JuceFilesFixture.h"

namespace fs = std::filesystem;

namespace {

TEST_F(JuceFiles, WindowsPathsLandInsideTheMachineRoot) {
    const char* root = std::getenv("TARNHOLT_ROOT");
    ASSERT_NE(root, nullptr);
    XFile file("c:\\files1\\Mapped.TXT");
    ASSERT_EQ(file.Open(kXFileRewrite, false), kXOk);
    EXPECT_EQ(file.Write("abc", 3), 3u);
    EXPECT_EQ(file.Close(), kXOk);
    EXPECT_TRUE(fs::exists(fs::path(root) / "drives" / "c" / "Files1" / "Mapped.TXT"));
    EXPECT_TRUE(XFileExists("C:\\FILES1\\mapped.txt"));
}

TEST_F(JuceFiles, OpenFollowsItsFlags) {
    XFile missing(Win("missing.bin").c_str());
    EXPECT_EQ(missing.Open(kXFileRead, false), kXErrNoFile);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(fs::exists(Host("missing.bin")));

    XFile file(Win("data.bin").c_str());
    ASSERT_EQ(file.Open(0x8B, false), kXOk);
    EXPECT_EQ(file.Open(0x8B, false), kXErrFailed);  // already open
    EXPECT_EQ(file.Write("hello world", 11), 11u);
    EXPECT_EQ(file.Size(), 11);
    EXPECT_EQ(file.Close(), kXOk);
    EXPECT_EQ(file.Close(), kXErrFailed);
    EXPECT_EQ(Get("data.bin"), "hello world");

    // Without 0x80 a write stream keeps the contents (and writes at the end); with it the
    // file is made anew.
    ASSERT_EQ(file.Open(kXFileWrite, false), kXOk);
    file.Write("!", 1);
    EXPECT_EQ(kXOk, file.Close());
    EXPECT_EQ(Get("data.bin"), "hello world!");
    ASSERT_EQ(file.Open(kXFileWrite | kXFileTruncate, false), kXOk);
    file.Write("new", 3);
    EXPECT_EQ(kXOk, file.Close());
    EXPECT_EQ(Get("data.bin"), "new");

    // A folder is neither opened nor deleted to make room.
    ASSERT_EQ(XCreateDirectory(Win("folder").c_str()), kXOk);
    XFile folder(Win("folder").c_str());
    EXPECT_EQ(folder.Open(0x8B, false), kXErrFailed);
    EXPECT_TRUE(XFolderExists(Win("folder").c_str()));
}

TEST_F(JuceFiles, ReadsSeeksAndPositionedIo) {
    Put("r.bin", "0123456789");
    XFile file(Win("r.bin").c_str());
    char buf[16] = {};
    EXPECT_EQ(file.Seek(0, 0), int64(kXErrBadSeek));
    EXPECT_EQ(file.Read(buf, 4), 0u);
    EXPECT_EQ(file.Flush(), kXErrFailed);
    ASSERT_EQ(file.Open(kXFileRead, false), kXOk);
    EXPECT_EQ(file.Write("x", 1), 0u);  // not open for writing
    EXPECT_EQ(file.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "012");
    EXPECT_EQ(file.Position(), 3u);
    EXPECT_EQ(file.Seek(2, 1), 0);
    EXPECT_EQ(file.Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], '5');
    EXPECT_EQ(file.Seek(3, 2), 0);  // back from the end
    EXPECT_EQ(file.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(file.ReadAt(1, buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "12");
    EXPECT_EQ(file.Size(), 10);
    EXPECT_EQ(kXOk, file.Close());

    XFile out(Win("w.bin").c_str());
    ASSERT_EQ(out.Open(kXFileWrite | kXFileCreate, true), kXOk);
    EXPECT_EQ(out.Seek(0, 2), int64(kXErrFailed));  // from the end needs a read stream
    EXPECT_EQ(out.Write("abcdef", 6), 6u);
    EXPECT_EQ(Get("w.bin"), "abcdef");  // auto-flush: on disk at once
    EXPECT_EQ(out.WriteAt(2, "XY", 2), 2u);
    EXPECT_EQ(Get("w.bin"), "abXYef");
    EXPECT_EQ(out.ReadAt(0, buf, 2), 0u);
}

TEST_F(JuceFiles, TextFilesLoadAndSaveThroughTheEdition) {
    XTextFile text;
    EXPECT_EQ(text.LoadFromFile(Win("none.txt").c_str()), kXErrNoFile);
    Put("empty.txt", "");
    text = "kept";
    EXPECT_EQ(text.LoadFromFile(Win("empty.txt").c_str()), kXErrBadFile);
    EXPECT_STREQ(text.CStr(), "kept");

    XTextFile saved("line one\r\nline two");
    ASSERT_EQ(saved.SaveToFile(Win("saved.txt").c_str()), kXOk);
    XTextFile loaded;
    ASSERT_EQ(loaded.LoadFromFile(Win("saved.txt").c_str()), kXOk);
    EXPECT_STREQ(loaded.CStr(), "line one\r\nline two");

    // An empty text writes nothing: the file keeps its text, and a missing file is not made.
    XTextFile nothing;
    EXPECT_EQ(nothing.SaveToFile(Win("saved.txt").c_str()), kXOk);
    EXPECT_EQ(Get("saved.txt"), "line one\r\nline two");
    EXPECT_EQ(nothing.SaveToFile(Win("unsaved.txt").c_str()), kXOk);
    EXPECT_FALSE(fs::exists(Host("unsaved.txt")));
}

// The log opens its file itself (never through a link), in this edition too.
TEST_F(JuceFiles, TheLogAppendsInThisEdition) {
    XLog* log = OpenLog(false, Win("log.txt").c_str(), true);
    ASSERT_NE(log, nullptr);
    LogPrintfTo(log, "first line");
    CloseLog(log);
    log = OpenLog(false, Win("log.txt").c_str(), false);
    ASSERT_NE(log, nullptr);
    LogPrintfTo(log, "second line");
    CloseLog(log);
    const std::string text = Get("log.txt");
    const size_t first = text.find("first line\r\n");
    const size_t second = text.find("second line\r\n");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
}

}  // namespace
