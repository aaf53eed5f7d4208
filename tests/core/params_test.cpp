// Parameters: steps, tapers, unit texts, setters and approval, actions, text and list
// parameters; observers, notification across threads, and the parameter directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ParamTestSupport.h"
#include "WaitSupport.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XStringParam.h"
#include "core/XListParam.h"
#include "core/XTapers.h"
#include "core/XTimeParam.h"
#include "core/XThreads.h"
#include "platform/Threads.h"

using namespace std::chrono_literals;

namespace {

using th::test::ParamRow;

struct Note {
    int32 code;
    XParam* source;
    int32 user;
    uint32 thread;
};

// Records what reaches ParamChanged and (for the quiet path) its own Notify override.
class Watcher : public XHandler {
public:
    explicit Watcher(const char* name = "watcher") : XHandler(name) {}
    void ParamChanged(int32 code, XParam* source, int32 user) override {
        std::lock_guard<std::mutex> lock(mutex);
        notes.push_back({code, source, user, platform::CurrentThreadId()});
        if (removeSelfFrom) removeSelfFrom->RemoveObserver(this);
        if (removeOther) removeOther->first->RemoveObserver(removeOther->second);
    }
    void Notify(int32 code, XParam* source, int32 user) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quiet.push_back({code, source, user, platform::CurrentThreadId()});
        }
        XHandler::Notify(code, source, user);
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return notes.size();
    }
    int CountCode(int32 code) {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const Note& note : notes) n += note.code == code;
        return n;
    }
    bool WaitFor(size_t n, std::chrono::milliseconds limit = 10s) {
        return th::test::WaitUntil([&] { return Count() >= n; }, limit);
    }
    std::mutex mutex;
    std::vector<Note> notes;
    std::vector<Note> quiet;
    XParam* removeSelfFrom = nullptr;
    std::pair<XParam*, XHandler*>* removeOther = nullptr;
};

}  // namespace

// ---- value model

TEST(Params, DescriptorDefaultsAndDerivedSteps) {
    XNumericParam plain;
    EXPECT_EQ(plain.Id(), -1);
    EXPECT_EQ(plain.Unit(), 0);
    EXPECT_EQ(plain.Min(), 0.0);
    EXPECT_EQ(plain.Max(), 1.0);
    EXPECT_EQ(plain.StepCount(), 1u);
    EXPECT_STREQ(plain.Name(), "");
    XStringParam text;
    EXPECT_EQ(text.Unit(), kXUnitText);
    EXPECT_EQ(text.ValueKind(), kXValueText);
    EXPECT_STREQ(text.Text(), "");

    XParamDesc onOff = ParamRow("Switch", kXUnitOnOff, 0, 1, 0, 7);
    XNumericParam sw(&onOff);
    EXPECT_EQ(sw.StepCount(), 1u);
    EXPECT_TRUE(sw.IsTwoState());
    EXPECT_STREQ(sw.Name(), "Switch");

    XParamDesc integer = ParamRow("Count", kXUnitInteger, 0, 10, 3);
    XNumericParam count(&integer);
    EXPECT_EQ(count.StepCount(), 11u);
    EXPECT_EQ(count.StepValue(12), 10.0);
    EXPECT_EQ(count.StepValue(4), 4.0);
    EXPECT_EQ(count.Value(), 3.0);
    EXPECT_FALSE(count.IsTwoState());
    count.SetMax(20);
    EXPECT_EQ(count.StepCount(), 21u);

    // SetDescriptor again returns to the new default without telling anyone.
    Watcher w;
    count.AddObserver(&w, 0, false);
    XParamDesc other = ParamRow("Other", kXUnitInteger, 0, 5, 2);
    count.SetDescriptor(&other);
    EXPECT_EQ(count.Value(), 2.0);
    EXPECT_EQ(w.Count(), 0u);
    count.RemoveObserver(&w);
}

// The step count of an integer range and of SetMax, for both kinds built from a row, and a step
// number taken from an action: one conversion, truncating toward zero, 0 for NaN and for
// empty or inverted ranges, and the last step number (not a wrapped one) past it.
TEST(Params, StepCountsFromRangesSaturate) {
    const double kInf = std::numeric_limits<double>::infinity();
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const uint32 kLast = 0xFFFFFFFFu;
    struct Case {
        double min, max;
        uint32 steps;  // from the range; SetMax(max) counts from 0
        uint32 stepsFromMax;
    } cases[] = {
        {0, 10, 11, 11},
        {-5, 5, 11, 6},
        {0, 9.5, 10, 10},
        {0, 4294967294.0, kLast, kLast},
        {0, 4294967296.0, kLast, kLast},     // 2^32 + 1 whole numbers
        {0, 1099511627776.0, kLast, kLast},  // 2^40
        {-1e300, 1e300, kLast, kLast},
        {0, kInf, kLast, kLast},
        {-kInf, 0, kLast, 1},
        {0, kNaN, 0, 0},
        {kNaN, 10, 0, 11},
        {5, 1, 0, 2},  // inverted
        {0, -0.5, 0, 0},
        {0, -10, 0, 0},
    };
    for (const Case& c : cases) {
        XParamDesc row = ParamRow("Range", kXUnitInteger, c.min, c.max);
        XNumericParam number(&row);
        XStringParam text(&row);
        SCOPED_TRACE(testing::Message() << c.min << " .. " << c.max);
        EXPECT_EQ(number.StepCount(), c.steps);
        EXPECT_EQ(text.StepCount(), c.steps);
        number.SetMax(c.max);
        text.SetMax(c.max);
        EXPECT_EQ(number.StepCount(), c.stepsFromMax);
        EXPECT_EQ(text.StepCount(), c.stepsFromMax);
    }

    // A step number past the last, from a text parameter's value and from a list parameter's
    // action (with its own approval, so the list reads the action itself).
    XStringParam text;
    EXPECT_EQ(text.StepOf(1e12), kLast);
    EXPECT_EQ(text.StepOf(kNaN), 0u);
    XParamDesc wide = ParamRow("Wide", kXUnitInteger, 0, 1099511627776.0);
    XNumericParam item(&wide);
    XParamDesc indexRow = ParamRow("Index", kXUnitInteger, 0, 1);
    XNumericParam index(&indexRow);
    XListParam list;
    list.AddItem(&item);
    list.SetIndexParam(&index);
    list.SetApproveCallback([](XParam*, double*, void*, int32) { return true; }, nullptr);
    ASSERT_EQ(list.Item(), &item);
    EXPECT_TRUE(list.PerformAction(XParamAction{XParamAction::kSetStep, 1e12f, 0}));
    EXPECT_EQ(item.Value(), 4294967295.0);
    EXPECT_TRUE(list.PerformAction(XParamAction{XParamAction::kSetStep, std::nanf(""), 0}));
    EXPECT_EQ(item.Value(), 0.0);
}

TEST(Params, OnOffStepsWrap) {
    XParamDesc row = ParamRow("Switch", kXUnitOnOff, 0, 1);
    XNumericParam p(&row);
    EXPECT_TRUE(p.StepBy(1, true));
    EXPECT_EQ(p.Value(), 1.0);
    EXPECT_STREQ(p.Text(), "On");
    EXPECT_TRUE(p.StepBy(1, true));
    EXPECT_EQ(p.Value(), 0.0);
    EXPECT_STREQ(p.Text(), "Off");
    EXPECT_TRUE(p.StepBy(-1, true));
    EXPECT_EQ(p.Value(), 1.0);
    EXPECT_FALSE(p.StepBy(0, true));

    // A parameter that does not wrap clamps.
    XParamDesc intRow = ParamRow("Count", kXUnitInteger, 0, 4);
    XNumericParam n(&intRow);
    EXPECT_FALSE(n.StepBy(-1, true));
    EXPECT_EQ(n.Value(), 0.0);
    EXPECT_TRUE(n.StepBy(10, true));
    EXPECT_EQ(n.Value(), 4.0);
    EXPECT_TRUE(n.StepBy(-2, true));
    EXPECT_EQ(n.Value(), 2.0);
}

TEST(Params, Tapers) {
    XParamDesc cubicRow = ParamRow("Level", kXUnitDbCubic, -96, 0, -96, 100);
    XNumericParam cubic(&cubicRow);
    EXPECT_STREQ(cubic.ValueText(-96), "-oo dB");
    EXPECT_STREQ(cubic.ValueText(-6), "-6.00 dB");
    EXPECT_EQ(cubic.StepValue(100), 0.0);
    EXPECT_EQ(cubic.StepValue(99), 0.0);
    EXPECT_EQ(cubic.StepValue(0), -96.0);
    EXPECT_EQ(cubic.StepOf(-96), 0u);
    EXPECT_EQ(cubic.StepOf(0), 99u);  // (steps - 1) x 1.0

    XParamDesc faderRow = ParamRow("Fader", kXUnitDbFader, -96, 10, 0, 101);
    XNumericParam fader(&faderRow);
    const struct {
        uint32 pos;
        double db;
    } points[] = {{100, 10}, {52, -10}, {16, -40}, {4, -60}, {0, -96}};
    for (const auto& p : points) {
        EXPECT_NEAR(fader.StepValue(p.pos), p.db, 1e-4) << p.pos;
        EXPECT_EQ(fader.StepOf(p.db), p.pos) << p.db;
    }
    EXPECT_FLOAT_EQ(FaderPosToDb(76), 0.0f);
    EXPECT_FLOAT_EQ(FaderDbToPos(0), 76.0f);
    EXPECT_FLOAT_EQ(DbCube(0), -96.0f);
    EXPECT_FLOAT_EQ(InverseDbCube(-100), 0.0f);
}

TEST(Params, UnitTexts) {
    struct Case {
        int32 unit;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {kXUnitInteger, 3.9, "3"},
        {kXUnitInteger, -3.9, "-3"},
        {kXUnitOnOff, 0, "Off"},
        {kXUnitOnOff, 0.5, "On"},
        {kXUnitPercent, 0.505, "50%"},
        {kXUnitSeconds, 1.5, "1.50 s"},
        {kXUnitMilliseconds, 2.25, "2.2 ms"},
        {kXUnitFrequency, 440, "440.00 Hz"},
        {kXUnitFrequency, 1000, "1000.00 Hz"},
        {kXUnitFrequency, 2500, "2.50 kHz"},
        {kXUnitDbCubic, -96, "-oo dB"},
        {kXUnitDbFader, -97, "-oo dB"},
        {kXUnitDbFader, 3, "3.00 dB"},
        {kXUnitPan, 0.5, "C"},
        {kXUnitPan, 0.4751, "C"},
        {kXUnitPan, 0.5249, "C"},
        {kXUnitPan, 0.525, "R 0"},  // the single-precision threshold lies just below 0.525
        {kXUnitPan, 1.0, "R 50"},
        {kXUnitPan, 0.0, "L 49"},
        {kXUnitPan, 0.3, "L 18"},
        {7, 0.5, "0.50"},
        {0, 1e300, nullptr},
    };
    for (const Case& c : cases) {
        XParamDesc row = ParamRow("u", c.unit, -1e9, 1e9);
        XNumericParam p(&row);
        if (c.text)
            EXPECT_STREQ(p.ValueText(c.value), c.text) << c.unit << " " << c.value;
        else
            EXPECT_GT(std::strlen(p.ValueText(c.value)), 0u);
    }
    XParamDesc big = ParamRow("u", kXUnitInteger, -1e300, 1e300);
    XNumericParam p(&big);
    EXPECT_STREQ(p.ValueText(1e300), "2147483647");  // saturates, no overflow
}

TEST(Params, SettersRangesAndNotification) {
    XParamDesc row = ParamRow("Gain", 0, 0, 10, 5, 11);
    XNumericParam p(&row);
    Watcher w;
    p.AddObserver(&w, 7, false);
    EXPECT_FALSE(p.SetValue(5, true));  // unchanged
    EXPECT_FALSE(p.SetValue(11, true));
    EXPECT_FALSE(p.SetValue(-1, true));
    EXPECT_FALSE(p.SetValue(std::nan(""), true));
    EXPECT_EQ(w.Count(), 0u);
    EXPECT_TRUE(p.SetValue(6, true));
    EXPECT_TRUE(p.SetValue(7, false));
    ASSERT_EQ(w.Count(), 1u);
    EXPECT_EQ(w.notes[0].code, kXParamChanged);
    EXPECT_EQ(w.notes[0].source, &p);
    EXPECT_EQ(w.notes[0].user, 7);
    EXPECT_TRUE(w.quiet.empty());  // the base delivery does not call the override

    EXPECT_TRUE(p.SetValueQuietly(8, true));
    ASSERT_EQ(w.quiet.size(), 1u);  // the override receives quiet changes
    EXPECT_EQ(w.Count(), 2u);       // and passes them on

    EXPECT_TRUE(p.SetStep(3));
    EXPECT_EQ(p.Value(), 3.0);
    EXPECT_EQ(w.notes.back().code, kXParamChangedApproved);
    EXPECT_TRUE(p.ResetToDefault());
    EXPECT_EQ(p.Value(), 5.0);

    // Normalised values: 0.7 selects step 7 in double precision, step 6 through float.
    EXPECT_TRUE(p.SetNormalized(0.7, false));
    EXPECT_EQ(p.Value(), 7.0);
    EXPECT_EQ(p.NormalizedToValue(0.7f), 6.0);
    EXPECT_FLOAT_EQ(p.NormalizedValue(), 0.7f);
    EXPECT_FLOAT_EQ(p.Normalize(5.0f), 0.5f);
    p.RemoveObserver(&w);
}

namespace {
bool gVeto = false;
std::vector<int32> gPhases;
bool Approve(XParam*, double* value, void*, int32 phase) {
    gPhases.push_back(phase);
    if (phase == 1 && *value == 9) return false;
    return !gVeto;
}
std::vector<int32> gActions;
bool Action(XParam*, XParamAction* action, void*) {
    gActions.push_back(action->kind);
    return action->kind != XParamAction::kSetStep;
}
const char* LowHigh(XParam*, double value, void*) {
    return value < 0.5 ? "Low" : "High";
}
const char* ShortCb(XParam*, double, void* a, void*) {
    return static_cast<const char*>(a);
}
}  // namespace

TEST(Params, ApprovalActionsAndTextParsing) {
    XParamCallbacks callbacks;
    callbacks.approve = Approve;
    callbacks.action = Action;
    XParamDesc row = ParamRow("Gain", 0, 0, 10, 0, 11, 0, &callbacks);
    XNumericParam p(&row);
    Watcher w;
    p.AddObserver(&w, 0, false);
    gPhases.clear();
    gActions.clear();

    EXPECT_FALSE(p.SetValueApproved(9, true));  // vetoed
    EXPECT_TRUE(p.SetValueApproved(4, true));
    EXPECT_EQ(w.CountCode(kXParamChangedApproved), 1);
    EXPECT_TRUE(p.PerformAction({XParamAction::kBegin, 0, 0}));
    EXPECT_TRUE(p.IsChanging());
    EXPECT_TRUE(p.PerformAction({XParamAction::kAddValue, 100, 0}));  // limited to max
    EXPECT_EQ(p.Value(), 10.0);
    EXPECT_TRUE(p.PerformAction({XParamAction::kSetNormal, 0.25f, 0}));
    EXPECT_EQ(p.Value(), 2.5);
    EXPECT_FALSE(p.PerformAction({XParamAction::kSetStep, 1, 0}));  // the action callback refuses
    EXPECT_TRUE(p.PerformAction({XParamAction::kMoveSteps, 2, 0}));
    EXPECT_EQ(p.Value(), 5.0);
    EXPECT_TRUE(p.PerformAction({XParamAction::kEnd, 0, 0}));
    EXPECT_FALSE(p.IsChanging());
    EXPECT_EQ(gPhases.front(), 1);
    EXPECT_NE(std::find(gPhases.begin(), gPhases.end(), 0), gPhases.end());
    EXPECT_EQ(gPhases.back(), 2);

    EXPECT_TRUE(p.SetFromTextApproved("3", true));
    EXPECT_TRUE(p.SetFromTextApproved("-0.5", true) == false);  // below min
    EXPECT_FALSE(p.SetFromTextApproved("abc", true));
    p.RemoveObserver(&w);

    // Step texts are tried only for 1..19 steps; numbers first.
    XParamDesc many = ParamRow("Many", 0, 0, 19, 0, 20);
    XNumericParam m(&many);
    EXPECT_FALSE(m.SetFromText("abc", true));
    EXPECT_TRUE(m.SetFromText("12", true));
    EXPECT_TRUE(m.SetFromText("1.5", true));
    EXPECT_EQ(m.Value(), 1.5);
    XParamDesc sw = ParamRow("Switch", kXUnitOnOff, 0, 1);
    XNumericParam s(&sw);
    EXPECT_TRUE(s.SetValue(1, true));
    EXPECT_FALSE(s.SetFromText("off", true));  // exact case
    EXPECT_TRUE(s.SetFromText("Off", true));
    EXPECT_EQ(s.Value(), 0.0);
    EXPECT_FALSE(s.SetFromText("On", true));  // one step: only step 0's text is tried

    // Short texts: what follows the last ':', then '|' becomes ':'.
    s.SetShortTextCallback(ShortCb, const_cast<char*>("Long name:a|b"), nullptr);
    EXPECT_STREQ(s.ShortText(), "a:b");
    EXPECT_EQ(s.ShortTextCallback(), ShortCb);
}

TEST(Params, TextParameter) {
    XParamCallbacks callbacks;
    callbacks.text = LowHigh;
    XParamDesc row = ParamRow("Mode", kXUnitText, 0, 1, 0, 2, 0, &callbacks);
    XStringParam p(&row);
    EXPECT_TRUE(p.SetString("high", true));
    EXPECT_EQ(p.Value(), 1.0);
    EXPECT_FALSE(p.SetString("HIGH", true));  // same text ignoring case
    EXPECT_FALSE(p.SetString("Medium", true));
    EXPECT_TRUE(p.SetString("", true));
    EXPECT_TRUE(p.SetValue(0, true));
    EXPECT_STREQ(p.Text(), "Low");
    EXPECT_TRUE(p.ResetToDefault() == false);  // default 0 reads Low already
    EXPECT_EQ(p.StepOf(1.7), 1u);
    EXPECT_EQ(p.StepValue(3), 3.0);
    EXPECT_FALSE(p.StepBy(1, true));

    XStringParam free;
    EXPECT_TRUE(free.SetString("42", true));
    EXPECT_EQ(free.Value(), 42.0);
    EXPECT_TRUE(free.SetString("2.5", true));
    EXPECT_EQ(free.Value(), 2.5);
    EXPECT_TRUE(free.SetString("words", true));
    EXPECT_EQ(free.Value(), 0.0);
    EXPECT_TRUE(free.SetValue(1.5, true));
    EXPECT_STREQ(free.Text(), "1.500000");
    EXPECT_STREQ(free.ValueText(99), "1.500000");
    EXPECT_TRUE(free.ResetToDefault());
    EXPECT_STREQ(free.Text(), "");

    // Approval of a text that matches a step asks with the step number.
    XParamCallbacks both;
    both.text = LowHigh;
    both.approve = Approve;
    XParamDesc row2 = ParamRow("Mode2", kXUnitText, 0, 1, 0, 2, 0, &both);
    XStringParam q(&row2);
    Watcher w;
    q.AddObserver(&w, 0, false);
    gVeto = true;
    EXPECT_FALSE(q.SetFromTextApproved("High", true));
    gVeto = false;
    EXPECT_TRUE(q.SetFromTextApproved("High", true));
    EXPECT_EQ(w.CountCode(kXParamChangedApproved), 1);
    q.RemoveObserver(&w);
}

TEST(Params, Comparison) {
    XParamDesc row = ParamRow("a", 0, 0, 10, 1, 11);
    XNumericParam a(&row), b(&row);
    EXPECT_TRUE(ParamsMatch(&a, &a));
    EXPECT_FALSE(ParamsMatch(&a, nullptr));
    EXPECT_TRUE(ParamsMatch(&a, &b));
    EXPECT_FALSE(ParamsDiffer(&a, &b));
    b.SetValue(2, false);
    EXPECT_TRUE(ParamsDiffer(&a, &b));
    EXPECT_TRUE(ParamsDiffer(nullptr, &b));
    EXPECT_FALSE(ParamsDiffer(&b, &b));
    XStringParam s, t;
    s.SetString("x", false);
    t.SetString("x", false);
    EXPECT_FALSE(ParamsDiffer(&s, &t));
    EXPECT_FALSE(t.SetString("X", false));  // the same text ignoring case
    t.SetString("y", false);
    EXPECT_TRUE(ParamsDiffer(&s, &t));
    EXPECT_TRUE(ParamsDiffer(&a, &s));
}

TEST(Params, ListParameterFollowsItsIndex) {
    XParamDesc idxRow = ParamRow("Index", kXUnitInteger, -1, 5);
    XNumericParam index(&idxRow);
    XParamDesc r1 = ParamRow("one", 0, 0, 10, 1, 11);
    XParamDesc r2 = ParamRow("two", 0, 0, 10, 2, 11);
    XNumericParam one(&r1), two(&r2);
    XListParam list;
    EXPECT_EQ(list.Unit(), kXUnitList);
    EXPECT_EQ(list.Value(), 0.0);
    EXPECT_EQ(list.CurrentParam(), nullptr);
    EXPECT_FALSE(list.SetValue(1, true));

    Watcher w;
    list.AddObserver(&w, 0, false);
    list.AddItem(&one);
    list.AddItem(&two);
    list.SetIndexParam(&index);  // index 0 selects the first item
    EXPECT_EQ(list.Item(), &one);
    EXPECT_EQ(list.Value(), 1.0);
    EXPECT_TRUE(index.SetValue(1, true));
    EXPECT_EQ(list.Item(), &two);
    EXPECT_EQ(w.CountCode(kXParamChanged), 2);
    EXPECT_TRUE(index.SetValue(-1, true));  // negative keeps the item
    EXPECT_EQ(list.Item(), &two);
    EXPECT_TRUE(two.SetValue(4, true));  // the item's change is re-announced
    EXPECT_EQ(w.CountCode(kXParamChanged), 3);
    EXPECT_TRUE(two.SetValueQuietly(5, true));  // the quiet relay reaches Notify overrides
    EXPECT_EQ(w.quiet.size(), 1u);
    EXPECT_TRUE(list.SetValueApproved(6, true));
    EXPECT_EQ(two.Value(), 6.0);
    EXPECT_TRUE(index.SetValue(5, true));  // past the end
    EXPECT_EQ(list.Item(), nullptr);
    list.RemoveObserver(&w);
}

// ---- observers and the directory

TEST(Params, ObserversAddRemoveAndDestruction) {
    Watcher a, b;
    auto* p = new XNumericParam();
    ASSERT_TRUE(p->Register("obs\\Value"));
    p->AddObserver(&a, 1, false);
    p->AddObserver(&a, 2, false);
    p->AddObserver(&b, 3, true);  // tell-now reaches only the new observer
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(b.Count(), 1u);
    EXPECT_TRUE(p->SetValue(1, true));
    EXPECT_EQ(a.Count(), 2u);  // added twice, told twice
    p->RemoveObserver(&a);
    EXPECT_EQ(p->CountObservers(), 2);
    p->NotifyObservers(kXParamRebind, &b);
    EXPECT_EQ(a.Count(), 3u);
    EXPECT_EQ(b.Count(), 2u);
    delete p;
    EXPECT_EQ(a.CountCode(kXParamGoingAway), 1);
    EXPECT_EQ(b.CountCode(kXParamGoingAway), 1);
    EXPECT_EQ(FindParam("obs\\value"), nullptr);
}

TEST(Params, ObserversMayRemoveThemselvesAndOthersWhileTold) {
    XNumericParam p;
    Watcher self, victim, last;
    self.removeSelfFrom = &p;
    std::pair<XParam*, XHandler*> removal{&p, &victim};
    Watcher remover;
    remover.removeOther = &removal;
    p.AddObserver(&self, 0, false);
    p.AddObserver(&remover, 0, false);
    p.AddObserver(&victim, 0, false);
    p.AddObserver(&last, 0, false);
    EXPECT_TRUE(p.SetValue(1, true));
    EXPECT_EQ(self.Count(), 1u);
    EXPECT_EQ(victim.Count(), 0u);  // removed before its turn
    EXPECT_EQ(last.Count(), 1u);
    EXPECT_EQ(p.CountObservers(), 2);
    EXPECT_TRUE(p.SetValue(0, true));
    EXPECT_EQ(self.Count(), 1u);
    p.RemoveObserver(&remover);
    p.RemoveObserver(&last);
}

// A walk reads the next entry before telling the current one: an observer added while an
// earlier one is told is reached in the same walk, one added by the last entry is not, and one
// whose next entry is removed while it is told goes on to the entry after that. Both walks.
TEST(Params, ObserversAddedWhileToldAreReachedInTheSameWalk) {
    struct Adder : XHandler {
        Adder(const char* name, std::string* seen) : XHandler(name), seen(seen) {}
        void Tell() {
            *seen += Name();
            if (param && add) param->AddObserver(add, 0, false);
            if (param && remove) param->RemoveObserver(remove);
            add = remove = nullptr;  // once only
        }
        void ParamChanged(int32, XParam*, int32) override { Tell(); }
        void Notify(int32 code, XParam* source, int32 user) override {
            if (direct)
                Tell();
            else
                XHandler::Notify(code, source, user);
        }
        std::string* seen;
        XNumericParam* param = nullptr;
        XHandler* add = nullptr;
        XHandler* remove = nullptr;
        bool direct = false;
    };
    struct Case {
        const char* what;
        const char* adder;    // the observer that adds "C" (or removes `removed`) while told
        const char* removed;  // the observer it removes, if any
        const char* first;    // told in the first walk
        const char* second;   // told in the next walk
    };
    const Case cases[] = {
        {"first adds", "A", nullptr, "ABDC", "ABDC"},
        {"middle adds", "B", nullptr, "ABDC", "ABDC"},
        {"last adds", "D", nullptr, "ABD", "ABDC"},
        {"first adds, removes the next", "A", "B", "ADC", "ADC"},
        {"next-to-last removes the last and adds", "B", "D", "ABC", "ABC"},
    };
    for (const Case& c : cases)
        for (bool direct : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (direct ? ", direct walk" : ", plain walk"));
            std::string seen;
            Adder a("A", &seen), b("B", &seen), d("D", &seen), added("C", &seen);
            XNumericParam p;
            Adder* order[] = {&a, &b, &d};
            for (Adder* h : order) {
                h->direct = direct;
                p.AddObserver(h, 0, false);
                if (std::strcmp(h->Name(), c.adder) == 0) {
                    h->param = &p;
                    h->add = &added;
                    for (Adder* r : order)
                        if (c.removed && std::strcmp(r->Name(), c.removed) == 0) h->remove = r;
                }
            }
            added.direct = direct;
            for (const char* expected : {c.first, c.second}) {
                seen.clear();
                if (direct)
                    EXPECT_TRUE(p.SetValueQuietly(p.Value() == 0 ? 1 : 0, true));
                else
                    EXPECT_TRUE(p.SetValue(p.Value() == 0 ? 1 : 0, true));
                EXPECT_EQ(seen, expected);
            }
            while (p.CountObservers() > 0)
                for (XHandler* h : {static_cast<XHandler*>(&a), static_cast<XHandler*>(&b), static_cast<XHandler*>(&d),
                                    static_cast<XHandler*>(&added)})
                    p.RemoveObserver(h);
        }
}

// The observer list keeps its entries by serial and by handler: after any sequence of
// additions (the same handler several times too) and removals, notifications reach the
// entries in the order a plain list of the additions, each removal taking the handler's first
// entry, would give.
TEST(Params, ObserverListAnswersAsAPlainListWouldUnderRandomChanges) {
    struct Recorder : XHandler {
        explicit Recorder(std::vector<std::pair<XHandler*, int32>>* seen) : XHandler("recorder"), seen(seen) {}
        void ParamChanged(int32, XParam*, int32 user) override { seen->push_back({this, user}); }
        std::vector<std::pair<XHandler*, int32>>* seen;
    };
    std::vector<std::pair<XHandler*, int32>> seen;
    std::vector<std::unique_ptr<Recorder>> handlers;
    for (int i = 0; i < 6; ++i) handlers.push_back(std::make_unique<Recorder>(&seen));
    XNumericParam p;
    std::vector<std::pair<XHandler*, int32>> plain;
    uint32 state = 12345;
    const auto next = [&state](uint32 n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (int32 step = 0; step < 2000; ++step) {
        XHandler* handler = handlers[next(uint32(handlers.size()))].get();
        if (next(3) != 0) {
            p.AddObserver(handler, step, false);
            plain.push_back({handler, step});
        } else {
            p.RemoveObserver(handler);
            const auto first =
                std::find_if(plain.begin(), plain.end(), [&](const auto& e) { return e.first == handler; });
            if (first != plain.end()) plain.erase(first);
        }
        ASSERT_EQ(p.CountObservers(), int32(plain.size())) << "step " << step;
        if (step % 50 == 0 || step > 1990) {
            seen.clear();
            p.NotifyObservers(kXParamRebind, nullptr);
            ASSERT_EQ(seen, plain) << "step " << step;
        }
    }
    for (const auto& handler : handlers)
        while (p.CountObservers() > 0 &&
               std::any_of(plain.begin(), plain.end(), [&](const auto& e) { return e.first == handler.get(); })) {
            p.RemoveObserver(handler.get());
            plain.erase(
                std::find_if(plain.begin(), plain.end(), [&](const auto& e) { return e.first == handler.get(); }));
        }
    EXPECT_EQ(p.CountObservers(), 0);
}

namespace {

double ThreadProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The processor time of n observers added to one parameter, told of a change once, and
// removed newest first (as a template's views are disposed), the least of three runs.
double ObserverRoundSeconds(size_t n) {
    std::vector<XHandler> handlers(n);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        XNumericParam p;
        const double start = ThreadProcessorSeconds();
        for (XHandler& h : handlers) p.AddObserver(&h, 0, false);
        p.NotifyObservers(kXParamRebind, nullptr);
        for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) p.RemoveObserver(&*it);
        best = std::min(best, ThreadProcessorSeconds() - start);
        EXPECT_EQ(p.CountObservers(), 0);
    }
    return best;
}

}  // namespace

// Tens of thousands of views bound to one parameter cost time in proportion to their number:
// four times the observers take about four times as long (a walk of the list for each
// removal or each entry told would take sixteen times).
TEST(Params, ObserversCostTimeInProportionToTheirNumber) {
    const double small = ObserverRoundSeconds(5000);
    const double large = ObserverRoundSeconds(20000);
    ::testing::Test::RecordProperty("seconds for 5000", std::to_string(small));
    ::testing::Test::RecordProperty("seconds for 20000", std::to_string(large));
    EXPECT_LT(large, 8 * std::max(small, 2e-3)) << small << " s for 5000, " << large << " s for 20000";
}

TEST(Params, DirectoryPaths) {
    XNumericParam lock, other, moved;
    ASSERT_TRUE(lock.Register("gui\\%s", "LockWindow"));
    EXPECT_STREQ(lock.Path(), "gui\\LockWindow");
    EXPECT_STREQ(lock.Name(), "LockWindow");
    EXPECT_STREQ(lock.GroupPath(), "gui");
    EXPECT_FALSE(other.Register("GUI\\lockwindow"));
    EXPECT_STREQ(other.Path(), "");
    EXPECT_EQ(FindParam("%s\\%s", "gui", "LockWindow"), &lock);
    EXPECT_EQ(FindParam("gui\\lockwindow"), &lock);
    EXPECT_EQ(FindParam("GUI\\LOCKWINDOW"), &lock);
    EXPECT_EQ(FindParam("gui\\lockwindow\\x"), &lock);  // a leaf answers for what follows
    EXPECT_EQ(FindParam("gui"), nullptr);               // a folder
    {
        const char* empty = "";
        EXPECT_EQ(FindParam(empty), nullptr);
    }
    EXPECT_EQ(FindParam(nullptr), nullptr);
    EXPECT_EQ(FindParam("nothing\\here"), nullptr);
    EXPECT_FALSE(other.Register("gui"));                     // names a folder
    EXPECT_FALSE(other.Register("gui\\lockwindow\\below"));  // continues past a leaf

    ASSERT_TRUE(moved.Register("first\\Place"));
    ASSERT_TRUE(moved.Register("second\\Place"));
    EXPECT_EQ(FindParam("first\\place"), nullptr);
    EXPECT_EQ(FindParam("second\\place"), &moved);
    EXPECT_TRUE(other.Register("first\\Place"));  // free again

    // A path of 1023 characters registers; longer formats are cut at 1023.
    XNumericParam longest;
    const std::string path = "long\\" + std::string(1023 - 5, 'x');
    ASSERT_EQ(path.size(), 1023u);
    EXPECT_TRUE(longest.Register("%s", path.c_str()));
    EXPECT_EQ(FindParam("%s", path.c_str()), &longest);
}

namespace {

// A looper run on its own thread for the test's lifetime.
class TestLooper : public XLooper {
public:
    explicit TestLooper(const char* name) : XLooper(name) {}
    ~TestLooper() override { StopThread(); }
};

}  // namespace

TEST(Params, ObserverOnAnotherLooperGetsPmsgOnItsThread) {
    TestLooper looper("param-observer");
    Watcher w;
    looper.AddHandler(&w);
    looper.Run();
    XNumericParam p;
    p.AddObserver(&w, 42, false);
    EXPECT_TRUE(p.SetValue(1, true));
    EXPECT_TRUE(p.SetValueApproved(0.5, true));
    ASSERT_TRUE(w.WaitFor(2));
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        EXPECT_EQ(w.notes[0].code, kXParamChanged);
        EXPECT_EQ(w.notes[1].code, kXParamChangedApproved);
        for (const Note& n : w.notes) {
            EXPECT_EQ(n.source, &p);
            EXPECT_EQ(n.user, 42);
            EXPECT_EQ(n.thread, looper.ThreadId());
            EXPECT_NE(n.thread, platform::CurrentThreadId());
        }
    }
    p.RemoveObserver(&w);
    looper.Quit();
    looper.StopThread();
    looper.RemoveHandler(&w);
}

namespace {

// Changes its parameter when told to, on its looper's thread, while holding that looper's
// lock (as a dispatch round does).
class Changer : public XHandler {
public:
    Changer(XLooper* own, XParam* param) : XHandler("changer"), fOwn(own), fParam(param) {}
    void MessageReceived(XMessage* message) override {
        if (message->what != XFourCC("chng")) {
            XHandler::MessageReceived(message);
            return;
        }
        fOwn->Lock();
        std::this_thread::sleep_for(20us);  // widen the window in which the lock is held
        fParam->SetValue(fParam->Value() == 0.0 ? 1.0 : 0.0, true);
        fOwn->Unlock();
        ++done;
    }
    std::atomic<int> done{0};

private:
    XLooper* fOwn;
    XParam* fParam;
};

// An observer called directly on the changing thread that touches another looper.
class Toucher : public XHandler {
public:
    explicit Toucher(XLooper* other) : XHandler("toucher"), fOther(other) {}
    void ParamChanged(int32 code, XParam*, int32) override {
        if (code != kXParamChanged) return;
        fOther->Lock();
        std::this_thread::yield();
        fOther->Unlock();
        ++told;
    }
    std::atomic<int> told{0};

private:
    XLooper* fOther;
};

}  // namespace

TEST(Params, ChangesFromTwoLoopersWithCrossObserversDoNotDeadlock) {
    // Each looper changes a parameter while holding its own lock, as a dispatch round
    // does. The first parameter's observer touches the second looper (taking its lock);
    // the second parameter's observers are a plain handler and one on the first looper.
    // Holding a notification lock across observer calls would make the first thread wait
    // for the second looper while the second waits for that notification lock.
    TestLooper one("changer-one"), two("changer-two");
    XNumericParam p1, p2;
    Changer c1(&one, &p1), c2(&two, &p2);
    Toucher toucher(&two);  // outside any looper: called at once on the changing thread
    Watcher direct("direct"), remote1("remote1"), remote2("remote2");
    one.AddHandler(&c1);
    one.AddHandler(&remote1);
    two.AddHandler(&c2);
    two.AddHandler(&remote2);
    p1.AddObserver(&toucher, 0, false);
    p1.AddObserver(&remote2, 0, false);  // reached as 'pmsg' on the second looper
    p2.AddObserver(&direct, 0, false);
    p2.AddObserver(&remote1, 0, false);  // reached as 'pmsg' on the first looper
    one.Run();
    two.Run();

    constexpr int kRounds = 300;
    for (int i = 0; i < kRounds; ++i) {
        XMessage m(XFourCC("chng"));
        EXPECT_EQ(kXOk, c1.PostMessage(&m));
        EXPECT_EQ(kXOk, c2.PostMessage(&m));
    }
    th::test::WaitUntil([&] { return c1.done >= kRounds && c2.done >= kRounds; }, 60s);
    const bool finished = c1.done == kRounds && c2.done == kRounds;
    ASSERT_TRUE(finished) << "deadlock: " << c1.done << " / " << c2.done;
    EXPECT_EQ(toucher.told, kRounds);
    EXPECT_EQ(direct.Count(), size_t(kRounds));
    EXPECT_TRUE(remote2.WaitFor(kRounds));
    EXPECT_TRUE(remote1.WaitFor(kRounds));

    p1.RemoveObserver(&toucher);
    p1.RemoveObserver(&remote2);
    p2.RemoveObserver(&direct);
    p2.RemoveObserver(&remote1);
    one.Quit();
    two.Quit();
    one.StopThread();
    two.StopThread();
    one.RemoveHandler(&c1);
    one.RemoveHandler(&remote1);
    two.RemoveHandler(&c2);
    two.RemoveHandler(&remote2);
}

TEST(Params, NothingIsToldWhileQuitting) {
    Watcher w;
    {
        XNumericParam p;
        ASSERT_TRUE(p.Register("quitting\\Value"));
        p.AddObserver(&w, 0, false);
        SetQuitting(true);
        EXPECT_TRUE(p.SetValue(1, true));
        EXPECT_EQ(w.Count(), 0u);
    }
    SetQuitting(false);
    EXPECT_EQ(w.Count(), 0u);                          // not told the parameter went either
    EXPECT_EQ(FindParam("quitting\\value"), nullptr);  // but its path is free
}

// An observer told 1000006 may still read the parameter: its value, unit and name are
// those of the whole parameter, whatever its class.
TEST(Params, ObserversToldOfDestructionReadTheWholeParameter) {
    struct Reader : public XHandler {
        void ParamChanged(int32 code, XParam* source, int32) override {
            if (code != kXParamGoingAway) return;
            ++told;
            value = source->Value();
            unit = source->Unit();
            name = source->Name();
            text = source->Text();
        }
        int told = 0;
        double value = -1;
        int32 unit = -1;
        std::string name;
        std::string text;
    };
    XParamDesc row = ParamRow("Level", kXUnitPercent, 0, 1, 0.25, 101);
    XParamDesc textRow = ParamRow("Title", kXUnitText, 0, 1);
    XParamDesc timeRow = ParamRow("Position", kXUnitTime, 0, 1000000);
    struct Case {
        const char* what;
        XParam* param;
        double value;
        int32 unit;
        const char* name;
    } cases[] = {
        {"numeric", new XNumericParam(&row), 0.25, kXUnitPercent, "Level"},
        {"text", new XStringParam(&textRow), 0.0, kXUnitText, "Title"},
        {"time", new XTimeParam(&timeRow), 0.0, kXUnitTime, "Position"},
        {"list", new XListParam(nullptr), 0.0, kXUnitList, ""},
    };
    for (const Case& c : cases) {
        Reader reader;
        if (c.param->ValueKind() == kXValueText) static_cast<XStringParam*>(c.param)->SetString("hello", false);
        const std::string text = c.param->Text();
        c.param->AddObserver(&reader, 0, false);
        delete c.param;
        EXPECT_EQ(reader.told, 1) << c.what;
        EXPECT_EQ(reader.value, c.value) << c.what;
        EXPECT_EQ(reader.unit, c.unit) << c.what;
        EXPECT_EQ(reader.name, c.name) << c.what;
        EXPECT_EQ(reader.text, text) << c.what;
    }
}

TEST(Params, ShortAndValueTextsOfTwoParametersOnTwoThreadsStayTheirOwn) {
    // Any thread may use a parameter, one thread at a time per value: two parameters, each on
    // a thread of its own, read their texts at the same time, and each reads its own.
    XParamDesc rowA = ParamRow("Left", kXUnitInteger, 0, 1000, 111, 1000);
    XParamDesc rowB = ParamRow("Right", kXUnitInteger, 0, 1000, 999, 1000);
    XNumericParam a(&rowA), b(&rowB);
    a.SetShortTextCallback(ShortCb, const_cast<char*>("Left name:left|a"), nullptr);
    std::atomic<int> wrong{0};
    std::atomic<int> ready{0};
    const auto use = [&wrong, &ready](XParam* p, const char* shortText, const char* valueText, const char* group) {
        // Both threads begin together, so that their calls overlap.
        ready.fetch_add(1);
        while (ready.load() < 2) std::this_thread::yield();
        for (int i = 0; i < 100000; ++i) {
            if (std::strcmp(p->ShortText(), shortText) != 0) ++wrong;
            if (std::strcmp(p->Text(), valueText) != 0) ++wrong;
            if (std::strcmp(p->GroupPath(), group) != 0) ++wrong;
        }
    };
    ASSERT_TRUE(a.Register("Mixer\\Left"));
    ASSERT_TRUE(b.Register("Bus\\Right"));
    std::thread left([&] { use(&a, "left:a", "111", "Mixer"); });
    std::thread right([&] { use(&b, "999", "999", "Bus"); });
    left.join();
    right.join();
    EXPECT_EQ(wrong.load(), 0);
}
