// Time values: samples, SMPTE time code and bars/beats/ticks.
#include "core/XTime.h"

#include "core/XEdition.h"
#include "core/XParam.h"
#include "core/XString.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr float kSampleRate = 96000.0f;
constexpr double kSecondsPerDay = 86400.0;
constexpr const char* kZeroSMPTE = "00:00:00:00";

// The last sample of a day: 96000 * 86400 - 1 = 8294399999.
double MaxSamples() {
    return double(kSampleRate) * kSecondsPerDay - 1.0;
}

// Non-empty, and every character a digit except that the first may be '-'.
bool IsIntegerText(const std::string& text) {
    if (text.empty()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') continue;
        if (i == 0 && c == '-') continue;
        return false;
    }
    return true;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Samples to SMPTE fields, packed.
uint32 SamplesToSMPTE(double samples) {
    // The negated test sends NaN to 0 along with zero and negative times.
    if (!(samples > 0.0)) return 0;
    // Far beyond a day the fields are meaningless; keep the arithmetic defined.
    if (samples > 1e15) samples = 1e15;
    const int64 total = int64(samples * double(kXSMPTEFrameRate) / double(kSampleRate));
    const uint8 hours = uint8(total / 108000);
    // An hour has 108000 frames, a minute 1800 and a second 30. A total of 109835 leaves 1835
    // after one hour, then 35 after one minute, which is 01:01:01:05.
    const int64 rest = total - int64(total / 108000) * 108000;
    const int64 minutes = rest / 1800;
    const int64 seconds = (rest - minutes * 1800) / 30;
    int64 frames = rest - minutes * 1800 - seconds * 30;
    if (frames > 29) frames = 29;
    return PackSMPTE(hours, uint8(minutes), uint8(seconds), uint8(frames));
}

// Splits "a:b:c:d" (':' or '.') into up to four numbers; missing fields read 0.
void ReadFields(const char* text, long fields[4]) {
    std::string copy(text);
    for (char& c : copy)
        if (c == '.') c = ':';
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        fields[i] = 0;
        // After the last field start lies one past the end, so the fields left over stay 0: "1:2"
        // reads 1, 2, 0, 0. A fifth group is ignored.
        if (start > copy.size()) continue;
        size_t colon = copy.find(':', start);
        std::string part = copy.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        fields[i] = std::strtol(part.c_str(), nullptr, 10);
        start = colon == std::string::npos ? copy.size() + 1 : colon + 1;
    }
}

// A field past its top either restarts at 0 and carries one into the next field, or stops
// at its top.
void LimitField(long& field, long top, long& next, bool carry) {
    if (field <= top) return;
    if (carry) {
        ++next;
        // The excess is dropped, not carried: 35 frames become 0 frames and one more second.
        field = 0;
    } else {
        field = top;
    }
}

}  // namespace

float XSampleRate() {
    return kSampleRate;
}

double SMPTEToSamples(uint32 packed) {
    // The hours sit in the lowest byte, then minutes, seconds and frames upwards; StoreSMPTE lays
    // the payload out in the same order.
    uint32 hours = packed & 0xFF;
    if (hours > 23) hours = 23;
    const uint32 minutes = (packed >> 8) & 0xFF;
    const uint32 seconds = (packed >> 16) & 0xFF;
    const uint32 frames = (packed >> 24) & 0xFF;
    const double rate = std::trunc(double(kSampleRate));
    // A frame is 96000 / 30 = 3200 samples, so 00:00:01:15 is 45 frames or 144000 samples.
    return rate * double(hours * 108000 + minutes * 1800 + seconds * 30 + frames) / 30.0;
}

double FramesToSamples(uint32 frames) {
    return std::trunc(double(kSampleRate)) * double(frames) / 30.0;
}

// The format decides how the payload bytes are read: a double of samples, four SMPTE bytes, or
// three 16-bit numbers for bars, beats and ticks. A new bars-and-beats time is 0:0:0, not 1:1:0.
XTime::XTime(int32 format) : format_(format) {
    std::memset(payload_, 0, sizeof payload_);
}

XTime::XTime(const char* text, int32 format) : XTime(format) {
    // The answer is dropped, so a text that cannot be read leaves the time at zero.
    FromString(text, format);
}

void XTime::Clear() {
    std::memset(payload_, 0, sizeof payload_);
    // Clearing also turns the time into a samples time, whatever its format was.
    format_ = kXTimeSamples;
}

double XTime::SamplesPayload() const {
    double samples;
    // memcpy reads the double out of the raw bytes without breaking alignment or aliasing rules.
    std::memcpy(&samples, payload_, sizeof samples);
    return samples;
}

void XTime::StoreSamples(double samples) {
    std::memcpy(payload_, &samples, sizeof samples);
}

void XTime::StoreSMPTE(uint32 packed) {
    // Clears the bytes behind the four fields too, so none of an older value is left.
    std::memset(payload_, 0, sizeof payload_);
    payload_[0] = uint8(packed & 0xFF);
    payload_[1] = uint8((packed >> 8) & 0xFF);
    payload_[2] = uint8((packed >> 16) & 0xFF);
    payload_[3] = uint8((packed >> 24) & 0xFF);
}

uint16 XTime::Bars() const {
    uint16 v;
    std::memcpy(&v, payload_, 2);
    return v;
}

uint16 XTime::Beats() const {
    uint16 v;
    std::memcpy(&v, payload_ + 2, 2);
    return v;
}

uint16 XTime::Ticks() const {
    uint16 v;
    std::memcpy(&v, payload_ + 4, 2);
    return v;
}

void XTime::SetBBT(uint16 bars, uint16 beats, uint16 ticks) {
    std::memset(payload_, 0, sizeof payload_);
    std::memcpy(payload_, &bars, 2);
    std::memcpy(payload_ + 2, &beats, 2);
    std::memcpy(payload_ + 4, &ticks, 2);
}

double XTime::ToSamples() const {
    switch (format_) {
        case kXTimeSamples: return SamplesPayload();
        case kXTimeSMPTE: return SMPTEToSamples(PackedSMPTE());
        // Bars and beats have no length in samples here, so they count as 0 in sums and
        // comparisons.
        default: return 0.0;
    }
}

// The target keeps its own format and converts the value into it; ToString relies on this. Between
// equal formats the bytes are copied as they are.
XTime& XTime::operator=(const XTime& other) {
    if (this == &other) return *this;
    if (format_ == other.format_) {
        std::memcpy(payload_, other.payload_, sizeof payload_);
        return *this;
    }
    switch (format_) {
        case kXTimeSamples: StoreSamples(other.ToSamples()); break;
        case kXTimeSMPTE: StoreSMPTE(SamplesToSMPTE(other.ToSamples())); break;
        // Nothing here turns samples into bars, so a time of another format becomes the start
        // position, 1:1:0.
        case kXTimeBBT: SetBBT(1, 1, 0); break;
        default: break;
    }
    return *this;
}

void XTime::SetSMPTE(uint32 packed) {
    switch (format_) {
        case kXTimeSMPTE: StoreSMPTE(packed); break;
        case kXTimeSamples: StoreSamples(SMPTEToSamples(packed)); break;
        case kXTimeBBT: SetBBT(1, 1, 0); break;
        default: break;
    }
}

void XTime::SetSamples(double samples) {
    switch (format_) {
        // Stops at the last sample of the day. NaN fails the comparison and ends there as well;
        // negative samples are stored as given.
        case kXTimeSamples: StoreSamples(samples < MaxSamples() ? samples : MaxSamples()); break;
        case kXTimeSMPTE: StoreSMPTE(SamplesToSMPTE(samples)); break;
        case kXTimeBBT: SetBBT(1, 1, 0); break;
        default: break;
    }
}

XTime& XTime::operator+=(const XTime& other) {
    // The sum is made in samples and stored in this time's format, so an SMPTE time drops any part
    // of a frame, and a bars-and-beats time becomes 1:1:0.
    SetSamples(ToSamples() + other.ToSamples());
    return *this;
}

XTime& XTime::operator-=(const XTime& other) {
    double samples = ToSamples() - other.ToSamples();
    // A difference below zero stops at 0, where SetSamples alone would keep it negative in a
    // samples time.
    if (samples < 0.0) samples = 0.0;
    SetSamples(samples);
    return *this;
}

bool XTime::operator==(const XTime& other) const {
    // Compares lengths, not formats: an SMPTE time can equal a samples time, and any two
    // bars-and-beats times are equal.
    return ToSamples() == other.ToSamples();
}

void XTime::IncrementFrame(uint32 frameRate) {
    if (format_ != kXTimeSMPTE) return;
    uint32 hours = payload_[0], minutes = payload_[1], seconds = payload_[2], frames = payload_[3];
    ++frames;
    // The tests run from frames up to hours so that one carry can pass through them all: at rate
    // 30, 00:00:59:29 becomes 00:01:00:00. Hours stop at 23.
    if (frames >= frameRate) {
        frames = 0;
        ++seconds;
    }
    if (seconds >= 60) {
        seconds = 0;
        ++minutes;
    }
    if (minutes >= 60) {
        minutes = 0;
        ++hours;
    }
    if (hours > 23) hours = 23;
    StoreSMPTE(PackSMPTE(uint8(hours), uint8(minutes), uint8(seconds), uint8(frames)));
}

bool XTime::FromString(const char* text, int32 format) {
    // The text must be in the time's own format; nothing is converted here, and a refusal leaves
    // the time unchanged.
    if (!text || format != format_) return false;
    if (format == kXTimeSamples) {
        if (!IsIntegerText(text)) return false;
        StoreSamples(double(std::strtol(text, nullptr, 10)));
        return true;
    }
    if (format == kXTimeSMPTE) {
        XString normalized(text);
        if (!IsValidSMPTEText(text, format)) {
            // Repairs loose text without carrying, so "1:75" becomes 00:00:01:29. An empty text is
            // accepted as zero.
            if (NormalizeSMPTEText(normalized, false) != kXOk) return false;
        }
        long fields[4];
        ReadFields(normalized.CStr(), fields);
        StoreSMPTE(PackSMPTE(uint8(fields[0]), uint8(fields[1]), uint8(fields[2]), uint8(fields[3])));
        return true;
    }
    return false;
}

const char* XTime::ToString(int32 format) const {
    // One buffer per thread, shared by all XTime objects: the next ToString on the same thread
    // overwrites the text, so copy it before asking for another.
    static thread_local char result[96];
    switch (format) {
        case kXTimeSamples:
            // The installer's edition writes whole samples, and a bars-and-beats time as 0.
            if (CoreEdition().wholeSampleTimeText)
                std::snprintf(result, sizeof result, "%.0f", format_ == kXTimeBBT ? 0.0 : ToSamples());
            else
                std::snprintf(result, sizeof result, "%f", ToSamples());
            break;
        case kXTimeSMPTE: {
            XTime smpte(kXTimeSMPTE);
            // Assigning to a local time of the wanted format does the conversion and leaves this
            // one untouched.
            smpte = *this;
            std::snprintf(result, sizeof result, "%02d:%02d:%02d:%02d", smpte.Hours(), smpte.Minutes(), smpte.Seconds(),
                          smpte.Frames());
            break;
        }
        case kXTimeBBT: {
            XTime bbt(kXTimeBBT);
            bbt = *this;
            std::snprintf(result, sizeof result, "%u:%u:%u", unsigned(bbt.Bars()), unsigned(bbt.Beats()),
                          unsigned(bbt.Ticks()));
            break;
        }
        default: std::snprintf(result, sizeof result, "error"); break;
    }
    return result;
}

bool IsValidSMPTEText(const char* text, int32 format) {
    if (format != kXTimeSMPTE || !text || std::strlen(text) != 11) return false;
    // Eleven characters of digits and separators (':' or '.'), wherever the separators
    // stand; the fields are then read between them. A sign is refused: a negative field
    // would wrap around in its byte.
    bool digits = false;
    for (int i = 0; i < 11; ++i) {
        const char c = text[i];
        if (c == ':' || c == '.') continue;
        if (!IsDigit(c)) return false;
        digits = true;
    }
    // Eleven separators with no digit would otherwise read as zero.
    if (!digits) return false;
    long fields[4];
    ReadFields(text, fields);
    // The positions of the separators are free, so "000001:2:03" passes as 1, 2, 3, 0. The missing
    // last field reads 0.
    return fields[0] <= 23 && fields[1] < 60 && fields[2] < 60 && fields[3] < 30;
}

XResult NormalizeSMPTEText(XString& text, bool carry) {
    std::string copy(text.CStr());
    for (char& c : copy)
        if (c == '.' || c == ',' || c == ';') c = ':';
    // The end of the text counts, since the groups are filled from the frames backwards.
    if (copy.size() > 11) copy = copy.substr(copy.size() - 11);

    std::string result;
    if (copy.empty()) {
        result = kZeroSMPTE;
    } else {
        std::string group;
        auto complete = [&]() {
            result = result.empty() ? group : group + ":" + result;
            group.clear();
        };
        // Walks from the right and closes a group at two characters or at a separator, so
        // separators may be left out: "12315" becomes "1:23:15". The test with i-- lets the
        // unsigned index reach 0 and stop.
        for (size_t i = copy.size(); i-- > 0;) {
            const char c = copy[i];
            if (c == ':') {
                // A single digit before a separator gets a leading 0, as in "1:2:3", which gives
                // "1:02:03". A separator after a full group finds the group empty and is skipped.
                if (group.size() == 1) {
                    group.insert(group.begin(), '0');
                    complete();
                }
            } else {
                group.insert(group.begin(), c);
                if (group.size() == 2) complete();
            }
            if (i == 0 && !group.empty()) complete();
        }
        // Fills the left side from the zero time, which also supplies a missing tens digit:
        // "1:02:03" has 7 characters, takes "00:0" in front and becomes "00:01:02:03".
        if (result.size() < 11) result = std::string(kZeroSMPTE).substr(0, 11 - result.size()) + result;
    }
    // Keeps the last four groups when a run of digits made more.
    if (result.size() > 11) result = result.substr(result.size() - 11);

    std::string digits;
    for (char c : result)
        if (c != ':') digits += c;
    // Letters are refused here, before strtol could read them as 0.
    if (result.size() != 11 || !IsIntegerText(digits)) return kXErrFailed;

    long fields[4];
    ReadFields(result.c_str(), fields);
    long hours = fields[0], minutes = fields[1], seconds = fields[2], frames = fields[3];
    // Frames go first so that a carry can move on: 00:00:59:35 becomes 00:01:00:00 with carry and
    // 00:00:59:29 without.
    LimitField(frames, 29, seconds, carry);
    LimitField(seconds, 59, minutes, carry);
    LimitField(minutes, 59, hours, carry);
    if (hours > 23) hours = 23;

    char formatted[128];
    std::snprintf(formatted, sizeof formatted, "%02ld:%02ld:%02ld:%02ld", hours, minutes, seconds, frames);
    // IsIntegerText lets a leading '-' through; this check refuses it.
    if (!IsValidSMPTEText(formatted, kXTimeSMPTE)) return kXErrFailed;
    // The caller's text is written only here, so a failure leaves it as it was.
    text = formatted;
    return kXOk;
}

bool IsTransportRunning() {
    // Looked up on every call: a parameter kept across calls could be destroyed meanwhile.
    XParam* running = FindParam("transport\\IsRunning");
    // A parameter that is not found counts as not running.
    return running && running->Value() > 0.0;
}
