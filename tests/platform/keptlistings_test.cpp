// The kept folder listings at their own level: a listing's index (sorted entries and those
// added since, compacted when sorted) answers as a fresh look at the folder would after
// random changes; a folder kept in part answers from its entries' hashes; the table of kept
// folders drops the one used least recently past its bound, and a folder that an install
// fills past the whole-listing limit is not read again for each new name.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "FileSupport.h"
#include "TestRoot.h"
#include "platform/CaseMatch.h"
#include "platform/KeptListings.h"

namespace fs = std::filesystem;
using namespace platform::kept;
using platform::EqualNoCase;

namespace {

// Makes an empty file; false when it cannot (a folder of that name is there).
bool Touch(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// What a fresh look answers: the entry the name stands for; empty when there is none.
std::string FreshMatch(const fs::path& folder, const std::string& name) {
    std::string best;
    for (const std::string& entry : Names(folder))
        if (EqualNoCase(entry, name) && (best.empty() || platform::PrefersCaseMatch(name, entry, best))) best = entry;
    return best;
}

// A listing of the folder as it is now, kept whole.
void ListInto(Listing& listing, const fs::path& folder) {
    listing.path = folder.string();
    for (const std::string& name : Names(folder)) ASSERT_TRUE(listing.Add(name, EntryKind::Unknown, true));
    listing.Sort();
}

// A name of a small pool, in a random case, so that names meet ignoring case.
std::string PoolName(std::mt19937& engine) {
    static const char* const kPool[] = {"a", "ab", "abc", "x", "readme.txt", "Setup.EXE", "f1", "f10"};
    std::string name = kPool[engine() % 8];
    for (char& ch : name)
        if (engine() % 2) ch = platform::FoldCase(ch) == ch ? char(std::tolower(ch)) : platform::FoldCase(ch);
    return name;
}

TEST(KeptListing, AnswersAsAFreshLookAfterRandomChangesAcrossSortsAndCompactions) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const fs::path folder = th::test::MakeTempDir("listing");
        // Many entries besides the pool's, so that the added ones are sorted in now and then.
        for (int i = 0; i < 300; ++i) ASSERT_TRUE(Touch(folder / ("other" + std::to_string(i))));
        Listing listing;
        ListInto(listing, folder);
        std::mt19937 engine(seed);
        std::set<std::string> ever;  // every name a change named
        for (int step = 0; step < 400; ++step) {
            const std::string name = PoolName(engine);
            std::error_code ec;
            std::vector<std::string> named{name};
            switch (engine() % 4) {
                case 0: (void)Touch(folder / name); break;
                case 1: fs::create_directory(folder / name, ec); break;
                case 2: fs::remove_all(folder / name, ec); break;
                default: {
                    const std::string to = PoolName(engine);
                    fs::rename(folder / name, folder / to, ec);
                    named.push_back(to);
                    break;
                }
            }
            // Many unrelated names come and go too: their entries are found missing and
            // dropped when the listing sorts.
            const std::string other = "other" + std::to_string(engine() % 300);
            if (fs::exists(folder / other)) {
                fs::remove(folder / other);
                named.push_back(other);
            }
            for (const std::string& n : named) {
                listing.Changed(n);
                ever.insert(n);
            }
            for (int q = 0; q < 6; ++q) {
                const std::string asked = PoolName(engine);
                std::string found;
                EntryKind kind = EntryKind::Unknown;
                const bool matched = listing.Match(asked, found, kind);
                const std::string fresh = FreshMatch(folder, asked);
                ASSERT_EQ(matched ? found : std::string(), fresh) << "asked " << asked << " at step " << step;
                if (matched) {
                    ASSERT_EQ(kind, fs::is_directory(folder / found) ? EntryKind::Folder : EntryKind::Other) << found;
                }
            }
        }
        // Every entry a change named looked at, then sorted: those found missing are dropped,
        // and the rest answer as before.
        for (const std::string& n : ever) {
            std::string found;
            EntryKind kind = EntryKind::Unknown;
            listing.Match(n, found, kind);
        }
        listing.Sort();
        EXPECT_EQ(listing.Entries(), listing.Live());
        EXPECT_EQ(listing.Entries(), Names(folder).size());
        for (const std::string& name : Names(folder)) {
            std::string found;
            EntryKind kind = EntryKind::Unknown;
            EXPECT_TRUE(listing.Match(name, found, kind)) << name;
            EXPECT_EQ(found, name);
        }
    }
}

// A folder kept in part holds only the names looked for; for any other name its hashes say
// whether an entry may be there in some case, and a notice adds the named entry's hash.
TEST(KeptListing, AFolderKeptInPartAnswersFromItsHashes) {
    const fs::path folder = th::test::MakeTempDir("partial");
    for (const char* name : {"Alpha", "beta", "GAMMA"}) ASSERT_TRUE(Touch(folder / name));
    Listing listing;
    ListInto(listing, folder);
    listing.Changed("delta");  // noticed before it is made: still no entry
    listing.MakePartial(KeptFolders::kMaxHashBytes);
    EXPECT_FALSE(listing.whole);
    EXPECT_TRUE(listing.Hashed());
    EXPECT_EQ(listing.Entries(), 0u);
    for (const char* held : {"ALPHA", "Beta", "gamma", "DELTA"}) {
        EXPECT_TRUE(listing.MayHold(held)) << held;
        EXPECT_FALSE(listing.Holds(held)) << held;
    }
    EXPECT_FALSE(listing.MayHold("epsilon"));
    listing.Changed("Epsilon");
    EXPECT_TRUE(listing.MayHold("EPSILON")) << "a notice adds the name's hash";
    // Past the bound on hashes, none are kept: every name may be there.
    Listing big;
    ListInto(big, folder);
    big.MakePartial(2 * sizeof(uint32_t));
    EXPECT_FALSE(big.Hashed());
    EXPECT_TRUE(big.MayHold("anything"));
}

class KeptTable : public ::testing::Test {
protected:
    void SetUp() override {
        const int fd = ::inotify_init1(IN_CLOEXEC);
        if (fd < 0) GTEST_SKIP() << "no inotify here: nothing is kept";
        ::close(fd);
    }
    // Finds name in folder through the table, as a path walk does.
    std::string Find(const fs::path& folder, const std::string& name) {
        std::lock_guard<std::mutex> hold(table_.Lock());
        EXPECT_TRUE(table_.Refresh());
        std::string found;
        EXPECT_TRUE(table_.Find(folder.string(), name, nullptr, found)) << folder;
        return found;
    }
    uint64_t Reads() {
        const platform::KeptListingStats s = table_.Stats();
        return s.listings + s.scans;
    }
    KeptFolders table_;
};

// Past the bound in folders, the folder used least recently is dropped: one used between
// every other stays kept, as does the one used last; the first is read again.
TEST_F(KeptTable, DropsTheFolderUsedLeastRecently) {
    const fs::path top = th::test::MakeTempDir("table");
    const size_t count = KeptFolders::kMaxFolders + 20;
    for (size_t i = 0; i < count; ++i) fs::create_directory(top / ("d" + std::to_string(i)));
    fs::create_directory(top / "often");
    for (size_t i = 0; i < count; ++i) {
        Find(top / ("d" + std::to_string(i)), "x");
        Find(top / "often", "x");
    }
    EXPECT_EQ(table_.Stats().folders, KeptFolders::kMaxFolders);
    const uint64_t reads = Reads();
    Find(top / "often", "x");
    Find(top / ("d" + std::to_string(count - 1)), "x");
    EXPECT_EQ(Reads(), reads) << "a folder used lately was dropped";
    Find(top / "d0", "x");
    EXPECT_EQ(Reads(), reads + 1) << "the folder used first is still kept";
}

// A folder an install fills past the whole-listing limit is kept in part from then on,
// from what the listing held and the notices named, without a read for each new name;
// names made before and case variants still answer as on the disk.
TEST_F(KeptTable, AFolderFilledPastTheLimitIsNotReadForEachNewName) {
    table_.SetWholeLimit(50);
    const fs::path folder = th::test::MakeTempDir("filled");
    ASSERT_TRUE(Touch(folder / "Start"));
    EXPECT_EQ(Find(folder, "start"), "Start");
    const uint64_t reads = Reads();
    for (int i = 0; i < 1000; ++i) {
        const std::string name = "new" + std::to_string(i);
        ASSERT_EQ(Find(folder, name), "") << name;
        ASSERT_TRUE(Touch(folder / name));
    }
    EXPECT_LE(Reads() - reads, 2u);
    EXPECT_EQ(Find(folder, "NEW999"), "new999");
    EXPECT_EQ(Find(folder, "START"), "Start");
    EXPECT_EQ(Find(folder, "new1000"), "");
    EXPECT_LT(table_.Stats().bytes, size_t(64) << 10);
}

}  // namespace
