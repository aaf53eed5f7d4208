// The input state that widgets ask about: the mouse position and buttons, and whether Shift,
// Alt or Control is held. The answers come from an input source that the toolkit layer
// installs (none: no key or button is held and the mouse is at 0, 0). For each modifier a
// parameter can stand in for the key ("dca\shift", "dca\alt", "dca\control"): while it
// exists and is not 0 the modifier counts as held.
#pragma once

#include "core/XPoint.h"
#include "core/XTypes.h"

enum class XModifierKey { Shift, Alt, Control };

// What the toolkit layer knows about the keyboard and the mouse. Called from any thread.
class XInputSource {
public:
    virtual ~XInputSource() = default;
    // The cursor in screen coordinates.
    virtual XPoint MousePosition() = 0;
    // button: 1 left, 2 right.
    virtual bool IsMouseButtonDown(int32 button) = 0;
    virtual bool IsKeyDown(XModifierKey key) = 0;
};

// Installs the source (not owned; null removes it).
void SetInputSource(XInputSource* source);
XInputSource* InputSource();

XPoint GetMousePosition();
// 2 when the right button is down, else 1 when the left one is, else 0.
int32 GetMouseButtons();
bool IsShiftDown();
bool IsAltDown();
bool IsControlDown();
