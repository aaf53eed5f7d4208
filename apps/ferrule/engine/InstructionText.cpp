#include "engine/InstructionText.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/XLog.h"

namespace {

// Where the kept text ends when the bytes (more than the bound) are cut.
size_t CutAt(const std::string& bytes) {
    // The last line break in the bound, its LF kept with a CR before it.
    const size_t lastBreak = bytes.find_last_of("\r\n", kMaxInstructionBytes - 2);
    if (lastBreak != std::string::npos && lastBreak >= kMaxInstructionBytes / 2) {
        size_t end = lastBreak + 1;
        if (bytes[lastBreak] == '\r' && bytes[end] == '\n') ++end;
        return end;
    }
    // Else before the character the bound splits: at most three continuation bytes back.
    size_t end = kMaxInstructionBytes;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80; ++back) --end;
    if ((static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) end = kMaxInstructionBytes;
    return end;
}

}  // namespace

bool ReadInstructionText(int fd, const char* name, XString& text) {
    std::string bytes(kMaxInstructionBytes + 1, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += size_t(n);
    }
    if (got == 0) return false;
    // The text ends at a NUL byte, as a file's text always did for the dialog.
    const size_t length = ::strnlen(bytes.data(), got);
    bytes.resize(length);
    if (length > kMaxInstructionBytes) {
        bytes.resize(CutAt(bytes));
        const char* lineBreak = bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') bytes += lineBreak;
        bytes += kInstructionsCutLine;
        LogPrintf("SHOW_INSTRUCTIONS: %s is longer than %zu bytes; only its start is shown", name ? name : "",
                  kMaxInstructionBytes);
    }
    text.Assign(bytes.c_str());
    return true;
}
