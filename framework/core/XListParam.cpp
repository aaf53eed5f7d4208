// List parameters: stand for whichever item the index parameter selects.
#include "core/XListParam.h"

#include "platform/Time.h"

#include <cmath>

XListParam::XListParam(const XParamDesc*) {}

XListParam::~XListParam() {
    AnnounceGoingAway();
    // ParamChanged nulls fIndex when the index goes away, so a departed index is not touched here.
    if (fIndex) fIndex->RemoveObserver(this);
    for (XParam* item : fItems) item->RemoveObserver(this);
}

void XListParam::SetIndexParam(XParam* index) {
    if (fIndex == index) return;
    if (fIndex) fIndex->RemoveObserver(this);
    fIndex = index;
    if (fIndex) {
        fIndex->AddObserver(this, 0, false);
        SelectItem();
    }
}

void XListParam::AddItem(XParam* item) {
    if (!item) return;
    fItems.push_back(item);
    item->AddObserver(this, 0, false);
    // The new item may fill the place the index already points to: with value 2 and two items
    // fItem is null, and adding a third selects it.
    if (fIndex) SelectItem();
}

void XListParam::SelectItem() {
    if (!fIndex) return;
    const double v = fIndex->Value();
    // Written as a negated test so that NaN also returns here; v < 0.0 would let it through.
    if (!(v >= 0.0)) return;  // a negative index keeps the item
    XParam* old = fItem;
    const double i = std::trunc(v);
    // Compared as doubles, so a huge value is never cast to size_t. With three items, 2.9 selects
    // the third and 3.0 gives null.
    fItem = i < double(fItems.size()) ? fItems[size_t(i)] : nullptr;
    if (ParamsDiffer(old, fItem)) Changed(kXParamChanged);
}

void XListParam::ParamChanged(int32 code, XParam* source, int32) {
    if (!source) return;
    if (code == kXParamChanged || code == kXParamChangedApproved) {
        if (source == fIndex)
            SelectItem();
        else if (source == fItem)
            Changed(code);
        return;
    }
    if (code == kXParamGoingAway) {
        if (source == fIndex) {
            fIndex = nullptr;
            fItem = nullptr;
        } else if (source == fItem) {
            fItem = nullptr;
        }
        // Takes out each entry of the departing item, since AddItem accepts duplicates; one left
        // behind would be used by the destructor.
        for (auto it = fItems.begin(); it != fItems.end();) {
            if (*it == source)
                it = fItems.erase(it);
            else
                ++it;
        }
    }
}

void XListParam::Notify(int32 code, XParam* source, int32) {
    // The relay of the current item's quiet changes; nothing else passes through here.
    if (source && source == fItem && (code == kXParamChanged || code == kXParamChangedApproved))
        NotifyObserversDirectly(kXParamChanged);
}

void XListParam::SetApproveCallback(XParamApproveFn fn, void* user) {
    fApprove = fn;
    fApproveUser = user;
}

void XListParam::BeginChange() {
    if (fApprove) {
        // The last argument tells the callback the phase: 0 begin, 1 a value to approve, 2 end.
        // Whatever it writes to zero is dropped.
        double zero = 0.0;
        fApprove(this, &zero, fApproveUser, 0);
    } else if (fItem) {
        fItem->BeginChange();
    }
}

void XListParam::EndChange() {
    if (fApprove) {
        double zero = 0.0;
        fApprove(this, &zero, fApproveUser, 2);
    } else if (fItem) {
        fItem->EndChange();
    }
}

bool XListParam::SetValueApproved(double value, bool announce) {
    // The callback gets the address of value, so if it changes the number there, the item receives
    // the changed one.
    if (fApprove && !fApprove(this, &value, fApproveUser, 1)) return false;
    return fItem ? fItem->SetValueApproved(value, announce) : false;
}

bool XListParam::PerformAction(const XParamAction& action) {
    if (!fApprove) return fItem ? fItem->PerformAction(action) : false;
    if (action.kind != XParamAction::kMoveSteps) return PerformPlainAction(action);
    // Moved by whole steps, held at the ends.
    double amount = std::trunc(double(action.amount));
    if (amount == 0.0 || !(amount == amount)) return false;
    amount = amount > 1e9 ? 1e9 : (amount < -1e9 ? -1e9 : amount);
    const int64 steps = int64(StepCount());
    // Signed, so the sum can fall below zero before it is clamped: at step 3, an amount of -5.7 is
    // cut to -5, giving -2 and then 0.
    int64 target = int64(StepOf(Value())) + int64(amount);
    if (target < 0) target = 0;
    if (target > steps) target = steps;
    return SetValueApproved(StepValue(uint32(target)), true);
}
