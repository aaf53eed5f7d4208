// The widget set's layout keywords.
#include "qt/widgets/XWidgetControls.h"

#include "qt/views/XControlRegistry.h"
#include "qt/widgets/XLCDText.h"
#include "qt/widgets/XPopupWindow.h"
#include "qt/widgets/XPopupMenu.h"
#include "qt/widgets/XListView.h"
#include "qt/widgets/XQFill.h"
#include "qt/widgets/XPanel.h"
#include "qt/widgets/XWindowFrame.h"
#include "qt/widgets/XPanner.h"
#include "qt/widgets/XSizer.h"
#include "qt/widgets/XMatrix.h"
#include "qt/widgets/XPot.h"
#include "qt/widgets/XFaderBar.h"
#include "qt/widgets/XSlider.h"
#include "qt/widgets/XCircleView.h"
#include "qt/widgets/XFillView.h"
#include "qt/widgets/XFrameView.h"
#include "qt/widgets/XLineView.h"
#include "qt/widgets/XPictView.h"
#include "qt/widgets/XScrollBar.h"
#include "qt/widgets/XScrollPane.h"
#include "qt/widgets/XButton.h"
#include "qt/widgets/XSpinner.h"
#include "qt/widgets/XTextEditView.h"
#include "qt/widgets/XTimeEdit.h"
#include "qt/widgets/XTouchKey.h"

// Each entry pairs a keyword with the address of an XMakeView instance for one class, so no view
// is built here. A new widget needs its header included above and one line in this list. The
// keywords are what templates refer to, so changing one cuts off the templates that use it.
void RegisterWidgetControls() {
    XControlRegistry::Register("lcdview", &XMakeView<XLCDView>);
    XControlRegistry::Register("popupwindow", &XMakeView<XPopupWindow>);
    XControlRegistry::Register("scrollbar", &XMakeView<XScrollBar>);
    XControlRegistry::Register("frame", &XMakeView<XFrameView>);
    XControlRegistry::Register("fill", &XMakeView<XFillView>);
    XControlRegistry::Register("line", &XMakeView<XLineView>);
    XControlRegistry::Register("pict", &XMakeView<XPictView>);
    XControlRegistry::Register("circle", &XMakeView<XCircleView>);
    XControlRegistry::Register("scrollpane", &XMakeView<XScrollPane>);
    XControlRegistry::Register("checkbox", &XMakeView<XCheckBox>);
    XControlRegistry::Register("button", &XMakeView<XButton>);
    // Keyword and class names can differ: "switch" builds an XImageButton, which is also the base
    // class of the XTouchKey entered below as "touchkey".
    XControlRegistry::Register("switch", &XMakeView<XImageButton>);
    XControlRegistry::Register("closebox", &XMakeView<XCloseBox>);
    XControlRegistry::Register("edittext", &XMakeView<XTextEditView>);
    XControlRegistry::Register("spinner", &XMakeView<XSpinner>);
    XControlRegistry::Register("timeedit", &XMakeView<XTimeEdit>);
    // This differs from "timeedit" only in the class it builds, but a view made from it also posts
    // its time to the application.
    XControlRegistry::Register("mastertimeedit", &XMakeView<XMasterTimeEdit>);
    XControlRegistry::Register("touchkey", &XMakeView<XTouchKey>);
    // This keyword and "PanelContainer" contain capitals, unlike the others. Keep the spelling in
    // step with the templates.
    XControlRegistry::Register("toggleSwitch", &XMakeView<XToggleSwitch>);
    XControlRegistry::Register("slider", &XMakeView<XSlider>);
    XControlRegistry::Register("faderbar", &XMakeView<XFaderBar>);
    XControlRegistry::Register("meterstick", &XMakeView<XMeterStick>);
    XControlRegistry::Register("pot", &XMakeView<XPot>);
    XControlRegistry::Register("matrix", &XMakeView<XMatrix>);
    XControlRegistry::Register("sizer", &XMakeView<XSizer>);
    XControlRegistry::Register("popupmenu", &XMakeView<XPopupMenu>);
    XControlRegistry::Register("list", &XMakeView<XListView>);
    XControlRegistry::Register("xypanner", &XMakeView<XPanner>);
    XControlRegistry::Register("surroundpanner", &XMakeView<XSurroundPanner>);
    XControlRegistry::Register("windowframe", &XMakeView<XWindowFrame>);
    XControlRegistry::Register("titlebar", &XMakeView<XTitleBar>);
    XControlRegistry::Register("panel", &XMakeView<XPanel>);
    XControlRegistry::Register("PanelContainer", &XMakeView<XPanelContainer>);
    // XQFill is entered by class name with its own creation function, through a different call
    // from the layout keywords above.
    RegisterWidgetClass("XQFill", &CreateXQFill);
}

void InstallWidgetControls() {
    // The function is handed over and not called, which leaves the moment of registration to the
    // registry. Code that looks up a keyword must therefore not count on this call alone having
    // made the entries.
    XControlRegistry::AddRegistrar(&RegisterWidgetControls);
    // The dialog's field is set up directly and does not wait for the registrar to run.
    InstallDialogTextField();
}
