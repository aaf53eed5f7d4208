#include "juce/XControl.h"

#include <cstdlib>
#include <strings.h>
#include <string>

#include "core/XApplication.h"
#include "core/XInputState.h"
#include "core/XLooper.h"
#include "core/XParam.h"
#include "core/XTemplateParser.h"
#include "core/XThreads.h"

inline namespace juce_edition {

namespace {

XParam* ParamAttribute(const XMessage& attrs, const char* name) {
    void* pointer = nullptr;
    if (attrs.FindPointer(name, &pointer) == kXOk && pointer) return static_cast<XParam*>(pointer);
    const char* path = nullptr;
    if (attrs.FindString(name, &path) == kXOk && path && *path) return FindParam("%s", path);
    return nullptr;
}

}  // namespace

XControl::XControl() : XInvoker(nullptr) {}

XControl::~XControl() {
    Withdraw();
    binding_.Release(this);
}

void XControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    InvalidateBounds();
}

bool XControl::IsEnabled() {
    return binding_.IsDisabledByParam() ? false : enabled_;
}

void XControl::SetValue(int32 value) {
    if (IsQuitting() || value == value_) return;
    value_ = value;
    if (value == drawnValue_) return;
    if (isVisible())
        InvalidateBounds();
    else
        drawnValue_ = value;
}

void XControl::StepBy(int32 steps) {
    if (steps == 0) return;
    SetValue(XParamBinding::WrapStep(value_, steps, StepCount()));
}

uint32 XControl::StepCount() {
    return static_cast<uint32>(std::max(getWidth(), getHeight()));
}

int32 XControl::StepsFromParam(XParam* param) {
    return XParamBinding::StepsFromParam(param, StepCount());
}

void XControl::SetParam(XParam* param) {
    if (!binding_.Bind(param, this, ShowParam())) return;
    if (!param) SetValue(0);
}

void XControl::SetDisableParam(XParam* param) {
    binding_.BindDisable(param, this);
}

void XControl::Attached() {
    XView::Attached();
    if (!Messenger().IsValid()) SetTarget(RootView(), nullptr);
    SetValue(StepsFromParam(Param()));
}

void XControl::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    XParam* bound = ParamAttribute(attrs, "param");
    if (XParam* disable = ParamAttribute(attrs, "disableparam")) {
        SetDisableParam(disable);
        binding_.ReadDisableValues(attrs);
    }

    const char* text = nullptr;
    for (int32 i = 0; attrs.FindString("style", &text, i) == kXOk; ++i) {
        const std::string all = text ? text : "";
        size_t start = 0;
        while (start <= all.size()) {
            size_t comma = all.find(',', start);
            if (comma == std::string::npos) comma = all.size();
            size_t b = start, e = comma;
            while (b < e && (all[b] == ' ' || all[b] == '\t')) ++b;
            while (e > b && (all[e - 1] == ' ' || all[e - 1] == '\t')) --e;
            const std::string word = all.substr(b, e - b);
            if (!strcasecmp(word.c_str(), "disabled"))
                SetEnabled(false);
            else if (!strcasecmp(word.c_str(), "notouch"))
                touchable_ = false;
            else if (!strcasecmp(word.c_str(), "softfocus"))
                softFocus_ = true;
            else if (!strcasecmp(word.c_str(), "inputDisabled"))
                inputDisabled_ = true;
            else if (!strcasecmp(word.c_str(), "outputDisabled"))
                outputDisabled_ = true;
            start = comma + 1;
        }
    }

    int32 what = 0;
    if (attrs.FindInt32("message", &what) == kXOk) {
        auto* m = new XMessage(what);
        const char* args = attrs.GetString("messageArgs");
        if (args && *args) ParseMessageText(args, m);
        XLooper* looper = nullptr;
        XHandler* handler = nullptr;
        const char* target = attrs.GetString("target");
        if (target && *target) handler = FindHandlerByPath(target, &looper);
        SetMessage(m);
        if (handler)
            SetTarget(handler, looper);
        else if (looper)
            SetTarget(nullptr, looper);
        else if (XApplication* app = GetApplication())
            SetTarget(nullptr, app);
    }

    const char* command = attrs.GetString("cmd");
    if (!command || !*command) command = attrs.GetString("command");
    if (command && *command) {
        auto* m = new XMessage(kXMsgRunCommand);
        m->AddString("commandname", command);
        SetMessage(m);
    }

    float step = 0.0f;
    if (attrs.FindFloat("paramDelta", &step) == kXOk) paramStep_ = step;
    if (bound) SetParam(bound);
}

bool XControl::MouseDown(const XPoint& p, int32 button) {
    if (!IsEnabled() || inputDisabled_) return XView::MouseDown(p, button);
    XParam* param = Param();
    if (button == 1 && IsControlDown() && param) param->SetValueApproved(param->DefaultValue(), true);
    if (button == 2) return ShowContextMenu(p);
    return true;
}

bool XControl::MouseWheel(const XPoint& p, int32 delta) {
    XParam* param = Param();
    if (!IsEnabled() || !param) return XView::MouseWheel(p, delta);
    if (delta == 0) return true;
    const int32 steps = IsAltDown() ? 2 : 15;
    param->StepBy(delta < 0 ? -steps : steps, true);
    return true;
}

void XControl::SetFocus(bool on) {
    XView::SetFocus(on);
    if (!softFocus_) return;
    if (XApplication* app = GetApplication()) {
        XMessage m(kXMsgSoftFocus);
        m.AddPointer("pParam", Param());
        app->PostMessage(&m);
    }
}

void XControl::Show() {
    XView::Show();
    if (Param()) SetValue(StepsFromParam(Param()));
}

void XControl::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgLabel) {
        SetLabelTranslated(message->GetString("label"), 0);
        InvalidateBounds();
        return;
    }
    XView::MessageReceived(message);
}

void XControl::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (!source) return;
    const bool change = code == kXParamChanged || code == kXParamChangedApproved;
    if (change && source == Param()) {
        SetValue(StepsFromParam(source));
        if (source == ShowParam()) XView::ParamChanged(code, source, userData);
        return;
    }
    if (change && source == binding_.DisableParam() && binding_.DisableValues()) {
        if (isVisible()) {
            if (IsTransparent() && ParentView())
                ParentView()->InvalidateRect(Frame());
            else
                InvalidateBounds();
            return;
        }
        XView::ParamChanged(code, source, userData);
        return;
    }
    if (code == kXParamRebind) {
        SetParam(source);
        return;
    }
    if (code == kXParamGoingAway) {
        if (source == Param()) SetParam(nullptr);
        binding_.ForgetDisable(source);
        if (source == ShowParam()) XView::ParamChanged(code, source, userData);
        return;
    }
    XView::ParamChanged(code, source, userData);
}

void XControl::Notify(int32 code, XParam* source, int32 userData) {
    if ((code == kXParamChanged || code == kXParamChangedApproved) && source && source == Param()) {
        if (isVisible()) Queue();
        return;
    }
    XView::Notify(code, source, userData);
}

XResult XControl::Invoke(XMessage* message) {
    XMessage* source = message ? message : Message();
    if (!source) return kXErrFailed;
    XMessage copy(*source);
    copy.AddPointer("source", static_cast<XView*>(this));
    copy.AddInt32("value", value_);
    copy.AddPointer("pView", RootView());
    return XInvoker::Invoke(&copy);
}

void XControl::RefreshFromParam() {
    SetValue(StepsFromParam(Param()));
}

void XControl::FlushPendingUpdates() {
    XPendingUpdate::FlushAll();
}

int32 XControl::PendingCount() {
    return XPendingUpdate::QueuedCount();
}

}  // namespace juce_edition
