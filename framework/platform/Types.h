// The fixed-size integer types and the result codes shared by the platform layer and
// everything built on it.
#pragma once

#include <cstddef>
#include <cstdint>

typedef std::int8_t int8;
typedef std::uint8_t uint8;
typedef std::int16_t int16;
typedef std::uint16_t uint16;
typedef std::int32_t int32;
typedef std::uint32_t uint32;
typedef std::int64_t int64;
typedef std::uint64_t uint64;

// Operations answer 32-bit result codes: 0 is success, the rest are failures. The type is
// a class only so that the compiler refuses a dropped result: a caller handles it, passes
// it up, or writes (void) with the reason beside it. It converts to and from uint32 freely.
class [[nodiscard]] XResult {
public:
    constexpr XResult() = default;
    constexpr XResult(uint32 code) : code_(code) {}
    constexpr operator uint32() const { return code_; }
    // The bare code, for printf-style formats and hex dumps.
    constexpr uint32 Code() const { return code_; }

private:
    uint32 code_ = 0;
};

constexpr XResult kXOk = 0;
constexpr XResult kXErrFailed = 0x80000001;  // not found, not open, out of range, already present, a system call failed
constexpr XResult kXErrMissing = 0x80000002;       // a required argument or object is missing, or the user cancelled
constexpr XResult kXErrDriver = 0x80000003;        // a driver installation failed
constexpr XResult kXErrNoFile = 0x80000005;        // the file does not exist and creating it was not asked
constexpr XResult kXErrReadPastEnd = 0x80000007;   // a read went past the end of a bounded stream
constexpr XResult kXErrWritePastEnd = 0x80000008;  // a write went past the end
constexpr XResult kXErrBadSeek = 0x80000009;       // a bad seek or an operation on a closed file
constexpr XResult kXErrBadFile = 0x8000000B;       // an empty or malformed file
constexpr XResult kXErrCorrupt = 0x8000000C;       // a damaged store (not the same as a missing value)

inline bool XFailed(XResult r) {
    return r != kXOk;
}
