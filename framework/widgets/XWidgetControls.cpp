// The widget set's layout keywords.
#include "widgets/XWidgetControls.h"

#include "qt/XControlRegistry.h"
#include "widgets/XLCDText.h"
#include "widgets/XPopupWindow.h"
#include "widgets/XPopupMenu.h"
#include "widgets/XListView.h"
#include "widgets/XQFill.h"
#include "widgets/XPanel.h"
#include "widgets/XWindowFrame.h"
#include "widgets/XPanner.h"
#include "widgets/XSizer.h"
#include "widgets/XMatrix.h"
#include "widgets/XPot.h"
#include "widgets/XFaderBar.h"
#include "widgets/XSlider.h"
#include "widgets/XCircleView.h"
#include "widgets/XFillView.h"
#include "widgets/XFrameView.h"
#include "widgets/XLineView.h"
#include "widgets/XPictView.h"
#include "widgets/XScrollBar.h"
#include "widgets/XScrollPane.h"
#include "widgets/XButton.h"
#include "widgets/XSpinner.h"
#include "widgets/XTextEditView.h"
#include "widgets/XTimeEdit.h"
#include "widgets/XTouchKey.h"

// Binds each layout keyword to a factory function. Only function addresses are passed, so no view
// is built here. The keywords are what layouts refer to, so renaming a class is harmless to them
// while changing a string is not. A new widget needs its header included above and one line here.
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
    // The keyword and the class name differ here: "switch" makes an XImageButton, while
    // "toggleSwitch" below makes an XToggleSwitch.
    XControlRegistry::Register("switch", &XMakeView<XImageButton>);
    XControlRegistry::Register("closebox", &XMakeView<XCloseBox>);
    XControlRegistry::Register("edittext", &XMakeView<XTextEditView>);
    XControlRegistry::Register("spinner", &XMakeView<XSpinner>);
    XControlRegistry::Register("timeedit", &XMakeView<XTimeEdit>);
    // Behaves as "timeedit" does, but also posts the sample position to the application's
    // registered handler whenever an edit finishes.
    XControlRegistry::Register("mastertimeedit", &XMakeView<XMasterTimeEdit>);
    // XTouchKey derives from XImageButton and passes its attributes on to it, so it takes what
    // "switch" takes, plus the style word "notmomentary".
    XControlRegistry::Register("touchkey", &XMakeView<XTouchKey>);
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
    // This class comes with its own creation function and goes through RegisterWidgetClass instead
    // of the XMakeView template.
    RegisterWidgetClass("XQFill", &CreateXQFill);
}

// Hands the registry the function's address instead of calling it, so the registry decides when
// the keywords are entered. The dialog text field has its own install step.
void InstallWidgetControls() {
    XControlRegistry::AddRegistrar(&RegisterWidgetControls);
    InstallDialogTextField();
}
