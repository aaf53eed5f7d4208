// List rows: cell texts of text rows and file rows, file kinds and their icon markup,
// comparisons, and the cells drawn into a view (text, selection colours, pictures,
// markup dots and arrows, separators, dividers) read back pixel by pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <strings.h>

#include <iterator>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "core/XFolderScan.h"
#include "qt/views/XDrawSession.h"
#include "models/XListRow.h"
#include "qt/widgets/XListView.h"

namespace {

using th::test::SameColor;

XFolderEntry Entry(const char* path, int32 folder, int32 drive) {
    XFolderEntry e;
    e.fPath.Assign(path);
    e.fFolder = folder;
    e.fDriveType = drive;
    return e;
}

std::string Cell(XListRow& row, int column) {
    XString s;
    row.GetCellText(column, s);
    return s.CStr();
}

TEST(ListRows, StringRowCellsFollowTheirRules) {
    XListStringRow row(-1);
    EXPECT_EQ(row.tag, -1);
    EXPECT_FALSE(row.selected);
    row.AddCell("a");
    row.AddCell("b");
    row.AddCell("c");
    row.SetCellText("", 0);  // empty text is stored as two dashes
    EXPECT_EQ(Cell(row, 0), "--");
    row.SetCellText("x", 7);  // past the end appends one cell, whatever the number
    EXPECT_EQ(row.CountCells(), 4);
    EXPECT_EQ(Cell(row, 3), "x");
    row.SetCellText("y", 1);
    EXPECT_EQ(Cell(row, 1), "y");
    row.SetCellText("z", -1);  // nothing
    EXPECT_EQ(row.CountCells(), 4);
    EXPECT_EQ(Cell(row, 9), "");
    row.ClearCells();
    EXPECT_EQ(row.CountCells(), 0);
    EXPECT_STREQ(row.ClassName(), "XListStringRow");
    EXPECT_EQ(row.Height(-1), 5);
}

TEST(ListRows, StringRowsCompareWithoutCase) {
    XListStringRow a(0), b(0), c(0);
    a.AddCell("1");
    a.AddCell("apple");
    b.AddCell("2");
    b.AddCell("APPLE");
    c.AddCell("0");
    c.AddCell("banana");
    EXPECT_EQ(a.Compare(&b, 1), 0);
    EXPECT_LT(a.Compare(&c, 1), 0);
    EXPECT_GT(c.Compare(&a, 1), 0);
    EXPECT_GT(a.Compare(&c, 0), 0);
}

// File rows compare the parts of their entries in place; the result has the sign of the
// texts that GetCellText gives compared without case, for every column.
TEST(ListRows, FileRowsCompareAsTheirCellTexts) {
    const XFolderEntry entries[] = {
        Entry("C:\\Music\\Song.MP3", 0, 0),
        Entry("C:\\Music\\song.mp3", 0, 0),
        Entry("C:\\a\\Notes.txt", 0, 0),
        Entry("C:\\a\\b\\", 1, 0),
        Entry("D:\\", 1, 5),
        Entry("C:\\x\\archive.tar.", 0, 0),
        Entry("C:\\x\\noext", 0, 0),
        Entry("", 0, 0),
        Entry("C:\\Music\\Song.MP", 0, 0),
    };
    std::vector<XFileRow*> rows;
    for (size_t i = 0; i < std::size(entries); ++i) {
        XFolderEntry e = entries[i];
        e.fText3.Assign(i % 2 ? "Size" : "size 2");
        if (i % 3) e.fText4.Assign("Today");
        rows.push_back(new XFileRow(e, -1));
    }
    auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (XFileRow* a : rows) {
        for (XFileRow* b : rows) {
            for (int column = 0; column <= 5; ++column) {
                const int expected = sign(strcasecmp(Cell(*a, column).c_str(), Cell(*b, column).c_str()));
                EXPECT_EQ(sign(a->Compare(b, column)), expected)
                    << Cell(*a, column) << " vs " << Cell(*b, column) << " column " << column;
            }
        }
    }
    for (XFileRow* r : rows) delete r;
}

TEST(ListRows, FileKindsAndIcons) {
    struct Case {
        const char* path;
        int32 folder;
        int32 drive;
        int kind;
        const char* icon;
    } cases[] = {
        {"C:\\", 1, 1, 9, "FileDialog\\hd.png"},  // a fixed drive that is a folder too
        {"N:\\", 1, 2, 10, "FileDialog\\hd.png"},
        {"D:\\", 1, 3, 11, "FileDialog\\cd.png"},
        {"E:\\", 1, 4, 12, "FileDialog\\cd.png"},
        {"A:\\", 1, 5, 13, "FileDialog\\floppy.png"},
        {"F:\\", 1, 6, 14, "FileDialog\\usb.png"},
        {"C:\\Songs", 1, 0, 8, "FileDialog\\folderSmall.png"},
        {"C:\\Songs\\read.TXT", 0, 0, 1, "FileDialog\\genericFileSmall2.png"},
        {"C:\\Songs\\Song.MP3", 0, 0, 5, "FileDialog\\media.png"},
        {"C:\\Songs\\take.Wave", 0, 0, 5, "FileDialog\\media.png"},
        {"C:\\Songs\\x.midi", 0, 0, 5, "FileDialog\\media.png"},
        {"C:\\Songs\\notes.doc", 0, 0, 0, "FileDialog\\genericFileSmall3.png"},
    };
    for (const Case& c : cases) {
        XFolderEntry e = Entry(c.path, c.folder, c.drive);
        EXPECT_EQ(XFileRow::FileKind(&e), c.kind) << c.path;
        XFileRow row(e, -1);
        EXPECT_EQ(Cell(row, 0), std::string(".image=") + c.icon) << c.path;
    }
    EXPECT_EQ(XFileRow::FileKind(nullptr), 0);
}

TEST(ListRows, IconMarkupIsAnOwnedValue) {
    // Two markups taken one after the other both keep their own text.
    XFolderEntry song = Entry("C:\\Song.mp3", 0, 0);
    XFolderEntry drive = Entry("C:\\", 1, 1);
    const XString first = XFileRow::IconMarkup(&song);
    const XString second = XFileRow::IconMarkup(&drive);
    EXPECT_STREQ(first.CStr(), ".image=FileDialog\\media.png");
    EXPECT_STREQ(second.CStr(), ".image=FileDialog\\hd.png");
}

TEST(ListRows, FileRowCellsAndQueries) {
    XFolderEntry e = Entry("C:\\Music\\Song.MP3", 0, 0);
    e.fText3.Assign("2024-01-01");
    e.fText4.Assign("3 MB");
    XFileRow row(e, -1);
    e.fPath.Assign("changed");  // the row keeps its own copy
    EXPECT_EQ(Cell(row, 1), "Song.MP3");
    EXPECT_EQ(Cell(row, 2), "MP3");
    EXPECT_EQ(Cell(row, 3), "2024-01-01");
    EXPECT_EQ(Cell(row, 4), "3 MB");
    EXPECT_EQ(Cell(row, 5), "-- N/A --");
    EXPECT_STREQ(row.GetPath().CStr(), "C:\\Music\\Song.MP3");
    EXPECT_STREQ(row.GetFileName().CStr(), "Song.MP3");
    EXPECT_FALSE(row.IsDirectory());
    EXPECT_FALSE(row.Exists());
    EXPECT_STREQ(row.ClassName(), "XFileRow");

    XFileRow folder(Entry("C:\\Music", 1, 0), 3);
    EXPECT_TRUE(folder.IsDirectory());
    EXPECT_EQ(folder.tag, 3);
    // Column 0 compares the picture names: a folder's "folderSmall" before "media".
    EXPECT_LT(folder.Compare(&row, 0), 0);
    EXPECT_LT(folder.Compare(&row, 1), 0);  // "Music" before "Song.MP3"
    EXPECT_GT(row.Compare(&folder, 1), 0);
}

// A view that draws one cell of a row over its whole bounds.
class CellView : public XView {
public:
    void Draw() override {
        if (!IsShowing() || !row) return;
        XDrawSession session(this, false);
        ApplyColorsToPort();
        DrawListRowCell(row, Bounds(true), this, column, selected, dividers);
    }
    XListRow* row = nullptr;
    int column = 0;
    bool selected = false;
    bool dividers = false;
};

class SeparatorRow : public XListStringRow {
public:
    SeparatorRow() : XListStringRow(0) {}
    bool IsSeparator() override { return true; }
};

class ListRowCells : public th::test::WidgetHost {
protected:
    CellView* AddCell(XListRow* row, const XRect& frame, XColor back = XColor(255, 255, 255, 255)) {
        auto* view = new CellView();
        view->SetFrame(frame);
        view->SetBackColor(back);
        view->SetForeColor(XColor(0, 0, 0, 255));
        view->row = row;
        background->AddChild(view);
        return view;
    }
    // Whether any pixel of the rectangle has the colour.
    bool Any(const QImage& image, const XRect& r, const QColor& c) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (SameColor(image.pixelColor(x, y), c)) return true;
        return false;
    }
};

TEST_F(ListRowCells, TextCellsTakeTheSelectionColoursWhenSelected) {
    XListStringRow row(0);
    row.AddCell("Hello");
    CellView* plain = AddCell(&row, XRect(10, 10, 110, 30));
    CellView* selected = AddCell(&row, XRect(10, 40, 110, 60));
    selected->selected = true;
    selected->dividers = true;
    const QImage image = Shown();
    EXPECT_TRUE(SameColor(At(image, 100, 20), QColor(255, 255, 255)));
    EXPECT_TRUE(SameColor(At(image, 100, 45), QColor(172, 156, 87)));
    EXPECT_TRUE(Any(image, XRect(15, 10, 60, 30), QColor(0, 0, 0)));   // the text in black
    EXPECT_FALSE(Any(image, XRect(10, 10, 14, 30), QColor(0, 0, 0)));  // 5 pixels of margin
    // The divider along the selected cell's bottom row of pixels.
    EXPECT_TRUE(SameColor(At(image, 100, 59), QColor(0, 0, 0)));
    EXPECT_FALSE(SameColor(At(image, 100, 29), QColor(0, 0, 0)));
    delete plain;
    delete selected;
}

TEST_F(ListRowCells, MarkupDrawsPicturesDotsAndArrows) {
    th::test::AddPicture("rowpic.png", 8, 6, QColor(0, 200, 0));
    XListStringRow pic(0), missing(0), circle(0), arrow(0);
    pic.AddCell(".IMAGE=rowpic.png");
    missing.AddCell(".image=nothere.png");
    circle.AddCell(".renderCircle");
    arrow.AddCell(".renderArrow");
    CellView* v1 = AddCell(&pic, XRect(10, 10, 60, 30));
    CellView* v2 = AddCell(&missing, XRect(10, 40, 60, 60), XColor(0, 0, 255, 255));
    CellView* v3 = AddCell(&circle, XRect(10, 70, 90, 150));
    CellView* v4 = AddCell(&arrow, XRect(100, 70, 160, 130));
    const QImage image = Shown();
    // The picture at the left edge, centred vertically (rows 17..22), clipped to the cell.
    EXPECT_TRUE(SameColor(At(image, 10, 17), QColor(0, 200, 0)));
    EXPECT_TRUE(SameColor(At(image, 17, 22), QColor(0, 200, 0)));
    EXPECT_FALSE(SameColor(At(image, 18, 20), QColor(0, 200, 0)));
    EXPECT_FALSE(SameColor(At(image, 10, 16), QColor(0, 200, 0)));
    // A missing picture: only the background.
    for (int x = 10; x < 60; x += 7) EXPECT_TRUE(SameColor(At(image, x, 50), QColor(0, 0, 255))) << x;
    // A red dot in the top-left 20 x 20 square of an 80-pixel cell.
    EXPECT_TRUE(SameColor(At(image, 20, 80), QColor(255, 0, 0)));
    EXPECT_FALSE(Any(image, XRect(35, 95, 90, 150), QColor(255, 0, 0)));
    // A red arrow in the middle of the inset cell.
    EXPECT_TRUE(SameColor(At(image, 130, 100), QColor(255, 0, 0)));
    EXPECT_FALSE(Any(image, XRect(100, 70, 160, 79), QColor(255, 0, 0)));
    delete v1;
    delete v2;
    delete v3;
    delete v4;
}

TEST_F(ListRowCells, SeparatorsDrawAnEtchedLine) {
    SeparatorRow sep;
    sep.AddCell("hidden text");
    EXPECT_EQ(sep.Height(background->FontHeight()), 5);
    CellView* v = AddCell(&sep, XRect(10, 10, 110, 30), XColor(200, 100, 50, 255));
    const QImage image = Shown();
    // Dark line at the middle (y = 20): darkened by 50 so that blue reaches 0; the light
    // line above it brightened by 100.
    EXPECT_TRUE(SameColor(At(image, 60, 20), QColor(150, 50, 0))) << At(image, 60, 20).name().toStdString();
    EXPECT_TRUE(SameColor(At(image, 60, 19), QColor(250, 150, 100))) << At(image, 60, 19).name().toStdString();
    EXPECT_TRUE(SameColor(At(image, 60, 25), QColor(200, 100, 50)));
    delete v;
}

}  // namespace
