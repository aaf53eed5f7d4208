// Performance monitors: samples, averaging and peak windows, properties and their texts,
// the monitor list and the performance handler's pulse; framework start and stop.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "FileSupport.h"
#include "core/XFramework.h"
#include "core/XPerfMonitor.h"

namespace {

// Feeds XPerfMonitor known samples and checks its figures, their texts, and who hears of them.
// Samples mark a monitor as updated; the performance handler's pulse tells the listeners of
// registered, updated monitors and clears the mark. The window tests sleep past one window while
// the other is far too long to end, so each restart is seen alone. The monitor list is shared by
// the process, so its size is compared with an earlier count. The last test takes the framework
// through start and stop, with its log and named objects.
struct Counter : XPropertyListener {
    void PropertiesChanged(XPropertyProvider*, int32 property) override {
        ++calls;
        last = property;
    }
    int calls = 0;
    int32 last = 0;
};

std::string Text(XPerfMonitor& m, int32 id) {
    XString out;
    m.ValueText(id, &out, 0);
    return out.CStr();
}

// The CPU clock is calibrated once for the whole suite, before the first test that measures or
// waits for a window.
class PerfMonitors : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CalibrateCpuClock(); }
};

}  // namespace

TEST_F(PerfMonitors, SamplesGiveTotalsAverageAndPeak) {
    XPerfMonitor m;
    m.AddSample(100);
    m.AddSample(300);
    m.AddSample(200);
    EXPECT_EQ(m.Total(), 600u);
    EXPECT_EQ(m.Count(), 3u);
    EXPECT_DOUBLE_EQ(m.Average(), 200.0);
    EXPECT_EQ(m.Peak(), 300u);
    EXPECT_TRUE(m.IsUpdated());

    EXPECT_EQ(Text(m, PROPID_PROFILE_TOTAL_MICROS), "600");
    EXPECT_EQ(Text(m, PROPID_PROFILE_MEASUREMENTS), "3");
    EXPECT_EQ(Text(m, PROPID_PROFILE_AVG_MICROS), "200.00");
    EXPECT_EQ(Text(m, PROPID_PROFILE_PEAK_MICROS), "300");
    // Plain samples feed only the total, count, average and peak; the other three figures stay at
    // zero and still have a text.
    EXPECT_EQ(Text(m, PROPID_PROFILE_CPU_PERCENT), "0.00");
    EXPECT_EQ(Text(m, PROPID_PROFILE_US_PER_SAMPLE), "0.00");
    EXPECT_EQ(Text(m, PROPID_PROFILE_FRAME_MICROS), "0.00");
    // Valid ids run from 1 to 7, so 0 and 8 test the values just outside both ends.
    EXPECT_EQ(Text(m, 0), "invalid");
    EXPECT_EQ(Text(m, 8), "invalid");
}

TEST_F(PerfMonitors, PropertyNamesAndKinds) {
    XPerfMonitor m;
    // The count is one past the highest valid id, since it takes in the unused id 0.
    EXPECT_EQ(m.PropertyCount(), 8);
    const struct {
        int32 id;
        const char* name;
        uint8 kind;
    } rows[] = {{1, "Total Micros", kXPropInt},
                {2, "Measurements", kXPropInt},
                {3, "Avg Micros", kXPropDouble},
                {4, "Peak Micros", kXPropInt},
                {5, "CPU %", kXPropDouble},
                {6, "uS Per Sample", kXPropDouble},
                {7, "Frame Micros", kXPropDouble},
                {0, "", kXPropNone},
                {8, "", kXPropNone}};
    for (const auto& row : rows) {
        // Starts with text in it, so an invalid id passes only if PropertyInfo empties the name.
        XString name("x");
        EXPECT_EQ(m.PropertyInfo(row.id, &name), row.kind) << row.id;
        EXPECT_STREQ(name.CStr(), row.name) << row.id;
    }
}

TEST_F(PerfMonitors, AverageWindowRestartsFromTheOldAverage) {
    XPerfMonitor m;
    m.SetWindowLengths(150, 100000);
    m.AddSample(100);
    m.AddSample(300);
    // Outlasts the average window of 150. The next sample then starts a new one, in which the old
    // average, (100 + 300) / 2 = 200, counts as one sample: 200 + 50 = 250 over 2 gives 125.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m.AddSample(50);
    EXPECT_EQ(m.Total(), 250u);  // old average 200 + 50
    EXPECT_EQ(m.Count(), 2u);
    EXPECT_DOUBLE_EQ(m.Average(), 125.0);
}

TEST_F(PerfMonitors, PeakWindowRestartsFromTheNextSample) {
    XPerfMonitor m;
    m.SetWindowLengths(100000, 150);
    m.AddSample(900);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Lower than the old peak of 900, so it can become the peak only if the window was really
    // restarted.
    m.AddSample(40);
    EXPECT_EQ(m.Peak(), 40u);
}

TEST_F(PerfMonitors, MeasurementTimesTheWork) {
    XPerfMonitor m;
    m.StartMeasurement();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint32 sample = m.EndMeasurement();
    // The sample is in microseconds: 20 ms of sleep should give about 20000. The lower bound
    // leaves room for clock error, the upper one for a busy machine.
    EXPECT_GE(sample, 15000u);
    EXPECT_LT(sample, 5000000u);
    EXPECT_EQ(m.LastSample(), sample);
}

TEST_F(PerfMonitors, PulseTellsUpdatedMonitorsOnceEvenWhenListedTwice) {
    XPerfMonitor a, b;
    int32 before = CountPerfMonitors();
    a.Register("Perf_A");
    // The same monitor under a name that differs only in case gets a second entry, so the count
    // grows by three for two monitors.
    a.Register("perf_a");
    b.Register("perf_b");
    EXPECT_EQ(CountPerfMonitors(), before + 3);
    EXPECT_EQ(FindPropertyProvider("PERF_A"), &a);
    Counter ca, cb;
    a.AddListener(&ca);
    b.AddListener(&cb);

    // Only this monitor gets a sample, so its listener must be called once despite the two
    // entries, and the other's not at all. The property passed is -1, not the id of a single
    // figure.
    a.AddSample(10);
    PerformanceHandler().HandlePulse(kXPerfPulseCode);
    EXPECT_EQ(ca.calls, 1);
    EXPECT_EQ(ca.last, -1);
    EXPECT_EQ(cb.calls, 0);
    EXPECT_FALSE(a.IsUpdated());

    PerformanceHandler().HandlePulse(kXPerfPulseCode);
    EXPECT_EQ(ca.calls, 1);  // no new samples
    EXPECT_STREQ(PerformanceHandler().Name(), "Performance Handler");
}

TEST_F(PerfMonitors, DestroyedMonitorLeavesTheList) {
    int32 before = CountPerfMonitors();
    {
        XPerfMonitor m;
        m.Register("short_monitor");
        EXPECT_EQ(CountPerfMonitors(), before + 1);
        // Leaves the monitor marked as updated when it is destroyed, the state in which the pulse
        // below would call on it if its entry had stayed in the list.
        m.AddSample(1);
    }
    EXPECT_EQ(CountPerfMonitors(), before);
    PerformanceHandler().HandlePulse(kXPerfPulseCode);  // nothing stale is touched
    EXPECT_EQ(FindPropertyProvider("short_monitor"), nullptr);
}

TEST(Framework, StartOpensTheLogAndStopClosesItOnce) {
    StartFramework();
    EXPECT_FALSE(IsFrameworkStopped());
    // Counts its own destruction through a pointer to a local, so the count can still be read
    // after the object has gone.
    struct Owned : XNamedObject {
        explicit Owned(int* d) : deleted(d) {}
        ~Owned() override { ++*deleted; }
        int* deleted;
    };
    int deleted = 0;
    EXPECT_TRUE(AddNamedObject("thing", new Owned(&deleted)));
    auto* spare = new Owned(&deleted);
    // A name already taken is refused and the object stays the caller's, who must delete it. That
    // deletion counts too, so the counter is reset before the stop.
    EXPECT_FALSE(AddNamedObject("thing", spare));
    delete spare;
    deleted = 0;
    LogPrintf("framework line");
    StopFramework();
    // A second stop must change nothing: the named object is deleted once, not twice.
    StopFramework();
    EXPECT_TRUE(IsFrameworkStopped());
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(CountNamedObjects(), 0);
    LogPrintf("after the stop");  // dropped

    std::string log = th::test::ReadFileText("log.txt");
    // The log ends the line with CR LF itself; the text passed in had no line end.
    EXPECT_NE(log.find("framework line\r\n"), std::string::npos);
    EXPECT_EQ(log.find("after the stop"), std::string::npos);
}
