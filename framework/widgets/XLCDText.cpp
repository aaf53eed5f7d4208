// XLCDView: the character LCD grid.
#include "widgets/XLCDText.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/XMessage.h"
#include "qt/XDrawSession.h"
#include "qt/XFont.h"
#include "qt/XGraphicsPort.h"

namespace {
// Keeps a grid of characters in a store and paints it into an off-screen port, which drawing then
// copies to the screen. Text, messages and redraws all end in one cell writer, which stores the
// character and hands its cell to a shared run that joins neighbours into a single paint call.
// Writing may light a field of columns, and a pulse later repaints that field dimmed from the
// store. The store and port must exist before a cell can be written, and a new port is blank until
// the rows are written again.
char Printable(char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    return (c >= 0x20 && c <= 0x7E) ? ch : ' ';
}

// When set, no glyph table is used: every cell is drawn at once as text, and the cell height comes
// straight from the font.
bool gCharByChar = false;

constexpr int kFirstGlyph = 0x21;
// 94 glyphs, '!' to '~', at index ch - 0x21. The space is left out because erasing its cell is all
// the drawing it needs.
constexpr int kGlyphCount = 0x7E - kFirstGlyph + 1;

// The printable glyphs of one font as the grid draws them: their indexes, so that many can
// be drawn through one call, and how far right their ink reaches.
struct GlyphTable {
    QFont font;
    QRawFont raw;
    int ascent = 0;
    int16 height = 0;  // as XFont::Height answers it
    quint32 index[kGlyphCount] = {};
    // Drawn from its index with exactly the pixels of drawing its one-character text.
    bool same[kGlyphCount] = {};
    // The column after the glyph's last inked one, relative to the point it is drawn at.
    int32 inkEnd[kGlyphCount] = {};
};

// Draws each printable character of the font alone, once as text and once from its glyph
// index, and compares the two; the text's pixels give the glyph's ink.
std::unique_ptr<GlyphTable> MakeGlyphTable(const QFont& font) {
    // Built at a cost of two scratch drawings per character, which is why GlyphsOf keeps the
    // result.
    auto t = std::make_unique<GlyphTable>();
    t->font = font;
    t->raw = QRawFont::fromFont(font);
    const QFontMetrics metrics(font);
    t->ascent = metrics.ascent();
    t->height = int16(metrics.height());
    // Room around the character, so that ink left of or above its drawing point still lands in the
    // image and takes part in the comparison.
    const int pad = std::max(8, metrics.height());
    QPixmap asText(metrics.maxWidth() * 3 + 2 * pad, metrics.height() * 3 + 2 * pad);
    QPixmap asGlyph(asText.size());
    for (int i = 0; i < kGlyphCount; ++i) {
        const QString text(QChar(kFirstGlyph + i));
        asText.fill(Qt::white);
        {
            QPainter p(&asText);
            p.setFont(font);
            p.setPen(QPen(Qt::black, 0));
            p.drawText(QPoint(pad, pad + t->ascent), text);
        }
        const QImage textImage = asText.toImage();
        // Stays INT32_MIN for a character without ink. Otherwise the furthest pixel that is not
        // pure white counts, soft edges included: with a pad of 8, ink in column 20 gives 20 + 1 -
        // 8 = 13.
        int32 end = INT32_MIN;
        for (int y = 0; y < textImage.height(); ++y)
            for (int x = 0; x < textImage.width(); ++x)
                if (textImage.pixel(x, y) != 0xFFFFFFFFu) end = std::max(end, x + 1 - pad);
        // Ink cut off by the scratch image counts as reaching any cell.
        t->inkEnd[i] = end >= textImage.width() - pad ? INT32_MAX : end;

        const QList<quint32> indexes = t->raw.isValid() ? t->raw.glyphIndexesForString(text) : QList<quint32>();
        // Index 0 is the font's missing glyph, and several indexes cannot stand for one entry.
        // Such a character keeps same false and is drawn as text, which leaves the choice of a
        // substitute font to Qt.
        if (indexes.size() != 1 || indexes[0] == 0) continue;
        t->index[i] = indexes[0];
        asGlyph.fill(Qt::white);
        {
            QPainter p(&asGlyph);
            p.setPen(QPen(Qt::black, 0));
            QGlyphRun run;
            run.setRawFont(t->raw);
            run.setGlyphIndexes(indexes);
            run.setPositions({QPointF(pad, pad + t->ascent)});
            p.drawGlyphRun(QPointF(0, 0), run);
        }
        // Both images have the same size and baseline, so equality means the faster glyph call can
        // replace the text call without a visible change.
        t->same[i] = asGlyph.toImage() == textImage;
    }
    return t;
}

// The table of a font, made at its first use. Grids use a few fonts; GUI thread only.
const GlyphTable* GlyphsOf(XFont* font) {
    if (!font) return nullptr;
    static auto* tables = new std::vector<std::unique_ptr<GlyphTable>>;  // never destroyed
    const QFont& qfont = font->QtFont();
    for (const auto& t : *tables)
        if (t->font == qfont) return t.get();
    // At most eight tables are kept. The one made first is dropped, however recently it was used.
    if (tables->size() >= 8) tables->erase(tables->begin());
    tables->push_back(MakeGlyphTable(qfont));
    return tables->back().get();
}

// Cells erased and drawn in the store's order but not yet on the port: consecutive cells of
// one row in one colour. Drawing them with one erase and then all glyphs gives the pixels of
// drawing them one after the other as long as no glyph inks a later cell's erased columns,
// which is checked for each cell added. GUI thread only.
class Run {
public:
    // Nesting of the writers that gather cells; the outermost flushes at its end.
    struct Scope {
        // Scopes nest because lighting a field writes cells while a text is being written; just
        // the outermost one flushes.
        Scope() { ++TheRun().depth_; }
        ~Scope() {
            if (--TheRun().depth_ == 0) TheRun().Flush();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    static Run& TheRun() {
        static Run run;
        return run;
    }

    // Erases cell and draws ch at (cell.left + 1, cell.top) in the port's fore colour: added
    // to the run while cells are gathered, else at once.
    void Draw(XGraphicsPort* port, XFont* font, const XRect& cell, char ch, unsigned col, unsigned row) {
        const GlyphTable* glyphs = gCharByChar ? nullptr : GlyphsOf(font);
        // This is -1 for a space, so the test for a space has to come before same[i] is read.
        // Other characters must already have passed through Printable.
        const int i = ch - kFirstGlyph;
        const bool glyphOk = glyphs && (ch == ' ' || glyphs->same[i]);
        if (depth_ > 0 && glyphOk && cell.right > cell.left) {
            // A cell that does not fit the run first sends out what was gathered, then starts a
            // new run, so the painting order is kept.
            if (!Continues(port, glyphs, cell, col, row)) Flush();
            Add(port, glyphs, cell, ch, col, row);
            return;
        }
        // Cells gathered earlier have to reach the port before this one is drawn directly.
        Flush();
        port->EraseRect(&cell);
        if (ch == ' ') return;
        if (glyphOk)
            port->DrawGlyphs(glyphs->raw, {glyphs->index[i]}, {QPointF(cell.left + 1, cell.top + glyphs->ascent)});
        else
            port->DrawText(font, cell.left + 1, cell.top, QString(QChar(static_cast<unsigned char>(ch))));
    }

    // Paints the gathered cells as one erase and one glyph call. The port's colour may have
    // changed since the first cell was added, so the run's own colour is set for the call and the
    // current one put back.
    void Flush() {
        if (!port_) return;
        const XColor fore = port_->ForeColor();
        port_->Begin();
        port_->SetForeColor(colour_);
        port_->EraseRect(&erase_);
        port_->DrawGlyphs(glyphs_->raw, indexes_, positions_);
        port_->End();
        port_->SetForeColor(fore);
        // A null port marks the run as empty. The other fields keep old values, but no cell can
        // continue a run without a port.
        port_ = nullptr;
        indexes_.clear();
        positions_.clear();
    }

private:
    // Besides matching port, font, colour and row, the cell must be the next column and leave no
    // gap, since the run is erased as one rectangle. Ink must end by the cell's left edge: a glyph
    // in a cell at 9 is drawn at 10, and an ink end of 7 puts the limit at 17, so a next cell at
    // 17 fits and one at 16 does not.
    bool Continues(XGraphicsPort* port, const GlyphTable* glyphs, const XRect& cell, unsigned col, unsigned row) const {
        return port == port_ && glyphs == glyphs_ && port->ForeColor() == colour_ && row == row_ && col == col_ + 1 &&
               cell.top == erase_.top && cell.bottom == erase_.bottom && cell.left >= lastLeft_ &&
               cell.left <= erase_.right && inkEnd_ <= cell.left;
    }

    void Add(XGraphicsPort* port, const GlyphTable* glyphs, const XRect& cell, char ch, unsigned col, unsigned row) {
        if (!port_) {
            port_ = port;
            glyphs_ = glyphs;
            colour_ = port->ForeColor();
            row_ = row;
            erase_ = cell;
            inkEnd_ = INT32_MIN;
        } else {
            erase_.right = std::max(erase_.right, cell.right);
        }
        col_ = col;
        lastLeft_ = cell.left;
        // A space merely widens the erased rectangle.
        if (ch == ' ') return;
        const int i = ch - kFirstGlyph;
        indexes_.append(glyphs->index[i]);
        positions_.append(QPointF(cell.left + 1, cell.top + glyphs->ascent));
        const int32 end = glyphs->inkEnd[i];
        // INT32_MAX is passed on as it is, because adding to it would overflow. It makes the next
        // cell fail the ink test, so the run ends there.
        if (end != INT32_MIN) inkEnd_ = std::max(inkEnd_, end == INT32_MAX ? INT32_MAX : cell.left + 1 + end);
    }

    int depth_ = 0;
    XGraphicsPort* port_ = nullptr;  // null: nothing gathered
    const GlyphTable* glyphs_ = nullptr;
    // Taken from the port when the first cell is added, since the writers may set another colour
    // before the flush.
    XColor colour_;
    unsigned row_ = 0;
    unsigned col_ = 0;    // the last cell's column
    int32 lastLeft_ = 0;  // the last cell's first erased column
    XRect erase_;
    int32 inkEnd_ = INT32_MIN;  // the column after the gathered glyphs' ink
    QList<quint32> indexes_;
    QList<QPointF> positions_;
};
}  // namespace

void SetLCDDrawsCharByChar(bool on) {
    gCharByChar = on;
}

XLCDView::XLCDView() = default;

// The view owns its off-screen port, so it deletes it here.
XLCDView::~XLCDView() {
    lit_.clear();
    chars_.clear();
    delete port_;
    port_ = nullptr;
}

// ---- geometry ---------------------------------------------------------------------------------

int32 XLCDView::CellHeight() const {
    // The fallback height before there is a port with a font, so that row positions can still be
    // worked out.
    if (!port_ || !port_->Font()) return 10;
    // The glyph table keeps the height, sparing a font lookup for each cell.
    if (const GlyphTable* glyphs = gCharByChar ? nullptr : GlyphsOf(port_->Font())) return glyphs->height;
    return port_->Font()->Height();
}

// Rounds the product rather than adding up rounded widths, so fractions do not accumulate: column
// 3 at a width of 7.5 with an indent of 2 starts at 22 + 2 = 24.
int32 XLCDView::ColumnLeft(unsigned col) const {
    return static_cast<int32>(std::floor(static_cast<double>(col) * textWidth)) + leftIndent;
}

// With a top indent of 4, a spacing of 3 and cells 12 high, row 2 starts at 4 + 2 * 15 = 34.
int32 XLCDView::RowTop(unsigned row) const {
    return topIndent + static_cast<int32>(row) * (lineSpacing + CellHeight());
}

// Integer division, so it is 0 when there are more fields than columns. Callers test for that
// before dividing or redrawing a field.
unsigned XLCDView::ColsPerField() const {
    return numFields ? numCols / numFields : 0;
}

// Fields are numbered row by row: with 40 columns in 8 fields of 5, column 12 of row 1 belongs to
// field 8 + 2 = 10.
unsigned XLCDView::FieldOf(unsigned col, unsigned row) const {
    const unsigned per = ColsPerField();
    if (numFields == 0 || per == 0) return 0;
    return row * numFields + col / per;
}

// A field beyond the list counts as unlit, which lets the setters simply empty the list.
bool XLCDView::IsFieldLit(unsigned field) const {
    return field < lit_.size() && lit_[field] != 0;
}

// Answers '\0' for a cell outside the store or not written yet; PutChar turns that into a space.
// The index is 64 bits wide so the product cannot wrap.
char XLCDView::CharAt(unsigned col, unsigned row) const {
    const uint64 index = uint64(row) * numCols + col;
    return index < chars_.size() ? chars_[index] : '\0';
}

// Ends at the first cell that has not been written. Spaces written by ClearRow are part of the
// text.
std::string XLCDView::RowText(unsigned row) const {
    std::string out;
    for (unsigned c = 0; c < numCols; ++c) {
        const uint64 index = uint64(row) * numCols + c;
        if (index >= chars_.size() || chars_[index] == '\0') break;
        out += chars_[index];
    }
    return out;
}

// ---- store and port ---------------------------------------------------------------------------

void XLCDView::EnsureStore() {
    const size_t need = size_t(numRows) * numCols;
    if (chars_.size() < need) chars_.resize(need, '\0');
}

// Replaces the port with a blank one of the view's current size. Callers follow it with
// RedrawAllRows to bring the text back; if no port can be made, the pointer stays null.
void XLCDView::MakePort() {
    delete port_;
    port_ = nullptr;
    const int w = std::max<int32>(Width(), 0);
    const int h = std::max<int32>(Height(), 0);
    port_ = XPixmapPort::Create(w, h);
    if (port_) port_->Reset();
}

// Brings the port back to the view's own font and colours. PutChar needs this for each cell,
// because the cell before may have left the lit colour set.
void XLCDView::SyncPortStyle() {
    if (!port_) return;
    port_->SetFont(Font());
    port_->SetForeColor(ForeColor());
    port_->SetBackColor(BackColor());
}

void XLCDView::UpdateTextWidth() {
    if (!port_ || !autoTextWidth) return;
    const int portWidth = port_->Pixmap() ? port_->Pixmap()->width() : port_->Bounds().Width();
    const int avail = portWidth - leftIndent;
    // An indent that uses up the whole port leaves no room for text, so the width becomes 0 rather
    // than negative.
    if (avail <= 0) {
        textWidth = 0.0f;
        return;
    }
    if (numCols > 0) textWidth = static_cast<float>(avail) / static_cast<float>(numCols);
    // With a font, its widest character replaces the even share computed above, which then serves
    // just a port without a font.
    if (XFont* font = port_->Font()) textWidth = static_cast<float>(QFontMetrics(font->QtFont()).maxWidth());
}

// ---- writers ----------------------------------------------------------------------------------

void XLCDView::PutChar(char ch, unsigned col, unsigned row, bool invalidate, bool bright) {
    if (row >= numRows || col >= numCols || !port_) return;
    SyncPortStyle();
    const int32 h = CellHeight();
    const uint64 index = uint64(row) * numCols + col;
    if (index >= chars_.size()) return;
    ch = Printable(ch);
    // Stored before any painting, because BrightenField repaints the whole field from the store,
    // this cell included.
    chars_[index] = ch;

    int32 left = ColumnLeft(col);
    const int32 top = RowTop(row);
    const int32 bottom = top + h;
    // Measured before left is moved back by one. That step closes the gap that rounding leaves: at
    // a width of 7.5 and an indent of 2, column 3 ends at 31, and column 4 starts at 32 and is
    // moved to 31.
    const int32 right = static_cast<int32>(static_cast<float>(left) + textWidth);

    port_->Begin();
    if (bright && brighten) {
        // May call PutChar again for the whole field. Those calls reset the port's colour, so the
        // lit colour is set after it.
        BrightenField(col, row);
        port_->SetForeColor(litColor);
    }
    if (left > 0) --left;
    const XRect cell(left, top, right, bottom);
    port_->SetFont(Font());
    Run::TheRun().Draw(port_, Font(), cell, ch, col, row);
    port_->End();
    if (invalidate) InvalidateRect(XRect(left, top, right + 1, bottom));
}

// Null text counts as empty, and text is cut at the row's end: ten characters at column 35 of 40
// keep five. Since col is below numCols, the subtraction cannot wrap.
void XLCDView::PutText(const char* text, unsigned row, unsigned col) {
    if (row >= numRows || col >= numCols) return;
    std::string copy = text ? text : "";
    if (uint64(col) + copy.size() > numCols) copy.resize(numCols - col);
    // One painter run for the whole text: painting nests, so each cell only draws.
    if (port_) port_->Begin();
    {
        // The inner block ends before End, so the gathered cells are flushed while the painter run
        // is still open.
        Run::Scope gather;
        for (size_t i = 0; i < copy.size(); ++i) PutChar(copy[i], col + unsigned(i), row, false, true);
    }
    if (port_) port_->End();
    // One rectangle for the whole text, as the cells were written without invalidating.
    int32 left = ColumnLeft(col);
    if (left > 0) --left;
    const int32 right = left + static_cast<int32>(std::ceil(double(copy.size()) * textWidth)) + 1;
    const int32 top = RowTop(row);
    InvalidateRect(XRect(left, top, right, top + CellHeight()));
}

void XLCDView::InvalidateRowRect(unsigned row) {
    int32 left = leftIndent;
    if (left > 0) --left;
    const int32 top = RowTop(row);
    InvalidateRect(XRect(left, top, Frame().right + 1, top + CellHeight()));
}

void XLCDView::SetRowText(const char* text, unsigned row) {
    if (row >= numRows) return;
    const size_t length = text ? std::strlen(text) : 0;
    // A text as long as the row overwrites every cell, so clearing is needed just for shorter
    // ones.
    if (length < numCols) ClearRow(row);
    PutText(text, row, 0);
    InvalidateRowRect(row);
}

void XLCDView::ClearRow(unsigned row) {
    if (port_) port_->Begin();
    {
        Run::Scope gather;
        // Clearing writes real spaces into the store and passes bright as false, so it does not
        // light a field.
        for (unsigned c = 0; c < numCols; ++c) PutChar(' ', c, row, false, true);
    }
    if (port_) port_->End();
    InvalidateRowRect(row);
}

// Fields are numbered by row, so the lit flags are dropped with the old count. Before the view is
// attached the store is left alone; Attached sizes it.
void XLCDView::SetNumRows(unsigned n) {
    numRows = std::min<unsigned>(n, kLCDMaxRows);
    lit_.clear();
    if (WasAttached() || port_) EnsureStore();
}

// Zero becomes 1, so that code dividing by the field count has a usable number.
void XLCDView::SetNumFields(unsigned n) {
    numFields = n ? n : 1;
    lit_.clear();
}

void XLCDView::SetNumCols(unsigned n) {
    numCols = std::min<unsigned>(n, kLCDMaxCols);
    if (WasAttached() || port_) EnsureStore();
}

// Rebuilds the port's picture from the store: style first, because the erase needs the back
// colour, then the text width, because the column positions depend on it.
void XLCDView::RedrawAllRows() {
    if (!port_) return;
    port_->Begin();
    SyncPortStyle();
    const int w = port_->Pixmap() ? port_->Pixmap()->width() : port_->Bounds().Width();
    const int h = port_->Pixmap() ? port_->Pixmap()->height() : port_->Bounds().Height();
    const XRect all(0, 0, w, h);
    port_->EraseRect(&all);
    UpdateTextWidth();
    for (unsigned r = 0; r < numRows; ++r) {
        // A copy is needed here, since SetRowText may overwrite the stored row with spaces before
        // it writes the text again.
        const std::string text = RowText(r);
        SetRowText(text.c_str(), r);
    }
    port_->End();
}

// ---- brightening ------------------------------------------------------------------------------

void XLCDView::BrightenField(unsigned col, unsigned row) {
    if (!brighten) return;
    const unsigned f = FieldOf(col, row);
    // Stops the recursion through PutChar. It also means that writing to a lit field does not
    // restart its pulse, so the time runs from the first write.
    if (IsFieldLit(f)) return;
    if (lit_.size() <= f) lit_.resize(f + 1, 0);
    // Has to be set before the redraw below, whose PutChar calls come back to this method.
    lit_[f] = 1;
    const unsigned per = ColsPerField();
    if (numFields > 0 && per > 0) {
        const unsigned fieldRow = f / numFields;
        const unsigned first = (f % numFields) * per;
        Run::Scope gather;
        // Invalidates each cell, because the field may reach beyond the text whose writing lit it.
        for (unsigned c = first; c < first + per; ++c) PutChar(CharAt(c, fieldRow), c, fieldRow, true, true);
    }
    StopPulse(kLCDLitPulse + static_cast<int32>(f));
    // The pulse code carries the field number, which HandlePulse subtracts again.
    StartPulse(kLCDLitPulse + static_cast<int32>(f), static_cast<int>(brightTimeout), true);
}

// Clears the flag first, then repaints the stored characters with bright false, so they appear in
// the fore colour and do not light the field again.
void XLCDView::DimField(unsigned f) {
    if (f < lit_.size()) lit_[f] = 0;
    const unsigned per = ColsPerField();
    if (!brighten || numFields == 0 || per == 0) return;
    const unsigned fieldRow = f / numFields;
    const unsigned first = (f % numFields) * per;
    Run::Scope gather;
    for (unsigned c = first; c < first + per; ++c) PutChar(CharAt(c, fieldRow), c, fieldRow, true, false);
}

void XLCDView::HandlePulse(int32 code) {
    // The sum is made in 64 bits so that it cannot overflow. The base receives the code in either
    // case.
    if (code >= kLCDLitPulse && int64(code) <= int64(kLCDLitPulse) + int64(lit_.size()))
        DimField(static_cast<unsigned>(code - kLCDLitPulse));
    XView::HandlePulse(code);
}

// ---- view operations --------------------------------------------------------------------------

void XLCDView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    int32 v = 0;
    if (attrs.FindInt32("numRows", &v) == kXOk) {
        SetNumRows(static_cast<unsigned>(std::max(v, 0)));
        lit_.assign(size_t(numFields) * numRows, 0);
    }
    if (attrs.FindInt32("numCols", &v) == kXOk) SetNumCols(static_cast<unsigned>(std::max(v, 0)));
    if (attrs.FindInt32("leftIndent", &v) == kXOk) leftIndent = v;
    if (attrs.FindInt32("topIndent", &v) == kXOk) topIndent = v;
    if (attrs.FindInt32("lineSpacing", &v) == kXOk) lineSpacing = v;
    if (attrs.FindInt32("textWidth", &v) == kXOk) {
        // A width given by the template turns off the automatic one, so later redraws keep it.
        textWidth = static_cast<float>(v);
        autoTextWidth = false;
    }
    if (attrs.FindInt32("numFields", &v) == kXOk) numFields = v > 0 ? static_cast<uint32>(v) : 1;
    bool b = false;
    if (attrs.FindBool("brighten", &b) == kXOk) brighten = b;
    if (attrs.FindInt32("brightTimeout", &v) == kXOk) brightTimeout = static_cast<uint32>(std::max(v, 0));
    XColor c;
    if (attrs.FindColor("litColor", &c) == kXOk) litColor = c;
}

void XLCDView::Attached() {
    XView::Attached();
    // The set-up below belongs to the first attachment; later ones keep the store and the port.
    if (WasAttached()) return;
    numCols = std::min<uint32>(numCols, kLCDMaxCols);
    numRows = std::min<uint32>(numRows, kLCDMaxRows);
    if (numFields == 0) numFields = 1;
    // The store and then the port have to exist before the redraw, because PutChar drops cells
    // that lack either.
    EnsureStore();
    MakePort();
    RedrawAllRows();
}

// A port has a fixed size, so a new frame needs a new one, refilled from the store. Before the
// first port there is nothing to rebuild.
void XLCDView::FrameChanged(const XPoint& delta) {
    XView::FrameChanged(delta);
    if (!port_) return;
    MakePort();
    RedrawAllRows();
}

void XLCDView::FontChanged() {
    XView::FontChanged();
    if (port_) UpdateTextWidth();
}

void XLCDView::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const XRect source = Bounds(false);
    const XRect dest = Bounds(true);
    // The text is already painted in the off-screen port, so drawing is a single copy. A red area
    // shows that no port could be made.
    if (port_)
        port->DrawPort(port_, &source, &dest, kRasterCopy);
    else
        port->FillRectColor(&dest, XColor(255, 0, 0, 255));
}

// ---- messages ---------------------------------------------------------------------------------

void XLCDView::MessageReceived(XMessage* m) {
    // The three text messages are finished here and return; clearing and the layout changes go on
    // to the base as well.
    if (!m) return;
    switch (m->What()) {
        case kXMsgLCDChar: {
            const int32 col = m->GetInt32("col");
            const int32 row = m->GetInt32("row");
            // Negative positions are refused before the casts, which would turn -1 into a very
            // large unsigned number.
            if (col >= 0 && row >= 0)
                PutChar(static_cast<char>(m->GetInt8("lcd_char")), unsigned(col), unsigned(row), true, true);
            return;
        }
        case kXMsgLCDRowText: {
            const int32 row = m->GetInt32("row");
            if (row >= 0) SetRowText(m->GetString("lcd_text"), unsigned(row));
            return;
        }
        case kXMsgLCDText: {
            const int32 col = m->GetInt32("col");
            const int32 row = m->GetInt32("row");
            if (col >= 0 && row >= 0) PutText(m->GetString("lcd_text"), unsigned(row), unsigned(col));
            return;
        }
        case kXMsgLCDClear:
            for (unsigned r = 0; r < numRows; ++r) ClearRow(r);
            break;
        case kXMsgLCDCols: {
            const int32 n = m->GetInt32("numLCDCols");
            SetNumCols(static_cast<unsigned>(std::clamp<int32>(n, 1, int32(kLCDMaxCols))));
            // The store is laid out by the column count, so old text would land in other cells
            // after the change: going from 40 to 20 columns, index 45 moves from row 1, column 5
            // to row 2, column 5. The rows are therefore blanked before the redraw.
            for (unsigned r = 0; r < numRows; ++r) ClearRow(r);
            RedrawAllRows();
            Invalidate();
            break;
        }
        case kXMsgLCDTextWidth:
            textWidth = static_cast<float>(m->GetInt32("textWidth"));
            for (unsigned r = 0; r < numRows; ++r) ClearRow(r);
            RedrawAllRows();
            Invalidate();
            break;
        default: break;
    }
    XView::MessageReceived(m);
}
