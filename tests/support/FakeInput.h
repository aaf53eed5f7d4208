// Test support: the mouse and the modifier keys as a test sets them.
#pragma once

#include "models/XInputState.h"

namespace th::test {

// An input source whose mouse (screen coordinates), buttons and modifier keys are what the
// test sets; install it with SetInputSource.
class FakeInput : public XInputSource {
public:
    XPoint MousePosition() override { return mouse; }
    bool IsMouseButtonDown(int32 button) override { return (buttons & (button == 1 ? 1 : button == 2 ? 2 : 0)) != 0; }
    bool IsKeyDown(XModifierKey key) override {
        switch (key) {
            case XModifierKey::Shift: return shift;
            case XModifierKey::Alt: return alt;
            case XModifierKey::Control: return control;
        }
        return false;
    }
    XPoint mouse;
    int buttons = 0;  // 1 left, 2 right
    bool shift = false;
    bool alt = false;
    bool control = false;
};

}  // namespace th::test
