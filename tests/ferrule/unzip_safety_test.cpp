// The unzip against hostile and damaged archives: each archive is made byte by byte, unzipped
// into a target folder that already holds an installed file, a folder and links leading out
// of it, and judged by its answer, its log line, what the target holds afterwards and a
// snapshot of everything outside the target, which must not change.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "FerruleTestSupport.h"
#include "RawZip.h"
#include "TestRoot.h"
#include "TreeSnapshot.h"
#include "core/XLog.h"
#include "engine/PackageZip.h"

using namespace ferrule_test;

namespace {

// The upper 16 bits of an entry's external attributes hold the Unix file mode when the archive
// says it was made on Unix. Octal 0120777 is the symbolic link type 0120000 with permissions 0777,
// so the shifted value is 0xA1FF0000.
constexpr uint32_t kUnixLink = 0120777u << 16;

// Plants links that lead out of the target, so that an unzip which followed one would alter
// Outside, where the snapshot taken around each case shows it.
class UnzipSafety : public LoggedRootTest {
protected:
    // A case folder: Target holds an installed file, a folder with a file, a link to a
    // folder outside and a link to a file outside; Outside holds what those links reach.
    // The archive lies in the target, as UNZIP_FILE puts it there.
    fs::path MakeCase(const std::string& name, const std::string& archive) {
        const fs::path dir = Host("C:\\" + name);
        const fs::path target = dir / "Target";
        WriteHost(dir / "Outside" / "secret.txt", "secret");
        WriteHost(dir / "Outside" / "x", "outside x");
        WriteHost(target / "keep.txt", "installed version");
        WriteHost(target / "sub" / "old.txt", "old");
        // The link text is resolved from the folder holding the link, so Target/../Outside is this
        // case's own Outside and no other case's files are reachable through it.
        fs::create_directory_symlink("../Outside", target / "inner");
        fs::create_symlink("../Outside/secret.txt", target / "fileln");
        WriteHost(target / "pkg.zip", archive);
        return target;
    }
};

// Fields not set here keep RawEntry's defaults, so a case can start from this entry and spoil just
// the field it is about.
RawEntry Deflated(const std::string& name, const std::string& data) {
    RawEntry e;
    e.name = name;
    e.data = data;
    return e;
}

// Method 0 is zip's "stored": the data goes in as it is, which lets a case choose the exact bytes.
RawEntry Stored(const std::string& name, const std::string& data) {
    RawEntry e = Deflated(name, data);
    e.method = 0;
    return e;
}

// The same length always gives the same text, and the changing number keeps neighbouring lines
// different: 0, 7919, 15838, and at i = 13 102947 % 100003 = 2944. The product is an int and fits
// up to i = 271181, a text of over 8 MB; the longest one asked for here is 4 MB.
std::string TextOfLines(size_t bytes) {
    std::string s;
    for (int i = 0; s.size() < bytes; ++i)
        s += "line " + std::to_string(i * 7919 % 100003) + " of the installed text\n";
    // The loop stops after a whole line and may overshoot, so the text is cut to the exact length.
    return s.substr(0, bytes);
}

// One row of the table. The rows are filled by position, so a field that is added or moved shifts
// the values of all of them.
struct HostileCase {
    std::string what;
    std::vector<RawEntry> entries;
    RawZipOptions options;
    int answer;
    // An empty text is a demand too: the unzip must then log nothing at all.
    std::string logText;  // a line of the log holds this text
    // Laid over the snapshot taken before the unzip, with "F:" before a file's contents. An empty
    // map therefore means the target stays exactly as it was; a removed path cannot be expressed.
    Snapshot changes;     // target paths that change, to what
};

std::vector<HostileCase> HostileCases() {
    // One byte over the 255 that the expected log line names as the limit.
    const std::string longName(256, 'n');
    const std::string text = TextOfLines(200000);
    RawEntry cut = Deflated("keep.txt", text);
    // Half of the deflated length, so the stream starts well and breaks off before its end. It
    // carries the name of the installed file, which must survive the failure.
    cut.cutStoredTo = RawDeflate(text).size() / 2;
    RawEntry bzip2 = Stored("keep.txt", "BZh91AY&SY");
    bzip2.method = 12;
    RawEntry aes = Stored("keep.txt", "data");
    aes.method = 99;
    RawEntry encrypted = Deflated("keep.txt", "secret data");
    // Bit 0 of a zip entry's flags marks it as encrypted. The data is ordinary deflate, so the
    // refusal has to come from the flag.
    encrypted.flags = 1;
    RawEntry badCrc = Stored("keep.txt", "NEW-VERSION");
    // Flipping one bit of the right checksum gives a wrong one for certain, while data and size
    // stay correct.
    badCrc.crc = Crc32("NEW-VERSION") ^ 1;
    RawEntry shortData = Stored("keep.txt", "abc");
    // Three bytes are there and ten are declared; the expected message reports the three that were
    // found.
    shortData.size = 10;
    // Declared sizes just under 4 GB each, some 20 TB in all.
    std::vector<RawEntry> huge = {Deflated("good.txt", "fine")};
    for (int i = 0; i < 5000; ++i) {
        huge.push_back(Stored("big" + std::to_string(i), "tiny"));
        // Kept below 0xFFFFFFFF, which zip reserves to say that the real size is in a zip64 field.
        // The good.txt ahead of these entries must not appear, so the sum has to be checked before
        // the first write.
        huge.back().size = 0xFFFFFFF0u;
    }
    // For a link entry the data is the path it points to. The case expects a plain file holding
    // the text "../Outside", so nothing later can be written through it.
    RawEntry link = Stored("made", "../Outside");
    link.madeByUnix = true;
    link.externalAttributes = kUnixLink;
    // All three are sound; the cases using them differ only in the entry count they put into the
    // end record.
    const std::vector<RawEntry> three = {Deflated("a.txt", "a"), Deflated("b.txt", "b"), Deflated("c.txt", "c")};

    const std::string leave = " would leave the target folder";
    // Many refused cases put a sound good.txt before the bad entry and list no changes: if files
    // were written while later entries were still unchecked, good.txt would show up in the target.
    // Damage found only on unpacking is different, so "wrong CRC" expects first.txt to stay.
    return {
        {"climbing name",
         {Deflated("good.txt", "fine"), Deflated("../x", "evil")},
         {},
         0,
         "UnzipArchive: Entry ../x" + leave,
         {}},
        {"drive name",
         {Deflated("good.txt", "fine"), Deflated("C:\\x", "evil")},
         {},
         0,
         "UnzipArchive: Entry C:\\x" + leave,
         {}},
        {"NUL in a name",
         {Deflated("good.txt", "fine"), Deflated(std::string("a\0b", 3), "evil")},
         {},
         0,
         "UnzipArchive: Entry a\\x00b" + leave,
         {}},
        {"256-byte name",
         {Deflated("good.txt", "fine"), Deflated(longName, "evil")},
         {},
         0,
         "UnzipArchive: Entry " + longName.substr(0, 64) + "... is longer than 255 bytes",
         {}},
        {"through a link to a folder",
         {Deflated("good.txt", "fine"), Deflated("inner/x", "evil")},
         {},
         0,
         "UnzipArchive: Entry inner/x would be written through the link inner",
         {}},
        {"through a link in another case",
         {Deflated("INNER/x", "evil")},
         {},
         0,
         "UnzipArchive: Entry INNER/x would be written through the link inner",
         {}},
        {"through a link deeper down",
         {Deflated("Inner/new/y", "evil")},
         {},
         0,
         "UnzipArchive: Entry Inner/new/y would be written through the link inner",
         {}},
        {"folder entry on a link",
         {Deflated("inner/", "")},
         {},
         0,
         "UnzipArchive: Entry inner/ would be written through the link inner",
         {}},
        {"link entry unpacks as a plain file", {link}, {}, 1, "", {{"made", "F:../Outside"}}},
        {"link entry then a file below it",
         {link, Deflated("made/x", "evil")},
         {},
         0,
         "UnzipArchive: Entries made and made/x fold to one name, a file and a folder",
         {}},
        {"file in place of a link replaces the link",
         {Deflated("FILELN", "replaced")},
         {},
         1,
         "",
         {{"fileln", "F:replaced"}}},
        {"wrong CRC",
         {Deflated("first.txt", "first"), badCrc},
         {},
         0,
         "UnzipArchive: Entry keep.txt is damaged: ",
         {{"first.txt", "F:first"}}},
        {"declared size beyond the data",
         {shortData},
         {},
         0,
         "UnzipArchive: Entry keep.txt is damaged: 3 bytes with CRC",
         {}},
        {"cut deflate stream", {cut}, {}, 0, "UnzipArchive: Entry keep.txt could not be unpacked", {}},
        {"bzip2 method",
         {Deflated("good.txt", "fine"), bzip2},
         {},
         0,
         "UnzipArchive: Entry keep.txt uses compression method 12, which cannot be unpacked here",
         {}},
        {"AES method",
         {aes},
         {},
         0,
         "UnzipArchive: Entry keep.txt uses compression method 99, which cannot be unpacked here",
         {}},
        {"encrypted entry",
         {Deflated("good.txt", "fine"), encrypted},
         {},
         0,
         "UnzipArchive: Entry keep.txt is encrypted",
         {}},
        {"end record counts none of three",
         three,
         {uint16_t(0)},
         0,
         "UnzipArchive: The end record counts 0 entries but the central directory holds more than 0",
         {}},
        {"end record counts two of three",
         three,
         {uint16_t(2)},
         0,
         "UnzipArchive: The end record counts 2 entries but the central directory holds more than 2",
         {}},
        {"end record counts four of three",
         three,
         {uint16_t(4)},
         0,
         "UnzipArchive: The end record counts 4 entries but the central directory holds 3",
         {}},
        {"case twins",
         {Deflated("Twin.txt", "first"), Deflated("twin.TXT", "second")},
         {},
         1,
         "UnzipArchive: Entries Twin.txt and twin.TXT name one file; the later one is kept",
         {{"Twin.txt", "F:second"}}},
        {"file and folder fold to one name",
         {Deflated("good.txt", "fine"), Deflated("Data", "d"), Deflated("data/x", "x")},
         {},
         0,
         "UnzipArchive: Entries Data and data/x fold to one name, a file and a folder",
         {}},
        {"file in place of a folder",
         {Deflated("good.txt", "fine"), Deflated("SUB", "file")},
         {},
         0,
         "UnzipArchive: Entry SUB would replace the folder sub",
         {}},
        {"folder in place of a file",
         {Deflated("good.txt", "fine"), Deflated("Keep.txt/x", "x")},
         {},
         0,
         "UnzipArchive: Entry Keep.txt/x needs a folder where keep.txt is not one",
         {}},
        {"the archive itself",
         {Deflated("good.txt", "fine"), Deflated("PKG.zip", "overwritten")},
         {},
         0,
         "UnzipArchive: Entry PKG.zip would replace the archive being unzipped",
         {}},
        {"more than the disk holds", huge, {}, 0, "UnzipArchive: The entries need ", {}},
        {"plain update replaces the installed file",
         {Deflated("keep.txt", "new version"), Deflated("Sub/new.txt", "n")},
         {},
         1,
         "",
         {{"keep.txt", "F:new version"}, {"sub/new.txt", "F:n"}}},
    };
}

TEST_F(UnzipSafety, HostileArchivesChangeNothingOutsideTheTarget) {
    int n = 0;
    for (const HostileCase& c : HostileCases()) {
        SCOPED_TRACE(c.what);
        const std::string archive = BuildRawZip(c.entries, c.options);
        const std::string caseName = "Case" + std::to_string(++n);
        const fs::path target = MakeCase(caseName, archive);
        // The target is judged on its own below, and the log grows whenever a case is refused, so
        // both would spoil the comparison of the outside.
        const std::set<fs::path> skip = {target, Host("C:\\log.txt")};
        const Snapshot outsideBefore = TakeSnapshot(root.Path(), skip);
        Snapshot targetWant = TakeSnapshot(target, {target / "pkg.zip"});
        // Replaces the value of an installed path or adds a new one. For "case twins" it adds
        // Twin.txt with "F:second": the first spelling with the later contents.
        for (const auto& [path, value] : c.changes) targetWant[path] = value;
        // The log runs on through all cases, so remembering its length lets each case judge only
        // what it added.
        const size_t logBefore = Log().size();

        const std::string zipPath = "C:\\" + caseName + "\\Target\\pkg.zip";
        const std::string targetPath = "C:\\" + caseName + "\\Target";
        EXPECT_EQ(UnzipArchive(zipPath.c_str(), targetPath.c_str()), c.answer);

        const std::string logged = Log().substr(logBefore);
        if (!c.logText.empty()) {
            EXPECT_NE(logged.find(c.logText), std::string::npos) << logged;
        } else {
            EXPECT_EQ(logged, "");
        }
        EXPECT_EQ(TakeSnapshot(root.Path(), skip), outsideBefore);
        // Whole maps are compared, so a leftover partial file or an unexpected entry fails the
        // case as surely as a changed file does.
        EXPECT_EQ(TakeSnapshot(target, {target / "pkg.zip"}), targetWant);
        EXPECT_EQ(ReadHost(target / "pkg.zip"), archive);
    }
}

// A log line of the unzip is one line, whatever bytes an entry name holds.
TEST_F(UnzipSafety, EntryNamesCannotSplitOrForgeLogLines) {
    // The "..\y" at the end gets the entry refused, which puts its name into the log. Written raw,
    // the line breaks would make the middle part look like a success line of its own.
    const std::string forged = "x\r\nUNZIP_FILE: Unzip complete\r\n..\\y";
    WriteHost(Host("C:\\In\\pkg.zip"), BuildRawZip({Deflated(forged, "z")}));
    EXPECT_EQ(UnzipArchive("C:\\In\\pkg.zip", "C:\\Out"), 0);
    EXPECT_NE(Log().find("UnzipArchive: Entry x\\x0D\\x0AUNZIP_FILE: Unzip complete\\x0D\\x0A..\\y would leave"),
              std::string::npos);
    EXPECT_EQ(Log().find("\r\nUNZIP_FILE: Unzip complete"), std::string::npos);
}

// An archive of exactly 65,535 entries (the end record's largest count, which zip64
// archives also use as a marker) unzips whole.
TEST_F(UnzipSafety, ArchiveOfSixtyFiveThousandFiveHundredThirtyFiveEntriesUnzipsWhole) {
    std::vector<RawEntry> entries;
    entries.reserve(65535);
    // Each file holds its own number, so a mixed-up entry can be told from the right one; the
    // check at the end reads the last, f65534.
    for (int i = 0; i < 65535; ++i) entries.push_back(Stored("many/f" + std::to_string(i), std::to_string(i)));
    WriteHost(Host("C:\\In\\many.zip"), BuildRawZip(entries));
    ASSERT_EQ(UnzipArchive("C:\\In\\many.zip", "C:\\Out"), 1) << Log();
    size_t files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(Host("C:\\Out\\many"))) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 65535u);
    EXPECT_EQ(ReadHost(Host("C:\\Out\\many\\f65534")), "65534");
}

// A write that fails part-way (here the file size limit, as a full disk would) removes the
// partial file and leaves the installed one as it was.
TEST_F(UnzipSafety, FailedWriteLeavesTheInstalledFileAndNoPartialFile) {
    const fs::path target = Host("C:\\Out");
    WriteHost(target / "big.bin", "installed version");
    const std::string data = TextOfLines(4 << 20);
    // Written before the limit is set, so the archive itself is not subject to it.
    WriteHost(Host("C:\\In\\pkg.zip"), BuildRawZip({Deflated("big.bin", data)}));

    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Passing the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write fails with an error instead, the "File too large" expected below.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    // Only the soft limit is lowered, to 1 MB against 4 MB of data. The hard limit stays, so the
    // old value can be put back without privileges.
    limit.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The answer is kept and checked later: limit and signal handling apply to the whole process
    // and must be restored before the test writes anything else.
    const int answer = UnzipArchive("C:\\In\\pkg.zip", "C:\\Out");
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(answer, 0);
    EXPECT_NE(Log().find("UnzipArchive: Entry big.bin could not be written (File too large)"), std::string::npos)
        << Log();
    EXPECT_EQ(TakeSnapshot(target), (Snapshot{{"big.bin", "F:installed version"}}));
}

// An installed file that is replaced keeps its permissions, and a hard link to it from
// elsewhere keeps the old contents: the new file takes the name's place, nothing is written
// through the old one.
TEST_F(UnzipSafety, ReplacedFileKeepsItsModeAndIsNotWrittenThroughAHardLink) {
    const fs::path target = Host("C:\\Out");
    WriteHost(target / "tool", "old tool");
    // Mode 0750, which a newly created file would not normally get, so finding it afterwards shows
    // that it was carried over.
    fs::permissions(target / "tool", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // Makes the Elsewhere folder, which must exist before a hard link can be created in it.
    WriteHost(Host("C:\\Elsewhere\\placeholder"), "");
    fs::create_hard_link(target / "tool", Host("C:\\Elsewhere\\tool"));
    // The capitals also check that TOOL finds the installed "tool" and that the name on disk keeps
    // its spelling.
    WriteHost(Host("C:\\In\\pkg.zip"), BuildRawZip({Deflated("TOOL", "new tool")}));

    ASSERT_EQ(UnzipArchive("C:\\In\\pkg.zip", "C:\\Out"), 1) << Log();
    EXPECT_EQ(ReadHost(target / "tool"), "new tool");
    EXPECT_EQ(fs::status(target / "tool").permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // Both names led to one file before the unzip. Had it been truncated and rewritten in place,
    // the new text would be seen here too.
    EXPECT_EQ(ReadHost(Host("C:\\Elsewhere\\tool")), "old tool");
}

}  // namespace
