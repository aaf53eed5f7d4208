/*
 * Collects timing samples into a running average and a peak, each over its own restarting window,
 * and publishes them as properties. A sample only sets a flag; on each pulse the performance
 * handler takes the flags and notifies the listeners, so many samples between two pulses cause one
 * notification. Registering puts a monitor on a process-wide list, and its destructor takes it
 * off. One recursive mutex guards that list and the list of registered objects.
 */
#include "core/XPerfMonitor.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/XApplication.h"
#include "core/XGlobalObjects.h"
#include "core/XValueFormat.h"

namespace {

// The monitor list and the registered objects: made before main, ahead of every monitor and
// registered object, so at exit they go after them.
struct Lists {
    std::recursive_mutex lock;
    std::vector<XPerfMonitor*> monitors;
    std::vector<XRegisteredObject*> registered;
};

Lists& TheLists() {
    static Lists* lists = NewGlobalObject<Lists>("performance monitors");
    return *lists;
}

// Indexed by property id, so the order has to follow the PROPID constants; the empty first entry
// stands for id 0.
const char* const kPropertyNames[] = {"",      "Total Micros",  "Measurements", "Avg Micros", "Peak Micros",
                                      "CPU %", "uS Per Sample", "Frame Micros"};

}  // namespace

// All three stopwatches run from construction, so an EndMeasurement without a StartMeasurement
// measures from here.
XPerfMonitor::XPerfMonitor() {
    fMeasurement.Start();
    fAverageWindow.Start();
    fPeakWindow.Start();
}

XPerfMonitor::~XPerfMonitor() {
    Lists& lists = TheLists();
    std::lock_guard<std::recursive_mutex> hold(lists.lock);
    // Removes every entry of this monitor, as it may have been registered twice, and does nothing
    // when it never was.
    lists.monitors.erase(std::remove(lists.monitors.begin(), lists.monitors.end(), this), lists.monitors.end());
}

void XPerfMonitor::StartMeasurement() {
    fMeasurement.Start();
}

uint32 XPerfMonitor::EndMeasurement() {
    uint32 sample = fMeasurement.ElapsedMicros();
    AddSample(sample);
    return sample;
}

void XPerfMonitor::AddSample(uint32 sample) {
    fLastSample = sample;
    // Widened to 64 bits because the product passes 32 bits from 4294968 ms on. Example of a
    // restart: with an old average of 200 and a new sample of 400, the total becomes 200 + 400
    // over a count of 2, so the average moves to 300 instead of jumping to 400.
    if (static_cast<uint64>(fAverageWindow.ElapsedMicros()) > uint64(fAverageWindowMs) * 1000) {
        // The new window starts from one sample equal to the old average.
        fTotal = static_cast<uint64>(fAverage);
        fCount = 1;
        fAverageWindow.Start();
    }
    // Runs before the comparison, so the first sample after a restart becomes the new peak even
    // when it is lower than the old one.
    if (static_cast<uint64>(fPeakWindow.ElapsedMicros()) > uint64(fPeakWindowMs) * 1000) {
        fPeak = 0;
        fPeakWindow.Start();
    }
    if (sample > fPeak) fPeak = sample;
    fTotal += sample;
    fCount += 1;
    fUpdated = true;
    fAverage = static_cast<double>(fTotal) / static_cast<double>(fCount);
}

bool XPerfMonitor::TakeUpdated() {
    bool was = fUpdated;
    fUpdated = false;
    return was;
}

void XPerfMonitor::SetWindowLengths(uint32 averageMs, uint32 peakMs) {
    fAverageWindowMs = averageMs;
    fPeakWindowMs = peakMs;
}

void XPerfMonitor::Register(const char* name) {
    XPropertyProvider::Register(name);
    Lists& lists = TheLists();
    // Decided under the lock but acted on after it is released, so the application is not called
    // while the list is held.
    bool first;
    {
        std::lock_guard<std::recursive_mutex> hold(lists.lock);
        lists.monitors.push_back(this);
        first = lists.monitors.size() == 1;
    }
    XApplication* app = GetApplication();
    if (first && app) {
        XPerformanceHandler& handler = PerformanceHandler();
        // The list can empty and fill again, so the handler may already have a looper by now and
        // must not be added twice.
        if (!handler.Looper()) app->AddHandler(&handler);
        app->AddPulse(&handler, kXPerfPulseCode, kXPerfPulsePeriodMs, false);
    }
}

int32 XPerfMonitor::PropertyCount() {
    // Ids 0 to 7, with id 0 counted although it has neither name nor type.
    return 8;
}

uint8 XPerfMonitor::PropertyInfo(int32 id, XString* name) {
    bool known = id >= 1 && id <= 7;
    if (name) *name = known ? kPropertyNames[id] : "";
    if (!known) return kXPropNone;
    return (id == 1 || id == 2 || id == 4) ? kXPropInt : kXPropDouble;
}

// Keeps the low 32 bits of the 64-bit figures: a total of 5000000000 is answered as 705032704.
// Total() and its neighbours give the full values.
int32 XPerfMonitor::IntValue(int32 id, int32) {
    switch (id) {
        case PROPID_PROFILE_TOTAL_MICROS: return static_cast<int32>(static_cast<uint32>(fTotal));
        case PROPID_PROFILE_MEASUREMENTS: return static_cast<int32>(static_cast<uint32>(fCount));
        case PROPID_PROFILE_PEAK_MICROS: return static_cast<int32>(static_cast<uint32>(fPeak));
        default: return 0;
    }
}

float XPerfMonitor::FloatValue(int32 id, int32 unused) {
    return static_cast<float>(DoubleValue(id, unused));
}

double XPerfMonitor::DoubleValue(int32 id, int32) {
    switch (id) {
        case PROPID_PROFILE_AVG_MICROS: return fAverage;
        case PROPID_PROFILE_CPU_PERCENT: return fProcessorShare;
        default: return 0.0;
    }
}

void XPerfMonitor::ValueText(int32 id, XString* out, int32 unused) {
    if (!out) return;
    switch (id) {
        case PROPID_PROFILE_TOTAL_MICROS:
        case PROPID_PROFILE_PEAK_MICROS: out->Format("%d", IntValue(id, unused)); break;
        case PROPID_PROFILE_AVG_MICROS:
        case PROPID_PROFILE_US_PER_SAMPLE:
        case PROPID_PROFILE_FRAME_MICROS: FormatNumber(out, DoubleValue(id, unused), 2, false); break;
        default: XPropertyProvider::ValueText(id, out, unused); break;
    }
}

XPerformanceHandler::XPerformanceHandler() : XHandler("Performance Handler") {}

// Works on a copy of the list, so a listener may register another monitor without disturbing the
// loop; that one is reached on the next pulse.
void XPerformanceHandler::HandlePulse(int32) {
    std::vector<XPerfMonitor*> monitors;
    {
        Lists& lists = TheLists();
        std::lock_guard<std::recursive_mutex> hold(lists.lock);
        monitors = lists.monitors;
    }
    for (XPerfMonitor* monitor : monitors) {
        // The flag is cleared before the listeners run, so a sample added while they do is
        // reported on the next pulse.
        if (monitor->TakeUpdated()) monitor->NotifyListeners(-1);
    }
}

XPerformanceHandler& PerformanceHandler() {
    static XPerformanceHandler* handler = NewGlobalObject<XPerformanceHandler>("performance handler");
    return *handler;
}

int32 CountPerfMonitors() {
    Lists& lists = TheLists();
    std::lock_guard<std::recursive_mutex> hold(lists.lock);
    return static_cast<int32>(lists.monitors.size());
}

// The lock ends with the call. Destroying a monitor moves the later ones down an index, so a loop
// up to CountPerfMonitors has to expect null.
XPerfMonitor* PerfMonitorAt(int32 index) {
    Lists& lists = TheLists();
    std::lock_guard<std::recursive_mutex> hold(lists.lock);
    if (index < 0 || index >= static_cast<int32>(lists.monitors.size())) return nullptr;
    return lists.monitors[static_cast<size_t>(index)];
}

// Runs before the derived part exists, so an object can be on the list while still under
// construction.
XRegisteredObject::XRegisteredObject() {
    Lists& lists = TheLists();
    std::lock_guard<std::recursive_mutex> hold(lists.lock);
    lists.registered.push_back(this);
}

// Runs after the derived part has been destroyed, so the entry outlives it briefly.
XRegisteredObject::~XRegisteredObject() {
    Lists& lists = TheLists();
    std::lock_guard<std::recursive_mutex> hold(lists.lock);
    lists.registered.erase(std::remove(lists.registered.begin(), lists.registered.end(), this), lists.registered.end());
}

int32 CountRegisteredObjects() {
    Lists& lists = TheLists();
    std::lock_guard<std::recursive_mutex> hold(lists.lock);
    return static_cast<int32>(lists.registered.size());
}
