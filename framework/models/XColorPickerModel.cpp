/*
 * Carries a colour confirmed in the dialog to the picker, its parameter and its invoker, in that
 * order, and answers the picker's step count.
 */
#include "models/XColorPickerModel.h"

#include "core/XInvoker.h"
#include "core/XLog.h"
#include "core/XParam.h"

uint32 XColorPickerModel::StepCount(XParam* param) {
    return param ? param->StepCount() : 100u;
}

bool XColorPickerModel::Pick(const XColor& current, XParam* param, XInvoker& invoker,
                             const std::function<void(int32)>& take) {
    XColor c = current;
    if (!XChooseColor(c)) return false;
    // Alpha is dropped: red 255, green 128, blue 0 packs to 33023.
    const uint32 packed = Pack(c);
    take(static_cast<int32>(packed));
    if (param) param->SetValueApproved(static_cast<double>(packed), true);
    if (invoker.Message()) (void)invoker.Invoke();  // sent nowhere only when the target has gone
    return true;
}
