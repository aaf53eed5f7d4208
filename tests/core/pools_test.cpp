// Fixed-size block pools.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/XBlockPool.h"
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
