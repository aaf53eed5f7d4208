// Fixed-size block pools.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/XBlockPool.h"
#include "core/XChunkPool.h"
#include "core/XHandler.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XPort.h"
#include "core/XThreads.h"
#include "PoolClock.h"
#include "WaitSupport.h"

#if !TH_CHUNKPOOL_ASAN && !defined(__SANITIZE_THREAD__) && defined(__GLIBC__)
// Counts the calls that ask the heap to return its free memory to the system.
extern std::atomic<int> gMallocTrims;
extern "C" int malloc_trim(size_t pad) {
    gMallocTrims.fetch_add(1);
    using Trim = int (*)(size_t);
    static const Trim real = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
    return real != nullptr ? real(pad) : 0;
}
#endif

namespace {

class PoolTest : public ::testing::Test {
protected:
    void TearDown() override { SetQuitting(false); }
};

}  // namespace

TEST_F(PoolTest, StrideAndBlocksOfOneChunk) {
    XBlockPool pool(6, 4, 0, "six");
    EXPECT_EQ(pool.Stride(), 8u);
    EXPECT_STREQ(pool.Name(), "six");
    EXPECT_EQ(pool.References(), 1);
    std::vector<uint8*> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(static_cast<uint8*>(pool.Alloc(6)));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(blocks[size_t(i)] - blocks[size_t(i - 1)], 8) << i;
    EXPECT_EQ(pool.ChunkCount(), 1);
    EXPECT_EQ(pool.LiveBlocks(), 4);
    // Fresh blocks are zeroed.
    for (uint8* b : blocks)
        for (int k = 0; k < 6; ++k) EXPECT_EQ(b[k], 0);

    // Another size is plain heap memory, outside the pool's counts.
    void* other = pool.Alloc(8);
    ASSERT_NE(other, nullptr);
    std::memset(other, 0xAB, 8);
    EXPECT_EQ(pool.LiveBlocks(), 4);
    pool.Free(other, 8);

    for (uint8* b : blocks) pool.Free(b, 6);
    EXPECT_EQ(pool.LiveBlocks(), 0);
    pool.Free(nullptr, 6);
    EXPECT_EQ(pool.LiveBlocks(), 0);
}

TEST_F(PoolTest, FreedBlocksComeBackFirst) {
    XBlockPool pool(24, 10, 0, "");
    void* a = pool.Alloc(24);
    void* b = pool.Alloc(24);
    pool.Free(a, 24);
    pool.Free(b, 24);
    EXPECT_EQ(pool.Alloc(24), b);
    EXPECT_EQ(pool.Alloc(24), a);
    EXPECT_EQ(pool.ChunkCount(), 1);
}

TEST_F(PoolTest, OneBlockPerChunk) {
    XBlockPool pool(16, 1, 0, "");
    void* a = pool.Alloc(16);
    void* b = pool.Alloc(16);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.ChunkCount(), 2);
    pool.Free(a, 16);
    EXPECT_EQ(pool.Alloc(16), a);
    EXPECT_EQ(pool.ChunkCount(), 2);
    pool.Free(a, 16);
    pool.Free(b, 16);
}

TEST_F(PoolTest, LimitIsTestedWhenANewChunkIsNeeded) {
    XBlockPool pool(8, 4, 16, "");
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i) {
        blocks.push_back(pool.Alloc(8));
        ASSERT_NE(blocks.back(), nullptr) << i;
    }
    EXPECT_EQ(pool.Alloc(8), nullptr);
    EXPECT_EQ(pool.Alloc(8), nullptr);
    EXPECT_EQ(pool.LiveBlocks(), 4);  // refused requests hand out nothing
    pool.Free(blocks[2], 8);
    EXPECT_EQ(pool.Alloc(8), blocks[2]);
    EXPECT_EQ(pool.ChunkCount(), 1);
    for (void* b : blocks) pool.Free(b, 8);
}

TEST_F(PoolTest, RefusesChunksTooLargeOrEmpty) {
    XBlockPool huge(0x10000000, 16, 0, "");  // 4 GB chunks
    EXPECT_EQ(huge.Alloc(0x10000000), nullptr);
    EXPECT_EQ(huge.LiveBlocks(), 0);
    XBlockPool none(32, 0, 0, "");
    EXPECT_EQ(none.Alloc(32), nullptr);
}

TEST_F(PoolTest, QuittingStopsRecycling) {
    XBlockPool pool(32, 8, 0, "");
    void* a = pool.Alloc(32);
    void* b = pool.Alloc(32);
    SetQuitting(true);
    pool.Free(a, 32);
    EXPECT_EQ(pool.LiveBlocks(), 2);
    SetQuitting(false);
    void* c = pool.Alloc(32);
    EXPECT_NE(c, a);
    pool.Free(b, 32);
    pool.Free(c, 32);
}

TEST_F(PoolTest, CreateNamesAndReferences) {
    XBlockPool* pool = XBlockPool::Create(12, 10, 0);
    EXPECT_STREQ(pool->Name(), "");
    EXPECT_EQ(pool->Stride(), 16u);
    EXPECT_EQ(pool->AddReference(), 2);
    EXPECT_EQ(pool->ReleaseReference(), 1);
    EXPECT_EQ(pool->ReleaseReference(), 0);
    delete pool;

    std::string longName(100, 'x');
    XBlockPool named(4, 4, 0, longName.c_str());
    EXPECT_EQ(std::strlen(named.Name()), 63u);
    EXPECT_GE(named.Stride(), sizeof(void*));  // a free block holds a pointer
    XBlockPool unnamed(4, 4, 0, nullptr);
    EXPECT_STREQ(unnamed.Name(), "");
}

TEST_F(PoolTest, ThreadsShareAPoolWithoutLosingBlocks) {
    // Each thread fills its blocks with its own mark and checks the mark before giving a
    // block back: a block handed to two threads at once would show the other's mark.
    XBlockPool pool(40, 50, 0, "");
    constexpr int kThreads = 4, kRounds = 3000;
    std::vector<std::thread> threads;
    std::atomic<int> damaged{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<uint8*> mine;
            for (int i = 0; i < kRounds; ++i) {
                uint8* b = static_cast<uint8*>(pool.Alloc(40));
                if (!b) continue;
                std::memset(b, t + 1, 40);
                mine.push_back(b);
                if (i % 3 == 2) {
                    for (int k = 0; k < 40; ++k)
                        if (mine.front()[k] != uint8(t + 1)) ++damaged;
                    pool.Free(mine.front(), 40);
                    mine.erase(mine.begin());
                }
            }
            for (uint8* b : mine) pool.Free(b, 40);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(pool.LiveBlocks(), 0);
}

// --- chunked pools with per-thread caches ---

TEST(ChunkPool, BlocksAreReusedAndTheHeapIsCalledOncePerChunk) {
    // Pools live as long as the process: each test makes its own.
    XChunkPool* pool = XChunkPool::Make("reuse", 40, 16, 1, 60000);
    ASSERT_NE(pool, nullptr);
    std::vector<void*> blocks;
    std::set<void*> distinct;
    for (int i = 0; i < 100; ++i) {
        void* b = pool->Alloc();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
        std::memset(b, i, 40);  // the whole block is the caller's
        blocks.push_back(b);
        distinct.insert(b);
    }
    EXPECT_EQ(distinct.size(), blocks.size());
    // 100 blocks need 7 chunks of 16; the thread took them a batch at a time.
    const XChunkPool::Stats grown = pool->GetStats();
    EXPECT_EQ(grown.chunksMade, (100 + XChunkPool::kBatch - 1) / XChunkPool::kBatch * XChunkPool::kBatch / 16);
    for (int i = 0; i < 100; ++i)
        for (int k = 0; k < 40; ++k) ASSERT_EQ(static_cast<uint8*>(blocks[size_t(i)])[k], uint8(i));

    // Freed and taken again, round after round: the same blocks, no new chunk (the
    // sanitizer build holds freed blocks back before it hands them out again).
    for (int round = 0; round < 50; ++round) {
        for (void* b : blocks) pool->Free(b);
        for (void*& b : blocks) b = pool->Alloc();
    }
    if (XChunkPool::kQuarantine == 0) {
        for (void* b : blocks) EXPECT_EQ(distinct.count(b), 1u);
        EXPECT_EQ(pool->GetStats().chunksMade, grown.chunksMade);
    }
    EXPECT_EQ(pool->GetStats().chunksFreed, 0);
    for (void* b : blocks) XChunkPool::FreeAny(b);  // any pool's block finds its own pool
    pool->Trim();
    EXPECT_EQ(pool->GetStats().blocksOut, 0);
    EXPECT_EQ(pool->GetStats().chunks, 1);  // the one kept empty chunk
}

namespace {

// Pools of strides with few and many factors of two, small and large: blocks freed in any
// order go back to the slots they came from, so the chunks hand out the same blocks again,
// each once. Exits 0 when they do.
void FreeBlocksOfEveryStrideInAnyOrder() {
    const uint32 sizes[] = {8, 16, 24, 40, 56, 120, 248, 504, 1000, 4088, 12345};
    std::mt19937 rng(7);
    for (uint32 size : sizes) {
        constexpr uint32 kPerChunk = 64;  // whole batches of the thread cache
        constexpr uint32 kChunks = 2;
        XChunkPool* pool = XChunkPool::Make("strides", size, kPerChunk, kChunks, 60000);
        if (pool == nullptr) std::exit(2);
        std::vector<void*> blocks;
        for (uint32 i = 0; i < kPerChunk * kChunks; ++i) blocks.push_back(pool->Alloc());
        const std::set<void*> first(blocks.begin(), blocks.end());
        if (first.size() != blocks.size() || first.count(nullptr) != 0) std::exit(3);
        for (int round = 0; round < 3; ++round) {
            std::shuffle(blocks.begin(), blocks.end(), rng);
            for (void* b : blocks) pool->Free(b);
            pool->Trim();  // every block back in its chunk, the chunks kept
            const XChunkPool::Stats s = pool->GetStats();
            if (s.chunks != kChunks || s.emptyChunks != kChunks || s.blocksOut != 0) std::exit(4);
            blocks.clear();
            for (uint32 i = 0; i < kPerChunk * kChunks; ++i) blocks.push_back(pool->Alloc());
            if (std::set<void*>(blocks.begin(), blocks.end()) != first) std::exit(5);
        }
        for (void* b : blocks) pool->Free(b);
    }
    std::exit(0);
}

}  // namespace

TEST(ChunkPool, BlocksOfEveryStrideGoBackToTheirOwnSlots) {
    // In a process of its own, which has every pool slot left to make.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FreeBlocksOfEveryStrideInAnyOrder(), ::testing::ExitedWithCode(0), "");
}

TEST(ChunkPool, UnpooledMemoryGoesBackToTheHeapThroughTheSameCall) {
    void* big = XChunkPool::AllocUnpooled(100000);
    ASSERT_NE(big, nullptr);
    std::memset(big, 0x5A, 100000);
    XChunkPool::FreeAny(big);
    XChunkPool::FreeAny(nullptr);  // nothing
}

TEST(ChunkPool, ABurstGivesItsChunksBackOnceItIsOver) {
    constexpr int64 kKeepMs = 50;
    XChunkPool* pool = XChunkPool::Make("burst", 64, 32, 2, kKeepMs);
    ASSERT_NE(pool, nullptr);
    std::vector<void*> blocks(10000);
    for (void*& b : blocks) b = pool->Alloc();
    const XChunkPool::Stats peak = pool->GetStats();
    EXPECT_GE(peak.chunks, 10000 / 32);
    for (void* b : blocks) pool->Free(b);
    // Right after the burst its chunks are still there for the next one; once the peak
    // is a few windows old, every empty chunk beyond the two kept ones goes, whole.
    // The thread's own cache keeps up to kMostCached blocks out, in a few chunks.
    constexpr int64 kBound = 2 + XChunkPool::kMostCached / 32 + 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pool->GetStats().chunks > kBound && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kKeepMs));
        pool->TrimIfDue();
    }
    const XChunkPool::Stats after = pool->GetStats();
    EXPECT_LE(after.chunks, kBound);
    EXPECT_EQ(after.chunksFreed, after.chunksMade - after.chunks);
    pool->Trim();
    EXPECT_EQ(pool->GetStats().chunks, 2);
    EXPECT_EQ(pool->GetStats().blocksOut, 0);
}

// Bursts of random depth taken and freed in random order, so that the thread's cache hands
// whole batches back and takes them out again: beside a table of the blocks out, no block is
// handed out twice, each keeps what its holder wrote, no chunk is made while the pool holds
// enough free blocks for a burst, and once the pool is trimmed its figures are the table's.
TEST(ChunkPool, BatchesHandedBackWholeGoOutAgainAsIfTheyHadGoneBackToTheirChunks) {
    constexpr int64 kPerChunk = 32;
    XChunkPool* pool = XChunkPool::Make("batches", 64, uint32(kPerChunk), 1, 60000);
    ASSERT_NE(pool, nullptr);
    std::mt19937 random(20261217);
    std::vector<std::pair<void*, uint32>> out;  // block and the mark written into it
    std::set<void*> held;
    uint32 mark = 0;
    for (int burst = 0; burst < 60; ++burst) {
        const size_t take = random() % 3000;
        const XChunkPool::Stats before = pool->GetStats();
        // Free blocks, wherever the pool keeps them (but those the sanitizer build holds
        // back): a burst that leaves a batch of them needs no new chunk.
        const bool room =
            int64(take) + XChunkPool::kBatch + XChunkPool::kQuarantine <= before.chunks * kPerChunk - int64(out.size());
        for (size_t i = 0; i < take; ++i) {
            void* b = pool->Alloc();
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(held.insert(b).second) << "handed out twice";
            std::memcpy(b, &++mark, sizeof mark);
            out.push_back({b, mark});
        }
        if (room) {
            EXPECT_EQ(pool->GetStats().chunksMade, before.chunksMade) << "at burst " << burst;
        }
        std::shuffle(out.begin(), out.end(), random);
        const size_t give = random() % (out.size() + 1);
        for (size_t i = 0; i < give; ++i) {
            const auto [b, m] = out.back();
            out.pop_back();
            uint32 kept;
            std::memcpy(&kept, b, sizeof kept);
            ASSERT_EQ(kept, m);
            held.erase(b);
            pool->Free(b);
        }
        if (burst % 10 == 9) {
            pool->Trim();
            const XChunkPool::Stats s = pool->GetStats();
            EXPECT_EQ(s.blocksOut, int64(out.size()));
            EXPECT_EQ(s.chunksFreed, s.chunksMade - s.chunks);
        }
    }
    for (const auto& [b, m] : out) pool->Free(b);
    pool->Trim();
    EXPECT_EQ(pool->GetStats().blocksOut, 0);
    EXPECT_EQ(pool->GetStats().chunks, 1);
}

std::atomic<int64> gHandClock{0};
int64 HandClock() {
    return gHandClock.load();
}

TEST(ChunkPool, AClockSetBackStartsTheWindowAfresh) {
    // Windows begun on one clock, then a clock that reads far earlier (a test's clock put
    // back): a burst's chunks still go within a few windows of the new clock, not once it
    // has caught up with the old one.
    constexpr int64 kKeepMs = 50;
    gHandClock = 1000000;
    XChunkPool::SetClock(&HandClock);
    XChunkPool* pool = XChunkPool::Make("clock set back", 64, 32, 2, kKeepMs);
    ASSERT_NE(pool, nullptr);
    std::vector<void*> blocks(2000);
    for (void*& b : blocks) b = pool->Alloc();
    for (void* b : blocks) pool->Free(b);
    pool->TrimIfDue();
    gHandClock = 0;
    for (int i = 0; i < 8; ++i) {
        gHandClock += kKeepMs;
        pool->TrimIfDue();
    }
    XChunkPool::SetClock(nullptr);
    EXPECT_LE(pool->GetStats().chunks, 2 + XChunkPool::kMostCached / 32 + 2);
    pool->Trim();
    EXPECT_EQ(pool->GetStats().blocksOut, 0);
}

TEST(ChunkPool, BlocksCrossThreadsAndNoneIsLost) {
    // Producers take blocks and hand them to a consumer that checks and frees them; when
    // every thread has ended, their caches are back in the pool.
    XChunkPool* pool = XChunkPool::Make("threads", 48, 64, 1, 60000);
    ASSERT_NE(pool, nullptr);
    constexpr int kProducers = 4, kEach = 20000;
    std::mutex lock;
    std::vector<void*> handed;
    std::atomic<int> producing{kProducers};
    std::atomic<int> damaged{0};
    std::atomic<int> freed{0};
    std::thread consumer([&] {
        std::vector<void*> mine;
        for (;;) {
            {
                std::lock_guard<std::mutex> g(lock);
                mine.swap(handed);
            }
            for (void* b : mine) {
                const uint8 mark = static_cast<uint8*>(b)[0];
                for (int k = 1; k < 48; ++k)
                    if (static_cast<uint8*>(b)[k] != mark) ++damaged;
                pool->Free(b);
                ++freed;
            }
            const bool done = mine.empty() && producing.load() == 0;
            mine.clear();
            if (done) {
                std::lock_guard<std::mutex> g(lock);
                if (handed.empty()) break;
            }
        }
    });
    std::vector<std::thread> producers;
    for (int t = 0; t < kProducers; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                void* b = pool->Alloc();
                std::memset(b, t + 1, 48);
                std::lock_guard<std::mutex> g(lock);
                handed.push_back(b);
            }
            --producing;
        });
    for (auto& t : producers) t.join();
    consumer.join();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(freed.load(), kProducers * kEach);
    EXPECT_EQ(pool->GetStats().blocksOut, 0);
}

namespace {

// Run in a process of its own, before anything there has sent a message: makes pools until
// no more can be made, then sends messages of every size class through a port, so that the
// message, field and port-block pools are asked for only now. Exits 0 when every message
// arrives whole.
void SendMessagesAfterThePoolSlotsAreGone() {
    constexpr int32 kTestWhat = 4711;
    while (XChunkPool::Make("filler", 24, 16, 0) != nullptr) {}
    const int32 id = CreatePort("after the slots", 255);
    const std::string longText(1000, 'x');  // a field beyond every field pool; a large port block
    bool whole = id > 0;
    for (int round = 0; whole && round < 3; ++round) {
        auto* m = new XMessage(kTestWhat);
        m->AddInt32("small", 5);
        m->AddString("medium", std::string(70, 'm').c_str());
        if (round > 0) m->AddString("long", longText.substr(0, round == 1 ? 100 : 1000).c_str());
        whole = m->PostToPort(id, -1, -1, -1) == kXOk;
        delete m;
        std::vector<uint8> buffer;
        int32 code = 0, length = 0;
        whole = whole && ReadPortBlock(id, &code, buffer, &length, 0) == 0;
        XMessage back;
        whole = whole && back.Unflatten(buffer.data(), size_t(length)) == kXOk && back.what == kTestWhat &&
                back.GetInt32("small") == 5;
        const char* text = nullptr;
        whole = whole && back.FindString("medium", &text) == kXOk && std::string(text) == std::string(70, 'm');
    }
    DeletePort(id);
    std::exit(whole ? 0 : 1);
}

}  // namespace

// Pools are few (Make answers null beyond kMostPools): the framework's own pools, made on
// first use, fall back to the heap when none is left for them.
TEST(ChunkPool, MessagesTravelWhenNoPoolIsLeftForThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, with no pool made yet
    EXPECT_EXIT(SendMessagesAfterThePoolSlotsAreGone(), ::testing::ExitedWithCode(0), "");
}

TEST(ChunkPool, BlocksFreedWhileTheApplicationQuitsGoBackToThePool) {
    // A block pool stops taking blocks back once the quitting flag is set; a chunk pool
    // never goes away and takes them back whatever the flag says: blocks freed during exit,
    // and the cache of a thread that ends then, are back in the pool and the chunks they
    // emptied go back to the heap.
    struct QuittingForThisTest {
        QuittingForThisTest() { SetQuitting(true); }
        ~QuittingForThisTest() { SetQuitting(false); }
    };
    XChunkPool* pool = XChunkPool::Make("quitting", 32, 16, 1, 60000);
    ASSERT_NE(pool, nullptr);
    void* mine = pool->Alloc();
    ASSERT_NE(mine, nullptr);
    {
        QuittingForThisTest quitting;
        std::thread([pool] {
            void* theirs = pool->Alloc();
            pool->Free(theirs);  // stays in the thread's cache until the thread ends
        }).join();
        pool->Free(mine);
        pool->Trim();
        const XChunkPool::Stats after = pool->GetStats();
        EXPECT_EQ(after.blocksOut, 0);
        EXPECT_EQ(after.chunks, 1);  // the one kept empty chunk
        EXPECT_EQ(after.chunksFreed, after.chunksMade - 1);
    }
}

// --- running out of memory ---

namespace {

// The message path with the heap refusing: a message made on the heap is null, a field or
// a port block is refused with -1 and changes nothing; once memory is back, both work.
// Exits 0 when every answer is as its contract says.
void AnswerAsPromisedWithoutMemory() {
    const int32 id = CreatePort("short of memory", 255);
    if (id < 0) std::exit(2);
    XMessage m(1);
    if (new (std::nothrow) XMessage(2) != nullptr) std::exit(3);
    if (m.AddString("text", "refused") != -1 || m.CountFields() != 0) std::exit(4);
    if (WritePort(id, 1, "0123456789", 10, -2) != -1 || PortCount(id) != 0) std::exit(5);
    XChunkPool::FailHeapAfter(-1);
    XMessage* later = new (std::nothrow) XMessage(2);
    if (later == nullptr) std::exit(6);
    delete later;
    if (m.AddString("text", "taken") != 0 || WritePort(id, 1, "0123456789", 10, -2) != 0) std::exit(7);
    if (PortCount(id) != 1) std::exit(8);
    DeletePort(id);
    std::exit(0);
}

}  // namespace

// In processes of their own, where no pool has been made yet: every pool's first use
// happens with memory short.
TEST(ChunkPool, MessagePathAnswersAsPromisedWhenTheHeapRefuses) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            XChunkPool::FailHeapAfter(0);
            AnswerAsPromisedWithoutMemory();
        },
        ::testing::ExitedWithCode(0), "");
}

#if !TH_CHUNKPOOL_ASAN && !defined(__SANITIZE_THREAD__)
namespace {
void* gHeld = nullptr;

// Grabs the heap up to a limited address space, so that nothing more can be had.
void ExhaustMemory() {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (8u << 20);
    const struct rlimit rl { limit, limit };
    if (pages == 0 || setrlimit(RLIMIT_AS, &rl) != 0) std::exit(9);
    for (size_t size = size_t(1) << 20; size >= 16; size /= 4)
        for (void* p = std::malloc(size); p != nullptr; p = std::malloc(size)) {
            *static_cast<void**>(p) = gHeld;  // linked and kept, so that every call is made
            gHeld = p;
        }
}

}  // namespace

// The same with the address space itself used up (the sanitizers reserve theirs up front).
TEST(ChunkPool, MessagePathAnswersAsPromisedWhenTheAddressSpaceIsUsedUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int32 id = CreatePort("no room", 255);
            ExhaustMemory();
            XMessage m(1);
            if (new (std::nothrow) XMessage(2) != nullptr) std::exit(3);
            if (m.AddString("text", "refused") != -1) std::exit(4);
            if (WritePort(id, 1, "0123456789", 10, -2) != -1) std::exit(5);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

// --- the end of a thread ---

namespace {

XChunkPool* gLatePool = nullptr;

// Made on its thread before the thread's first pool use, so destroyed after the thread's
// pool caches would be; frees then, and makes and frees again.
struct FreesLate {
    void* block = nullptr;
    XMessage* message = nullptr;
    ~FreesLate() {
        gLatePool->Free(block);
        delete message;
        gLatePool->Free(gLatePool->Alloc());
        delete new XMessage(3);
    }
};
thread_local FreesLate tFreesLate;

}  // namespace

TEST(ChunkPool, BlocksFreedByAThreadsLastDestructorsReachThePool) {
    gLatePool = XChunkPool::Make("late frees", 32, 16, 1, 60000);
    ASSERT_NE(gLatePool, nullptr);
    XChunkPool::TrimAll();
    const int64 before = XChunkPool::AllStats().blocksOut;
    for (int i = 0; i < 200; ++i) {
        std::thread([] {
            FreesLate& late = tFreesLate;  // made now, before the thread touches a pool
            late.block = gLatePool->Alloc();
            late.message = new XMessage(2);
            late.message->AddInt32("value", 1);
        }).join();
    }
    XChunkPool::TrimAll();
    EXPECT_EQ(gLatePool->GetStats().blocksOut, 0);
    EXPECT_EQ(XChunkPool::AllStats().blocksOut, before);
}

namespace {

// What a forked child does: takes blocks beyond its cache (through the pool's lock), gives
// them back, trims and ends.
[[noreturn]] void UseThePoolInAChildAndEnd(XChunkPool* pool) {
    std::vector<void*> blocks(3 * XChunkPool::kMostCached);
    for (void*& b : blocks) b = pool->Alloc();
    for (void* b : blocks) pool->Free(b);
    pool->Trim();
    _exit(0);
}

}  // namespace

TEST(ChunkPool, AChildForkedWhileOtherThreadsUseThePoolsCanUseThem) {
    // Threads take and free blocks beyond their caches (so through the pool's lock) while
    // the test forks children that use the same pool and end: none may hang on the lock.
    XChunkPool* pool = XChunkPool::Make("forked", 48, 64, 1);
    ASSERT_NE(pool, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::vector<std::thread> users;
    for (int t = 0; t < 3; ++t)
        users.emplace_back([&] {
            std::vector<void*> blocks(3 * XChunkPool::kMostCached);
            started.fetch_add(1);
            while (!stop.load(std::memory_order_relaxed)) {
                for (void*& b : blocks) b = pool->Alloc();
                for (void* b : blocks) pool->Free(b);
            }
        });
    // The forks begin once the threads use nothing but the pool, whose locks are held
    // across fork: a thread still in the heap (its list of blocks) could leave the heap's
    // own lock held in a child.
    while (started.load() < 3) std::this_thread::yield();
    int hung = 0;
    for (int i = 0; i < 40 && hung == 0; ++i) {
        const pid_t child = fork();
        if (child == 0) UseThePoolInAChildAndEnd(pool);
        ASSERT_GT(child, 0);
        const int status = th::test::WaitForChild(child, std::chrono::seconds(20));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++hung;
    }
    stop = true;
    for (std::thread& t : users) t.join();
    EXPECT_EQ(hung, 0);
    pool->Trim();
    EXPECT_EQ(pool->GetStats().blocksOut, 0);
}

namespace {
class TrafficCounter : public XHandler {
public:
    void MessageReceived(XMessage*) override { ++count; }
    std::atomic<int64> count{0};
};
}  // namespace

// Forks of each of the two forking threads; fewer under the sanitizers, whose forks copy
// their shadow memory's mappings and take many times as long.
#if TH_CHUNKPOOL_ASAN || defined(__SANITIZE_THREAD__)
constexpr int kForksEach = 100;
#else
constexpr int kForksEach = 1000;
#endif

TEST(ChunkPool, ThreadsForkingAtOnceBesideMessageTrafficLeaveThePoolsUsable) {
    // Two threads fork 1,000 times each (100 under the sanitizers) while two others post
    // messages to a running looper and a second looper idles (frees that leave memory to trim
    // wake it). Each child takes and frees blocks beyond its cache and trims, then ends.
    // Every child ends, and the parent's traffic goes on after the last fork. (In a process
    // of its own, which its alarm ends should the pools stay locked.)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(600);
            XChunkPool* pool = XChunkPool::Make("forked at once", 48, 64, 1);
            if (pool == nullptr) std::exit(2);
            XLooper busy("fork traffic");
            XLooper idle("fork idle");
            TrafficCounter counter;
            busy.AddHandler(&counter);
            busy.Run();
            idle.Run();
            std::atomic<bool> stop{false};
            std::atomic<int64> posted{0};
            std::vector<std::thread> producers;
            for (int t = 0; t < 2; ++t)
                producers.emplace_back([&] {
                    while (!stop.load(std::memory_order_relaxed)) {
                        // A few hundred messages in flight at most, so that the process
                        // (which every fork copies) stays small.
                        if (posted.load() - counter.count.load() > 256) {
                            std::this_thread::yield();
                            continue;
                        }
                        XMessage m(1000);
                        m.AddInt32("value", 1);
                        m.AddString("text", "traffic beside the forks");
                        if (counter.PostMessage(&m) == kXOk) ++posted;
                    }
                });
            std::atomic<int> failed{0};
            std::vector<std::thread> forkers;
            for (int t = 0; t < 2; ++t)
                forkers.emplace_back([&] {
                    for (int i = 0; i < kForksEach; ++i) {
                        const pid_t child = fork();
                        if (child == 0) UseThePoolInAChildAndEnd(pool);
                        if (child < 0) {
                            ++failed;
                            continue;
                        }
                        const int status = th::test::WaitForChild(child, std::chrono::seconds(60));
                        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
                    }
                });
            for (std::thread& t : forkers) t.join();
            // The pools are unlocked in the parent: the traffic goes on.
            const int64 seen = counter.count.load();
            if (!th::test::WaitUntil([&] { return counter.count.load() > seen + 100; }, std::chrono::seconds(120)))
                std::exit(3);
            stop = true;
            for (std::thread& t : producers) t.join();
            if (!th::test::WaitUntil([&] { return counter.count.load() == posted.load(); }, std::chrono::seconds(120)))
                std::exit(4);
            busy.StopThread();
            idle.StopThread();
            if (failed.load() != 0) std::exit(5);
            void* b = pool->Alloc();
            pool->Free(b);
            pool->Trim();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// What the header lets a forked child do with messages it makes and keeps to itself, a row
// each: fields with text, pointer fields (the handle table), and flattening and reading back
// (pointers through their handles).
enum class ChildUse { kText, kPointer, kFlattening };

[[noreturn]] void UseMessagesInAChildAndEnd(ChildUse use) {
    static int target = 0;
    XMessage m(7);
    bool right = false;
    switch (use) {
        case ChildUse::kText: {
            const char* text = nullptr;
            right = m.AddString("text", "made in the child") == 0 && m.FindString("text", &text) == kXOk &&
                    std::strcmp(text, "made in the child") == 0;
            break;
        }
        case ChildUse::kPointer: {
            void* p = nullptr;
            right = m.AddPointer("pointer", &target) == 0 && m.FindPointer("pointer", &p) == kXOk && p == &target;
            break;
        }
        case ChildUse::kFlattening: {
            (void)m.AddString("text", "flattened in the child");
            (void)m.AddPointer("pointer", &target);
            std::vector<uint8> bytes(m.FlattenedSize());
            XMessage back;
            void* p = nullptr;
            const char* text = nullptr;
            right = m.Flatten(bytes.data(), uint32(bytes.size())) == 0 &&
                    back.Unflatten(bytes.data(), bytes.size()) == 0 && back.FindPointer("pointer", &p) == kXOk &&
                    p == &target && back.FindString("text", &text) == kXOk &&
                    std::strcmp(text, "flattened in the child") == 0;
            break;
        }
    }
    _exit(right ? 0 : 1);
}

}  // namespace

TEST(ChunkPool, AForkedChildMakesMessagesOfItsOwnWithTextPointersAndFlattening) {
    // Each use the header allows a forked child, in a child forked with no other thread in
    // the parent and in children forked while other threads make pointer fields: every child
    // ends, with the right fields. (The parent has used the handle table before, so that its
    // fork handlers are in place.)
    static int parentTarget = 0;
    {
        XMessage first(1);
        ASSERT_EQ(first.AddPointer("pointer", &parentTarget), 0);
    }
    for (const bool traffic : {false, true}) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> makers;
        for (int t = 0; traffic && t < 2; ++t)
            makers.emplace_back([&, t] {
                std::vector<int> targets(64);
                while (!stop.load(std::memory_order_relaxed)) {
                    for (int& target : targets) {
                        XMessage m(2);
                        (void)m.AddPointer("pointer", &target + t);
                        (void)m.AddString("text", "beside the forks");
                    }
                }
            });
        for (const ChildUse use : {ChildUse::kText, ChildUse::kPointer, ChildUse::kFlattening}) {
            int ended = 0;
            const int forks = traffic ? 20 : 3;
            for (int i = 0; i < forks; ++i) {
                const pid_t child = fork();
                if (child == 0) UseMessagesInAChildAndEnd(use);
                ASSERT_GT(child, 0);
                // A child ends in milliseconds; one still there after 10 s waits on a lock for ever.
                const int status = th::test::WaitForChild(child, std::chrono::seconds(10));
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++ended;
            }
            EXPECT_EQ(ended, forks) << "use " << int(use) << (traffic ? " beside traffic" : " alone");
        }
        stop = true;
        for (std::thread& t : makers) t.join();
    }
}

#if !TH_CHUNKPOOL_ASAN && !defined(__SANITIZE_THREAD__) && defined(__GLIBC__)
namespace {
int64 ResidentBytes() {
    long size = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return int64(resident) * sysconf(_SC_PAGESIZE);
}
}  // namespace

std::atomic<int> gMallocTrims{0};

TEST(ChunkPool, NeitherTheFreePathNorIdleTrimmingAsksTheHeapToReturnMemory) {
    // A burst of 8 MB, all but a few blocks freed; two keep windows later the last frees
    // make the pool give its empty chunks back to the heap on the free path. Their pages
    // leave the process as they go; the heap is never asked to return its free memory, whose
    // cost is the whole heap's, neither then nor by idle trimming later.
    th::test::PoolClock clock;
    XChunkPool* pool = XChunkPool::Make("trim off the free path", 4000, 16, 0, 50);
    ASSERT_NE(pool, nullptr);
    std::vector<void*> blocks(2000);
    for (void*& b : blocks) {
        b = pool->Alloc();
        std::memset(b, 1, 4000);
    }
    for (size_t i = 0; i + 100 < blocks.size(); ++i) pool->Free(blocks[i]);
    clock.Advance(1000);
    const int trims = gMallocTrims.load();
    const int64 freedBefore = pool->GetStats().chunksFreed;
    const int64 resident = ResidentBytes();
    for (size_t i = blocks.size() - 100; i < blocks.size(); ++i) pool->Free(blocks[i]);
    const int64 freedChunks = pool->GetStats().chunksFreed - freedBefore;
    EXPECT_GT(freedChunks, 64);  // 4 MB and more went back on the free path
    EXPECT_LT(ResidentBytes(), resident - freedChunks * 16 * 4000 / 2) << resident << " bytes resident before";
    EXPECT_EQ(gMallocTrims.load(), trims);
    XChunkPool::TrimAllIfDue();
    clock.Advance(1000);
    XChunkPool::TrimAllIfDue();
    EXPECT_EQ(gMallocTrims.load(), trims);
    pool->Trim();
}

TEST(ChunkPool, ChunksGivenBackReachTheSystem) {
    // 48 MB of chunks, one block in every eighth kept, so that the chunks given back lie
    // between chunks still in use: their memory must still leave the process.
    constexpr uint32 kBlock = 4000, kPerChunk = 16;
    XChunkPool* pool = XChunkPool::Make("system", kBlock, kPerChunk, 0, 60000);
    ASSERT_NE(pool, nullptr);
    std::vector<void*> blocks(size_t(48 << 20) / kBlock);
    for (void*& b : blocks) {
        b = pool->Alloc();
        ASSERT_NE(b, nullptr);
        std::memset(b, 1, kBlock);
    }
    const int64 grown = ResidentBytes();
    std::vector<void*> pinned;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i % (8 * kPerChunk) == 0)
            pinned.push_back(blocks[i]);
        else
            pool->Free(blocks[i]);
    }
    pool->Trim();
    const int64 freed = (pool->GetStats().chunksFreed) * int64(kPerChunk) * kBlock;
    EXPECT_GT(freed, 32 << 20);
    EXPECT_LT(ResidentBytes(), grown - freed / 2) << grown << " bytes resident at the peak";
    for (void* b : pinned) pool->Free(b);
    pool->Trim();
}
#endif

// --- faults the address sanitizer reports in pooled memory ---

#if TH_CHUNKPOOL_ASAN
namespace {
constexpr const char* kReported = "use-after-poison|heap-use-after-free";
}

TEST(ChunkPoolSanitizer, UseAfterFreeIsReportedAlsoOnceBlocksAreReused) {
    EXPECT_DEATH(
        {
            auto* gone = new XMessage(1);
            delete gone;
            std::vector<XMessage*> others;
            for (int i = 0; i < 64; ++i) others.push_back(new XMessage(2));
            std::printf("%d\n", static_cast<volatile XMessage*>(gone)->what);
        },
        kReported);
    XChunkPool* pool = XChunkPool::Make("reused", 48, 16, 1);
    ASSERT_NE(pool, nullptr);
    EXPECT_DEATH(
        {
            void* gone = pool->Alloc();
            pool->Free(gone);
            for (int i = 0; i < 64; ++i) pool->Alloc();
            static_cast<volatile uint8*>(gone)[4] = 1;
        },
        kReported);
}

TEST(ChunkPoolSanitizer, ASecondFreeIsReported) {
    XChunkPool* pool = XChunkPool::Make("twice", 104, 16, 1);
    ASSERT_NE(pool, nullptr);
    // A port block's size, a field's, a heap block beyond every pool, and a message.
    EXPECT_DEATH(
        {
            void* b = XChunkPool::AllocIn(pool, 104);
            XChunkPool::FreeAny(b);
            XChunkPool::FreeAny(b);
        },
        kReported);
    EXPECT_DEATH(
        {
            void* b = XChunkPool::AllocIn(pool, 40);
            XChunkPool::FreeAny(b);
            for (int i = 0; i < 8; ++i) XChunkPool::FreeAny(XChunkPool::AllocIn(pool, 40));
            XChunkPool::FreeAny(b);
        },
        kReported);
    EXPECT_DEATH(
        {
            void* b = XChunkPool::AllocUnpooled(1000);
            XChunkPool::FreeAny(b);
            XChunkPool::FreeAny(b);
        },
        kReported);
    EXPECT_DEATH(
        {
            auto* m = new XMessage(1);
            delete m;
            XChunkPool::FreeAny(m);
        },
        kReported);
}

TEST(ChunkPoolSanitizer, AWritePastABlockIsReported) {
    XChunkPool* pool = XChunkPool::Make("past", 40, 16, 1);
    ASSERT_NE(pool, nullptr);
    // Into the next slot's header, whether that block is in use or free.
    const auto lower = [pool] {
        auto* a = static_cast<uint8*>(pool->Alloc());
        auto* b = static_cast<uint8*>(pool->Alloc());
        return std::min(a, b);  // blocks come in address order: the other is the next slot
    };
    EXPECT_DEATH(static_cast<volatile uint8*>(lower())[40] = 1, kReported);
    EXPECT_DEATH(static_cast<volatile uint8*>(lower())[44] = 1, kReported);
    // Into the room of a block beyond what its caller asked for.
    EXPECT_DEATH(
        {
            auto* a = static_cast<uint8*>(XChunkPool::AllocIn(pool, 20));
            static_cast<volatile uint8*>(a)[20] = 1;
        },
        kReported);
}
#endif
