// XMenuItem: the entries of the popup menus.
#include "qt/XMenuItem.h"

#include <QCoreApplication>

#include "core/XApplication.h"
#include "core/XCommand.h"
#include "core/XHandler.h"
#include "core/XMessage.h"
#include "core/XMessenger.h"
#include "core/XParam.h"
#include "qt/XCommandQt.h"
#include "qt/XQMenu.h"

XMenuItem::~XMenuItem() = default;

// ---- parameter items --------------------------------------------------------------------------

XParamMenuItem::XParamMenuItem(XParam* param, float value, const QString& label, const char* text, bool valueItem,
                               bool noCheck)
    : param_(param), value_(value), cache_(label), valueItem_(valueItem), noCheck_(noCheck), text_(text ? text : "") {}

// Answers 0 for an item that is never checked, 1 for an on/off switch and 2 for an item that
// stands for one value among others.
int32 XParamMenuItem::CheckStyle() {
    if (noCheck_ || !param_) return 0;
    if (param_->IsTwoState() && !valueItem_) return 1;
    return 2;
}

bool XParamMenuItem::IsChecked() {
    if (CheckStyle() == 0) return false;
    // Narrowed to float because value_ is one: a parameter at 0.1 would not equal 0.1f when
    // compared as doubles.
    return static_cast<float>(param_->Value()) == value_;
}

void XParamMenuItem::SetChecked(bool on) {
    if (!param_) return;
    // Unchecking does nothing for a parameter with more than two states, since clearing one value
    // does not say which other should replace it.
    if (on || param_->IsTwoState()) param_->SetValueApproved(value_, true);
}

QString XParamMenuItem::Translated(float value) {
    XString out;
    if (XApplication* app = GetApplication())
        app->Translate(out, param_, value);
    else
        out = param_->ShortValueText(value);
    return QString::fromUtf8(out.CStr());
}

void XParamMenuItem::Label(QString& out) {
    if (!param_) {
        out = QStringLiteral("param not found");
        return;
    }
    // Items that stand for a value show that value's text in place of the label given at
    // construction. A plain on/off item keeps its given label and falls back to the current
    // value's text.
    if (param_->Unit() != kXUnitOnOff || valueItem_) {
        cache_ = Translated(value_);
        out = cache_;
        return;
    }
    out = !cache_.isEmpty() ? cache_ : Translated(static_cast<float>(param_->Value()));
}

void XParamMenuItem::Activate(XMessage*) {
    if (!param_) return;
    // The same test as in Label: an item named after a value sets it, while a plain on/off item
    // moves the parameter one step on.
    if (param_->Unit() != kXUnitOnOff || valueItem_)
        param_->SetValueApproved(value_, true);
    else
        param_->StepBy(1, true);
}

// ---- command items ----------------------------------------------------------------------------

XCommandMenuItem::XCommandMenuItem(const char* name) : name_(name ? name : "") {}

bool XCommandMenuItem::IsChecked() {
    // Looked up by name on each call, so the item holds no command pointer. An unknown name reads
    // as unchecked and disabled.
    XCommand* c = FindCommand(name_.CStr());
    return c && c->IsChecked();
}

bool XCommandMenuItem::IsEnabled(XMessage* message) {
    XCommand* c = FindCommand(name_.CStr());
    return c && c->CanExecute(message);
}

void XCommandMenuItem::Label(QString& out) {
    XCommand* c = FindCommand(name_.CStr());
    if (!c) {
        out = QString::fromUtf8(name_.CStr()) + QStringLiteral(" - NA");
        return;
    }
    // The translated label is kept after the first call, except for commands whose label can
    // change, which are asked each time.
    if (cache_.isEmpty() || c->HasDynamicLabel())
        TranslatedLabel(c, cache_);  // the command translates its texts (word and name apart)
    out = cache_;
}

void XCommandMenuItem::ShortcutText(QString& out) {
    XCommand* c = FindCommand(name_.CStr());
    out = c ? QString::fromUtf8(c->ShortcutText()) : QString();
}

void XCommandMenuItem::Activate(XMessage* message) {
    XApplication* app = GetApplication();
    XMessage own(kXMsgRunCommand);
    XMessage* m = message ? message : &own;
    // A message passed in is itself turned into the run-command message, so the caller's object is
    // changed; own serves only when there is none.
    m->what = kXMsgRunCommand;
    m->AddString("commandname", name_.CStr());
    if (!app) return;
    XMessenger(nullptr, app).SendMessage(m);
}

// ---- message and submenu items ----------------------------------------------------------------

XMessageMenuItem::XMessageMenuItem(const QString& label, XMessage* message, XHandler* handler)
    : label_(label), message_(message), handler_(handler) {}

XMessageMenuItem::~XMessageMenuItem() {
    // The item owns its message but not the handler, which has to outlive it.
    delete message_;
}

void XMessageMenuItem::Activate(XMessage*) {
    // Posts the item's own message and ignores the one passed in; without a handler or message
    // nothing happens.
    if (handler_ && message_) handler_->PostMessage(message_);
}

XSubmenuItem::~XSubmenuItem() {
    // The item owns its submenu, so deleting the item takes the nested menu with it.
    delete submenu_;
}
