// XEditBoxEdition: how an edition's edit boxes differ (XEditController, XEditText), stated
// once by each edition.
#pragma once

#include "core/XKeyCodes.h"
#include "core/XTypes.h"

struct XEditBoxEdition {
    // Insertion records keep the inserted text (XEditText).
    bool insertionsKeepText;
    // Keys are compared on their low byte (the toolkit's own code may sit above it).
    bool keyLowByte;
    // Backspace with one of these modifier bits held undoes the newest step.
    uint8 undoModifiers;
    // Escape first undoes the newest step of a changed box.
    bool escapeUndoes;
    // Escape counts as handled (else it goes on to the window's key handling).
    bool escapeHandled;
    // A key that types nothing still counts as handled.
    bool otherKeysHandled;
    // The selection is kept in order and the caret goes to the end that changed; the caret
    // keys set the selection. Otherwise the selection runs from its anchor (where the caret
    // stays) to its end as given, and a caret key collapses it and moves the caret alone.
    bool orderedSelection;
    // A Shift press inside the selection moves its end when the caret lies beyond the
    // selection's midpoint (start + half the length); otherwise beyond half the length.
    bool pressMidpointFromStart;
    // Drags select from the last press position, which is process-wide and kept by a Shift
    // press and by a double click on a time field; otherwise every press sets the box's own
    // drag anchor (the caret before a Shift press, else the pressed position).
    bool sharedPressAnchor;
    // Losing the focus scrolls the caret (at 0) into view; otherwise the box scrolls home.
    bool focusLossScrollsToCaret;
    // The entry request's field for the editor's window (XEntryRequest::windowField): the
    // window field of the edition's control messages, which each edition names.
    const char* entryWindowField;
};
