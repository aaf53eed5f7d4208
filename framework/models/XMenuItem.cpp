// XMenuItem: the entries of the popup menus.
#include "models/XMenuItem.h"

#include "core/XApplication.h"
#include "core/XCommand.h"
#include "core/XHandler.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XMessenger.h"
#include "core/XParam.h"
#include "models/XMenuModel.h"

namespace {
// Gives the popup menu items their behaviour at the moment the menu asks for it. Parameter items
// read and set an XParam, command items look up their XCommand by name on each call, and message
// items post a stored message. Label texts of parameter items come from the application, while
// command items pass the translator held here, shared by the whole process, to their command.
XMenuTranslator gTranslator = nullptr;
}  // namespace

void SetMenuTranslator(XMenuTranslator translate) {
    gTranslator = translate;
}

XMenuTranslator MenuTranslator() {
    return gTranslator;
}

XString TranslateMenuText(const char* text) {
    return gTranslator ? gTranslator(text) : XString(text ? text : "");
}

XMenuItem::~XMenuItem() = default;

// ---- parameter items --------------------------------------------------------------------------

XParamMenuItem::XParamMenuItem(XParam* param, float value, const char* label, const char* text, bool valueItem,
                               bool noCheck)
    : param_(param),
      value_(value),
      cache_(label ? label : ""),
      valueItem_(valueItem),
      noCheck_(noCheck),
      text_(text ? text : "") {}

// The order matters: a value item of a two-state parameter falls through to 2, as it stands for
// one value and is not the switch.
int32 XParamMenuItem::CheckState() {
    if (noCheck_ || !param_) return 0;
    if (param_->IsTwoState() && !valueItem_) return 1;
    return 2;
}

bool XParamMenuItem::IsChecked() {
    if (CheckState() == 0) return false;
    // Compared at the item's float precision, since a double 0.1 does not equal 0.1f.
    return static_cast<float>(param_->Value()) == value_;
}

void XParamMenuItem::Select(bool on) {
    if (!param_) return;
    if (on || param_->IsTwoState()) param_->SetValueApproved(value_, true);
}

// Dereferences param_ when there is no application, so callers check it for null first.
XString XParamMenuItem::Translated(float value) {
    XString out;
    if (XApplication* app = GetApplication())
        app->Translate(out, param_, value);
    else
        out = param_->ShortValueText(value);
    return out;
}

void XParamMenuItem::Label(XString& out) {
    if (!param_) {
        out = "param not found";
        return;
    }
    if (keepLabel_) {
        out = cache_;
        return;
    }
    if (param_->Unit() != kXUnitOnOff || valueItem_) {
        cache_ = Translated(value_);
        out = cache_;
        return;
    }
    // The current value's text is not stored in cache_; a filled cache would freeze the label at
    // the first value shown.
    out = !cache_.IsEmpty() ? cache_ : Translated(static_cast<float>(param_->Value()));
}

// An on/off switch steps by one from the current value and ignores value_; other items set value_.
void XParamMenuItem::Activate(XMessage*) {
    if (!param_) return;
    if (param_->Unit() != kXUnitOnOff || valueItem_)
        param_->SetValueApproved(value_, true);
    else
        param_->StepBy(1, true);
}

// ---- command items ----------------------------------------------------------------------------

XCommandMenuItem::XCommandMenuItem(const char* name) : name_(name ? name : "") {}

bool XCommandMenuItem::IsChecked() {
    XCommand* c = FindCommand(name_.CStr());
    return c && c->IsChecked();
}

bool XCommandMenuItem::IsEnabled(XMessage* message) {
    XCommand* c = FindCommand(name_.CStr());
    return c && c->CanExecute(message);
}

// The label is fetched once and kept unless the command's label is dynamic, so a translator
// installed later does not change a static label already cached.
void XCommandMenuItem::Label(XString& out) {
    XCommand* c = FindCommand(name_.CStr());
    if (!c) {
        out = name_;
        out += " - NA";
        return;
    }
    // The command translates its texts (word and name apart).
    if (cache_.IsEmpty() || c->HasDynamicLabel()) c->TranslatedLabel(cache_, MenuTranslator());
    out = cache_;
}

void XCommandMenuItem::ShortcutText(XString& out) {
    XCommand* c = FindCommand(name_.CStr());
    out = c && c->ShortcutText() ? c->ShortcutText() : "";
}

void XCommandMenuItem::Activate(XMessage* message) {
    XApplication* app = GetApplication();
    XMessage own(kXMsgRunCommand);
    XMessage* m = message ? message : &own;
    // The caller's own message is rewritten here, even when there turns out to be no application
    // to send it to.
    m->what = kXMsgRunCommand;
    m->AddString("commandname", name_.CStr());
    if (!app) return;
    if (XMessenger(nullptr, app).SendMessage(m) != kXOk)
        LogPrintf("XMenuItem: command %s could not be sent", name_.CStr());
}

// ---- message and submenu items ----------------------------------------------------------------

XMessageMenuItem::XMessageMenuItem(const char* label, XMessage* message, XHandler* handler)
    : label_(label ? label : ""), message_(message), handler_(handler) {}

XMessageMenuItem::~XMessageMenuItem() {
    delete message_;
}

// The handler is not owned but is used at each activation, so it must outlive the item.
void XMessageMenuItem::Activate(XMessage*) {
    if (handler_ && message_ && handler_->PostMessage(message_) != kXOk)
        LogPrintf("XMenuItem: the message of %s could not be posted", label_.CStr());
}

// Defined here because deleting needs the complete XMenuModel, which the header only forward
// declares. Pointers obtained from Submenu() end with the item.
XSubMenuItem::~XSubMenuItem() {
    delete submenu_;
}
