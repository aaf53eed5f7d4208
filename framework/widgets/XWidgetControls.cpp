// The widget set's layout keywords.
#include "widgets/XWidgetControls.h"

#include "qt/XControlRegistry.h"
#include "widgets/XLCDText.h"
#include "widgets/XQFill.h"

void RegisterWidgetControls() {
    XControlRegistry::Register("lcdview", &XMakeView<XLCDView>);
    RegisterWidgetClass("XQFill", &CreateXQFill);
}

void InstallWidgetControls() { XControlRegistry::AddRegistrar(&RegisterWidgetControls); }
