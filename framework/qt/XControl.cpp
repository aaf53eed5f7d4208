// XControl: parameter binding, disable rules, stepping, invoking and the pending list.
#include "qt/XControl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "core/XApplication.h"
#include "core/XInputState.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XMessenger.h"
#include "core/XParam.h"
#include "core/XString.h"
#include "core/XTemplateParser.h"

namespace {

// Built on first use, so the lock exists however early the first control is created; PendingList
// works the same way, and its list is touched only under this lock.
std::mutex& PendingLock() {
    static std::mutex m;
    return m;
}

std::vector<XControl*>& PendingList() {
    static std::vector<XControl*> list;
    return list;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// The whole text must be a decimal number: "12" passes, while "12x" and an empty text fail and
// leave out unchanged.
bool IsIntegerText(const std::string& s, int32& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (!end || *end != '\0') return false;
    out = static_cast<int32>(v);
    return true;
}

}  // namespace

// Walks every "style" string and splits each at its commas, so "disabled, ,softfocus" gives two
// calls: blank words are skipped. The pointer passed to fn is valid only during that call.
void XControl::ForEachStyleWord(const XMessage& attrs, const std::function<void(const char*)>& fn) {
    const char* text = nullptr;
    for (int32 i = 0; attrs.FindString("style", &text, i) == kXOk; ++i) {
        std::string all = text ? text : "";
        size_t start = 0;
        // The test admits start == size, which a trailing comma produces; the last piece is then
        // empty and the missing comma ends the loop.
        while (start <= all.size()) {
            const size_t comma = all.find(',', start);
            const std::string word =
                Trim(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (!word.empty()) fn(word.c_str());
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
}

XControl::XControl() : XView(), XInvoker(nullptr) {
    // The application is the target until Configure or SetTarget names another one.
    if (XApplication* app = GetApplication()) SetTarget(nullptr, app);
}

XControl::~XControl() {
    // The parameters hold this control as an observer, so it must be taken off their lists before
    // it goes.
    if (param_) param_->RemoveObserver(this);
    if (disableParam_) disableParam_->RemoveObserver(this);
    param_ = nullptr;
    disableParam_ = nullptr;
    {
        // A control destroyed while queued must not be updated by the next flush.
        std::lock_guard<std::mutex> lock(PendingLock());
        auto& list = PendingList();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    delete disableValues_;
    disableValues_ = nullptr;
}

// ---- enabled state ----------------------------------------------------------------------------

bool XControl::IsDisabledByParam() const {
    if (!disableParam_ || !disableValues_) return false;
    // The comparison is exact: with 1 and 2 in the list, a value of 1.5 does not disable the
    // control.
    const double v = disableParam_->Value();
    for (int32 d : *disableValues_)
        if (static_cast<double>(d) == v) return true;
    return false;
}

// A matching disable parameter overrides the flag, so SetEnabled(true) has no visible effect until
// that parameter takes another value.
bool XControl::IsEnabled() {
    return IsDisabledByParam() ? false : enabled_;
}

void XControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    InvalidateRect(Bounds(true));
}

void XControl::AddDisableValue(int v) {
    if (!disableValues_) disableValues_ = new std::vector<int32>();
    disableValues_->push_back(v);
}

void XControl::ClearDisableValues() {
    if (!disableValues_) disableValues_ = new std::vector<int32>();
    disableValues_->clear();
}

// ---- values -----------------------------------------------------------------------------------

void XControl::SetValue(int v) {
    if (v == value_) return;
    value_ = v;
    // Only a value that differs from shownValue_ asks for a repaint. A hidden control has nothing
    // to repaint and records the value as shown at once.
    if (v != shownValue_) {
        if (!IsHidden())
            InvalidateRect(Bounds(true));
        else
            shownValue_ = v;
    }
}

// Moves the value by n steps and stops at the ends: with 100 steps, 95 plus 10 gives 100 and 5
// minus 10 gives 0. With fewer than two steps it wraps instead, so for a count of 1, a step up
// from 1 gives 0 and a step down from 0 gives 1.
void XControl::StepBy(int n) {
    if (n == 0) return;
    const uint32 c = static_cast<uint32>(Value());
    const uint32 s = StepCount();
    uint32 result;
    if (n < 0) {
        // Widened before the negation, because the lowest int has no positive counterpart in 32
        // bits.
        const uint32 m = static_cast<uint32>(-static_cast<int64>(n));
        result = m > c ? (s < 2 ? s : 0) : c - m;
    } else {
        const uint32 m = static_cast<uint32>(n);
        // Comparing the room left, s - c, with m avoids the overflow that c + m could have.
        result = s - c < m ? (s < 2 ? 0 : s) : c + m;
    }
    SetValue(static_cast<int>(result));
}

// One step per unit of the longer side, so a frame of 20 by 120 has 120 steps and a resize changes
// the count.
unsigned XControl::StepCount() {
    const XRect f = Frame();
    const int32 w = std::abs(f.right - f.left);
    const int32 h = std::abs(f.bottom - f.top);
    return static_cast<unsigned>(w >= h ? w : h);
}

int XControl::StepsFromParam(XParam* p) {
    if (!p) return 0;
    const uint32 k = p->StepOf(p->Value());
    const uint32 n = p->StepCount();
    if (n == 0) return 0;  // a parameter without steps (for instance a negative maximum)
    // Scales the parameter's step to the control's range and drops the fraction: step 1 of 7 on a
    // control of 120 steps gives 17.
    return static_cast<int>(static_cast<double>(StepCount()) * k / n);
}

// Parameter steps per control step: 50 parameter steps over 200 control steps give 0.25. Shift,
// equal counts and a count of zero on either side all give 1, so the result is never zero.
float XControl::StepScale() {
    if (!param_ || IsShiftDown()) return 1.0f;
    uint32 n = param_->StepCount();
    const uint32 s = StepCount();
    if (n == s || n == 0) return 1.0f;
    if (n == 1) n = 2;
    const float r = s ? static_cast<float>(n) / static_cast<float>(s) : 0.0f;
    return r == 0.0f ? 1.0f : r;
}

// ---- binding ----------------------------------------------------------------------------------

void XControl::SetParam(XParam* p) {
    if (p == param_) return;
    if (param_) param_->RemoveObserver(this);
    param_ = p;
    // No observer is added here when p is also the show parameter; ParamChanged then serves both
    // roles for it.
    if (p && p != ShowParam()) p->AddObserver(this, 0, true);
    if (!p) SetValue(0);
}

void XControl::SetDisableParam(XParam* p) {
    if (p == disableParam_) return;
    if (disableParam_) disableParam_->RemoveObserver(this);
    disableParam_ = p;
    if (p) p->AddObserver(this, 0, true);
    // The old values belonged to the old parameter. Disable values must therefore be added after
    // this call, as Configure does; setting the same parameter again returns early and keeps them.
    ClearDisableValues();
}

void XControl::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    // Only looked up here; the binding is made at the end, once the styles, message and paramDelta
    // are in place.
    XParam* bound = ParamAttribute(attrs, "param");

    if (XParam* disable = ParamAttribute(attrs, "disableparam")) {
        SetDisableParam(disable);
        const char* list = nullptr;
        if (attrs.FindString("disableVals", &list) == kXOk && list && *list) {
            std::string all = list;
            size_t start = 0;
            // Reading stops at the first piece that is not a number: "0, 2,x,5" adds 0 and 2 only.
            while (start <= all.size()) {
                const size_t comma = all.find(',', start);
                int32 v = 0;
                if (!IsIntegerText(
                        Trim(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start)), v))
                    break;
                AddDisableValue(v);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else {
            // Without a non-empty string, the attribute is read as one integer.
            AddDisableValue(attrs.GetInt32("disableVals"));
        }
    }

    ForEachStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "disabled"))
            SetEnabled(false);
        else if (!strcasecmp(word, "notouch"))
            tapRequest_ = false;
        else if (!strcasecmp(word, "softfocus"))
            softFocus_ = true;
        else if (!strcasecmp(word, "inputDisabled"))
            inputDisabled_ = true;
        else if (!strcasecmp(word, "outputDisabled"))
            outputDisabled_ = true;
    });

    int32 what = 0;
    if (attrs.FindInt32("message", &what) == kXOk) {
        auto* m = new XMessage(what);
        const char* args = attrs.GetString("messageArgs");
        if (args && *args) ParseMessageText(args, m);
        SetMessage(m);
        XLooper* looper = nullptr;
        XHandler* handler = nullptr;
        const char* target = attrs.GetString("target");
        // The path may yield a handler, only a looper, or neither; the target is then that
        // handler, the looper itself, or the application.
        if (target && *target) handler = FindHandlerByPath(target, &looper);
        if (handler)
            SetTarget(handler, looper);
        else if (looper)
            SetTarget(nullptr, looper);
        else if (XApplication* app = GetApplication())
            SetTarget(nullptr, app);
    }

    const char* command = attrs.GetString("cmd");
    if (!command || !*command) command = attrs.GetString("command");
    // A command sets its message after the "message" attribute has set its own, so the command
    // wins when both are given. "cmd" takes precedence over "command".
    if (command && *command) {
        auto* m = new XMessage(kXMsgRunCommand);
        m->AddString("commandname", command);
        SetMessage(m);
    }

    float delta = 0.0f;
    if (attrs.FindFloat("paramDelta", &delta) == kXOk) paramDelta_ = delta;

    if (bound) SetParam(bound);
}

void XControl::Attached() {
    // Sampled before the base class runs, so only the first attachment takes the value over from
    // the parameter; attaching again keeps the current one.
    const bool first = !WasAttached();
    XView::Attached();
    XMessenger target = Messenger();
    // A control whose target is no longer valid, or never was, reports to its root view.
    if (!target.IsValid()) SetTarget(RootView(), nullptr);
    if (first && param_) SetValue(StepsFromParam(param_));
}

// ---- input ------------------------------------------------------------------------------------

void XControl::SetFocus(bool focus) {
    XView::SetFocus(focus);
    // Sent on losing focus as well as on gaining it; pParam is null when no parameter is bound.
    if (!softFocus_) return;
    if (XApplication* app = GetApplication()) {
        XMessage m(kXMsgSoftFocus);
        m.AddPointer("pParam", param_);
        app->PostMessage(&m);
    }
}

bool XControl::MouseDown(const XPoint& p, int button) {
    if (!IsEnabled() || inputDisabled_) return XView::MouseDown(p, button);
    if (button == 1) {
        // Control-click puts the parameter back to its default value; a plain click is consumed
        // without a change, which leaves its meaning to derived controls.
        if (IsControlDown() && param_) param_->SetValueApproved(param_->DefaultValue(), true);
        return true;
    }
    if (button == 2) return XView::MouseDown(p, 2);  // the context menu
    return true;
}

bool XControl::MouseWheel(const XPoint& p, int delta) {
    if (!IsEnabled() || !param_) return XView::MouseWheel(p, delta);
    // Only the sign of delta counts, not its size: each wheel event moves the parameter by 15
    // steps, or by 2 with Alt for fine work.
    int steps = delta < 0 ? -15 : 15;
    if (IsAltDown()) steps = delta < 0 ? -2 : 2;
    param_->StepBy(steps, true);
    return true;
}

// ---- handler and invoker ----------------------------------------------------------------------

XResult XControl::Invoke(XMessage* m) {
    XMessage* source = m ? m : Message();
    if (!source) return kXErrFailed;
    // The fields go into a copy because the stored message is used again for each invocation and
    // would otherwise gather another set every time.
    XMessage copy(*source);
    copy.AddPointer("source", static_cast<XHandler*>(this));
    copy.AddInt32("value", value_);
    copy.AddPointer("pWidget", TopLevelWidget());
    return XInvoker::Invoke(&copy);
}

void XControl::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgLabel) {
        SetLabelTranslated(message->GetString("label"));
        Invalidate();
        return;
    }
    XView::MessageReceived(message);
}

// Queues the control instead of changing it here; FlushPendingUpdates later reads the parameter's
// latest value. pending_ keeps a burst of changes down to one entry, and a hidden control is not
// queued.
void XControl::Notify(int32 code, XParam* source, int32 userData) {
    if ((code == kXParamChanged || code == kXParamChangedApproved) && source && source == param_) {
        if (!IsHidden() && !pending_.load()) {
            std::lock_guard<std::mutex> lock(PendingLock());
            pending_ = true;
            PendingList().push_back(this);
        }
        return;
    }
    XView::Notify(code, source, userData);
}

void XControl::ParamChanged(int32 code, XParam* p, int32 userData) {
    if (!p) return;
    if (code == kXParamRebind) {
        SetParam(p);
        return;
    }
    if (code == kXParamGoingAway) {
        // SetParam(nullptr) also returns the control's value to 0. The same parameter may fill
        // several roles, so each is tested in turn.
        if (p == param_) SetParam(nullptr);
        if (p == disableParam_) disableParam_ = nullptr;
        if (p == ShowParam()) XView::ParamChanged(code, p, userData);
        return;
    }
    const bool change = code == kXParamChanged || code == kXParamChangedApproved;
    if (change && p == param_) {
        SetValue(StepsFromParam(p));
        if (p == ShowParam()) XView::ParamChanged(code, p, userData);
        return;
    }
    // This parameter decides only whether the control is enabled, so a repaint is enough and the
    // value stays. A transparent control has its parent repaint the area, since the background
    // shows through it.
    if (change && p == disableParam_ && disableValues_) {
        if (IsHidden())
            XView::ParamChanged(code, p, userData);
        else if (IsTransparent() && Parent())
            Parent()->InvalidateRect(Frame());
        else
            Invalidate();
        return;
    }
    XView::ParamChanged(code, p, userData);
}

void XControl::FlushPendingUpdates() {
    std::vector<XControl*> local;
    {
        std::lock_guard<std::mutex> lock(PendingLock());
        // Emptying the list under the lock lets SetValue run without it. The mutex is not
        // recursive, so a Notify that SetValue set off could otherwise block on it.
        local.swap(PendingList());
    }
    for (XControl* c : local) {
        c->SetValue(c->StepsFromParam(c->Param()));
        // From here on a further change can queue the control again.
        c->pending_ = false;
    }
}

int32 XControl::PendingCount() {
    std::lock_guard<std::mutex> lock(PendingLock());
    return static_cast<int32>(PendingList().size());
}
