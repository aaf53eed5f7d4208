// List rows: the cell drawing shared by every row, text rows and file rows.
#include "widgets/XListRow.h"

#include <QPixmap>

#include <algorithm>

#include "core/XColor.h"
#include "qt/XColorTable.h"
#include "qt/XGraphicsPort.h"
#include "qt/XResourceManager.h"
#include "qt/XView.h"

namespace {

// Draw skips this many characters to reach the picture name, so the length must change together
// with the markup.
const char kImageMarkup[] = ".image=";
const int kImageMarkupLength = 7;

// The selection colours, read once per process from the colour table.
struct SelectionColors {
    XColor back{172, 156, 87, 255};
    XColor fore{0, 0, 0, 255};
};

// The lookup runs on the first call only, so later changes to the colour table do not reach the
// rows. A name the table lacks keeps the default set in SelectionColors.
const SelectionColors& Selection() {
    static const SelectionColors colors = [] {
        SelectionColors c;
        XColor found;
        if (GlobalColorTable().GetColor("listSelectedRowBack", found) == kXOk) c.back = found;
        if (GlobalColorTable().GetColor("listSelectedRowFore", found) == kXOk) c.fore = found;
        return c;
    }();
    return colors;
}

// The texts of a column of two rows compared without regard to case.
int CompareCellTexts(XListRow* row, XListRow* other, int column) {
    // A missing row sorts before this one.
    if (!other) return 1;
    XString mine;
    XString theirs;
    row->GetCellText(column, mine);
    other->GetCellText(column, theirs);
    return mine.Compare(theirs, false);
}

// Case is ignored, and the markup alone with nothing after it also counts, which then asks for a
// picture with an empty name.
bool HasImageMarkup(const XString& text) {
    return text.Length() >= static_cast<uint32>(kImageMarkupLength) &&
           text.CompareNoCaseN(kImageMarkup, kImageMarkupLength) == 0;
}

}  // namespace

// ---- XListRow ----

XListRow::~XListRow() = default;

int XListRow::Height(XView* view) {
    if (IsSeparator() || !view) return 5;
    return view->FontHeight();
}

// The cell is filled first, then drawn as a separator, a picture, a shape or plain text, depending
// on IsSeparator and on what GetCellText returns. The port's colours are changed along the way and
// put back at the end, so a new branch must not return early. The unnamed parameter is the list's
// focus: a selected row looks the same with and without it.
void XListRow::Draw(const XRect& cell, XView* view, int column, bool selected, bool, bool dividers) {
    if (!view) return;
    XGraphicsPort* port = view->Port();
    if (!port) return;
    // A style object of this edition has no cell painter: the row draws itself.

    const XColor keptBack = port->BackColor();
    const XColor keptFore = port->ForeColor();
    if (selected) {
        port->SetBackColor(Selection().back);
        port->SetForeColor(Selection().fore);
    }
    // For a row that is not selected this is whatever back colour the port already has, so the
    // caller sets the colours before drawing.
    port->FillRectColor(&cell, port->BackColor());
    const int height = cell.bottom - cell.top;

    if (IsSeparator()) {
        // An etched line across the middle: a dark line with a light one above it.
        XColor dark = port->BackColor();
        // The light line is raised from the darkened colour, not from the background, so both
        // lines stay related to the cell's back colour.
        dark.AdjustBrightness(-150);
        XColor light = dark;
        light.AdjustBrightness(100);
        // For a cell from 20 to 25 the height is 5, so the dark line is at 22 and the light one at
        // 21.
        const int y = cell.top + height / 2;
        const XColor fore = port->ForeColor();
        port->SetForeColor(dark);
        port->DrawLine(cell.left, y, cell.right, y);
        port->SetForeColor(light);
        port->DrawLine(cell.left, y - 1, cell.right, y - 1);
        // The divider below is drawn in the port's fore colour, so the line colours must not
        // remain set.
        port->SetForeColor(fore);
    } else {
        XString text;
        GetCellText(column, text);
        if (HasImageMarkup(text)) {
            // A picture that is missing or null leaves the cell filled but otherwise empty; the
            // markup is not shown as text.
            QPixmap* picture = XResourceManager::Global().ImageByName(text.CStr() + kImageMarkupLength);
            if (picture && !picture->isNull()) {
                // Picture cells use the view's own two colours, swapped when selected, instead of
                // the selection colours. That is why the cell is filled a second time.
                const XColor fill = selected ? view->ForeColor() : view->BackColor();
                const XColor other = selected ? view->BackColor() : view->ForeColor();
                port->FillRectColor(&cell, fill);
                port->SetBackColor(fill);
                port->SetForeColor(other);
                const int w = picture->width();
                const int h = picture->height();
                int x = cell.left;
                // Only justification 1 centres the picture; other values leave it at the left
                // edge. In a cell from 100 to 140 a picture 16 wide starts at 112.
                if (view->Justification() == 1) x = cell.left + (cell.right - cell.left - w) / 2;
                const int y = cell.top + (height - h) / 2;
                // The picture clipped to the cell.
                XRect dst(std::max(x, cell.left), std::max(y, cell.top), std::min(x + w, cell.right),
                          std::min(y + h, cell.bottom));
                if (dst.right > dst.left && dst.bottom > dst.top) {
                    // The source is the clipped target moved by the picture's origin, so the
                    // picture is cut and not scaled. With a picture 20 high in a cell from 0 to
                    // 16, y is -2, the target runs from 0 to 16 and the source from 2 to 18.
                    XRect src(dst.left - x, dst.top - y, dst.right - x, dst.bottom - y);
                    port->DrawImage(picture, &src, &dst);
                }
                if (dividers) port->DrawLine(cell.left, cell.bottom, cell.right, cell.bottom);
            }
        } else if (text == ".renderCircle") {
            // The dot sits in the cell's upper left corner with a quarter of its height as
            // diameter: 4 pixels in a cell 16 high.
            const XColor fore = port->ForeColor();
            port->SetForeColor(XColor(255, 0, 0, 255));
            port->FillCircleInRect(XRect(cell.left, cell.top, cell.left + height / 4, cell.top + height / 4), true);
            port->SetForeColor(fore);
        } else if (text == ".renderArrow") {
            // The arrow takes the smaller side of the inset box and is centred in it. A cell of 40
            // by 30 leaves 22 by 10, so the size is 10.
            const XRect inset(cell.left + 9, cell.top + 10, cell.right - 9, cell.bottom - 10);
            const int size = std::min(inset.right - inset.left, inset.bottom - inset.top);
            const XColor fore = port->ForeColor();
            port->SetForeColor(XColor(255, 0, 0, 255));
            port->DrawArrow(inset.left + (inset.right - inset.left) / 2, inset.top + (inset.bottom - inset.top) / 2,
                            size, 2);
            port->SetForeColor(fore);
        } else {
            // Top and bottom move by the same amount, which centres one line of text while keeping
            // the rectangle's height. A cell 20 high with a font height of 14 moves down by 3.
            const int d = (height - view->FontHeight()) / 2;
            view->DrawTextInRect(QString::fromUtf8(text.CStr()),
                                 XRect(cell.left + 5, cell.top + d, cell.right, cell.bottom + d));
        }
    }
    if (dividers) port->DrawLine(cell.left, cell.bottom - 1, cell.right, cell.bottom - 1);
    // Without this the selection colours would carry over into the next cell drawn through the
    // same port.
    port->SetBackColor(keptBack);
    port->SetForeColor(keptFore);
}

bool XListRow::HitCell(XView*, const XRect&, int, XPoint) {
    return true;
}

bool XListRow::IsSeparator() {
    return false;
}

const char* XListRow::ClassName() {
    return "XListRow";
}

// ---- XListStringRow ----

XListStringRow::XListStringRow(int rowTag) {
    tag = rowTag;
}

XListStringRow::~XListStringRow() = default;

int XListStringRow::Compare(XListRow* other, int column) {
    return CompareCellTexts(this, other, column);
}

void XListStringRow::GetCellText(int column, XString& out) {
    out.Assign(cells_.StringAt(column));
}

const char* XListStringRow::ClassName() {
    return "XListStringRow";
}

// An empty or null text is kept as "" here, whereas SetCellText stores "--" for it.
void XListStringRow::AddCell(const char* text) {
    cells_.AddString(text ? text : "");
}

void XListStringRow::SetCellText(const char* text, int column) {
    if (column < 0) return;
    const char* stored = (text && *text) ? text : "--";
    // The gap is not padded: with two cells, setting column 7 creates cell 2, and reading column 7
    // still finds no cell.
    if (column >= cells_.CountItems())
        cells_.AddString(stored);
    else
        cells_.SetStringAt(column, stored);
}

void XListStringRow::ClearCells() {
    cells_.MakeEmpty();
}

// ---- XFileRow ----

XFileRow::XFileRow(const XFolderEntry& entry, int rowTag) : entry_(entry) {
    tag = rowTag;
}

XFileRow::~XFileRow() = default;

int XFileRow::Compare(XListRow* other, int column) {
    return CompareCellTexts(this, other, column);
}

// Column 0 returns markup that XListRow::Draw turns into the icon. Compare uses the same text, so
// sorting by that column groups entries by picture name. Negative columns also get the default
// text.
void XFileRow::GetCellText(int column, XString& out) {
    switch (column) {
        case 0: out = IconMarkup(&entry_); break;
        case 1: out = GetFileName(); break;
        case 2: entry_.fPath.Extension(out); break;
        case 3: out = entry_.fText3; break;
        case 4: out = entry_.fText4; break;
        default: out.Assign("-- N/A --"); break;
    }
}

const char* XFileRow::ClassName() {
    return "XFileRow";
}

XString XFileRow::GetPath() const {
    return entry_.fPath;
}

XString XFileRow::GetFileName() const {
    // An entry without a name of its own falls back to the last part of its path.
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

// The tests run from the most specific to the least: a drive type from 1 to 6 wins over the folder
// flag, and the folder flag over the extension. A folder called "songs.mp3" is therefore kind 8,
// not 5.
int XFileRow::FileKind(const XFolderEntry* entry) {
    if (!entry) return 0;
    switch (entry->fDriveType) {
        case 1: return 9;
        case 2: return 10;
        case 3: return 11;
        case 4: return 12;
        case 5: return 13;
        case 6: return 14;
        default: break;
    }
    if (entry->fFolder) return 8;
    XString ext;
    entry->fPath.Extension(ext);
    if (ext.Compare("txt", false) == 0) return 1;
    // The comparison ignores case, so "MP3" matches as well.
    static const char* const media[] = {"wav", "wave", "mp3", "aif", "aiff", "mid", "midi"};
    for (const char* m : media)
        if (ext.Compare(m, false) == 0) return 5;
    return 0;
}

// Kinds 9 and 10 share a picture, as do 11 and 12. Kind 0 and unknown kinds get the default, so
// the result is never null.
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

// This starts with the same constant that Draw tests for. A media file gives the markup followed
// by the picture name of kind 5.
XString XFileRow::IconMarkup(const XFolderEntry* entry) {
    XString markup(kImageMarkup);
    markup += IconName(FileKind(entry));
    return markup;
}
