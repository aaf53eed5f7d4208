// LcdTextTable: the LCD traffic on its way from the MIDI thread to the application, coalesced.
// The decoders put texts and clears in, the surface link the column counts of a mode change;
// the table keeps one wake-up message 'lcdp' posted to the application at most, and the
// application takes every entry waiting when that message arrives and hands each to the LCD
// grid of its unit as the message it stands for (1004009 {"lcd_text", "row", "col",
// "surfaceIndex"}, 1004010 {"surfaceIndex"}, 'cols' {"numLCDCols", "surfaceIndex"}).
//
// A strip shows only its latest texts, so what a later entry of the same unit hides is dropped
// on the way in: a text each of whose cells a later text writes again, and everything of a
// unit before its clear or its column count (both empty the whole strip; a column count keeps
// a clear after it). The entries left, taken oldest first, leave every strip exactly as all
// the entries would have; the table holds at most one text per cell of a unit, so its size
// (and the application's port) stays bounded whatever the rate of the traffic.
//
// Any thread may put; the lock is held only for the table's own work. The wake-up is posted
// outside the lock.
#pragma once

#include "core/XMessage.h"
#include "core/XMessageCodes.h"
#include "core/XTypes.h"

#include <array>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The application's wake-up: entries wait in the table ('lcdp', no fields).
constexpr int32 kMsgLcdPending = XFourCC("lcdp");

// One entry as the application takes it: what is 1004009 (text), 1004010 (clear) or 'cols'.
struct LcdEntry {
    int32 what = 0;
    int32 unit = 0;
    int32 row = 0;
    int32 col = 0;
    int32 columns = 0;
    std::string text;

    // The message the entry stands for.
    void ToMessage(XMessage& message) const;
};

class LcdTextTable {
public:
    // The strips' rows and the largest column count a strip's grid may have: a text at or past
    // them never shows, and one that runs past the last column is cut there.
    static constexpr int32 kRows = 2;
    static constexpr int32 kColumns = 256;

    // wake posts the wake-up and answers whether it went; units: the units with a strip
    // (entries for others are never shown and are ignored).
    LcdTextTable(int32 units, std::function<bool()> wake);
    LcdTextTable(const LcdTextTable&) = delete;
    LcdTextTable& operator=(const LcdTextTable&) = delete;

    // The program's table: three units, the wake-up posted to the application looper.
    static LcdTextTable& Instance();

    // A text at a row and column of the unit's strip (a null text is empty; a text ends at its
    // first NUL).
    void PutText(int32 unit, const char* text, int32 row, int32 col);
    void PutClear(int32 unit);
    void PutColumns(int32 unit, int32 columns);

    // Every entry waiting, oldest first; the next put posts a new wake-up.
    std::vector<LcdEntry> TakePending();

    // Entries waiting now.
    size_t PendingCount() const;
    // Texts dropped because later entries hid them before they were taken.
    int64 Superseded() const;
    // Wake-ups posted (for tests and diagnostics).
    int64 WakesPosted() const;

private:
    struct Entry {
        LcdEntry entry;
        uint64 order = 0;
        int32 cells = 0;  // cells of a text that no later text writes
        std::list<Entry>::iterator self;
    };
    using Cells = std::array<Entry*, kColumns>;
    struct Unit {
        std::list<Entry> entries;  // oldest first
        // The text that writes each cell last, per row (made when first needed).
        std::unique_ptr<Cells> lastWriter[kRows];
    };

    // Under the lock: drops the unit's entries (a clear keeps the column count before it).
    void DropEntries(Unit& unit, bool keepColumns);
    // After a put, outside the lock: posts the wake-up unless one is on its way.
    void WakeIfIdle(bool post);

    mutable std::mutex fLock;
    std::vector<Unit> fUnits;
    std::function<bool()> fWake;
    uint64 fNextOrder = 0;
    size_t fCount = 0;
    bool fWakePosted = false;
    int64 fSuperseded = 0;
    int64 fWakes = 0;
};
