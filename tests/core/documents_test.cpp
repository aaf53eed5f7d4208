// Session documents: reading the magic, version and header, walking the chunks of version 0,
// 1 and 2 files, malformed and truncated files, and the new-name search.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/XDataStream.h"
#include "core/XDocument.h"
#include "core/XFile.h"
#include "core/XFileUtils.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "FileSupport.h"
#include "TestRoot.h"

namespace {

using Bytes = std::vector<uint8>;

// Assembles session files byte by byte, writes them to temporary paths and reads them through
// XDocument, checking result codes, versions, headers and the chunks handed on. Put32, Put16 and
// Chunk lay down the fields, Flat supplies the bytes of a message, and WriteFile returns the path
// that a document is then given. RecordingDocument overrides both chunk loaders and notes each
// call, so a test can compare what arrived and in what order. The truncation test also puts a log
// of its own in place to look for the message.
void Put32(Bytes& b, uint32 v) {
    // Lowest byte first, whatever the host's order: 0x7FFFFFFF is written as FF FF FF 7F.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16 v) {
    b.push_back(static_cast<uint8>(v));
    b.push_back(static_cast<uint8>(v >> 8));
}
// Flatten answers 0 on success. A failed expectation does not stop the helper, so the buffer is
// returned either way.
Bytes Flat(const XMessage& m) {
    Bytes out(m.FlattenedSize());
    EXPECT_EQ(m.Flatten(out.data(), static_cast<uint32>(out.size())), 0);
    return out;
}
// The 7 is what a later test expects from What() when the fields themselves cannot be read.
XMessage HeaderMessage(const char* version) {
    XMessage m(7);
    m.AddString("appVersion", version);
    return m;
}
// A value of its own rather than 0 or -1, since tests pass zero and negative sizes as declared
// sizes on purpose.
constexpr int32 kDataSize = INT32_MIN;  // the chunk declares the size of its data
// Appends one chunk: id, kind, declared size, then the data. The header takes 12 bytes above
// version 1 and 8 bytes otherwise, because id and kind shrink to 16 bits. The data goes in whole
// whatever size says, which lets a test declare 5000 bytes and supply four.
void Chunk(Bytes& b, int32 version, int32 id, int32 kind, const Bytes& data, int32 size = kDataSize) {
    if (version > 1) {
        Put32(b, static_cast<uint32>(id));
        Put32(b, static_cast<uint32>(kind));
    } else {
        Put16(b, static_cast<uint16>(id));
        Put16(b, static_cast<uint16>(kind));
    }
    Put32(b, static_cast<uint32>(size == kDataSize ? static_cast<int32>(data.size()) : size));
    b.insert(b.end(), data.begin(), data.end());
}
// The stream is closed when the function returns, so the bytes are in the file before the caller
// opens it.
std::string WriteFile(const Bytes& bytes, const char* name = "doc.bin") {
    auto path = th::test::MakeTempDir("doc") / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// One call to a loader. The size stays 0 for a message chunk, because that loader is not told a
// size.
struct ChunkCall {
    bool message;
    int32 id;
    int32 size;
    std::string text;  // "appVersion" of a message chunk, the raw bytes otherwise
};

// Both loaders record the call before they fail or throw, so calls also counts the chunk that
// caused the trouble.
class RecordingDocument : public XDocument {
public:
    using XDocument::XDocument;
    const char* Extension() override { return "x"; }
    XResult LoadMessageChunk(XMessage* message, int32 id) override {
        calls.push_back({true, id, 0, message->GetString("appVersion")});
        // Tested after the call is recorded. Other messages go on to the base class, so its own
        // handling still takes place.
        if (id == failId) return kXErrBadFile;
        return XDocument::LoadMessageChunk(message, id);
    }
    XResult LoadRawChunk(XDataStream* data, int32 id, int32 size) override {
        // Relies on a positive size: a negative one would turn into a huge length here. The walk
        // ends at chunks of zero or negative size before a loader sees them.
        std::string raw(static_cast<size_t>(size), '\0');
        data->Read(raw.data(), static_cast<uint32>(size));
        calls.push_back({false, id, size, raw});
        if (throwOnRaw) throw std::runtime_error("loader");
        return kXOk;
    }
    std::vector<ChunkCall> calls;
    // Matches no chunk by default, since a negative id ends the walk before any loader is called.
    int32 failId = -1;
    bool throwOnRaw = false;
};

// A message chunk with id 14, then a raw chunk with id 3 and ten bytes. The raw chunk must stay
// last: tests cut three bytes off the end to shorten its data, or append further chunks.
Bytes Version2Document() {
    Bytes b;
    Put32(b, kXDocumentMagic);
    Put32(b, 2);
    Chunk(b, 2, 14, 1, Flat(HeaderMessage("2.5.1")));
    Chunk(b, 2, 3, 0, Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    return b;
}

}  // namespace

TEST(Documents, MagicIsOdwsInFileOrder) {
    Bytes b;
    Put32(b, kXDocumentMagic);
    EXPECT_EQ(std::string(b.begin(), b.end()), "odws");
}

TEST(Documents, Version2ChunksReachTheirLoaders) {
    RecordingDocument doc(WriteFile(Version2Document()).c_str());
    // Copied before the load, so the comparison at the end does not rest on a pointer into the
    // document.
    std::string path = doc.Path();
    ASSERT_EQ(doc.Load(), kXOk);
    ASSERT_EQ(doc.calls.size(), 2u);
    EXPECT_TRUE(doc.calls[0].message);
    EXPECT_EQ(doc.calls[0].id, 14);
    EXPECT_EQ(doc.calls[0].text, "2.5.1");
    EXPECT_FALSE(doc.calls[1].message);
    EXPECT_EQ(doc.calls[1].id, 3);
    EXPECT_EQ(doc.calls[1].size, 10);
    EXPECT_EQ(doc.calls[1].text, "0123456789");
    EXPECT_EQ(doc.Version(), 2);
    EXPECT_STREQ(doc.Header().GetString("appVersion"), "2.5.1");
    EXPECT_EQ(std::string(doc.Path()), path);  // the path is set again after the walk
}

TEST(Documents, Version1Uses16BitIdsAndKinds) {
    Bytes b;
    Put32(b, kXDocumentMagic);
    Put32(b, 1);
    Chunk(b, 1, 14, 1, Flat(HeaderMessage("1.0")));
    // 999 is the highest id accepted, as 1000 ends the walk. Kind 5 goes to the raw loader just as
    // kind 0 does.
    Chunk(b, 1, 999, 5, Bytes{1, 2, 3});
    RecordingDocument doc(WriteFile(b).c_str());
    ASSERT_EQ(doc.Load(), kXOk);
    ASSERT_EQ(doc.calls.size(), 2u);
    EXPECT_EQ(doc.calls[0].id, 14);
    EXPECT_EQ(doc.calls[0].text, "1.0");
    EXPECT_EQ(doc.calls[1].id, 999);
    EXPECT_EQ(doc.calls[1].size, 3);
}

TEST(Documents, ChunksBreakingTheRulesEndTheWalkWithoutError) {
    struct Case {
        const char* what;
        int32 id;
        int32 size;  // declared size; the data holds 4 bytes
    } cases[] = {
        {"id 1000", 1000, 4},
        {"size 0", 5, 0},
        {"negative size", 5, -4},
        {"negative id", -1, 4},
    };
    for (const Case& c : cases) {
        Bytes b;
        Put32(b, kXDocumentMagic);
        Put32(b, 2);
        // A good chunk stands on each side of the bad one. Recording only id 3 shows that the walk
        // ended there and did not skip ahead to id 4.
        Chunk(b, 2, 3, 0, Bytes{9, 9});
        Chunk(b, 2, c.id, 0, Bytes{1, 2, 3, 4}, c.size);
        Chunk(b, 2, 4, 0, Bytes{7});
        RecordingDocument doc(WriteFile(b).c_str());
        EXPECT_EQ(doc.Load(), kXOk) << c.what;
        // An assertion, not an expectation, because the next line reads calls[0].
        ASSERT_EQ(doc.calls.size(), 1u) << c.what;
        EXPECT_EQ(doc.calls[0].id, 3) << c.what;
    }
}

TEST(Documents, FileWithoutMagicIsVersion0WithHeaderAfterEightBytes) {
    Bytes b;
    // These fields fill the eight bytes where magic and version would stand: 01 00 02 00 03 00 00
    // 00. The first four do not match the magic, so the file counts as version 0 and the header
    // length follows at offset 8.
    Put16(b, 1);
    Put16(b, 2);
    Put32(b, 3);
    Bytes header = Flat(HeaderMessage("0.9"));
    Put32(b, static_cast<uint32>(header.size()));
    b.insert(b.end(), header.begin(), header.end());
    XDocument doc(WriteFile(b).c_str());
    XMessage out;
    ASSERT_EQ(doc.ReadHeader(&out), kXOk);
    EXPECT_EQ(doc.Version(), 0);
    EXPECT_STREQ(out.GetString("appVersion"), "0.9");
}

TEST(Documents, Version0WithEmptyHeaderGivesEmptyHeader) {
    Bytes b;
    Put32(b, kXDocumentMagic);
    Put32(b, 0);
    Put32(b, 0);
    XDocument doc(WriteFile(b).c_str());
    // Starts with a field in it, so an empty result shows that ReadHeader clears the message even
    // when the file has no header to offer.
    XMessage out(55);
    out.AddInt32("stale", 1);
    ASSERT_EQ(doc.ReadHeader(&out), kXOk);
    EXPECT_EQ(out.CountFields(), 0);
}

TEST(Documents, MalformedAndTruncatedFilesNeverCrash) {
    Bytes header = Flat(HeaderMessage("3.0"));
    std::vector<std::pair<const char*, Bytes>> files;
    files.push_back({"empty", {}});
    files.push_back({"two bytes", {'o', 'd'}});
    {
        Bytes b;
        Put32(b, kXDocumentMagic);
        files.push_back({"magic only", b});
    }
    {
        Bytes b;
        Put32(b, kXDocumentMagic);
        Put32(b, 0);
        Put32(b, 0x7FFFFFFF);  // header length far beyond the end
        files.push_back({"huge header length", b});
    }
    {
        Bytes b;
        Put32(b, kXDocumentMagic);
        Put32(b, 0);
        Put32(b, 0xFFFFFFF0u);  // negative header length
        files.push_back({"negative header length", b});
    }
    {
        Bytes b;
        Put32(b, kXDocumentMagic);
        Put32(b, 0);
        Put32(b, static_cast<uint32>(header.size()));
        // The length field still promises the whole header, but only half of its bytes follow.
        b.insert(b.end(), header.begin(), header.begin() + static_cast<long>(header.size() / 2));
        files.push_back({"truncated header", b});
    }
    {
        Bytes bad = header;
        bad[0] = 0xFF;  // total size that does not match
        bad[1] = 0xFF;
        Bytes b;
        Put32(b, kXDocumentMagic);
        Put32(b, 0);
        Put32(b, static_cast<uint32>(bad.size()));
        b.insert(b.end(), bad.begin(), bad.end());
        files.push_back({"corrupt header message", b});
    }
    {
        Bytes msg = header;
        msg[28 + 8] = 0xFF;  // a field entry size that does not add up
        Bytes b;
        Put32(b, kXDocumentMagic);
        Put32(b, 2);
        Chunk(b, 2, 14, 1, msg);
        files.push_back({"corrupt message chunk", b});
    }
    {
        Bytes b = Version2Document();
        b.resize(b.size() - 3);  // the raw chunk cut short
        files.push_back({"truncated chunk", b});
    }
    for (auto& [what, bytes] : files) {
        RecordingDocument doc(WriteFile(bytes).c_str());
        (void)doc.Load();  // truncated files answer an error, the others 0 (tests below)
        // Only a message chunk with id 14 may get through: with its text from the truncated
        // version 2 file, or with none when its fields could not be read. A raw chunk cut short
        // must not reach its loader.
        for (const ChunkCall& call : doc.calls)
            EXPECT_TRUE(call.id == 14 && (call.text == "2.5.1" || call.text.empty())) << what;
        XDocument fresh(doc.Path());
        XMessage out;
        // ReadHeader answers kXOk with an empty message even for files that Load refuses. The
        // version 2 files give no fields either, as their appVersion sits in a chunk and not in a
        // header after the version.
        EXPECT_EQ(fresh.ReadHeader(&out), kXOk) << what;
        EXPECT_EQ(out.CountFields(), 0) << what;
    }
}

TEST(Documents, OpenErrorsAndEmptyPathAreAnswered) {
    // Without a path the answer is kXErrFailed; a path that names no file gives kXErrNoFile
    // instead.
    XDocument none;
    EXPECT_EQ(none.Load(), kXErrFailed);
    EXPECT_EQ(none.Revert(), kXErrFailed);
    XDocument missing((th::test::MakeTempDir("doc") / "missing.bin").string().c_str());
    EXPECT_EQ(missing.Load(), kXErrNoFile);
    XMessage out;
    EXPECT_EQ(missing.ReadHeader(&out), kXErrNoFile);
}

TEST(Documents, LoaderFailureStopsTheLoadAndExceptionsAreLoggedAndSkipped) {
    RecordingDocument failing(WriteFile(Version2Document()).c_str());
    failing.failId = 14;
    EXPECT_EQ(failing.Load(), kXErrBadFile);
    // The message chunk was recorded and then refused, so the raw chunk after it was not reached.
    EXPECT_EQ(failing.calls.size(), 1u);

    Bytes b = Version2Document();
    // A further raw chunk, so that the walk has somewhere to go after the first exception. The
    // three calls are then for ids 14, 3 and 4.
    Chunk(b, 2, 4, 0, Bytes{1});
    RecordingDocument throwing(WriteFile(b).c_str());
    throwing.throwOnRaw = true;
    EXPECT_EQ(throwing.Load(), kXOk);
    EXPECT_EQ(throwing.calls.size(), 3u);  // the walk went on after each exception
}

TEST(Documents, OpenAsUntitledLeavesNoPath) {
    RecordingDocument doc;
    std::string path = WriteFile(Version2Document());
    ASSERT_EQ(doc.OpenAsUntitled(path.c_str()), kXOk);
    EXPECT_STREQ(doc.Path(), "");
    EXPECT_FALSE(doc.KeepsUntitled());
    // Both chunks were loaded even though the document kept no path.
    EXPECT_EQ(doc.calls.size(), 2u);

    ASSERT_EQ(doc.Open(path.c_str()), kXOk);
    EXPECT_EQ(std::string(doc.Path()), path);
    EXPECT_EQ(doc.Reset("C:\\a.x"), kXOk);
    EXPECT_STREQ(doc.Path(), "C:\\a.x");
    EXPECT_EQ(doc.Revert(), kXOk);
    EXPECT_STREQ(doc.Path(), "C:\\a.x");
}

TEST(Documents, NewDocumentNameFindsTheFirstFreeNumber) {
    th::test::ScopedMachineRoot root;
    ASSERT_EQ(XCreateDirectoryTree("C:\\Sessions"), kXOk);
    RecordingDocument doc("C:\\Sessions\\Song.x");
    // An empty name falls back to "Project". The folder comes from the document's own path and the
    // ending from Extension().
    EXPECT_STREQ(doc.NewDocumentName("").CStr(), "C:\\Sessions\\Project01.x");

    // The search looks at the files on disk, so creating Project01.x moves the next answer on to
    // 02.
    XFile taken("C:\\Sessions\\Project01.x");
    ASSERT_EQ(taken.Open(kXFileRewrite), kXOk);
    EXPECT_EQ(kXOk, taken.Close());
    EXPECT_STREQ(doc.NewDocumentName(nullptr).CStr(), "C:\\Sessions\\Project02.x");
    // The number goes before the extension, and each base name is counted separately, so Mix
    // starts at 01 although Project01.x exists.
    EXPECT_STREQ(doc.NewDocumentName("Mix.x").CStr(), "C:\\Sessions\\Mix01.x");

    RecordingDocument untitled;
    // With no path of its own the document has no folder to search, and the name comes back empty.
    EXPECT_STREQ(untitled.NewDocumentName("").CStr(), "");
}

namespace {

// Collects the lines logged while it lives (in a log file of its own).
class LogCapture {
public:
    LogCapture() : path_(th::test::MakeTempDir("doclog") / "log.txt") {
        // Saved before the switch, so that the destructor can put it back.
        previous_ = CurrentLog();
        log_ = OpenLog(false, path_.string().c_str(), true);
        SetCurrentLog(log_);
    }
    ~LogCapture() {
        // The earlier log is restored before this one is closed, so the current log is not left
        // pointing at a closed one.
        SetCurrentLog(previous_);
        CloseLog(log_);
    }
    std::string Text() {
        // Lines the log still holds would be missing from the file, so they are written out before
        // it is read.
        log_->WriteOut();
        return th::test::ReadFileText(path_);
    }

private:
    std::filesystem::path path_;
    // Owned here: opened in the constructor and closed in the destructor. previous_ is only
    // borrowed.
    XLog* log_;
    XLog* previous_;
};

}  // namespace

TEST(Documents, TruncatedFilesAnswerAnErrorAndLogTheirName) {
    Bytes whole = Version2Document();
    Bytes header = Flat(HeaderMessage("3.0"));
    struct Case {
        const char* what;
        Bytes bytes;
        size_t chunksBefore;  // chunks handed to the loaders before the cut
    };
    std::vector<Case> cases;
    {
        Bytes b = whole;
        b.resize(b.size() - 3);  // the raw chunk's data cut short
        cases.push_back({"data cut short", b, 1});
    }
    {
        Bytes b = whole;
        // Six bytes of a 12-byte chunk header. Both whole chunks before it still reach their
        // loaders, hence the 2.
        Put32(b, 5);  // half a chunk header after the last chunk
        Put16(b, 0);
        cases.push_back({"chunk header cut short", b, 2});
    }
    {
        Bytes b = whole;
        // Declares 5000 bytes but supplies four, so this third chunk must not be handed on.
        Chunk(b, 2, 5, 0, Bytes{1, 2, 3, 4}, 5000);
        cases.push_back({"size beyond the end", b, 2});
    }
    {
        Bytes b;
        Put32(b, kXDocumentMagic);
        Put32(b, 0);
        Put32(b, static_cast<uint32>(header.size()));
        b.insert(b.end(), header.begin(), header.begin() + static_cast<long>(header.size() / 2));
        cases.push_back({"header cut short", b, 0});
    }
    {
        Bytes b;
        Put32(b, kXDocumentMagic);
        cases.push_back({"version missing", b, 0});
    }
    cases.push_back({"empty file", Bytes{}, 0});
    for (const Case& c : cases) {
        // A new log for each case, so the line found below cannot come from an earlier file.
        LogCapture log;
        std::string path = WriteFile(c.bytes, "cut.x");
        RecordingDocument doc(path.c_str());
        EXPECT_EQ(doc.Load(), kXErrBadFile) << c.what;
        EXPECT_EQ(doc.calls.size(), c.chunksBefore) << c.what;
        EXPECT_NE(log.Text().find(path + " is truncated"), std::string::npos) << c.what << log.Text();
    }
    // A file that ends right after a whole chunk is complete.
    RecordingDocument complete(WriteFile(whole).c_str());
    EXPECT_EQ(complete.Load(), kXOk);
}

TEST(Documents, UnreadableMessagesKeepTheirHeaderAndTheWalkGoesOn) {
    Bytes header = Flat(HeaderMessage("3.0"));
    Bytes bad = header;
    bad[28 + 8] = 0xFF;  // a field entry size that does not add up
    // Version 0: a header whose bytes do not read back, then two chunks.
    Bytes b;
    Put32(b, kXDocumentMagic);
    Put32(b, 0);
    Put32(b, static_cast<uint32>(bad.size()));
    b.insert(b.end(), bad.begin(), bad.end());
    // Version 0 takes the same 16-bit branch in Chunk as version 1.
    Chunk(b, 0, 3, 1, bad);  // an unreadable message chunk
    Chunk(b, 0, 4, 0, Bytes{1, 2});
    RecordingDocument doc(WriteFile(b).c_str());
    ASSERT_EQ(doc.Load(), kXOk);
    // The unreadable message is still handed on, without its fields. Finding chunk 4 after it
    // shows that the walk goes by the declared size and not by how far the message could be read.
    ASSERT_EQ(doc.calls.size(), 2u);
    EXPECT_TRUE(doc.calls[0].message);
    EXPECT_EQ(doc.calls[0].id, 3);
    EXPECT_FALSE(doc.calls[1].message);
    EXPECT_EQ(doc.calls[1].id, 4);
    EXPECT_EQ(doc.Header().What(), 7);  // the header words that were read
    EXPECT_EQ(doc.Header().CountFields(), 0);
}

TEST(Documents, AReusedDocumentKeepsNothingOfTheEarlierHeader) {
    Bytes withHeader;
    Put32(withHeader, kXDocumentMagic);
    Put32(withHeader, 0);
    Bytes header = Flat(HeaderMessage("4.2"));
    Put32(withHeader, static_cast<uint32>(header.size()));
    withHeader.insert(withHeader.end(), header.begin(), header.end());
    Bytes without;
    Put32(without, kXDocumentMagic);
    Put32(without, 2);
    Chunk(without, 2, 3, 0, Bytes{1});

    RecordingDocument doc;
    ASSERT_EQ(doc.Open(WriteFile(withHeader, "a.x").c_str()), kXOk);
    EXPECT_STREQ(doc.Header().GetString("appVersion"), "4.2");
    EXPECT_EQ(doc.Version(), 0);
    // The same object opens a second file that holds no message at all, so any field found in
    // Header() afterwards would be left over from the first.
    ASSERT_EQ(doc.Open(WriteFile(without, "b.x").c_str()), kXOk);
    EXPECT_EQ(doc.Version(), 2);
    EXPECT_EQ(doc.Header().CountFields(), 0);
    XMessage out;
    ASSERT_EQ(doc.ReadHeader(&out), kXOk);
    EXPECT_EQ(out.CountFields(), 0);
}
