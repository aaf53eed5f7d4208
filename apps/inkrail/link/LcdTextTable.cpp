/*
 * Holds LCD updates until the application fetches them, keeping just those that still matter. Each
 * put appends an entry to its unit's list and removes entries it has made invisible. The first put
 * after a fetch also posts one wake, and TakePending then hands everything over in the order it
 * was put. Lists, counters and the wake flag are guarded by fLock, which is released before the
 * wake is posted.
 */
#include "link/LcdTextTable.h"

#include "core/XApplication.h"

#include <algorithm>
#include <cstring>

// Adds only the fields that belong to the kind of entry; a clear carries just the unit.
void LcdEntry::ToMessage(XMessage& message) const {
    message.what = what;
    if (what == kXMsgLCDText) {
        message.AddString("lcd_text", text.c_str());
        message.AddInt32("row", row);
        message.AddInt32("col", col);
    } else if (what == kXMsgLCDCols) {
        message.AddInt32("numLCDCols", columns);
    }
    message.AddInt32("surfaceIndex", unit);
}

// A negative count becomes 0, and the table then ignores every put.
LcdTextTable::LcdTextTable(int32 units, std::function<bool()> wake)
    : fUnits(size_t(std::max<int32>(units, 0))), fWake(std::move(wake)) {}

LcdTextTable& LcdTextTable::Instance() {
    // Allocated once and never deleted, so it stays usable for late callers while the program
    // shuts down. The wake reports failure as long as there is no application.
    static LcdTextTable* table = new LcdTextTable(3, [] {
        XApplication* app = GetApplication();
        if (!app) return false;
        XMessage wake(kMsgLcdPending);
        return app->PostMessage(&wake) == kXOk;
    });
    return *table;
}

void LcdTextTable::PutText(int32 unit, const char* text, int32 row, int32 col) {
    if (unit < 0 || size_t(unit) >= fUnits.size() || row < 0 || row >= kRows || col < 0 || col >= kColumns) return;
    // Counts no further than the row's right edge, so longer text is cut there and the cell loop
    // below stays in range. Null counts as empty.
    const size_t length = text ? strnlen(text, size_t(kColumns - col)) : 0;
    if (length == 0) return;  // writes no cell
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(fLock);
        Unit& u = fUnits[size_t(unit)];
        u.entries.emplace_back();
        Entry& entry = u.entries.back();
        // The entry keeps its own list position, so a later put can erase it without searching.
        // The cells point to entries as well, so entries must not move while they are listed.
        entry.self = std::prev(u.entries.end());
        entry.order = fNextOrder++;
        entry.entry.what = kXMsgLCDText;
        entry.entry.unit = unit;
        entry.entry.row = row;
        entry.entry.col = col;
        entry.entry.text.assign(text, length);
        ++fCount;
        if (!u.lastWriter[row]) {
            u.lastWriter[row] = std::make_unique<Cells>();
            u.lastWriter[row]->fill(nullptr);
        }
        Cells& cells = *u.lastWriter[row];
        // Each cell remembers the last entry to write it, and an entry goes when its last cell is
        // taken over. After "ABCDE" at column 0, "XY" at 0 leaves the older entry 3 cells and it
        // stays; "XYZ" at 2 then takes those and removes it.
        for (size_t c = size_t(col); c < size_t(col) + length; ++c) {
            Entry* hidden = cells[c];
            cells[c] = &entry;
            ++entry.cells;
            if (hidden && --hidden->cells == 0) {
                u.entries.erase(hidden->self);
                --fCount;
                ++fSuperseded;
            }
        }
        // Read and set under one lock, so of several putting threads only one posts the wake.
        post = !fWakePosted;
        fWakePosted = true;
    }
    // Has to stay outside the block above: WakeIfIdle takes fLock itself and would otherwise
    // deadlock.
    WakeIfIdle(post);
}

// A clear makes the unit's waiting texts and earlier clears pointless, so they are dropped. A
// waiting column count survives, since a clear does not replace it.
void LcdTextTable::PutClear(int32 unit) {
    if (unit < 0 || size_t(unit) >= fUnits.size()) return;
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(fLock);
        Unit& u = fUnits[size_t(unit)];
        DropEntries(u, true);
        u.entries.emplace_back();
        Entry& entry = u.entries.back();
        entry.self = std::prev(u.entries.end());
        entry.order = fNextOrder++;
        entry.entry.what = kXMsgLCDClear;
        entry.entry.unit = unit;
        ++fCount;
        post = !fWakePosted;
        fWakePosted = true;
    }
    WakeIfIdle(post);
}

void LcdTextTable::PutColumns(int32 unit, int32 columns) {
    if (unit < 0 || size_t(unit) >= fUnits.size()) return;
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(fLock);
        Unit& u = fUnits[size_t(unit)];
        // A new column count drops everything waiting for the unit, older counts and clears
        // included.
        DropEntries(u, false);
        u.entries.emplace_back();
        Entry& entry = u.entries.back();
        entry.self = std::prev(u.entries.end());
        entry.order = fNextOrder++;
        entry.entry.what = kXMsgLCDCols;
        entry.entry.unit = unit;
        entry.entry.columns = columns;
        ++fCount;
        post = !fWakePosted;
        fWakePosted = true;
    }
    WakeIfIdle(post);
}

// The caller must hold fLock. Only dropped texts count as superseded, not clears or column counts.
void LcdTextTable::DropEntries(Unit& unit, bool keepColumns) {
    for (auto it = unit.entries.begin(); it != unit.entries.end();) {
        if (keepColumns && it->entry.what == kXMsgLCDCols) {
            ++it;
            continue;
        }
        if (it->entry.what == kXMsgLCDText) ++fSuperseded;
        it = unit.entries.erase(it);
        --fCount;
    }
    // The cells may still point to entries just erased; without this reset the next PutText would
    // follow dangling pointers.
    for (auto& cells : unit.lastWriter)
        if (cells) cells->fill(nullptr);
}

// Only the put that set the flag gets true here. If the wake fails, its entry stays in the table
// and the flag is taken back.
void LcdTextTable::WakeIfIdle(bool post) {
    if (!post) return;
    if (fWake && fWake()) {
        std::lock_guard<std::mutex> lock(fLock);
        ++fWakes;
        return;
    }
    // Not posted (no application yet, or its port refused): the next put tries again.
    std::lock_guard<std::mutex> lock(fLock);
    fWakePosted = false;
}

// Resets the wake flag under the same lock that empties the table, so a put arriving afterwards
// posts a new wake and is not left lying.
std::vector<LcdEntry> LcdTextTable::TakePending() {
    std::vector<Entry*> waiting;
    std::vector<LcdEntry> out;
    std::lock_guard<std::mutex> lock(fLock);
    fWakePosted = false;
    waiting.reserve(fCount);
    for (Unit& u : fUnits)
        for (Entry& e : u.entries) waiting.push_back(&e);
    // Each unit has its own list; sorting by the running number restores the order of the puts
    // across units.
    std::sort(waiting.begin(), waiting.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    out.reserve(waiting.size());
    for (Entry* e : waiting) out.push_back(std::move(e->entry));
    // The texts have been moved out by now. Lists and cells must be emptied together, as the cells
    // point into the lists.
    for (Unit& u : fUnits) {
        u.entries.clear();
        for (auto& cells : u.lastWriter)
            if (cells) cells->fill(nullptr);
    }
    fCount = 0;
    return out;
}

size_t LcdTextTable::PendingCount() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fCount;
}

int64 LcdTextTable::Superseded() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fSuperseded;
}

// Counts wakes that were really posted; failed attempts are left out.
int64 LcdTextTable::WakesPosted() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fWakes;
}
