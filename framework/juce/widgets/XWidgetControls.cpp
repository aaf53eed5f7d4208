// The JUCE widget set's layout keywords.
#include "juce/widgets/XWidgetControls.h"

#include "juce/views/XControlRegistry.h"
#include "juce/widgets/XButton.h"
#include "juce/widgets/XFaderBar.h"
#include "juce/widgets/XLCDView.h"
#include "juce/widgets/XListView.h"
#include "juce/widgets/XMatrix.h"
#include "juce/widgets/XPanner.h"
#include "juce/widgets/XPictView.h"
#include "juce/widgets/XPopupMenu.h"
#include "juce/widgets/XPot.h"
#include "juce/views/XQDialog.h"
#include "juce/views/XQPopupWindow.h"
#include "juce/widgets/XScrollBar.h"
#include "juce/widgets/XShapeViews.h"
#include "juce/widgets/XSizer.h"
#include "juce/widgets/XSlider.h"
#include "juce/widgets/XSpinner.h"
#include "juce/widgets/XTextEditView.h"
#include "juce/widgets/XTimeEdit.h"
#include "juce/widgets/XTouchKey.h"
#include "juce/widgets/XWindowFrame.h"

// The scroll pane and the panels.
#include "juce/widgets/XPanel.h"
#include "juce/widgets/XScrollPane.h"

// Connects layout keywords to the functions that create the widgets, so a template can ask for a
// view by name. InstallWidgetControls gives RegisterWidgetControls to the registry as a callback,
// and the keywords are entered when that callback runs. Most entries use XMakeView with the
// widget's class, while the panners and panels enter theirs through functions of their own.
inline namespace juce_edition {

// Each class given to XMakeView must be fully defined here, which is why this file includes the
// widgets' headers. A new widget needs its header above and an entry in this list.
void RegisterWidgetControls() {
    XControlRegistry::Register("popupwindow", &XMakeView<XQPopupWindow>);
    XControlRegistry::Register("button", &XMakeView<XButton>);
    // Shares XButton with "button", so the two keywords cannot be told apart by the C++ type of
    // the view.
    XControlRegistry::Register("switch", &XMakeView<XButton>);
    XControlRegistry::Register("checkbox", &XMakeView<XCheckBox>);
    XControlRegistry::Register("closebox", &XMakeView<XCloseBox>);
    XControlRegistry::Register("toggleSwitch", &XMakeView<XToggleSwitch>);
    XControlRegistry::Register("sizer", &XMakeView<XSizer>);
    XControlRegistry::Register("windowframe", &XMakeView<XWindowFrame>);
    XControlRegistry::Register("titlebar", &XMakeView<XTitleBar>);
    XControlRegistry::Register("edittext", &XMakeView<XTextEditView>);
    XControlRegistry::Register("timeedit", &XMakeView<XTimeEdit>);
    XControlRegistry::Register("mastertimeedit", &XMakeView<XMasterTimeEdit>);
    XControlRegistry::Register("spinner", &XMakeView<XSpinner>);
    XControlRegistry::Register("pot", &XMakeView<XPot>);
    XControlRegistry::Register("slider", &XMakeView<XSlider>);
    XControlRegistry::Register("faderbar", &XMakeView<XFaderBar>);
    XControlRegistry::Register("meterstick", &XMakeView<XMeterStick>);
    // The scroll bar and the list below are made by their own Create functions, so changes to how
    // they are constructed belong there.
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
    RegisterPannerControls();

    // The scroll pane and the panels.
    XControlRegistry::Register("scrollpane", &XMakeView<XScrollPane>);
    RegisterPanelControls();
}

void InstallWidgetControls() {
    XControlRegistry::AddRegistrar(&RegisterWidgetControls);
    // Like the registrar above, this is only stored as a function pointer and does not run here.
    // InstallDialogTextField below is called directly.
    XControlRegistry::SetTextEntryInit(&TextEntryDialog_Init);
    InstallDialogTextField();
}

}  // namespace juce_edition
