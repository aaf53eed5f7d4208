// The widget set's layout keywords.
#include "widgets/XWidgetControls.h"

#include "qt/XControlRegistry.h"
#include "widgets/XLCDText.h"
#include "widgets/XPopupWindow.h"
#include "widgets/XQFill.h"
#include "widgets/XSlider.h"
#include "widgets/XButton.h"
#include "widgets/XSpinner.h"
#include "widgets/XTextEditView.h"
#include "widgets/XTimeEdit.h"
#include "widgets/XTouchKey.h"

void RegisterWidgetControls() {
    XControlRegistry::Register("lcdview", &XMakeView<XLCDView>);
    XControlRegistry::Register("popupwindow", &XMakeView<XPopupWindow>);
    XControlRegistry::Register("checkbox", &XMakeView<XCheckBox>);
    XControlRegistry::Register("button", &XMakeView<XButton>);
    XControlRegistry::Register("switch", &XMakeView<XImageButton>);
    XControlRegistry::Register("closebox", &XMakeView<XCloseBox>);
    XControlRegistry::Register("edittext", &XMakeView<XTextEditView>);
    XControlRegistry::Register("spinner", &XMakeView<XSpinner>);
    XControlRegistry::Register("timeedit", &XMakeView<XTimeEdit>);
    XControlRegistry::Register("mastertimeedit", &XMakeView<XMasterTimeEdit>);
    XControlRegistry::Register("touchkey", &XMakeView<XTouchKey>);
    XControlRegistry::Register("toggleSwitch", &XMakeView<XToggleSwitch>);
    XControlRegistry::Register("slider", &XMakeView<XSlider>);
    RegisterWidgetClass("XQFill", &CreateXQFill);
}

void InstallWidgetControls() {
    XControlRegistry::AddRegistrar(&RegisterWidgetControls);
    InstallDialogTextField();
}
