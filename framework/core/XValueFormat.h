// Value texts: the number formatter with thousands separators, and the display callbacks and
// step map of the audio parameters' descriptor rows (equaliser types, sample rates,
// compressor ratios, front/rear pan, texts from the name list).
#pragma once

#include "core/XHandler.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XTypes.h"

class XString;
class XStringList;

// out = value printed with decimals places ("%.<decimals>f"; decimals outside 0..9 become
// 2), a "," before every group of three integer digits and "-" in front of a negative value.
// With trim and more than 2 decimals, the digits after the second decimal are cut when they
// are all "0".
void FormatNumber(XString* out, double value, int32 decimals, bool trim);

// Display texts of a value (v truncated toward zero where a table is indexed).
// 0 "Low Shelf", 1 "High Shelf", 2 "Peaking", 3 "Low Pass", 4 "High Pass", 5 "Band Pass",
// 6 "Band Stop", else "error".
const char* EqTypeText(double v);
// 1 "48 kHz", 2 "88.2 kHz", 3 "96 kHz", 4 "176.4 kHz", 5 "192 kHz", else "44.1 kHz".
const char* SampleRateText(double v);
// The name list's entry at trunc(v), or "error".
const char* ListEntryText(double v);
// "%.2f | 1" of v, in a text of the calling thread's own, valid until its next call.
const char* CompRatioText(double v);
// "R %d" below 0.475, "F %d" above 0.525, else "C"; in a text of the calling thread's own,
// valid until its next call.
const char* FrontRearPanText(double v);

// The process-wide name list that ListEntryText reads.
XStringList& FormatterNameList();

// The compressor-ratio table: 1001 single-precision ratios from 1.0 to 20.0.
constexpr int32 kCompRatioSteps = 1001;
float CompRatioTableEntry(int32 index);
// Value to step: the first index whose entry is not below value, or 1000 above every entry.
uint32 CompRatioStepOfValue(double value);
// Step to value: the entry for steps up to 1000, else 20.0.
double CompRatioValueOfStep(uint32 step);

// The display callbacks and the step map in the shape that descriptor rows name them.
const char* FormatEqType(XParam* param, double value, void* user);
const char* FormatSampleRate(XParam* param, double value, void* user);
const char* FormatListEntry(XParam* param, double value, void* user);
const char* FormatCompRatio(XParam* param, double value, void* user);
const char* FormatFrontRearPan(XParam* param, double value, void* user);
// direction 0: value from step; 1: step from value.
void CompRatioStepMap(XParam* param, double* value, uint32* step, int32 direction);

// The static descriptor rows that name these callbacks, ending at a row with an empty name
// (XParamSet::RegisterAll): "EqBand1Type" to "EqBand4Type" (integer, 0..4), "Type" (3..4, two
// steps) and "DynKeyFilterType" (0..6, seven steps) show equaliser types; "CompRatio"
// (1.0..20.0, default 2.0, 128 steps) its ratio, stepped through the ratio table;
// "DriverClass" (0..1) a name-list entry; "SampleRate" (integer, 0..3) a sample rate; "PanFB"
// (pan, default 0.5, continuous) the front/rear pan. Their ids are their row numbers.
const XParamDesc* FormatterDescriptorRows();

// The "DspPool" handler: three numeric parameters with the built-in default row, six
// counters and nine capacities. One instance exists for the whole run.
class DspPool : public XHandler {
public:
    DspPool();
    ~DspPool() override;

    static constexpr int32 kCounters = 6;
    static constexpr int32 kCapacities = 9;

    XNumericParam& Param(int32 index) { return fParams[index]; }
    int32 Counter(int32 index) const { return fCounters[index]; }
    int32 Capacity(int32 index) const { return fCapacities[index]; }

private:
    XNumericParam fParams[3];
    int32 fCounters[kCounters] = {0, 0, 0, 0, 0, 0};
    int32 fCapacities[kCapacities] = {256, 192, 96, 64, 48, 24, 64, 48, 24};
};

// The process-wide pool.
DspPool& TheDspPool();
