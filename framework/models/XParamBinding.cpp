/*
 * Reads a control's attributes out of its template message, keeps the control observing its bound
 * and disable parameters, and runs the process-wide list of controls waiting for a refresh. A
 * control put in by Queue waits in the pending list until FlushAll moves that list aside and calls
 * RefreshFromParam on its entries. One mutex guards both lists, and the queued flag changes only
 * while it is held. BindDisable empties the disable values, so they have to be read or added after
 * it.
 */
#include "models/XParamBinding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <strings.h>

#include "core/XApplication.h"
#include "core/XInvoker.h"
#include "core/XLog.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XShowRule.h"
#include "models/XTemplateParser.h"

namespace {

// A function-local static is built on first use, so a control queued during another file's static
// initialization still finds the mutex.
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

// ---- template attributes ----------------------------------------------------------------------

XParam* TemplateParam(const XMessage& attrs, const char* name, int32 index) {
    void* pointer = nullptr;
    if (attrs.FindPointer(name, &pointer, index) == kXOk && pointer) return static_cast<XParam*>(pointer);
    const char* path = nullptr;
    // The path is passed as an argument and not as the format, so a percent sign in it stays
    // literal.
    if (attrs.FindString(name, &path, index) == kXOk && path && *path) return FindParam("%s", path);
    return nullptr;
}

void ForEachTemplateStyleWord(const XMessage& attrs, const std::function<void(const char*)>& fn) {
    const char* text = nullptr;
    for (int32 i = 0; attrs.FindString("style", &text, i) == kXOk; ++i) {
        const std::string all = text ? text : "";
        size_t start = 0;
        // The last word ends at all.size(), which moves start one past it and ends the loop. "a,
        // b" (size 4) gives "a" with start 2, then "b" with start 5.
        while (start <= all.size()) {
            size_t comma = all.find(',', start);
            if (comma == std::string::npos) comma = all.size();
            size_t b = start;
            size_t e = comma;
            while (b < e && (all[b] == ' ' || all[b] == '\t')) ++b;
            while (e > b && (all[e - 1] == ' ' || all[e - 1] == '\t')) --e;
            // The word is a temporary string: fn must copy it to keep it beyond the call.
            if (e > b) fn(all.substr(b, e - b).c_str());
            start = comma + 1;
        }
    }
}

float ControlStepScale(uint32 n, uint32 s) {
    if (n == s || n == 0) return 1.0f;
    // Reached only when the counts differ: 1 parameter step against 10 control steps gives 2 / 10
    // = 0.2. A control without steps falls through to 1.
    if (n == 1) n = 2;
    const float r = s ? static_cast<float>(n) / static_cast<float>(s) : 0.0f;
    return r == 0.0f ? 1.0f : r;
}

void StepTextDrag(XParam* param, float scale, int32 dx, int32 dy, bool tall,
                  const std::function<void(int32)>& stepControl) {
    // Screen y grows downwards, hence the minus. The cast drops the fraction: dy = -3 at scale 0.5
    // makes 1.5, so one step.
    if (param) param->StepBy(static_cast<int32>(std::trunc(-dy * scale)), true);
    if (!tall || dy == 0) return;
    if (param)
        param->StepBy(static_cast<int32>(std::trunc(-dx * scale)), true);
    else
        stepControl(dx);
}

XControlStyle XControlStyle::Read(const XMessage& attrs) {
    XControlStyle style;
    ForEachTemplateStyleWord(attrs, [&style](const char* word) {
        if (!strcasecmp(word, "disabled"))
            style.disabled = true;
        else if (!strcasecmp(word, "notouch"))
            style.noTouch = true;
        else if (!strcasecmp(word, "softfocus"))
            style.softFocus = true;
        else if (!strcasecmp(word, "inputDisabled"))
            style.inputDisabled = true;
        else if (!strcasecmp(word, "outputDisabled"))
            style.outputDisabled = true;
    });
    return style;
}

void ReadInvokerAttributes(XInvoker& invoker, const XMessage& attrs) {
    int32 what = 0;
    if (attrs.FindInt32("message", &what) == kXOk) {
        auto* m = new XMessage(what);
        const char* args = attrs.GetString("messageArgs");
        if (args && *args) ParseMessageText(args, m);
        (void)invoker.SetMessage(m);  // taking a message cannot fail
        XLooper* looper = nullptr;
        XHandler* handler = nullptr;
        const char* target = attrs.GetString("target");
        if (target && *target) handler = FindHandlerByPath(target, &looper);
        if (handler)
            (void)invoker.SetTarget(handler, looper);  // kept either way; a gone target fails the invoke
        else if (looper)
            (void)invoker.SetTarget(nullptr, looper);
        else if (XApplication* app = GetApplication())
            (void)invoker.SetTarget(nullptr, app);
    }

    // Handled after "message", so when both are present the command's message is set last. The
    // target is read only along with "message".
    const char* command = attrs.GetString("cmd");
    if (!command || !*command) command = attrs.GetString("command");
    if (command && *command) {
        auto* m = new XMessage(kXMsgRunCommand);
        m->AddString("commandname", command);
        (void)invoker.SetMessage(m);  // taking a message cannot fail
    }
}

// ---- binding -----------------------------------------------------------------------------------

XParamBinding::~XParamBinding() = default;

// One observer may watch the same parameter in several roles. The old parameter is let go only if
// no other role needs it, and the new one is added only if no other role already observes it. The
// comparisons with the old pointer must come before param_ is overwritten.
bool XParamBinding::Bind(XParam* p, XHandler* observer, XParam* observedAlready) {
    if (p == param_) return false;
    if (param_ && param_ != observedAlready && param_ != disableParam_) param_->RemoveObserver(observer);
    param_ = p;
    if (p && p != observedAlready && p != disableParam_) p->AddObserver(observer, 0, true);
    return true;
}

bool XParamBinding::BindDisable(XParam* p, XHandler* observer) {
    if (p == disableParam_) return false;
    if (disableParam_ && disableParam_ != param_) disableParam_->RemoveObserver(observer);
    disableParam_ = p;
    if (p && p != param_) p->AddObserver(observer, 0, true);
    // The old values were meant for the previous parameter. This also happens when p is null.
    ClearDisableValues();
    return true;
}

// The destructor does not do this, so the control must call it before it goes away. A parameter
// holding both roles is removed once, and a second call finds null pointers and does nothing.
void XParamBinding::Release(XHandler* observer) {
    if (param_) param_->RemoveObserver(observer);
    if (disableParam_ && disableParam_ != param_) disableParam_->RemoveObserver(observer);
    param_ = nullptr;
    disableParam_ = nullptr;
}

// The disable values stay, but without a parameter IsDisabledByParam answers false.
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

bool XParamBinding::IsDisabledByParam() const {
    if (!disableParam_ || !disableValues_) return false;
    // Compared as doubles without rounding: 2.0 matches the value 2, while 2.5 matches no entry.
    const double v = disableParam_->Value();
    return std::any_of(disableValues_->begin(), disableValues_->end(),
                       [v](int32 d) { return static_cast<double>(d) == v; });
}

void XParamBinding::ReadDisableValues(const XMessage& attrs) {
    const char* list = nullptr;
    if (attrs.FindString("disableVals", &list) == kXOk && list && *list) {
        // The callback cannot stop the walk, so this flag makes it ignore the rest:
        // "1,5000000000,3" adds only 1.
        bool inRange = true;
        ForEachListedNumber(list, [&](int64 v) {
            if (!inRange || v < std::numeric_limits<int32>::min() || v > std::numeric_limits<int32>::max()) {
                inRange = false;
                return;
            }
            AddDisableValue(static_cast<int32>(v));
        });
    } else {
        // With neither form present this adds 0, so the control is disabled while the disable
        // parameter is at 0.
        AddDisableValue(attrs.GetInt32("disableVals"));
    }
}

int XParamBinding::StepsFromParam(XParam* p, unsigned stepCount) {
    if (!p) return 0;
    const uint32 n = p->StepCount();
    if (n == 0) return 0;  // a parameter without steps (for instance a negative maximum)
    const uint32 k = p->StepOf(p->Value());
    // Working in double avoids 32-bit overflow of the product and an early integer division: 100
    // control steps at step 3 of 8 give 37.5, cut to 37.
    return static_cast<int>(static_cast<double>(stepCount) * k / n);
}

int XParamBinding::WrapStep(int value, int n, unsigned count) {
    const int64 s = count;
    // The sum is made in 64 bits so that a large n cannot overflow. With count 1 the value toggles
    // (1 + 1 gives 0, 0 - 1 gives 1); with count 10, 9 + 5 stops at 10.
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
    // Tested under the lock, so two threads cannot both append the control. A control still
    // waiting in a running flush is also left alone, since its refresh is yet to come.
    if (queued_.load()) return;
    queued_ = true;
    PendingList().push_back(this);
}

void XPendingUpdate::Withdraw() {
    std::lock_guard<std::mutex> lock(PendingLock());
    if (!queued_.load()) return;
    auto& list = PendingList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Replaced by null and not erased: FlushAll walks this list by index, and erasing would shift
    // the entries so that one is skipped.
    std::replace(FlushingList().begin(), FlushingList().end(), this, static_cast<XPendingUpdate*>(nullptr));
    queued_ = false;
}

void XPendingUpdate::FlushAll() {
    std::vector<XPendingUpdate*>& flushing = FlushingList();
    {
        std::lock_guard<std::mutex> lock(PendingLock());
        // The list stays non-empty until the outer flush ends, which is how a nested call is
        // recognized. Controls queued meanwhile wait for the next FlushAll.
        if (!flushing.empty()) return;  // a refresh that flushes again
        flushing.swap(PendingList());
    }
    for (size_t i = 0;; ++i) {
        XPendingUpdate* c = nullptr;
        {
            std::lock_guard<std::mutex> lock(PendingLock());
            if (i >= flushing.size()) {
                // Emptying the list is what lets the next flush start.
                flushing.clear();
                return;
            }
            c = flushing[i];
            if (!c) continue;
            // Cleared first: a change during the refresh queues the control again.
            c->queued_ = false;
        }
        // Called without the lock, because a refresh may queue, withdraw or destroy controls, and
        // those calls take the same non-recursive mutex.
        c->RefreshFromParam();
    }
}

// Controls already taken by a running flush are not counted.
int32 XPendingUpdate::QueuedCount() {
    std::lock_guard<std::mutex> lock(PendingLock());
    return static_cast<int32>(PendingList().size());
}
