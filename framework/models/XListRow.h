// The rows of a list, shared by both toolkit editions of the list view: XListRow knows its
// height, compares itself with another row by a column and gives a column's text; each
// edition's list draws the cells. XListStringRow keeps one text per column; XFileRow
// describes one file, folder or drive for the file browsers.
//
// A cell text may be markup instead of text: ".image=<picture name>" draws a picture of
// the resource manager, ".renderCircle" a dot and ".renderArrow" an arrow.
//
// Rows are made with new and handed to a list, which owns them from then on.
#pragma once

#include <memory>
#include <vector>

#include "core/XFolderScan.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XString.h"
#include "core/XTypes.h"

class XListRow;

// What draws the cells of rows: each edition's list column view. A row's Draw hands its
// cell to it.
class XListCellPainter {
public:
    virtual ~XListCellPainter() = default;
    // Draws the row's cell of column in the edition's way.
    virtual void DrawCell(XListRow* row, const XRect& cell, int column, bool selected, bool lit, bool focus,
                          bool dividers) = 0;
};

class XListRow {
public:
    XListRow() = default;
    virtual ~XListRow();
    XListRow(const XListRow&) = delete;
    XListRow& operator=(const XListRow&) = delete;

    // 5 for a separator or without a view (a negative font height), else the font height
    // of the list's view.
    virtual int Height(int fontHeight);
    // Draws the cell of column: the painter's DrawCell.
    virtual void Draw(const XRect& cell, XListCellPainter& painter, int column, bool selected, bool lit, bool focus,
                      bool dividers);
    // Negative, 0 or positive.
    virtual int Compare(XListRow* other, int column) = 0;
    // Whether a press at point hits the cell of column; true.
    virtual bool HitCell(int column, const XRect& cell, XPoint point);
    virtual bool IsSeparator();
    virtual void GetCellText(int column, XString& out) = 0;
    virtual const char* ClassName();
    // The text Compare orders the column by, where the row keeps it (no copy): true with
    // text and length set; false here. Text rows and file rows answer it, and a list of
    // only text rows or only file rows is sorted by these texts (as XString::CompareNoCase
    // orders them) without asking Compare.
    virtual bool SortText(int column, const char*& text, uint32& length) const;

    // Set only through the list's selection operations; lit rows are drawn as selected.
    bool selected = false;
    bool lit = false;
    // Flips at every selection change of the row.
    bool changed = false;
    int32 tag = -1;
};

// What the list's sort reads of a cell text instead of the text: its first 12 bytes
// lower-cased, NULs past its end, as numbers that order as the bytes do (the first byte
// most significant), and whether those bytes hold the text whole. Texts whose keys differ
// order as their keys; equal keys of whole texts are equal texts.
struct XListSortKey {
    static constexpr uint32 kBytes = 12;

    uint64 high = 0;  // bytes 0 to 7
    uint32 low = 0;   // bytes 8 to 11
    bool whole = true;

    // The key of length bytes of text, each byte lowered through lower (256 entries).
    static XListSortKey Of(const char* text, uint32 length, const unsigned char* lower);
    // Only the ASCII letters lowered (platform::LowerCase), as XString::CompareNoCase lowers
    // them in every locale. Lists keep the keys of their text rows' cells by this table.
    static const unsigned char* AsciiLower();
};

class XListStringRow;

// The sort keys of the leading cells of a list's plain text rows, kept by the list apart
// from the rows, each column's keys side by side: a sort reads 16 bytes of a row where the
// list keeps them instead of a cache line of the row wherever the heap put it. A row the
// list keeps keys for has a slot here, and writes the keys of its cells into it whenever it
// changes them.
class XListSortKeys {
public:
    // The columns whose keys are kept; later columns are sorted by their texts.
    static constexpr int kColumns = 4;

    // A kept key as the sort reads it: bytes 0 to 7 of the key (the first most significant),
    // then bytes 8 to 11 in the top half of low, the whole flag in its bit 31, the rest 0.
    struct Kept {
        static constexpr uint64 kWhole = uint64(1) << 31;
        uint64 high = 0;
        uint64 low = kWhole;

        static Kept Of(const XListSortKey& key) {
            return {key.high, (uint64(key.low) << 32) | (key.whole ? kWhole : 0)};
        }
    };

    XListSortKeys() = default;
    // Lets go of the rows that still have slots.
    ~XListSortKeys();
    XListSortKeys(const XListSortKeys&) = delete;
    XListSortKeys& operator=(const XListSortKeys&) = delete;

    // Gives the row a slot and keeps the keys of its cells there: the slot, or -1 when the
    // row has a slot already (here or in another list's keys).
    int32 Attach(XListStringRow* row);
    // Frees a slot for another row; its row keeps no keys from then on.
    void Detach(int32 slot);
    // Lets go of every row and frees the storage.
    void Release();

    // The key of a column (below kColumns) in a slot below Slots().
    const Kept& KeyAt(int column, int32 slot) const {
        return chunks_[size_t(slot) >> kChunkShift]->keys[column][size_t(slot) & kChunkMask];
    }
    // The row of a slot in use, and where it is noted (for asking for it ahead of time).
    XListStringRow* RowOf(int32 slot) const { return *RowAddress(slot); }
    XListStringRow* const* RowAddress(int32 slot) const {
        return &chunks_[size_t(slot) >> kChunkShift]->rows[size_t(slot) & kChunkMask];
    }
    // Slots in use and free: every slot is below this.
    int32 Slots() const { return slots_; }
    // The key bits of a column that have differed between keys kept since the storage was
    // last released (whole flag included): a key bit clear here is the same in every
    // slot's key.
    const Kept& Varying(int column) const { return varying_[column]; }

private:
    friend class XListStringRow;
    // The slots come in chunks of 1024, so that the storage grows without moving what it
    // holds, and each column's keys of a chunk lie together.
    static constexpr int kChunkShift = 10;
    static constexpr size_t kChunkMask = (size_t(1) << kChunkShift) - 1;
    struct Chunk {
        Kept keys[kColumns][size_t(1) << kChunkShift];
        // The row of each slot; null for a free one.
        XListStringRow* rows[size_t(1) << kChunkShift];
    };

    void Keep(int32 slot, int column, const XListSortKey& key);

    std::vector<std::unique_ptr<Chunk>> chunks_;
    int32 slots_ = 0;
    std::vector<int32> free_;
    // The first key kept in each column, and the bits where later ones differed from it.
    Kept first_[kColumns];
    Kept varying_[kColumns] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    bool anyKept_[kColumns] = {};
};

class XListStringRow : public XListRow {
public:
    // The leading cells whose sort keys a list keeps for the row.
    static constexpr int kKeyedCells = XListSortKeys::kColumns;

    explicit XListStringRow(int tag);
    // Frees the row's slot of sort keys, if it has one.
    ~XListStringRow() override;

    // The texts of the column compared without regard to case.
    int Compare(XListRow* other, int column) override;
    void GetCellText(int column, XString& out) override;
    const char* ClassName() override;
    bool SortText(int column, const char*& text, uint32& length) const override;
    virtual void AddCell(const char* text);
    // An empty text is stored as "--"; a column at or past the end appends a new last
    // cell; a negative column does nothing.
    virtual void SetCellText(const char* text, int column);
    virtual void ClearCells();

    int32 CountCells() const { return int32(cells_.size()); }
    // The text of a column where it is kept ("" past the cells): what GetCellText copies.
    const char* CellText(int column) const {
        const XString* cell = CellObject(column);
        return cell ? cell->CStr() : "";
    }
    // The cell of a column; null past the cells.
    const XString* CellObject(int column) const {
        return column >= 0 && size_t(column) < cells_.size() ? &cells_[size_t(column)] : nullptr;
    }
    // The sort key of a column's text by XListSortKey::AsciiLower (an empty text's past the
    // cells).
    XListSortKey CellSortKey(int column) const;

private:
    friend class XListSortKeys;
    // Writes the key of a column below kKeyedCells into the row's slot, if it has one.
    void KeepSortKey(size_t column);

    std::vector<XString> cells_;
    // Where a list keeps the keys of the leading cells; null when no list does.
    XListSortKeys* keyStore_ = nullptr;
    int32 keySlot_ = -1;
};

class XFileRow : public XListRow {
public:
    // Keeps a copy of the entry.
    XFileRow(const XFolderEntry& entry, int tag);
    ~XFileRow() override;

    // The row when its class name is "XFileRow" (a subclass that keeps that name counts),
    // else null; null for null.
    static XFileRow* Cast(XListRow* row);

    int Compare(XListRow* other, int column) override;
    // Column 0 orders by the icon's picture name (every row's markup starts alike).
    bool SortText(int column, const char*& text, uint32& length) const override;
    // 0 the icon markup, 1 the file name, 2 the extension, 3 and 4 the entry's further
    // texts; "-- N/A --" for column 5 and on.
    void GetCellText(int column, XString& out) override;
    const char* ClassName() override;

    XString GetPath() const;
    XString GetFileName() const;
    bool IsDirectory() const;
    bool Exists() const;

    // The kind of an entry (0 for none): drives 9 to 14, folders 8, text files 1, media 5,
    // other files 0.
    static int FileKind(const XFolderEntry* entry);
    // The picture name of a kind.
    static const char* IconName(int kind);
    // ".image=" followed by the picture name of the entry's kind.
    static XString IconMarkup(const XFolderEntry* entry);

    const XFolderEntry* Entry() const { return &entry_; }

private:
    // A cell's text where it lies in the entry, without a copy.
    struct CellText {
        const char* text;
        uint32 length;
    };
    CellText CellTextOf(int column) const;

    XFolderEntry entry_;
};
