// The JUCE widget set's layout keywords.
#include "widgets-juce/XWidgetControls.h"

#include "juce/XControlRegistry.h"
#include "widgets-juce/XButton.h"
#include "widgets-juce/XFaderBar.h"
#include "widgets-juce/XFileManagerControls.h"
#include "widgets-juce/XLCDView.h"
#include "widgets-juce/XListView.h"
#include "widgets-juce/XMatrix.h"
#include "widgets-juce/XPanner.h"
#include "widgets-juce/XPictView.h"
#include "widgets-juce/XPopupMenu.h"
#include "widgets-juce/XPot.h"
#include "widgets-juce/XQDialog.h"
#include "widgets-juce/XQPopupWindow.h"
#include "widgets-juce/XScrollBar.h"
#include "widgets-juce/XShapeViews.h"
#include "widgets-juce/XSizer.h"
#include "widgets-juce/XSlider.h"
#include "widgets-juce/XSpinner.h"
#include "widgets-juce/XTextEditView.h"
#include "widgets-juce/XTimeEdit.h"
#include "widgets-juce/XTouchKey.h"
#include "widgets-juce/XWindowFrame.h"

// The scroll pane and the panels.
#include "widgets-juce/XPanel.h"
#include "widgets-juce/XScrollPane.h"

// Connects layout keywords with the functions that create their views, so a layout can name a
// control without knowing its class. Simple classes go through XMakeView, while the scroll bar and
// the list supply their own Create function. The file manager, panner and panel groups are added
// by separate calls, so the table here is not the whole set of keywords. The registration has to
// run before a layout using these keywords is built.
inline namespace juce_edition {

void RegisterWidgetControls() {
    // Passes the function itself, not the result of calling it.
    XControlRegistry::SetTextEntryInit(&TextEntryDialog_Init);
    InstallDialogTextField();
    // The file manager ("filemanager").
    RegisterFileManagerControls();
    XControlRegistry::Register("popupwindow", &XMakeView<XQPopupWindow>);
    // This keyword and the next create the same class, so a change to XButton affects both.
    XControlRegistry::Register("button", &XMakeView<XButton>);
    XControlRegistry::Register("switch", &XMakeView<XButton>);
    XControlRegistry::Register("checkbox", &XMakeView<XCheckBox>);
    XControlRegistry::Register("closebox", &XMakeView<XCloseBox>);
    XControlRegistry::Register("toggleSwitch", &XMakeView<XToggleSwitch>);
    XControlRegistry::Register("sizer", &XMakeView<XSizer>);
    XControlRegistry::Register("windowframe", &XMakeView<XWindowFrame>);
    XControlRegistry::Register("titlebar", &XMakeView<XTitleBar>);
    // XSpinner creates its editors directly with new, so registering another class for this
    // keyword or the next would not change the field inside a spinner.
    XControlRegistry::Register("edittext", &XMakeView<XTextEditView>);
    XControlRegistry::Register("timeedit", &XMakeView<XTimeEdit>);
    XControlRegistry::Register("mastertimeedit", &XMakeView<XMasterTimeEdit>);
    XControlRegistry::Register("spinner", &XMakeView<XSpinner>);
    XControlRegistry::Register("pot", &XMakeView<XPot>);
    XControlRegistry::Register("slider", &XMakeView<XSlider>);
    XControlRegistry::Register("faderbar", &XMakeView<XFaderBar>);
    XControlRegistry::Register("meterstick", &XMakeView<XMeterStick>);
    // Create stands in for XMakeView here, so it must keep a signature the registry accepts.
    XControlRegistry::Register("scrollbar", &XScrollBar::Create);
    XControlRegistry::Register("list", &XListView::Create);
    XControlRegistry::Register("lcdview", &XMakeView<XLCDView>);
    XControlRegistry::Register("touchkey", &XMakeView<XTouchKey>);
    XControlRegistry::Register("matrix", &XMakeView<XMatrix>);
    XControlRegistry::Register("popupmenu", &XMakeView<XPopupMenu>);
    XControlRegistry::Register("fill", &XMakeView<XFillView>);
    XControlRegistry::Register("circle", &XMakeView<XCircleView>);
    XControlRegistry::Register("frame", &XMakeView<XFrameView>);
    XControlRegistry::Register("line", &XMakeView<XLineView>);
    XControlRegistry::Register("pict", &XMakeView<XPictView>);
    // Keywords of this group are added inside the call, so look there before reusing a name.
    RegisterPannerControls();

    // The scroll pane and the panels.
    XControlRegistry::Register("scrollpane", &XMakeView<XScrollPane>);
    RegisterPanelControls();
}

}  // namespace juce_edition
