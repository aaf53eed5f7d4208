// Time values for audio work: a position held as samples, SMPTE time code (30 frames per
// second) or bars/beats/ticks, converted between the forms through the global sample rate.
#pragma once

#include "core/XTypes.h"

class XString;

// The global sample rate (samples per second). Nothing changes it.
float XSampleRate();

// The frame rate of SMPTE values (frames per second).
constexpr uint32 kXSMPTEFrameRate = 30;

// Formats of an XTime.
enum : int32 {
    kXTimeSamples = 0,
    kXTimeSMPTE = 1,
    kXTimeBBT = 2,
};

// A packed SMPTE time: the bytes hours, minutes, seconds, frames in memory order, so the
// hours are the lowest byte of the 32-bit number.
inline uint32 PackSMPTE(uint8 hours, uint8 minutes, uint8 seconds, uint8 frames) {
    return uint32(hours) | (uint32(minutes) << 8) | (uint32(seconds) << 16) | (uint32(frames) << 24);
}

class XTime {
public:
    explicit XTime(int32 format = kXTimeSamples);
    XTime(const char* text, int32 format);
    XTime(const XTime& other) = default;

    // Zero samples, samples format.
    void Clear();

    int32 Format() const { return format_; }
    double ToSamples() const;

    // Converts the other value into this value's format; the format stays.
    XTime& operator=(const XTime& other);

    void SetSMPTE(uint32 packed);
    void SetSMPTE(uint8 hours, uint8 minutes, uint8 seconds, uint8 frames) {
        SetSMPTE(PackSMPTE(hours, minutes, seconds, frames));
    }
    void SetSamples(double samples);

    XTime& operator+=(const XTime& other);
    XTime& operator-=(const XTime& other);
    bool operator==(const XTime& other) const;
    bool operator!=(const XTime& other) const { return !(*this == other); }

    // SMPTE values only: one frame on, carrying into seconds, minutes and hours (at most 23).
    void IncrementFrame(uint32 frameRate);

    // Reads text written in the given format (which must be this value's format).
    bool FromString(const char* text, int32 format);
    // The value written in the given format, in a result text of the calling thread's own,
    // valid until its next call.
    const char* ToString(int32 format) const;

    // The fields of the SMPTE payload (meaningful in the SMPTE format).
    uint8 Hours() const { return payload_[0]; }
    uint8 Minutes() const { return payload_[1]; }
    uint8 Seconds() const { return payload_[2]; }
    uint8 Frames() const { return payload_[3]; }
    uint32 PackedSMPTE() const { return PackSMPTE(payload_[0], payload_[1], payload_[2], payload_[3]); }
    // The fields of the bars/beats/ticks payload.
    uint16 Bars() const;
    uint16 Beats() const;
    uint16 Ticks() const;
    void SetBBT(uint16 bars, uint16 beats, uint16 ticks);

private:
    double SamplesPayload() const;
    void StoreSamples(double samples);
    void StoreSMPTE(uint32 packed);

    uint8 payload_[8];
    int32 format_;
};

// Eleven characters "hh:mm:ss:ff" ('.' accepted for ':') with every field in range.
bool IsValidSMPTEText(const char* text, int32 format);
// Rewrites the text into the two-digit SMPTE form; 0, or kXErrFailed with the text unchanged.
XResult NormalizeSMPTEText(XString& text, bool carry);
double SMPTEToSamples(uint32 packed);
double FramesToSamples(uint32 frames);
// Whether the parameter "transport\IsRunning" exists and is above 0.
bool IsTransportRunning();
