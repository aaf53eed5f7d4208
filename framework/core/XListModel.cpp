// XListModel: rows, selection and sorting of the list views.
#include "core/XListModel.h"

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <utility>
#include <vector>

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
// copy of the row order; for rows of any kind, whatever their Compare does.
class CompareSorter : public XSorter {
public:
    CompareSorter(XListRow** rows, int column, bool descending)
        : rows_(rows), column_(column), descending_(descending) {}
    int16 Compare(int32 i, int32 j) override {
        XListRow* a = rows_[size_t(i - 1)];
        XListRow* b = rows_[size_t(j - 1)];
        int c = a && b ? a->Compare(b, column_) : 0;
        if (descending_) c = -c;
        return int16(c < 0 ? -1 : (c > 0 ? 1 : 0));
    }
    void Swap(int32 i, int32 j) override { std::swap(rows_[size_t(i - 1)], rows_[size_t(j - 1)]); }

private:
    XListRow** rows_;
    int column_;
    bool descending_;
};

// Orders rows by texts they lend (XListRow::SortText) as XString::CompareNoCase orders
// them; rows whose texts are equal keep their order. Each row gets a 16-byte key: its
// text's XListSortKey in the top 96 bits, then its whole flag, then its position. Keys sort
// as plain numbers; only texts that agree in their first 12 bytes and go on past them are
// compared in full, where they are.
class TextKeySorter {
public:
    // False unless every row is a plain text row, or every row a file row: rows of any
    // other class (a subclass may order its own way) are sorted through Compare instead.
    // allTextRows: the caller knows that every row is a plain text row.
    bool Collect(XListRow* const* rows, size_t n, int column, bool allTextRows) {
        if (n == 0 || !rows[0]) return false;
        const std::type_info& kind = typeid(*rows[0]);
        textRows_ = kind == typeid(XListStringRow);
        if (!textRows_ && kind != typeid(XFileRow)) return false;
        rows_ = rows;
        count_ = n;
        column_ = column;
        for (int c = 0; c < 256; ++c) lower_[c] = static_cast<unsigned char>(std::tolower(c));
        texts_ = textStore_.Get(n);
        keys_ = keyStore_.Get(n);
        // Text rows keep the keys of their leading cells, lowered as the "C" and UTF-8
        // locales lower bytes; under such a locale those keys are the ones to sort by.
        textsRead_ = !(allTextRows && column < XListStringRow::kKeyedCells &&
                       std::memcmp(lower_, XListSortKey::AsciiLower(), sizeof(lower_)) == 0);
        return textsRead_ ? CollectTexts(kind) : CollectKeptKeys();
    }

    // Sorts the keys and puts the rows in their order.
    // The keys are ordered by their 12 text bytes with a radix sort (linear in the rows);
    // runs that agree in all 12 are then ordered by their whole texts. Each run's rows are
    // put in place as soon as it is in order.
    void Sort(XObjectList& into, bool descending) {
        Key* keys = RadixSort();
        const auto less = [this](const Key& a, const Key& b) { return Less(a, b); };
        uint8* out = into.Buffer()->Data();
        for (size_t i = 0; i < count_;) {
            size_t j = i + 1;
            bool whole = (keys[i].low & kWhole) != 0;
            for (; j < count_ && SamePrefix(keys[i], keys[j]); ++j) whole = whole && (keys[j].low & kWhole) != 0;
            // Agreeing keys of texts held whole are equal texts, already in row order.
            if (j - i > 1 && !whole) {
                if (!textsRead_) ReadTexts(keys + i, j - i);
                std::sort(keys + i, keys + j, less);
            }
            for (; i < j; ++i) {
                if (i + kAhead < count_) __builtin_prefetch(&rows_[keys[i + kAhead].low & kPositionMask]);
                XListRow* row = rows_[keys[i].low & kPositionMask];
                std::memcpy(out + (descending ? count_ - 1 - i : i) * sizeof(void*), &row, sizeof(void*));
            }
        }
    }

private:
    struct Text {
        const XString* cell;
        const char* text;
        uint32 length;
    };
    struct Key {
        uint64 high;  // bytes 0 to 7, the first most significant
        uint64 low;   // bytes 8 to 11, the whole flag, then the position (a row count is an int)
    };
    static constexpr uint64 kWhole = uint64(1) << 31;
    static constexpr uint64 kPositionMask = kWhole - 1;
    // How many rows ahead a walk over the rows asks for their memory; farther where each
    // row needs one cache line, so that more of them are on their way at once.
    static constexpr size_t kAhead = 16;
    static constexpr size_t kKeysAhead = 48;

    static Key KeyOf(const XListSortKey& k, size_t position) {
        return {k.high, (uint64(k.low) << 32) | (k.whole ? kWhole : 0) | uint64(position)};
    }

    // The keys from the texts. Rows, cells and texts lie all over the heap. Each pass reads
    // one level of them and asks for its items well before it reads them, so that many are
    // on their way at once; the work per row stays the same however many rows there are.
    bool CollectTexts(const std::type_info& kind) {
        XListRow* const* rows = rows_;
        Text* texts = texts_;
        const size_t n = count_;
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) __builtin_prefetch(rows[i + kAhead]);
            XListRow* row = rows[i];
            if (!row || typeid(*row) != kind) return false;
            if (textRows_) {
                // The cell itself is read in the next pass.
                texts[i].cell = static_cast<XListStringRow*>(row)->CellObject(column_);
            } else if (!row->SortText(column_, texts[i].text, texts[i].length)) {
                return false;
            }
        }
        if (textRows_) {
            for (size_t i = 0; i < n; ++i) {
                if (i + kAhead < n && texts[i + kAhead].cell) __builtin_prefetch(texts[i + kAhead].cell);
                const XString* cell = texts[i].cell;
                texts[i].text = cell ? cell->CStr() : "";
                texts[i].length = cell ? cell->Length() : 0;
            }
        }
        for (size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) __builtin_prefetch(texts[i + kAhead].text);
            keys_[i] = KeyOf(XListSortKey::Of(texts[i].text, texts[i].length, lower_), i);
        }
        return true;
    }

    // The keys the text rows keep: one cache line of each row, asked for ahead.
    bool CollectKeptKeys() {
        XListRow* const* rows = rows_;
        const size_t n = count_;
        // Where the column's key lies from a row's start.
        const auto* first = static_cast<const XListStringRow*>(rows[0]);
        const ptrdiff_t keyOffset =
            static_cast<const char*>(first->KeptSortKeyAddress(column_)) - reinterpret_cast<const char*>(first);
        XListSortKey key;
        for (size_t i = 0; i < n; ++i) {
            if (i + kKeysAhead < n) __builtin_prefetch(reinterpret_cast<const char*>(rows[i + kKeysAhead]) + keyOffset);
            static_cast<const XListStringRow*>(rows[i])->KeptSortKey(column_, key);
            keys_[i] = KeyOf(key, i);
        }
        return true;
    }

    // The texts of the rows of keys that are to be compared in full.
    void ReadTexts(const Key* keys, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const size_t position = size_t(keys[i].low & kPositionMask);
            const XString* cell = static_cast<const XListStringRow*>(rows_[position])->CellObject(column_);
            texts_[position] = {cell, cell ? cell->CStr() : "", cell ? cell->Length() : 0};
        }
    }

    static bool SamePrefix(const Key& a, const Key& b) { return a.high == b.high && (a.low >> 32) == (b.low >> 32); }
    // The byte of a key that radix pass p (0 the least significant of the 12) sorts by.
    static unsigned Byte(const Key& k, int p) {
        return p < 4 ? unsigned(k.low >> (32 + 8 * p)) & 0xFF : unsigned(k.high >> (8 * (p - 4))) & 0xFF;
    }
    // Least significant byte first, one stable counting pass per byte; a byte that all keys
    // share needs no pass. Answers where the sorted keys are.
    Key* RadixSort() {
        static uint32 counts[12][256];
        std::memset(counts, 0, sizeof(counts));
        for (size_t i = 0; i < count_; ++i)
            for (int p = 0; p < 12; ++p) ++counts[p][Byte(keys_[i], p)];
        Key* from = keys_;
        Key* to = spareStore_.Get(count_);
        for (int p = 0; p < 12; ++p) {
            uint32* c = counts[p];
            if (c[Byte(from[0], p)] == count_) continue;
            uint32 sum = 0;
            for (int b = 0; b < 256; ++b) {
                const uint32 k = c[b];
                c[b] = sum;
                sum += k;
            }
            for (size_t i = 0; i < count_; ++i) to[c[Byte(from[i], p)]++] = from[i];
            std::swap(from, to);
        }
        return from;
    }

    // The order of the whole texts, then of the positions.
    bool Less(const Key& a, const Key& b) const {
        if (a.high != b.high) return a.high < b.high;
        if ((a.low >> 32) != (b.low >> 32)) return (a.low >> 32) < (b.low >> 32);
        const uint32 i = uint32(a.low & kPositionMask);
        const uint32 j = uint32(b.low & kPositionMask);
        const int c = XString::CompareNoCase(texts_[i].text, texts_[i].length, texts_[j].text, texts_[j].length);
        return c != 0 ? c < 0 : i < j;
    }

    Scratch<Text> textStore_;
    Scratch<Key> keyStore_;
    // A second key array for the radix passes.
    Scratch<Key, 1> spareStore_;
    XListRow* const* rows_ = nullptr;
    Text* texts_ = nullptr;
    Key* keys_ = nullptr;
    size_t count_ = 0;
    int column_ = 0;
    bool textRows_ = false;
    // Whether texts_ holds every row's text; else only those that ReadTexts read.
    bool textsRead_ = false;
    // std::tolower of every byte, as the comparison lower-cases them.
    unsigned char lower_[256] = {};
};

}  // namespace

XListModel::~XListModel() {
    DeleteRows();
}

bool XListModel::IsPlainTextRow(const XListRow* row) {
    return row && typeid(*row) == typeid(XListStringRow);
}

int XListModel::AddRow(XListRow* row) {
    if (!row) return -1;
    if (rows_.AddItem(row) != kXOk) return -1;
    plainTextRows_ += IsPlainTextRow(row);
    return rows_.CountItems() - 1;
}

void XListModel::DeleteRows() {
    for (int32 i = 0; i < rows_.CountItems(); ++i) delete static_cast<XListRow*>(rows_.ItemAt(i));
    rows_.MakeEmpty();
    plainTextRows_ = 0;
}

XListRow* XListModel::TakeRowAt(int index) {
    XListRow* row = RowAt(index);
    if (row) {
        rows_.RemoveItems(index, 1);
        plainTextRows_ -= IsPlainTextRow(row);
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
    rows_.ReplaceItem(i, b);
    rows_.ReplaceItem(j, a);
}

void XListModel::SetRowAt(int index, XListRow* row) {
    XListRow* old = RowAt(index);
    if (!old) return;
    rows_.ReplaceItem(index, row);
    plainTextRows_ += int32(IsPlainTextRow(row)) - int32(IsPlainTextRow(old));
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
    uint32 ua = static_cast<uint32>(first);
    uint32 ub = static_cast<uint32>(last);
    if (ub < ua) std::swap(ua, ub);
    const uint32 n = static_cast<uint32>(CountRows());
    if (exclusive) {
        for (uint32 i = 0; i < n; ++i) {
            PrefetchRow(int(i) + kRowsAhead);
            SetRowSelected(static_cast<int>(i), i >= ua && i <= ub, true);
        }
        return;
    }
    if (n == 0) return;
    ua = std::min(ua, n - 1);
    ub = std::min(ub, n - 1);
    for (uint32 i = ua; i <= ub; ++i) {
        PrefetchRow(int(i) + kRowsAhead);
        SetRowSelected(static_cast<int>(i), true, true);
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
    if (!out) return static_cast<XResult>(0x80000002);
    for (int i = 0; i < CountRows(); ++i) {
        XListRow* r = RowAt(i);
        if (r->selected && out->AddItem(r) != kXOk) return static_cast<XResult>(0x80000001);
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

void XListModel::SortRowsBy(int column, bool descending) {
    const int n = CountRows();
    if (n == 0) return;
    if (sorter_) {
        sorter_->SortAll(n);
        return;
    }
    // The row order, sorted on the side and written back at once.
    XListRow** rows = Scratch<XListRow*>().Get(size_t(n));
    std::memcpy(rows, rows_.Buffer()->Data(), sizeof(void*) * size_t(n));
    TextKeySorter keyed;
    if (keyed.Collect(rows, size_t(n), column, plainTextRows_ == n)) {
        keyed.Sort(rows_, descending);
        return;
    }
    CompareSorter sorter(rows, column, descending);
    sorter.SortAll(n);
    std::memcpy(rows_.Buffer()->Data(), rows, sizeof(void*) * size_t(n));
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
