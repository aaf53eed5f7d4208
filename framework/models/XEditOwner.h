// XEditOwner: the editor that owns an edit box (each edition's text field), as the box's
// controller (XEditController) sees it.
#pragma once

#include "core/XTypes.h"

// What the box asks of its editor.
class XEditOwner {
public:
    // The editor's disable rule holds.
    virtual bool EditorDisabled() const = 0;
    // Whether a typed character may be inserted.
    virtual bool EditorAcceptsChar(char c) = 0;
    // The editor's field stepping.
    virtual void EditorStep(bool up, int32 amount) = 0;
    // Editing ended (after every focus loss and field step).
    virtual void EditorFinished() = 0;
    // Tab: the focus moves on (back when backwards).
    virtual void EditorTab(bool backwards) = 0;

protected:
    ~XEditOwner() = default;
};
