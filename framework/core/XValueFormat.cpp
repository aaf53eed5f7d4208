/*
 * Turns parameter values into display text and maps compressor ratios to steps and back.
 * Descriptor rows point at callback tables, whose text functions drop the parameter and user
 * arguments and pass the value on to a plain function. Ratio steps go through one table, built on
 * first use and only read afterwards. Fixed texts are literals, list texts come from a shared name
 * list, and ratio and pan texts sit in per-thread buffers. The number formatter and the pool stand
 * apart from this path.
 */
#include "core/XValueFormat.h"

#include <cstdio>
#include <string>

#include "core/XGlobalObjects.h"
#include "core/XString.h"
#include "core/XStringList.h"

void FormatNumber(XString* out, double value, int32 decimals, bool trim) {
    if (!out) return;
    // The sign comes off first and goes back last so that it does not count as a digit in the
    // grouping: -123456 without decimals gives "-123,456", not "-,123,456".
    const bool negative = value < 0.0;
    if (negative) value = -value;
    if (decimals < 0 || decimals > 9) decimals = 2;

    // This call only measures, so a value with hundreds of digits still fits. The second call
    // writes its terminating zero over the string's own, hence size() + 1.
    int n = std::snprintf(nullptr, 0, "%.*f", static_cast<int>(decimals), value);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::snprintf(text.data(), text.size() + 1, "%.*f", static_cast<int>(decimals), value);

    size_t point = text.find('.');
    if (trim && decimals > 2 && point != std::string::npos) {
        // Keeps the point and two decimals: "12.5000" has its point at 2, so cutting at 5 leaves
        // "12.50", while "12.5010" stays whole.
        size_t cut = point + 3;
        if (cut < text.size() && text.find_first_not_of('0', cut) == std::string::npos) text.erase(cut);
    }

    // Commas before every group of three digits of the integer part, counted from the
    // decimal point (or from the end when there is none).
    size_t integerDigits = point == std::string::npos ? text.size() : point;
    std::string grouped;
    grouped.reserve(text.size() + integerDigits / 3 + 1);
    for (size_t i = 0; i < integerDigits; ++i) {
        // For "1234567" the commas fall before i = 1 and i = 4, where 6 and 3 digits remain. The i
        // > 0 test keeps "123" from starting with one.
        if (i > 0 && (integerDigits - i) % 3 == 0) grouped += ',';
        grouped += text[i];
    }
    grouped.append(text, integerDigits, std::string::npos);
    if (negative) grouped.insert(grouped.begin(), '-');
    *out = grouped.c_str();
}

const char* EqTypeText(double v) {
    static const char* const kNames[] = {"Low Shelf", "High Shelf", "Peaking",  "Low Pass",
                                         "High Pass", "Band Pass",  "Band Stop"};
    // Truncation sends values between -1 and 0 to index 0, so -0.5 gives "Low Shelf" and 6.9 "Band
    // Stop". The negated test also stops NaN before the cast, which is undefined for it.
    if (!(v > -1.0 && v < 7.0)) return "error";
    return kNames[static_cast<int32>(v)];
}

const char* SampleRateText(double v) {
    if (!(v > -1.0 && v < 6.0)) return "44.1 kHz";
    switch (static_cast<int32>(v)) {
        case 1: return "48 kHz";
        case 2: return "88.2 kHz";
        case 3: return "96 kHz";
        case 4: return "176.4 kHz";
        case 5: return "192 kHz";
        default: return "44.1 kHz";
    }
}

XStringList& FormatterNameList() {
    static XStringList* names = NewGlobalObject<XStringList>("formatter names");
    return *names;
}

const char* ListEntryText(double v) {
    XStringList& names = FormatterNameList();
    if (!(v > -1.0 && v < static_cast<double>(names.CountItems()))) return "error";
    XString* entry = names.StringObjectAt(static_cast<int32>(v));
    return entry ? entry->CStr() : "error";
}

const char* CompRatioText(double v) {
    static thread_local char text[64];
    std::snprintf(text, sizeof text, "%.2f | 1", v);
    return text;
}

const char* FrontRearPanText(double v) {
    // The thresholds are single-precision constants; the arithmetic is double.
    const double rearEdge = static_cast<double>(0.475f);
    const double frontEdge = static_cast<double>(0.525f);
    // Stretches the 0.475 on either side of the centre band to about 50, and the cast drops the
    // fraction: 0.25 gives "R 23", 1.0 gives "F 50".
    const double scale = 50.0 * 2.105263159545835;
    static thread_local char text[32];
    if (v < rearEdge)
        std::snprintf(text, sizeof text, "R %d", static_cast<int>((rearEdge - v) * scale));
    else if (v > frontEdge)
        std::snprintf(text, sizeof text, "F %d", static_cast<int>((v - frontEdge) * scale));
    else
        std::snprintf(text, sizeof text, "C");
    return text;
}

namespace {

const float* CompRatioTable() {
    static const float* table = [] {
        static float entries[kCompRatioSteps];
        double sum = 1.0;
        entries[0] = 1.0f;
        // Three slopes, steeper towards the top: entry 500 is about 1.999 and entry 750 about
        // 5.995. Summing in double keeps float rounding from piling up.
        for (int32 i = 1; i < kCompRatioSteps; ++i) {
            int32 previous = i - 1;
            if (previous < 500)
                sum += 2.0 / 1001.0;
            else if (previous < 750)
                sum += 16.0 / 1001.0;
            else
                sum += 56.0 / 1001.0;
            entries[i] = static_cast<float>(sum);
        }
        // The increments add up to 19000/1001, so the sum ends near 19.98; the last entry is set
        // to reach 20 exactly.
        entries[kCompRatioSteps - 1] = 20.0f;
        return entries;
    }();
    return table;
}

}  // namespace

float CompRatioTableEntry(int32 index) {
    if (index < 0 || index >= kCompRatioSteps) return 20.0f;
    return CompRatioTable()[index];
}

uint32 CompRatioStepOfValue(double value) {
    const float* table = CompRatioTable();
    // Relies on the table rising throughout. 2.0 gives step 501, as entry 500 is just below it; a
    // value read from the table gives back its own step.
    for (int32 i = 0; i < kCompRatioSteps; ++i) {
        if (!(static_cast<double>(table[i]) < value)) return static_cast<uint32>(i);
    }
    return kCompRatioSteps - 1;
}

double CompRatioValueOfStep(uint32 step) {
    if (step < static_cast<uint32>(kCompRatioSteps)) return CompRatioTable()[step];
    return 20.0;
}

const char* FormatEqType(XParam*, double value, void*) {
    return EqTypeText(value);
}
const char* FormatSampleRate(XParam*, double value, void*) {
    return SampleRateText(value);
}
const char* FormatListEntry(XParam*, double value, void*) {
    return ListEntryText(value);
}
const char* FormatCompRatio(XParam*, double value, void*) {
    return CompRatioText(value);
}
const char* FormatFrontRearPan(XParam*, double value, void*) {
    return FrontRearPanText(value);
}

void CompRatioStepMap(XParam*, double* value, uint32* step, int32 direction) {
    if (!value || !step) return;
    if (direction == 0)
        *value = CompRatioValueOfStep(*step);
    else
        *step = CompRatioStepOfValue(*value);
}

namespace {

const XParamCallbacks kEqTypeCallbacks{FormatEqType};
// The members are filled by position, so the nulls must hold the three places before the step map.
const XParamCallbacks kCompRatioCallbacks{FormatCompRatio, nullptr, nullptr, nullptr, CompRatioStepMap};
const XParamCallbacks kListEntryCallbacks{FormatListEntry};
const XParamCallbacks kSampleRateCallbacks{FormatSampleRate};
const XParamCallbacks kFrontRearPanCallbacks{FormatFrontRearPan};

// id, name, unit, min, max, default, steps, flags, callbacks.
const XParamDesc kFormatterRows[] = {
    {0, "EqBand1Type", kXUnitInteger, 0.0, 4.0, 0.0, 5, 0, &kEqTypeCallbacks},
    {1, "EqBand2Type", kXUnitInteger, 0.0, 4.0, 0.0, 5, 0, &kEqTypeCallbacks},
    {2, "EqBand3Type", kXUnitInteger, 0.0, 4.0, 0.0, 5, 0, &kEqTypeCallbacks},
    {3, "EqBand4Type", kXUnitInteger, 0.0, 4.0, 0.0, 5, 0, &kEqTypeCallbacks},
    {4, "Type", 0, 3.0, 4.0, 3.0, 2, 0, &kEqTypeCallbacks},
    {5, "DynKeyFilterType", 0, 0.0, 6.0, 0.0, 7, 0, &kEqTypeCallbacks},
    {6, "CompRatio", 0, 1.0, 20.0, 2.0, 128, 0, &kCompRatioCallbacks},
    {7, "DriverClass", 0, 0.0, 1.0, 0.0, 2, 0, &kListEntryCallbacks},
    {8, "SampleRate", kXUnitInteger, 0.0, 3.0, 0.0, 4, 0, &kSampleRateCallbacks},
    {9, "PanFB", kXUnitPan, 0.0, 1.0, 0.5, 0, 0, &kFrontRearPanCallbacks},
    {},
};

}  // namespace

// No count is returned, so new rows belong before the blank last one.
const XParamDesc* FormatterDescriptorRows() {
    return kFormatterRows;
}

DspPool::DspPool() : XHandler("DspPool") {}
DspPool::~DspPool() = default;

namespace {
// Built before main and destroyed at exit.
DspPool gDspPool;
}  // namespace

DspPool& TheDspPool() {
    return gDspPool;
}
