// XMenuItem: the entries of the framework's popup menus, in both toolkit editions.
//
// Items run commands by name, post messages to handlers, show check marks, open submenus
// or stand for the values of a parameter. The menu asks each item for its label, shortcut
// text, enabled and checked state when it opens, and calls Activate when it is chosen.
// Texts are UTF-8. GUI thread only.
#pragma once

#include "core/XString.h"
#include "core/XTypes.h"
#include "models/XMenuEdition.h"

class XHandler;
class XMessage;
class XParam;
class XMenuModel;

// Item kinds.
enum : int32 {
    kXMenuParam = 0,
    kXMenuSeparator = 1,
    kXMenuCommand = 2,
    kXMenuMessage = 3,
};
// The kinds of check and submenu items are the edition's (XMenuEdition).

// Translates a menu text (context "MainMenu"); null leaves texts as they are. Each toolkit
// edition installs its own; the menus and command items of a process share it.
using XMenuTranslator = XString (*)(const char* text);
void SetMenuTranslator(XMenuTranslator translate);
XMenuTranslator MenuTranslator();
XString TranslateMenuText(const char* text);

class XMenuItem {
public:
    XMenuItem() = default;
    virtual ~XMenuItem();
    XMenuItem(const XMenuItem&) = delete;
    XMenuItem& operator=(const XMenuItem&) = delete;

    virtual bool IsValueItem() { return false; }
    virtual bool HasSubmenu() { return false; }
    virtual bool IsDecoration() { return true; }
    virtual bool IsParamItem() { return false; }
    virtual bool IsCheckItem() { return false; }
    virtual bool IsChecked() { return false; }
    // Checks (or unchecks) the item: a check item's flag, a parameter item's value.
    virtual void Select(bool) {}
    // 0: no check mark; 1: the item switches a two-state parameter; 2: it stands for a value.
    virtual int32 CheckState() { return 1; }
    virtual int32 Kind() = 0;
    virtual bool IsEnabled(XMessage*) { return false; }
    virtual bool ReservedQuery() { return false; }
    virtual XMenuModel* Submenu() { return nullptr; }
    virtual void ReservedHook() {}
    virtual void Label(XString& out) { out = ""; }
    virtual void ShortcutText(XString& out) { out = ""; }
    virtual void Activate(XMessage*) {}
};

// One value of a parameter (a value item), or one entry that switches or sets it.
class XParamMenuItem : public XMenuItem {
public:
    XParamMenuItem(XParam* param, float value, const char* label, const char* text, bool valueItem, bool noCheck);

    bool IsValueItem() override { return valueItem_; }
    bool IsDecoration() override { return false; }
    bool IsParamItem() override { return true; }
    // 0 without a parameter or with the no-check flag; 1 for the switch of a two-state
    // parameter; else 2.
    int32 CheckState() override;
    bool IsChecked() override;
    // Sets the parameter to the item's value; unchecking does so only for a two-state one.
    void Select(bool on) override;
    int32 Kind() override { return kXMenuParam; }
    bool IsEnabled(XMessage*) override { return param_ != nullptr; }
    // "param not found" without a parameter; the label it was given when it keeps it;
    // else the application's text of the value (of the current value for the switch of an
    // on/off parameter that has no label of its own).
    void Label(XString& out) override;
    void Activate(XMessage*) override;

    // The item shows the label it was given whatever its value's text (a value tree's leaf
    // shows the part of the text after the group).
    void KeepLabel() { keepLabel_ = true; }

    XParam* Param() const { return param_; }
    float Value() const { return value_; }
    bool NoCheck() const { return noCheck_; }
    const char* Text() const { return text_.CStr(); }

private:
    XString Translated(float value);

    XParam* param_;
    float value_;
    XString cache_;
    bool valueItem_;
    bool noCheck_;
    bool keepLabel_ = false;
    XString text_;
};

class XSeparatorMenuItem : public XMenuItem {
public:
    int32 Kind() override { return kXMenuSeparator; }
};

// Runs the command of that name through the command message 20000025.
class XCommandMenuItem : public XMenuItem {
public:
    explicit XCommandMenuItem(const char* name);

    bool IsDecoration() override { return false; }
    bool IsChecked() override;
    int32 Kind() override { return kXMenuCommand; }
    bool IsEnabled(XMessage* message) override;
    // The command's translated label; "<name> - NA" for a name that no command has.
    void Label(XString& out) override;
    void ShortcutText(XString& out) override;
    // Turns the message (or a new one) into 20000025 with "commandname" and sends it to the
    // application looper.
    void Activate(XMessage* message) override;

    const char* CommandName() const { return name_.CStr(); }

private:
    XString name_;
    XString cache_;
};

// Posts its message to its handler.
class XMessageMenuItem : public XMenuItem {
public:
    // Takes ownership of the message.
    XMessageMenuItem(const char* label, XMessage* message, XHandler* handler);
    ~XMessageMenuItem() override;

    bool IsDecoration() override { return false; }
    int32 Kind() override { return kXMenuMessage; }
    bool IsEnabled(XMessage*) override { return true; }
    void Label(XString& out) override { out = label_; }
    void Activate(XMessage*) override;

    XMessage* Message() const { return message_; }

private:
    XString label_;
    XMessage* message_;
    XHandler* handler_;
};

class XCheckMenuItem : public XMenuItem {
public:
    XCheckMenuItem(const char* label, bool checked, const XMenuEdition& edition)
        : label_(label ? label : ""), checked_(checked), edition_(edition) {}

    bool IsDecoration() override { return false; }
    bool IsCheckItem() override { return true; }
    bool IsChecked() override { return checked_; }
    void Select(bool on) override { checked_ = on; }
    int32 Kind() override { return edition_.CheckKind(); }
    // Enabled, unless the edition's check items are disabled.
    bool IsEnabled(XMessage*) override { return !edition_.checkItemsDisabled; }
    void Label(XString& out) override { out = label_; }

private:
    XString label_;
    bool checked_;
    XMenuEdition edition_;
};

// Owns its submenu.
class XSubMenuItem : public XMenuItem {
public:
    XSubMenuItem(const char* label, XMenuModel* submenu, const XMenuEdition& edition)
        : label_(label ? label : ""), submenu_(submenu), edition_(edition) {}
    ~XSubMenuItem() override;

    bool HasSubmenu() override { return true; }
    bool IsDecoration() override { return false; }
    int32 Kind() override { return edition_.SubmenuKind(); }
    bool IsEnabled(XMessage*) override { return submenu_ != nullptr; }
    void Label(XString& out) override { out = label_; }
    XMenuModel* Submenu() override { return submenu_; }

private:
    XString label_;
    XMenuModel* submenu_;
    XMenuEdition edition_;
};
