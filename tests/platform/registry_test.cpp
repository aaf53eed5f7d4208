// The registry over SQLite: typed values, keys, enumeration, deletion, names that look like
// paths, and several processes using the store at once (including one killed mid-write).
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "StoreTestSupport.h"
#include "TestRoot.h"
#include "WaitSupport.h"
#include "platform/MachineRoot.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

using th::test::SqlFirst;

// The tests build their strings with an explicit length, so embedded and trailing NULs reach the
// byte vector. ("1.2.3\0", 6), for instance, gives five characters and one NUL.
std::vector<uint8> Bytes(const std::string& s) {
    return std::vector<uint8>(s.begin(), s.end());
}

// GoogleTest builds a new fixture for each test, so each test has its own machine root and its own
// handle on the Test key. TearDown runs before the members are destroyed, so the handle is closed
// while the root it was opened under is still in place.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Creating a path also creates the keys above its last part, so SOFTWARE and Tarnholt need
        // no steps of their own.
        ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Test", key), kXOk);
        ASSERT_NE(key, 0u);
    }
    // This check also runs after tests that delete the key itself, so a handle must still close
    // with kXOk once its key is gone.
    void TearDown() override { EXPECT_EQ(kXOk, RegCloseKey(key)); }

    th::test::ScopedMachineRoot root;
    RegKey key = 0;
};

}  // namespace

// Each type is written as raw bytes and must come back unchanged, including NULs at the end, the
// empty data of "none" and a value of 1,048,576 bytes.
TEST_F(RegistryTest, EveryTypeRoundTripsItsBytes) {
    struct Case {
        const char* name;
        uint32 type;
        std::vector<uint8> data;
    } cases[] = {
        {"none", REG_NONE, {}},
        {"sz", REG_SZ, Bytes(std::string("Needs Update\0", 13))},
        {"expand", REG_EXPAND_SZ, Bytes(std::string("%SystemRoot%\\Fonts\0", 20))},
        {"binary", REG_BINARY, {0x00, 0xFF, 0x10, 0x00, 0x7F}},
        {"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {"multi", REG_MULTI_SZ, Bytes(std::string("a\0bc\0\0", 6))},
        {"", REG_SZ, Bytes(std::string("default\0", 8))},  // the key's default value
        {"big", REG_BINARY, std::vector<uint8>(1 << 20, 0xA5)},
    };
    // All values are written before any is read, so a write that disturbed a neighbouring value
    // would show up in the second loop.
    for (const Case& t : cases)
        ASSERT_EQ(RegSetValue(key, t.name, t.type, t.data.data(), t.data.size()), kXOk) << t.name;
    for (const Case& t : cases) {
        // Type and data start out wrong on purpose: the query has to replace both, and for "none"
        // it has to empty a vector that holds three bytes.
        uint32 type = 99;
        std::vector<uint8> data{1, 2, 3};
        ASSERT_EQ(RegQueryValue(key, t.name, type, data), kXOk) << t.name;
        EXPECT_EQ(type, t.type) << t.name;
        EXPECT_EQ(data, t.data) << t.name;
    }
    // Overwriting changes type and data.
    ASSERT_EQ(RegSetDword(key, "sz", 7), kXOk);
    uint32 dword = 0;
    EXPECT_EQ(RegQueryDword(key, "sz", dword), kXOk);
    EXPECT_EQ(dword, 7u);
}

TEST_F(RegistryTest, TypedHelpersStoreWhatWindowsStores) {
    ASSERT_EQ(RegSetString(key, "version", "1.2.3"), kXOk);
    ASSERT_EQ(RegSetString(key, "path", "%TEMP%\\x", REG_EXPAND_SZ), kXOk);
    ASSERT_EQ(RegSetDword(key, "count", 0x01020304), kXOk);
    // The empty string in the middle is stored without an error but cuts the list short on
    // reading, so a list with empty entries does not round trip: "three" is lost below.
    ASSERT_EQ(RegSetMultiString(key, "list", {"one", "", "three"}), kXOk);
    ASSERT_EQ(RegSetMultiString(key, "empty", {}), kXOk);

    uint32 type = 0;
    std::vector<uint8> data;
    ASSERT_EQ(RegQueryValue(key, "version", type, data), kXOk);
    EXPECT_EQ(type, uint32(REG_SZ));
    // The string helper stores the terminating NUL as part of the data: five characters plus one
    // make six bytes.
    EXPECT_EQ(data, Bytes(std::string("1.2.3\0", 6)));
    ASSERT_EQ(RegQueryValue(key, "count", type, data), kXOk);
    // The number is stored low byte first, so 0x01020304 becomes 4, 3, 2, 1.
    EXPECT_EQ(data, (std::vector<uint8>{4, 3, 2, 1}));

    std::string text;
    EXPECT_EQ(RegQueryString(key, "VERSION", text), kXOk);
    EXPECT_EQ(text, "1.2.3");
    EXPECT_EQ(RegQueryString(key, "path", text), kXOk);
    // RegQueryString accepts REG_EXPAND_SZ as well as REG_SZ, and hands back %TEMP% as written
    // instead of expanding it.
    EXPECT_EQ(text, "%TEMP%\\x");
    uint32 dword = 0;
    EXPECT_EQ(RegQueryDword(key, "count", dword), kXOk);
    EXPECT_EQ(dword, 0x01020304u);
    std::vector<std::string> list;
    EXPECT_EQ(RegQueryMultiString(key, "list", list), kXOk);
    EXPECT_EQ(list, (std::vector<std::string>{"one"}));  // an empty string ends the list
    // The list still holds "one" from the previous read, so an empty result has to clear it.
    EXPECT_EQ(RegQueryMultiString(key, "empty", list), kXOk);
    EXPECT_TRUE(list.empty());

    // Typed reads refuse other types; missing values fail.
    EXPECT_EQ(RegQueryDword(key, "version", dword), kXErrFailed);
    EXPECT_EQ(RegQueryString(key, "count", text), kXErrFailed);
    EXPECT_EQ(RegQueryString(key, "missing", text), kXErrFailed);
    const uint8 raw[] = {'a', 'b'};  // REG_SZ without its NUL still reads
    ASSERT_EQ(RegSetValue(key, "raw", REG_SZ, raw, 2), kXOk);
    EXPECT_EQ(RegQueryString(key, "raw", text), kXOk);
    EXPECT_EQ(text, "ab");
    // The raw write does not check that the size fits the type. The typed read does: two bytes are
    // no DWORD, so it fails.
    ASSERT_EQ(RegSetValue(key, "short", REG_DWORD, raw, 2), kXOk);
    EXPECT_EQ(RegQueryDword(key, "short", dword), kXErrFailed);
}

// Two spellings of a name address one entry. The first spelling is the one kept and enumerated,
// while later writes replace the data alone.
TEST_F(RegistryTest, NamesAreCaseInsensitiveAndCasePreserving) {
    RegKey prefs = 0;
    ASSERT_EQ(RegCreateKey(key, "Inkrail\\Prefs", prefs), kXOk);
    // In a value name the backslash is an ordinary character: this makes one value in Prefs and no
    // sub key "gui".
    ASSERT_EQ(RegSetString(prefs, "gui\\LockWindow", "1"), kXOk);
    ASSERT_EQ(RegSetString(prefs, "GUI\\lockwindow", "2"), kXOk);  // the same value
    EXPECT_EQ(kXOk, RegCloseKey(prefs));

    RegKey again = 0;
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "software\\TARNHOLT\\test\\inkrail\\PREFS", again), kXOk);
    std::string name, text;
    uint32 type = 0;
    std::vector<uint8> data;
    ASSERT_EQ(RegEnumValue(again, 0, name, type, data), kXOk);
    // The name comes from the first write and the data from the second, which shows that the
    // second write updated the row without renaming it.
    EXPECT_EQ(name, "gui\\LockWindow");
    EXPECT_EQ(data, Bytes(std::string("2\0", 2)));
    // An index past the last value gives kXErrFailed, which is what the enumeration loops in these
    // tests stop on.
    EXPECT_EQ(RegEnumValue(again, 1, name, type, data), kXErrFailed);
    EXPECT_EQ(kXOk, RegCloseKey(again));

    ASSERT_EQ(RegEnumKey(key, 0, name), kXOk);
    EXPECT_EQ(name, "Inkrail");
    // Creating with another spelling opens the same key.
    RegKey same = 0;
    ASSERT_EQ(RegCreateKey(key, "INKRAIL", same), kXOk);
    uint32 subKeys = 0, values = 0;
    ASSERT_EQ(RegQueryInfoKey(key, subKeys, values), kXOk);
    // A count of 1 proves that "INKRAIL" opened the existing key and did not add a second one
    // beside it.
    EXPECT_EQ(subKeys, 1u);
    EXPECT_EQ(kXOk, RegCloseKey(same));
}

// The store keeps each name's lower-case form byte for byte as it always has (A to Z lowered,
// every other byte as written), and names match by it: '@', '[', '`', '{' and bytes past
// ASCII match only themselves.
TEST_F(RegistryTest, NamesMatchAndAreStoredLoweredFromAToZOnly) {
    // In each row the other name differs from the first by 0x20 in bytes that are not letters from
    // A to Z, such as '[' 0x5B against '{' 0x7B, or 0xC9 against 0xE9. Lowering by setting that
    // bit without a range check would merge the two names, and so would lowering by a Latin-1
    // table for the bytes past ASCII.
    const struct {
        const char* name;
        const char* lname;
        const char* same;   // another spelling of the same name
        const char* other;  // a name that differs only beside the letters
    } cases[] = {
        {"Mixed[Case]", "mixed[case]", "MIXED[case]", "mixed{case}"},
        {"At@Tick`", "at@tick`", "aT@TICK`", "at`tick@"},
        {"\xC3\x84rger\xC9", "\xC3\x84rger\xC9", "\xC3\x84RGER\xC9", "\xC3\xA4rger\xE9"},
        {"Z_\x7F\xFF", "z_\x7F\xFF", "z_\x7F\xFF", "Z\x7F\x7F\xFF"},
    };
    const fs::path store = root.Path() / "registry.sqlite3";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegKey sub = 0;
        ASSERT_EQ(RegCreateKey(key, c.name, sub), kXOk);
        // The same name is used for a key and for a value in it, so one row of the table tests
        // both the keys and the vals lookup.
        ASSERT_EQ(RegSetString(sub, c.name, "v"), kXOk);
        std::string text;
        EXPECT_EQ(RegQueryString(sub, c.same, text), kXOk);
        EXPECT_EQ(RegQueryString(sub, c.other, text), kXErrFailed);
        EXPECT_EQ(kXOk, RegCloseKey(sub));
        RegKey again = 0;
        EXPECT_EQ(RegOpenKey(key, c.same, again), kXOk);
        // A failed open leaves the handle at 0, and closing 0 would add a second, misleading
        // failure.
        if (again) {
            EXPECT_EQ(kXOk, RegCloseKey(again));
        }
        EXPECT_NE(RegOpenKey(key, c.other, again), kXOk);
        // The name goes into the SQL text as it is, which works because no name in the table
        // contains a single quote. A new row with one would need it doubled.
        const std::string quoted = "'" + std::string(c.name) + "'";
        EXPECT_EQ(SqlFirst(store, "SELECT lname FROM keys WHERE name = " + quoted), c.lname);
        EXPECT_EQ(SqlFirst(store, "SELECT lname FROM vals WHERE name = " + quoted), c.lname);
    }
}

// Keys come back sorted by name whatever order they were made in, while values keep the order in
// which they were first written.
TEST_F(RegistryTest, EnumeratesKeysByNameAndValuesInOrderOfCreation) {
    for (const char* k : {"beta", "Alpha", "gamma"}) {
        RegKey sub = 0;
        ASSERT_EQ(RegCreateKey(key, k, sub), kXOk);
        EXPECT_EQ(kXOk, RegCloseKey(sub));
    }
    for (const char* v : {"z", "a", "m"}) ASSERT_EQ(RegSetDword(key, v, 1), kXOk);
    // "A" matches the existing "a", so this changes its data. It stays second in the list, keeps
    // its spelling, and the value count stays at 3.
    ASSERT_EQ(RegSetDword(key, "A", 2), kXOk);  // an update keeps its place

    std::vector<std::string> keys, valueNames;
    std::string name;
    for (uint32 i = 0; RegEnumKey(key, i, name) == kXOk; ++i) keys.push_back(name);
    uint32 type = 0;
    std::vector<uint8> data;
    for (uint32 i = 0; RegEnumValue(key, i, name, type, data) == kXOk; ++i) valueNames.push_back(name);
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(valueNames, (std::vector<std::string>{"z", "a", "m"}));

    uint32 subKeys = 0, values = 0;
    ASSERT_EQ(RegQueryInfoKey(key, subKeys, values), kXOk);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(values, 3u);

    ASSERT_EQ(RegDeleteValue(key, "A"), kXOk);
    EXPECT_EQ(RegDeleteValue(key, "a"), kXErrFailed);
    // Indexes are positions and not fixed ids: with "a" gone, "m" moves from index 2 to index 1. A
    // loop that deletes while it counts upwards would therefore skip values.
    ASSERT_EQ(RegEnumValue(key, 1, name, type, data), kXOk);
    EXPECT_EQ(name, "m");
}

TEST_F(RegistryTest, OpenFailsForMissingKeysAndBadHandles) {
    // The start value is not 0, so the check below proves that a failed open resets the handle.
    RegKey out = 123;
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", out), kXErrFailed);
    EXPECT_EQ(out, 0u);
    // The two failures are told apart: kXErrMissing means that the handle itself is unknown,
    // kXErrFailed that the handle was fine but the key or value was not found.
    EXPECT_EQ(RegOpenKey(0, "x", out), kXErrMissing);
    EXPECT_EQ(RegSetDword(0xDEAD, "x", 1), kXErrMissing);
    EXPECT_EQ(RegCloseKey(0xDEAD), kXErrMissing);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), kXOk);  // roots need no closing

    RegKey h = 0;
    ASSERT_EQ(RegOpenKey(key, "", h), kXOk);  // the key itself, as a new handle
    // Written through the second handle and read through the first below: both stand for the same
    // key, and closing one leaves the other usable.
    ASSERT_EQ(RegSetDword(h, "v", 5), kXOk);
    EXPECT_EQ(RegCloseKey(h), kXOk);
    // A closed handle is forgotten at once, so a second close is reported and not ignored.
    EXPECT_EQ(RegCloseKey(h), kXErrMissing);
    uint32 v = 0;
    EXPECT_EQ(RegQueryDword(key, "v", v), kXOk);
    EXPECT_EQ(v, 5u);

    // Roots are separate trees.
    RegKey user = 0;
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Tarnholt\\Test", user), kXErrFailed);
}

// RegDeleteKey refuses a key that has sub keys, though values do not hold it back. RegDeleteTree
// takes the key with everything below it.
TEST_F(RegistryTest, DeleteKeyOnlyWhenEmptyDeleteTreeTakesEverything) {
    RegKey deep = 0;
    ASSERT_EQ(RegCreateKey(key, "Packages\\Ferrule\\Files\\Deep", deep), kXOk);
    ASSERT_EQ(RegSetString(deep, "f", "x"), kXOk);
    RegKey pkg = 0;
    ASSERT_EQ(RegOpenKey(key, "packages", pkg), kXOk);
    // This value has the same name as the sub key Ferrule. Keys and values are named separately,
    // so deleting the sub key's tree below must leave the value alone.
    ASSERT_EQ(RegSetString(pkg, "Ferrule", "1.0"), kXOk);

    EXPECT_EQ(RegDeleteKey(key, "Packages"), kXErrFailed);  // has sub keys
    EXPECT_EQ(RegDeleteKey(key, "Packages\\Missing"), kXErrFailed);
    EXPECT_EQ(RegDeleteKey(key, "Packages\\Ferrule\\Files\\Deep"), kXOk);  // values go with it
    // The handle is still open but its key no longer exists, so the write fails with kXErrFailed
    // and does not bring the key back.
    EXPECT_EQ(RegSetString(deep, "f", "y"), kXErrFailed);                  // the key is gone
    EXPECT_EQ(kXOk, RegCloseKey(deep));

    ASSERT_EQ(RegCreateKey(key, "Packages\\Ferrule\\Files\\Again", deep), kXOk);
    EXPECT_EQ(kXOk, RegCloseKey(deep));
    EXPECT_EQ(RegDeleteTree(key, "PACKAGES\\ferrule"), kXOk);
    RegKey out = 0;
    EXPECT_EQ(RegOpenKey(key, "Packages\\Ferrule", out), kXErrFailed);
    std::string text;
    EXPECT_EQ(RegQueryString(pkg, "Ferrule", text), kXOk);  // the parent's values stay

    // An empty sub key clears the key but keeps it.
    ASSERT_EQ(RegCreateKey(pkg, "Other", out), kXOk);
    EXPECT_EQ(kXOk, RegCloseKey(out));
    EXPECT_EQ(RegDeleteTree(pkg, ""), kXOk);
    // Both counts start at 9 so that a call which wrote nothing could not pass for an empty key.
    uint32 subKeys = 9, values = 9;
    ASSERT_EQ(RegQueryInfoKey(pkg, subKeys, values), kXOk);
    EXPECT_EQ(subKeys + values, 0u);
    EXPECT_EQ(kXOk, RegCloseKey(pkg));

    // This takes the fixture's own key along, so from here on the handle opened in SetUp points at
    // a deleted key.
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE"), kXOk);
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", out), kXErrFailed);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), kXErrFailed);  // a root stays
    // SOFTWARE is made anew before the old handle is tried again: a new key at the same path must
    // not bring handles of the deleted tree back to life.
    EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE", out), kXOk);
    EXPECT_EQ(kXOk, RegCloseKey(out));
    // Handles into the deleted tree fail cleanly.
    EXPECT_EQ(RegSetDword(key, "x", 1), kXErrFailed);
    // Creating below a deleted key has to fail as well, otherwise the new key would hang under a
    // parent that does not exist.
    EXPECT_EQ(RegCreateKey(key, "sub", out), kXErrFailed);
}

// Names are data in the store and never become file paths, so parent steps, slashes, drive letters
// and percent signs have no effect on the file system.
TEST_F(RegistryTest, NamesThatLookLikePathsStayNames) {
    const char* const names[] = {"..\\..\\..\\etc\\passwd", "a/b", "%TEMP%", "/tmp/x", "..", "C:\\Windows"};
    for (const char* n : names) ASSERT_EQ(RegSetString(key, n, n), kXOk) << n;
    for (const char* n : names) {
        std::string text;
        ASSERT_EQ(RegQueryString(key, n, text), kXOk) << n;
        EXPECT_EQ(text, n);
    }
    // In key paths "\" separates, but "..", "/" and "%" are ordinary names.
    RegKey k = 0;
    // The path has four parts: "x", "..", "y/z" and "%APPDATA%". The ".." does not lead back up to
    // the test key.
    ASSERT_EQ(RegCreateKey(key, "x\\..\\y/z\\%APPDATA%", k), kXOk);
    EXPECT_EQ(kXOk, RegCloseKey(k));
    std::string name;
    ASSERT_EQ(RegOpenKey(key, "x\\..", k), kXOk);
    ASSERT_EQ(RegEnumKey(k, 0, name), kXOk);
    EXPECT_EQ(name, "y/z");
    EXPECT_EQ(kXOk, RegCloseKey(k));

    // Nothing but the store appeared in the machine root.
    std::set<std::string> entries;
    for (const auto& e : fs::directory_iterator(root.Path())) entries.insert(e.path().filename().string());
    // The comparison is by prefix because SQLite in WAL mode keeps files with the endings -wal and
    // -shm next to the database.
    for (const std::string& e : entries) EXPECT_TRUE(e == "drives" || e.rfind("registry.sqlite3", 0) == 0) << e;
}

// Other programs can read the file directly, so its name, its journal mode and the columns used
// here are a contract: a change to the schema breaks those readers as well as this test.
TEST_F(RegistryTest, TheStoreIsAnSqliteFileInTheMachineRoot) {
    RegKey packages = 0;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Packages", packages), kXOk);
    ASSERT_EQ(RegSetString(packages, "Ferrule", "2.1"), kXOk);
    EXPECT_EQ(kXOk, RegCloseKey(packages));
    const fs::path file = root.Path() / "registry.sqlite3";
    ASSERT_TRUE(fs::exists(file));
    // WAL mode is recorded in the database file, so a separate connection sees it too. It lets
    // readers go on while one writer is active.
    EXPECT_EQ(SqlFirst(file, "PRAGMA journal_mode"), "wal");
    // The key is found by walking from the value to its key and on to that key's parent, comparing
    // the lowered names. The data column holds raw bytes, hence the cast to text.
    EXPECT_EQ(SqlFirst(file,
                       "SELECT CAST(v.data AS TEXT) FROM vals v JOIN keys k ON v.key = k.id "
                       "JOIN keys p ON k.parent = p.id WHERE k.lname = 'packages' AND p.lname = 'tarnholt' "
                       "AND v.lname = 'ferrule' AND v.type = 1"),
              "2.1");
}

// Handles belong to the store they were opened in. Under another root the fixture's handle is
// unknown, and once the first root is back, TearDown still expects to close it.
TEST_F(RegistryTest, SwitchingTheMachineRootSwitchesTheStore) {
    ASSERT_EQ(RegSetDword(key, "first", 1), kXOk);
    {
        // The second root lasts until the end of this block, and its destruction brings the first
        // one back for the checks that follow.
        th::test::ScopedMachineRoot other;
        RegKey k = 0;
        EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Test", k), kXErrFailed);
        EXPECT_EQ(RegSetDword(key, "x", 1), kXErrMissing);  // a handle of the other store
        // No key was created under this root: the failed open and write above were enough to make
        // the store file.
        EXPECT_TRUE(fs::exists(other.Path() / "registry.sqlite3"));
    }
    RegKey k = 0;
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Test", k), kXOk);
    uint32 v = 0;
    EXPECT_EQ(RegQueryDword(k, "first", v), kXOk);
    EXPECT_EQ(kXOk, RegCloseKey(k));
}

// An SQLite connection must not be used across a fork, so the child needs a working one of its own
// although the parent had the store open already. The two then compete for the write lock, and
// neither may see a write refused.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kEach = 150;
    // Both processes open the key and then write at once: values of their own and a shared
    // key that both create.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    const char* who = child == 0 ? "child" : "parent";
    bool ok = true;
    for (int i = 0; i < kEach && ok; ++i) {
        RegKey k = 0;
        // The remainder spreads 150 writes over ten keys, so each process puts 15 values in each
        // key and both race to create the same keys.
        ok = RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Shared\\" + std::to_string(i % 10), k) == kXOk;
        ok = ok && RegSetDword(k, std::string(who) + std::to_string(i), uint32(i)) == kXOk;
        EXPECT_EQ(kXOk, RegCloseKey(k));
    }
    // The child leaves through _exit. Returning would run the rest of the test, TearDown and the
    // fixture's destructor a second time, on a machine root the parent is still using.
    if (child == 0) _exit(ok ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    RegKey shared = 0;
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Shared", shared), kXOk);
    uint32 subKeys = 0, values = 0;
    ASSERT_EQ(RegQueryInfoKey(shared, subKeys, values), kXOk);
    // Twenty here would mean that each process had created its own row for the same key name.
    EXPECT_EQ(subKeys, 10u);
    EXPECT_EQ(kXOk, RegCloseKey(shared));
    for (int i = 0; i < kEach; ++i) {
        RegKey k = 0;
        ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Shared\\" + std::to_string(i % 10), k), kXOk);
        for (const char* w : {"child", "parent"}) {
            uint32 v = 0;
            // Each of the 300 values must be there with its own number. Counting them would not
            // show one write replacing another.
            EXPECT_EQ(RegQueryDword(k, w + std::to_string(i), v), kXOk) << w << i;
            EXPECT_EQ(v, uint32(i));
        }
        EXPECT_EQ(kXOk, RegCloseKey(k));
    }
}

namespace {

// The blob of write number i: its number, then a size and a filling both derived from it.
std::vector<uint8> Blob(uint32 i) {
    // The size is at least 8, so the four-byte number fits, and at most 30007. For i = 1 it is
    // 7927 bytes filled with 31; for i = 20 it is 8 + 158380 % 30000 = 8388 bytes filled with 620
    // % 256 = 108. Neighbouring writes differ in length and filling, so a mix of two is noticed.
    std::vector<uint8> b(8 + (i * 7919u) % 30000u, uint8(i * 31u));
    std::memcpy(b.data(), &i, 4);
    return b;
}

}  // namespace

// The child writes without pause until it is killed, and the parent then checks that the file is
// sound and that the blob belongs to exactly one write. All three rounds use the same store, so
// the later ones also start from what a killed process left behind.
TEST_F(RegistryTest, AProcessKilledMidWriteLeavesOldOrNewValue) {
    for (int round = 0; round < 3; ++round) {
        int ready[2];
        // The pipe carries the message that the child has completed enough writes, so the kill
        // cannot come before there is a value to check.
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            RegKey k = 0;
            if (RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Crash", k) != kXOk) _exit(1);
            // The loop has no end of its own, since the child is meant to die somewhere inside it.
            // The blob is written before the count, and the check on the two below depends on that
            // order.
            for (uint32 i = 1;; ++i) {
                const std::vector<uint8> b = Blob(i);
                (void)RegSetValue(k, "blob", REG_BINARY, b.data(),
                                  b.size());       // a child cut off mid-write: no result to check
                (void)RegSetDword(k, "count", i);  // a child cut off mid-write: no result to check
                RegKey sub = 0;
                (void)RegCreateKey(k, "Sub\\" + std::to_string(i % 50),
                                   sub);                         // a child cut off mid-write: no result to check
                (void)RegCloseKey(sub);                          // a child cut off mid-write: no result to check
                // Deleting fifty sub keys now and then lets the kill also fall into a change that
                // touches many rows.
                if (i % 50 == 0) (void)RegDeleteTree(k, "Sub");  // a child cut off mid-write: no result to check
                // After twenty full passes both the blob and the count exist, even in the first
                // round.
                if (i == 20) {
                    const char c = 'r';
                    if (write(ready[1], &c, 1) != 1) _exit(1);
                }
            }
        }
        // The parent has to close its copy of the write end: if the child exits early, the read
        // below then returns 0 and fails the test, where otherwise it would wait for good.
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        // The delay is 1, 8 and 15 milliseconds in the three rounds, so that the kill lands at
        // different points of the loop.
        usleep(useconds_t(1000 + round * 7000));
        // SIGKILL cannot be caught, so the child gets no chance to close the store, and the next
        // connection has to recover it.
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        EXPECT_EQ(SqlFirst(root.Path() / "registry.sqlite3", "PRAGMA integrity_check"), "ok");
        RegKey k = 0;
        ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarnholt\\Crash", k), kXOk);
        uint32 type = 0;
        std::vector<uint8> data;
        ASSERT_EQ(RegQueryValue(k, "blob", type, data), kXOk);
        ASSERT_GE(data.size(), 8u);
        uint32 n = 0;
        std::memcpy(&n, data.data(), 4);
        // The first four bytes name the write, and Blob rebuilds what that write must have stored.
        // A torn value would differ in size or filling.
        EXPECT_EQ(data, Blob(n)) << "round " << round;
        uint32 count = 0;
        ASSERT_EQ(RegQueryDword(k, "count", count), kXOk);
        // Blob and count are two separate writes. A kill between them leaves the count one behind:
        // with blob 21, the count may be 20 or 21, but nothing else.
        EXPECT_TRUE(count == n || count + 1 == n) << count << " " << n;
        // The store still takes writes.
        EXPECT_EQ(RegSetDword(k, "after", 1), kXOk);
        EXPECT_EQ(kXOk, RegCloseKey(k));
    }
}

// Four threads write through the same registry at once, each to its own key, and no write may be
// refused or lost.
TEST_F(RegistryTest, ThreadsShareTheConnection) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            RegKey k = 0;
            // A thread that cannot create its key just ends; the open after the join then fails
            // the test.
            if (RegCreateKey(HKEY_CURRENT_USER, "T\\" + std::to_string(t), k) != kXOk) return;
            for (int i = 0; i < 50; ++i) EXPECT_EQ(kXOk, RegSetDword(k, std::to_string(i), uint32(i)));
            EXPECT_EQ(kXOk, RegCloseKey(k));
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) {
        RegKey k = 0;
        ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, "T\\" + std::to_string(t), k), kXOk);
        uint32 subKeys = 0, values = 0;
        ASSERT_EQ(RegQueryInfoKey(k, subKeys, values), kXOk);
        EXPECT_EQ(values, 50u);
        EXPECT_EQ(kXOk, RegCloseKey(k));
    }
}

// fork copies the calling thread alone. A lock which the writer holds at that moment would stay
// locked in the child with nobody to release it, so the registry has to give the child a usable
// state.
TEST_F(RegistryTest, ForkWhileAnotherThreadWritesLeavesTheChildAWorkingStore) {
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (uint32 i = 0; !stop; ++i)
            (void)RegSetDword(key, "busy", i);  // a busy writer: refusals under contention do not matter here
    });
    bool allOk = true;
    // Whether the fork falls into a write is a matter of timing, so several rounds raise the
    // chance of it.
    for (int round = 0; round < 5 && allOk; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            uint32 v = 0;
            const bool ok = RegSetDword(key, "child", uint32(round)) == kXOk &&
                            RegQueryDword(key, "child", v) == kXOk && v == uint32(round);
            _exit(ok ? 0 : 1);
        }
        // Bounded: a child stuck on a lock inherited from the writer would hang here.
        const int status = th::test::WaitForChild(child, std::chrono::seconds(10));
        allOk = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    stop = true;
    writer.join();
    // The result is checked after the join, because leaving the test early with a running
    // std::thread would end the whole process.
    EXPECT_TRUE(allOk);
}

namespace {

// Runs statements on the store file through a connection of its own, as another program
// would; true when they ran.
bool SqlRun(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // Without the create flag a wrong path fails here and does not leave an empty database behind.
    bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        // The registry has the file open as well, so a lock it holds is waited for, up to five
        // seconds.
        sqlite3_busy_timeout(db, 5000);
        ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The close is needed after a failed open too, since SQLite usually hands out a connection
    // even then; closing null does nothing.
    sqlite3_close(db);
    return ok;
}

std::string ValueText(RegKey k, const std::string& name) {
    // This relies on a failed query leaving the string untouched, so the placeholder survives and
    // can be compared.
    std::string v = "<none>";
    (void)RegQueryString(k, name, v);  // missing: <none>
    return v;
}

}  // namespace

TEST_F(RegistryTest, ATransactionsWritesLandTogetherAtCommitOrNotAtAll) {
    const fs::path file = root.Path() / "registry.sqlite3";
    const std::string countNew = "SELECT count(*) FROM vals WHERE lname IN ('a', 'b')";
    ASSERT_EQ(RegSetString(key, "a", "old"), kXOk);
    {
        RegTransaction tx;
        ASSERT_EQ(tx.Begin(), kXOk);
        // The refused second Begin leaves the running transaction as it was: the writes below
        // still belong to it and are committed.
        EXPECT_EQ(tx.Begin(), kXErrFailed);  // already begun
        ASSERT_EQ(RegSetString(key, "a", "new"), kXOk);
        ASSERT_EQ(RegSetString(key, "b", "new"), kXOk);
        RegKey sub = 0;
        ASSERT_EQ(RegCreateKey(key, "Sub\\Deeper", sub), kXOk);
        EXPECT_EQ(kXOk, RegCloseKey(sub));
        EXPECT_EQ(ValueText(key, "a"), "new");  // the transaction sees its own writes
        // Another program sees none of them yet.
        EXPECT_EQ(SqlFirst(file, "SELECT CAST(data AS TEXT) FROM vals WHERE lname = 'a'"), "old");
        // Keys created in a transaction are held back in the same way as values.
        EXPECT_EQ(SqlFirst(file, "SELECT count(*) FROM keys WHERE lname = 'sub'"), "0");
        EXPECT_EQ(tx.Commit(), kXOk);
        EXPECT_FALSE(tx.Active());
    }
    EXPECT_EQ(SqlFirst(file, countNew), "2");
    EXPECT_EQ(SqlFirst(file, "SELECT count(*) FROM keys WHERE lname IN ('sub', 'deeper')"), "2");

    // Rolled back, explicitly or by the destructor: the old values stay whole.
    for (bool explicitly : {true, false}) {
        // The object lives for one pass of the loop, so in the second pass, without the explicit
        // call, its destructor does the rollback.
        RegTransaction tx;
        ASSERT_EQ(tx.Begin(), kXOk);
        ASSERT_EQ(RegSetString(key, "a", "lost"), kXOk);
        ASSERT_EQ(RegDeleteValue(key, "b"), kXOk);
        ASSERT_EQ(RegDeleteTree(key, "Sub"), kXOk);
        if (explicitly) tx.Rollback();
    }
    EXPECT_EQ(ValueText(key, "a"), "new");
    EXPECT_EQ(ValueText(key, "b"), "new");
    RegKey sub = 0;
    // The deletion of the tree was undone at all levels: the inner key is back too.
    EXPECT_EQ(RegOpenKey(key, "Sub\\Deeper", sub), kXOk);
    EXPECT_EQ(kXOk, RegCloseKey(sub));
}

TEST_F(RegistryTest, NestedTransactionsCommitIntoTheOuterOneOrDropOnlyTheirOwnWrites) {
    {
        RegTransaction outer;
        ASSERT_EQ(outer.Begin(), kXOk);
        ASSERT_EQ(RegSetDword(key, "outer", 1), kXOk);
        {
            // A second object may begin while the outer one is open on the same thread; a second
            // Begin on the same object may not.
            RegTransaction kept;
            ASSERT_EQ(kept.Begin(), kXOk);
            ASSERT_EQ(RegSetDword(key, "kept", 2), kXOk);
            EXPECT_EQ(kept.Commit(), kXOk);
        }
        {
            // It is never committed, so leaving the block undoes its single write while "outer"
            // and "kept" stay.
            RegTransaction dropped;
            ASSERT_EQ(dropped.Begin(), kXOk);
            ASSERT_EQ(RegSetDword(key, "dropped", 3), kXOk);
        }
        EXPECT_EQ(outer.Commit(), kXOk);
    }
    uint32 v = 0;
    EXPECT_EQ(RegQueryDword(key, "outer", v), kXOk);
    EXPECT_EQ(RegQueryDword(key, "kept", v), kXOk);
    EXPECT_EQ(v, 2u);
    EXPECT_EQ(RegQueryDword(key, "dropped", v), kXErrFailed);
    {
        // An outer rollback takes a committed inner one with it.
        RegTransaction outer;
        // Even an outer transaction begun with false, as a read transaction, takes the write made
        // inside it and undoes it at the end.
        ASSERT_EQ(outer.Begin(false), kXOk);
        RegTransaction inner;
        ASSERT_EQ(inner.Begin(), kXOk);
        ASSERT_EQ(RegSetDword(key, "inner", 4), kXOk);
        EXPECT_EQ(inner.Commit(), kXOk);
    }
    EXPECT_EQ(RegQueryDword(key, "inner", v), kXErrFailed);
}

// If writes after such a failure were accepted, they would be saved one by one outside any
// transaction, and the caller would end up with half of its changes.
TEST_F(RegistryTest, AFailureThatEndsATransactionLetsNoLaterWriteLand) {
    const fs::path file = root.Path() / "registry.sqlite3";
    ASSERT_EQ(RegSetString(key, "before", "old"), kXOk);
    // The rule is put into the file through a separate connection and stays there. It matches the
    // name "refused" alone, so the other writes in this test are not affected by it. With
    // ROLLBACK, SQLite undoes the whole transaction and not just the refused statement.
    ASSERT_TRUE(SqlRun(file, th::test::RefuseWritesSql("NEW.lname = 'refused'", "ROLLBACK")));
    {
        RegTransaction tx;
        ASSERT_EQ(tx.Begin(), kXOk);
        ASSERT_EQ(RegSetString(key, "before", "new"), kXOk);
        EXPECT_EQ(RegSetString(key, "refused", "x"), kXErrFailed);
        // The store ended the transaction: later calls fail rather than land one by one.
        EXPECT_EQ(RegSetString(key, "after", "x"), kXErrFailed);
        RegKey k = 0;
        EXPECT_EQ(RegCreateKey(key, "Later", k), kXErrFailed);
        // Commit has to report the loss, since there is nothing left to commit and the caller may
        // not have checked each write.
        EXPECT_EQ(tx.Commit(), kXErrFailed);
    }
    EXPECT_EQ(ValueText(key, "before"), "old");
    EXPECT_EQ(ValueText(key, "after"), "<none>");
    // Afterwards the store works as before.
    EXPECT_EQ(RegSetString(key, "after", "x"), kXOk);
    EXPECT_EQ(ValueText(key, "after"), "x");
}

TEST_F(RegistryTest, OtherThreadsWaitForAnOpenTransaction) {
    RegTransaction tx;
    ASSERT_EQ(tx.Begin(), kXOk);
    // The value did not exist before, so after the rollback a 2 can have come from the other
    // thread alone.
    ASSERT_EQ(RegSetDword(key, "order", 1), kXOk);
    std::atomic<bool> done{false};
    std::thread other([&] {
        EXPECT_EQ(kXOk, RegSetDword(key, "order", 2));
        done = true;
    });
    // The other thread's write cannot run inside this transaction, whose rollback would
    // take it along: it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A slow machine cannot make this fail wrongly: a thread that has not started yet has not set
    // the flag either.
    EXPECT_FALSE(done.load());
    uint32 v = 0;
    // The thread that owns the transaction is not held up by it and reads its own uncommitted 1.
    EXPECT_EQ(RegQueryDword(key, "order", v), kXOk);
    EXPECT_EQ(v, 1u);
    // The rollback lets the waiting thread in, so it has to come before the join, which would
    // otherwise wait forever.
    tx.Rollback();
    other.join();
    EXPECT_EQ(RegQueryDword(key, "order", v), kXOk);
    EXPECT_EQ(v, 2u);
}

TEST_F(RegistryTest, ForkWhileAnotherThreadHoldsATransactionLeavesTheChildAWorkingStore) {
    ASSERT_EQ(RegSetDword(key, "before", 5), kXOk);
    std::atomic<bool> begun{false}, release{false};
    std::thread holder([&] {
        // A read transaction: it keeps no other process from writing.
        RegTransaction tx;
        uint32 v = 0;
        // A read transaction in SQLite takes its view of the data at the first read, so the query
        // is what really opens it.
        if (tx.Begin(false) == kXOk) {
            EXPECT_EQ(kXOk, RegQueryDword(key, "before", v));
        }
        // The flag is set even when Begin failed, because the main thread spins on it.
        begun = true;
        while (!release) std::this_thread::yield();
        EXPECT_EQ(kXOk, tx.Commit());
    });
    while (!begun) std::this_thread::yield();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        uint32 v = 0;
        // The child must not go on inside the transaction it inherited in memory, whose thread
        // does not exist there. Its write has to reach the file while the parent's read
        // transaction is still open.
        const bool ok = RegSetDword(key, "child", 7) == kXOk && RegQueryDword(key, "child", v) == kXOk && v == 7;
        _exit(ok ? 0 : 1);
    }
    // Bounded: a child waiting for the parent's transaction would hang here.
    const int status = th::test::WaitForChild(child, std::chrono::seconds(20));
    // The holder is released after the child has ended, so its transaction was open for the whole
    // of the child's run. Both steps come before the check so that the thread is joined in either
    // case.
    release = true;
    holder.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    uint32 v = 0;
    // The holder's view was older than the child's write. With that transaction over, the parent
    // must see the new value.
    EXPECT_EQ(RegQueryDword(key, "child", v), kXOk);
}
