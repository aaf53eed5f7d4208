/*
 * Keeps the process-wide list of top-level windows as plain pointers and finds an entry by its
 * index or by the address of its view; every function here goes through the one list that
 * Windows() holds.
 */
#include "juce/views/XTopLevelWindow.h"

#include "core/XItemList.h"
#include "juce/views/XView.h"

inline namespace juce_edition {

namespace {

// Built on the first call, so it is ready even for a window constructed during static
// initialisation.
XItemList& Windows() {
    static XItemList list;
    return list;
}

}  // namespace

void AddTopLevelWindow(XTopLevelWindow* window) {
    if (window) (void)Windows().AddItem(window);  // a pointer list refuses only past its 2 GB limit
}

void RemoveTopLevelWindow(XTopLevelWindow* window) {
    (void)Windows().RemoveItem(window);  // one that is not listed: nothing to do
}

unsigned CountTopLevelWindows() {
    return static_cast<unsigned>(Windows().CountItems());
}

XTopLevelWindow* TopLevelWindowAt(int index) {
    XItemList& list = Windows();
    if (index < 0 || index >= list.CountItems()) return nullptr;
    return static_cast<XTopLevelWindow*>(list.ItemAt(index));
}

// The pointer is only compared, never dereferenced, so it may belong to a view that is already
// gone.
XTopLevelWindow* FindTopLevelWindow(const void* view) {
    if (!view) return nullptr;
    for (unsigned i = 0; i < CountTopLevelWindows(); ++i) {
        XTopLevelWindow* window = TopLevelWindowAt(static_cast<int>(i));
        if (window && static_cast<const void*>(&window->WindowView()) == view) return window;
    }
    return nullptr;
}

}  // namespace juce_edition
