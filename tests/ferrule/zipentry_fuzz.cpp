// libFuzzer target: the unzip's entry-name check on arbitrary names. An accepted name must
// stay inside the target folder: no drive or stream colon, no leading separator, no ".."
// component, no NUL, and never longer than the name buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/PackageZip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string rel;
    if (!ZipEntryRelativePath(reinterpret_cast<const char*>(data), size, rel)) return 0;
    if (size > kZipMaxEntryName || rel.size() > size) std::abort();
    if (rel.find(':') != std::string::npos || rel.find('/') != std::string::npos ||
        rel.find('\0') != std::string::npos || (!rel.empty() && rel[0] == '\\'))
        std::abort();
    const std::string wrapped = "\\" + rel + "\\";
    if (wrapped.find("\\..\\") != std::string::npos) std::abort();
    return 0;
}
