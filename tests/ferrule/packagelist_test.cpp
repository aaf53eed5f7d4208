// Package lists: the entry grammar, single-install lists, the scan of *.pkg files and
// versions compared with the installation record.
#include <gtest/gtest.h>

#include "FerruleTestSupport.h"
#include "TestRoot.h"
#include "core/XApplication.h"
#include "engine/PackageList.h"

using namespace ferrule_test;

namespace {

class PackageLists : public ::testing::Test {
protected:
    th::test::ScopedMachineRoot root;

    // Writes C:\Pkg\<name> and answers its Windows path.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = "C:\\Pkg\\" + name;
        WriteHost(Host(path), text);
        return path;
    }
};

const char* kEntryA =
    "PACKAGE = \"Alpha\"; \"Alpha tools\"; \"Tools\"; \"1.0.5\"; SCRIPT_FILE = \"Alpha.txt\"; FREE = true; "
    "APPQUIT = \"\"\n";
const char* kEntryForced =
    "FORCE_PACKAGE = \"Drivers\"; \"USB drivers\"; \"System\"; \"2.1\"; SCRIPT_FILE = \"Drv.txt\"; FREE = false; "
    "APPQUIT = \"Velmar.exe\"; WINDOWQUIT = \"Velmar\"\n";
const char* kEntryInstaller =
    "INSTALLER = \"Vendor\"; \"Vendor setup\"; \"Other\"; \"3.0b2\"; SCRIPT_FILE = \"Vendor.txt\"; FREE = false; "
    "APPQUIT = \"vendor.exe\"; EXTRA_INSTALL = \"Configure\"; EXTRA_SCRIPT_FILE = \"Conf.txt\"\n";

TEST_F(PackageLists, ListOfThreeEntriesWithFlagsAndSkippedNoise) {
    const std::string text = std::string("// package list\n 42 \"stray\" ; SCRIPT_FILE = \n") + kEntryA +
                             "/* between */ FREE ;\n" + kEntryForced + kEntryInstaller;
    PackageRecordList list;
    ASSERT_TRUE(ParsePackageFile(Write("Packages.txt", text).c_str(), list, false));
    ASSERT_EQ(list.Count(), 3);

    const PackageRecord* a = list.At(0);
    EXPECT_STREQ(a->name.CStr(), "Alpha");
    EXPECT_STREQ(a->text2.CStr(), "Alpha tools");
    EXPECT_STREQ(a->text3.CStr(), "Tools");
    EXPECT_STREQ(a->version.CStr(), "1.0.5");
    EXPECT_STREQ(a->script.CStr(), "Alpha.txt");
    EXPECT_STREQ(a->module.CStr(), "");
    EXPECT_EQ(a->flags, uint32(kPackageFree));

    const PackageRecord* f = list.At(1);
    EXPECT_STREQ(f->module.CStr(), "Velmar.exe");
    EXPECT_STREQ(f->windowTitle.CStr(), "Velmar");
    EXPECT_EQ(f->flags, uint32(kPackageForce));

    const PackageRecord* v = list.At(2);
    EXPECT_STREQ(v->windowTitle.CStr(), "");
    EXPECT_STREQ(v->extraLabel.CStr(), "Configure");
    EXPECT_STREQ(v->extraScript.CStr(), "Conf.txt");
    EXPECT_EQ(v->flags, uint32(kPackageInstaller | kPackageExtra));
}

// Each text holds one good entry and then the case; want is the answer and the number of
// records the list holds afterwards.
TEST_F(PackageLists, EntryGrammarTable) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        int records;
    };
    const std::string good = kEntryA;
    const Case cases[] = {
        {"second entry lacks FREE",
         good + "PACKAGE = \"B\"; \"b\"; \"b\"; \"1\"; SCRIPT_FILE = \"B.txt\"; APPQUIT = \"\"", false, 1},
        {"FREE is True",
         good + "PACKAGE = \"B\"; \"b\"; \"b\"; \"1\"; SCRIPT_FILE = \"B.txt\"; FREE = True; APPQUIT = \"\"", false, 1},
        {"empty version",
         good + "PACKAGE = \"B\"; \"b\"; \"b\"; \"\"; SCRIPT_FILE = \"B.txt\"; FREE = true; APPQUIT = \"\"", false, 1},
        {"missing =", good + "PACKAGE \"B\"; \"b\"; \"b\"; \"1\"", false, 1},
        {"second PACKAGE inside an entry", good + "PACKAGE = \"B\"; \"b\"; PACKAGE = \"C\"", false, 1},
        {"unquoted name", good + "PACKAGE = B; \"b\"; \"b\"; \"1\"", false, 1},
        {"empty script outside single mode",
         good + "PACKAGE = \"B\"; \"b\"; \"b\"; \"1\"; SCRIPT_FILE = \"\"; FREE = true; APPQUIT = \"\"", false, 1},
        {"keys in any case",
         good + "package = \"B\"; \"b\"; \"b\"; \"1\"; script_file = \"B.txt\"; Free = false; appQuit = \"\"", true, 2},
        {"WINDOWQUIT after an empty APPQUIT is stray",
         good + "PACKAGE = \"B\"; \"b\"; \"b\"; \"1\"; SCRIPT_FILE = \"B.txt\"; FREE = true; APPQUIT = \"\"; "
                "WINDOWQUIT = \"W\"",
         true, 2},
        {"INSTALLER then ; then PACKAGE",
         good + "INSTALLER = \"I\"; \"i\"; \"i\"; \"1\"; SCRIPT_FILE = \"I.txt\"; FREE = false; APPQUIT = \"\"; " +
             good,
         true, 3},
        {"EXTRA_INSTALL without EXTRA_SCRIPT_FILE",
         good + "INSTALLER = \"I\"; \"i\"; \"i\"; \"1\"; SCRIPT_FILE = \"I.txt\"; FREE = false; APPQUIT = \"\"; "
                "EXTRA_INSTALL = \"Go\"",
         false, 1},
        // The installer's text files refuse an empty file, so it cannot be loaded.
        {"empty file", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageRecordList list;
        EXPECT_EQ(ParsePackageFile(Write("Case.txt", c.text).c_str(), list, false), c.ok);
        EXPECT_EQ(list.Count(), c.records);
    }
    PackageRecordList list;
    EXPECT_FALSE(ParsePackageFile("C:\\Pkg\\Missing.txt", list, false));
}

TEST_F(PackageLists, WindowQuitAndExtraPartsAfterAModule) {
    const std::string installerWithTitle =
        "INSTALLER = \"V\"; \"v\"; \"v\"; \"1\"; SCRIPT_FILE = \"V.txt\"; FREE = false; APPQUIT = \"v.exe\"; "
        "WINDOWQUIT = \"Vendor\"; EXTRA_INSTALL = \"Configure\"; EXTRA_SCRIPT_FILE = \"Conf.txt\"";
    PackageRecordList list;
    ASSERT_TRUE(ParsePackageFile(Write("Packages.txt", std::string(kEntryInstaller) + installerWithTitle).c_str(), list,
                                 false));
    ASSERT_EQ(list.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(list.At(i)->extraLabel.CStr(), "Configure");
        EXPECT_STREQ(list.At(i)->extraScript.CStr(), "Conf.txt");
        EXPECT_EQ(list.At(i)->flags, uint32(kPackageInstaller | kPackageExtra));
    }
    EXPECT_STREQ(list.At(1)->windowTitle.CStr(), "Vendor");

    // An ordinary entry with a module and no WINDOWQUIT leaves "; PACKAGE" to the list.
    const std::string withModule =
        "PACKAGE = \"M\"; \"m\"; \"m\"; \"1\"; SCRIPT_FILE = \"M.txt\"; FREE = true; APPQUIT = \"m.exe\"; ";
    PackageRecordList two;
    ASSERT_TRUE(ParsePackageFile(Write("Two.txt", withModule + kEntryA).c_str(), two, false));
    EXPECT_EQ(two.Count(), 2);
}

TEST_F(PackageLists, SingleModeTakesTheFirstEntryAndNamesItselfAsScript) {
    const std::string install =
        "PACKAGE = \"Solo\"; \"s\"; \"s\"; \"1.2\"; SCRIPT_FILE = \"\"; FREE = true; APPQUIT = \"\"\n"
        "SET_DEST_DIR = \"C:\\Solo\"\n" +
        std::string(kEntryA);
    const std::string path = Write("Install.txt", install);
    PackageRecordList single;
    ASSERT_TRUE(ParsePackageFile(path.c_str(), single, true));
    ASSERT_EQ(single.Count(), 1);
    EXPECT_STREQ(single.At(0)->script.CStr(), "Install.txt");

    PackageRecordList list;
    EXPECT_FALSE(ParsePackageFile(path.c_str(), list, false));
    EXPECT_EQ(list.Count(), 0);

    // A self-update list is an ordinary list.
    PackageRecordList sequence;
    EXPECT_TRUE(ParsePackageFile(Write("Sequence.txt", std::string(kEntryA) + kEntryForced).c_str(), sequence, false));
    EXPECT_EQ(sequence.Count(), 2);
}

TEST_F(PackageLists, ScanReadsTheFirstEntryOfEveryPkgFile) {
    Write("Scan\\one.pkg", std::string(kEntryA) + kEntryForced);
    Write("Scan\\TWO.PKG", kEntryForced);
    Write("Scan\\bad.pkg", "PACKAGE = \"broken\"");
    Write("Scan\\other.txt", kEntryInstaller);
    PackageRecordList list;
    ScanPackageFiles("C:\\Pkg\\Scan", list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_STREQ(list.At(0)->name.CStr(), "Alpha");  // names in order, letter case ignored
    EXPECT_STREQ(list.At(1)->name.CStr(), "Drivers");
}

TEST_F(PackageLists, FirstPackageNameLooksOnlyAtTheFirstKey) {
    EXPECT_STREQ(FirstPackageName(Write("a.txt", std::string("SET x ") + kEntryA).c_str()).CStr(), "Alpha");
    EXPECT_STREQ(FirstPackageName(Write("b.txt", std::string("PACKAGE = \"\"; ") + kEntryA).c_str()).CStr(), "");
    EXPECT_STREQ(FirstPackageName("C:\\Pkg\\none.txt").CStr(), "");
    EXPECT_STREQ(FirstPackageName(Write("c.txt", "INSTALLER = \"Tolvane\"").c_str()).CStr(), "Tolvane");
}

TEST_F(PackageLists, ParsePackageVerComparesWithTheInstallationRecord) {
    const std::string path = Write("Install.txt", kEntryA);  // Alpha 1.0.5
    XString name, version, installed;
    EXPECT_EQ(ParsePackageVer(path.c_str(), name, version, installed), 2);
    EXPECT_STREQ(name.CStr(), "Alpha");
    EXPECT_STREQ(version.CStr(), "1.0.5");

    struct Case {
        const char* installed;
        int32 want;
    };
    for (const Case& c : {Case{"1.0.5", 1}, Case{"1.0.4", 2}, Case{"1.0.50", 1}, Case{"1.0b9", 2}, Case{"2.0", 1}}) {
        SCOPED_TRACE(c.installed);
        ASSERT_EQ(WriteRegistryString(kInstallationRecordKey, "Alpha", c.installed), kXOk);
        installed = "";
        EXPECT_EQ(ParsePackageVer(path.c_str(), name, version, installed), c.want);
        EXPECT_STREQ(installed.CStr(), c.installed);
    }
    EXPECT_EQ(ParsePackageVer("C:\\Pkg\\none.txt", name, version, installed), 0);
    EXPECT_EQ(ParsePackageVer(Write("nokey.txt", "SET_DEST_DIR = \"x\"").c_str(), name, version, installed), 0);
}

TEST(PackageVersions, ParseAndOrder) {
    auto newer = [](const char* a, const char* b) { return IsNewerVersion(ParseVersion(a), ParseVersion(b)); };
    EXPECT_TRUE(newer("1.0.4", "1.0.5"));
    EXPECT_FALSE(newer("1.0.4", "1.0.4"));
    EXPECT_TRUE(newer("1.5.0", "2.0.0"));
    EXPECT_TRUE(newer("1.0.50", "1.1.3"));
    EXPECT_TRUE(newer("1.0b2", "1.0rc1"));
    EXPECT_TRUE(newer("1.0rc1", "1.0"));
    EXPECT_TRUE(newer("1.0a9", "1.0b1"));
    EXPECT_FALSE(newer("1.2.3", "1.2.3.4"));

    const PackageVersion beta = ParseVersion("1.0 beta 2");
    EXPECT_EQ(beta.major, 1);
    EXPECT_EQ(beta.minor, 0);
    EXPECT_EQ(beta.build, 2);
    EXPECT_EQ(beta.stage, kStageBeta);
    const PackageVersion dots = ParseVersion("1..2");
    EXPECT_EQ(dots.major, 1);
    EXPECT_EQ(dots.minor, 2);
    EXPECT_EQ(ParseVersion("1.0final").stage, kStageRelease);
    EXPECT_EQ(ParseVersion("1.0rev").stage, kStageRelease);
    EXPECT_EQ(ParseVersion("none").major, 0);
}

}  // namespace
