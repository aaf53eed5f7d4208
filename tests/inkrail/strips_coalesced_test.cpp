// The LCD table against the LCD grid itself: random traffic of texts, clears and column counts
// for the surface's units, coalesced in the table and taken at random moments, leaves every
// grid as handing each message to it in order does (its cells and its lit fields), with a
// bounded number of entries waiting whatever the traffic; also with the traffic put in from
// another thread while the application takes.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/XMessage.h"
#include "link/LcdTextTable.h"
#include "models/XLCDGrid.h"

namespace {

constexpr int kUnits = 3;

// A grid without a screen: the store, the lit fields and the messages of the real one.
class Grid : public XLCDGrid {
public:
    Grid() {
        numRows = 2;
        numCols = 56;
        numFields = 8;
        brighten = true;
        PrepareGrid();
    }
    void Take(XMessage& message) { (void)HandleGridMessage(&message); }
    int32 CellHeight() const override { return 10; }

protected:
    bool HasPort() const override { return true; }
    void MakePort() override {}
    int32 PortWidth() const override { return 400; }
    void SyncPortStyle() override {}
    void ErasePort() override {}
    void DrawCell(const XRect&, char, unsigned, unsigned, bool) override {}
    void InvalidateCells(const XRect&) override {}
    void InvalidateGrid() override {}
    int32 RightEdge() const override { return 400; }
    void RestartLitPulse(int32, uint32) override {}
};

// What a strip shows: its column count, every cell of its rows, its lit fields.
std::string Shown(const Grid& grid) {
    std::string out = std::to_string(grid.numCols) + ":";
    for (unsigned r = 0; r < grid.numRows; ++r) {
        for (unsigned c = 0; c < grid.numCols; ++c) out += grid.CharAt(c, r) ? grid.CharAt(c, r) : '_';
        out += '|';
    }
    for (unsigned f = 0; f < grid.numFields * grid.numRows; ++f) out += grid.IsFieldLit(f) ? 'L' : '.';
    return out;
}

// One piece of traffic as the decoders and the surface link hand it on.
struct Put {
    int32 what;
    int32 unit, row, col, columns;
    std::string text;
};

Put RandomPut(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int kind = pick(0, 99);
    // Now and then a unit, row or column that has no strip or cell.
    const int32 unit = pick(0, 40) == 0 ? pick(-1, 4) : pick(0, kUnits - 1);
    if (kind < 8) return {kXMsgLCDClear, unit, 0, 0, 0, ""};
    if (kind < 12) return {kXMsgLCDCols, unit, 0, 0, pick(0, 1) ? 56 : 40, ""};
    const int32 row = pick(0, 30) == 0 ? pick(-1, 3) : pick(0, 1);
    const int32 col = pick(0, 30) == 0 ? pick(-2, 300) : pick(0, 60);
    std::string text(size_t(pick(0, 3) == 0 ? pick(0, 112) : pick(0, 8)), ' ');
    for (char& ch : text) ch = pick(0, 50) == 0 ? char(pick(1, 31)) : char(pick('0', 'Z'));
    return {kXMsgLCDText, unit, row, col, 0, text};
}

void PutInto(LcdTextTable& table, const Put& put) {
    if (put.what == kXMsgLCDText)
        table.PutText(put.unit, put.text.c_str(), put.row, put.col);
    else if (put.what == kXMsgLCDClear)
        table.PutClear(put.unit);
    else
        table.PutColumns(put.unit, put.columns);
}

// Every message in order, as the application forwards it (units without a grid are dropped).
void ApplyInOrder(Grid (&grids)[kUnits], const Put& put) {
    if (put.unit < 0 || put.unit >= kUnits) return;
    LcdEntry entry{put.what, put.unit, put.row, put.col, put.columns, put.text};
    XMessage message;
    entry.ToMessage(message);
    grids[put.unit].Take(message);
}

void ApplyTaken(Grid (&grids)[kUnits], const std::vector<LcdEntry>& taken) {
    for (const LcdEntry& entry : taken) {
        ASSERT_TRUE(entry.unit >= 0 && entry.unit < kUnits) << entry.unit;
        XMessage message;
        entry.ToMessage(message);
        grids[entry.unit].Take(message);
    }
}

// At most one text per cell of a unit, and its clear and column count.
constexpr size_t kBound = size_t(kUnits) * (LcdTextTable::kRows * LcdTextTable::kColumns + 2);

TEST(LcdTable, CoalescedTrafficLeavesEveryStripAsAllOfItInOrder) {
    std::mt19937 rng(5150);
    for (int sequence = 0; sequence < 400; ++sequence) {
        SCOPED_TRACE(sequence);
        int wakes = 0;
        LcdTextTable table(kUnits, [&] { return ++wakes, true; });
        Grid everything[kUnits], coalesced[kUnits];
        const int length = std::uniform_int_distribution<int>(1, 600)(rng);
        int takes = 0;
        for (int i = 0; i < length; ++i) {
            if (std::uniform_int_distribution<int>(0, 19)(rng) == 0) {
                ApplyTaken(coalesced, table.TakePending());
                ++takes;
                continue;
            }
            const Put put = RandomPut(rng);
            PutInto(table, put);
            ApplyInOrder(everything, put);
            ASSERT_LE(table.PendingCount(), kBound);
        }
        ApplyTaken(coalesced, table.TakePending());
        EXPECT_LE(wakes, takes + 1) << "one wake-up on its way at most";
        for (int u = 0; u < kUnits; ++u) EXPECT_EQ(Shown(coalesced[u]), Shown(everything[u])) << "unit " << u;
    }
}

// A clear and a text after it, a text and a clear after it, column counts around them: the
// exact entries taken, in order.
TEST(LcdTable, KeepsTheOrderThatMatters) {
    LcdTextTable table(kUnits, [] { return true; });
    // Each entry as a kind letter (Text, Clear, Number of columns), its unit and its text or count.
    auto taken = [&] {
        std::vector<std::string> out;
        for (const LcdEntry& e : table.TakePending()) {
            const char kind = e.what == kXMsgLCDText ? 'T' : e.what == kXMsgLCDClear ? 'C' : 'N';
            out.push_back(std::string(1, kind) + std::to_string(e.unit) + ":" +
                          (e.what == kXMsgLCDCols ? std::to_string(e.columns) : e.text));
        }
        return out;
    };
    using V = std::vector<std::string>;

    table.PutClear(0);
    table.PutText(0, "after", 0, 0);
    EXPECT_EQ(taken(), (V{"C0:", "T0:after"}));

    table.PutText(1, "before", 0, 0);
    table.PutText(0, "other unit", 1, 0);
    table.PutClear(1);
    EXPECT_EQ(taken(), (V{"T0:other unit", "C1:"}));

    table.PutText(2, "old mode", 0, 0);
    table.PutColumns(2, 40);
    table.PutClear(2);
    table.PutText(2, "new", 0, 3);
    EXPECT_EQ(taken(), (V{"N2:40", "C2:", "T2:new"}));

    // Only a text whose every cell a later one writes goes; a text cut at the last column.
    table.PutText(0, "abcdef", 0, 0);
    table.PutText(0, "Q", 0, 3);
    table.PutText(0, "XY", 0, 0);
    table.PutText(0, "wxyz", 0, 2);
    table.PutText(0, std::string(300, 'L').c_str(), 1, 250);
    EXPECT_EQ(taken(), (V{"T0:XY", "T0:wxyz", "T0:LLLLLL"}));
    EXPECT_EQ(table.Superseded(), 4);  // "before", "old mode", "abcdef" and "Q"

    // Nothing that no strip can show is kept.
    table.PutText(3, "no unit", 0, 0);
    table.PutText(0, "no row", 2, 0);
    table.PutText(0, "past the end", 0, 256);
    table.PutText(0, "", 1, 2);
    table.PutText(0, nullptr, 1, 2);
    table.PutClear(-1);
    EXPECT_EQ(table.PendingCount(), 0u);
}

// An endless flood puts one wake-up on its way and keeps the entries bounded; a wake-up that
// cannot be posted is tried again by the next put.
TEST(LcdTable, AFloodWaitsInBoundedRoomBehindOneWakeUp) {
    bool refuse = true;
    int wakes = 0;
    LcdTextTable table(kUnits, [&] { return !refuse && ++wakes > 0; });
    table.PutText(0, "lost wake", 0, 0);
    refuse = false;
    std::mt19937 rng(7);
    for (int i = 0; i < 200000; ++i) PutInto(table, RandomPut(rng));
    EXPECT_EQ(wakes, 1);
    EXPECT_LE(table.PendingCount(), kBound);
    EXPECT_GT(table.Superseded(), 100000);
    EXPECT_LE(table.TakePending().size(), kBound);
    table.PutClear(1);
    EXPECT_EQ(wakes, 2);
}

// The MIDI thread puts while the application's thread takes at each wake-up: the strips end as
// all of the traffic in order leaves them.
TEST(LcdTable, PutsFromAnotherThreadWhileTheApplicationTakes) {
    std::mutex lock;
    std::condition_variable woken;
    int wakes = 0;
    LcdTextTable table(kUnits, [&] {
        std::lock_guard<std::mutex> hold(lock);
        ++wakes;
        woken.notify_one();
        return true;
    });
    std::vector<Put> sent;
    std::atomic<bool> done{false};
    std::thread midi([&] {
        std::mt19937 rng(99);
        for (int i = 0; i < 100000; ++i) {
            sent.push_back(RandomPut(rng));
            PutInto(table, sent.back());
        }
        done = true;
        std::lock_guard<std::mutex> hold(lock);
        woken.notify_one();
    });
    Grid everything[kUnits], coalesced[kUnits];
    int seen = 0, takes = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock);
            woken.wait(hold, [&] { return wakes > seen || done; });
            seen = wakes;
        }
        ApplyTaken(coalesced, table.TakePending());
        ++takes;
        if (done) break;
    }
    midi.join();
    ApplyTaken(coalesced, table.TakePending());
    for (const Put& put : sent) ApplyInOrder(everything, put);
    for (int u = 0; u < kUnits; ++u) EXPECT_EQ(Shown(coalesced[u]), Shown(everything[u])) << "unit " << u;
    std::printf("%d takes for %zu puts\n", takes, sent.size());
}

}  // namespace
