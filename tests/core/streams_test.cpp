// Memory streams, the typed data stream and buffer I/O: bounds, little-endian round trips
// and short reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/XBuffer.h"
#include "core/XBufferIO.h"
#include "core/XMemoryStream.h"
#include "core/XString.h"

// Pins down how memory-backed streams move, cut transfers at the end and encode typed values. The
// typed calls run over XMemoryStream on plain arrays and over XBufferIO, where one object fills a
// buffer and a second one, with its own position, reads it back from the start. Position and error
// code belong to the stream object, so the order of calls inside a test matters. In XBufferIO the
// first error outlasts later ones, which is why a fresh object is made where a new error is to be
// seen.
TEST(MemoryStream, SeeksInsideTheBlockOnly) {
    uint8 memory[10] = {};
    struct Case {
        int64 offset;
        int32 origin;
        int64 expected;
    };
    // Origin 0 counts from the start, 1 from the current position and 2 backwards from the end, so
    // {1, 2} gives 10 - 1 = 9. The end itself, 10, is refused, hence {0, 2} gives -1. The INT64
    // rows would overflow in a plain 4 + offset or 10 - offset.
    const Case cases[] = {
        {0, 0, 0},  {9, 0, 9},   {10, 0, -1}, {-1, 0, -1},        {1, 2, 9},          {0, 2, -1},
        {10, 2, 0}, {11, 2, -1}, {3, 7, -1},  {INT64_MIN, 2, -1}, {INT64_MAX, 1, -1}, {INT64_MIN, 1, -1},
    };
    for (const Case& c : cases) {
        // A new stream for each case keeps an earlier error out of this check; starting at 4 gives
        // origin 1 a base other than zero.
        XMemoryStream s(memory, sizeof(memory));
        s.Seek(4, 0);
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.expected) << c.offset << "," << c.origin;
        EXPECT_EQ(s.Error(), c.expected < 0 ? kXErrBadSeek : kXOk);
    }
    XMemoryStream s(memory, sizeof(memory));
    s.Seek(4, 0);
    EXPECT_EQ(s.Seek(2, 1), 6);
    EXPECT_EQ(s.Seek(-7, 1), -1);
    EXPECT_EQ(s.Position(), 6u);  // a refused seek leaves the position
}

TEST(MemoryStream, ReadsAndWritesAreCutAtTheEnd) {
    uint8 memory[6] = {1, 2, 3, 4, 5, 6};
    XMemoryStream s(memory, sizeof(memory));
    EXPECT_TRUE(s.IsValid());
    uint8 out[8] = {};
    EXPECT_EQ(s.Read(out, 4), 4u);
    EXPECT_EQ(s.Error(), kXOk);
    // Two of the six bytes are left, so the read delivers those two and reports the error as well.
    EXPECT_EQ(s.Read(out, 4), 2u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(s.Error(), kXErrReadPastEnd);

    XMemoryStream w(memory, sizeof(memory));
    const uint8 in[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(w.Write(in, 8), 6u);
    EXPECT_EQ(w.Error(), kXErrWritePastEnd);
    EXPECT_EQ(w.Write(in, 1), 0u);
    EXPECT_EQ(memory[5], 9);

    XMemoryStream none(static_cast<void*>(nullptr), 0);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.Read(out, 1), 0u);
    // With nothing to read the value keeps all its bits set, so 0xFF alone can't be told from a
    // real byte; the error code can.
    EXPECT_EQ(none.ReadUInt8(), 0xFF);
}

TEST(DataStream, TypedValuesRoundTripLittleEndian) {
    XBuffer buffer;
    XBufferIO w(&buffer, true);
    w.WriteUInt8(0xAB);
    w.WriteInt32(-2);
    w.WriteInt32(0x01020304);
    w.WriteFloat(1.5f);
    w.WriteString("hello");
    w.WriteString("");
    w.WriteString(nullptr);
    // -2 is FE FF FF FF and 1.5f is 0x3FC00000, low byte first. A string is a 16-bit length and
    // its characters without a terminator; the empty and the null string both become 00 00.
    const uint8 expected[] = {0xAB, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0,
                              0x3F, 0x05, 0x00, 'h',  'e',  'l',  'l',  'o',  0x00, 0x00, 0x00, 0x00};
    // Fatal on failure, because memcmp would read past a shorter buffer.
    ASSERT_EQ(buffer.Size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(buffer.Data(), expected, sizeof(expected)), 0);

    XBufferIO r(&buffer, false);
    EXPECT_EQ(r.ReadUInt8(), 0xAB);
    EXPECT_EQ(r.ReadInt32(), -2);
    EXPECT_EQ(r.ReadInt32(), 0x01020304);
    EXPECT_EQ(r.ReadFloat(), 1.5f);
    XString text;
    r.ReadString(text);
    EXPECT_STREQ(text.CStr(), "hello");
    r.ReadString(text);
    EXPECT_STREQ(text.CStr(), "");
    EXPECT_EQ(r.Error(), kXOk);
}

TEST(DataStream, ShortReadsAnswerDefaults) {
    const uint8 two[2] = {0x34, 0x12};
    XMemoryStream s(two, 2);
    // The two bytes present fill the low half, 0x1234, and the unread upper half stays FFFF.
    EXPECT_EQ(static_cast<uint32>(s.ReadInt32()), 0xFFFF1234u);
    EXPECT_EQ(s.Error(), kXErrReadPastEnd);
    EXPECT_EQ(s.ReadUInt8(), 0xFF);
    const float f = s.ReadFloat();
    uint32 bits;
    // The bits are compared because a NaN is unequal even to itself.
    std::memcpy(&bits, &f, 4);
    EXPECT_EQ(bits, 0xFFFFFFFFu);
    EXPECT_TRUE(std::isnan(f));

    // A string whose length promises more than is there: the text is what could be read.
    const uint8 partial[] = {0x0A, 0x00, 'a', 'b', 'c'};
    XMemoryStream p(partial, sizeof(partial));
    XString text("previous");
    p.ReadString(text);
    // The length field says 10 but three bytes follow; the earlier text is replaced, not extended.
    EXPECT_EQ(text.Length(), 3u);
    EXPECT_STREQ(text.CStr(), "abc");
    EXPECT_EQ(p.Error(), kXErrReadPastEnd);

    // Nothing to read: length 0xFFFF and nothing read gives an empty text.
    XMemoryStream empty(partial, 0);
    empty.ReadString(text);
    EXPECT_STREQ(text.CStr(), "");

    // Embedded NUL bytes are kept.
    const uint8 nul[] = {0x03, 0x00, 'a', 0x00, 'b'};
    XMemoryStream n(nul, sizeof(nul));
    n.ReadString(text);
    EXPECT_EQ(text.Length(), 3u);
    EXPECT_EQ(text.CharAt(2), 'b');
}

TEST(DataStream, LongStringsKeepTheLow16BitsOfTheirLength) {
    const std::string big(70000, 'x');
    XBuffer buffer;
    XBufferIO w(&buffer, true);
    w.WriteString(big.c_str());
    // 70000 - 65536 = 4464: the characters written are cut to the same count as the length, so a
    // reader stays in step with what follows.
    ASSERT_EQ(buffer.Size(), 2u + 4464u);
    EXPECT_EQ(buffer.Data()[0], 4464 & 0xFF);
    EXPECT_EQ(buffer.Data()[1], 4464 >> 8);
}

TEST(BufferIO, GrowingAndFixedBuffers) {
    XBuffer buffer;
    XBufferIO fixed(&buffer, false);
    EXPECT_EQ(fixed.Write("abc", 3), 0u);
    EXPECT_EQ(buffer.Size(), 0u);
    // In an empty fixed buffer even position 0 lies outside, so seeking to the end fails.
    EXPECT_EQ(fixed.Seek(0, 2), -1);
    EXPECT_EQ(fixed.Error(), kXErrBadSeek);

    XBufferIO grow(&buffer, true);
    EXPECT_EQ(grow.Write("abcd", 4), 4u);
    EXPECT_EQ(grow.Position(), 4u);
    EXPECT_EQ(grow.Seek(0, 2), 4);  // to the size: one byte longer
    EXPECT_EQ(buffer.Size(), 5u);
    EXPECT_EQ(buffer.Data()[4], 0);
    // The size is 5 after the previous seek, so one back from the end is 4.
    EXPECT_EQ(grow.Seek(1, 2), 4);
    EXPECT_EQ(grow.Seek(9, 0), 9);  // beyond the size: the buffer grows with zero bytes
    EXPECT_EQ(buffer.Size(), 10u);
    EXPECT_EQ(buffer.Data()[8], 0);
    // A growing buffer still refuses negative targets and sums beyond int64.
    EXPECT_EQ(grow.Seek(-1, 0), -1);
    EXPECT_EQ(grow.Seek(INT64_MAX, 1), -1);
    EXPECT_EQ(grow.Seek(INT64_MIN, 2), -1);
    EXPECT_EQ(grow.Error(), kXErrBadSeek);

    XBufferIO fixed2(&buffer, false);
    EXPECT_EQ(fixed2.Seek(1, 2), 9);
    EXPECT_EQ(fixed2.Seek(10, 0), -1);
    char out[4] = {};
    fixed2.Seek(0, 0);
    EXPECT_EQ(fixed2.Read(out, 4), 4u);
    EXPECT_EQ(std::string(out, 4), "abcd");
    fixed2.Seek(8, 0);
    EXPECT_EQ(fixed2.Read(out, 4), 2u);
    EXPECT_EQ(fixed2.Error(), kXErrBadSeek);  // the first error stays
    EXPECT_TRUE(fixed2.IsValid());

    XBufferIO none(nullptr, true);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.Write("x", 1), 0u);
    EXPECT_EQ(none.Read(out, 1), 0u);
}
