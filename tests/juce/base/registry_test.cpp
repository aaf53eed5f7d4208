// Registry writers and key paths of the installer, against the SQLite registry.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/XApplication.h"
#include "core/XBuffer.h"
#include "juce/base/XRegistryValues.h"
#include "platform/Registry.h"

namespace {

// The same key in the text form that the installer's functions take, with the root's name in
// front; Stored opens it as "SOFTWARE\\Tarnholt\\Test" below the root handle. Several tests write
// here, so each uses value names of its own.
constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\Test";

// The stored type and bytes of a value under HKEY_LOCAL_MACHINE; false when missing.
bool Stored(const char* subKey, const char* name, uint32& type, std::vector<uint8>& data) {
    // A failed open returns before there is a handle to close; past that point the close must run
    // whether or not the value was found.
    platform::RegKey key = 0;
    if (platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, subKey, key) != kXOk) return false;
    const bool found = platform::RegQueryValue(key, name, type, data) == kXOk;
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that
    // returns void.
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
    return found;
}

// Each int is cut to its low 8 bits, so characters and numbers can stand in one list. An empty
// list gives an empty vector, which is what the empty binary text must store.
std::vector<uint8> Bytes(std::initializer_list<int> values) {
    std::vector<uint8> out;
    for (int v : values) out.push_back(uint8(v));
    return out;
}

// Each row is written through CreateRegKeyVal and read back raw through Stored, not through the
// ReadRegistry functions, so a mistake shared by writer and reader cannot hide. Texts are stored
// with their closing zero ("abc" takes 4 bytes), and numbers with the low byte first (42 is 2A 00
// 00 00).
TEST(RegistryWriters, TypedValuesStoreWhatTheirTextSpells) {
    struct Case {
        int32 type;
        const char* data;
        uint32 storedType;
        std::vector<uint8> bytes;
    };
    // Binary text is taken in pairs of hex digits of either case: "0aFf" gives 0A FF. A number
    // skips leading blanks and ends at the first character that is no digit, so "42abc" is 42,
    // while "  -1" becomes FFFFFFFF. The variable in the expandable text is stored as written, not
    // replaced.
    const Case cases[] = {
        {1, "abc", platform::REG_SZ, Bytes({'a', 'b', 'c', 0})},
        {2, "%WINDIR%", platform::REG_EXPAND_SZ, Bytes({'%', 'W', 'I', 'N', 'D', 'I', 'R', '%', 0})},
        {3, "0aFf", platform::REG_BINARY, Bytes({0x0A, 0xFF})},
        {3, "12a", platform::REG_BINARY, Bytes({0x12})},         // odd last character ignored
        {3, "zz1g", platform::REG_BINARY, Bytes({0x00, 0x01})},  // no first digit: 0; no second: the first alone
        {3, "", platform::REG_BINARY, Bytes({})},
        {4, "42abc", platform::REG_DWORD, Bytes({42, 0, 0, 0})},
        {4, "  -1", platform::REG_DWORD, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {4, "", platform::REG_DWORD, Bytes({0, 0, 0, 0})},
    };
    // Each row gets a value name of its own, v0, v1 and so on, so it cannot pass on bytes left by
    // the row before.
    int i = 0;
    for (const Case& c : cases) {
        const std::string name = "v" + std::to_string(i++);
        SCOPED_TRACE(name + " data " + c.data);
        ASSERT_EQ(CreateRegKeyVal(kKey, c.type, name.c_str(), c.data), kXOk);
        uint32 type = 0;
        std::vector<uint8> data;
        ASSERT_TRUE(Stored("SOFTWARE\\Tarnholt\\Test", name.c_str(), type, data));
        EXPECT_EQ(type, c.storedType);
        EXPECT_EQ(data, c.bytes);
    }
}

TEST(RegistryWriters, TypeCodesAndRootsThatAreRefused) {
    // Types 12 and above are refused; other unwritten types make the key and store nothing.
    EXPECT_EQ(CreateRegKeyVal("HKEY_LOCAL_MACHINE\\SOFTWARE\\T12", 12, "x", "1"), kXErrFailed);
    // The key must not even exist: the type is refused before the key is made.
    platform::RegKey key = 0;
    EXPECT_NE(platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\T12", key), kXOk);
    EXPECT_EQ(CreateRegKeyVal("HKEY_LOCAL_MACHINE\\SOFTWARE\\T7", 7, "x", "1"), kXOk);
    uint32 type = 0;
    std::vector<uint8> data;
    // Stored also answers false when the key is missing, so the open below is needed to show that
    // the key was made and only the value left out.
    EXPECT_FALSE(Stored("SOFTWARE\\T7", "x", type, data));
    ASSERT_EQ(platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\T7", key), kXOk);
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));

    // Unknown roots fail everywhere but in WriteRegistryDword, which writes below
    // HKEY_LOCAL_MACHINE under the whole text.
    EXPECT_EQ(CreateRegKeyVal("HKEY_NOWHERE\\A", 1, "x", "1"), kXErrFailed);
    EXPECT_EQ(DeleteRegKeyVal("HKEY_NOWHERE\\A", "x"), kXErrFailed);
    XBuffer buffer;
    EXPECT_EQ(WriteRegistryBinary("HKEY_NOWHERE\\A", "x", buffer), kXErrFailed);
    // Success is judged by reading the value back. The text of the unknown root becomes the first
    // part of the sub key, hence the odd path opened below.
    WriteRegistryDword("HKEY_NOWHERE\\A", "n", 7);
    uint32 n = 0;
    ASSERT_EQ(platform::RegOpenKey(platform::HKEY_LOCAL_MACHINE, "HKEY_NOWHERE\\A", key), kXOk);
    EXPECT_EQ(platform::RegQueryDword(key, "n", n), kXOk);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(kXOk, platform::RegCloseKey(key));
}

TEST(RegistryWriters, DeleteAnswersZeroWhetherOrNotTheValueExisted) {
    ASSERT_EQ(CreateRegKeyVal(kKey, 1, "gone", "x"), kXOk);
    EXPECT_EQ(DeleteRegKeyVal(kKey, "gone"), kXOk);
    // Getting the default back is the proof that the value is gone.
    EXPECT_EQ(ReadRegistryString(kKey, "gone", "missing"), "missing");
    EXPECT_EQ(DeleteRegKeyVal(kKey, "gone"), kXOk);
    // Here even the key is missing, and the delete still answers kXOk.
    EXPECT_EQ(DeleteRegKeyVal("HKEY_LOCAL_MACHINE\\SOFTWARE\\NoSuchKey", "gone"), kXOk);
}

// The source and the target lie under different roots, and each copy takes a new value name, so a
// mix-up of the two keys or names would show.
TEST(RegistryWriters, CopiesRoundTripEveryType) {
    const char* from = "HKEY_CURRENT_USER\\Software\\From";
    const char* to = "HKEY_LOCAL_MACHINE\\SOFTWARE\\To\\Deep";
    ASSERT_EQ(CreateRegKeyVal(from, 1, "s", "hello"), kXOk);
    ASSERT_EQ(CreateRegKeyVal(from, 3, "b", "DEADbeef"), kXOk);
    ASSERT_EQ(CreateRegKeyVal(from, 4, "d", "123456"), kXOk);

    EXPECT_EQ(CopyRegKeyVal(from, "s", to, "s2", 1), kXOk);
    EXPECT_EQ(ReadRegistryString(to, "s2", ""), "hello");
    EXPECT_EQ(CopyRegKeyVal(from, "b", to, "b2", 3), kXOk);
    XBuffer bytes;
    ReadRegistryBinary(to, "b2", bytes);
    // Eight hex digits make four bytes. The size is asserted first because memcmp reads four bytes
    // from the buffer.
    ASSERT_EQ(bytes.Size(), 4u);
    EXPECT_EQ(std::memcmp(bytes.Data(), "\xDE\xAD\xBE\xEF", 4), 0);
    EXPECT_EQ(CopyRegKeyVal(from, "d", to, "d2", 4), kXOk);
    // The default of -1 differs from every number stored here, so a missing value cannot look like
    // a copied one; below, it separates a stored 0 from nothing stored.
    EXPECT_EQ(ReadRegistryDword(to, "d2", -1), 123456);

    // A missing text fails and writes nothing; a missing number copies 0.
    EXPECT_EQ(CopyRegKeyVal(from, "nothing", to, "s3", 1), kXErrFailed);
    EXPECT_EQ(ReadRegistryString(to, "s3", "none"), "none");
    EXPECT_EQ(CopyRegKeyVal(from, "nothing", to, "d3", 4), kXOk);
    EXPECT_EQ(ReadRegistryDword(to, "d3", -1), 0);
    EXPECT_EQ(CopyRegKeyVal(from, "s", to, "x", 12), kXErrFailed);
}

TEST(RegistryWriters, BinaryReadOfAMissingValueEmptiesTheBuffer) {
    XBuffer bytes;
    const uint8 junk[3] = {1, 2, 3};
    // The buffer starts with three bytes, so the size of 0 can only come from the read emptying
    // it.
    EXPECT_EQ(kXOk, bytes.Append(junk, 3));
    ReadRegistryBinary(kKey, "no-such-value", bytes);
    EXPECT_EQ(bytes.Size(), 0u);
    ReadRegistryBinary("HKEY_NOWHERE\\x", "v", bytes);
    EXPECT_EQ(bytes.Size(), 0u);
}

TEST(RegistryWriters, AFailingStoreIsReportedAsAFailure) {
    // The key exists, so opening it only reads; another connection holds the write lock,
    // so the store of the value itself fails (after the store's busy timeout).
    ASSERT_EQ(CreateRegKeyVal(kKey, 1, "locked", "before"), kXOk);
    const char* root = std::getenv("TARNHOLT_ROOT");
    ASSERT_NE(root, nullptr);
    const std::string db = std::string(root) + "/registry.sqlite3";
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
    // leave the registry's own connection free to store.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(CreateRegKeyVal(kKey, 1, "locked", "after"), kXErrFailed);
    // A value that stays because the store refused the delete is not reported as deleted.
    EXPECT_EQ(DeleteRegKeyVal(kKey, "locked"), kXErrFailed);
    // The lock must be released before the last steps, since the second store has to succeed.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Neither the failed store nor the failed delete has touched the old text.
    EXPECT_EQ(ReadRegistryString(kKey, "locked", ""), "before");
    EXPECT_EQ(CreateRegKeyVal(kKey, 1, "locked", "after"), kXOk);
    EXPECT_EQ(ReadRegistryString(kKey, "locked", ""), "after");
}

// Sub keys are joined with single backslashes behind the fixed root, company and product, and
// RemoveLastSubKey cuts from the last separator, down to an empty sub key.
TEST(RegistryPath, PathPartsAndSubKeys) {
    XRegistryPath path("Tarnholt", "Ferrule");
    EXPECT_STREQ(path.Path(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\Ferrule");
    path.AppendSubKey("windows");
    path.AppendSubKey("main");
    EXPECT_STREQ(path.Path(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\Ferrule\\windows\\main");
    path.RemoveLastSubKey();
    EXPECT_STREQ(path.Path(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\Ferrule\\windows");
    path.RemoveLastSubKey();
    EXPECT_STREQ(path.SubKey().CStr(), "");

    // A backslash in front of the product name is not doubled in the path.
    XRegistryPath leading("Tarnholt", "\\Ferrule");
    EXPECT_STREQ(leading.Path(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\Ferrule");
    XRegistryPath trailing("Tarnholt", "P");
    // The closing backslash does not count as an empty last part: removing one sub key from
    // "ab\\cd\\" takes away "cd" and leaves "ab".
    trailing.AppendSubKey("ab\\cd\\");
    trailing.RemoveLastSubKey();
    EXPECT_STREQ(trailing.SubKey().CStr(), "ab");
    XRegistryPath tiny("Tarnholt", "P");
    tiny.AppendSubKey("ab");
    tiny.RemoveLastSubKey();
    EXPECT_STREQ(tiny.SubKey().CStr(), "ab");
}

// Missing values give the caller's default back. The written values, 120 and false, differ from
// the defaults, -5 and true, so the later reads must come from the registry.
TEST(RegistryPath, NumbersAndFlagsRoundTrip) {
    XRegistryPath path("Tarnholt", "PathTest");
    path.AppendSubKey("windows");
    EXPECT_FALSE(path.HasValue("left"));
    EXPECT_EQ(path.ReadInt("left", -5), -5);
    EXPECT_TRUE(path.ReadBool("shown", true));
    EXPECT_EQ(path.WriteInt("left", 120), kXOk);
    EXPECT_EQ(path.WriteBool("shown", false), kXOk);
    EXPECT_TRUE(path.HasValue("left"));
    EXPECT_EQ(path.ReadInt("left", -5), 120);
    EXPECT_FALSE(path.ReadBool("shown", true));
    // The free function finds the number under the full text path, sub key included.
    EXPECT_EQ(ReadRegistryDword("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\PathTest\\windows", "left", 0), 120);
}

}  // namespace

namespace {

TEST(RegistryPreferences, PreferenceNumbersGoUnderTheApplicationsKey) {
    XApplication::SetExitPauses(0, 0);
    {
        // The inner scope destroys the application before the number is read back, so the check
        // covers what remains in the registry afterwards.
        XApplication app(0, nullptr, "Ferrule");
        app.WritePrefDword("installUpdateRelaunch", 1);
        // The second write replaces the first; 0x7FFFFFFF is the largest value an int32 holds.
        app.WritePrefDword("installUpdateRelaunch", 0x7FFFFFFF);
    }
    EXPECT_EQ(ReadRegistryDword("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\Ferrule\\Prefs", "installUpdateRelaunch", 0),
              0x7FFFFFFF);
}

}  // namespace
