// The rows of a list view: XListRow knows its height, draws one cell of itself into a
// column view, compares itself with another row by a column and gives a column's text.
// XListStringRow keeps one text per column; XFileRow describes one file, folder or drive
// for the file browsers.
//
// A cell text may be markup instead of text: ".image=<picture name>" draws a picture of
// the resource manager, ".renderCircle" a red dot and ".renderArrow" a red arrow.
//
// Rows are made with new and handed to a list view, which owns them from then on.
#pragma once

#include "core/XFolderScan.h"
#include "core/XPoint.h"
#include "core/XRect.h"
#include "core/XString.h"
#include "core/XStringList.h"
#include "core/XTypes.h"

class XView;

class XListRow {
public:
    XListRow() = default;
    virtual ~XListRow();
    XListRow(const XListRow&) = delete;
    XListRow& operator=(const XListRow&) = delete;

    // 5 for a separator or without a view, else the view's font height.
    virtual int Height(XView* view);
    // Draws the cell of column into the view's current port.
    virtual void Draw(const XRect& cell, XView* view, int column, bool selected, bool listHasFocus, bool dividers);
    // Negative, 0 or positive.
    virtual int Compare(XListRow* other, int column) = 0;
    // Whether a press at point hits the cell; true.
    virtual bool HitCell(XView* columnView, const XRect& cell, int column, XPoint point);
    virtual bool IsSeparator();
    virtual void GetCellText(int column, XString& out) = 0;
    virtual const char* ClassName();

    // Set only through the list's selection operations.
    bool selected = false;
    int32 tag = -1;
};

class XListStringRow : public XListRow {
public:
    explicit XListStringRow(int tag);
    ~XListStringRow() override;

    // The texts of the column compared without regard to case.
    int Compare(XListRow* other, int column) override;
    void GetCellText(int column, XString& out) override;
    const char* ClassName() override;
    virtual void AddCell(const char* text);
    // An empty text is stored as "--"; a column at or past the end appends a new last
    // cell; a negative column does nothing.
    virtual void SetCellText(const char* text, int column);
    virtual void ClearCells();

    int32 CountCells() const { return cells_.CountItems(); }
    // The text of a column where it is kept ("" past the cells): what GetCellText copies.
    const char* CellText(int column) const { return cells_.StringAt(column); }

private:
    XStringList cells_;
};

class XFileRow : public XListRow {
public:
    // Keeps a copy of the entry.
    XFileRow(const XFolderEntry& entry, int tag);
    ~XFileRow() override;

    int Compare(XListRow* other, int column) override;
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
