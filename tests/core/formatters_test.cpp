// Number texts, the property-provider base and registry, the display callbacks and the
// compressor-ratio step map.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/XParamSet.h"
#include "core/XPropertyProvider.h"
#include "core/XString.h"
#include "core/XStringList.h"
#include "core/XValueFormat.h"

namespace {

// Returns a std::string so the text is copied out before the local XString is destroyed; handing
// back CStr() itself would leave the caller a dangling pointer.
std::string Number(double value, int32 decimals, bool trim) {
    XString out;
    FormatNumber(&out, value, decimals, trim);
    return out.CStr();
}

// A provider with one property of each kind: 1 bool, 2 int, 3 float, 4 double, 5 none,
// 6 an unknown kind.
class SampleProvider : public XPropertyProvider {
public:
    int32 PropertyCount() override { return 6; }
    // A null name is accepted, so a caller can ask for the kind alone. Property 5 has no case of
    // its own and reaches the default together with out-of-range ids.
    uint8 PropertyInfo(int32 id, XString* name) override {
        if (name) name->Format("p%d", id);
        switch (id) {
            case 1: return kXPropBool;
            case 2: return kXPropInt;
            case 3: return kXPropFloat;
            case 4: return kXPropDouble;
            case 6: return 9;
            default: return kXPropNone;
        }
    }
    // The value getters ignore both arguments, so the text a property gets depends on the kind
    // PropertyInfo reports for it.
    bool BoolValue(int32, int32) override { return flag; }
    int32 IntValue(int32, int32) override { return -42; }
    // 1234.5 is exact in a float, so the expected "1,234.50" carries no conversion error; the
    // double below has a third decimal, so its text also shows rounding, .219 to .22.
    float FloatValue(int32, int32) override { return 1234.5f; }
    double DoubleValue(int32, int32) override { return 9876543.219; }
    bool flag = true;
};

// Keeps the calls in arrival order, so a test can check both how often it was told and with which
// property.
struct Recorder : XPropertyListener {
    void PropertiesChanged(XPropertyProvider* provider, int32 property) override {
        calls.push_back({provider, property});
    }
    std::vector<std::pair<XPropertyProvider*, int32>> calls;
};

}  // namespace

TEST(Formatters, FormatNumberGroupsTrimsAndSigns) {
    // With trim, zeros go from the end but two decimals stay: 1.25 at four decimals is "1.2500"
    // and becomes "1.25", while 12345678 at three decimals loses just one zero.
    struct Case {
        double value;
        int32 decimals;
        bool trim;
        const char* text;
    } cases[] = {
        {1234567.891, 2, false, "1,234,567.89"},
        {-1234.5, 2, false, "-1,234.50"},
        {999, 0, false, "999"},
        {1000, 0, false, "1,000"},
        {123456, 0, false, "123,456"},
        {1.25, 4, true, "1.25"},
        {1.2345, 4, true, "1.2345"},
        {1.25, 4, false, "1.2500"},
        {1.5, 2, true, "1.50"},           // trimming only past the second decimal
        {1234.5, 12, false, "1,234.50"},  // out-of-range decimals mean 2
        {1234.5, -1, false, "1,234.50"},
        {0.0, 2, false, "0.00"},
        {-5, 0, false, "-5"},
        {12345678.0, 3, true, "12,345,678.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(Number(c.value, c.decimals, c.trim), c.text) << c.value << " " << c.decimals;
}

TEST(Formatters, ProviderValueTextFollowsTheKind) {
    SampleProvider p;
    XString text;
    struct Case {
        int32 id;
        const char* text;
    } cases[] = {{1, "On"}, {2, "-42"}, {3, "1,234.50"}, {4, "9,876,543.22"}, {5, "invalid"}, {6, ""}};
    for (const Case& c : cases) {
        // Refilled before each call so that a kind which writes nothing would show up: property 6
        // must give an empty text, not "stale".
        text = "stale";
        p.ValueText(c.id, &text, 0);
        EXPECT_STREQ(text.CStr(), c.text) << c.id;
    }
    p.flag = false;
    p.ValueText(1, &text, 0);
    EXPECT_STREQ(text.CStr(), "Off");

    // The base class without overrides must answer like a property of no kind, with the same
    // "invalid" as property 5 above.
    XPropertyProvider base;
    base.ValueText(1, &text, 0);
    EXPECT_STREQ(text.CStr(), "invalid");
    EXPECT_EQ(base.PropertyCount(), 0);
    EXPECT_EQ(base.PropertyAccess(1), 1);
}

TEST(Formatters, ProvidersRegisterByLowerCasedNameOnce) {
    XPropertyProvider first, second;
    first.Register("Mixer_Load");
    EXPECT_STREQ(first.ProviderName(), "mixer_load");
    EXPECT_EQ(FindPropertyProvider("MIXER_LOAD"), &first);

    // The names differ only in case, so both lower to "mixer_load". The second provider stays
    // unnamed and the lookup still yields the first.
    second.Register("mixer_LOAD");  // taken: nothing happens
    EXPECT_STREQ(second.ProviderName(), "");
    EXPECT_EQ(FindPropertyProvider("mixer_load"), &first);

    EXPECT_EQ(FindPropertyProvider(""), nullptr);
    EXPECT_EQ(FindPropertyProvider(nullptr), nullptr);
    EXPECT_EQ(FindPropertyProvider("nobody"), nullptr);
}

TEST(Formatters, DestroyedProviderLeavesTheRegistry) {
    {
        // The inner scope ends the provider's life before the last lookup; an entry left behind
        // would be a pointer to a dead stack object.
        XPropertyProvider temporary;
        temporary.Register("short_lived");
        EXPECT_EQ(FindPropertyProvider("short_lived"), &temporary);
    }
    EXPECT_EQ(FindPropertyProvider("short_lived"), nullptr);
}

TEST(Formatters, ListenersAreToldInOrder) {
    XPropertyProvider p;
    Recorder a, b;
    p.AddListener(&a);
    p.AddListener(&b);
    p.NotifyListeners(-1);
    // Removed between the two notifications, so a holds just the -1 call while b holds -1 and then
    // 3.
    p.RemoveListener(&a);
    p.NotifyListeners(3);
    ASSERT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(a.calls[0].first, &p);
    EXPECT_EQ(a.calls[0].second, -1);
    ASSERT_EQ(b.calls.size(), 2u);
    EXPECT_EQ(b.calls[1].second, 3);
}

TEST(Formatters, DisplayCallbacks) {
    EXPECT_STREQ(FormatEqType(nullptr, 0.0, nullptr), "Low Shelf");
    // The value is cut to an index, not rounded: 2.9 gives entry 2. The valid indices run from 0
    // to 6, and -1.0 and 7.0 fall outside.
    EXPECT_STREQ(FormatEqType(nullptr, 2.9, nullptr), "Peaking");
    EXPECT_STREQ(FormatEqType(nullptr, 6.0, nullptr), "Band Stop");
    EXPECT_STREQ(FormatEqType(nullptr, 7.0, nullptr), "error");
    EXPECT_STREQ(FormatEqType(nullptr, -1.0, nullptr), "error");
    EXPECT_STREQ(FormatEqType(nullptr, -0.5, nullptr), "Low Shelf");  // truncates toward zero

    EXPECT_STREQ(FormatSampleRate(nullptr, 0.0, nullptr), "44.1 kHz");
    // An index out of range falls back to the text of entry 0 here, where the equaliser type gives
    // "error".
    EXPECT_STREQ(FormatSampleRate(nullptr, 7.0, nullptr), "44.1 kHz");
    EXPECT_STREQ(FormatSampleRate(nullptr, 1.0, nullptr), "48 kHz");
    EXPECT_STREQ(FormatSampleRate(nullptr, 4.7, nullptr), "176.4 kHz");
    EXPECT_STREQ(FormatSampleRate(nullptr, 5.0, nullptr), "192 kHz");

    EXPECT_STREQ(FormatCompRatio(nullptr, 2.0, nullptr), "2.00 | 1");

    EXPECT_STREQ(FormatFrontRearPan(nullptr, 0.5, nullptr), "C");
    EXPECT_STREQ(FormatFrontRearPan(nullptr, 1.0, nullptr), "F 50");
    EXPECT_STREQ(FormatFrontRearPan(nullptr, 0.0, nullptr), "R 49");  // 0.475f is just below 0.475
    // 0.475f widened to double is about 0.47499999, so the double 0.475 lies just above it, on the
    // centre side.
    EXPECT_STREQ(FormatFrontRearPan(nullptr, 0.475, nullptr), "C");   // the float threshold
    EXPECT_STREQ(FormatFrontRearPan(nullptr, 0.6, nullptr), "F 7");

    // The name list is shared by the whole process and must be empty at this point, which is why
    // tests that fill it empty it again at their end.
    EXPECT_STREQ(FormatListEntry(nullptr, 0.0, nullptr), "error");
    FormatterNameList().AddString("Class A");
    FormatterNameList().AddString("Class B");
    EXPECT_STREQ(FormatListEntry(nullptr, 1.0, nullptr), "Class B");
    EXPECT_STREQ(FormatListEntry(nullptr, 2.0, nullptr), "error");
    FormatterNameList().MakeEmpty();
}

TEST(Formatters, CompRatioTableAndStepMap) {
    EXPECT_FLOAT_EQ(CompRatioTableEntry(0), 1.0f);
    EXPECT_FLOAT_EQ(CompRatioTableEntry(1), static_cast<float>(1.0 + 2.0 / 1001.0));
    EXPECT_FLOAT_EQ(CompRatioTableEntry(1000), 20.0f);
    // Strictly rising entries give each ratio one step; two equal neighbours would make the way
    // back from value to step ambiguous.
    for (int32 i = 1; i < kCompRatioSteps; ++i) ASSERT_LT(CompRatioTableEntry(i - 1), CompRatioTableEntry(i)) << i;

    double value = 1.0;
    // 77 is neither expected result, so the 0 below proves that the callback wrote the step.
    uint32 step = 77;
    // A last argument of 1 turns the value into a step, 0 turns the step into a value.
    CompRatioStepMap(nullptr, &value, &step, 1);
    EXPECT_EQ(step, 0u);
    // Above the table's top of 20, so the step is held at the last one, 1000.
    value = 25.0;
    CompRatioStepMap(nullptr, &value, &step, 1);
    EXPECT_EQ(step, 1000u);
    // The float entry widens to double without loss, so looking it up must land on exactly step
    // 600.
    value = CompRatioTableEntry(600);
    CompRatioStepMap(nullptr, &value, &step, 1);
    EXPECT_EQ(step, 600u);

    // 1000 is the last step and 5000 lies past it; both must give the top ratio.
    for (uint32 s : {1000u, 5000u}) {
        step = s;
        CompRatioStepMap(nullptr, &value, &step, 0);
        EXPECT_DOUBLE_EQ(value, 20.0) << s;
    }
    step = 0;
    CompRatioStepMap(nullptr, &value, &step, 0);
    EXPECT_DOUBLE_EQ(value, 1.0);
}

// A parameter set built from the formatters' descriptor rows shows each row's texts through
// the callback its row names, and the ratio steps through the ratio table.
TEST(Formatters, AParamSetFromTheDescriptorRowsShowsTheirTexts) {
    XParamSet set("Formatters");
    set.RegisterAll(FormatterDescriptorRows(), "");
    ASSERT_EQ(set.CountParams(), 10);
    FormatterNameList().AddString("Class A");
    FormatterNameList().AddString("Class B");
    struct Case {
        const char* name;
        int32 id;
        double value;  // NaN: the row's default
        const char* text;
    };
    // NaN can't collide with a real parameter value. It compares unequal even to itself, hence the
    // isnan test in the loop instead of ==.
    const double kDefault = std::nan("");
    // Order matters: the parameters keep their values from case to case, so a row that expects the
    // default must come before one that sets the same parameter, as with "Type" and "CompRatio".
    const Case cases[] = {
        {"EqBand1Type", 0, 0.0, "Low Shelf"},
        {"EqBand2Type", 1, 2.0, "Peaking"},
        {"EqBand3Type", 2, 3.0, "Low Pass"},
        {"EqBand4Type", 3, 4.0, "High Pass"},
        {"Type", 4, kDefault, "Low Pass"},
        {"Type", 4, 4.0, "High Pass"},
        {"DynKeyFilterType", 5, 6.0, "Band Stop"},
        {"CompRatio", 6, kDefault, "2.00 | 1"},
        {"CompRatio", 6, 20.0, "20.00 | 1"},
        {"DriverClass", 7, 1.0, "Class B"},
        {"SampleRate", 8, kDefault, "44.1 kHz"},
        {"SampleRate", 8, 3.0, "96 kHz"},
        {"PanFB", 9, kDefault, "C"},
        {"PanFB", 9, 1.0, "F 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        XParam* param = set.FindParamByName(c.name);
        // ASSERT rather than EXPECT, because the lines below dereference the pointer.
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(set.ParamById(c.id), param);
        if (!std::isnan(c.value)) param->SetValue(c.value, false);
        EXPECT_STREQ(param->ValueText(param->Value()), c.text);
    }
    FormatterNameList().MakeEmpty();

    // Steps: the equaliser bands have five, "Type" two, "DynKeyFilterType" seven; the ratio's
    // first step is its table's first entry and its last step 20.
    EXPECT_EQ(set.FindParamByName("EqBand1Type")->StepCount(), 5u);
    EXPECT_EQ(set.FindParamByName("Type")->StepCount(), 2u);
    EXPECT_EQ(set.FindParamByName("DynKeyFilterType")->StepCount(), 7u);
    XParam* ratio = set.FindParamByName("CompRatio");
    EXPECT_STREQ(ratio->ValueText(ratio->StepValue(0)), "1.00 | 1");
    EXPECT_DOUBLE_EQ(ratio->StepValue(1000), 20.0);
    // Goes through the parameter instead of calling the step map directly: entry 600 must come
    // back as step 600.
    EXPECT_EQ(ratio->StepOf(CompRatioTableEntry(600)), 600u);
}

TEST(Formatters, DspPoolHasItsCapacities) {
    DspPool& pool = TheDspPool();
    EXPECT_STREQ(pool.Name(), "DspPool");
    // One entry for each index below kCapacities; if that constant grows, this list must grow too,
    // or the loop reads past its end.
    const int32 capacities[] = {256, 192, 96, 64, 48, 24, 64, 48, 24};
    for (int32 i = 0; i < DspPool::kCapacities; ++i) EXPECT_EQ(pool.Capacity(i), capacities[i]);
    // The pool is reached through a global accessor, so a test run earlier in the same process
    // that left a counter raised would fail this check.
    for (int32 i = 0; i < DspPool::kCounters; ++i) EXPECT_EQ(pool.Counter(i), 0);
    EXPECT_DOUBLE_EQ(pool.Param(0).Max(), 1.0);
}
