// XPopupMenu: a button-like control that shows the display text of its parameter's value
// and, when pressed, opens a menu of the parameter's values right under itself. Choosing
// an entry sets the parameter; when the menu closes the control takes its new title.
//
// The control builds its menu from the bound parameter, keeps it as the view's context
// menu and owns it. It draws itself from two pictures, through a style object, in the
// built-in "fancy" look, or as a plain framed box with a down arrow.
//
// GUI thread only.
#pragma once

#include <QString>

#include "core/XColor.h"
#include "core/XRect.h"
#include "qt/views/XControl.h"

class QPixmap;
class XMessage;
class XQMenu;

class XPopupMenu : public XControl {
    Q_OBJECT

public:
    XPopupMenu();
    ~XPopupMenu() override;

    void Configure(const XMessage& attrs) override;
    void SetContextMenu(XQMenu* menu) override;
    void Attached() override;
    void Draw() override;
    bool MouseDown(const XPoint& p, int button) override;
    bool MouseMoved(const XPoint& p, int buttons) override;
    bool MouseUp(const XPoint& p, int button) override;
    bool MouseWheel(const XPoint& p, int delta) override;
    void SetParam(XParam* p) override;
    // Opens the attached menu under the control.
    virtual void Popup();

    void ParamChanged(int32 code, XParam* source, int32 userData) override;
    void MessageReceived(XMessage* message) override;

    void BuildMenu();
    void RefreshTitle();
    void LoadSkinColors();

    bool IsPressed() const { return pressed_; }
    const QString& Title() const { return title_; }
    bool DrawsTitle() const { return drawTitle_; }
    bool HasFrame() const { return frame_; }
    bool HasArrow() const { return arrow_; }
    bool IsFancy() const { return fancy_; }
    bool IsNoDraw() const { return noDraw_; }
    QPixmap* NormalPicture() const { return normal_; }
    QPixmap* PressedPicture() const { return pressedPicture_; }
    XColor LitColor() const { return litColor_; }
    XColor BodyColor() const { return bodyColor_; }
    XColor LitTextColor() const { return litTextColor_; }
    XColor TextColorOfTitle() const { return textColor_; }
    XRect LabelRect() const { return labelRect_; }

public slots:
    void NotifyMenuClosed();

private:
    QPixmap* normal_ = nullptr;
    QPixmap* pressedPicture_ = nullptr;
    bool pressed_ = false;
    bool drawTitle_ = true;
    bool frame_ = true;
    bool arrow_ = true;
    XMessage* template_ = nullptr;
    bool fancy_ = false;
    bool noDraw_ = false;
    QString title_;
    XColor litColor_;
    XColor bodyColor_;
    XColor litTextColor_;
    XColor textColor_;
    XRect labelRect_;
};
