// XPanner and XSurroundPanner on JUCE: configuration, dragging the balls, redrawing them as
// their parameters move, and drawing the field, the balls and the speaker icons.
#include "juce/widgets/XPanner.h"

#include <algorithm>

#include "models/XInputState.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "models/XParamBinding.h"
#include "models/XShiftSwipe.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XImage.h"
#include "juce/views/XResourceManager.h"

// Draws a plane of balls and turns pointer input into ball moves. The balls, the selection and the
// drag state live in model_; the view passes it the current bounds with presses, drags and
// notifications, and repaints the areas it gets back. Parameter changes return through
// ParamChanged, which invalidates, and Draw then paints background, crosshair and balls in that
// order. The surround variant keeps a second set of parameters and extends DrawBackground, so its
// icons lie under the balls.
inline namespace juce_edition {

namespace {

// Gives null for a missing or empty name, an unknown picture and one without area, so a non-null
// result always has a positive width and height.
XImage* Picture(const char* name) {
    XImage* picture = name && *name ? XResourceManager::Global().ImageByName(name) : nullptr;
    return picture && picture->Width() > 0 && picture->Height() > 0 ? picture : nullptr;
}

}  // namespace

// ---- XPanner ----------------------------------------------------------------------------------

XPanner::~XPanner() {
    // The parameters are not owned and hold this view as observer, so it must leave them before it
    // goes.
    model_.StopObserving(this);
}

void XPanner::Configure(const XMessage& attrs) {
    XView::Configure(attrs);
    if (model_.Background(attrs, &Picture, background_)) {
        // The top left corner stays and the size comes from the picture: a 120 by 80 picture in a
        // frame at (10, 20) gives (10, 20, 130, 100).
        const XRect f = Frame();
        SetFrame(XRect(f.left, f.top, f.left + background_->Width(), f.top + background_->Height()));
    }
    // For a ball picture the model is given the longer side as its size, so 12 by 20 counts as 20.
    model_.Configure(attrs, this, &Picture, [](XImage* p) { return std::max(p->Width(), p->Height()); });
}

void XPanner::Attached() {
    XView::Attached();
    model_.Attached(LocalBounds());
}

XParam* XPanner::Param() {
    return model_.SelectedParam();
}

void XPanner::InvalidateBall(int32 index, bool drawn) {
    XRect areas[2];
    // The model must fill no more than the two rectangles of areas; only the first count of them
    // are valid.
    const int count = model_.RedrawAreas(index, drawn, LocalBounds(), areas);
    for (int i = 0; i < count; ++i) InvalidateRect(areas[i]);
}

// ---- the mouse --------------------------------------------------------------------------------

bool XPanner::MouseDown(const XPoint& p, int32 button) {
    // Any other button ends here, before the swipe, the cursor or the model's selection is
    // touched.
    if (button != 1) {
        ShowContextMenu(p);
        return true;
    }
    XShiftSwipeTake(&RootView()->Container(), this, swiping_);
    // Paired with ShowCursor in MouseUp; without that call the pointer would stay hidden.
    HideCursor();
    if (model_.Press(p, LocalBounds(), IsControlDown(), [this](int32 i) { InvalidateBall(i, false); })) SetFocus(true);
    return true;
}

bool XPanner::MouseMoved(const XPoint& p, int32 button) {
    // dragged doubles as the drag flag: MouseUp sets it to -1, and while it names no ball, moves
    // go to the base class.
    if (!BallAt(model_.dragged)) return XView::MouseMoved(p, button);
    // Once the swipe has claimed the move the ball stays where it is; the move counts as handled
    // either way.
    if (!XShiftSwipeFollow(&RootView()->Container(), this, swiping_)) model_.DragTo(p, LocalBounds());
    return true;
}

bool XPanner::MouseUp(const XPoint& p, int32 button) {
    ShowCursor();
    model_.dragged = -1;
    XShiftSwipeRelease(&RootView()->Container(), this, swiping_);
    return XView::MouseUp(p, button);
}

// ---- parameters -------------------------------------------------------------------------------

void XPanner::ParamChanged(int32 code, XParam* source, int32 userData) {
    // Both places are invalidated, the ball's new one and the one last drawn; without the second a
    // moved ball would leave its old image behind.
    const bool taken = model_.Notified(code, source, userData, LocalBounds(), [this](int32 i) {
        InvalidateBall(i, false);
        InvalidateBall(i, true);
    });
    if (!taken) XView::ParamChanged(code, source, userData);
}

// ---- drawing ----------------------------------------------------------------------------------

void XPanner::DrawBackground(XGraphicsPort* port) {
    SetupPort(port);
    const XRect b = LocalBounds();
    port->EraseRect(b);
    if (background_) {
        port->DrawImageRect(background_, background_->Bounds(), b);
        return;
    }
    // Darkens a copy, so the view's own back colour keeps its value for the next paint.
    XColor dark = BackColor();
    dark.AdjustBrightness(-50);
    port->SetForeColor(dark);
    port->DrawLine(b.left, b.Height() / 2, b.right - 1, b.Height() / 2);
    port->DrawLine(b.Width() / 2, b.top, b.Width() / 2, b.bottom);
    // Sets the normal colour back, so that later drawing does not inherit the dark one of the
    // cross.
    port->SetForeColor(ForeColor());
}

void XPanner::Draw(XGraphicsPort* port) {
    if (!port) return;
    DrawBackground(port);
    // The background is painted even for an invisible view; crosshair and balls are not.
    if (!isVisible()) return;
    const XRect bounds = LocalBounds();
    XPoint centre;
    // centre is filled in by the call and is read only when it returns true.
    if (model_.Crosshair(bounds, centre)) {
        port->SetForeColor(ForeColor());
        port->DrawLine(bounds.left, centre.y, bounds.right, centre.y);
        port->DrawLine(centre.x, bounds.top, centre.x, bounds.bottom);
    }
    const XFont* font = Font();
    const int32 fontHeight = font ? static_cast<int32>(font->Height()) : 0;
    model_.ForEachShownBall([this, port, fontHeight](XPannerBall& b) {
        const XRect& r = b.rect;
        // A picture keeps its own size from the top left of the ball's rectangle, while the circle
        // is fitted into the rectangle.
        if (b.picture) {
            port->DrawImage(b.picture, XRect(r.left, r.top, r.left + b.picture->Width(), r.top + b.picture->Height()));
        } else {
            port->SetForeColor(b.fill);
            port->FillCircleInRect(r, true);
        }
        if (model_.ShowsLabel(r)) {
            port->SetTextFlags(4);
            port->SetForeColor(b.labelColor);
            port->DrawTextInRect(model_.LabelRect(r, fontHeight), b.name.CStr(), 1);
        }
    });
}

// ---- XSurroundPanner --------------------------------------------------------------------------

XSurroundPanner::~XSurroundPanner() {
    params_.StopObserving(this);
}

void XSurroundPanner::Configure(const XMessage& attrs) {
    XPanner::Configure(attrs);
    params_.Configure(attrs, this);
    // The order fixes the index used below: 2 for a subwoofer plus 1 for lit, so a lit subwoofer
    // is icon 3. Reordering the keys would swap icons.
    const char* keys[4] = {"dimspeakericon", "litspeakericon", "dimsubwoofericon", "litsubwoofericon"};
    for (int i = 0; i < 4; ++i) {
        const char* name = nullptr;
        // An absent key keeps the icon already held; a name that gives no usable picture clears
        // it.
        if (attrs.FindString(keys[i], &name) == kXOk) icons_[i] = Picture(name);
    }
    InvalidateBounds();
}

XRect XSurroundPanner::SpeakerRect(int place, bool sub) const {
    // Always measures the dim icon, so a speaker keeps its place when it lights up.
    const XImage* icon = icons_[sub ? 2 : 0];
    if (!icon) return XRect(0, 0, 0, 0);
    return XSpeakerRect(place, Width(), Height(), icon->Width(), icon->Height());
}

void XSurroundPanner::ParamChanged(int32 code, XParam* source, int32 userData) {
    bool redraw = false;
    // The surround parameters get the first look; what they do not take goes on to the balls. A
    // change can be taken without needing a repaint, which redraw tells.
    if (!params_.Take(code, source, redraw)) return XPanner::ParamChanged(code, source, userData);
    if (redraw) InvalidateBounds();
}

void XSurroundPanner::DrawBackground(XGraphicsPort* port) {
    XPanner::DrawBackground(port);
    // The layout is read from the mode parameter at each paint, so a mode change needs no more
    // than a repaint.
    for (const XSurroundSpeaker& speaker : XSurroundSpeakers(Layout())) {
        const XRect at = SpeakerRect(speaker.place, speaker.sub);
        const XImage* picture = icons_[(speaker.sub ? 2 : 0) + (XSurroundBusLit(params_.Bus(speaker.bus)) ? 1 : 0)];
        // The rectangle is empty when the dim icon is missing, so that speaker is then not drawn
        // even if its lit icon exists.
        if (!picture || at.Width() <= 0) continue;
        port->DrawImage(picture, XRect(at.left, at.top, at.left + picture->Width(), at.top + picture->Height()));
    }
}

// ---- registrar --------------------------------------------------------------------------------

void RegisterPannerControls() {
    XControlRegistry::Register("xypanner", &XMakeView<XPanner>);
    XControlRegistry::Register("surroundpanner", &XMakeView<XSurroundPanner>);
}

}  // namespace juce_edition
