// Which entry a name stands for where a folder holds several equal to it ignoring case: the
// one chooser (CaseMatch), whatever order the entries come in, and each lookup that chooses
// through it on a real folder holding them (the path walks looking at the disk now, from a
// folder listing kept whole and from one kept in part, and the folder trees), all on one
// table; and the one ASCII fold they compare by, with its lowering companion.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TestRoot.h"
#include "platform/CaseMatch.h"
#include "platform/FolderTree.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

struct Case {
    const char* name;
    std::vector<std::string> entries;  // the folder's entries, in the order met
    const char* standsFor;             // "": none equal to it ignoring case
};

const Case kCases[] = {
    {"readme.txt", {"README.TXT", "Readme.txt", "readme.txt"}, "readme.txt"},  // exact, met last
    {"zz", {"zz", "ZZ", "Zz"}, "zz"},                                          // exact, though the largest
    {"ReadMe.txt", {"readme.txt", "Readme.txt", "README.TXT"}, "README.TXT"},  // none exact: the smallest
    {"ab", {"aB", "Ab", "AB"}, "AB"},
    {"x", {"y", "X"}, "X"},            // the one equal ignoring case
    {"none", {"other", "nonE_"}, ""},  // none equal
    // Only ASCII letters fold: not the letters beside them, nor UTF-8.
    {"a[", {"A{", "a{"}, ""},
    {"@b", {"`B", "@B"}, "@B"},
    {"\xc3\xa9.txt", {"\xc3\x89.TXT", "\xc3\xa9.TXT"}, "\xc3\xa9.TXT"},  // é.txt: É.TXT is another name
};

// The one chooser offered the entries in the order given.
std::string Pick(const std::string& name, const std::vector<std::string>& entries) {
    platform::CaseMatch match(name);
    for (const std::string& entry : entries) match.Offer(entry);
    EXPECT_EQ(match.Found(), !match.Chosen().empty());
    EXPECT_EQ(match.Exact(), match.Chosen() == name);
    return match.Chosen();
}

}  // namespace

TEST(CaseMatch, ANameStandsForItsExactSpellingElseTheSmallestEqualIgnoringCase) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> entries = c.entries;
        EXPECT_EQ(Pick(c.name, entries), c.standsFor);
        std::reverse(entries.begin(), entries.end());
        EXPECT_EQ(Pick(c.name, entries), c.standsFor);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(Pick(c.name, entries), c.standsFor);
    }
}

TEST(CaseMatch, TheFoldChangesOnlyAsciiLetters) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += char(c);
    const std::string folded = platform::FoldedCase(all);
    ASSERT_EQ(folded.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(all[i]);
        const unsigned char expected = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        EXPECT_EQ(static_cast<unsigned char>(folded[i]), expected) << int(c);
        // Two bytes are equal ignoring case exactly when they fold alike.
        for (int d = 1; d < 256; ++d) {
            const std::string a(1, char(c)), b(1, char(d));
            ASSERT_EQ(platform::EqualNoCase(a, b), platform::FoldedCase(a) == platform::FoldedCase(b))
                << int(c) << " " << d;
        }
    }
    // The lowering companion: A to Z only, the same fold seen from below, byte and text alike.
    std::string whole;
    for (int c = 0; c < 256; ++c) whole += char(c);
    const std::string lowered = platform::LoweredCase(whole);
    ASSERT_EQ(lowered.size(), whole.size());
    for (int c = 0; c < 256; ++c) {
        const char byte = char(c);
        const int expected = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
        EXPECT_EQ(static_cast<unsigned char>(platform::LowerCase(byte)), expected) << c;
        EXPECT_EQ(lowered[size_t(c)], platform::LowerCase(byte)) << c;
        EXPECT_EQ(platform::FoldCase(platform::LowerCase(byte)), platform::FoldCase(byte)) << c;
        EXPECT_EQ(platform::LowerCase(platform::FoldCase(byte)), platform::LowerCase(byte)) << c;
    }
    EXPECT_EQ(platform::FoldedCase(lowered), platform::FoldedCase(whole));
    const struct {
        const char* text;
        const char* prefix;
        bool starts;
    } kPrefixes[] = {{"SetUp.exe", "setup", true}, {"set", "setup", false}, {"x", "", true}, {"[a", "{A", false}};
    for (const auto& p : kPrefixes) EXPECT_EQ(platform::StartsWithNoCase(p.text, p.prefix), p.starts) << p.text;
}

// The listing order answers as the C library's case-ignoring compare (in the C locale) with
// ties broken byte by byte, which the listings sorted by before: on random names over the
// bytes that matter (letters of both cases, the bytes between them, digits, UTF-8).
TEST(CaseMatch, TheListingOrderIsTheCaseIgnoringCompareThenTheBytes) {
    const std::string alphabet = "aAbBzZ_[`@{09.\xc3\xa4";
    std::mt19937 random(7);
    auto name = [&] {
        std::string text(random() % 5, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string a = name(), b = name();
        const int c = ::strcasecmp(a.c_str(), b.c_str());
        EXPECT_EQ(platform::ListedBefore(a, b), c != 0 ? c < 0 : a < b) << '"' << a << "\" \"" << b << '"';
    }
}

TEST(CaseMatch, EveryLookupChoosesByTheRule) {
    th::test::ScopedMachineRoot root;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = th::test::MakeTempDir("case");
        for (const std::string& entry : c.entries) {
            const int fd = ::open((folder / entry).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0) << entry;
            ::close(fd);
        }
        // A name equal to none keeps its spelling.
        const std::string expected = *c.standsFor ? c.standsFor : c.name;
        const std::string path = (folder / c.name).string();
        EXPECT_EQ(platform::uncached::ToHostPath(path).filename(), expected) << "looked at now";
        EXPECT_EQ(platform::ToHostPath(path).filename(), expected) << "listing kept whole, first walk";
        EXPECT_EQ(platform::ToHostPath(path).filename(), expected) << "listing kept whole";
        platform::SetWholeListingLimit(1);
        EXPECT_EQ(platform::ToHostPath(path).filename(), expected) << "listing kept in part, first walk";
        EXPECT_EQ(platform::ToHostPath(path).filename(), expected) << "listing kept in part";
        platform::SetWholeListingLimit(32768);
        platform::FolderTree tree(folder);
        const platform::FolderTree::Found found = tree.Find({c.name});
        EXPECT_EQ(found.kind, *c.standsFor ? platform::FolderTree::Kind::File : platform::FolderTree::Kind::Missing);
        if (*c.standsFor) {
            EXPECT_EQ(found.hostName, expected) << "folder tree";
        }
        fs::remove_all(folder);
    }
}
