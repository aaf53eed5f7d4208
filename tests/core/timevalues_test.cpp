// Time values: conversions, text forms, normalisation, the time parameter.
#include <gtest/gtest.h>

#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XString.h"
#include "core/XTime.h"
#include "core/XTimeParam.h"

namespace {

// The value goes in as samples and comes out as SMPTE text, so the conversion under test is the
// one in ToString. The result is a std::string so that the text outlives the local time and
// EXPECT_EQ compares characters, not pointers.
std::string Smpte(double samples) {
    XTime t(kXTimeSamples);
    t.SetSamples(samples);
    return t.ToString(kXTimeSMPTE);
}

}  // namespace

TEST(TimeValues, SamplesToSmpteText) {
    EXPECT_EQ(Smpte(0), "00:00:00:00");
    // A second is 96000 samples and holds 30 frames, which makes one frame 3200 samples.
    EXPECT_EQ(Smpte(96000), "00:00:01:00");
    EXPECT_EQ(Smpte(3200), "00:00:00:01");
    // A part of a frame is cut off, not rounded: one sample short of 3200 still reads as frame 0.
    EXPECT_EQ(Smpte(3199), "00:00:00:00");
    // 3723 seconds are 1 * 3600 + 2 * 60 + 3, and 3200 * 4 adds four frames.
    EXPECT_EQ(Smpte(96000.0 * 3723 + 3200 * 4), "01:02:03:04");

    XTime t(kXTimeSamples);
    // A day has 96000 * 86400 = 8294400000 samples. Larger values stop one below that, at the last
    // sample that still reads as 23:59:59:29.
    t.SetSamples(1e12);
    EXPECT_EQ(t.ToSamples(), 96000.0 * 86400 - 1);
    EXPECT_EQ(std::string(t.ToString(kXTimeSMPTE)), "23:59:59:29");
    // Samples are not converted to bars and beats; even this large value gives the start position.
    EXPECT_STREQ(t.ToString(kXTimeBBT), "1:1:0");
    // An unknown format number yields a fixed text, so the caller still gets a printable string.
    EXPECT_STREQ(t.ToString(7), "error");
    t.SetSamples(12.5);
    EXPECT_STREQ(t.ToString(kXTimeSamples), "12.500000");
}

TEST(TimeValues, ConversionsBetweenFormats) {
    XTime smpte(kXTimeSMPTE);
    smpte.SetSMPTE(1, 2, 3, 4);
    EXPECT_EQ(smpte.ToSamples(), 96000.0 * (3600 + 120 + 3) + 4 * 3200);
    EXPECT_EQ(SMPTEToSamples(PackSMPTE(30, 0, 0, 0)), 96000.0 * 23 * 3600);  // hours capped
    EXPECT_EQ(FramesToSamples(15), 48000.0);

    XTime samples(kXTimeSamples);
    samples = smpte;  // converts, keeps the format
    EXPECT_EQ(samples.Format(), kXTimeSamples);
    EXPECT_EQ(samples.ToSamples(), smpte.ToSamples());
    EXPECT_TRUE(samples == smpte);

    XTime back(kXTimeSMPTE);
    back = samples;
    // The trip through samples loses nothing, because 01:02:03:04 is a whole number of frames.
    EXPECT_EQ(back.PackedSMPTE(), PackSMPTE(1, 2, 3, 4));

    XTime bbt(kXTimeBBT);
    bbt = samples;
    EXPECT_STREQ(bbt.ToString(kXTimeBBT), "1:1:0");
    EXPECT_TRUE(bbt == XTime(kXTimeSamples));  // bars/beats/ticks count as 0 samples
    XTime fromBbt(kXTimeSMPTE);
    // Starting from a non-zero time shows that the assignment below really writes 0 and does not
    // just leave the old value.
    fromBbt.SetSMPTE(5, 5, 5, 5);
    fromBbt = bbt;
    EXPECT_EQ(fromBbt.PackedSMPTE(), 0u);

    XTime a(kXTimeSamples), b(kXTimeSamples);
    a.SetSamples(100);
    b.SetSamples(250);
    // 100 - 250 would be negative, so the result stops at 0. The two additions then start from 0
    // and give 500, not 350.
    a -= b;
    EXPECT_EQ(a.ToSamples(), 0.0);
    a += b;
    a += b;
    EXPECT_EQ(a.ToSamples(), 500.0);
    EXPECT_TRUE(a != b);
    a.Clear();
    EXPECT_EQ(a.Format(), kXTimeSamples);
    EXPECT_EQ(a.ToSamples(), 0.0);
}

TEST(TimeValues, IncrementFrameCarries) {
    XTime t(kXTimeSMPTE);
    t.SetSMPTE(23, 59, 59, 29);
    // Frame 30 carries through seconds and minutes into the hours, but the hour stays at 23
    // instead of wrapping to 00, so the result is 23:00:00:00.
    t.IncrementFrame(30);
    EXPECT_STREQ(t.ToString(kXTimeSMPTE), "23:00:00:00");
    t.SetSMPTE(0, 0, 59, 24);
    // The argument is the frame rate: at 25 frames per second, frame 24 is the last one, and the
    // carry passes through second 59 into the minute.
    t.IncrementFrame(25);
    EXPECT_STREQ(t.ToString(kXTimeSMPTE), "00:01:00:00");
    XTime s(kXTimeSamples);
    s.IncrementFrame(30);  // not SMPTE: nothing
    EXPECT_EQ(s.ToSamples(), 0.0);
}

TEST(TimeValues, ParsingAndValidity) {
    EXPECT_TRUE(IsValidSMPTEText("01.02.03.04", kXTimeSMPTE));
    EXPECT_TRUE(IsValidSMPTEText("23:59:59:29", kXTimeSMPTE));
    EXPECT_FALSE(IsValidSMPTEText("24:00:00:00", kXTimeSMPTE));
    EXPECT_FALSE(IsValidSMPTEText("00:60:00:00", kXTimeSMPTE));
    EXPECT_FALSE(IsValidSMPTEText("00:00:00:30", kXTimeSMPTE));
    EXPECT_FALSE(IsValidSMPTEText("-1:00:00:00", kXTimeSMPTE));
    EXPECT_FALSE(IsValidSMPTEText("01:02:03:04", kXTimeSamples));
    // In range, but seven characters long; direct validity needs eleven. FromString accepts
    // shorter text because it normalises it first.
    EXPECT_FALSE(IsValidSMPTEText("1:2:3:4", kXTimeSMPTE));
    EXPECT_FALSE(IsValidSMPTEText(nullptr, kXTimeSMPTE));
    // Eleven characters whose fields are in range are valid wherever the separators stand.
    EXPECT_TRUE(IsValidSMPTEText("12:3:4:0005", kXTimeSMPTE));
    EXPECT_TRUE(IsValidSMPTEText("001:2:03:04", kXTimeSMPTE));
    // The length fits, but the last field reads as 35 and frames end at 29.
    EXPECT_FALSE(IsValidSMPTEText("12:3:4:0035", kXTimeSMPTE));
    EXPECT_FALSE(IsValidSMPTEText("12:3:4:00x5", kXTimeSMPTE));

    XTime t(kXTimeSMPTE);
    EXPECT_TRUE(t.FromString("01.02.03.04", kXTimeSMPTE));
    EXPECT_EQ(t.PackedSMPTE(), PackSMPTE(1, 2, 3, 4));
    EXPECT_TRUE(t.FromString("12:3:4:0005", kXTimeSMPTE));  // valid as it stands
    EXPECT_EQ(t.PackedSMPTE(), PackSMPTE(12, 3, 4, 5));
    EXPECT_TRUE(t.FromString("1:2", kXTimeSMPTE));  // normalised first
    EXPECT_EQ(t.PackedSMPTE(), PackSMPTE(0, 0, 1, 2));
    EXPECT_FALSE(t.FromString("ab:cd", kXTimeSMPTE));
    EXPECT_EQ(t.PackedSMPTE(), PackSMPTE(0, 0, 1, 2));  // unchanged
    EXPECT_FALSE(t.FromString("100", kXTimeSamples));   // not this value's format

    XTime s("4800", kXTimeSamples);
    EXPECT_EQ(s.ToSamples(), 4800.0);
    // Sample text must be a whole number, although SetSamples itself takes fractions such as 12.5.
    EXPECT_FALSE(s.FromString("12.5", kXTimeSamples));
    EXPECT_FALSE(XTime(kXTimeBBT).FromString("1:1:0", kXTimeBBT));
}

TEST(TimeValues, NormalizeSmpteText) {
    struct Case {
        const char* in;
        bool carry;
        XResult result;
        const char* out;
    };
    // Fields fill from the right, so "1:2" is one second and two frames, and bare digits are taken
    // in pairs: "123456" is 12, 34, 56. Without carry, a field that is too large drops to its
    // maximum (56 becomes 29). With carry it becomes 0 and adds one to the next field, whatever
    // the excess: 75 minutes give one hour and 0 minutes, not 15.
    const Case cases[] = {
        {"12:75:00:40", false, kXOk, "12:59:00:29"},
        {"12:75:00:40", true, kXOk, "13:00:01:00"},
        {"", false, kXOk, "00:00:00:00"},
        {"", true, kXOk, "00:00:00:00"},
        {"99:00:00:00", false, kXOk, "23:00:00:00"},
        {"1:2", false, kXOk, "00:00:01:02"},
        {"123456", false, kXOk, "00:12:34:29"},
        {"123456", true, kXOk, "00:12:35:00"},
        {"1.2,3;4", false, kXOk, "01:02:03:04"},
        {"12345678901", false, kXOk, "23:59:59:01"},
        {"ab:cd", false, kXErrFailed, "ab:cd"},
        {"-1:00:00:00", false, kXErrFailed, "-1:00:00:00"},
    };
    for (const Case& c : cases) {
        // The function rewrites its argument in place, so each case needs its own copy. When it
        // fails, the text must come back as it was.
        XString text(c.in);
        EXPECT_EQ(NormalizeSMPTEText(text, c.carry), c.result) << c.in;
        EXPECT_STREQ(text.CStr(), c.out) << c.in;
    }
}

namespace {

class Counter : public XHandler {
public:
    void ParamChanged(int32 code, XParam*, int32) override {
        // Other notice codes are ignored, so the count covers value changes alone.
        if (code == kXParamChanged) ++changes;
    }
    int changes = 0;
};

}  // namespace

TEST(TimeValues, TimeParameter) {
    XParamDesc row;
    std::snprintf(row.name, sizeof row.name, "%s", "Position");
    row.unit = kXUnitTime;
    // 9600 samples are three frames, which the SMPTE time further down matches exactly.
    row.defaultValue = 9600;
    XTimeParam param(&row);
    EXPECT_EQ(param.ValueKind(), kXValueTime);
    EXPECT_EQ(param.Unit(), kXUnitTime);
    EXPECT_EQ(param.Value(), 9600.0);
    EXPECT_STREQ(param.ValueText(5), "error");
    EXPECT_STREQ(param.ShortValueText(5), "error");
    EXPECT_EQ(param.StepCount(), 1u);
    EXPECT_EQ(param.Min(), 0.0);

    Counter counter;
    param.AddObserver(&counter, 0, false);
    XTime same(kXTimeSMPTE);
    same.SetSMPTE(0, 0, 0, 3);  // 9600 samples
    // Times are compared by their samples, not their format, so an equal SMPTE time is no change:
    // false is returned and no notice goes out.
    EXPECT_FALSE(param.SetTime(same, true));
    EXPECT_EQ(counter.changes, 0);
    XTime later(kXTimeSMPTE);
    later.SetSMPTE(0, 0, 1, 0);
    EXPECT_TRUE(param.SetTime(later, true));
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(param.Value(), 96000.0);
    EXPECT_FALSE(param.SetTime(XTime(kXTimeSamples), false));  // changed, but not notified
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(param.Value(), 0.0);

    // One step is one frame of 3200 samples: 30 steps make 96000, and 15 steps back leave 48000.
    EXPECT_TRUE(param.StepBy(30, true));
    EXPECT_EQ(param.Value(), 96000.0);
    EXPECT_TRUE(param.StepBy(-15, true));
    EXPECT_EQ(param.Value(), 48000.0);
    EXPECT_TRUE(param.StepBy(-100, true));  // not below 0
    EXPECT_EQ(param.Value(), 0.0);
    EXPECT_STREQ(param.Text(), "0.000000");
    // The counter is declared after the parameter and so is destroyed first; it has to leave the
    // observer list before that.
    param.RemoveObserver(&counter);
}

TEST(TimeValues, TransportRunning) {
    EXPECT_FALSE(IsTransportRunning());
    {
        // The inner scope ends the parameter's life, so the last check runs after its destruction.
        XNumericParam running;
        ASSERT_TRUE(running.Register("transport\\IsRunning"));
        // Being registered is not enough; the value must also be non-zero.
        EXPECT_FALSE(IsTransportRunning());
        running.SetValue(1.0, false);
        EXPECT_TRUE(IsTransportRunning());
    }
    EXPECT_FALSE(IsTransportRunning());  // the parameter is gone: no stale pointer
}
