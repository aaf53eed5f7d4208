#include "models/XInputState.h"

#include <atomic>

#include "core/XParam.h"

namespace {

std::atomic<XInputSource*> gSource{nullptr};

// The stand-in parameter is looked up on every call: a parameter that is destroyed or
// registered later is never answered through a stale pointer.
bool ModifierDown(const char* path, XModifierKey key) {
    if (XParam* param = FindParam("%s", path)) {
        if (param->Value() != 0.0) return true;
    }
    XInputSource* source = gSource.load();
    return source && source->IsKeyDown(key);
}

}  // namespace

void SetInputSource(XInputSource* source) {
    gSource = source;
}
XInputSource* InputSource() {
    return gSource.load();
}

XPoint GetMousePosition() {
    XInputSource* source = gSource.load();
    return source ? source->MousePosition() : XPoint(0, 0);
}

int32 GetMouseButtons() {
    XInputSource* source = gSource.load();
    if (!source) return 0;
    if (source->IsMouseButtonDown(2)) return 2;
    if (source->IsMouseButtonDown(1)) return 1;
    return 0;
}

bool IsShiftDown() {
    return ModifierDown("dca\\shift", XModifierKey::Shift);
}
bool IsAltDown() {
    return ModifierDown("dca\\alt", XModifierKey::Alt);
}
bool IsControlDown() {
    return ModifierDown("dca\\control", XModifierKey::Control);
}
