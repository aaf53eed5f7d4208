// XPopupMenu on JUCE: the button of "popupmenu". It shows its parameter's value as its
// title and, pressed, opens a menu (XQMenu) of the parameter's values under itself;
// choosing an item sets the parameter, and the button relays the menu's item notification
// through `itemChosen`.
//
// The button owns its menu. A menu replaced while it is open (a new parameter arriving
// during the menu's own loop) stops reporting at once and is deleted only after its
// PopUp has returned.
//
// GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "models/XPopupButtonLook.h"
#include "core/XString.h"
#include "juce/base/XBroadcaster.h"
#include "juce/widgets/XPaintedControl.h"

class XMenuItem;
class XMessage;

inline namespace juce_edition {

class XImage;
class XQMenu;

class XPopupMenu : public XPaintedControl<XPaintedPopupButton> {
public:
    XPopupMenu();
    ~XPopupMenu() override;

    void Configure(const XMessage& attrs) override;
    void Attached() override;
    void Draw(XGraphicsPort* port) override;
    bool MouseDown(const XPoint& p, int32 button) override;
    bool MouseUp(const XPoint& p, int32 button) override;
    void SetParam(XParam* param) override;
    void ParamChanged(int32 code, XParam* source, int32 userData) override;

    // Takes the menu (null: none); the previous one stops reporting and goes.
    void SetMenu(XQMenu* menu);
    void OpenMenu();
    void NotifyMenuClosed();

    // The painter's questions.
    XString SelectedText() const override { return title_; }
    bool ShowsText() const override { return look_.showTitle; }

    XQMenu* Menu() const { return menu_; }
    // "attachmenu" as the template gave it (it has no effect).
    const XString& AttachMenuName() const { return attachMenu_; }
    const XString& Title() const { return title_; }
    bool IsPressed() const { return pressed_; }
    bool IsMenuOpen() const { return menuOpen_; }
    const XPopupButtonLook& Look() const { return look_; }

    // What the menu reports with its item notification.
    XBroadcaster<XMenuItem*> itemChosen;

private:
    void BuildMenu();
    void UpdateTitle();
    void RelayItem(XMenuItem* item);
    bool HasLabelRect() const;

    XPopupButtonLook look_;
    XImage* normal_ = nullptr;
    XImage* pressedPicture_ = nullptr;
    bool pressed_ = false;
    bool menuOpen_ = false;
    std::unique_ptr<XMessage> template_;
    XString title_;
    XString attachMenu_;
    XQMenu* menu_ = nullptr;
    std::vector<XQMenu*> retired_;  // replaced while a menu's loop runs
    int32 popUpDepth_ = 0;
};

}  // namespace juce_edition
