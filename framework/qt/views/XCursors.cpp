// XCursors: cursor ids, cursor files and the application's override cursor.
#include "qt/views/XCursors.h"

#include <QBuffer>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/XLog.h"
#include "platform/Paths.h"

namespace {

struct Entry {
    const char* file;
    Qt::CursorShape shape;
};

// Indexed by cursor id, so the order of the rows matters: a row inserted or moved renumbers the
// ids after it. One file may serve several ids; arrow.cur stands in rows 0, 2 and 4, each with a
// different shape.
const Entry kTable[XCursors::kCount] = {
    {"arrow.cur", Qt::ArrowCursor},        {"ibeam.cur", Qt::IBeamCursor},         {"arrow.cur", Qt::WhatsThisCursor},
    {"cross.cur", Qt::CrossCursor},        {"arrow.cur", Qt::WaitCursor},          {"hand.cur", Qt::PointingHandCursor},
    {"eraser.cur", Qt::WhatsThisCursor},   {"sizewe.cur", Qt::SizeHorCursor},      {"sizens.cur", Qt::SizeVerCursor},
    {"sizenesw.cur", Qt::SizeBDiagCursor}, {"sizenwse.cur", Qt::SizeFDiagCursor},  {"magnify.cur", Qt::WhatsThisCursor},
    {"shrink.cur", Qt::WhatsThisCursor},   {"pencil.cur", Qt::WhatsThisCursor},    {"spin1.cur", Qt::ArrowCursor},
    {"spin2.cur", Qt::ArrowCursor},        {"spin3.cur", Qt::ArrowCursor},         {"spin4.cur", Qt::ArrowCursor},
    {"spin5.cur", Qt::ArrowCursor},        {"spin6.cur", Qt::ArrowCursor},         {"spin7.cur", Qt::ArrowCursor},
    {"spin8.cur", Qt::ArrowCursor},        {"down.cur", Qt::WhatsThisCursor},      {"up.cur", Qt::UpArrowCursor},
    {"fadein.cur", Qt::SplitHCursor},      {"fadeout.cur", Qt::SplitHCursor},      {"ibeamL.cur", Qt::WhatsThisCursor},
    {"ibeamR.cur", Qt::WhatsThisCursor},   {"finger.cur", Qt::PointingHandCursor},
};

struct State {
    // Owned here, one per id: null before loading and for a file that failed. Two ids with the
    // same file hold separate cursors.
    QCursor* handles[XCursors::kCount] = {};
    bool loaded = false;
    // The id Set last accepted, kept up to date while the pointer is hidden so that ShowPointer
    // can bring it back.
    int current = -1;
    bool hidden = false;
    bool installed = false;  // the table's override cursor is on Qt's stack
    int installs = 0;
};

State& S() {
    static State s;
    return s;
}

// Nulls each slot after deleting it, so a repeated call deletes nothing twice. Qt keeps its own
// copy of an installed cursor, so the override cursor survives this.
void FreeHandles() {
    for (QCursor*& h : S().handles) {
        delete h;
        h = nullptr;
    }
}

// Puts the cursor on Qt's override stack the first time, and replaces it afterwards.
void Install(const QCursor& cursor) {
    State& s = S();
    // The flag alone is not enough: if other code has emptied Qt's override stack there is nothing
    // to change, and the cursor is pushed again.
    if (s.installed && QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
    s.installed = true;
    ++s.installs;
}

// Little-endian 16-bit value: the bytes 0x10 0x01 give 0x0110, which is 272. The range is not
// checked here, so the caller must know that at + 1 lies inside the buffer.
uint16 Le16(const std::vector<unsigned char>& b, size_t at) {
    return static_cast<uint16>(b[at] | (b[at + 1] << 8));
}

}  // namespace

QCursor* XCursors::LoadCursorFile(const char* fileName) {
    if (!fileName || !*fileName) return nullptr;
    std::string path = GetSystemFolder();
    path += "\\Cursors\\";
    path += fileName;
    std::ifstream in(platform::ToHostPath(path), std::ios::binary);
    if (!in) return nullptr;
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A cursor file: reserved 0, type 2, at least one entry with its hot spot.
    if (bytes.size() < 22 || Le16(bytes, 0) != 0 || Le16(bytes, 2) != 2 || Le16(bytes, 4) == 0) return nullptr;
    // Both offsets lie in the first entry, inside the 22 bytes (6 of header, 16 of entry) that the
    // size check guarantees.
    const int hotX = Le16(bytes, 10);
    const int hotY = Le16(bytes, 12);
    QImage image;
    // ICO is tried only when reading as CUR fails. When both fail the answer is null, and Set
    // falls back to the id's standard shape.
    if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "CUR") &&
        !image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "ICO"))
        return nullptr;
    if (image.isNull()) return nullptr;
    return new QCursor(QPixmap::fromImage(image), hotX, hotY);
}

void XCursors::Load() {
    FreeHandles();
    for (int id = 0; id < kCount; ++id) S().handles[id] = LoadCursorFile(kTable[id].file);
}

void XCursors::Set(int id) {
    State& s = S();
    // The id is cut to 16 bits before any test, so 65535 counts as -1.
    const int16 wanted = static_cast<int16>(id);
    if (wanted == s.current || wanted > 28) return;
    s.current = wanted;
    if (s.hidden) return;
    // The files are read at the first change that is really shown, not at start-up. A file that
    // failed is not tried again by later calls, which use its shape.
    if (!s.loaded) {
        Load();
        s.loaded = true;
    }
    // A negative id is remembered as given but shown as 0: Set(-3) after Set(5) leaves -3 as the
    // current id and installs entry 0.
    const int shown = wanted < 0 ? 0 : wanted;
    if (const QCursor* handle = s.handles[shown])
        Install(*handle);
    else
        Install(QCursor(kTable[shown].shape));
}

void XCursors::HidePointer() {
    // The current id is left alone, as ShowPointer needs it.
    Install(QCursor(Qt::BlankCursor));
    S().hidden = true;
}

void XCursors::ShowPointer() {
    State& s = S();
    const int remembered = s.current;
    // Both fields must change before Set runs. With hidden still true Set would only store the id,
    // and with current still equal to the remembered id it would return at once; either way the
    // blank cursor would stay.
    s.hidden = false;
    s.current = -1;
    Set(remembered);
}

const char* XCursors::FileName(int id) {
    return id >= 0 && id < kCount ? kTable[id].file : "";
}

Qt::CursorShape XCursors::FallbackShape(int id) {
    return id >= 0 && id < kCount ? kTable[id].shape : Qt::ArrowCursor;
}

int XCursors::CurrentId() {
    return S().current;
}
bool XCursors::IsHidden() {
    return S().hidden;
}
bool XCursors::IsLoaded() {
    return S().loaded;
}
const QCursor* XCursors::Handle(int id) {
    return id >= 0 && id < kCount ? S().handles[id] : nullptr;
}
int XCursors::InstallCount() {
    return S().installs;
}

void XCursors::Reset() {
    State& s = S();
    FreeHandles();
    // Pops only what Install pushed; without the installed test this could remove an override
    // cursor that other code put there.
    if (s.installed && QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    s.loaded = false;
    s.current = -1;
    s.hidden = false;
    s.installed = false;
}
