// XPopupMenu: the parameter's menu button.
#include "qt/widgets/XPopupMenu.h"

#include <QPixmap>
#include <QPoint>

#include <cstdlib>
#include <vector>

#include "core/XApplication.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XString.h"
#include "models/XPopupButtonLook.h"
#include "qt/views/XDrawSession.h"
#include "qt/views/XGraphicsPort.h"
#include "qt/views/XQMenu.h"
#include "qt/views/XResourceManager.h"

XPopupMenu::XPopupMenu() {
    LoadSkinColors();
}

XPopupMenu::~XPopupMenu() {
    delete template_;
    template_ = nullptr;
    // The menu is owned: disconnected and deleted.
    XPopupMenu::SetContextMenu(nullptr);
}

// The starting colours are those of a default-constructed look, so the defaults live in one place,
// shared with Configure.
void XPopupMenu::LoadSkinColors() {
    const XPopupButtonLook look;
    litColor_ = look.litColor;
    bodyColor_ = look.bodyColor;
    litTextColor_ = look.litTextColor;
    textColor_ = look.textColor;
}

void XPopupMenu::Configure(const XMessage& attrs) {
    delete template_;
    // A private copy of the attributes is kept because BuildMenu needs them later, when the
    // control is attached or gets another parameter.
    template_ = new XMessage(attrs);
    XControl::Configure(attrs);

    // The look is seeded with the control's present settings, lets the attributes change them, and
    // is copied back at the end.
    XPopupButtonLook look;
    look.showFrame = frame_;
    look.showTitle = drawTitle_;
    look.showArrow = arrow_;
    look.fancy = fancy_;
    look.noDraw = noDraw_;
    look.labelRect = labelRect_;
    look.litTextColor = litTextColor_;
    look.textColor = textColor_;
    look.Configure(attrs, BackColor());
    if (!look.normalName.IsEmpty()) {
        normal_ = XResourceManager::Global().ImageByName(look.normalName.CStr());
        if (normal_) ResizeTo(XPoint(normal_->width(), normal_->height()));
    }
    // Without a pressed name the normal picture serves for both states. This has to come before
    // the fancy style clears normal_ below.
    pressedPicture_ =
        !look.pressedName.IsEmpty() ? XResourceManager::Global().ImageByName(look.pressedName.CStr()) : normal_;
    // Draw tests for pictures before it tests for the fancy look, so the normal picture must go
    // for the fancy look to show. The size taken from that picture stays.
    if (look.fancy) normal_ = nullptr;
    frame_ = look.showFrame;
    drawTitle_ = look.showTitle;
    arrow_ = look.showArrow;
    fancy_ = look.fancy;
    noDraw_ = look.noDraw;
    labelRect_ = look.labelRect;
    bodyColor_ = look.bodyColor;
    litColor_ = look.litColor;
    textColor_ = look.textColor;
    litTextColor_ = look.litTextColor;
}

// Takes ownership of the menu and deletes the one it replaces, so callers must not keep a pointer
// to the old menu.
void XPopupMenu::SetContextMenu(XQMenu* menu) {
    XQMenu* old = ContextMenu();
    // Setting the same menu again must stop here, or the menu being installed would be deleted.
    if (old == menu) return;
    if (old) {
        // The old menu is disconnected and removed from the base class before it is deleted, so
        // neither a late hide signal nor a stale pointer can reach it.
        disconnect(old, &QMenu::aboutToHide, this, &XPopupMenu::NotifyMenuClosed);
        XView::SetContextMenu(nullptr);
        delete old;
    }
    XView::SetContextMenu(menu);
    if (menu) connect(menu, &QMenu::aboutToHide, this, &XPopupMenu::NotifyMenuClosed);
}

// Builds a new menu from the bound parameter and hands it to SetContextMenu, which disposes of the
// previous one. Without a parameter the present menu is left alone.
void XPopupMenu::BuildMenu() {
    XParam* param = Param();
    if (!param) return;
    auto* menu = new XQMenu(nullptr, param->Name(), false);
    bool dynamic = true;
    if (template_) {
        // The default depends on the template: with no template the menu is dynamic, but a
        // template that does not mention "dynamic" makes it fixed.
        if (template_->FindBool("dynamic", &dynamic) != kXOk) dynamic = false;
        menu->Configure(*template_);
    }
    if (!dynamic && param->Unit() == kXUnitOnOff) {
        // A fixed menu of an on/off parameter lists its two values like any other, each
        // entry setting its value through this control.
        const double lo = param->Min();
        const double hi = param->Max();
        // The second condition stops after two entries whatever the maximum is: a range of 0 to 1
        // gives 0 and 1, and so would 0 to 5.
        for (double v = lo; v <= hi && v - lo < 2; v += 1.0) {
            XString label;
            if (XApplication* app = GetApplication())
                app->Translate(label, param, static_cast<float>(v));
            else
                label.Assign(param->ValueText(v));
            // The entry carries its value in a message addressed to this control; MessageReceived
            // reads it back and sets the parameter.
            auto* m = new XMessage(kXMsgPopupValue);
            m->AddFloat("value", static_cast<float>(v));
            menu->AddMessageItem(label.CStr(), m, this);
        }
    } else {
        menu->AddParamItems(param, dynamic, false, "");
    }
    SetContextMenu(menu);
}

void XPopupMenu::MessageReceived(XMessage* message) {
    if (message && message->what == kXMsgPopupValue) {
        float v = 0;
        // A message without a value, or one that arrives when no parameter is bound, is consumed
        // without effect.
        if (Param() && message->FindFloat("value", &v) == kXOk) Param()->SetValueApproved(v, true);
        return;
    }
    XControl::MessageReceived(message);
}

// The title is the parameter's value as text, translated by the application if there is one.
// Without a parameter, a control that has a menu shows its label and one without shows nothing.
void XPopupMenu::RefreshTitle() {
    XParam* param = Param();
    if (param) {
        XString text;
        if (XApplication* app = GetApplication())
            app->Translate(text, param, static_cast<float>(param->Value()));
        else
            text.Assign(param->ValueText(param->Value()));
        title_ = QString::fromUtf8(text.CStr());
    } else if (ContextMenu()) {
        title_ = Label();
    } else {
        title_.clear();
    }
}

void XPopupMenu::SetParam(XParam* p) {
    XControl::SetParam(p);
    // Outside a window the menu is not built yet; Attached does that on the first attach.
    if (Window()) BuildMenu();
}

void XPopupMenu::Attached() {
    // Read before the base class runs, so that it tells the state before this attach. A menu
    // installed earlier is kept rather than replaced.
    const bool first = !WasAttached();
    XControl::Attached();
    if (first && !ContextMenu()) BuildMenu();
    RefreshTitle();
}

void XPopupMenu::ParamChanged(int32 code, XParam* source, int32 userData) {
    if (!source) return;
    if ((code == kXParamChanged || code == kXParamChangedApproved) && source == Param()) {
        if (HiddenCount() > 0) {
            // While hidden, the title is just dropped, which saves making text nobody sees. Draw
            // finds it empty and fetches the current value.
            title_.clear();
        } else {
            RefreshTitle();
            Invalidate();
        }
        return;
    }
    XControl::ParamChanged(code, source, userData);
}

// Runs when the menu is about to hide, whether or not an entry was chosen: the title is fetched
// again and the button goes back to its released look.
void XPopupMenu::NotifyMenuClosed() {
    RefreshTitle();
    pressed_ = false;
    InvalidateRect(Bounds(true));
}

bool XPopupMenu::MouseDown(const XPoint& p, int button) {
    if (!IsShowing()) return false;
    // A disabled control leaves the press to the base class and neither takes focus nor opens its
    // menu.
    if (!IsEnabled()) return XView::MouseDown(p, button);
    SetFocus(true);
    pressed_ = true;
    const XRect b = Bounds(true);
    if (p.x >= b.left && p.x <= b.right && p.y >= b.top && p.y <= b.bottom) Popup();
    return true;
}

bool XPopupMenu::MouseMoved(const XPoint&, int) {
    return true;
}

bool XPopupMenu::MouseUp(const XPoint& p, int button) {
    XView::MouseUp(p, button);
    InvalidateRect(Bounds(true));
    pressed_ = false;
    return true;
}

bool XPopupMenu::MouseWheel(const XPoint&, int) {
    // Consumes the wheel without changing the value.
    return true;
}

void XPopupMenu::Popup() {
    // Set here too because Popup can be called without a mouse press. The refresh comes next so
    // that the pressed look is requested before the menu opens.
    pressed_ = true;
    Refresh();
    XQMenu* menu = ContextMenu();
    if (!menu) return;
    // The message is emptied first so that nothing from an earlier opening is left beside the new
    // description.
    ContextMenuMessage().Clear();
    DescribeInMessage(ContextMenuMessage());
    const XRect b = Bounds(true);
    const QSize size = menu->PreparedSize();
    const int w = size.width();
    const int h = size.height();
    XPoint at(b.left, b.bottom);
    LocalToScreenPoint(at);
    // Fallback corners in order: above with left edges aligned, below with right edges aligned,
    // above with right edges aligned. For a button (0, 0)-(80, 20) and a 100 by 60 menu, the first
    // choice is (0, 20) and these are (0, -60), (-20, 20) and (-20, -60), before conversion to
    // screen coordinates.
    const XPoint others[] = {XPoint(b.left, b.top - h), XPoint(b.right - w, b.bottom), XPoint(b.right - w, b.top - h)};
    std::vector<QPoint> alternatives;
    for (XPoint o : others) {
        LocalToScreenPoint(o);
        alternatives.emplace_back(o.x, o.y);
    }
    menu->PopupAt(QPoint(at.x, at.y), &alternatives, &ContextMenuMessage());
}

void XPopupMenu::Draw() {
    if (noDraw_ || !IsShowing()) return;
    XDrawSession session(this, false);
    XGraphicsPort* port = Port();
    if (!port) return;
    // An empty title may mean that the value changed while the control was hidden, so it is
    // fetched now.
    if (title_.isEmpty()) RefreshTitle();
    ApplyColorsToPort();
    port->SetFont(Font());
    const int fh = FontHeight();
    XRect b = Bounds(true);
    XRect t;

    // The branches go by priority: pictures, style object, fancy look, plain box. Those that go on
    // to the title leave its area in t.
    if (normal_ && pressedPicture_) {
        const XRect p(b.left, b.top, b.left + normal_->width(), b.top + normal_->height());
        DrawImage(pressed_ ? pressedPicture_ : normal_, p, IsTransparent() ? kXRasterMergeCopy : kXRasterSrcCopy);
        t = p;
    } else if (GuiStyle()) {
        // This edition's style objects have no popup painter; nothing else is drawn.
        return;
    } else if (fancy_) {
        if (!IsTransparent()) port->EraseRect(&b);
        // Erasing comes before this shift, so the background is cleared at the unshifted position
        // and the whole pressed button moves by one pixel.
        if (pressed_) b = XRect(b.left + 1, b.top + 1, b.right + 1, b.bottom + 1);
        port->SetForeColor(XColor(17, 17, 17, 255));
        DrawLineXY(b.left + 1, b.top, b.right - 1, b.top);
        DrawLineXY(b.left, b.top + 1, b.left, b.bottom - 1);
        DrawLineXY(b.left + 1, b.bottom - 1, b.right - 1, b.bottom - 1);
        DrawLineXY(b.right - 1, b.bottom - 2, b.right - 1, b.top + 1);
        b = XRect(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
        port->SetForeColor(XColor(0, 0, 0, 255));
        port->FrameRect(&b);
        b = XRect(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
        const XColor body = pressed_ ? XColor(255, 228, 121, 255) : XColor(52, 57, 58, 255);
        const XColor top = pressed_ ? XColor(255, 231, 135, 255) : XColor(62, 66, 67, 255);
        const XColor lower = pressed_ ? XColor(237, 212, 112, 255) : XColor(49, 54, 55, 255);
        XColor arrowColor = pressed_ ? XColor(32, 28, 15, 255) : XColor(107, 92, 33, 255);
        const int l = b.left, tp = b.top, r = b.right, m = b.bottom;
        XRect area = b;
        port->FillRectColor(&area, body);
        area = XRect(l, tp, r, tp + 3);
        port->FillRectColor(&area, top);
        area = XRect(l, m - 3, r, m);
        port->FillRectColor(&area, lower);
        area = XRect(r - 3, tp + 3, r, m);
        port->FillRectColor(&area, lower);
        XColor side = top;
        side.AdjustBrightness(5);
        area = XRect(l, tp + 3, l + 3, m - 5);
        port->FillRectColor(&area, side);
        // Draws the arrow as eight rows, each starting one pixel further right and two pixels
        // shorter. The first runs from r - 17 to r - 3, the last is the single point r - 10. Every
        // row is brighter than the one above.
        for (int k = 0; k < 8; ++k) {
            port->SetForeColor(arrowColor);
            const int x = r - 17 + k;
            DrawLineXY(x, tp + 11 + k, x + 14 - 2 * k, tp + 11 + k);
            arrowColor.AdjustBrightness(30);
        }
        // The title field is three nested one-pixel frames around a filled centre. It ends at r -
        // 21, clear of the arrow, whose leftmost pixel is at r - 17.
        XRect w(l + 8, tp + 2, r - 21, m - 2);
        port->SetForeColor(XColor(0, 0, 0, 255));
        port->FrameRect(&w);
        w = XRect(w.left + 1, w.top + 1, w.right - 1, w.bottom - 1);
        port->SetForeColor(XColor(25, 25, 22, 255));
        port->FrameRect(&w);
        w = XRect(w.left + 1, w.top + 1, w.right - 1, w.bottom - 1);
        port->SetForeColor(XColor(39, 38, 30, 255));
        port->FrameRect(&w);
        w = XRect(w.left + 1, w.top + 1, w.right - 1, w.bottom - 1);
        port->FillRectColor(&w, XColor(48, 47, 37, 255));
        t = XRect(w.left + 3, w.top, w.right, w.bottom);
    } else {
        XRect q = b;
        if (frame_) {
            // The frame is made by filling the whole box and then erasing all but a one-pixel
            // border.
            port->FillRectColor(&b, ForeColor());
            q = XRect(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
        }
        port->SetBackColor(pressed_ ? litColor_ : bodyColor_);
        port->EraseRect(&q);
        if (arrow_) {
            const int T = q.top + 3, B = q.bottom - 3, R = q.right - 3;
            const int s = std::abs(B - T);
            port->SetForeColor(ForeColor());
            // The arrow is placed at the middle of a square at the right end, whose side is the
            // inner height. With q at (1, 1)-(79, 19), T is 4, B is 16, R is 76 and s is 12, which
            // gives the point (70, 10).
            port->DrawArrow(R - s + s / 2, T + s / 2, fh - 6, 1);
        }
        t = XRect(b.left + 3, b.top + 3, b.right - 3, b.bottom - 3);
    }

    const int h = std::abs(t.bottom - t.top);
    // Centres one line of text, rounding the gap up: a height of 20 with a font height of 13 moves
    // the top down by 4. Text taller than the area starts at its top.
    if (h > fh) t.top += (h - fh + 1) / 2;
    t.bottom = t.top + fh;
    if (pressed_) {
        t.left += 1;
        t.top += 1;
        t.right += 1;
    }
    if (!drawTitle_ || title_.isEmpty()) return;
    XColor text = pressed_ ? litTextColor_ : textColor_;
    if (IsDisabledByParam()) text.ScalePercent(50);
    port->SetForeColor(text);
    // A label rectangle with both a width and a height replaces the computed area, so the centring
    // and the pressed shift above do not affect it.
    if (labelRect_.right - labelRect_.left != 0 && labelRect_.bottom - labelRect_.top != 0) {
        port->SetFont(Font());
        port->DrawTextInRect(&labelRect_, title_, 0xC4);
    } else {
        DrawTextInRect(title_, t);
    }
}
