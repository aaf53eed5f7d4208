// Byte buffers, pointer arrays, 16-byte records and bit arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/XBitArray.h"
#include "core/XBuffer.h"
#include "core/XPointerBuffer.h"

namespace {

// Turns a plain number into a pointer value. The result points at nothing, so tests may store and
// compare it but must not dereference it.
void* P(uintptr_t v) {
    return reinterpret_cast<void*>(v);
}

// Walks the list through NextPointer, which moves the cursor on by itself. The loop is bounded by
// PointerCount and not by a null result, because null entries are legal: a gap left by an insert
// past the end reads as 0 and must show up in the list.
std::vector<uintptr_t> Pointers(const XBuffer& b) {
    std::vector<uintptr_t> out;
    int32 cursor = 0;
    for (int32 i = 0; i < b.PointerCount(); ++i) out.push_back(reinterpret_cast<uintptr_t>(b.NextPointer(cursor)));
    return out;
}

// Reads each bit through Test, so a whole array can be compared with a plain list of 0 and 1.
std::vector<int> Bits(const XBitArray& a) {
    std::vector<int> out;
    for (int32 i = 0; i < a.BitCount(); ++i) out.push_back(a.Test(i) ? 1 : 0);
    return out;
}

// Appends the bits in order, since index -1 means the end. A failed insert is reported but does
// not stop the calling test.
void MakeBits(XBitArray& a, std::initializer_list<int> bits) {
    for (int b : bits) EXPECT_EQ(kXOk, a.InsertBit(-1, b != 0));
}

// Each test starts without injected failures and leaves none behind.
class BufferTest : public ::testing::Test {
protected:
    // The failure count is static and shared by all buffers. Resetting it here also covers a test
    // that an ASSERT ends early, which would otherwise leave an armed failure for the next test.
    void TearDown() override { XBuffer::FailStorageRequestsForTesting(0); }
};

}  // namespace

// Inexact requests on a new buffer follow three rules in this table. Up to 223 bytes, one more
// than the request is rounded up to a multiple of 32 and pooled: 31 gives 32, but 32 gives 64.
// From 224 to 1023 the request is doubled and rounded to whole 4-byte words on the heap: 1023
// gives 2046, then 2048. From 1024 on, 480 bytes are added: 5000 gives 5480.
TEST_F(BufferTest, InexactGrowthRoundsAndPicksPoolsOrHeap) {
    struct Case {
        int32 request;
        uint32 bytes;
        XBuffer::State state;
    };
    const Case cases[] = {
        {0, 0, XBuffer::kNoStorage},  {1, 32, XBuffer::kPooled},    {31, 32, XBuffer::kPooled},
        {32, 64, XBuffer::kPooled},   {63, 64, XBuffer::kPooled},   {95, 96, XBuffer::kPooled},
        {127, 128, XBuffer::kPooled}, {128, 160, XBuffer::kPooled}, {191, 192, XBuffer::kPooled},
        {223, 224, XBuffer::kPooled}, {224, 448, XBuffer::kHeap},   {300, 600, XBuffer::kHeap},
        {1023, 2048, XBuffer::kHeap}, {1024, 1504, XBuffer::kHeap}, {5000, 5480, XBuffer::kHeap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Every row needs a new buffer because inexact requests never shrink: after the 1023 row a
        // shared buffer would hold 2048 bytes and the 1024 row could not show 1504.
        XBuffer b;
        EXPECT_EQ(b.SetCapacity(c.request, false), kXOk);
        EXPECT_EQ(b.CapacityBytes(), c.bytes);
        EXPECT_EQ(b.StorageState(), c.state);
        EXPECT_EQ(b.Size(), 0u);
    }
}

TEST_F(BufferTest, ExactCapacityAndRefusedSizes) {
    XBuffer b;
    EXPECT_EQ(b.SetCapacity(10, true), kXOk);
    // Capacity is counted in 4-byte words, so an exact request for 10 bytes is rounded up to 3
    // words, or 12 bytes.
    EXPECT_EQ(b.CapacityWords(), 3u);
    EXPECT_EQ(b.StorageState(), XBuffer::kHeap);  // 12 bytes is no pool size
    // An exact request can still land in a pool when its size matches one, as 64 does.
    EXPECT_EQ(b.SetCapacity(64, true), kXOk);
    EXPECT_EQ(b.CapacityBytes(), 64u);
    EXPECT_EQ(b.StorageState(), XBuffer::kPooled);
    EXPECT_EQ(b.SetCapacity(8, false), kXOk);  // inexact never shrinks
    EXPECT_EQ(b.CapacityBytes(), 64u);

    ASSERT_EQ(b.Append("abcdef", 6), kXOk);
    // A negative size and sizes close to the int32 limit are refused in both modes. 2147483647 is
    // the largest int32, so rounding it up in that type would overflow. The checks after the loop
    // show that a refusal leaves storage, size and bytes as they were.
    for (int32 bad : {-1, 2000000000, 2147483647}) {
        EXPECT_EQ(b.SetCapacity(bad, false), kXErrFailed);
        EXPECT_EQ(b.SetCapacity(bad, true), kXErrFailed);
    }
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.CapacityBytes(), 64u);
    EXPECT_EQ(std::memcmp(b.Data(), "abcdef", 6), 0);
    // 3000000000 fits in uint32 but lies above the int32 limit of 2147483647. The size must stay 6
    // after the refusal.
    EXPECT_EQ(b.SetSize(3000000000u), kXErrFailed);
    EXPECT_EQ(b.Size(), 6u);

    // An exact shrink below the bytes in use cuts them.
    EXPECT_EQ(b.SetCapacity(4, true), kXOk);
    EXPECT_EQ(b.Size(), 4u);
    EXPECT_EQ(std::memcmp(b.Data(), "abcd", 4), 0);
}

TEST_F(BufferTest, AppendGrowsAcrossPoolAndHeapKeepingBytes) {
    XBuffer b;
    std::vector<uint8> expected;
    for (int i = 0; i < 3000; ++i) {
        // Keeps the low 8 bits of i * 7, so i = 37 gives 259, stored as 3. The pattern repeats
        // only after 256 bytes, which makes a byte lost or shifted while growing show up in the
        // comparison.
        uint8 v = uint8(i * 7);
        ASSERT_EQ(b.Append(&v, 1), kXOk);
        expected.push_back(v);
    }
    ASSERT_EQ(b.Size(), expected.size());
    EXPECT_EQ(std::memcmp(b.Data(), expected.data(), expected.size()), 0);
    EXPECT_GE(b.CapacityBytes(), b.Size());
    // Appending the buffer's own bytes is safe even when it must grow.
    uint32 before = b.Size();
    ASSERT_EQ(b.Append(b.Data(), before), kXOk);
    EXPECT_EQ(b.Size(), 2 * before);
    // Data() is read again because the append may have moved the bytes to other storage. The first
    // copy ends at `before`, so the second one starts there.
    EXPECT_EQ(std::memcmp(b.Data() + before, expected.data(), before), 0);
    // A null source is refused when there are bytes to copy. A length of zero succeeds and adds
    // nothing.
    EXPECT_EQ(b.Append(nullptr, 3), kXErrFailed);
    EXPECT_EQ(b.Append("x", 0), kXOk);
}

// A buffer filled one item at a time grows geometrically past 1 KB: 100,000 pointers,
// appended bytes and records take a few dozen new storages, not one every 480 bytes, and
// every byte past the items stays zero.
TEST_F(BufferTest, AppendsAndInsertsGrowGeometrically) {
    struct Fill {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers. An ASSERT
        // inside one leaves only that lambda, not the test; the size check after the loop catches
        // items that were not added.
        void (*add)(XBuffer& b, int i);
        uint32 bytesEach;
    } fills[] = {
        {"pointers", [](XBuffer& b, int i) { ASSERT_EQ(b.InsertPointer(-1, P(uintptr_t(i + 1))), kXOk); }, 8},
        {"bytes", [](XBuffer& b, int i) { ASSERT_EQ(b.Append(&i, 4), kXOk); }, 4},
        {"records",
         [](XBuffer& b, int i) {
             // The braces zero all 16 bytes, so only the first four carry the item number.
             XRecord16 r{};
             std::memcpy(r.bytes, &i, 4);
             // Index i equals the number of records held so far, so each call extends the buffer
             // by one record.
             ASSERT_EQ(b.SetRecord16(i, r), kXOk);
         },
         16},
    };
    for (const Fill& f : fills) {
        XBuffer b;
        uint32 capacity = 0;
        int changes = 0;
        for (int i = 0; i < 100000; ++i) {
            f.add(b, i);
            // Each change of capacity counts as one new storage. Steps of 480 bytes would need
            // more than 800 of them for the 400,000 bytes of the "bytes" fill, far over the limit
            // of 40.
            if (b.CapacityBytes() != capacity) {
                capacity = b.CapacityBytes();
                ++changes;
            }
        }
        EXPECT_LT(changes, 40) << f.what;
        ASSERT_EQ(b.Size(), 100000u * f.bytesEach) << f.what;
        // Reads past Size() on purpose, but stays inside the capacity.
        for (uint32 i = b.Size(); i < b.CapacityBytes(); ++i) ASSERT_EQ(b.Data()[i], 0) << f.what << " byte " << i;
    }
    // Growing heap storage clears what removed items left behind past the size.
    XBuffer b;
    // The value has nonzero bytes, so anything left behind after the removal would be visible.
    // 2000 pointers of 8 bytes make 16,000 bytes, well into heap sizes.
    for (int i = 0; i < 2000; ++i) EXPECT_EQ(kXOk, b.InsertPointer(-1, P(0xFFFFFFFF)));
    ASSERT_EQ(b.StorageState(), XBuffer::kHeap);
    EXPECT_EQ(kXOk, b.RemovePointers(10, 1990));
    // Asking for more than the current capacity forces a growth. The 10 pointers that remain take
    // 80 bytes, and everything after them must read zero.
    ASSERT_EQ(b.SetCapacity(int32(b.CapacityBytes()) + 10000, false), kXOk);
    EXPECT_EQ(b.Size(), 80u);
    EXPECT_EQ(Pointers(b), std::vector<uintptr_t>(10, 0xFFFFFFFF));
    for (uint32 i = b.Size(); i < b.CapacityBytes(); ++i) ASSERT_EQ(b.Data()[i], 0) << "byte " << i;
}

TEST_F(BufferTest, FailedGrowthKeepsTheBufferIntact) {
    XBuffer b;
    ASSERT_EQ(b.Append("hello", 5), kXOk);
    uint32 capacity = b.CapacityBytes();
    std::vector<uint8> big(100, 'z');

    // Makes the next storage request fail. The append needs 5 + 100 = 105 bytes, so it has to ask
    // for storage and must give up without touching the old bytes, size or capacity.
    XBuffer::FailStorageRequestsForTesting(1);
    EXPECT_EQ(b.Append(big.data(), uint32(big.size())), kXErrFailed);
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.Size(), 5u);
    EXPECT_EQ(b.CapacityBytes(), capacity);
    EXPECT_EQ(std::memcmp(b.Data(), "hello", 5), 0);

    XBuffer::FailStorageRequestsForTesting(1);
    EXPECT_EQ(b.SetCapacity(4000, true), kXErrFailed);
    EXPECT_TRUE(b.IsValid());

    XPointerBuffer list;
    ASSERT_EQ(list.InsertPointer(-1, P(1)), kXOk);
    XBuffer::FailStorageRequestsForTesting(1);
    // Index 100 would need room for 101 pointers, including a gap of null entries. The failure
    // must come before any of the gap is written, so the list still holds just its first entry.
    EXPECT_EQ(list.InsertPointer(100, P(2)), kXErrFailed);
    EXPECT_EQ(Pointers(list), (std::vector<uintptr_t>{1}));
    EXPECT_EQ(list.InsertPointer(-1, P(3)), kXOk);  // fits the storage it kept
    EXPECT_EQ(Pointers(list), (std::vector<uintptr_t>{1, 3}));

    // Once storage is available again the same growth succeeds.
    EXPECT_EQ(b.Append(big.data(), uint32(big.size())), kXOk);
    EXPECT_EQ(std::memcmp(b.Data(), "hello", 5), 0);
}

TEST_F(BufferTest, CallerMemoryIsUsedThenLeftAlone) {
    uint8 memory[10];
    std::memset(memory, 0xEE, sizeof memory);
    {
        // The array is declared outside this block, so it outlives the buffer and can be examined
        // once the buffer is destroyed.
        XBuffer b(sizeof memory, memory);
        EXPECT_EQ(b.StorageState(), XBuffer::kCallerMemory);
        EXPECT_EQ(b.CapacityWords(), 3u);
        ASSERT_EQ(b.Append("abc", 3), kXOk);
        EXPECT_EQ(b.Data(), memory);
        ASSERT_EQ(b.Append("0123456789", 10), kXOk);  // outgrows the caller's memory
        EXPECT_NE(b.Data(), memory);
        EXPECT_EQ(std::memcmp(b.Data(), "abc0123456789", 13), 0);
    }
    // Growing copied the bytes into storage of the buffer's own. Neither that nor the destructor
    // may change or release the caller's array, so the first three bytes are still there.
    EXPECT_EQ(std::memcmp(memory, "abc", 3), 0);
    // A size of zero or a null address gives a buffer without storage instead of one on caller
    // memory.
    XBuffer none(0, memory);
    EXPECT_EQ(none.StorageState(), XBuffer::kNoStorage);
    XBuffer nullMemory(16, nullptr);
    EXPECT_EQ(nullMemory.StorageState(), XBuffer::kNoStorage);
}

TEST_F(BufferTest, CopyFromAndClear) {
    XBuffer a, b;
    ASSERT_EQ(a.Append("0123456789", 10), kXOk);
    EXPECT_EQ(b.CopyFrom(a), kXOk);
    EXPECT_EQ(b.Size(), 10u);
    EXPECT_EQ(std::memcmp(b.Data(), "0123456789", 10), 0);
    XBuffer empty;
    // Copying an empty source empties the target; its earlier 10 bytes must not survive.
    EXPECT_EQ(b.CopyFrom(empty), kXOk);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_GT(b.CapacityBytes(), 0u);  // Clear keeps the capacity
}

TEST_F(BufferTest, PointerArrayEdges) {
    XPointerBuffer b;
    // Inserting past the end fills the gap with null: index 5 in an empty list gives five nulls
    // and then the 9, six entries in all.
    EXPECT_EQ(b.InsertPointer(5, P(9)), kXOk);
    EXPECT_EQ(Pointers(b), (std::vector<uintptr_t>{0, 0, 0, 0, 0, 9}));

    XPointerBuffer c;
    for (uintptr_t v = 1; v <= 5; ++v) EXPECT_EQ(kXOk, c.InsertPointer(-1, P(v)));
    EXPECT_EQ(c.InsertPointer(0, P(7)), kXOk);
    // The index refers to the list after the insert before it, {7, 1, 2, 3, 4, 5}, so 8 goes in
    // front of 3.
    EXPECT_EQ(c.InsertPointer(3, P(8)), kXOk);
    EXPECT_EQ(Pointers(c), (std::vector<uintptr_t>{7, 1, 2, 8, 3, 4, 5}));
    // -1 is the one negative index with a meaning, the end of the list. Others are refused.
    EXPECT_EQ(c.InsertPointer(-2, P(1)), kXErrFailed);
    EXPECT_EQ(c.RemovePointers(3, 10), kXOk);  // clamped to the end
    EXPECT_EQ(Pointers(c), (std::vector<uintptr_t>{7, 1, 2}));
    EXPECT_EQ(c.RemovePointers(0, 1), kXOk);
    EXPECT_EQ(Pointers(c), (std::vector<uintptr_t>{1, 2}));
    // The count is clamped, but the start is not: a count of zero, a negative start, a start equal
    // to the count of 2 and one beyond it are all refused.
    for (auto [index, n] : {std::pair{0, 0}, {-1, 1}, {2, 1}, {5, 1}})
        EXPECT_EQ(c.RemovePointers(index, n), kXErrFailed);

    EXPECT_EQ(c.SetPointer(1, P(5)), kXOk);
    EXPECT_EQ(c.SetPointer(3, P(6)), kXOk);  // beyond the end inserts
    EXPECT_EQ(c.SetPointer(-1, P(6)), kXErrFailed);
    EXPECT_EQ(Pointers(c), (std::vector<uintptr_t>{1, 5, 0, 6}));

    // With true, a pointer already in the list is refused; with false, the duplicate is added.
    // Together with the null below, the count goes from 4 to 6.
    EXPECT_EQ(c.AddPointerUnique(P(5), true), kXErrFailed);
    EXPECT_EQ(c.AddPointerUnique(P(5), false), kXOk);
    EXPECT_EQ(c.AddPointerUnique(nullptr, true), kXOk);  // null is never refused
    EXPECT_EQ(c.PointerCount(), 6);

    // At the end the cursor is left where it is, so calling again keeps returning null. Null can
    // also be a stored entry, so it does not prove the end was reached.
    int32 cursor = 6;
    EXPECT_EQ(c.NextPointer(cursor), nullptr);
    EXPECT_EQ(cursor, 6);
    EXPECT_EQ(c.PointerAt(-1), nullptr);
    EXPECT_EQ(c.PointerAt(6), nullptr);

    XPointerBuffer empty;
    EXPECT_EQ(empty.RemovePointers(0, 1), kXErrFailed);
    // 1,000,000,001 pointers of 8 bytes need about 8 billion bytes, more than a uint32 can count.
    // The request must be refused and not wrap to a small size.
    EXPECT_EQ(empty.InsertPointer(1000000000, P(1)), kXErrFailed);  // too large to hold
}

TEST_F(BufferTest, ManyPointersStayInOrder) {
    XPointerBuffer b;
    // Inserting at 0 moves all earlier entries up each time, so the order is reversed: entry 0 is
    // 1000 and entry 999 is 1. Adding 1 to v keeps every stored pointer non-null.
    for (uintptr_t v = 0; v < 1000; ++v) ASSERT_EQ(b.InsertPointer(0, P(v + 1)), kXOk);
    ASSERT_EQ(b.PointerCount(), 1000);
    for (int32 i = 0; i < 1000; ++i) ASSERT_EQ(reinterpret_cast<uintptr_t>(b.PointerAt(i)), uintptr_t(1000 - i));
}

TEST_F(BufferTest, Records16) {
    XBuffer b;
    XRecord16 r;
    for (int i = 0; i < 16; ++i) r.bytes[i] = uint8(i + 1);
    EXPECT_EQ(b.GetRecord16(0, r), kXErrFailed);
    // Writing record 2 into an empty buffer extends it to three records, 3 * 16 = 48 bytes.
    // Records 0 and 1 are zero filled, and index 3 is already out of range.
    EXPECT_EQ(b.SetRecord16(2, r), kXOk);
    EXPECT_EQ(b.Size(), 48u);
    XRecord16 out;
    EXPECT_EQ(b.GetRecord16(0, out), kXOk);
    for (uint8 v : out.bytes) EXPECT_EQ(v, 0);
    EXPECT_EQ(b.GetRecord16(2, out), kXOk);
    EXPECT_EQ(std::memcmp(out.bytes, r.bytes, 16), 0);
    EXPECT_EQ(b.GetRecord16(3, out), kXErrFailed);
    EXPECT_EQ(b.GetRecord16(-1, out), kXErrFailed);
    EXPECT_EQ(b.SetRecord16(-1, r), kXErrFailed);
}

TEST(BitArrayTest, InsertSetAndTest) {
    XBitArray a;
    MakeBits(a, {1, 0, 1});
    EXPECT_EQ(a.InsertBit(2, true), kXOk);
    EXPECT_EQ(Bits(a), (std::vector<int>{1, 0, 1, 1}));

    XBitArray b;
    MakeBits(b, {1, 0, 1});
    EXPECT_EQ(b.InsertBit(1, true), kXOk);
    EXPECT_EQ(Bits(b), (std::vector<int>{1, 1, 0, 1}));

    XBitArray c;
    // Setting a bit past the end extends the array with zeros: bit 9 gives 10 bits, held in 2
    // bytes.
    EXPECT_EQ(c.SetBit(9, true), kXOk);
    EXPECT_EQ(c.BitCount(), 10);
    EXPECT_EQ(Bits(c), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(c.Size(), 2u);
    // Test has no error result, so an index outside the array reads as false.
    EXPECT_FALSE(c.Test(10));
    EXPECT_FALSE(c.Test(-1));
    EXPECT_EQ(c.SetBit(-1, true), kXErrFailed);
    EXPECT_EQ(c.InsertBit(-2, true), kXErrFailed);
    EXPECT_EQ(c.SetBit(9, false), kXOk);
    EXPECT_FALSE(c.Test(9));
}

// Makes the same random inserts in a std::vector and compares at the end, so bits carried from one
// byte to the next are checked at many positions.
TEST(BitArrayTest, InsertShiftsAcrossByteBoundaries) {
    std::vector<int> model;
    XBitArray a;
    uint32 seed = 12345;
    for (int i = 0; i < 300; ++i) {
        // Unsigned arithmetic wraps, so the sequence is the same on every run and a failure can be
        // repeated.
        seed = seed * 1103515245u + 12345u;
        // The position may equal the size, which makes an insert at the end part of the mix.
        int pos = model.empty() ? 0 : int(seed % (model.size() + 1));
        // Takes a higher bit because the lowest bit of such a generator merely alternates.
        int value = (seed >> 16) & 1;
        ASSERT_EQ(a.InsertBit(pos, value), kXOk);
        model.insert(model.begin() + pos, value);
    }
    EXPECT_EQ(Bits(a), model);
    // The byte count is rounded up: 300 bits take 307 / 8 = 38 bytes.
    EXPECT_EQ(a.Size(), (model.size() + 7) / 8);
}

TEST(BitArrayTest, CountsAndRemoval) {
    XBitArray a;
    EXPECT_TRUE(a.IsEmpty());
    // The second argument is the value given to the bits being added.
    EXPECT_EQ(a.SetBitCount(12, true), kXOk);
    EXPECT_EQ(Bits(a), std::vector<int>(12, 1));
    EXPECT_EQ(a.SetBitCount(3, false), kXOk);
    EXPECT_EQ(a.Size(), 1u);
    EXPECT_EQ(a.SetBitCount(10, false), kXOk);  // the bits cut off do not come back
    EXPECT_EQ(Bits(a), (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));

    XBitArray b;
    MakeBits(b, {1, 0, 1, 1, 0, 0, 1, 0, 1, 1});
    // Removes the 0, 1, 1 at positions 1 to 3; the six bits after them move down by three.
    EXPECT_EQ(b.RemoveBits(1, 3), kXOk);
    EXPECT_EQ(Bits(b), (std::vector<int>{1, 0, 0, 1, 0, 1, 1}));
    EXPECT_EQ(b.RemoveBits(5, 10), kXOk);  // reaches the end: cut at 5
    EXPECT_EQ(Bits(b), (std::vector<int>{1, 0, 0, 1, 0}));
    // Refused are a count of zero, a start equal to the count of 5 and a negative start.
    EXPECT_EQ(b.RemoveBits(0, 0), kXErrFailed);
    EXPECT_EQ(b.RemoveBits(5, 1), kXErrFailed);
    EXPECT_EQ(b.RemoveBits(-1, 1), kXErrFailed);
    b.Clear();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.RemoveBits(0, 1), kXErrFailed);
    EXPECT_EQ(b.SetBitCount(-1, false), kXErrFailed);
}
