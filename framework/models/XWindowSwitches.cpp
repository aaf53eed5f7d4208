/*
 * Turns style words into window switches through a table, and saves and restores a window's frame
 * through callbacks that the caller supplies. The callbacks and the opaque store pointer keep the
 * place of storage out of this code. Save and Restore must be given the same store and agree on
 * the field names, and both treat right and bottom as present only for a sizable window.
 */
#include "models/XWindowSwitches.h"

#include <strings.h>

#include "core/XMessage.h"
#include "core/XString.h"

bool XWindowSwitches::ApplyWord(const char* word) {
    struct Entry {
        const char* word;
        bool XWindowSwitches::*field;
        bool value;
    };
    // Each row has a switch of its own and one fixed value, so repeated words and their order make
    // no difference. "noMDI" matters only where mdiChild was set to true beforehand, since its
    // default is already false.
    static const Entry table[] = {
        {"noclose", &XWindowSwitches::closable, false},
        {"noMDI", &XWindowSwitches::mdiChild, false},
        {"nozoom", &XWindowSwitches::zoomable, false},
        {"toolbar", &XWindowSwitches::toolbar, true},
        {"canmove", &XWindowSwitches::movable, true},
        {"nohsize", &XWindowSwitches::hSizable, false},
        {"novsize", &XWindowSwitches::vSizable, false},
        {"nosize", &XWindowSwitches::sizable, false},
        {"notitle", &XWindowSwitches::titled, false},
        {"noframe", &XWindowSwitches::framed, false},
        {"frontmost", &XWindowSwitches::frontmost, true},
        {"backmost", &XWindowSwitches::backmost, true},
        {"hideonclose", &XWindowSwitches::hideOnClose, true},
        {"fullscreen", &XWindowSwitches::fullScreen, true},
        {"centeronparent", &XWindowSwitches::centerOnParent, true},
        {"dualmonitor", &XWindowSwitches::dualMonitor, true},
        {"savewindowpos", &XWindowSwitches::saveWindowPos, true},
        {"modal", &XWindowSwitches::modal, true},
        {"dragdrop", &XWindowSwitches::acceptsDrops, true},
    };
    if (!word) return false;
    for (const Entry& e : table) {
        if (strcasecmp(word, e.word) == 0) {
            // The member pointer picks the switch in this object, so the static table can serve
            // every instance.
            this->*e.field = e.value;
            return true;
        }
    }
    return false;
}

void XWindowSwitches::ApplyStyleFields(const XMessage& attrs) {
    const char* text = nullptr;
    // The first index without a string ends the loop, so fields after a gap are not read.
    for (int32 i = 0; attrs.FindString("style", &text, i) == kXOk; ++i) {
        if (!text) continue;
        XString all(text);
        uint32 cursor = 0;
        while (cursor < all.Length()) {
            const XString word = all.Tokenize(cursor, ',');
            // The result is dropped on purpose of the loop: an unknown word changes nothing and
            // the words after it still apply.
            ApplyWord(word.CStr());
        }
    }
}

bool XWindowPlacement::TakesPart(const XWindowSwitches& switches, const char* name) {
    return switches.saveWindowPos && name && *name;
}

void XWindowPlacement::Save(const XRect& frame, bool sizable, bool visible, Writer write, void* store) {
    write(store, "left", frame.left);
    write(store, "top", frame.top);
    // A window of fixed size stores no right or bottom, so its size comes from the window itself
    // at the next Restore.
    if (sizable) {
        write(store, "right", frame.right);
        write(store, "bottom", frame.bottom);
    }
    write(store, "visible", visible ? 1 : 0);
}

bool XWindowPlacement::Restore(const XRect& current, bool sizable, const std::vector<XRect>& screens, Reader read,
                               void* store, XRect& out) {
    const int32 left = read(store, "left", current.left);
    const int32 top = read(store, "top", current.top);
    // The defaults build on the restored left and top, so a missing field keeps the size: a width
    // of 100 with a stored left of 50 gives a right of 150.
    int32 right = left + current.Width();
    int32 bottom = top + current.Height();
    if (sizable) {
        right = read(store, "right", right);
        bottom = read(store, "bottom", bottom);
    }
    // Equal edges pass, so a frame of zero width or height is still accepted.
    if (right < left || bottom < top) return false;
    for (const XRect& s : screens) {
        // Touching counts as meeting: on a screen from 0 to 1920 a left of 1920 passes and 1921
        // does not. An empty screen list gives false.
        if (s.right >= left && right >= s.left && s.bottom >= top && bottom >= s.top) {
            out.Set(left, top, right, bottom);
            return true;
        }
    }
    return false;
}
