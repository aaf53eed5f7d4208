// The time edits' shared model: format names, typed characters, finished and committed
// texts in SMPTE and samples, and the bound time parameter in both directions.
#include "models/XTimeEditModel.h"

#include <gtest/gtest.h>

#include "ParamTestSupport.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XTimeParam.h"

namespace {

// Gives the expected values in SMPTE format, to be compared with a model's or a parameter's time
// through ==.
XTime Smpte(uint8 h, uint8 m, uint8 s, uint8 f) {
    XTime t(kXTimeSMPTE);
    t.SetSMPTE(h, m, s, f);
    return t;
}

TEST(TimeEditModel, FormatNamesAndTypedCharacters) {
    struct Case {
        const char* name;
        bool taken;
        int32 format;
    } cases[] = {{"SMPTE", true, kXTimeSMPTE},     {"smpte", true, kXTimeSMPTE},  {"Bbt", true, kXTimeBBT},
                 {"samples", true, kXTimeSamples}, {"minutes", false, kXTimeBBT}, {"", false, kXTimeBBT},
                 {nullptr, false, kXTimeBBT}};
    for (const Case& c : cases) {
        XTimeEditModel m;
        // Starting from BBT makes a refused name visible: "minutes", the empty name and null must
        // leave this format in place.
        m.SetFormatNamed("BBT");
        EXPECT_EQ(m.SetFormatNamed(c.name), c.taken) << (c.name ? c.name : "null");
        EXPECT_EQ(m.Format(), c.format) << (c.name ? c.name : "null");
    }
    for (char c : {'0', '9', ':', '.'}) EXPECT_TRUE(XTimeEditModel::AcceptsChar(c)) << c;
    for (char c : {'a', '-', ' ', '/'}) EXPECT_FALSE(XTimeEditModel::AcceptsChar(c)) << c;
}

TEST(TimeEditModel, FinishedTextsAreNormalisedOrLeaveTheValue) {
    XTimeEditModel smpte;
    smpte.SetFormatNamed("SMPTE");
    // Dots separate the fields as well as colons do, and the text comes back with colons and two
    // digits per field.
    EXPECT_TRUE(smpte.TakeFinished("1.2.3.4"));
    EXPECT_TRUE(smpte.Value() == Smpte(1, 2, 3, 4));
    EXPECT_STREQ(smpte.Text(), "01:02:03:04");
    // Each refused text must leave both the earlier value and its fields whole, with no partly
    // read time stored.
    for (const char* bad : {"ab:cd", "1-2:03", "12 34", "00:01:x0:00"}) {
        EXPECT_FALSE(smpte.TakeFinished(bad)) << bad;
        EXPECT_TRUE(smpte.Value() == Smpte(1, 2, 3, 4)) << bad;
    }
    // A commit takes only a readable text that differs.
    EXPECT_FALSE(smpte.TakeCommitted("01:02:03:04"));
    EXPECT_FALSE(smpte.TakeCommitted("zz"));
    EXPECT_TRUE(smpte.TakeCommitted("02:00:00:00"));
    EXPECT_TRUE(smpte.Value() == Smpte(2, 0, 0, 0));

    // No format is named here, and the model reads "4800" as a count of samples.
    XTimeEditModel samples;
    EXPECT_TRUE(samples.TakeFinished("4800"));
    EXPECT_EQ(samples.Value().ToSamples(), 4800.0);
    EXPECT_TRUE(samples.TakeFinished("12:ab"));  // not SMPTE: nothing to normalise, nothing read
    // In samples a true answer therefore does not prove that a value was read; the 4800 from the
    // earlier text is still there.
    EXPECT_EQ(samples.Value().ToSamples(), 4800.0);
}

TEST(TimeEditModel, FollowsAndSetsATimeParameterOnly) {
    XParamDesc row = th::test::ParamRow("Locate", kXUnitTime, 0, 1e9);
    XTimeParam param(&row);
    XParamDesc plainRow = th::test::ParamRow("Level", 0, 0, 10);
    XNumericParam plain(&plainRow);

    XTimeEditModel m;
    m.SetFormatNamed("SMPTE");
    param.SetTime(Smpte(0, 1, 0, 0), false);
    // A time parameter comes back as the same object, while a parameter of another kind gives
    // null.
    EXPECT_EQ(XTimeEditModel::TimeParamOf(&param), &param);
    EXPECT_EQ(XTimeEditModel::TimeParamOf(&plain), nullptr);
    // True means that the edit's time changed. Taking the same time again, a plain parameter or
    // null answers false, so a caller can tell whether there is anything new to show.
    EXPECT_TRUE(m.TakeParam(&param));
    EXPECT_EQ(m.Format(), kXTimeSMPTE);  // converted into the edit's format
    EXPECT_STREQ(m.Text(), "00:01:00:00");
    EXPECT_FALSE(m.TakeParam(&param));  // the same time again
    EXPECT_FALSE(m.TakeParam(&plain));
    EXPECT_FALSE(m.TakeParam(nullptr));

    // The other direction: the text is read in the edit's format, here SMPTE, and the resulting
    // time is set on the parameter.
    m.PushToParam(&param, "00:02:00:00");
    EXPECT_TRUE(param.Time() == Smpte(0, 2, 0, 0));
    m.PushToParam(&plain, "00:03:00:00");
    m.PushToParam(nullptr, "00:03:00:00");
    // Pushing to a plain parameter or to null does nothing, so the time parameter still holds two
    // minutes and not three.
    EXPECT_TRUE(param.Time() == Smpte(0, 2, 0, 0));
}

}  // namespace
