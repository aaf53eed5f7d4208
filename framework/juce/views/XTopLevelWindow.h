// What the application layer knows of a top-level window, and the process's list of them.
//
// The windows themselves (the popup window and the dialogs built on it) belong to the widget
// set; the application saves and restores their positions, makes one of them its main window
// and counts them through this interface alone. Every window is in the list from its
// construction to its destruction; the list owns none. GUI thread only.
#pragma once

#include "core/XRect.h"
#include "core/XTypes.h"

inline namespace juce_edition {

class XView;

class XTopLevelWindow {
public:
    virtual ~XTopLevelWindow() = default;

    // The window's view (a JUCE component on the desktop once shown).
    virtual XView& WindowView() = 0;
    // The frame in screen coordinates.
    virtual XRect WindowRect() = 0;
    // Sets the frame and marks the application's window positions changed.
    virtual void SetWindowFrame(const XRect& rect) = 0;
    // Whether a saved position includes the right and bottom edges.
    virtual bool IsSizable() const = 0;
    // Whether the application keeps the window's position ("savewindowpos" with a name).
    virtual bool SavesPosition() = 0;
};

// Enters and removes a window (its constructor and destructor do).
void AddTopLevelWindow(XTopLevelWindow* window);
void RemoveTopLevelWindow(XTopLevelWindow* window);
unsigned CountTopLevelWindows();
// Null when the index is outside 0 .. count - 1.
XTopLevelWindow* TopLevelWindowAt(int index);
// The listed window whose view is view (as a plain pointer, from a message); null when it
// is no longer one.
XTopLevelWindow* FindTopLevelWindow(const void* view);

}  // namespace juce_edition
