// XColorPickerModel: the value rules of the colour picker control in both editions.
//
// A picker's value is its colour packed with red in the low byte, then green and blue; its
// step count is the bound parameter's (100 without one). A press on an enabled picker asks
// the framework's colour dialog (XChooseColor) from the picker's colour; a colour confirmed
// there becomes the picker's value, is set on the bound parameter (approved, so observers
// hear 1000001) and is sent with the picker's invoker message when it has one.
#pragma once

#include <functional>

#include "core/XColor.h"
#include "core/XTypes.h"

class XInvoker;
class XParam;

class XColorPickerModel {
public:
    static uint32 Pack(const XColor& c) { return uint32(c.red) | (uint32(c.green) << 8) | (uint32(c.blue) << 16); }
    // Alpha 255.
    static XColor Unpack(uint32 packed) {
        return XColor(uint8(packed & 0xFF), uint8((packed >> 8) & 0xFF), uint8((packed >> 16) & 0xFF), 255);
    }
    static uint32 StepCount(XParam* param);
    // Asks the colour dialog from current; a confirmed colour goes, packed, to take (the
    // picker's value and redraw), then to param, and last the picker's invoker sends its
    // message when it has one. False when the dialog gave no colour.
    static bool Pick(const XColor& current, XParam* param, XInvoker& invoker, const std::function<void(int32)>& take);
};
