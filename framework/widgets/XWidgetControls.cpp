// The widget set's layout keywords.
#include "widgets/XWidgetControls.h"

#include "qt/XControlRegistry.h"
#include "widgets/XLCDText.h"
#include "widgets/XPopupWindow.h"
#include "widgets/XQFill.h"

void RegisterWidgetControls() {
    XControlRegistry::Register("lcdview", &XMakeView<XLCDView>);
    XControlRegistry::Register("popupwindow", &XMakeView<XPopupWindow>);
    RegisterWidgetClass("XQFill", &CreateXQFill);
}

void InstallWidgetControls() { XControlRegistry::AddRegistrar(&RegisterWidgetControls); }
