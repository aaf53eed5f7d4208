// XListModel: rows, selection and sorting of the list views.
#include "models/XListModel.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/XKeyCodes.h"
#include "core/XMessage.h"
#include "core/XSorter.h"
#include "core/XString.h"

namespace {

// Storage kept from sort to sort (GUI thread only), so that a sort neither allocates
// nor touches fresh pages once the largest list has been sorted. Tag tells apart two
// stores of one type.
template <class T, int Tag = 0>
class Scratch {
public:
    T* Get(size_t n) {
        std::vector<T>& v = Storage();
        if (v.size() < n) v.resize(n);
        return v.data();
    }

private:
    static std::vector<T>& Storage() {
        static std::vector<T> storage;
        return storage;
    }
};

// Sorts rows through their Compare (1-based positions of the framework's sorter), on a
// copy of the row order and of the rows' key slots; for rows of any kind, whatever their
// Compare does.
class CompareSorter : public XSorter {
public:
    CompareSorter(XListRow** rows, int32* slots, int column, bool descending)
        : rows_(rows), slots_(slots), column_(column), descending_(descending) {}
    int16 Compare(int32 i, int32 j) override {
        XListRow* a = rows_[size_t(i - 1)];
        XListRow* b = rows_[size_t(j - 1)];
        int c = a && b ? a->Compare(b, column_) : 0;
        if (descending_) c = -c;
        return int16(c < 0 ? -1 : (c > 0 ? 1 : 0));
    }
    void Swap(int32 i, int32 j) override {
        std::swap(rows_[size_t(i - 1)], rows_[size_t(j - 1)]);
        std::swap(slots_[size_t(i - 1)], slots_[size_t(j - 1)]);
    }

private:
    XListRow** rows_;
    int32* slots_;
    int column_;
    bool descending_;
};

// Orders rows by the texts of a column as XString::CompareNoCase orders them; rows whose
// texts are equal keep their order. Each row gets a record: its text's XListSortKey, its
// whole flag and an id naming the row. The records are ordered by their 12 key bytes with a
// radix sort (linear in the rows), one stable counting pass for each byte that differs
// between the rows; only texts that agree in all 12 and go on past them are compared in
// full, where they are.
//
// The keys come from the list's kept keys when every row has them and they cover the column
// (a record's id is then the row's slot), else from the texts the rows lend (the id is the
// row's position). Kept keys whose differing bytes fit beside the id in 64 bits are sorted
// as 8-byte records of those bytes and the id; others as 16-byte records of all 12.
class TextKeySorter {
public:
    TextKeySorter(XListRow* const* rows, const int32* slots, size_t n, int column)
        : rows_(rows), slots_(slots), count_(n), column_(column) {}

    // The keys the list keeps, where every row has a slot: false when they do not cover the
    // column.
    bool CollectKept(const XListSortKeys& kept) {
        if (count_ == 0 || column_ >= XListSortKeys::kColumns) return false;
        kept_ = &kept;
        const XListSortKeys::Kept& varying = kept.Varying(column_);
        SetPasses(varying.high, varying.low);
        idBits_ = 1;
        while (idBits_ < 31 && (int64(1) << idBits_) < kept.Slots()) ++idBits_;
        packed_ = passCount_ > 0 && 8 * (passes_[passCount_ - 1].byte - passes_[0].byte + 1) + idBits_ <= 64;
        if (packed_) {
            GatherPacked();
            return true;
        }
        const int32* slots = slots_;
        Key* keys = keys_ = keyStore_.Get(count_);
        for (size_t i = 0; i < count_; ++i) {
            if (i + kAhead < count_) __builtin_prefetch(&kept.KeyAt(column_, slots[i + kAhead]));
            const XListSortKeys::Kept& k = kept.KeyAt(column_, slots[i]);
            keys[i] = {k.high, k.low | uint64(slots[i])};
        }
        CountBytes();
        return true;
    }

    // The keys from the texts: false unless every row is a plain text row, or every row a
    // file row (a subclass may order its own way and is sorted through Compare instead).
    bool CollectTexts() {
        if (count_ == 0 || !rows_[0]) return false;
        const std::type_info& kind = typeid(*rows_[0]);
        textRows_ = kind == typeid(XListStringRow);
        if (!textRows_ && kind != typeid(XFileRow)) return false;
        if (!ReadAllTexts(kind)) return false;
        const Text* texts = texts_;
        Key* keys = keys_ = keyStore_.Get(count_);
        uint64 diffHigh = 0;
        uint64 diffLow = 0;
        for (size_t i = 0; i < count_; ++i) {
            if (i + kAhead < count_) __builtin_prefetch(texts[i + kAhead].text);
            const XListSortKeys::Kept k =
                XListSortKeys::Kept::Of(XListSortKey::Of(texts[i].text, texts[i].length, XListSortKey::AsciiLower()));
            keys[i] = {k.high, k.low | uint64(i)};
            diffHigh |= keys[i].high ^ keys[0].high;
            diffLow |= keys[i].low ^ keys[0].low;
        }
        SetPasses(diffHigh, diffLow);
        CountBytes();
        return true;
    }

    // Sorts the records and puts the rows and their slots in their order, rows[i] at
    // rows + i * sizeof(void*).
    void Sort(uint8* rows, int32* slots, bool descending) {
        if (packed_) {
            const uint64 prefixMask = ~((uint64(1) << idBits_) - 1);
            const uint64 idMask = ~prefixMask;
            const int lowest = passes_[0].byte;
            Place(
                RadixPasses(packedStore_,
                            [this, lowest](uint64 r, int p) {
                                return unsigned(r >> (idBits_ + 8 * (passes_[p].byte - lowest))) & 0xFF;
                            }),
                [prefixMask](uint64 a, uint64 b) { return ((a ^ b) & prefixMask) == 0; },
                [idMask](uint64 r) { return size_t(r & idMask); },
                [this, idMask](uint64 r) { return (kept_->KeyAt(column_, int32(r & idMask)).low & kWhole) != 0; }, rows,
                slots, descending);
        } else {
            Place(
                RadixPasses(keyStore_, [this](const Key& k, int p) { return passes_[p].ByteOf(k); }),
                [](const Key& a, const Key& b) { return a.high == b.high && (a.low >> 32) == (b.low >> 32); },
                [](const Key& k) { return size_t(k.low & kIdMask); },
                [](const Key& k) { return (k.low & kWhole) != 0; }, rows, slots, descending);
        }
    }

private:
    struct Text {
        const char* text;
        uint32 length;
    };
    struct Key {
        uint64 high;  // bytes 0 to 7, the first most significant
        uint64 low;   // bytes 8 to 11, the whole flag, then the id (a row count is an int)
    };
    // A radix pass: the key byte it sorts by (0 the least significant of the 12) and where
    // that byte lies in a 16-byte record.
    struct Pass {
        int byte;
        bool inLow;
        int shift;
        unsigned ByteOf(const Key& k) const { return unsigned((inLow ? k.low : k.high) >> shift) & 0xFF; }
    };
    static constexpr uint64 kWhole = XListSortKeys::Kept::kWhole;
    static constexpr uint64 kIdMask = kWhole - 1;
    // How many rows ahead a walk over the rows asks for their memory: far enough that, with
    // 100,000 rows beyond the processor's nearer caches, many reads are on their way at once.
    static constexpr size_t kAhead = 32;

    // The passes for the key bytes where the keys differ (bits set in diff), least
    // significant first.
    void SetPasses(uint64 diffHigh, uint64 diffLow) {
        passCount_ = 0;
        for (int byte = 0; byte < 12; ++byte) {
            const bool inLow = byte < 4;
            const int shift = inLow ? 32 + 8 * byte : 8 * (byte - 4);
            if ((((inLow ? diffLow : diffHigh) >> shift) & 0xFF) != 0) passes_[passCount_++] = {byte, inLow, shift};
        }
    }

    // The counts of each pass's byte values over the 16-byte records.
    void CountBytes() {
        std::memset(counts_, 0, sizeof(counts_[0]) * size_t(passCount_));
        for (size_t i = 0; i < count_; ++i)
            for (int p = 0; p < passCount_; ++p) ++counts_[p][passes_[p].ByteOf(keys_[i])];
    }

    // The 8-byte records of the kept keys: the bytes from the least to the most significant
    // one that differs, then the slot; counted as they are made.
    void GatherPacked() {
        const XListSortKeys& kept = *kept_;
        const int32* slots = slots_;
        uint64* packed = packedStore_.Get(count_);
        const int lowest = passes_[0].byte;
        const int span = passes_[passCount_ - 1].byte - lowest + 1;
        const uint64 spanMask = span == 8 ? ~uint64(0) : (uint64(1) << (8 * span)) - 1;
        std::memset(counts_, 0, sizeof(counts_[0]) * size_t(passCount_));
        int shifts[12];
        for (int p = 0; p < passCount_; ++p) shifts[p] = 8 * (passes_[p].byte - lowest);
        for (size_t i = 0; i < count_; ++i) {
            if (i + kAhead < count_) __builtin_prefetch(&kept.KeyAt(column_, slots[i + kAhead]));
            const XListSortKeys::Kept& k = kept.KeyAt(column_, slots[i]);
            // The 96 key bits as one number, the bytes wanted at its bottom.
            const unsigned __int128 key = (static_cast<unsigned __int128>(k.high) << 32) | (k.low >> 32);
            const uint64 bytes = uint64(key >> (8 * lowest)) & spanMask;
            packed[i] = (bytes << idBits_) | uint64(slots[i]);
            for (int p = 0; p < passCount_; ++p) ++counts_[p][(bytes >> shifts[p]) & 0xFF];
        }
    }

    // The counting passes over records (of keys_ or packedStore_), with the counts made;
    // a pass whose byte all records share is left out. Answers where the sorted records are.
    template <class Record, int Tag, class ByteOf>
    Record* RadixPasses(Scratch<Record, Tag>& store, ByteOf byteOf) {
        Record* from = store.Get(count_);
        Record* to = Scratch<Record, Tag + 1>().Get(count_);
        for (int p = 0; p < passCount_; ++p) {
            uint32* c = counts_[p];
            if (c[byteOf(from[0], p)] == count_) continue;
            uint32 sum = 0;
            for (int b = 0; b < 256; ++b) {
                const uint32 k = c[b];
                c[b] = sum;
                sum += k;
            }
            for (size_t i = 0; i < count_; ++i) to[c[byteOf(from[i], p)]++] = from[i];
            std::swap(from, to);
        }
        return from;
    }

    // Walks the sorted records: runs that agree in all 12 key bytes and hold a text that goes
    // on past them are ordered by their whole texts; each run's rows are put in place as soon
    // as it is in order.
    template <class Record, class SamePrefix, class IdOf, class WholeOf>
    void Place(Record* records, SamePrefix samePrefix, IdOf idOf, WholeOf wholeOf, uint8* rows, int32* slots,
               bool descending) {
        for (size_t i = 0; i < count_;) {
            size_t j = i + 1;
            while (j < count_ && samePrefix(records[i], records[j])) ++j;
            // Agreeing keys of texts held whole are equal texts, already in row order.
            if (j - i > 1 && !std::all_of(records + i, records + j, wholeOf)) {
                if (kept_) ReadTexts(records + i, j - i, idOf);
                std::stable_sort(records + i, records + j,
                                 [this, idOf](const Record& a, const Record& b) { return TextLess(idOf(a), idOf(b)); });
            }
            for (; i < j; ++i) {
                if (kept_ && i + kAhead < count_)
                    __builtin_prefetch(kept_->RowAddress(int32(idOf(records[i + kAhead]))));
                const size_t at = descending ? count_ - 1 - i : i;
                const size_t id = idOf(records[i]);
                const XListRow* row = kept_ ? kept_->RowOf(int32(id)) : rows_[id];
                std::memcpy(rows + at * sizeof(void*), &row, sizeof(void*));
                slots[at] = kept_ ? int32(id) : slots_[id];
            }
        }
    }

    // Every row's text. Rows, cells and texts lie all over the heap: each pass reads one
    // level of them and asks for its items well before it reads them, so that many are on
    // their way at once; the work per row stays the same however many rows there are.
    bool ReadAllTexts(const std::type_info& kind) {
        XListRow* const* rows = rows_;
        Text* texts = texts_ = textStore_.Get(count_);
        const XString** cells = cellStore_.Get(count_);
        const size_t n = count_;
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) __builtin_prefetch(rows[i + kAhead]);
            XListRow* row = rows[i];
            if (!row || typeid(*row) != kind) return false;
            if (textRows_) {
                // The cell itself is read in the next pass.
                cells[i] = static_cast<XListStringRow*>(row)->CellObject(column_);
            } else if (!row->SortText(column_, texts[i].text, texts[i].length)) {
                return false;
            }
        }
        if (textRows_) {
            for (size_t i = 0; i < n; ++i) {
                if (i + kAhead < n && cells[i + kAhead]) __builtin_prefetch(cells[i + kAhead]);
                texts[i] = {cells[i] ? cells[i]->CStr() : "", cells[i] ? cells[i]->Length() : 0};
            }
        }
        return true;
    }

    // The texts of the rows of a run of kept keys, by slot.
    template <class Record, class IdOf>
    void ReadTexts(const Record* records, size_t n, IdOf idOf) {
        texts_ = textStore_.Get(size_t(kept_->Slots()));
        for (size_t i = 0; i < n; ++i) {
            const size_t slot = idOf(records[i]);
            const XString* cell = kept_->RowOf(int32(slot))->CellObject(column_);
            texts_[slot] = {cell ? cell->CStr() : "", cell ? cell->Length() : 0};
        }
    }

    bool TextLess(size_t a, size_t b) const {
        return XString::CompareNoCase(texts_[a].text, texts_[a].length, texts_[b].text, texts_[b].length) < 0;
    }

    Scratch<Text> textStore_;
    Scratch<const XString*> cellStore_;
    // The records, and (at Tag + 1) a second array of each kind for the radix passes.
    Scratch<Key, 0> keyStore_;
    Scratch<uint64, 0> packedStore_;
    XListRow* const* rows_;
    const int32* slots_;
    size_t count_;
    int column_;
    // The kept keys the records came from; null when they came from the texts.
    const XListSortKeys* kept_ = nullptr;
    Text* texts_ = nullptr;
    Key* keys_ = nullptr;
    Pass passes_[12] = {};
    int passCount_ = 0;
    static inline uint32 counts_[12][256];
    // Whether the records are 8 bytes, and how many bits of them the id takes.
    bool packed_ = false;
    int idBits_ = 31;
    bool textRows_ = false;
};

}  // namespace

XListModel::~XListModel() {
    DeleteRows();
}

bool XListModel::IsPlainTextRow(const XListRow* row) {
    return row && typeid(*row) == typeid(XListStringRow);
}

int32 XListModel::KeepKeysOf(XListRow* row) {
    if (!IsPlainTextRow(row)) return -1;
    const int32 slot = keys_.Attach(static_cast<XListStringRow*>(row));
    keyedRows_ += slot >= 0;
    return slot;
}

void XListModel::DropKeysAt(int index) {
    const int32 slot = slots_[size_t(index)];
    if (slot < 0) return;
    keys_.Detach(slot);
    --keyedRows_;
}

int XListModel::AddRow(XListRow* row) {
    if (!row) return -1;
    if (rows_.AddItem(row) != kXOk) return -1;
    slots_.push_back(KeepKeysOf(row));
    return rows_.CountItems() - 1;
}

void XListModel::DeleteRows() {
    // The rows let go of their slots all at once, before they go.
    keys_.Release();
    for (int32 i = 0; i < rows_.CountItems(); ++i) delete static_cast<XListRow*>(rows_.ItemAt(i));
    rows_.MakeEmpty();
    std::vector<int32>().swap(slots_);
    keyedRows_ = 0;
}

XListRow* XListModel::TakeRowAt(int index) {
    XListRow* row = RowAt(index);
    if (row) {
        DropKeysAt(index);
        (void)rows_.RemoveItems(index, 1);  // RowAt found the row: the index is in range
        slots_.erase(slots_.begin() + index);
    }
    return row;
}

XListRow* XListModel::RowAt(int index) const {
    if (index < 0 || index >= rows_.CountItems()) return nullptr;
    return static_cast<XListRow*>(rows_.ItemAt(index));
}

int XListModel::IndexOfRow(XListRow* row) const {
    return row ? rows_.IndexOf(row) : -1;
}

void XListModel::SwapRows(int i, int j) {
    XListRow* a = RowAt(i);
    XListRow* b = RowAt(j);
    if (!a || !b || i == j) return;
    (void)rows_.ReplaceItem(i, b);  // both indexes hold rows
    (void)rows_.ReplaceItem(j, a);
    std::swap(slots_[size_t(i)], slots_[size_t(j)]);
}

void XListModel::SetRowAt(int index, XListRow* row) {
    XListRow* old = RowAt(index);
    if (!old) return;
    DropKeysAt(index);
    (void)rows_.ReplaceItem(index, row);  // the index holds a row
    slots_[size_t(index)] = KeepKeysOf(row);
}

int XListModel::RowIndexAtY(int y) const {
    const int p = RowPitch();
    if (p <= 0 || y < 0) return -1;
    const int row = y / p;
    return row < CountRows() ? row : -1;
}

void XListModel::SetRowSelected(int index, bool select, bool redraw) {
    XListRow* row = RowAt(index);
    if (!row || row->IsSeparator() || row->selected == select) return;
    WillSelectRow(index, row, select);
    row->changed = !row->changed;
    row->selected = select;
    DidSelectRow(index, select);
    if (redraw) InvalidateRowBand(index);
}

void XListModel::SelectRange(int first, int last, bool exclusive) {
    if (!edition_.signedRanges) {
        // Unsigned bounds: -1 (no current row) lies past the last row.
        const long long ua = static_cast<uint32>(first), ub = static_cast<uint32>(last);
        const long long lo = std::min(ua, ub), hi = std::max(ua, ub);
        first = static_cast<int>(std::min<long long>(lo, INT32_MAX));
        last = static_cast<int>(std::min<long long>(hi, INT32_MAX));
    }
    // A range from -1 (no current row) to a row starts at the first row.
    if (last < first) std::swap(first, last);
    const int n = CountRows();
    if (exclusive) {
        for (int i = 0; i < n; ++i) {
            PrefetchRow(i + kRowsAhead);
            SetRowSelected(i, i >= first && i <= last, true);
        }
        return;
    }
    if (n == 0) return;
    first = std::clamp(first, 0, n - 1);
    last = std::clamp(last, 0, n - 1);
    for (int i = first; i <= last; ++i) {
        PrefetchRow(i + kRowsAhead);
        SetRowSelected(i, true, true);
    }
}

void XListModel::SelectAll(bool select) {
    for (int i = 0; i < CountRows(); ++i) {
        PrefetchRow(i + kRowsAhead);
        SetRowSelected(i, select, true);
    }
}

void XListModel::PrefetchRow(int index) const {
    if (XListRow* row = RowAt(index)) __builtin_prefetch(row);
}

bool XListModel::IsRowSelected(int index) const {
    XListRow* row = RowAt(index);
    return row && row->selected;
}

bool XListModel::AnyRowSelected() const {
    for (int i = 0; i < CountRows(); ++i)
        if (RowAt(i)->selected) return true;
    return false;
}

XResult XListModel::AppendSelectedRows(XObjectList* out) const {
    if (!out) return kXErrMissing;
    for (int i = 0; i < CountRows(); ++i) {
        XListRow* r = RowAt(i);
        if (r->selected && out->AddItem(r) != kXOk) return kXErrFailed;
    }
    return kXOk;
}

void XListModel::PressRow(int row, bool shift, bool control, int& rangeFirst, int& rangeLast) {
    rangeFirst = rangeLast = -1;
    XListRow* r = RowAt(row);
    if (!r) return;
    if (!MultipleSelection()) {
        const bool was = r->selected;
        DeselectAll();
        if (!was) SetRowSelected(row, true, true);
    } else if (shift) {
        rangeFirst = firstSelected_;
        rangeLast = row;
        DeselectAll();
    } else if (control || toggle_) {
        SetRowSelected(row, !r->selected, true);
    } else {
        DeselectAll();
        SetRowSelected(row, true, true);
    }
}

int XListModel::HitPosition(const std::vector<XListColumnSpan>& spans, int row, int rowTop, const XPoint& p) const {
    XListRow* r = RowAt(row);
    if (!r) return -1;
    const int pitch = RowPitch();
    for (size_t pos = 0; pos < spans.size(); ++pos) {
        const XListColumnSpan& s = spans[pos];
        if (p.x < s.left || p.x >= s.right) continue;
        return r->HitCell(s.column, XRect(s.left, rowTop, s.right, rowTop + pitch), p) ? static_cast<int>(pos) : -1;
    }
    return -1;
}

void XListModel::PressCell(int row, int hitPosition, bool shift, bool control, int& rangeFirst, int& rangeLast) {
    clickedColumn_ = hitPosition;
    if (hitPosition >= 0 && RowAt(row)) {
        PressRow(row, shift, control, rangeFirst, rangeLast);
        return;
    }
    rangeFirst = rangeLast = -1;
    DeselectAll();
    SetSelectionBounds(-1, -1);
}

void XListModel::MoveRange(bool up, int step, bool extend, bool fromStart) {
    const int n = CountRows();
    if (n == 0) return;
    if (fromStart) {
        anchor_ = cursor_ = 0;
    } else if (cursor_ < 0) {
        if (anchor_ >= 0)
            cursor_ = anchor_;
        else
            anchor_ = cursor_ = up ? lastSelected_ : firstSelected_;
        if (cursor_ < 0) anchor_ = cursor_ = 0;
    } else if (up) {
        if (cursor_ > 0) cursor_ = std::max(0, cursor_ - step);
    } else {
        cursor_ = int32(std::min<int64>(int64(cursor_) + step, n - 1));
    }
    if (anchor_ < 0) anchor_ = cursor_;
    anchor_ = std::min(anchor_, n - 1);
    cursor_ = std::min(cursor_, n - 1);
    if (!extend || !MultipleSelection()) anchor_ = cursor_;
}

XListKeyStep XListModel::KeyStep(int32 key, int32 modifiers, int pageRows) {
    if (CountRows() == 0) return XListKeyStep::kNotTaken;
    if (key == kXKeyDelete) return XListKeyStep::kRemoveRow;
    const bool up = key == kXKeyUp || key == kXKeyPageUp;
    const bool down = key == kXKeyDown || key == kXKeyPageDown;
    if (!up && !down) return XListKeyStep::kNotTaken;
    const bool page = key == kXKeyPageUp || key == kXKeyPageDown;
    const bool noCurrentRow = edition_.keysFromCurrentRow ? firstSelected_ < 0 : !AnyRowSelected();
    MoveRange(up, page ? std::max(1, pageRows) : 1, (modifiers & kXModShift) != 0, noCurrentRow);
    return XListKeyStep::kMoved;
}

void XListModel::SortRowsBy(int column, bool descending) {
    const int n = CountRows();
    if (n == 0) return;
    if (sorter_) {
        sorter_->SortAll(n);
        return;
    }
    // The row order and the rows' slots, sorted on the side and written back at once. The
    // kept keys name their rows themselves: only the other sorts read a copy of the rows.
    XListRow** rows = Scratch<XListRow*>().Get(size_t(n));
    int32* slots = Scratch<int32>().Get(size_t(n));
    uint8* listed = rows_.Buffer()->Data();
    std::memcpy(slots, slots_.data(), sizeof(int32) * size_t(n));
    TextKeySorter keyed(rows, slots, size_t(n), column);
    if (keyedRows_ == n && keyed.CollectKept(keys_)) {
        keyed.Sort(listed, slots_.data(), descending);
        return;
    }
    std::memcpy(rows, listed, sizeof(void*) * size_t(n));
    if (keyed.CollectTexts()) {
        keyed.Sort(listed, slots_.data(), descending);
        return;
    }
    CompareSorter sorter(rows, slots, column, descending);
    sorter.SortAll(n);
    std::memcpy(listed, rows, sizeof(void*) * size_t(n));
    std::memcpy(slots_.data(), slots, sizeof(int32) * size_t(n));
}

// ---- template values ----

namespace XListTemplate {

Column ReadColumn(const char* text) {
    Column c;
    const XString value(text ? text : "");
    uint32 cursor = 0;
    c.title = value.Tokenize(cursor, ',');
    const XString width = cursor <= value.Length() ? value.Tokenize(cursor, ',') : XString();
    const XString align = cursor <= value.Length() ? value.Tokenize(cursor, ',') : XString();
    if (cursor < value.Length()) c.name.Assign(value.CStr() + cursor);
    if (c.name.IsEmpty()) c.name = c.title;
    if (align.Compare("center", false) == 0) c.alignment = 1;
    if (align.Compare("right", false) == 0) c.alignment = 2;
    const long w = std::strtol(width.CStr(), nullptr, 10);
    c.width = static_cast<int32>(std::clamp(w, 0L, long(kMaxColumnWidth)));
    return c;
}

XListStringRow* ReadRow(const char* text) {
    const XString value(text ? text : "");
    auto* row = new XListStringRow(-1);
    uint32 cursor = 0;
    while (cursor < value.Length()) {
        const XString cell = value.Tokenize(cursor, ',');
        if (cell.IsEmpty()) break;
        row->AddCell(cell.CStr());
    }
    return row;
}

bool ReadRowHeight(const XMessage& attrs, int32& height) {
    int32 h = 0;
    if (attrs.FindInt32("rowHeight", &h) != kXOk || h <= 0 || h > kMaxRowHeight) return false;
    height = h;
    return true;
}

Font ReadFont(const char* text) {
    Font f;
    const XString value(text ? text : "");
    uint32 cursor = 0;
    f.face = value.Tokenize(cursor, ',');
    long numbers[4] = {10, 0, 0, 0};
    for (long& n : numbers) {
        if (cursor > value.Length()) break;
        const XString part = value.Tokenize(cursor, ',');
        if (!part.IsEmpty()) n = std::strtol(part.CStr(), nullptr, 10);
    }
    f.size = static_cast<int32>(std::clamp(numbers[0], 1L, 500L));
    f.bold = numbers[1] != 0;
    f.italic = numbers[2] != 0;
    f.underline = numbers[3] != 0;
    return f;
}

}  // namespace XListTemplate
