// Fixed-size block pools.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <cstring>
#include <thread>
#include <vector>

#include "core/XBlockPool.h"
#include "core/XChunkPool.h"
#include "core/XMessage.h"
#include "core/XPort.h"
#include "core/XThreads.h"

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

    // Freed and taken again, round after round: the same blocks, no new chunk.
    for (int round = 0; round < 50; ++round) {
        for (void* b : blocks) pool->Free(b);
        for (void*& b : blocks) b = pool->Alloc();
    }
    for (void* b : blocks) EXPECT_EQ(distinct.count(b), 1u);
    EXPECT_EQ(pool->GetStats().chunksMade, grown.chunksMade);
    EXPECT_EQ(pool->GetStats().chunksFreed, 0);
    for (void* b : blocks) XChunkPool::FreeAny(b);  // any pool's block finds its own pool
    pool->Trim();
    EXPECT_EQ(pool->GetStats().blocksOut, 0);
    EXPECT_EQ(pool->GetStats().chunks, 1);  // the one kept empty chunk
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
