// Message ports: ids, names, FIFO order beyond the capacity, timeouts, deletion while a
// reader waits, and blocks carried between threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/XChunkPool.h"
#include "core/XPort.h"

namespace {

using Clock = std::chrono::steady_clock;

int64 MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs first in this program: the first port of the process has id 1.
TEST(Ports, IdsStartAtOneAndFollowEachOther) {
    const int32 a = CreatePort("a", 10);
    const int32 b = CreatePort("b", 10);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(DeletePort(a), 0);
    EXPECT_EQ(CreatePort("c", 10), b + 1);  // ids are never reused
    EXPECT_EQ(DeletePort(b), 0);
    EXPECT_EQ(DeletePort(b + 1), 0);
}

TEST(Ports, NamesAreCutTo31Characters) {
    const std::string forty(40, 'x');
    const int32 p = CreatePort((std::string("0123456789") + forty).c_str(), 255);
    EXPECT_EQ(PortName(p), std::string("0123456789") + std::string(21, 'x'));
    EXPECT_EQ(PortName(p).size(), 31u);
    EXPECT_EQ(PortCapacity(p), 255);
    const int32 q = CreatePort(nullptr, 1);
    EXPECT_EQ(PortName(q), "");
    DeletePort(p);
    DeletePort(q);
}

TEST(Ports, BlocksBeyondTheCapacityAreKeptAndReadInOrder) {
    const int32 capacity = 4;
    const int32 p = CreatePort("fifo", capacity);
    for (int32 i = 0; i < capacity + 5; ++i) ASSERT_EQ(WritePort(p, 100 + i, &i, 4, -2), 0);
    EXPECT_EQ(PortCount(p), capacity + 5);
    for (int32 i = 0; i < capacity + 5; ++i) {
        int32 code = 0, value = -1;
        ASSERT_EQ(ReadPort(p, &code, &value, 4, 0), 0);
        EXPECT_EQ(code, 100 + i);
        EXPECT_EQ(value, i);
    }
    EXPECT_EQ(ReadPort(p, nullptr, nullptr, 0, 0), -1);
    DeletePort(p);
}

TEST(Ports, ASmallBufferGetsThePrefixAndTheWholeBlockGoes) {
    const int32 p = CreatePort("small", 8);
    const char text[] = "abcdefghij";
    WritePort(p, 1, text, sizeof(text));
    WritePort(p, 2, nullptr, 50);  // null data stores an empty block
    char buf[4] = {'-', '-', '-', '-'};
    int32 code = 0;
    ASSERT_EQ(ReadPort(p, &code, buf, 3, 0), 0);
    EXPECT_EQ(std::string(buf, 4), "abc-");
    EXPECT_EQ(PortCount(p), 1);
    std::vector<uint8> block;
    int32 length = -1;
    ASSERT_EQ(ReadPortBlock(p, &code, block, &length, 0), 0);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(length, 0);
    DeletePort(p);
}

TEST(Ports, ReadPortBlockDeliversLargeBlocksWhole) {
    const int32 p = CreatePort("large", 8);
    std::vector<uint8> big(20000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8(i * 7);
    WritePort(p, 9, big.data(), int32(big.size()));
    std::vector<uint8> buffer(8192);
    int32 length = 0;
    ASSERT_EQ(ReadPortBlock(p, nullptr, buffer, &length, 0), 0);
    ASSERT_EQ(length, 20000);
    EXPECT_EQ(std::memcmp(buffer.data(), big.data(), big.size()), 0);
    DeletePort(p);
}

TEST(Ports, TimeoutsOfEmptyPorts) {
    const int32 p = CreatePort("empty", 8);
    auto start = Clock::now();
    EXPECT_EQ(ReadPort(p, nullptr, nullptr, 0, 0), -1);
    EXPECT_LT(MsSince(start), 2000);  // an upper bound only: the machine may be loaded
    start = Clock::now();
    EXPECT_EQ(ReadPort(p, nullptr, nullptr, 0, 60), -1);
    EXPECT_GE(MsSince(start), 55);
    DeletePort(p);
}

TEST(Ports, UnknownAndDeletedPortsAnswerMinusOne) {
    const int32 p = CreatePort("gone", 8);
    WritePort(p, 1, "x", 1);
    EXPECT_EQ(DeletePort(p), 0);
    EXPECT_EQ(DeletePort(p), -1);
    EXPECT_EQ(WritePort(p, 1, "x", 1), -1);
    EXPECT_EQ(ReadPort(p, nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(PortCount(p), -1);
    EXPECT_EQ(WritePort(123456, 1, "x", 1), -1);
}

TEST(Ports, AReaderWaitingOnADeletedPortWakesWithMinusOne) {
    const int32 p = CreatePort("doomed", 8);
    std::atomic<int32> result{1};
    std::atomic<bool> started{false};
    std::thread reader([&] {
        started = true;
        result = ReadPort(p, nullptr, nullptr, 0, platform::kInfinite);
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(DeletePort(p), 0);
    reader.join();
    EXPECT_EQ(result.load(), -1);
}

TEST(Ports, BlocksCrossThreadsInOrderToAWaitingReader) {
    const int32 p = CreatePort("stream", 16);
    constexpr int32 kCount = 5000;
    std::thread writer([p] {
        for (int32 i = 0; i < kCount; ++i) WritePort(p, i, &i, 4);
    });
    int32 received = 0;
    bool inOrder = true;
    while (received < kCount) {
        int32 code = -1, value = -1;
        if (ReadPort(p, &code, &value, 4, 5000) != 0) break;
        inOrder = inOrder && code == received && value == received;
        ++received;
    }
    writer.join();
    EXPECT_EQ(received, kCount);
    EXPECT_TRUE(inOrder);
    DeletePort(p);
}

TEST(Ports, SeveralReadersEachTakeOneBlock) {
    const int32 p = CreatePort("shared", 16);
    constexpr int kReaders = 4;
    constexpr int kPerReader = 200;
    std::atomic<int> total{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            for (int i = 0; i < kPerReader; ++i)
                if (ReadPort(p, nullptr, nullptr, 0, 5000) == 0) ++total;
        });
    }
    for (int i = 0; i < kReaders * kPerReader; ++i) WritePort(p, i, nullptr, 0);
    for (auto& t : readers) t.join();
    EXPECT_EQ(total.load(), kReaders * kPerReader);
    EXPECT_EQ(PortCount(p), 0);
    DeletePort(p);
}

// Blocks written in a burst to a port on which several readers sleep wake every one of
// them, not only the first: each reader must have its block long before its timeout. The
// timeout is a minute, so that a reader left asleep is told from one a loaded machine is
// slow to run.
TEST(Ports, ABurstWakesEverySleepingReader) {
    const int32 p = CreatePort("burst", 16);
    constexpr int kReaders = 4;
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> started{0};
        std::vector<int64> waited(kReaders, -1);
        std::vector<std::thread> readers;
        for (int r = 0; r < kReaders; ++r) {
            readers.emplace_back([&, r] {
                ++started;
                const auto start = Clock::now();
                if (ReadPort(p, nullptr, nullptr, 0, 60000) == 0) waited[r] = MsSince(start);
            });
        }
        while (started.load() < kReaders) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 2 == 0 ? 20 : 0));
        for (int i = 0; i < kReaders; ++i) WritePort(p, i, nullptr, 0);
        for (auto& t : readers) t.join();
        for (int r = 0; r < kReaders; ++r) {
            EXPECT_GE(waited[r], 0) << "round " << round << ": reader " << r << " got nothing";
            EXPECT_LT(waited[r], 30000) << "round " << round << ": reader " << r << " slept through the burst";
        }
        ASSERT_EQ(PortCount(p), 0);
        if (::testing::Test::HasFailure()) break;
    }
    DeletePort(p);
}

// Several ports busy at once, each with its own writer and reader, while other ports are
// created and deleted beside them: every reader gets its writer's blocks whole and in
// order, with each port keeping its own lock and with all ports sharing one.
TEST(Ports, BusyPortsKeepTheirOrderWhileOthersComeAndGo) {
    for (bool shareOneLock : {false, true}) {
        SCOPED_TRACE(shareOneLock ? "one lock for all ports" : "a lock per port");
        SetPortsShareOneLock(shareOneLock);
        constexpr int kPorts = 3;
        constexpr int32 kCount = 3000;
        std::vector<int32> ports;
        for (int i = 0; i < kPorts; ++i) ports.push_back(CreatePort("busy", 16));
        std::atomic<bool> stop{false};
        std::thread churn([&] {
            while (!stop) {
                const int32 p = CreatePort("brief", 4);
                WritePort(p, 1, "x", 1);
                DeletePort(p);
            }
        });
        std::vector<std::thread> threads;
        std::vector<int32> received(kPorts, 0);
        std::vector<bool> inOrder(kPorts, true);
        for (int k = 0; k < kPorts; ++k) {
            threads.emplace_back([&, k] {
                for (int32 i = 0; i < kCount; ++i) {
                    const int32 data[2] = {k, i};
                    WritePort(ports[k], i, data, sizeof data);
                }
            });
            threads.emplace_back([&, k] {
                while (received[k] < kCount) {
                    int32 code = -1, data[2] = {-1, -1};
                    if (ReadPort(ports[k], &code, data, sizeof data, 5000) != 0) break;
                    if (code != received[k] || data[0] != k || data[1] != received[k]) inOrder[k] = false;
                    ++received[k];
                }
            });
        }
        for (auto& t : threads) t.join();
        stop = true;
        churn.join();
        for (int k = 0; k < kPorts; ++k) {
            EXPECT_EQ(received[k], kCount) << "port " << k;
            EXPECT_TRUE(inOrder[k]) << "port " << k;
            EXPECT_EQ(DeletePort(ports[k]), 0);
        }
    }
    SetPortsShareOneLock(false);
}

// A port deleted while a writer keeps writing and a reader waits: the reader wakes with
// -1, the writer's writes answer 0 until the deletion and -1 from then on.
TEST(Ports, WritesRacingADeletionLandOrAnswerMinusOne) {
    const int32 p = CreatePort("racing", 8);
    const int32 reading = CreatePort("reader", 8);
    std::atomic<int32> written{0};
    std::atomic<int32> landedAfterDeletion{0};
    std::thread writer([&] {
        for (int32 i = 0; WritePort(p, i, &i, sizeof i) == 0; ++i) ++written;
        // Writing on for a while shows that no write lands on a deleted port.
        for (int32 j = 0; j < 1000; ++j)
            if (WritePort(p, j, &j, sizeof j) == 0) ++landedAfterDeletion;
    });
    std::atomic<int32> readResult{1};
    std::thread reader([&] { readResult = ReadPort(reading, nullptr, nullptr, 0, platform::kInfinite); });
    const auto start = Clock::now();
    while (written < 1000 && MsSince(start) < 20000) std::this_thread::yield();
    EXPECT_EQ(DeletePort(p), 0);
    EXPECT_EQ(DeletePort(reading), 0);
    writer.join();
    reader.join();
    EXPECT_EQ(landedAfterDeletion.load(), 0);
    EXPECT_GE(written.load(), 1000);
    EXPECT_EQ(readResult.load(), -1);
    EXPECT_EQ(PortCount(p), -1);
}

// Several writers at once into one port held by its handle, with blocks small enough to be
// used again and larger ones: the reader, taking them in place, gets every writer's blocks
// whole and in that writer's order, and nothing is left over.
TEST(Ports, SeveralWritersIntoAHeldPortKeepEachOnesOrder) {
    const int32 id = CreatePort("writers", 255);
    const XPortHandle port = FindPort(id);
    ASSERT_TRUE(port);
    EXPECT_FALSE(FindPort(id + 1000));
    constexpr int kWriters = 4;
    constexpr int32 kEach = 20000;
    // Block i of writer w: code w, length 8 + (i % 7) * 60 bytes, each byte (w + i + k) & 0xFF
    // after the leading (w, i).
    struct Fill {
        int32 w, i, length;
    };
    auto fill = [](void* data, void* context) {
        const Fill* f = static_cast<const Fill*>(context);
        uint8* bytes = static_cast<uint8*>(data);
        std::memcpy(bytes, &f->w, 4);
        std::memcpy(bytes + 4, &f->i, 4);
        for (int32 k = 8; k < f->length; ++k) bytes[k] = uint8(f->w + f->i + k);
        return true;
    };
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int32 i = 0; i < kEach; ++i) {
                Fill f{w, i, 8 + (i % 7) * 60};
                ASSERT_EQ(WritePortWith(port, w, f.length, fill, &f), 0);
            }
        });
    }
    struct Seen {
        std::vector<int32> next = std::vector<int32>(kWriters, 0);
        int32 total = 0;
        bool whole = true;
    } seen;
    auto check = [](int32 code, const void* data, int32 length, void* context) {
        Seen* s = static_cast<Seen*>(context);
        const uint8* bytes = static_cast<const uint8*>(data);
        int32 w = -1, i = -1;
        std::memcpy(&w, bytes, 4);
        std::memcpy(&i, bytes + 4, 4);
        bool ok = w == code && w >= 0 && w < kWriters && i == s->next[size_t(w)] && length == 8 + (i % 7) * 60;
        for (int32 k = 8; ok && k < length; ++k) ok = bytes[k] == uint8(w + i + k);
        s->whole = s->whole && ok;
        if (w >= 0 && w < kWriters) ++s->next[size_t(w)];
        ++s->total;
    };
    while (seen.total < kWriters * kEach && ReadPortWith(port, 5000, check, &seen) == 0) {}
    for (auto& t : writers) t.join();
    EXPECT_EQ(seen.total, kWriters * kEach);
    EXPECT_TRUE(seen.whole);
    EXPECT_EQ(PortCount(id), 0);
    EXPECT_EQ(ReadPortWith(port, 0, check, &seen), -1);
    // Draining takes every waiting block at once, oldest first.
    for (int32 i = 0; i < 3; ++i) {
        Fill g{0, i, 8 + (i % 7) * 60};
        ASSERT_EQ(WritePortWith(port, 0, g.length, fill, &g), 0);
    }
    seen.next.assign(kWriters, 0);
    seen.total = 0;
    EXPECT_EQ(DrainPort(port, check, &seen), 3);
    EXPECT_EQ(seen.total, 3);
    EXPECT_TRUE(seen.whole);
    EXPECT_EQ(PortCount(id), 0);
    EXPECT_EQ(DrainPort(port, check, &seen), 0);
    // Once deleted, the held port answers -1 to writers and readers alike.
    EXPECT_EQ(DeletePort(id), 0);
    Fill f{0, 0, 8};
    EXPECT_EQ(WritePortWith(port, 0, 8, fill, &f), -1);
    EXPECT_EQ(ReadPortWith(port, 0, check, &seen), -1);
}

// A drain in portions takes the blocks that waited when its first portion was taken, oldest
// first and at most a portion at a time; blocks written meanwhile wait for the next reader.
// A port emptied and filled again, block by block, keeps its order and its count.
TEST(Ports, DrainsInPortionsTakeWhatWaitedWhenTheyBegan) {
    const int32 id = CreatePort("portions", 255);
    const XPortHandle port = FindPort(id);
    ASSERT_TRUE(port);
    auto write = [id](int32 value) { return WritePort(id, 7, &value, 4, -2); };
    std::vector<int32> got;
    auto collect = [](int32 code, const void* data, int32 length, void* context) {
        int32 value = -1;
        if (code == 7 && length == 4) std::memcpy(&value, data, 4);
        static_cast<std::vector<int32>*>(context)->push_back(value);
    };
    for (int32 i = 0; i < 10; ++i) ASSERT_EQ(write(i), 0);
    XPortDrain drain;
    EXPECT_EQ(DrainPortPortion(port, drain, 4, collect, &got), 4);
    EXPECT_FALSE(drain.done);
    for (int32 i = 10; i < 15; ++i) ASSERT_EQ(write(i), 0);
    EXPECT_EQ(PortCount(id), 11);
    EXPECT_EQ(DrainPortPortion(port, drain, 4, collect, &got), 4);
    EXPECT_EQ(DrainPortPortion(port, drain, 4, collect, &got), 2);
    EXPECT_TRUE(drain.done);
    EXPECT_EQ(DrainPortPortion(port, drain, 4, collect, &got), 0);
    EXPECT_EQ(PortCount(id), 5);
    // A portion that ends exactly on the drain's last block ends the drain.
    XPortDrain exact;
    EXPECT_EQ(DrainPortPortion(port, exact, 5, collect, &got), 5);
    EXPECT_TRUE(exact.done);
    XPortDrain none;
    EXPECT_EQ(DrainPortPortion(port, none, 5, collect, &got), 0);
    EXPECT_TRUE(none.done);
    // Emptied and filled again, one block and then two at a time.
    for (int32 i = 15; i < 45; i += 3) {
        ASSERT_EQ(write(i), 0);
        EXPECT_EQ(PortCount(id), 1);
        EXPECT_EQ(DrainPort(port, collect, &got), 1);
        EXPECT_EQ(PortCount(id), 0);
        ASSERT_EQ(write(i + 1), 0);
        ASSERT_EQ(write(i + 2), 0);
        int32 code = 0, value = -1;
        ASSERT_EQ(ReadPort(id, &code, &value, 4, 0), 0);
        got.push_back(value);
        EXPECT_EQ(PortCount(id), 1);
        ASSERT_EQ(ReadPort(id, &code, &value, 4, 0), 0);
        got.push_back(value);
        EXPECT_EQ(ReadPort(id, &code, &value, 4, 0), -1);
    }
    ASSERT_EQ(got.size(), 45u);
    for (int32 i = 0; i < 45; ++i) EXPECT_EQ(got[size_t(i)], i);
    DeletePort(id);
}

// Another reader taking blocks between a drain's portions (a nested round of the same
// looper) takes them from the drain: the drain ends once its last block is gone, whoever
// took it, and never goes on into the blocks written after it began, even when one of
// those lands where its last block was.
TEST(Ports, ADrainEndsWhenAnotherReaderTakesItsLastBlock) {
    struct Case {
        const char* what;
        int32 takenByOther;  // of the six blocks, after the drain's first portion of two
        int32 leftForTheDrain;
    } cases[] = {
        {"the other reader takes one block", 1, 3},
        {"the other reader takes the rest, the last block included", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32 id = CreatePort("shared drain", 255);
        const XPortHandle port = FindPort(id);
        ASSERT_TRUE(port);
        auto write = [id](int32 value) { return WritePort(id, 7, &value, 4, -2); };
        std::vector<int32> got;
        auto collect = [](int32, const void* data, int32 length, void* context) {
            int32 value = -1;
            if (length == 4) std::memcpy(&value, data, 4);
            static_cast<std::vector<int32>*>(context)->push_back(value);
        };
        for (int32 i = 0; i < 6; ++i) ASSERT_EQ(write(i), 0);
        XPortDrain drain;
        ASSERT_EQ(DrainPortPortion(port, drain, 2, collect, &got), 2);
        for (int32 i = 0; i < c.takenByOther; ++i) {
            int32 code = 0, value = -1;
            ASSERT_EQ(ReadPort(id, &code, &value, 4, 0), 0);
            EXPECT_EQ(value, 2 + i);
        }
        // Writers go on; the block freed last is the first to be used again.
        for (int32 i = 6; i < 10; ++i) ASSERT_EQ(write(i), 0);
        int32 rounds = 0;
        while (!drain.done && rounds++ < 100) DrainPortPortion(port, drain, 2, collect, &got);
        EXPECT_TRUE(drain.done);
        std::vector<int32> expected = {0, 1};
        for (int32 i = 0; i < c.leftForTheDrain; ++i) expected.push_back(2 + c.takenByOther + i);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(PortCount(id), 4);
        DeletePort(id);
    }
}

// Drains begun while others are under way, with blocks written all along, take portions
// in random turns, beside single reads: every block is taken once and in order, a drain
// takes no block written after it began, and it is done once no block it began with is
// left, whoever took its last one. With more drains under way at once than the port keeps
// apart, the latest of them end together, at the newest end among them.
TEST(Ports, InterleavedDrainsEachEndWhereTheyBegan) {
    for (const int32 most : {4, kXPortDrainsKeptApart, 3 * kXPortDrainsKeptApart}) {
        SCOPED_TRACE(most);
        std::mt19937 random{uint32(most)};
        const int32 id = CreatePort("interleaved drains", 100000);
        const XPortHandle port = FindPort(id);
        ASSERT_TRUE(port);
        int32 written = 0;
        struct Taken {
            std::vector<int32> values;
        } taken;
        auto collect = [](int32, const void* data, int32 length, void* context) {
            int32 value = -1;
            if (length == 4) std::memcpy(&value, data, 4);
            static_cast<Taken*>(context)->values.push_back(value);
        };
        struct Open {
            XPortDrain drain;
            int32 end;  // the last block written when it began
        };
        std::vector<Open> open;
        int32 mostOpen = 0;
        int32 latestEnd = -1;  // of the drain begun last
        for (int step = 0; step < 3000; ++step) {
            for (uint32 n = random() % 4; n > 0; --n, ++written) ASSERT_EQ(WritePort(id, 7, &written, 4, -2), 0);
            const uint32 what = random() % 8;
            if (what == 0) {
                int32 code = 0, value = -1;
                if (ReadPort(id, &code, &value, 4, 0) == 0) taken.values.push_back(value);
                continue;
            }
            const size_t before = taken.values.size();
            size_t i = 0;
            if (open.empty() || (what <= 3 && int32(open.size()) < most)) {
                open.push_back(Open{XPortDrain{}, written - 1});
                latestEnd = written - 1;
                i = open.size() - 1;
            } else {
                i = random() % open.size();
            }
            DrainPortPortion(port, open[i].drain, 1 + int32(random() % 2), collect, &taken);
            mostOpen = std::max(mostOpen, int32(open.size()));
            // Drains kept apart end where they began; beyond that, no later than the newest.
            const int32 bound = most > kXPortDrainsKeptApart ? latestEnd : open[i].end;
            for (size_t k = before; k < taken.values.size(); ++k) ASSERT_LE(taken.values[k], bound);
            if (open[i].drain.done) {
                const int32 nextLeft = taken.values.empty() ? 0 : taken.values.back() + 1;
                EXPECT_GT(nextLeft, open[i].end) << "a drain ended with blocks it began with left";
                open.erase(open.begin() + std::ptrdiff_t(i));
            }
        }
        EXPECT_EQ(mostOpen, most);
        // The drains still under way end too, and what is left is read in order.
        for (Open& o : open) {
            for (int portions = 0; !o.drain.done && portions < 100000; ++portions)
                DrainPortPortion(port, o.drain, 3, collect, &taken);
            EXPECT_TRUE(o.drain.done);
        }
        XPortDrain rest;
        while (!rest.done) DrainPortPortion(port, rest, 5, collect, &taken);
        ASSERT_EQ(taken.values.size(), size_t(written));
        for (size_t k = 0; k < taken.values.size(); ++k) ASSERT_EQ(taken.values[k], int32(k));
        DeletePort(id);
    }
}

// Writers racing a reader that takes blocks one at a time and in portions of every size:
// each writer's blocks arrive whole, once and in its order, and none is left.
TEST(Ports, WritersRacingPortionDrainsKeepEachOnesOrder) {
    const int32 id = CreatePort("racing portions", 255);
    const XPortHandle port = FindPort(id);
    ASSERT_TRUE(port);
    constexpr int kWriters = 4;
    constexpr int32 kEach = 20000;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([id, w] {
            for (int32 i = 0; i < kEach; ++i) {
                const int32 pair[2] = {w, i};
                ASSERT_EQ(WritePort(id, w, pair, 8, -2), 0);
            }
        });
    }
    struct Seen {
        int32 next[kWriters] = {};
        int32 total = 0;
        bool inOrder = true;
    } seen;
    auto check = [](int32 code, const void* data, int32 length, void* context) {
        Seen* s = static_cast<Seen*>(context);
        int32 pair[2] = {-1, -1};
        if (length == 8) std::memcpy(pair, data, 8);
        const bool known = pair[0] == code && code >= 0 && code < kWriters;
        s->inOrder = s->inOrder && known && pair[1] == s->next[code];
        if (known) ++s->next[code];
        ++s->total;
    };
    const Clock::time_point start = Clock::now();
    for (int32 round = 0; seen.total < kWriters * kEach && MsSince(start) < 60000; ++round) {
        if (round % 3 == 0) {
            (void)ReadPortWith(port, 1, check, &seen);
            continue;
        }
        XPortDrain drain;
        while (!drain.done) DrainPortPortion(port, drain, 1 + round % 7, check, &seen);
    }
    for (auto& t : writers) t.join();
    EXPECT_EQ(seen.total, kWriters * kEach);
    EXPECT_TRUE(seen.inOrder);
    EXPECT_EQ(PortCount(id), 0);
    DeletePort(id);
}

// A writer into a handle that its reader owns (a looper posting to itself from another
// thread): the reader takes the block, deletes the port and lets its handle go while the
// writer may still be inside its write, waking the reader. The write keeps the port alive
// until it is done (ASan and TSan see it when it does not).
TEST(Ports, AWriteOutlivesTheReaderLettingItsHandleGo) {
    for (int round = 0; round < 200; ++round) {
        const int32 id = CreatePort("owned", 8);
        auto owned = std::make_unique<XPortHandle>(FindPort(id));
        const XPortHandle& readersHandle = *owned;
        std::atomic<int32> read{1};
        std::thread reader([&] {
            read = ReadPortWith(
                *owned, platform::kInfinite, [](int32, const void*, int32, void*) {}, nullptr);
            DeletePort(id);
            owned.reset();
        });
        // Every other round the reader is most likely asleep on the port, so that the write
        // also wakes it.
        if (round % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
        EXPECT_EQ(WritePortWith(
                      readersHandle, 1, 4, [](void*, void*) { return true; }, nullptr),
                  0);
        reader.join();
        EXPECT_EQ(read.load(), 0);
    }
}

TEST(Ports, EveryBlockGoesBackToItsPoolReadOrDeleted) {
    // Blocks of each size (two pools and the heap) through a port: the ones read and the
    // ones still waiting when the port is deleted all go back.
    XChunkPool::TrimAll();
    const int64 before = XChunkPool::AllStats().blocksOut;
    const int32 p = CreatePort("pooled", 255);
    std::vector<uint8> data(1000, 7);
    const int32 sizes[] = {0, 20, 96, 97, 240, 241, 1000};
    for (int round = 0; round < 3000; ++round)
        for (int32 size : sizes) ASSERT_EQ(WritePort(p, size, data.data(), size), 0);
    std::vector<uint8> in;
    int32 code = 0, length = 0;
    for (int i = 0; i < 2000 * 7; ++i) {
        ASSERT_EQ(ReadPortBlock(p, &code, in, &length, 0), 0);
        ASSERT_EQ(length, code);
    }
    EXPECT_EQ(PortCount(p), 1000 * 7);
    EXPECT_EQ(DeletePort(p), 0);
    XChunkPool::TrimAll();
    EXPECT_EQ(XChunkPool::AllStats().blocksOut, before);
}

// A deleted port's record serves a later port once its last handle has gone: the later port
// starts empty, with its own name and capacity, and nothing of the earlier one leaks into it.
TEST(Ports, ALaterPortStartsEmptyInAnEarlierPortsRecord) {
    XChunkPool::TrimAll();
    const int64 before = XChunkPool::AllStats().blocksOut;
    for (int round = 0; round < 20; ++round) {
        const int32 id = CreatePort(round % 2 == 0 ? "even" : "odd", 10 + round);
        XPortHandle port = FindPort(id);
        ASSERT_TRUE(port);
        EXPECT_EQ(PortCount(id), 0);
        EXPECT_EQ(PortName(id), round % 2 == 0 ? "even" : "odd");
        EXPECT_EQ(PortCapacity(id), 10 + round);
        for (int32 i = 0; i < round; ++i) ASSERT_EQ(WritePort(id, round, &i, 4), 0);
        int32 code = -1, value = -1;
        if (round > 0) {
            ASSERT_EQ(ReadPort(id, &code, &value, 4, 0), 0);
            EXPECT_EQ(code, round);
            EXPECT_EQ(value, 0);
        }
        EXPECT_EQ(DeletePort(id), 0);
        // Blocks written through the handle after the deletion are refused.
        EXPECT_EQ(WritePortWith(port, round, 0, nullptr, nullptr), -1);
        port.reset();
    }
    XChunkPool::TrimAll();
    EXPECT_EQ(XChunkPool::AllStats().blocksOut, before);
}

TEST(Ports, DeleteAllPortsEmptiesTheRegistry) {
    const int32 a = CreatePort("a", 4);
    const int32 b = CreatePort("b", 4);
    WritePort(a, 1, "abc", 3);
    DeleteAllPorts();
    EXPECT_EQ(WritePort(a, 1, "x", 1), -1);
    EXPECT_EQ(ReadPort(b, nullptr, nullptr, 0, 0), -1);
    EXPECT_GT(CreatePort("after", 4), b);
}

}  // namespace
