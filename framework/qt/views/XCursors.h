// XCursors: the application's cursor table.
//
// 29 cursor ids (0 to 28), each with a cursor file in the system folder's "Cursors" folder
// and a Qt standard shape that stands in when the file cannot be loaded. Views name the
// cursor they want by id; the host sets it when the mouse moves, and dragging widgets hide
// the pointer while they drag. Cursors are set application-wide as a Qt override cursor.
//
// The table installs exactly one override cursor of its own: the first change pushes it,
// every later change replaces it, so Qt's override-cursor stack never grows.
//
// GUI thread only; nothing is locked.
#pragma once

#include <Qt>

#include "core/XTypes.h"

class QCursor;

class XCursors {
public:
    static constexpr int kCount = 29;

    // The cursor of the file (system folder + "\Cursors\" + fileName); null when the file is
    // missing or cannot be read as a cursor. The caller owns the answer.
    static QCursor* LoadCursorFile(const char* fileName);
    // Clears all 29 handles and loads the cursor files of the table.
    static void Load();
    // Makes id the application cursor: nothing for the current id or an id above 28; while
    // the pointer is hidden the id is only remembered; a negative id shows cursor 0.
    static void Set(int id);
    // Installs the blank cursor and sets the hidden flag.
    static void HidePointer();
    // Clears the hidden flag and installs the cursor last asked for again.
    static void ShowPointer();

    // ---- queries ----
    // The file name of an id ("arrow.cur"); "" outside 0..28.
    static const char* FileName(int id);
    // The stand-in shape of an id (ArrowCursor outside 0..28).
    static Qt::CursorShape FallbackShape(int id);
    // The id last asked for (-1 at start).
    static int CurrentId();
    static bool IsHidden();
    static bool IsLoaded();
    // The loaded cursor of an id; null before loading or when its file failed.
    static const QCursor* Handle(int id);
    // How many cursors were installed so far.
    static int InstallCount();
    // Back to the start: no handles, not loaded, current id -1, shown; removes the table's
    // override cursor (for tests).
    static void Reset();
};
