// Test support: zip archives written byte by byte, so that a test can make exactly the
// archive it needs, including ones no zip tool would write (wrong counts, CRCs or sizes,
// unknown methods, encryption flags, link entries, names with NUL bytes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

namespace ferrule_test {

struct RawEntry {
    std::string name;
    std::string data;     // the entry's contents
    uint16_t method = 8;  // 8 deflates data; any other method stores data as it is
    uint16_t flags = 0;
    std::optional<uint32_t> crc;        // declared CRC; the data's own by default
    std::optional<uint64_t> size;       // declared size; the data's own by default
    std::optional<size_t> cutStoredTo;  // keeps only this many bytes of the stored stream
    uint32_t externalAttributes = 0;    // with madeByUnix, the Unix mode in the high 16 bits
    bool madeByUnix = false;
};

struct RawZipOptions {
    std::optional<uint16_t> endRecordCount;  // entry counts written in the end record
};

inline void PutLE(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// The data as a raw deflate stream (no zlib header), as zip's method 8 stores it.
inline std::string RawDeflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline uint32_t Crc32(const std::string& data) {
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

// The archive's bytes: local headers with data, the central directory, the end record.
// A declared size of 0xFFFFFFFF or more goes into a zip64 extra field.
inline std::string BuildRawZip(const std::vector<RawEntry>& entries, const RawZipOptions& options = {}) {
    std::string out;
    std::string central;
    for (const RawEntry& e : entries) {
        std::string stored = e.method == 8 ? RawDeflate(e.data) : e.data;
        if (e.cutStoredTo && *e.cutStoredTo < stored.size()) stored.resize(*e.cutStoredTo);
        const uint32_t crc = e.crc.value_or(Crc32(e.data));
        const uint64_t size = e.size.value_or(e.data.size());
        const bool zip64 = size >= 0xFFFFFFFFull;
        std::string extra;
        if (zip64) {
            PutLE(extra, 0x0001, 2);
            PutLE(extra, 8, 2);
            PutLE(extra, size, 8);
        }
        const uint32_t offset = uint32_t(out.size());
        auto common = [&](std::string& h) {
            PutLE(h, zip64 ? 45 : 20, 2);  // version needed
            PutLE(h, e.flags, 2);
            PutLE(h, e.method, 2);
            PutLE(h, 0, 2);     // time
            PutLE(h, 0x21, 2);  // date: 1980-01-01
            PutLE(h, crc, 4);
            PutLE(h, stored.size(), 4);
            PutLE(h, zip64 ? 0xFFFFFFFFull : size, 4);
            PutLE(h, e.name.size(), 2);
            PutLE(h, extra.size(), 2);
        };
        PutLE(out, 0x04034b50, 4);
        common(out);
        out += e.name;
        out += extra;
        out += stored;

        PutLE(central, 0x02014b50, 4);
        PutLE(central, (e.madeByUnix ? 3 << 8 : 0) | 20, 2);  // version made by
        common(central);
        PutLE(central, 0, 2);  // comment length
        PutLE(central, 0, 2);  // disk number
        PutLE(central, 0, 2);  // internal attributes
        PutLE(central, e.externalAttributes, 4);
        PutLE(central, offset, 4);
        central += e.name;
        central += extra;
    }
    const uint32_t centralOffset = uint32_t(out.size());
    out += central;
    const uint16_t count = options.endRecordCount.value_or(uint16_t(entries.size()));
    PutLE(out, 0x06054b50, 4);
    PutLE(out, 0, 2);
    PutLE(out, 0, 2);
    PutLE(out, count, 2);
    PutLE(out, count, 2);
    PutLE(out, central.size(), 4);
    PutLE(out, centralOffset, 4);
    PutLE(out, 0, 2);
    return out;
}

}  // namespace ferrule_test
