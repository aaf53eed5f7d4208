// The parameter base: observers, change notification and the parameter directory; the base of
// the kinds built from a descriptor row.
#include "core/XParam.h"

#include "core/XDirectory.h"
#include "core/XLocker.h"
#include "core/XThreads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

// The observer lock guards every observer list and pending flag; it is never held while
// an observer is told anything.
XLocker& ObserverLock() {
    static XLocker* lock = new XLocker();  // outlives every parameter destroyed at exit
    return *lock;
}

// The parameter directory and its lock.
struct ParamDirectory {
    XLocker lock;
    XDirectory tree;
};

ParamDirectory& Directory() {
    // Never destroyed: parameters that belong to nobody (those a template's "createparam"
    // block or the text-entry start-up made) are reached only through the directory and stay
    // until the process ends, and so does the directory with them.
    static ParamDirectory* directory = new ParamDirectory();
    return *directory;
}

void (*gModifiedHook)(XParam*) = nullptr;

// Formats a path into the 1024-character buffer of the directory.
bool FormatPath(char (&buffer)[1024], const char* format, va_list args) {
    if (!format || !*format) return false;
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer[0] != 0;
}

}  // namespace

// The observer list. Each entry has a serial that grows with every addition, so the entries
// ordered by serial are in the order of the additions (the list order). A handler's entries
// are also kept by handler, first added first, so that removing one, finding whether an
// entry is still there and adding one each cost a logarithmic step, not a walk of the list:
// a template can bind tens of thousands of views to one parameter.
struct XParam::Observers {
    struct Entry {
        XHandler* handler;
        int32 userWord;
        uint64 serial;
    };
    std::map<uint64, Entry> entries;
    // Equal keys keep the order they were inserted in: a handler's first entry comes first.
    std::multimap<XHandler*, uint64> byHandler;
    uint64 nextSerial = 1;

    void Add(XHandler* handler, int32 userWord) {
        const uint64 serial = nextSerial++;
        entries.emplace_hint(entries.end(), serial, Entry{handler, userWord, serial});
        byHandler.emplace(handler, serial);
    }
    // Removes the first entry of the handler.
    void RemoveFirst(XHandler* handler) {
        const auto it = byHandler.lower_bound(handler);  // find() may give any of the handler's
        if (it == byHandler.end() || it->first != handler) return;
        entries.erase(it->second);
        byHandler.erase(it);
    }

    // Tells the entries in list order, none of them under the lock. The next entry is read
    // before the current one is told, so that an entry added while an earlier one is told is
    // reached in the same walk (one added by the last entry is not); an entry removed before
    // its turn is skipped. `direct` tells through each handler's own Notify, otherwise through
    // the base delivery; a plain walk tells nobody while a notification is pending.
    static void Walk(XParam* param, int32 code, XHandler* except, bool direct);
};

void XParam::Observers::Walk(XParam* param, int32 code, XHandler* except, bool direct) {
    uint64 from = 0;  // the least serial the next turn may take; serials start at 1
    for (bool first = true;; first = false) {
        Entry entry;
        bool last;
        {
            XAutolock lock(ObserverLock());
            if (!param->fObservers || (first && !direct && param->fPending)) return;
            const std::map<uint64, Entry>& live = param->fObservers->entries;
            auto it = live.lower_bound(from);
            if (it == live.end()) return;
            entry = it->second;
            ++it;
            last = it == live.end();
            if (!last) from = it->first;
        }
        if (entry.handler != except && entry.handler->IsValid()) {
            if (direct)
                entry.handler->Notify(code, param, entry.userWord);
            else
                entry.handler->XHandler::Notify(code, param, entry.userWord);
        }
        if (last) return;
    }
}

void SetParamModifiedHook(void (*hook)(XParam* param)) {
    gModifiedHook = hook;
}

// ---- XParam

XParam::XParam() : XHandler(""), fObservers(new Observers()) {}

void XParam::AnnounceGoingAway() {
    if (fGoneAnnounced) return;
    fGoneAnnounced = true;
    if (!IsQuitting()) Changed(kXParamGoingAway);
}

XParam::~XParam() {
    // While quitting nobody is told; the path is freed all the same, so that the directory
    // never answers a parameter that is gone.
    AnnounceGoingAway();
    Unregister();
    {
        XAutolock lock(ObserverLock());
        delete fObservers;
        fObservers = nullptr;
    }
}

void XParam::ParamChanged(int32 code, XParam*, int32) {
    Changed(code);
}

const char* XParam::Name() const {
    if (!fPath.IsEmpty()) {
        const char* path = fPath.CStr();
        const char* last = std::strrchr(path, '\\');
        return last ? last + 1 : path;
    }
    const XParamDesc* row = Descriptor();
    return row ? row->name : "";
}

void XParam::AddObserver(XHandler* handler, int32 userWord, bool tellNow) {
    if (IsQuitting() || !handler) return;
    {
        XAutolock lock(ObserverLock());
        fObservers->Add(handler, userWord);
    }
    if (tellNow && handler->IsValid()) handler->XHandler::Notify(kXParamChanged, this, userWord);
}

void XParam::RemoveObserver(XHandler* handler) {
    if (IsQuitting()) return;
    XAutolock lock(ObserverLock());
    fObservers->RemoveFirst(handler);
}

int32 XParam::CountObservers() const {
    XAutolock lock(ObserverLock());
    return int32(fObservers->entries.size());
}

void XParam::Changed(int32 code) {
    if (IsQuitting()) return;
    if (code == kXParamChanged || code == kXParamChangedApproved) {
        // Notifications are never deferred in this framework; a pending notification
        // would stand for this one.
        XAutolock lock(ObserverLock());
        if (fPending) return;
    }
    NotifyObservers(code, nullptr);
}

void XParam::NotifyObservers(int32 code, XHandler* except) {
    if (IsQuitting()) return;
    Observers::Walk(this, code, except, false);
}

void XParam::NotifyObserversDirectly(int32 code) {
    Observers::Walk(this, code, nullptr, true);
}

void XParam::MarkModified() {
    if (!(Flags() & kXParamNotSaved) && gModifiedHook) gModifiedHook(this);
}

bool XParam::PerformPlainAction(const XParamAction& action) {
    switch (action.kind) {
        case XParamAction::kBegin: BeginChange(); return true;
        case XParamAction::kSetValue: return SetValueApproved(double(action.amount), true);
        case XParamAction::kSetStep: return SetStep(ToStep(double(action.amount)));
        case XParamAction::kSetNormal: return SetValueApproved(Min() + (Max() - Min()) * double(action.amount), true);
        case XParamAction::kAddValue: {
            float v = float(Value()) + action.amount;
            if (double(v) > Max()) v = float(Max());
            if (double(v) < Min()) v = float(Min());
            return SetValueApproved(double(v), true);
        }
        case XParamAction::kEnd: EndChange(); return true;
        default: return false;
    }
}

uint32 XParam::StepDivisor() {
    const uint32 steps = StepCount();
    const uint32 divisor = steps > 1 ? steps - 1 : steps;
    return divisor ? divisor : 1;
}

float XParam::Normalize(float value) {
    return float(StepOf(double(value))) / float(StepDivisor());
}

float XParam::NormalizedValue() {
    return float(StepOf(Value())) / float(StepDivisor());
}

uint32 XParam::ToStep(double value) {
    if (!(value > 0.0)) return 0;  // NaN too
    if (value >= 4294967295.0) return 0xFFFFFFFFu;
    return uint32(value);
}

double XParam::NormalizedToValue(float fraction) {
    return StepValue(ToStep(double(fraction) * double(StepDivisor())));
}

bool XParam::SetNormalizedApproved(double fraction) {
    return SetValueApproved(StepValue(ToStep(fraction * double(StepDivisor()))), true);
}

bool XParam::SetNormalized(double fraction, bool notify) {
    return SetValue(StepValue(ToStep(fraction * double(StepDivisor()))), notify);
}

uint32 XParam::CurrentStep() {
    return StepOf(Value());
}

bool XParam::SetStep(uint32 step) {
    return SetValueApproved(StepValue(step), true);
}

// ---- XDescribedParam

void XDescribedParam::SetDescriptor(const XParamDesc* row) {
    if (!row) return;
    fDesc = *row;
    fCallbacks = row->callbacks ? *row->callbacks : XParamCallbacks();
    if (fDesc.unit == kXUnitOnOff)
        fSteps = 1;
    else if (fDesc.unit == kXUnitInteger)
        fSteps = StepsOfRange(fDesc.min, fDesc.max);
    else
        fSteps = fDesc.steps > 0 ? uint32(fDesc.steps) : 0;
}

void XDescribedParam::SetTextCallback(XParamTextFn fn, void* user) {
    fCallbacks.text = fn;
    fCallbacks.textUser = user;
}

void XDescribedParam::SetApproveCallback(XParamApproveFn fn, void* user) {
    fCallbacks.approve = fn;
    fCallbacks.approveUser = user;
}

void XDescribedParam::SetValueCallback(XParamValueFn fn, void* user) {
    fCallbacks.value = fn;
    fCallbacks.valueUser = user;
}

void XDescribedParam::SetActionCallback(XParamActionFn fn, void* user) {
    fCallbacks.action = fn;
    fCallbacks.actionUser = user;
}

void XDescribedParam::SetShortTextCallback(XParamShortTextFn fn, void* user1, void* user2) {
    fShortText = fn;
    fShortUser1 = user1;
    fShortUser2 = user2;
}

const char* XDescribedParam::ShortValueText(double value) {
    static thread_local XString result;
    const char* text = fShortText ? fShortText(this, value, fShortUser1, fShortUser2) : ValueText(value);
    if (!text) text = "";
    const char* colon = std::strrchr(text, ':');
    result = colon ? colon + 1 : text;
    result.ReplaceChar('|', ':');
    return result.CStr();
}

void XDescribedParam::SetMax(double max) {
    fDesc.max = max;
    fSteps = StepsOfRange(0.0, max);
}

bool XDescribedParam::SetValueApproved(double value, bool announce) {
    if (fCallbacks.approve && !fCallbacks.approve(this, &value, fCallbacks.approveUser, 1)) return false;
    const bool changed = SetValue(value, false);
    if (changed && announce) Changed(kXParamChangedApproved);
    return changed;
}

// ---- directory

bool XParam::Register(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool ok = RegisterV(format, args);
    va_end(args);
    return ok;
}

bool XParam::RegisterV(const char* format, va_list args) {
    char path[1024];
    if (!FormatPath(path, format, args)) return false;
    Unregister();
    ParamDirectory& dir = Directory();
    XAutolock lock(dir.lock);
    fPath = path;
    if (dir.tree.Find(path) || dir.tree.Register(this, "%s", path) != kXOk) {
        fPath = "";
        return false;
    }
    return true;
}

void XParam::Unregister() {
    if (fPath.IsEmpty()) return;
    ParamDirectory& dir = Directory();
    XAutolock lock(dir.lock);
    XDirectoryEntry* entry = dir.tree.Find(fPath.CStr());
    if (entry && entry->IsLeaf() && entry->Object() == this) dir.tree.Remove(fPath.CStr());
    fPath = "";
}

const char* XParam::GroupPath() const {
    static thread_local XString group;
    const char* path = fPath.CStr();
    const char* last = std::strrchr(path, '\\');
    group = "";
    if (last) (void)group.AppendN(path, uint32(last - path));  // a prefix of the path: it fits
    return group.CStr();
}

XParam* FindParam(const char* format, ...) {
    char path[1024];
    va_list args;
    va_start(args, format);
    const bool ok = FormatPath(path, format, args);
    va_end(args);
    if (!ok) return nullptr;
    ParamDirectory& dir = Directory();
    XAutolock lock(dir.lock);
    XDirectoryEntry* entry = dir.tree.Find(path);
    if (!entry || !entry->IsLeaf()) return nullptr;
    return static_cast<XParam*>(entry->Object());
}

// ---- comparison

bool ParamsMatch(XParam* a, XParam* b) {
    if (a == b) return a != nullptr;
    if (!a || !b) return false;
    return a->StepCount() == b->StepCount() && a->Min() == b->Min() && a->Max() == b->Max() &&
           a->ValueKind() == b->ValueKind();
}

bool ParamsDiffer(XParam* a, XParam* b) {
    if (!a || !b) return true;
    if (a == b) return false;
    if (!ParamsMatch(a, b)) return true;
    if (a->ValueKind() == kXValueText) return std::strcmp(a->Text(), b->Text()) != 0;
    if (a->ValueKind() == kXValueNumber) return a->Value() != b->Value();
    return true;
}
