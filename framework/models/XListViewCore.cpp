// XListViewCore: the list's rows and messages, shared by both editions.
#include "models/XListViewCore.h"

#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XListViewRules.h"

void XListViewCore::ObserveWith(XHandler* handler, XParam* param) {
    if (param_) param_->RemoveObserver(handler);
    param_ = param;
    if (param_) param_->AddObserver(handler, 0, true);
}

void XListViewCore::SendSelectionMessage(int first, int last) {
    XMessage m = XListViewRules::SelectionMessage(first, last);
    (void)Invoke(&m);  // nothing to send to: no message or no live target
}

void XListViewCore::NoteSelection(int first, int last) {
    rows_->SetSelectionBounds(first, last);
    SendSelectionMessage(first, last);
}

void XListViewCore::SendDoubleClick(int row, int column) {
    XMessage m = XListViewRules::DoubleClickMessage(row, column);
    (void)Invoke(&m);  // nothing to send to: no message or no live target
}
