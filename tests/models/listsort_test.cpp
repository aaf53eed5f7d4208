// Sorting the rows of a list model by a column: the order of the rows' Compare, with rows
// that compare equal kept in the order they had (reversed as a whole when descending), for
// text rows and file rows, texts that agree in their first bytes or in all of them, and
// lists long enough to run the sort's longer paths.
// The sort is the same in both editions: the models here are built with the Qt edition's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/XFolderScan.h"
#include "models/XListModel.h"
#include "models/XListRow.h"
#include "editions/XQtEdition.h"

namespace {

// The rows' tags in the model's order.
std::vector<int> Tags(const XListModel& model) {
    std::vector<int> tags;
    for (int i = 0; i < model.CountRows(); ++i) tags.push_back(model.RowAt(i)->tag);
    return tags;
}

// The tags in the order a stable sort by Compare gives, reversed when descending.
std::vector<int> Expected(const XListModel& model, int column, bool descending) {
    std::vector<XListRow*> rows;
    for (int i = 0; i < model.CountRows(); ++i) rows.push_back(model.RowAt(i));
    std::stable_sort(rows.begin(), rows.end(),
                     [column](XListRow* a, XListRow* b) { return a->Compare(b, column) < 0; });
    if (descending) std::reverse(rows.begin(), rows.end());
    std::vector<int> tags;
    for (XListRow* r : rows) tags.push_back(r->tag);
    return tags;
}

// Sorts by each column both ways, twice over (each sort starts from the order the one
// before left), and compares with the stable order of Compare.
void ExpectStableSorts(XListModel& model, int columns) {
    for (int round = 0; round < 2; ++round) {
        for (int column = 0; column < columns; ++column) {
            for (bool descending : {false, true}) {
                const std::vector<int> expected = Expected(model, column, descending);
                model.SortRowsBy(column, descending);
                ASSERT_EQ(Tags(model), expected) << "column " << column << (descending ? " descending" : "");
            }
        }
    }
}

struct TextCase {
    const char* name;
    std::vector<std::string> texts;
};

TEST(ListSort, TextRowsSortStablyByTheirTexts) {
    const std::string longText = "alphabet soup with more";  // 23 bytes
    const TextCase cases[] = {
        // Many rows per text, some only in case apart: equal texts keep their rows' order.
        {"equal short texts", {"beta", "Alpha", "alpha", "ALPHA", "", "b", "Beta"}},
        // Texts that agree in their first 12 bytes and go on, some equal in full.
        {"long texts",
         {longText, "ALPHABET SOUP WITH MORE", "alphabet soup with less", "alphabet soup w", "alphabet soup",
          "alphabet sou", "alphabet so", "Alphabet Soup With More!"}},
        // 11, 12 and 13 bytes, and texts that are prefixes of each other.
        {"key lengths",
         {"abcdefghijk", "abcdefghijkl", "abcdefghijklm", "ABCDEFGHIJKL", "abcdefghijkm", "abc", "ab", "abcd"}},
        // Bytes past ASCII and punctuation order as bytes.
        {"other bytes", {"a\xe9", "A\xc9", "a~", "a_", "a ", "a0", "\xff", "z"}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        XListModel model(kQtListViewEdition);
        const int n = 3000;
        for (int i = 0; i < n; ++i) {
            auto* row = new XListStringRow(i);
            row->AddCell(c.texts[size_t(i * 7) % c.texts.size()].c_str());
            // A second column of numbers, many equal; rows past 2000 have no second cell.
            if (i < 2000) row->AddCell(std::to_string((i * 37) % 101).c_str());
            model.AddRow(row);
        }
        ExpectStableSorts(model, 2);
    }
}

TEST(ListSort, ALongListOfDistinctTextsSortsLikeCompare) {
    XListModel model(kQtListViewEdition);
    for (int i = 0; i < 50000; ++i) {
        auto* row = new XListStringRow(i);
        row->AddCell(("Item " + std::to_string((int64_t(i) * 7919) % 50000)).c_str());
        row->AddCell(("entry number " + std::to_string((int64_t(i) * 104729) % 1000003)).c_str());
        model.AddRow(row);
    }
    ExpectStableSorts(model, 2);
}

// Keys that differ in their last 6 bytes and 7, with 40,000 rows: the differing bytes and
// the row's number fill 64 bits exactly, and one byte more does not fit.
TEST(ListSort, KeysDifferingInManyBytesSortLikeCompare) {
    for (const char* format : {"%06d", "%07d"}) {
        SCOPED_TRACE(format);
        XListModel model(kQtListViewEdition);
        for (int i = 0; i < 40000; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, format, int((int64_t(i) * 7919) % 9999991));
            auto* row = new XListStringRow(i);
            row->AddCell((std::string("id ") + text).c_str());
            model.AddRow(row);
        }
        ExpectStableSorts(model, 1);
    }
}

// A row has its keys kept by one list at a time; in a second list, or twice in one, it is
// sorted by its texts, and every list's sort follows its edits.
TEST(ListSort, RowsMovedBetweenListsSortByTheirCurrentTexts) {
    const auto fill = [](XListModel& model, int first, int n) {
        for (int i = first; i < first + n; ++i) {
            auto* row = new XListStringRow(i);
            row->AddCell(("row " + std::to_string((i * 37) % 211)).c_str());
            row->AddCell(std::to_string(i % 7).c_str());
            model.AddRow(row);
        }
    };
    XListModel a(kQtListViewEdition);
    XListModel b(kQtListViewEdition);
    fill(a, 0, 300);
    fill(b, 1000, 300);
    ExpectStableSorts(a, 2);
    // Rows swapped among rows of equal texts keep their new order in the next sort.
    a.SortRowsBy(1, false);
    ASSERT_STREQ(a.RowAt(0)->Compare(a.RowAt(1), 1) == 0 ? "equal" : "", "equal");
    a.SwapRows(0, 1);
    const std::vector<int> swapped = Tags(a);
    a.SortRowsBy(1, false);
    EXPECT_EQ(Tags(a), swapped) << "after a swap";

    // Taken from a, edited while in no list, added to b.
    auto* moved = static_cast<XListStringRow*>(a.TakeRowAt(10));
    moved->SetCellText("aaa first", 0);
    b.AddRow(moved);
    EXPECT_NO_FATAL_FAILURE(ExpectStableSorts(b, 2));
    b.SortRowsBy(0, false);
    EXPECT_EQ(b.RowAt(0), moved);

    // In both lists at once, and twice in a: edits are followed by all three places.
    auto* shared = static_cast<XListStringRow*>(a.RowAt(20));
    std::unique_ptr<XListRow> replaced(b.RowAt(5));
    b.SetRowAt(5, shared);
    a.AddRow(shared);
    for (const char* text : {"zzz last", "0 before every row"}) {
        shared->SetCellText(text, 0);
        EXPECT_NO_FATAL_FAILURE(ExpectStableSorts(a, 2)) << text;
        EXPECT_NO_FATAL_FAILURE(ExpectStableSorts(b, 2)) << text;
    }
    a.SortRowsBy(0, false);
    ASSERT_EQ(a.RowAt(0), shared);
    ASSERT_EQ(a.RowAt(1), shared);

    // Rows deleted from a (after the shared row's two places) and new ones added, taking
    // over the storage of the deleted ones.
    for (int i = 0; i < 100; ++i) delete a.TakeRowAt(2);
    fill(a, 2000, 150);
    EXPECT_NO_FATAL_FAILURE(ExpectStableSorts(a, 2));

    // One of a's copies of the shared row out, and b's, before the lists delete their rows.
    a.TakeRowAt(a.IndexOfRow(shared));
    b.TakeRowAt(b.IndexOfRow(shared));
    EXPECT_NO_FATAL_FAILURE(ExpectStableSorts(a, 2));
}

// Texts that all agree but in one byte, then edits that change the bytes all rows had in
// common: the next sort orders by them too.
TEST(ListSort, EditsOfBytesEveryRowSharedAreSortedBy) {
    XListModel model(kQtListViewEdition);
    for (int i = 0; i < 2000; ++i) {
        auto* row = new XListStringRow(i);
        row->AddCell(("same text " + std::to_string(i % 10)).c_str());
        model.AddRow(row);
    }
    ExpectStableSorts(model, 1);
    const char* edits[] = {"same text 5 and more", "Same", "same text", "a", "same text 9~", "z"};
    for (int e = 0; e < int(std::size(edits)); ++e) {
        static_cast<XListStringRow*>(model.RowAt(e * 300 + 7))->SetCellText(edits[e], 0);
        ASSERT_NO_FATAL_FAILURE(ExpectStableSorts(model, 1)) << edits[e];
    }
    // Deleted and rebuilt with texts that differ elsewhere.
    model.DeleteRows();
    for (int i = 0; i < 500; ++i) {
        auto* row = new XListStringRow(i);
        row->AddCell((std::to_string(i % 13) + " other").c_str());
        model.AddRow(row);
    }
    ExpectStableSorts(model, 1);
}

TEST(ListSort, FileRowsSortStablyByTheirCellTexts) {
    // Names repeat in several folders; every icon name starts with the same 12 bytes.
    const char* names[] = {"readme.txt", "Song.wav", "notes.TXT", "setup", "song.WAV", "a.mid", "B.mid"};
    const char* folders[] = {"C:\\data\\one\\", "C:\\data\\two\\", "D:\\other\\"};
    XListModel model(kQtListViewEdition);
    int tag = 0;
    for (int i = 0; i < 200; ++i) {
        XFolderEntry e;
        e.fPath.Assign((std::string(folders[i % 3]) + names[(i / 3) % 7]).c_str());
        e.fFolder = i % 11 == 0 ? 1 : 0;
        e.fDriveType = i % 29 == 0 ? 4 : 0;
        e.fText3.Assign(std::to_string(i % 13).c_str());
        model.AddRow(new XFileRow(e, tag++));
    }
    ExpectStableSorts(model, 6);
}

// The cell texts of the edits below: some agree in their first 12 bytes, some only in case.
const char* const kEditTexts[] = {"delta",         "Alpha", "alpha", "zulu",  "alphabet soup one", "ALPHABET SOUP TWO",
                                  "alphabet soup", "b",     "0",     "~tilde"};

// Six columns: the leading ones are sorted by the keys the rows keep, the last by the texts.
XListModel* MakeEditedList(int n) {
    auto* model = new XListModel(kQtListViewEdition);
    for (int i = 0; i < n; ++i) {
        auto* row = new XListStringRow(i);
        for (int c = 0; c < 6; ++c) row->AddCell(kEditTexts[size_t(i * (c + 3) + c) % std::size(kEditTexts)]);
        model->AddRow(row);
    }
    return model;
}

// Each way of changing a row's cells, applied to every third row after a sort: the next sorts
// follow the new texts.
TEST(ListSort, SortsFollowEditedCells) {
    struct Edit {
        const char* name;
        void (*apply)(XListStringRow* row, int i);
    };
    const Edit edits[] = {
        {"a cell's text set",
         [](XListStringRow* row, int i) { row->SetCellText(kEditTexts[size_t(i) % std::size(kEditTexts)], i % 6); }},
        {"a text set empty (shown as --)", [](XListStringRow* row, int i) { row->SetCellText("", i % 6); }},
        {"cells cleared and added anew",
         [](XListStringRow* row, int i) {
             row->ClearCells();
             for (int c = 0; c < i % 7; ++c) row->AddCell(kEditTexts[size_t(i + c) % std::size(kEditTexts)]);
         }},
        {"cells cleared, then set past the end",
         [](XListStringRow* row, int i) {
             row->ClearCells();
             row->SetCellText(kEditTexts[size_t(i) % std::size(kEditTexts)], 3);  // becomes the first cell
         }},
        {"a cell added as null", [](XListStringRow* row, int) {
             row->ClearCells();
             row->AddCell(nullptr);
         }}};
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        std::unique_ptr<XListModel> model(MakeEditedList(1200));
        for (int column = 0; column < 6; ++column) {
            model->SortRowsBy(column, false);
            for (int i = 0; i < model->CountRows(); i += 3)
                edit.apply(static_cast<XListStringRow*>(model->RowAt(i)), model->RowAt(i)->tag);
            ASSERT_NO_FATAL_FAILURE(ExpectStableSorts(*model, 6)) << "edited after sorting by column " << column;
        }
    }
}

// A row that counts its comparisons: a list with one is sorted through Compare; once every
// row is a plain text row again, by the kept keys, without a comparison.
class CountingRow : public XListStringRow {
public:
    explicit CountingRow(int t) : XListStringRow(t) {}
    int Compare(XListRow* other, int column) override {
        ++compared;
        return XListStringRow::Compare(other, column);
    }
    static inline int compared = 0;
};

int IndexOfTag(const XListModel& model, int tag) {
    for (int i = 0; i < model.CountRows(); ++i)
        if (model.RowAt(i)->tag == tag) return i;
    return -1;
}

TEST(ListSort, AddingTakingAndReplacingRowsChoosesTheSort) {
    XListModel model(kQtListViewEdition);
    for (int i = 0; i < 500; ++i) {
        auto* row = new XListStringRow(i);
        row->AddCell(("text " + std::to_string((i * 7919) % 500)).c_str());
        row->AddCell(std::to_string(i % 5).c_str());
        model.AddRow(row);
    }
    const auto counting = [](int tag) {
        auto* row = new CountingRow(tag);
        row->AddCell(("text counted " + std::to_string(tag)).c_str());
        return row;
    };
    // Sorts with every column and answers whether Compare was asked.
    const auto sortCompares = [&model] {
        CountingRow::compared = 0;
        EXPECT_NO_FATAL_FAILURE(ExpectStableSorts(model, 1));
        return CountingRow::compared > 0;
    };
    EXPECT_FALSE(sortCompares());

    model.SortRowsBy(0, false);  // an order the sorts through Compare below leave reversed
    model.AddRow(counting(1000));
    EXPECT_TRUE(sortCompares()) << "a row of another kind added";
    delete model.TakeRowAt(IndexOfTag(model, 1000));
    // Equal texts keep the order the sort through Compare left.
    const std::vector<int> expected = Expected(model, 1, false);
    model.SortRowsBy(1, false);
    EXPECT_EQ(Tags(model), expected) << "sorted by a column of equal texts after a sort through Compare";
    EXPECT_FALSE(sortCompares()) << "the row of another kind taken out";

    // In place of the first row, where a sort looks for the rows' kind, and of a later one.
    for (int index : {0, 250}) {
        XListRow* plain = model.RowAt(index);
        model.SetRowAt(index, counting(2000 + index));
        EXPECT_TRUE(sortCompares()) << "a row of another kind put at " << index;
        const int at = IndexOfTag(model, 2000 + index);
        XListRow* other = model.RowAt(at);
        model.SetRowAt(at, plain);
        delete other;
        EXPECT_FALSE(sortCompares()) << "a plain row back at " << at;
    }

    // A null row in place of one: the sort goes on without reading it.
    XListRow* taken = model.RowAt(7);
    model.SetRowAt(7, nullptr);
    model.SortRowsBy(0, false);
    EXPECT_EQ(model.CountRows(), 500);
    delete taken;

    model.DeleteRows();
    model.AddRow(counting(1));
    model.AddRow(counting(2));
    EXPECT_TRUE(sortCompares()) << "only rows of another kind after the rows were deleted";
}

TEST(ListSort, RowsOfOtherKindsSortThroughCompare) {
    // A subclass of the text row orders its own way.
    class ReversedRow : public XListStringRow {
    public:
        explicit ReversedRow(int t) : XListStringRow(t) {}
        int Compare(XListRow* other, int column) override { return -XListStringRow::Compare(other, column); }
    };
    XListModel model(kQtListViewEdition);
    for (int i = 0; i < 100; ++i) {
        auto* row = new ReversedRow(i);
        row->AddCell(std::to_string(i).c_str());
        model.AddRow(row);
    }
    model.SortRowsBy(0, false);
    for (int i = 0; i + 1 < model.CountRows(); ++i) EXPECT_LE(model.RowAt(i)->Compare(model.RowAt(i + 1), 0), 0);
    XString first;
    model.RowAt(0)->GetCellText(0, first);
    EXPECT_STREQ(first.CStr(), "99");
}

}  // namespace
