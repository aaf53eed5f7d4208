// List rows: text rows and file rows.
#include "models/XListRow.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/CaseMatch.h"

namespace {

const char kImageMarkup[] = ".image=";
const char kNotAvailable[] = "-- N/A --";

// Evaluated at compile time, so platform::LowerCase has to stay constexpr. One entry for every
// byte value lets an unsigned char index the table without a range check.
constexpr std::array<unsigned char, 256> kAsciiLower = [] {
    std::array<unsigned char, 256> lower{};
    for (int c = 0; c < 256; ++c) lower[size_t(c)] = static_cast<unsigned char>(platform::LowerCase(char(c)));
    return lower;
}();

// The texts of a column of two rows of different kinds compared without regard to case.
int CompareCellTexts(XListRow* row, XListRow* other, int column) {
    // Any row orders after a missing one.
    if (!other) return 1;
    XString mine;
    XString theirs;
    row->GetCellText(column, mine);
    other->GetCellText(column, theirs);
    return mine.Compare(theirs, false);
}

}  // namespace

// ---- XListSortKey ----

XListSortKey XListSortKey::Of(const char* text, uint32 length, const unsigned char* lower) {
    // No more than the first 12 bytes are read, so a long text costs no more to key than a short
    // one.
    const uint32 n = std::min(length, kBytes);
    const uint32 inHigh = std::min(n, 8u);
    // The bytes gathered in registers, the first most significant, NULs past the end; a
    // text with a NUL byte of its own agrees in all 12 bytes with the shorter one.
    XListSortKey key;
    bool nul = false;
    for (uint32 i = 0; i < inHigh; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        nul |= c == 0;
        // Byte 0 lands in the top 8 bits, so comparing the numbers compares the bytes from the
        // left. "Ab" gives 0x61 shifted by 56 and 0x62 shifted by 48: 0x6162000000000000.
        key.high |= uint64(lower[c]) << (56 - 8 * i);
    }
    for (uint32 i = 8; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        nul |= c == 0;
        key.low |= uint32(lower[c]) << (24 - 8 * (i - 8));
    }
    // A text of exactly 12 bytes is whole, one of 13 is not. A NUL inside the text clears the flag
    // too, because the padding past the end looks the same; equal keys then don't prove equal
    // texts.
    key.whole = length <= kBytes && !nul;
    return key;
}

const unsigned char* XListSortKey::AsciiLower() {
    return kAsciiLower.data();
}

// ---- XListRow ----

XListRow::~XListRow() = default;

int XListRow::Height(int fontHeight) {
    if (IsSeparator() || fontHeight < 0) return 5;
    return fontHeight;
}

void XListRow::Draw(const XRect& cell, XListCellPainter& painter, int column, bool selected, bool lit, bool focus,
                    bool dividers) {
    painter.DrawCell(this, cell, column, selected, lit, focus, dividers);
}

bool XListRow::HitCell(int, const XRect&, XPoint) {
    return true;
}

bool XListRow::IsSeparator() {
    return false;
}

const char* XListRow::ClassName() {
    return "XListRow";
}

bool XListRow::SortText(int, const char*&, uint32&) const {
    return false;
}

// ---- XListStringRow ----

XListStringRow::XListStringRow(int rowTag) {
    tag = rowTag;
}

XListStringRow::~XListStringRow() {
    // The store holds a plain pointer to this row. Left in place, it would dangle, and a later
    // Release would write through it.
    if (keyStore_) keyStore_->Detach(keySlot_);
}

int XListStringRow::Compare(XListRow* other, int column) {
    // Two text rows compare their cells where they are; other rows give a copy.
    auto* row = dynamic_cast<XListStringRow*>(other);
    // The cast also gives null for a null other, which CompareCellTexts answers with 1.
    if (!row) return CompareCellTexts(this, other, column);
    const int c = strcasecmp(CellText(column), row->CellText(column));
    // strcasecmp promises only the sign of its result, so it is brought down to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void XListStringRow::GetCellText(int column, XString& out) {
    out.Assign(CellText(column));
}

const char* XListStringRow::ClassName() {
    return "XListStringRow";
}

bool XListStringRow::SortText(int column, const char*& text, uint32& length) const {
    const XString* cell = CellObject(column);
    // The pointer leads into the row's own cell and is good only until the cells change. A column
    // past the cells reads as an empty text, as in CellText.
    text = cell ? cell->CStr() : "";
    length = cell ? cell->Length() : 0;
    return true;
}

void XListStringRow::AddCell(const char* text) {
    // A null text becomes an empty cell here; the "--" of SetCellText is not put in.
    cells_.emplace_back(text ? text : "");
    KeepSortKey(cells_.size() - 1);
}

void XListStringRow::SetCellText(const char* text, int column) {
    if (column < 0) return;
    const char* stored = (text && *text) ? text : "--";
    size_t cell = size_t(column);
    // The column asked for is not kept when it lies past the end: with 2 cells, column 7 becomes
    // cell 2. The key below is therefore written for the cell really filled, not for the column
    // passed in.
    if (cell >= cells_.size()) {
        cells_.emplace_back(stored);
        cell = cells_.size() - 1;
    } else {
        cells_[cell].Assign(stored);
    }
    KeepSortKey(cell);
}

void XListStringRow::ClearCells() {
    cells_.clear();
    // The slot outlives the cells, so its keys must be reset or a sort would go on ordering the
    // row by texts it no longer has. A default key is that of an empty text, which is what
    // CellText now gives.
    if (keyStore_)
        for (int column = 0; column < kKeyedCells; ++column) keyStore_->Keep(keySlot_, column, XListSortKey());
}

XListSortKey XListStringRow::CellSortKey(int column) const {
    const XString* cell = CellObject(column);
    return cell ? XListSortKey::Of(cell->CStr(), cell->Length(), XListSortKey::AsciiLower()) : XListSortKey();
}

// Has to run after the cell is changed, since the key is computed from the stored text. Without a
// store, or from column 4 on, nothing is written.
void XListStringRow::KeepSortKey(size_t column) {
    if (keyStore_ && column < size_t(kKeyedCells)) keyStore_->Keep(keySlot_, int(column), CellSortKey(int(column)));
}

// ---- XListSortKeys ----

XListSortKeys::~XListSortKeys() {
    Release();
}

int32 XListSortKeys::Attach(XListStringRow* row) {
    // A row has room for one store and one slot, so it must be detached before another list's keys
    // can take it.
    if (!row || row->keyStore_) return -1;
    int32 slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = slots_++;
        // A chunk is added when the new slot is the first of its 1024, at 0, 1024, 2048 and so on.
        // Slot 1500 is then found in chunk 1 at position 476.
        if ((size_t(slot) & kChunkMask) == 0) chunks_.push_back(std::make_unique<Chunk>());
    }
    chunks_[size_t(slot) >> kChunkShift]->rows[size_t(slot) & kChunkMask] = row;
    row->keyStore_ = this;
    row->keySlot_ = slot;
    // Every kept column is written, even where the row has no cell, because a reused slot still
    // holds the keys of the row that had it before.
    for (int column = 0; column < kColumns; ++column) Keep(slot, column, row->CellSortKey(column));
    return slot;
}

void XListSortKeys::Detach(int32 slot) {
    XListStringRow*& row = chunks_[size_t(slot) >> kChunkShift]->rows[size_t(slot) & kChunkMask];
    // A slot that is already free is left alone. Listed twice in free_, it would later be given to
    // two rows.
    if (!row) return;
    row->keyStore_ = nullptr;
    row->keySlot_ = -1;
    // Clears the chunk's entry through the reference, so it comes after the row's own fields are
    // reset. The keys stay in the slot until the next Attach overwrites them.
    row = nullptr;
    free_.push_back(slot);
}

void XListSortKeys::Release() {
    // The rows are unlinked before the chunks go; otherwise their next cell change or destructor
    // would reach into freed storage. Free slots hold null and are passed over.
    for (int32 slot = 0; slot < slots_; ++slot) {
        if (XListStringRow* row = RowOf(slot)) {
            row->keyStore_ = nullptr;
            row->keySlot_ = -1;
        }
    }
    chunks_.clear();
    chunks_.shrink_to_fit();
    slots_ = 0;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<int32>().swap(free_);
    for (int column = 0; column < kColumns; ++column) {
        anyKept_[column] = false;
        varying_[column] = {0, 0};
    }
}

void XListSortKeys::Keep(int32 slot, int column, const XListSortKey& key) {
    Kept& kept = chunks_[size_t(slot) >> kChunkShift]->keys[column][size_t(slot) & kChunkMask];
    kept = Kept::Of(key);
    // The first key becomes the reference for its column and differs from itself in no bit.
    if (!anyKept_[column]) {
        anyKept_[column] = true;
        first_[column] = kept;
    }
    // Bits are only added until Release, even when a key is overwritten or its row leaves. A set
    // bit may thus no longer differ, but a clear one is the same in all keys. First bytes 0x61 and
    // 0x62 set 0x03 in the top byte.
    varying_[column].high |= kept.high ^ first_[column].high;
    varying_[column].low |= kept.low ^ first_[column].low;
}

// ---- XFileRow ----

XFileRow::XFileRow(const XFolderEntry& entry, int rowTag) : entry_(entry) {
    tag = rowTag;
}

XFileRow::~XFileRow() = default;

int XFileRow::Compare(XListRow* other, int column) {
    // Two file rows compare the parts of their entries that their cells show, in place.
    auto* row = dynamic_cast<XFileRow*>(other);
    // Also taken for a null other, which then orders before this row.
    if (!row) return CompareCellTexts(this, other, column);
    const CellText mine = CellTextOf(column);
    const CellText theirs = row->CellTextOf(column);
    return XString::CompareNoCase(mine.text, mine.length, theirs.text, theirs.length);
}

// The text of GetCellText(column) where it lies; column 0 leaves out the markup's
// ".image=", which every row's text starts with.
XFileRow::CellText XFileRow::CellTextOf(int column) const {
    uint32 start = 0;
    uint32 length = 0;
    switch (column) {
        case 0: {
            // The icon names are string literals, so the pointer stays good after the return.
            const char* icon = IconName(FileKind(&entry_));
            return {icon, uint32(std::strlen(icon))};
        }
        case 1: entry_.fPath.LastPathComponentSpan(start, length); return {entry_.fPath.CStr() + start, length};
        case 2: entry_.fPath.ExtensionSpan(start, length); return {entry_.fPath.CStr() + start, length};
        case 3: return {entry_.fText3.CStr(), entry_.fText3.Length()};
        case 4: return {entry_.fText4.CStr(), entry_.fText4.Length()};
        // sizeof counts the closing NUL, hence 10 - 1 = 9 characters. All file rows give this same
        // text, so they tie in such a column.
        default: return {kNotAvailable, uint32(sizeof(kNotAvailable) - 1)};
    }
}

void XFileRow::GetCellText(int column, XString& out) {
    switch (column) {
        case 0: out = IconMarkup(&entry_); break;
        case 1: out = GetFileName(); break;
        case 2: entry_.fPath.Extension(out); break;
        case 3: out = entry_.fText3; break;
        case 4: out = entry_.fText4; break;
        default: out.Assign(kNotAvailable); break;
    }
}

bool XFileRow::SortText(int column, const char*& text, uint32& length) const {
    const CellText cell = CellTextOf(column);
    text = cell.text;
    length = cell.length;
    return true;
}

XFileRow* XFileRow::Cast(XListRow* row) {
    // The name decides; the cast only keeps a class that merely borrowed the name out.
    if (!row || std::strcmp(row->ClassName(), "XFileRow") != 0) return nullptr;
    return dynamic_cast<XFileRow*>(row);
}

const char* XFileRow::ClassName() {
    return "XFileRow";
}

XString XFileRow::GetPath() const {
    return entry_.fPath;
}

XString XFileRow::GetFileName() const {
    if (!entry_.fName.IsEmpty()) return entry_.fName;
    XString name;
    entry_.fPath.LastPathComponent(name);
    return name;
}

bool XFileRow::IsDirectory() const {
    return entry_.fFolder != 0;
}

bool XFileRow::Exists() const {
    return entry_.Exists();
}

int XFileRow::FileKind(const XFolderEntry* entry) {
    if (!entry) return 0;
    // The drive type is looked at first, so a drive gets its own kind even if its folder flag is
    // set. Types 1 to 6 map to 9 to 14; other values fall through to the folder and extension
    // tests.
    switch (entry->fDriveType) {
        case 1: return 9;
        case 2: return 10;
        case 3: return 11;
        case 4: return 12;
        case 5: return 13;
        case 6: return 14;
        default: break;
    }
    // Decided before the extension is read: a folder named "notes.txt" is kind 8, not 1.
    if (entry->fFolder) return 8;
    XString ext;
    entry->fPath.Extension(ext);
    if (ext.Compare("txt", false) == 0) return 1;
    static const char* const media[] = {"wav", "wave", "mp3", "aif", "aiff", "mid", "midi"};
    for (const char* m : media)
        if (ext.Compare(m, false) == 0) return 5;
    return 0;
}

// Column 0 sorts by these names, so renaming a picture changes the order of the rows, and kinds
// that share one, such as 9 and 10, tie.
const char* XFileRow::IconName(int kind) {
    switch (kind) {
        case 9:
        case 10: return "FileDialog\\hd.png";
        case 11:
        case 12: return "FileDialog\\cd.png";
        case 13: return "FileDialog\\floppy.png";
        case 14: return "FileDialog\\usb.png";
        case 8: return "FileDialog\\folderSmall.png";
        case 1: return "FileDialog\\genericFileSmall2.png";
        case 5: return "FileDialog\\media.png";
        default: return "FileDialog\\genericFileSmall3.png";
    }
}

// A null entry has kind 0 and so gets the picture of other files.
XString XFileRow::IconMarkup(const XFolderEntry* entry) {
    XString markup(kImageMarkup);
    markup += IconName(FileKind(entry));
    return markup;
}
