// XLCDView: the character LCD grid.
#include "qt/widgets/XLCDText.h"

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
#include "qt/views/XDrawSession.h"
#include "qt/views/XFont.h"
#include "qt/views/XGraphicsPort.h"

namespace {
bool gCharByChar = false;

constexpr int kFirstGlyph = 0x21;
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
    auto t = std::make_unique<GlyphTable>();
    t->font = font;
    t->raw = QRawFont::fromFont(font);
    const QFontMetrics metrics(font);
    t->ascent = metrics.ascent();
    t->height = int16(metrics.height());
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
        int32 end = INT32_MIN;
        for (int y = 0; y < textImage.height(); ++y)
            for (int x = 0; x < textImage.width(); ++x)
                if (textImage.pixel(x, y) != 0xFFFFFFFFu) end = std::max(end, x + 1 - pad);
        // Ink cut off by the scratch image counts as reaching any cell.
        t->inkEnd[i] = end >= textImage.width() - pad ? INT32_MAX : end;

        const QList<quint32> indexes = t->raw.isValid() ? t->raw.glyphIndexesForString(text) : QList<quint32>();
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
    void Enter() { ++depth_; }
    void Leave() {
        if (--depth_ == 0) Flush();
    }

    static Run& TheRun() {
        static Run run;
        return run;
    }

    // Erases cell and draws ch at (cell.left + 1, cell.top) in the port's fore colour: added
    // to the run while cells are gathered, else at once.
    void Draw(XGraphicsPort* port, XFont* font, const XRect& cell, char ch, unsigned col, unsigned row) {
        const GlyphTable* glyphs = gCharByChar ? nullptr : GlyphsOf(font);
        const int i = ch - kFirstGlyph;
        const bool glyphOk = glyphs && (ch == ' ' || glyphs->same[i]);
        if (depth_ > 0 && glyphOk && cell.right > cell.left) {
            if (!Continues(port, glyphs, cell, col, row)) Flush();
            Add(port, glyphs, cell, ch, col, row);
            return;
        }
        Flush();
        port->EraseRect(&cell);
        if (ch == ' ') return;
        if (glyphOk)
            port->DrawGlyphs(glyphs->raw, {glyphs->index[i]}, {QPointF(cell.left + 1, cell.top + glyphs->ascent)});
        else
            port->DrawText(font, cell.left + 1, cell.top, QString(QChar(static_cast<unsigned char>(ch))));
    }

    void Flush() {
        if (!port_) return;
        const XColor fore = port_->ForeColor();
        port_->Begin();
        port_->SetForeColor(colour_);
        port_->EraseRect(&erase_);
        port_->DrawGlyphs(glyphs_->raw, indexes_, positions_);
        port_->End();
        port_->SetForeColor(fore);
        port_ = nullptr;
        indexes_.clear();
        positions_.clear();
    }

private:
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
        if (ch == ' ') return;
        const int i = ch - kFirstGlyph;
        indexes_.append(glyphs->index[i]);
        positions_.append(QPointF(cell.left + 1, cell.top + glyphs->ascent));
        const int32 end = glyphs->inkEnd[i];
        if (end != INT32_MIN) inkEnd_ = std::max(inkEnd_, end == INT32_MAX ? INT32_MAX : cell.left + 1 + end);
    }

    int depth_ = 0;
    XGraphicsPort* port_ = nullptr;  // null: nothing gathered
    const GlyphTable* glyphs_ = nullptr;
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

XLCDView::~XLCDView() {
    delete port_;
    port_ = nullptr;
}

// ---- geometry ---------------------------------------------------------------------------------

int32 XLCDView::CellHeight() const {
    if (!port_ || !port_->Font()) return 10;
    // The glyph table keeps the height, sparing a font lookup for each cell.
    if (const GlyphTable* glyphs = gCharByChar ? nullptr : GlyphsOf(port_->Font())) return glyphs->height;
    return port_->Font()->Height();
}

int32 XLCDView::PortWidth() const {
    return port_->Pixmap() ? port_->Pixmap()->width() : port_->Bounds().Width();
}

void XLCDView::UpdateTextWidth() {
    XLCDGrid::UpdateTextWidth();
    if (!port_ || !autoTextWidth || PortWidth() - leftIndent <= 0) return;
    if (XFont* font = port_->Font()) textWidth = static_cast<float>(QFontMetrics(font->QtFont()).maxWidth());
}

// ---- port -------------------------------------------------------------------------------------

void XLCDView::MakePort() {
    delete port_;
    port_ = nullptr;
    const int w = std::max<int32>(Width(), 0);
    const int h = std::max<int32>(Height(), 0);
    port_ = XPixmapPort::Create(w, h);
    if (port_) port_->Reset();
}

void XLCDView::SyncPortStyle() {
    if (!port_) return;
    port_->SetFont(Font());
    port_->SetForeColor(ForeColor());
    port_->SetBackColor(BackColor());
}

void XLCDView::ErasePort() {
    SyncPortStyle();
    const int w = port_->Pixmap() ? port_->Pixmap()->width() : port_->Bounds().Width();
    const int h = port_->Pixmap() ? port_->Pixmap()->height() : port_->Bounds().Height();
    const XRect all(0, 0, w, h);
    port_->EraseRect(&all);
}

// One painter run for cells written together: painting nests, so each cell only draws.
void XLCDView::BeginCells() {
    if (port_) port_->Begin();
    Run::TheRun().Enter();
}

void XLCDView::EndCells() {
    Run::TheRun().Leave();
    if (port_) port_->End();
}

void XLCDView::RestartLitPulse(int32 code, uint32 ms) {
    StopPulse(code);
    StartPulse(code, static_cast<int>(ms), true);
}

// ---- writers ----------------------------------------------------------------------------------

void XLCDView::DrawCell(const XRect& cell, char ch, unsigned col, unsigned row, bool lit) {
    port_->Begin();
    if (lit) port_->SetForeColor(litColor);
    port_->SetFont(Font());
    Run::TheRun().Draw(port_, Font(), cell, ch, col, row);
    port_->End();
}

// ---- view operations --------------------------------------------------------------------------

void XLCDView::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    ConfigureGrid(attrs);
}

void XLCDView::Attached() {
    XView::Attached();
    if (!WasAttached()) GridAttached();
}

void XLCDView::FrameChanged(const XPoint& delta) {
    XView::FrameChanged(delta);
    GridResized();
}

void XLCDView::FontChanged() {
    XView::FontChanged();
    GridFontChanged();
}

void XLCDView::Draw() {
    if (!IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    const XRect source = Bounds(false);
    const XRect dest = Bounds(true);
    if (port_)
        port->DrawPort(port_, &source, &dest, kXRasterSrcCopy);
    else
        port->FillRectColor(&dest, XColor(255, 0, 0, 255));
}

// ---- handler ----------------------------------------------------------------------------------

void XLCDView::HandlePulse(int32 code) {
    HandleLitPulse(code);
    XView::HandlePulse(code);
}

void XLCDView::MessageReceived(XMessage* m) {
    if (!m || HandleGridMessage(m)) return;
    XView::MessageReceived(m);
}
