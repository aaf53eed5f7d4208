// XListViewCore: the part of XListView that both editions share apart from their toolkit:
// the rows container's model seen from the list (rows, selection state, sorting) and the
// list's invoker with its two messages, the selection change 20000014 and the double click
// 20000015. An edition's XListView derives from its view class and from this, and gives
// the core its rows container's model once it has made it (SetRows); the signals or
// broadcasters stay with the edition.
//
// GUI thread only.
#pragma once

#include "core/XInvoker.h"
#include "core/XTypes.h"
#include "models/XListModel.h"
#include "models/XListRow.h"

class XHandler;
class XParam;
class XSorter;

class XListViewCore : public XInvoker {
public:
    int CountRows() const { return rows_->CountRows(); }
    // Null outside the rows.
    XListRow* RowAt(int index) const { return rows_->RowAt(index); }
    bool IsRowSelected(int index) const { return rows_->IsRowSelected(index); }
    void SetSorter(XSorter* sorter) { rows_->SetSorter(sorter); }
    virtual void SetSortable(bool on) { rows_->SetSortable(on); }
    // Sends the selection message through the invoker (nothing without a target).
    virtual void SendSelectionMessage(int first, int last);

protected:
    XListViewCore() : XInvoker(nullptr) {}
    // Makes handler an observer of param (and of no other parameter); null observes none.
    void ObserveWith(XHandler* handler, XParam* param);
    // Ends the observation (a list does so before it goes).
    void StopObserving(XHandler* handler) { ObserveWith(handler, nullptr); }
    void SetRows(XListModel* rows) { rows_ = rows; }
    XListModel* Rows() const { return rows_; }
    // The selection changed to first .. last: the model's current and last rows, then the
    // selection message.
    void NoteSelection(int first, int last);
    // Sends the double click's message for a row and column (nothing without a target).
    void SendDoubleClick(int row, int column);

private:
    XListModel* rows_ = nullptr;
    XParam* param_ = nullptr;
};
