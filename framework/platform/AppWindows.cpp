/*
 * Finds top-level X windows by exact title and asks them to close. Each public call opens its own
 * XConnection, lists the top-level windows and reads the title of each to pick the matches.
 * Closing prefers a WM_DELETE_WINDOW message and turns to SIGTERM when the window does not take
 * the message or it cannot be sent. The ids are plain numbers that do not keep a window alive, so
 * a window may vanish between being found and being used.
 */
#include "platform/AppWindows.h"

#include <csignal>
#include <cstring>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include "platform/XConnection.h"

namespace platform {

namespace {

// A window property of 32-bit items (Window or CARDINAL); empty when missing.
std::vector<unsigned long> CardinalProperty(Display* d, Window w, Atom property, Atom type) {
    std::vector<unsigned long> items;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so up to 65536 items are read and any beyond that are
    // left out.
    if (XGetWindowProperty(d, w, property, 0, 1L << 16, False, type, &actualType, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
        // Xlib returns format 32 items as an array of long, which is 8 bytes each on 64-bit Linux.
        // Reading them through a 32-bit type would split every item in two.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    // Freed outside the format test, because data in another format belongs to this function as
    // well.
    if (data) XFree(data);
    return items;
}

std::string WindowTitle(Display* d, Window w) {
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, netName, 0, 1L << 16, False, utf8, &actualType, &format, &count, &after, &data) ==
            Success &&
        data && format == 8) {
        // Format 8 means bytes, so count is the title's length in bytes. A missing property has
        // format 0, which leaves the title empty and leads on to WM_NAME.
        title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    if (!title.empty()) return title;
    // WM_NAME in any of its encodings (STRING, UTF8_STRING, COMPOUND_TEXT): XFetchName reads
    // STRING only, and toolkits such as JUCE write UTF8_STRING.
    XTextProperty name{};
    if (XGetWMName(d, w, &name) && name.value) {
        char** list = nullptr;
        int count = 0;
        // A positive result counts characters that could not be converted, so >= Success also
        // accepts a partly converted title; errors are negative. Only the first string of the list
        // is used.
        if (Xutf8TextPropertyToTextList(d, &name, &list, &count) >= Success && list && count > 0) title = list[0];
        if (list) XFreeStringList(list);
        XFree(name.value);
    }
    return title;
}

std::vector<Window> TopLevelWindows(Display* d) {
    const Window root = DefaultRootWindow(d);
    const Atom clientList = XInternAtom(d, "_NET_CLIENT_LIST", False);
    std::vector<Window> windows;
    for (unsigned long w : CardinalProperty(d, root, clientList, XA_WINDOW)) windows.push_back(Window(w));
    if (!windows.empty()) return windows;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, root, &rootReturn, &parent, &children, &count) && children) {
        windows.assign(children, children + count);
        XFree(children);
    }
    return windows;
}

std::vector<Window> FindTitled(Display* d, std::string_view title) {
    std::vector<Window> found;
    // Without this test an empty title would match every window that has no title.
    if (title.empty()) return found;
    for (Window w : TopLevelWindows(d))
        if (WindowTitle(d, w) == title) found.push_back(w);
    return found;
}

bool TakesDeleteWindow(Display* d, Window w, Atom deleteWindow) {
    Atom* protocols = nullptr;
    int count = 0;
    bool takes = false;
    if (XGetWMProtocols(d, w, &protocols, &count) && protocols) {
        for (int i = 0; i < count; ++i) takes = takes || protocols[i] == deleteWindow;
        XFree(protocols);
    }
    return takes;
}

}  // namespace

bool HasDisplay() {
    XConnection x;
    return x.get() != nullptr;
}

std::vector<uint64> WindowsWithTitle(std::string_view title) {
    std::vector<uint64> ids;
    XConnection x;
    if (!x.get()) return ids;
    for (Window w : FindTitled(x.get(), title)) ids.push_back(uint64(w));
    return ids;
}

CloseRequest AskWindowsToClose(std::string_view title) {
    XConnection x;
    Display* d = x.get();
    if (!d) return CloseRequest::NoDisplay;
    const std::vector<Window> windows = FindTitled(d, title);
    if (windows.empty()) return CloseRequest::NotFound;
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    const Atom netPid = XInternAtom(d, "_NET_WM_PID", False);
    CloseRequest result = CloseRequest::Sent;
    for (Window w : windows) {
        if (TakesDeleteWindow(d, w, deleteWindow)) {
            XEvent e;
            // All the data longs travel with the event, so the unused ones are cleared here.
            std::memset(&e, 0, sizeof e);
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = protocols;
            e.xclient.format = 32;
            e.xclient.data.l[0] = long(deleteWindow);
            e.xclient.data.l[1] = CurrentTime;
            // An empty event mask sends the event to the client that created the window. A nonzero
            // result means only that the request was queued, not that the window obeyed; it skips
            // the signal below.
            if (XSendEvent(d, w, False, NoEventMask, &e)) continue;
        }
        const std::vector<unsigned long> pid = CardinalProperty(d, w, netPid, XA_CARDINAL);
        // The tests run left to right, so kill sees only a pid from 1 to 0x7fffffff that is not
        // this process. A pid of 0 would signal the caller's own process group, and a larger
        // number could turn negative in pid_t, which kill also takes as a group. A failure is
        // remembered while the remaining windows are still asked.
        if (pid.empty() || pid[0] == 0 || pid[0] > 0x7fffffffUL || pid_t(pid[0]) == getpid() ||
            kill(pid_t(pid[0]), SIGTERM) != 0)
            result = CloseRequest::Failed;
    }
    // Xlib buffers requests, so the flush puts the close messages on their way before the caller
    // gets its result.
    XFlush(d);
    return result;
}

}  // namespace platform
