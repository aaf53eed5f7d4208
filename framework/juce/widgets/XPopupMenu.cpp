// XPopupMenu on JUCE: the parameter's menu button.
#include "juce/widgets/XPopupMenu.h"

#include "core/XApplication.h"
#include "models/XMenuItem.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XResourceManager.h"
#include "juce/views/XQMenu.h"

// Shows a parameter's value, or the current menu item, as a button title and opens a menu on a
// press. The menu is built from a kept copy of the template once the button has a parent, and is
// owned through SetMenu. Opening it blocks in PopUp, during which the menu may be replaced or the
// button itself destroyed, so replaced menus wait in retired_ until the outermost PopUp is back.
// Parameter changes and the menu's closing refresh the title.
inline namespace juce_edition {

namespace {
// Centred both ways, one line, clipped (the port's text flags).
constexpr int32 kTitleFlags = 164;
}  // namespace

XPopupMenu::XPopupMenu() = default;

XPopupMenu::~XPopupMenu() {
    DisconnectAll();
    // SetMenu may move the menu to retired_ instead of deleting it, so the loop over retired_ has
    // to come after.
    SetMenu(nullptr);
    for (XQMenu* menu : retired_) delete menu;
}

void XPopupMenu::Configure(const XMessage& attrs) {
    // Copied because BuildMenu reads it later, when the button is attached or gets another
    // parameter.
    template_ = std::make_unique<XMessage>(attrs);
    XControl::Configure(attrs);
    look_.Configure(attrs, BackColor());
    // Read for the templates that name one; a menu is not attached by name in this edition.
    const char* attach = nullptr;
    attachMenu_ = attrs.FindString("attachmenu", &attach) == kXOk && attach ? attach : "";
    XResourceManager& resources = XResourceManager::Global();
    if (!look_.normalName.IsEmpty()) normal_ = resources.ImageByName(look_.normalName.CStr());
    pressedPicture_ = !look_.pressedName.IsEmpty() ? resources.ImageByName(look_.pressedName.CStr()) : normal_;
    // Comes after pressedPicture_ may have taken normal_ as its fallback. With normal_ null,
    // Attached does not resize the button and Draw leaves it to the GUI style.
    if (look_.fancy) normal_ = nullptr;
}

void XPopupMenu::Attached() {
    XControl::Attached();
    if (normal_) ResizeTo(normal_->Width(), normal_->Height());
    // A menu set before attaching is kept.
    if (!menu_) BuildMenu();
    UpdateTitle();
}

void XPopupMenu::SetParam(XParam* param) {
    XControl::SetParam(param);
    // Without a parent nothing is built yet; Attached does it later.
    if (ParentView()) BuildMenu();
}

void XPopupMenu::BuildMenu() {
    XParam* param = Param();
    if (!param) return;
    auto* menu = new XQMenu(param->Path(), false);
    // Without a template the item is dynamic; with one it is dynamic only if the template says so.
    bool dynamic = true;
    if (template_) {
        menu->Configure(*template_);
        // The button's template names the button: the menu keeps the parameter's path.
        menu->SetName(param->Path());
        if (template_->FindBool("dynamic", &dynamic) != kXOk) dynamic = false;
    }
    menu->AddParamItem(param, dynamic, false, "");
    SetMenu(menu);
}

void XPopupMenu::SetMenu(XQMenu* menu) {
    // Setting the same menu again must do nothing, or the menu would be deleted and then kept.
    if (menu == menu_) return;
    if (menu_) {
        // Cut off first, so that a retired menu which closes later cannot reset the button's state
        // for its successor.
        menu_->closing.DisconnectAll();
        menu_->itemChosen.DisconnectAll();
        // A menu whose loop runs is still on the stack: it goes once PopUp has returned.
        if (popUpDepth_ > 0)
            retired_.push_back(menu_);
        else
            delete menu_;
    }
    menu_ = menu;
    if (!menu_) return;
    menu_->closing.Connect(this, &XPopupMenu::NotifyMenuClosed);
    menu_->itemChosen.Connect(this, &XPopupMenu::RelayItem);
}

void XPopupMenu::RelayItem(XMenuItem* item) {
    // Passed on through the button's own signal, so listeners stay connected when the menu is
    // replaced.
    itemChosen.Emit(item);
}

// The parameter comes first, in the application's wording if there is an application, then the
// menu's current item, then the view's label.
void XPopupMenu::UpdateTitle() {
    if (XParam* param = Param()) {
        XString text;
        if (XApplication* app = GetApplication())
            app->Translate(text, param, static_cast<float>(param->Value()));
        else
            text = param->ValueText(param->Value());
        title_ = text;
    } else if (XMenuItem* current = menu_ ? menu_->CurrentItem() : nullptr) {
        current->Label(title_);
    } else {
        title_ = XView::Label();
    }
}

void XPopupMenu::ParamChanged(int32 code, XParam* source, int32 userData) {
    if ((code == kXParamChanged || code == kXParamChangedApproved) && source && source == Param()) {
        if (isVisible()) {
            UpdateTitle();
            InvalidateBounds();
        } else {
            // The empty title marks it as out of date: Draw fetches the text once the button shows
            // again.
            title_ = "";
        }
        return;
    }
    XControl::ParamChanged(code, source, userData);
}

// ---- mouse and menu ---------------------------------------------------------------------------

bool XPopupMenu::MouseDown(const XPoint& p, int32 button) {
    if (!IsEnabled()) return XView::MouseDown(p, button);
    SetFocus(true);
    pressed_ = true;
    // A press outside the bounds only lights the button, until MouseUp.
    if (Bounds(true).Contains(p.x, p.y))
        OpenMenu();
    else
        InvalidateBounds();
    return true;
}

bool XPopupMenu::MouseUp(const XPoint& p, int32 button) {
    XView::MouseUp(p, button);
    InvalidateBounds();
    pressed_ = false;
    return true;
}

void XPopupMenu::OpenMenu() {
    pressed_ = true;
    InvalidateBounds();
    // Without a menu the button just stays lit until MouseUp clears pressed_.
    if (!menu_) return;
    menuOpen_ = true;
    const XRect b = Bounds(true);
    XPoint below(b.left, b.bottom);
    XPoint above(b.left, b.top);
    LocalToScreenPoint(below);
    LocalToScreenPoint(above);
    // The button can be destroyed while PopUp runs; after it no member may be touched unless this
    // pointer still holds.
    juce::Component::SafePointer<XPopupMenu> alive(this);
    // Kept locally because menu_ may point to another menu when PopUp returns.
    XQMenu* shown = menu_;
    ++popUpDepth_;
    shown->PopUp(below, &above, nullptr);
    if (!alive) return;
    // PopUp can nest: at depth 2 the inner return leaves 1 and frees nothing, since an outer loop
    // may still be running in a retired menu.
    if (--popUpDepth_ == 0) {
        for (XQMenu* menu : retired_) delete menu;
        retired_.clear();
    }
    // A replaced menu no longer reports its closing: the button closes by itself.
    if (shown != menu_) NotifyMenuClosed();
}

void XPopupMenu::NotifyMenuClosed() {
    UpdateTitle();
    pressed_ = false;
    menuOpen_ = false;
    InvalidateBounds();
}

// ---- drawing ----------------------------------------------------------------------------------

bool XPopupMenu::HasLabelRect() const {
    const XRect& r = look_.labelRect;
    return r.IsValid() && r.Width() > 0 && r.Height() > 0;
}

void XPopupMenu::Draw(XGraphicsPort* port) {
    if (look_.noDraw || !isVisible() || !port) return;
    // Fills in a title that ParamChanged cleared while the button was hidden.
    if (title_.IsEmpty()) UpdateTitle();
    const bool lit = pressed_ || menuOpen_;
    SetupPort(port);
    if (!normal_ || !pressedPicture_) {
        if (lit) {
            port->SetBackColor(look_.litColor);
            port->SetForeColor(look_.litTextColor);
        }
        if (XLookAndFeel* style = GuiStyle())
            style->DrawPopupButton(this, Bounds(true), port, lit, IsDisabledByParam());
        return;
    }
    const XImage* picture = lit ? pressedPicture_ : normal_;
    const XRect b = Bounds(true);
    const XRect at(b.left, b.top, b.left + picture->Width(), b.top + picture->Height());
    port->DrawImage(picture, at, IsTransparent() ? kXRasterMergeCopy : kXRasterSrcCopy);
    XRect band = at;
    XFont* font = Font();
    const int32 fontHeight = font ? static_cast<int32>(font->Height()) : 0;
    if (fontHeight < picture->Height()) {
        // Centres a band of the font's height, rounding up: a 20 high picture with a 13 high font
        // gives (20 - 13 + 1) / 2 = 4, so the band runs from 4 to 17.
        band.top = at.top + (picture->Height() - fontHeight + 1) / 2;
        band.bottom = band.top + fontHeight;
    }
    // The title moves with the pressed look; a label rectangle from the template, used instead of
    // the band, does not shift.
    if (lit) band.OffsetBy(1, 1);
    if (!look_.showTitle || title_.IsEmpty()) return;
    XColor colour = pressed_ ? look_.litTextColor : look_.textColor;
    // Halves the colour channels but keeps alpha, so a disabled title gets darker, not more
    // transparent.
    if (IsDisabledByParam()) colour = XColor(colour.red / 2, colour.green / 2, colour.blue / 2, colour.alpha);
    port->SetForeColor(colour);
    port->SetFont(font);
    port->DrawTextInRect(HasLabelRect() ? look_.labelRect : band, title_.CStr(), kTitleFlags);
}

}  // namespace juce_edition
