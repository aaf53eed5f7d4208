// The layout keywords of both editions' control registries: case-blind keys (A to Z only),
// a keyword entered again taking the new creator, the empty keyword by the edition's rule,
// the creators that give null when memory runs out, and the registrars through which the
// libraries above a registry enter their keywords.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/XThreads.h"
#include "models/XKeywordTable.h"
#include "editions/XJuceEdition.h"
#include "editions/XQtEdition.h"

namespace {

struct Shape {
    virtual ~Shape() = default;
};
struct Square : Shape {};
struct Greedy : Shape {
    static void* operator new(size_t) { throw std::bad_alloc(); }
};

using Maker = Shape* (*)();
Shape* MakeOne() {
    return nullptr;
}
Shape* MakeTwo() {
    return nullptr;
}

TEST(KeywordTable, KeywordsAreFoundWhateverTheirCaseOfAToZ) {
    XKeywordTable<Maker> table(kJuceKeywordRegistryEdition);
    table.Enter("PanelContainer", &MakeOne);
    table.Enter("\xC3\x84rger", &MakeTwo);  // bytes past ASCII stay as written
    struct Case {
        const char* keyword;
        Maker found;
    } cases[] = {
        {"panelcontainer", &MakeOne},
        {"PANELCONTAINER", &MakeOne},
        {"PanelContainer", &MakeOne},
        {"panel container", nullptr},
        {"\xC3\x84RGER", &MakeTwo},
        {"\xC3\xA4rger", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword ? c.keyword : "(null)");
        EXPECT_EQ(table.Find(c.keyword), c.found);
    }
    EXPECT_EQ(table.Count(), 2);
}

// The keys are kept lowered byte for byte as they are listed: A to Z become a to z, and the
// bytes beside them ('@', '[', '`', '{') and past ASCII stay, so they tell keywords apart.
TEST(KeywordTable, KeysAreKeptLoweredFromAToZOnly) {
    struct Case {
        const char* keyword;
        const char* key;
    } cases[] = {
        {"PanelContainer", "panelcontainer"}, {"@Z[`{", "@z[`{"},
        {"\x40\x5B\x60\x7B", "@[`{"},         {"\xC3\x84rger", "\xC3\x84rger"},
        {"\xC9\xDF\xFF", "\xC9\xDF\xFF"},     {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(XLowerKeyword(c.keyword), c.key) << c.keyword;

    XKeywordTable<Maker> table(kQtKeywordRegistryEdition);
    table.Enter("A[B", &MakeOne);
    table.Enter("A{B", &MakeTwo);
    table.Enter("@X", &MakeOne);
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Find("a[b"), &MakeOne);
    EXPECT_EQ(table.Find("a{b"), &MakeTwo);
    EXPECT_EQ(table.Find("`x"), nullptr);
    std::vector<std::string> keys = table.Keywords();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"@x", "a[b", "a{b"}));
}

TEST(KeywordTable, AKeywordEnteredAgainTakesTheNewCreatorAndNullsAreIgnored) {
    XKeywordTable<Maker> table(kJuceKeywordRegistryEdition);
    table.Enter("button", &MakeOne);
    table.Enter("BUTTON", &MakeTwo);
    table.Enter(nullptr, &MakeOne);
    table.Enter("knob", static_cast<Maker>(nullptr));
    EXPECT_EQ(table.Find("button"), &MakeTwo);
    EXPECT_EQ(table.Find("knob"), nullptr);
    EXPECT_EQ(table.Count(), 1);
}

TEST(KeywordTable, TheEmptyKeywordFollowsTheEditionsRule) {
    for (const bool ignoreEmpty : {true, false}) {
        SCOPED_TRACE(ignoreEmpty ? "ignored" : "taken");
        XKeywordTable<Maker> table(ignoreEmpty ? kJuceKeywordRegistryEdition : kQtKeywordRegistryEdition);
        table.Enter("", &MakeOne);
        EXPECT_EQ(table.Find(""), ignoreEmpty ? nullptr : &MakeOne);
        EXPECT_EQ(table.Count(), ignoreEmpty ? 0 : 1);
    }
}

// A table keeps its creators' one type: a creator of another type is neither entered nor
// answered.
using OtherMaker = int (*)();
static_assert(std::is_same_v<decltype(std::declval<const XKeywordTable<Maker>&>().Find("")), Maker>);
static_assert(
    !std::is_invocable_v<decltype(&XKeywordTable<Maker>::Enter), XKeywordTable<Maker>&, const char*, OtherMaker>);
static_assert(std::is_invocable_v<decltype(&XKeywordTable<Maker>::Enter), XKeywordTable<Maker>&, const char*, Maker>);

TEST(KeywordTable, ACreatorGivesNullWhenMemoryRunsOut) {
    Shape* square = XNewOrNull<Shape, Square>();
    ASSERT_NE(square, nullptr);
    EXPECT_NE(dynamic_cast<Square*>(square), nullptr);
    delete square;
    EXPECT_EQ((XNewOrNull<Shape, Greedy>()), nullptr);
}

TEST(KeywordTable, ARegistryKeepsOneProcessWideTable) {
    using Registry = XKeywordRegistry<Maker, kJuceKeywordRegistryEdition>;
    const int32 before = Registry::Count();
    Registry::Register("Fader", &MakeOne);
    Registry::Register("", &MakeTwo);
    EXPECT_EQ(Registry::Find("fader"), &MakeOne);
    EXPECT_EQ(Registry::Find(""), nullptr);
    EXPECT_EQ(Registry::Count(), before + 1);
    // The other rule is another registry with a table of its own.
    using Other = XKeywordRegistry<Maker, kQtKeywordRegistryEdition>;
    Other::Register("", &MakeTwo);
    EXPECT_EQ(Other::Find(""), &MakeTwo);
    EXPECT_EQ(Other::Find("fader"), nullptr);
}

#ifdef NDEBUG
constexpr bool kDebugChecks = false;
#else
constexpr bool kDebugChecks = true;
#endif

// Runs action on a thread of its own and waits for it.
template <class Action>
void OnWorker(Action action) {
    std::thread worker(action);
    worker.join();
}

TEST(KeywordTable, ARegistryEnteredOffTheGuiThreadStopsInDebugBuilds) {
    if (!kDebugChecks) GTEST_SKIP() << "a debug-build check";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RegisterMainThread();  // the test's thread is the GUI thread
    using Registry = XKeywordRegistry<Maker, kJuceKeywordRegistryEdition>;
    Registry::Register("knob", &MakeOne);
    const char* rule = "the control registry is used on the GUI thread only";
    EXPECT_DEATH(OnWorker([] { Registry::Register("fader", &MakeOne); }), rule);
    EXPECT_DEATH(OnWorker([] { (void)Registry::Find("knob"); }), rule);
    EXPECT_DEATH(OnWorker([] { (void)Registry::Count(); }), rule);
    EXPECT_DEATH(OnWorker([] { Registry::AddRegistrar([] {}); }), rule);
    EXPECT_EQ(Registry::Find("knob"), &MakeOne);
}

std::string gRuns;
void RegistrarA() {
    gRuns += "a";
}
void RegistrarC() {
    gRuns += "c";
}
XKeywordRegistrars* gList = nullptr;
void RegistrarB() {
    gRuns += "b";
    gList->Add(&RegistrarC);  // a registrar that adds another
}
void RegistrarD() {
    gRuns += "d";
}

TEST(KeywordRegistrars, RunInTheOrderAddedOnceEachAndAtOnceAfterTheyRan) {
    XKeywordRegistrars list;
    gList = &list;
    gRuns.clear();
    list.Add(&RegistrarA);
    list.Add(&RegistrarB);
    list.Add(&RegistrarA);
    list.Add(nullptr);
    EXPECT_EQ(gRuns, "") << "nothing runs before the registry's own keywords are in";
    EXPECT_FALSE(list.HaveRun());
    list.Run();
    EXPECT_TRUE(list.HaveRun());
    EXPECT_EQ(gRuns, "abc") << "a registrar added by another runs in turn";
    list.Add(&RegistrarD);
    list.Add(&RegistrarD);
    EXPECT_EQ(gRuns, "abcd") << "one added later runs at once, and once";
    list.Run();
    EXPECT_EQ(gRuns, "abcdabcd") << "each run enters every library's keywords again";
    gList = nullptr;
}

}  // namespace
