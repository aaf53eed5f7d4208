// The rules both toolkit editions' views and controls share: show rules, template
// defaults, parameter binding and the pending-update list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/XHandler.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "models/XParamBinding.h"
#include "models/XShowRule.h"
#include "models/XTemplateDefaults.h"
#include "models/XTemplateParser.h"

namespace {

// Each text form is read with the maximum 3.0 and asked about 0 to 4; the last column is false in
// every row because 4 lies above the maximum.
TEST(ShowRule, FormsAndBoundsOnAParameterOfMaximumThree) {
    // A list ends at the first item that is not a number: " 3 ,x,1" shows 3 but not 1, and "1,,2"
    // stops at the empty item. A number out of range is only passed over, so "-1,2" still shows 2.
    // A range is cut to the parameter's values, so "-5-1" shows 0 and 1, while "2" without an
    // upper end shows nothing.
    struct Case {
        const char* key;
        const char* value;
        std::vector<bool> shown;  // at 0, 1, 2, 3, 4
    } cases[] = {
        {"showvalue", "0,2", {true, false, true, false, false}},
        {"showvalue", " 3 ,x,1", {false, false, false, true, false}},
        {"showvalue", "1,,2", {false, true, false, false, false}},
        // Only the listed values hide the view; the maximum itself shows it.
        {"hidevalue", "1", {true, false, true, true, false}},
        {"hidevalue", "-1,7,99999999999", {true, true, true, true, false}},
        {"showvaluerange", "1-2", {false, true, true, false, false}},
        {"showvaluerange", "0-2000000000", {true, true, true, true, false}},
        {"showvaluerange", "-5-1", {true, true, false, false, false}},
        {"showvaluerange", "2", {false, false, false, false, false}},
        {"showvalue", "-1,2", {false, false, true, false, false}},
        {"showvalue", "5", {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        XMessage m;
        m.AddString(c.key, c.value);
        XShowRule rule;
        rule.Read(m, 3.0);
        for (int v = 0; v < 5; ++v) EXPECT_EQ(rule.Holds(v), c.shown[v]) << c.key << "=" << c.value << " at " << v;
    }

    // The number form, and a value cut to an integer.
    XMessage number;
    number.AddInt32("showvalue", 2);
    XShowRule rule;
    rule.Read(number, 3.0);
    // 2.7 is cut to the listed 2, where rounding would give 3; 1.9 is cut to 1, where rounding
    // would wrongly match.
    EXPECT_TRUE(rule.Holds(2.7));
    EXPECT_FALSE(rule.Holds(1.9));
    EXPECT_FALSE(rule.Holds(-0.5));
    // With no rule in the message, the view is shown.
    XShowRule missing;
    missing.Read(XMessage(), 3.0);
    EXPECT_TRUE(missing.Holds(0));
}

TEST(ShowRule, HugeRangesCostNoMemoryAndNegativeMaximaShowNothing) {
    XMessage m;
    m.AddString("hidevalue", "5");
    XShowRule rule;
    rule.Read(m, 2.0e9);
    EXPECT_TRUE(rule.Holds(1999999999));
    EXPECT_FALSE(rule.Holds(5));
    // This value is above the maximum and also above the largest int32, so the bound has to be
    // checked before any cut to an integer.
    EXPECT_FALSE(rule.Holds(2.5e9));
    // Reading again replaces the earlier maximum. With -1 no value is in range, so even 0, which
    // the rule does not hide, is not shown.
    rule.Read(m, -1.0);
    EXPECT_FALSE(rule.Holds(0));
    EXPECT_FALSE(rule.Holds(5));
}

struct FakeFont {};
using Defaults = XTemplateDefaults<FakeFont, 1, 4, 2>;

TEST(TemplateDefaults, StickyFontAndJustification) {
    // The defaults are static state of the template instance, so they are cleared before the first
    // check and again at the end.
    Defaults::Reset();
    FakeFont own, configured;
    EXPECT_EQ(Defaults::TakeFont(nullptr, &own), &own);  // no default yet
    EXPECT_EQ(Defaults::TakeFont(&configured, &own), &configured);
    EXPECT_EQ(Defaults::TakeFont(nullptr, &own), &configured);

    EXPECT_EQ(Defaults::TakeJustification(nullptr, 2), 1);  // the start: left
    EXPECT_EQ(Defaults::TakeJustification("center", 1), 4);
    EXPECT_EQ(Defaults::TakeJustification(nullptr, 1), 4);
    EXPECT_EQ(Defaults::TakeJustification("Center", 2), 2);  // matched exactly: keeps current
    // The unmatched "Center" also stores the current value 2 as the default, replacing the 4 left
    // by "center".
    EXPECT_EQ(Defaults::Justification(), 2);
    Defaults::Reset();
    EXPECT_EQ(Defaults::DefaultFont(), nullptr);
}

// The count is itself the highest value. A count of 1 acts as a toggle, so -1 from 0 gives 1 and
// +1 from 1 gives 0; larger counts stop at the ends, as 5 + 6 in 10 gives 10. The row with
// 2147483647 expects 5 however large the step is.
TEST(ParamBinding, WrapRulesAndSteps) {
    struct Case {
        int value, n;
        unsigned count;
        int expected;
    } cases[] = {
        {0, -1, 2, 0}, {0, -1, 1, 1},  {0, -1, 0, 0},  {1, 1, 1, 0},          {2, 1, 2, 2},
        {5, 3, 10, 8}, {5, -5, 10, 0}, {5, 6, 10, 10}, {0, 2147483647, 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XParamBinding::WrapStep(c.value, c.n, c.count), c.expected)
            << c.value << " + " << c.n << " in " << c.count;

    XParamDesc desc;
    desc.max = 3;
    desc.steps = 4;
    XNumericParam p(&desc);
    p.SetValue(2, false);
    // The value is scaled by the step count, not the maximum: 2 of 4 steps over 100 gives 50,
    // where 2 of 3 would give 66.
    EXPECT_EQ(XParamBinding::StepsFromParam(&p, 100), 50);
    EXPECT_EQ(XParamBinding::StepsFromParam(nullptr, 100), 0);
}

TEST(ParamBinding, DisableValuesAndObservation) {
    XParamDesc desc;
    desc.max = 5;
    desc.steps = 6;
    XNumericParam bound(&desc), disable(&desc);
    XHandler observer("observer");
    {
        XParamBinding b;
        EXPECT_TRUE(b.Bind(&bound, &observer, nullptr));
        // Binding the same parameter again reports no change and adds no second observer.
        EXPECT_FALSE(b.Bind(&bound, &observer, nullptr));
        EXPECT_TRUE(b.BindDisable(&disable, &observer));
        EXPECT_EQ(bound.CountObservers(), 1);
        EXPECT_EQ(disable.CountObservers(), 1);

        XMessage m;
        m.AddString("disableVals", "3, 4,x,5");
        b.ReadDisableValues(m);
        ASSERT_NE(b.DisableValues(), nullptr);
        // The list ends at "x", so 5 is left out and does not disable below.
        EXPECT_EQ(*b.DisableValues(), (std::vector<int32>{3, 4}));
        disable.SetValue(3, false);
        EXPECT_TRUE(b.IsDisabledByParam());
        disable.SetValue(5, false);
        EXPECT_FALSE(b.IsDisabledByParam());

        XMessage number;
        number.AddInt32("disableVals", 5);
        b.ReadDisableValues(number);
        // The parameter still holds 5, so the number form has replaced the list 3, 4.
        EXPECT_TRUE(b.IsDisabledByParam());

        // The same parameter bound and disabling is observed once and released once.
        b.Bind(&disable, &observer, nullptr);
        EXPECT_EQ(bound.CountObservers(), 0);
        EXPECT_EQ(disable.CountObservers(), 1);
        b.Release(&observer);
    }
    EXPECT_EQ(disable.CountObservers(), 0);
}

// Logs its id on each refresh and can delete another queued control from inside the flush.
class Refreshing : public XPendingUpdate {
public:
    explicit Refreshing(std::vector<int>& log, int id) : log_(log), id_(id) {}
    void RefreshFromParam() override {
        log_.push_back(id_);
        if (victim) {
            delete victim;
            victim = nullptr;
        }
    }
    // Must point to a heap object, since the refresh deletes it; it is then cleared so that a
    // later refresh does not delete it twice.
    Refreshing* victim = nullptr;

private:
    std::vector<int>& log_;
    int id_;
};

TEST(PendingUpdates, QueuedOnceAndDestroyedControlsAreNeverRefreshed) {
    std::vector<int> log;
    Refreshing a(log, 1);
    auto* b = new Refreshing(log, 2);
    auto* c = new Refreshing(log, 3);
    a.Queue();
    a.Queue();
    b->Queue();
    c->Queue();
    // Three rather than four, because the second Queue of a changes nothing.
    EXPECT_EQ(XPendingUpdate::QueuedCount(), 3);
    delete b;      // leaves the list
    a.victim = c;  // destroyed by a's refresh, while the flush holds it
    XPendingUpdate::FlushAll();
    // Only 1 is logged: a ran before c, and c left the pending updates when it was destroyed.
    EXPECT_EQ(log, (std::vector<int>{1}));
    EXPECT_FALSE(a.IsQueued());
    EXPECT_EQ(XPendingUpdate::QueuedCount(), 0);
    // A control can be queued again once flushed.
    a.Queue();
    XPendingUpdate::FlushAll();
    EXPECT_EQ(log, (std::vector<int>{1, 1}));
}

// With index 3, "%i" becomes the one-based 4 and "%s" the name. An unknown sequence such as "%q"
// and a lone "%" at the end are dropped. Only the first sequence is handled, so "%i%i" gives
// "4%i".
TEST(ArrayLabels, PercentSequences) {
    struct Case {
        const char* label;
        bool changed;
        const char* expected;
    } cases[] = {
        {"Track %i", true, "Track 4"}, {"%s!", true, "bus!"},     {"a%qb", true, "ab"},
        {"ends%", true, "ends"},       {"plain", false, "plain"}, {"%i%i", true, "4%i"},
    };
    for (const Case& c : cases) {
        // The label is expanded in place, so each case works on its own copy.
        std::string label = c.label;
        EXPECT_EQ(ExpandArrayLabel(label, 3, "bus"), c.changed) << c.label;
        EXPECT_EQ(label, c.expected) << c.label;
    }
}

}  // namespace
