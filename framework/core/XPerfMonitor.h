// XPerfMonitor: a named statistics object that times a piece of work in microseconds and
// publishes totals, averages and peaks as numbered properties. The "Performance Handler" on
// the application looper tells the listeners of the monitors that have new samples every
// 2000 ms.
#pragma once

#include "core/XHandler.h"
#include "core/XLog.h"
#include "core/XMessageCodes.h"
#include "core/XPropertyProvider.h"
#include "core/XTypes.h"

// Property ids of a monitor.
enum : int32 {
    PROPID_PROFILE_TOTAL_MICROS = 1,
    PROPID_PROFILE_MEASUREMENTS = 2,
    PROPID_PROFILE_AVG_MICROS = 3,
    PROPID_PROFILE_PEAK_MICROS = 4,
    PROPID_PROFILE_CPU_PERCENT = 5,
    PROPID_PROFILE_US_PER_SAMPLE = 6,
    PROPID_PROFILE_FRAME_MICROS = 7,
};

// The period of the performance handler's pulse (kXPerfPulseCode).
constexpr uint32 kXPerfPulsePeriodMs = 2000;

class XPerfMonitor : public XPropertyProvider {
public:
    XPerfMonitor();
    ~XPerfMonitor() override;

    void StartMeasurement();
    // Takes one sample from the measurement stopwatch and answers it (microseconds).
    uint32 EndMeasurement();
    // Takes one sample of the given length: the averaging and peak windows restart when
    // they have run out, then the sample is added.
    void AddSample(uint32 micros);

    // Registers the monitor as a provider under the name and appends it to the monitor
    // list; the first monitor listed puts the performance handler on the application looper.
    void Register(const char* name) override;

    int32 PropertyCount() override;
    uint8 PropertyInfo(int32 id, XString* name) override;
    int32 IntValue(int32 id, int32 unused) override;
    float FloatValue(int32 id, int32 unused) override;
    double DoubleValue(int32 id, int32 unused) override;
    void ValueText(int32 id, XString* out, int32 unused) override;

    uint64 Total() const { return fTotal; }
    uint64 Count() const { return fCount; }
    uint64 Peak() const { return fPeak; }
    double Average() const { return fAverage; }
    uint32 LastSample() const { return fLastSample; }
    bool IsUpdated() const { return fUpdated; }
    // Clears the updated flag; answers whether it was set.
    bool TakeUpdated();

    uint32 AverageWindowMs() const { return fAverageWindowMs; }
    uint32 PeakWindowMs() const { return fPeakWindowMs; }
    // Window lengths (5000 and 30000 ms by default).
    void SetWindowLengths(uint32 averageMs, uint32 peakMs);

private:
    XStopwatch fMeasurement;
    XStopwatch fAverageWindow;
    XStopwatch fPeakWindow;
    uint64 fPeak = 0;
    uint64 fTotal = 0;
    uint64 fCount = 0;
    uint32 fAverageWindowMs = 5000;
    uint32 fPeakWindowMs = 30000;
    double fAverage = 0.0;
    double fProcessorShare = 0.0;
    bool fUpdated = false;
    uint32 fLastSample = 0;
};

// The handler that tells the monitors' listeners about new samples.
class XPerformanceHandler : public XHandler {
public:
    XPerformanceHandler();
    // For each listed monitor, in order: when it has new samples, clears the flag and
    // tells its listeners with the property id -1.
    void HandlePulse(int32 code) override;
};

// The process-wide performance handler ("Performance Handler").
XPerformanceHandler& PerformanceHandler();
// Number of entries in the monitor list (a monitor registered twice counts twice).
int32 CountPerfMonitors();
// The monitor at index in registration order, or null.
XPerfMonitor* PerfMonitorAt(int32 index);

// A base whose objects append themselves to a process-wide list of registered objects.
class XRegisteredObject {
public:
    XRegisteredObject();
    virtual ~XRegisteredObject();
    XRegisteredObject(const XRegisteredObject&) = delete;
    XRegisteredObject& operator=(const XRegisteredObject&) = delete;
};
int32 CountRegisteredObjects();
