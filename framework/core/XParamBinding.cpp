/*
 * Keeps one observer subscribed to a bound parameter and to a second one whose value can disable
 * the control, and runs a process-wide queue of controls waiting for a refresh. The two roles may
 * share one parameter, so every change compares both pointers before it adds or removes the
 * observer. Queue puts a control on the pending list once, FlushAll moves that list aside and
 * refreshes its controls one by one, and Withdraw takes a dying control off both lists. One mutex
 * guards the two lists and is never held during a refresh.
 */
#include "core/XParamBinding.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XShowRule.h"

namespace {

std::mutex& PendingLock() {
    static std::mutex m;
    return m;
}

std::vector<XPendingUpdate*>& PendingList() {
    static std::vector<XPendingUpdate*> list;
    return list;
}

// The controls a flush has taken and not refreshed yet: a control destroyed meanwhile
// (by another control's refresh) is struck out here.
std::vector<XPendingUpdate*>& FlushingList() {
    static std::vector<XPendingUpdate*> list;
    return list;
}

}  // namespace

// ---- binding -----------------------------------------------------------------------------------

XParamBinding::~XParamBinding() = default;

// The observer is registered once per parameter, whatever number of roles the parameter has. With
// A in both roles, Bind(B) leaves A's registration alone because the disabling role still needs
// it, and adds one to B. Answers false when nothing changes.
bool XParamBinding::Bind(XParam* p, XHandler* observer, XParam* observedAlready) {
    if (p == param_) return false;
    if (param_ && param_ != observedAlready && param_ != disableParam_) param_->RemoveObserver(observer);
    param_ = p;
    if (p && p != observedAlready && p != disableParam_) p->AddObserver(observer, 0, true);
    return true;
}

// A new disabling parameter empties the value list, so its values have to be added after this
// call. Passing the same parameter again keeps them.
bool XParamBinding::BindDisable(XParam* p, XHandler* observer) {
    if (p == disableParam_) return false;
    if (disableParam_ && disableParam_ != param_) disableParam_->RemoveObserver(observer);
    disableParam_ = p;
    if (p && p != param_) p->AddObserver(observer, 0, true);
    ClearDisableValues();
    return true;
}

void XParamBinding::Release(XHandler* observer) {
    if (param_) param_->RemoveObserver(observer);
    if (disableParam_ && disableParam_ != param_) disableParam_->RemoveObserver(observer);
    param_ = nullptr;
    disableParam_ = nullptr;
}

// Drops the pointer without calling RemoveObserver, unlike BindDisable(nullptr). The values stay,
// but without a parameter they disable nothing.
void XParamBinding::ForgetDisable(XParam* p) {
    if (p && p == disableParam_) disableParam_ = nullptr;
}

void XParamBinding::AddDisableValue(int32 v) {
    if (!disableValues_) disableValues_ = std::make_unique<std::vector<int32>>();
    disableValues_->push_back(v);
}

void XParamBinding::ClearDisableValues() {
    if (!disableValues_) disableValues_ = std::make_unique<std::vector<int32>>();
    disableValues_->clear();
}

// The comparison is exact and in double: with 2 listed, a value of 2.0 disables and 2.5 does not.
// An empty list never disables.
bool XParamBinding::IsDisabledByParam() const {
    if (!disableParam_ || !disableValues_) return false;
    const double v = disableParam_->Value();
    return std::any_of(disableValues_->begin(), disableValues_->end(),
                       [v](int32 d) { return static_cast<double>(d) == v; });
}

void XParamBinding::ReadDisableValues(const XMessage& attrs) {
    const char* list = nullptr;
    if (attrs.FindString("disableVals", &list) == kXOk && list && *list) {
        bool inRange = true;
        ForEachListedNumber(list, [&](int64 v) {
            // The first number outside the int32 range ends the list: 1, 3000000000, 2 adds just
            // the 1.
            if (!inRange || v < std::numeric_limits<int32>::min() || v > std::numeric_limits<int32>::max()) {
                inRange = false;
                return;
            }
            AddDisableValue(static_cast<int32>(v));
        });
    } else {
        AddDisableValue(attrs.GetInt32("disableVals"));
    }
}

int XParamBinding::StepsFromParam(XParam* p, unsigned stepCount) {
    if (!p) return 0;
    const uint32 n = p->StepCount();
    if (n == 0) return 0;  // a parameter without steps (for instance a negative maximum)
    const uint32 k = p->StepOf(p->Value());
    // Scales the step to the control's range and cuts the fraction: step 3 of 4 on a control of 10
    // steps gives 7. Multiplying in double keeps large counts from overflowing.
    return static_cast<int>(static_cast<double>(stepCount) * k / n);
}

// With a count of 2 or more the result stops at the ends: 9 + 3 of 10 gives 10. With a count of 1
// it goes round, so 1 + 1 gives 0 and 0 - 1 gives 1. The sum is made in 64 bits so that it cannot
// overflow.
int XParamBinding::WrapStep(int value, int n, unsigned count) {
    const int64 s = count;
    const int64 v = static_cast<int64>(value) + n;
    if (v < 0) return static_cast<int>(s < 2 ? s : 0);
    if (v > s) return static_cast<int>(s < 2 ? 0 : s);
    return static_cast<int>(v);
}

// ---- the pending list ----------------------------------------------------------------------------

XPendingUpdate::~XPendingUpdate() {
    Withdraw();
}

void XPendingUpdate::Queue() {
    std::lock_guard<std::mutex> lock(PendingLock());
    // A control already waiting is not added again, so several changes before a flush cost one
    // refresh.
    if (queued_.load()) return;
    queued_ = true;
    PendingList().push_back(this);
}

void XPendingUpdate::Withdraw() {
    std::lock_guard<std::mutex> lock(PendingLock());
    if (!queued_.load()) return;
    auto& list = PendingList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Struck out with null instead of erased, because FlushAll walks this list by index and an
    // erase would make it skip a control.
    std::replace(FlushingList().begin(), FlushingList().end(), this, static_cast<XPendingUpdate*>(nullptr));
    queued_ = false;
}

void XPendingUpdate::FlushAll() {
    std::vector<XPendingUpdate*>& flushing = FlushingList();
    {
        std::lock_guard<std::mutex> lock(PendingLock());
        if (!flushing.empty()) return;  // a refresh that flushes again
        flushing.swap(PendingList());
    }
    for (size_t i = 0;; ++i) {
        XPendingUpdate* c = nullptr;
        {
            std::lock_guard<std::mutex> lock(PendingLock());
            if (i >= flushing.size()) {
                // A list that is not empty marks a flush as under way, so clearing it is what lets
                // the next FlushAll start.
                flushing.clear();
                return;
            }
            c = flushing[i];
            if (!c) continue;
            // Cleared first: a change during the refresh queues the control again.
            c->queued_ = false;
        }
        // Called without the lock, since a refresh may queue or destroy controls and both take the
        // same mutex. Controls queued here go to the pending list and wait for the next flush.
        c->RefreshFromParam();
    }
}

int32 XPendingUpdate::QueuedCount() {
    std::lock_guard<std::mutex> lock(PendingLock());
    return static_cast<int32>(PendingList().size());
}
