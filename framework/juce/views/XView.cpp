/*
 * Turns JUCE component callbacks into the framework's virtual calls for painting, mouse, keys and
 * resizing, and passes mouse input no override takes up the parentView_ chain in each parent's
 * coordinates. AddChild links a child, registers it through Attach and then calls Attached;
 * Configure may run before that, so observing the show parameter waits for Attach. Focus and swipe
 * state live in the container of the root view, which is why key routing, swipes and removal all
 * go through RootView(). Views do not own their children, only the template windows that left for
 * the desktop.
 */
#include "juce/views/XView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "core/XApplication.h"
#include "models/XBackingSize.h"
#include "core/XLog.h"
#include "core/XLooper.h"
#include "core/XParam.h"
#include "models/XParamBinding.h"
#include "models/XTemplateDefaults.h"
#include "models/XTemplateParser.h"
#include "core/XThreads.h"
#include "juce/views/XControlRegistry.h"
#include "juce/views/XFont.h"
#include "juce/views/XGraphicsPort.h"
#include "juce/views/XGuiApp.h"
#include "juce/views/XKeys.h"
#include "juce/views/XLookAndFeel.h"
#include "juce/views/XResourceManager.h"
#include "juce/views/XTemplateReader.h"

inline namespace juce_edition {

namespace {

using Defaults = XTemplateDefaults<XFont, kXJustifyLeft, kXJustifyCentre, kXJustifyRight>;

// True only while mouseDoubleClick replays a press and release, so that a MouseDown override can
// ask IsDoubleClickPending.
bool gDoubleClickPending = false;
bool gCursorShown = true;
bool gFirstAttachDone = false;
int32 gLiveViews = 0;  // views that exist now
XView::ContextMenuPopper gContextMenuPopper = nullptr;

// The answer of ScreenArea when no display is listed, and of ScreenOf for a null view or one whose
// top left corner lies on no display.
const XRect kFallbackScreen(0, 0, 1024, 768);

XRect ToXRect(const juce::Rectangle<int>& r) {
    return XRect(r.getX(), r.getY(), r.getRight(), r.getBottom());
}

// A side's length as JUCE takes it: never negative, and the far edge (from + length)
// never past the int range.
int32 Length(int32 from, int32 to) {
    // Subtracted in 64 bits because the difference can exceed int32: from -2000000000 to
    // 2000000000 is 4000000000, cut to 2147483647. With from = 100 the limit is 2147483547, so
    // that from + length still fits.
    const int64 d = static_cast<int64>(to) - from;
    return static_cast<int32>(std::clamp<int64>(d, 0, int64{0x7FFFFFFF} - std::max(from, 0)));
}

bool IsFrameworkView(juce::Component* c) {
    return dynamic_cast<XView*>(c) != nullptr;
}

}  // namespace

// ---- template values -----------------------------------------------------------------------------

XString XTemplateValue::AsText() const {
    // Kinds other than text and integer give an empty string. The buffer holds the longest int32,
    // "-2147483648", which needs 12 bytes with its terminator.
    if (kind_ == kText) return text_;
    if (kind_ == kInteger) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%d", integer_);
        return XString(buffer);
    }
    return XString();
}

// ---- container ---------------------------------------------------------------------------------

void XViewContainer::ForgetView(XView* view) {
    // Called on the root's container when a view is removed or destroyed. The view itself loses
    // the focus through SetFocusView and so hears FocusChanged(false); when called from ~XView
    // that reaches XView's own version, as the derived part is already destroyed.
    if (!view) return;
    if (view == focusView_) SetFocusView(nullptr);
    // A view inside it leaves the tree too: the root forgets it without a word, so that it
    // never keeps a view that whoever built the tree then deletes.
    const auto inside = [view](const XView* v) { return v && view->isParentOf(v); };
    if (inside(focusView_)) focusView_ = nullptr;
    if (view == swipeSource_ || inside(swipeSource_)) swipeSource_ = nullptr;
    swept_.erase(std::remove_if(swept_.begin(), swept_.end(), [&](const XView* v) { return v == view || inside(v); }),
                 swept_.end());
}

void XViewContainer::SetFocusView(XView* view) {
    // Setting the same view again sends no notification. focusView_ is changed before either view
    // is told, so a FocusChanged override that asks for the focus view gets the new one.
    if (view == focusView_) return;
    XView* previous = focusView_;
    focusView_ = view;
    if (previous) previous->FocusChanged(false);
    if (view) view->FocusChanged(true);
}

void XViewContainer::SetSwipeSource(XView* view) {
    // A view that is not swipeable clears the source, which ends swiping. The restart flag makes
    // the next SwipeStep read the value to spread from the source's parameter again.
    swipeSource_ = view && view->IsSwipeable() ? view : nullptr;
    swipeRestart_ = true;
    swept_.clear();
}

XView* XViewContainer::ParentView() const {
    return view_.ParentView();
}

// ---- life ----------------------------------------------------------------------------------------

XView::XView() : XHandler("") {
    ++gLiveViews;
    colorKey_ = XColor(0, 0, 0, 255);
    InitDefaults();
}

XView::XView(const XRect& frame) : XView() {
    SetFrame(frame);
}

// Takes the view out of everything that holds a plain pointer to it: the root's focus and swipe
// state, the show parameter's observers, the looper's handlers and the children's parentView_. A
// root view skips ForgetView, since the container is its own.
XView::~XView() {
    focusChanged.DisconnectAll();
    DisconnectAll();
    if (parentView_ && parentView_ != this) parentView_->RootView()->Container().ForgetView(this);
    if (showParam_) showParam_->RemoveObserver(this);
    if (XLooper* looper = Looper()) looper->RemoveHandler(this);
    // Children are detached, not deleted: whoever built the tree destroys them.
    for (juce::Component* c : getChildren())
        if (auto* v = dynamic_cast<XView*>(c)) v->parentView_ = nullptr;
    // The windows this view's templates declared are no children of it, but go with it.
    for (XView* window : KeptWindows()) delete window;
    --gLiveViews;
}

int32 XView::LiveViewCount() {
    return gLiveViews;
}

// Puts a new view into the state Configure starts from. The colours come from the shared template
// defaults, to which Configure hands the colours of each view it sets up.
void XView::InitDefaults() {
    parentView_ = nullptr;
    resizeMask_ = kXResizeLeft | kXResizeTop;
    guiStyle_ = nullptr;
    attached_ = swipeable_ = false;
    userFlag_ = 0;
    showParam_ = nullptr;
    setOpaque(true);
    // A view without children clips its own painting (paint), so that JUCE does not clip it
    // against every opaque sibling after it: painting many siblings costs in proportion to
    // their number. A view with children is clipped by JUCE, so that they stay inside it.
    setPaintingIsUnclipped(true);
    transparent_ = false;
    justify_ = kXJustifyLeft;
    font_ = nullptr;
    contextMenu_ = nullptr;
    container_.focusView_ = nullptr;
    container_.swipeSource_ = nullptr;
    container_.swipeRestart_ = true;
    container_.swept_.clear();
    // Read once, here; a later change of the defaults does not reach a view that already exists.
    foreColor_ = Defaults::Fore();
    backColor_ = Defaults::Back();
    textColor_ = Defaults::Text();
}

// An unknown keyword gives a plain XView. The template mark matters later: AddChild keeps, and the
// destructor deletes, only windows that carry it.
XView* XView::CreateView(const char* keyword) {
    XViewCreator creator = XControlRegistry::Find(keyword);
    XView* view = creator ? creator() : XMakeView<XView>();
    if (view) view->madeByTemplate_ = true;
    return view;
}

void XView::ResetTemplateDefaults() {
    Defaults::Reset();
}

bool XView::IsDoubleClickPending() {
    return gDoubleClickPending;
}

void XView::HideCursor() {
    gCursorShown = false;
    // JUCE would otherwise ask getMouseCursor, which reads the flag, only at its next own update.
    juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
}

void XView::ShowCursor() {
    gCursorShown = true;
    juce::Desktop::getInstance().getMainMouseSource().forceMouseCursorUpdate();
}

bool XView::IsCursorShown() {
    return gCursorShown;
}

void XView::SetMousePosition(int32 x, int32 y) {
    juce::Desktop::setMousePosition(juce::Point<int>(x, y));
}

void XView::SetContextMenuPopper(ContextMenuPopper popper) {
    gContextMenuPopper = popper;
}

// ---- toolkit hooks -------------------------------------------------------------------------------

int32 XView::ButtonOf(const juce::MouseEvent& e, bool press, bool release) {
    // Gives 1 for left, 2 for right, -1 for no button and -2 for middle, which the callers drop.
    // With several buttons down, left wins over right and right over middle.
    const juce::ModifierKeys m = e.mods;
    int32 code = m.isLeftButtonDown() ? 1 : m.isRightButtonDown() ? 2 : m.isMiddleButtonDown() ? 4 : -1;
    if (release) {
        // Read and cleared first, so that the press does not outlive its release. Example: a left
        // press stores 1; a release outside the top-level component with no button in the event
        // then gives 1, while inside it gives 0.
        const int32 remembered = pressedButton_;
        pressedButton_ = 0;
        if (code == -1) {
            code = 0;
            // A release outside the top-level component's area carries the button that was
            // pressed; both in the top-level component's coordinates.
            if (juce::Component* top = getTopLevelComponent()) {
                const auto at = top->getLocalPoint(this, e.getPosition());
                if (!top->getLocalBounds().contains(at)) code = remembered;
            }
        }
        return code == 4 ? -2 : code;
    }
    if (press) {
        // A press always has a number of 0 or more; -1 is left to movement without a button.
        if (code == -1) code = 0;
        pressedButton_ = code;
        return code == 4 ? -2 : code;
    }
    // Once the middle button was pressed its whole drag stays silent, even if the left button goes
    // down during it.
    if (code == 4 || pressedButton_ == 4) return -2;
    return code;
}

void XView::mouseMove(const juce::MouseEvent& e) {
    const int32 b = ButtonOf(e, false, false);
    if (b != -2) MouseMoved(XPoint(e.x, e.y), b);
}

void XView::mouseDown(const juce::MouseEvent& e) {
    const int32 b = ButtonOf(e, true, false);
    if (b != -2) MouseDown(XPoint(e.x, e.y), b);
}

void XView::mouseDrag(const juce::MouseEvent& e) {
    const int32 b = ButtonOf(e, false, false);
    if (b == -2) return;
    // The view sees the movement first. The swipe then runs from the root in screen coordinates,
    // because its targets may lie anywhere in the tree and JUCE keeps sending the drag to the view
    // that was pressed.
    MouseMoved(XPoint(e.x, e.y), b);
    XPoint screen(e.x, e.y);
    LocalToScreenPoint(screen);
    RootView()->SwipeStep(screen);
}

void XView::mouseUp(const juce::MouseEvent& e) {
    const int32 b = ButtonOf(e, false, true);
    if (b != -2) MouseUp(XPoint(e.x, e.y), b);
}

// JUCE calls this after the ordinary presses and releases of both clicks, so the view gets one
// more MouseDown and MouseUp pair, told apart by the flag. The flag must drop again at the end, or
// later single presses would count as double clicks.
void XView::mouseDoubleClick(const juce::MouseEvent& e) {
    gDoubleClickPending = true;
    mouseDown(e);
    mouseUp(e.withNewPosition(e.position));
    gDoubleClickPending = false;
}

void XView::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) {
    // The increment rounded away from zero to a whole step.
    const float raw = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    // JUCE reports fractions of a step: 0.2 becomes 1 and -0.2 becomes -1, where plain truncation
    // would lose both. Zero stays 0, which MouseWheel drops.
    const int32 delta = raw > 0 ? static_cast<int32>(std::ceil(raw)) : static_cast<int32>(std::floor(raw));
    MouseWheel(XPoint(e.x, e.y), delta);
}

// Sends JUCE's own visibility calls, addAndMakeVisible among them, through the virtual Show and
// Hide, so that overrides see each of them. Show and Hide call the base class by its qualified
// name; a plain setVisible there would recurse without end.
void XView::setVisible(bool visible) {
    if (visible)
        Show();
    else
        Hide();
}

void XView::Show() {
    juce::Component::setVisible(true);
}

void XView::Hide() {
    juce::Component::setVisible(false);
}

void XView::parentHierarchyChanged() {
    // Off its parent (a window going onto the desktop): no longer inside that view's tree.
    if (!getParentComponent()) parentView_ = nullptr;
    // The component carries a copy of the handler's name, and FindView searches by that copy.
    setName(ToJuceText(Name()));
    // A width and height of 0 mean that the parent's size is not known yet. Recording it here
    // gives parentSizeChanged a size to measure the first change from.
    if (parentView_ && lastParentArea_.Width() == 0 && lastParentArea_.Height() == 0)
        lastParentArea_ = XRect(0, 0, parentView_->getWidth(), parentView_->getHeight());
    // The size that resized compares with next, so that it reports only changes made from now on.
    lastOwnArea_ = Frame();
}

void XView::childrenChanged() {
    // Paired with InitDefaults: the first child turns JUCE's clipping on and the removal of the
    // last one turns it off again.
    setPaintingIsUnclipped(getNumChildComponents() == 0);
    // A swipe source that has left this view's tree ends the swipe, so that SwipeStep does not use
    // its pointer afterwards.
    XView* source = container_.swipeSource_;
    if (source && !isParentOf(source)) {
        container_.swipeSource_ = nullptr;
        container_.swipeRestart_ = true;
        container_.swept_.clear();
    }
}

juce::MouseCursor XView::getMouseCursor() {
    if (!gCursorShown) return juce::MouseCursor::NoCursor;
    // JUCE passes no position here, so the mouse is read relative to this view for CursorAt to
    // choose by place.
    const auto at = getMouseXYRelative();
    // Picture cursors: file in the system folder's "Cursors", hot spot.
    struct Picture {
        int32 id;
        const char* file;
        int32 hotX, hotY;
    };
    static constexpr Picture kPictures[] = {
        {6, "eraser.png", 2, 1},    {11, "magnify.png", 5, 5},  {12, "shrink.png", 5, 5},   {13, "pencil.png", 0, 0},
        {22, "down.png", 15, 15},   {23, "up.png", 15, 15},     {24, "fadeIn.png", 15, 15}, {25, "fadeOut.png", 16, 15},
        {26, "ibeamL.png", 15, 15}, {27, "ibeamR.png", 15, 15},
    };
    // The id is looked for among the picture cursors first, then among the standard ones; an id
    // found in neither shows the normal arrow.
    const int32 id = CursorAt(XPoint(at.x, at.y));
    for (const Picture& p : kPictures) {
        if (p.id != id) continue;
        juce::MouseCursor cursor;
        XResourceManager::Global().CursorByName(cursor, p.file, p.hotX, p.hotY);
        return cursor;
    }
    switch (id) {
        case 1: return juce::MouseCursor::IBeamCursor;
        case 3: return juce::MouseCursor::CrosshairCursor;
        case 4: return juce::MouseCursor::WaitCursor;
        case 5: return juce::MouseCursor::DraggingHandCursor;
        case 7: return juce::MouseCursor::LeftRightResizeCursor;
        case 8: return juce::MouseCursor::UpDownResizeCursor;
        case 28: return juce::MouseCursor::PointingHandCursor;
        default: return juce::MouseCursor::NormalCursor;
    }
}

void XView::paint(juce::Graphics& g) {
    // Within its bounds only, as JUCE clips a view that has children (see InitDefaults).
    const juce::Graphics::ScopedSaveState state(g);
    // False means that nothing of the view is inside the region to paint, so Draw is skipped.
    // While JUCE does not clip a childless view, this cut is what keeps an override from painting
    // over its neighbours.
    if (!g.reduceClipRegion(getLocalBounds())) return;
    XPixmapPort port(g);
    Draw(&port);
}

void XView::Draw(XGraphicsPort* port) {
    // A transparent view leaves its pixels alone; the setters that make it transparent also clear
    // the opaque flag, so JUCE paints what lies behind.
    if (transparent_ || !port) return;
    SetupPort(port);
    port->EraseRect(VisibleBounds());
}

void XView::SetupPort(XGraphicsPort* port) {
    if (!port) return;
    port->SetFont(Font());
    port->SetForeColor(foreColor_);
    port->SetBackColor(backColor_);
    port->SetTextFlags(justify_);
}

bool XView::KeyRoutedBelow() const {
    // JUCE offers a key to the component with the keyboard focus, then to each of its
    // parents in turn until one takes it. The first view on that way routes the key; a view
    // above it that is offered the same key again leaves it alone.
    const juce::Component* c = juce::Component::getCurrentlyFocusedComponent();
    // With the keyboard focus on this view or outside its tree, no view below can have routed the
    // key, so this one does.
    if (!c || c == this || !isParentOf(c)) return false;
    for (; c && c != this; c = c->getParentComponent())
        if (dynamic_cast<const XView*>(c)) return true;
    return false;
}

bool XView::keyPressed(const juce::KeyPress& key) {
    // Returning false lets JUCE offer the key to the next parent. RouteKey starts from the root's
    // focus view whichever view calls it, so routing in two views would deliver the same key
    // twice.
    if (IsQuitting() || KeyRoutedBelow()) return false;
    return RouteKey(FrameworkKeyCode(key), FrameworkModifiers(key.getModifiers()));
}

// Offers the key to the focus view, then to the root, then to the application, and stops at the
// first that takes it.
bool XView::RouteKey(int32 code, int32 mods) {
    // Ctrl+W never reaches a view.
    if ((mods & kXModControl) && (code & 0xFF) == 'w') return true;
    XView* root = RootView();
    XView* focus = root->container_.focusView_;
    if (focus && focus->KeyDown(code, mods)) return true;
    // The comparison keeps a root that is itself the focus view from getting the key twice; with
    // no focus view the root is still asked.
    if (focus != root && root->KeyDown(code, mods)) return true;
    // A key no view takes goes to the application's key handler.
    if (XGuiApp* gui = GetGuiApp()) return gui->KeyPressed(code, mods);
    // Reached only without a GUI application; when there is one, its answer is final.
    XApplication* app = GetApplication();
    return app && app->RunShortcut(static_cast<uint8>(code & 0xFF), static_cast<uint8>(mods));
}

void XView::resized() {
    const XRect now = Frame();
    const int32 dw = now.Width() - lastOwnArea_.Width();
    const int32 dh = now.Height() - lastOwnArea_.Height();
    // Stored before SizeChanged runs, so that a resize made inside that call is measured from the
    // new size and not counted twice.
    lastOwnArea_ = now;
    if (dw != 0 || dh != 0) SizeChanged(dw, dh);
}

// Moves or stretches the frame by the change in the parent's size since the last call, axis by
// axis, as resizeMask_ says. The default mask, left and top, leaves the frame where it is.
void XView::parentSizeChanged() {
    juce::Component* parent = getParentComponent();
    if (!parent) return;
    const int32 W = parent->getWidth();
    const int32 H = parent->getHeight();
    const int32 w = lastParentArea_.Width();
    const int32 h = lastParentArea_.Height();
    // Recorded before the early return, so a first call with no known parent size only stores it
    // and the next one has a base.
    lastParentArea_ = XRect(0, 0, W, H);
    if ((w == 0 && h == 0) || (W == w && H == h)) return;
    const int32 dx = W - w;
    const int32 dy = H - h;
    XRect f = Frame();
    const uint32 m = resizeMask_;

    // One axis: lo and hi follow by the low bit, the high bit and the centring bit.
    auto follow = [](int32& lo, int32& hi, int32 d, bool lowBit, bool highBit, bool centre) {
        // Centring follows half the change, rounded. With d = 10 and the low bit, hi = 50 becomes
        // (10 + 100 + 1) / 2 = 55. With the high bit, lo = 20 becomes (10 + 40 + 1) / 2 = 25 while
        // hi moves by the full 10.
        if (centre) {
            if (lowBit) hi = (d + 2 * hi + 1) / 2;
            if (highBit) {
                lo = (d + 2 * lo + 1) / 2;
                hi += d;
            }
        } else if (highBit && !lowBit) {
            lo += d;
            hi += d;
        } else if (highBit && lowBit) {
            hi += d;
        }
    };
    follow(f.left, f.right, dx, m & kXResizeLeft, m & kXResizeRight, m & kXResizeHCentre);
    if ((m & kXResizeVCentre) && !(m & (kXResizeTop | kXResizeBottom))) {
        // The difference of the two halves, not half the difference, so that single pixels add up.
        // From 100 to 101 it gives 50 - 50 = 0, from 101 to 102 it gives 51 - 50 = 1; dy / 2 would
        // give 0 both times and the view would drift from the centre.
        const int32 down = H / 2 - (H - dy) / 2;
        f.top += down;
        f.bottom += down;
    } else {
        follow(f.top, f.bottom, dy, m & kXResizeTop, m & kXResizeBottom, m & kXResizeVCentre);
    }
    SetFrame(f);
}

// ---- attributes ----------------------------------------------------------------------------------

void XView::SetAttribute(const char* key, const XTemplateValue& value) {
    if (!key) return;
    if (!std::strcmp(key, "frame")) {
        SetFrame(value.AsRect());
    } else if (!std::strcmp(key, "name")) {
        if (value.Kind() == XTemplateValue::kText) {
            SetName(value.AsText().CStr());
            setName(ToJuceText(value.AsText().CStr()));
        }
    } else if (!std::strcmp(key, "label")) {
        if (value.Kind() == XTemplateValue::kText) SetLabelTranslated(value.AsText().CStr(), 0);
    } else if (!std::strcmp(key, "foreColor") || !std::strcmp(key, "backColor")) {
        SetForeColor(value.AsColor());
    } else if (!std::strcmp(key, "showParam")) {
        if (value.Kind() == XTemplateValue::kNone) {
            if (showParam_) showParam_->RemoveObserver(this);
            showParam_ = nullptr;
        } else if (value.Kind() == XTemplateValue::kText) {
            // The name goes in as an argument, not as the format, so a percent sign in it stays
            // plain text. An unknown name gives null here and takes the view off its former
            // parameter.
            XParam* p = FindParam("%s", value.AsText().CStr());
            if (p == showParam_) return;
            if (showParam_) showParam_->RemoveObserver(this);
            showParam_ = p;
            // Before attachment only the pointer is kept; Attach registers the observer.
            if (p && attached_) p->AddObserver(this, 0, true);
        }
    }
}

// Reads a template's attributes in a fixed order. The font comes before the frame and the label,
// so that SizeChanged and LabelChanged overrides already see it. Most values that are absent leave
// the view's own in place, while font and justification are settled together with the template
// defaults.
void XView::Configure(const XMessage& attrs) {
    const char* text = nullptr;
    justify_ =
        Defaults::TakeJustification(attrs.FindString("textjustify", &text) == kXOk && text ? text : nullptr, justify_);

    void* pointer = nullptr;
    XFont* configured = nullptr;
    if (attrs.FindString("font", &text) == kXOk && text) {
        // An alias first, else "face, size, bold, italic, underline"; the font itself keeps a
        // size of 0, below 0 or beyond the largest to a usable height.
        configured = XFontRegistry::FontByAlias(text, false);
        if (!configured) {
            const XFontAlias items = ReadFontItems(text);
            configured =
                XFontRegistry::GetFont(items.face.CStr(), items.size, items.bold, items.italic, items.underline);
        }
    } else if (attrs.FindPointer("font", &pointer) == kXOk && pointer) {
        configured = static_cast<XFont*>(pointer);
    }
    SetFont(Defaults::TakeFont(configured, font_));

    XRect frame;
    if (attrs.FindRect("frame", &frame) == kXOk) {
        frame = TemplateFrame(frame);
        if (IsCentred() && parentView_) {
            // Centred over the parent's frame, its position included: with the parent at left 100
            // and 400 wide, a view 200 wide gets left = 100 + 200 - 100 = 200. The corner is never
            // negative, so a view larger than its parent still starts on the positive side.
            const XRect pf = parentView_->Frame();
            const int32 w = Length(frame.left, frame.right);
            const int32 h = Length(frame.top, frame.bottom);
            const int32 l = std::max(0, pf.left + Length(pf.left, pf.right) / 2 - w / 2);
            const int32 t = std::max(0, pf.top + Length(pf.top, pf.bottom) / 2 - h / 2);
            frame = XRect(l, t, l + w, t + h);
        }
        SetFrame(frame);
    }
    if (attrs.FindString("name", &text) == kXOk && text) {
        // The name is stored twice: the handler's copy serves swipes and window sizing, the
        // component's serves FindView.
        SetName(text);
        setName(ToJuceText(text));
    }
    if (attrs.FindString("label", &text) == kXOk && text) SetLabelTranslated(text, 0);

    XColor c;
    // Tests for the field first, so that a fore colour that is present but unreadable turns black
    // while an absent one changes nothing. It sets the text colour too, so "textcolor" must be
    // read after it to have its own value.
    if (attrs.FindField("forecolor", 0)) {
        if (attrs.FindColor("forecolor", &c) != kXOk) c = XColor(0, 0, 0, 255);
        foreColor_ = textColor_ = c;
    }
    if (attrs.FindColor("backcolor", &c) == kXOk) backColor_ = c;
    if (attrs.FindColor("textcolor", &c) == kXOk) textColor_ = c;
    Defaults::SetColors(foreColor_, backColor_, textColor_);

    // Case is ignored and unknown words are skipped. Of "transparent" and "nonTransparent" the
    // later word wins; no word turns "swipeable" off again.
    ForEachTemplateStyleWord(attrs, [this](const char* word) {
        if (!strcasecmp(word, "nonTransparent"))
            SetTransparent(false);
        else if (!strcasecmp(word, "transparent"))
            SetTransparent(true);
        else if (!strcasecmp(word, "swipeable"))
            swipeable_ = true;
    });

    ReadShowRule(attrs);

    if (attrs.FindString("guiStyle", &text) == kXOk && text)
        if (XLookAndFeel* style = FindGuiStyle(text)) guiStyle_ = style;
}

void XView::ReadShowRule(const XMessage& attrs) {
    XParam* param = TemplateParam(attrs, "showparam");
    // Attributes without a show parameter leave an earlier rule in force.
    if (!param) return;
    if (showParam_ && showParam_ != param) showParam_->RemoveObserver(this);
    // Taken before showParam_ changes: an attached view that already observes this parameter must
    // not be registered a second time.
    const bool observed = showParam_ == param;
    showParam_ = param;
    if (!showValues_) showValues_ = std::make_unique<XShowRule>();
    showValues_->Read(attrs, param->Max());
    if (attached_) {
        if (!observed) param->AddObserver(this, 0, false);
        ApplyShowRule();
    }
}

bool XView::ShowRuleHolds() const {
    // A view without a parameter or a list of values counts as one that should show.
    if (!showParam_ || !showValues_) return true;
    return showValues_->Holds(showParam_->Value());
}

void XView::ApplyShowRule() {
    if (!showParam_ || !showValues_) return;
    const bool want = ShowRuleHolds();
    // Show and Hide are called only on a real change, so overrides with side effects do not run at
    // every change of the parameter.
    if (want != isVisible()) {
        if (want)
            Show();
        else
            Hide();
    }
}

void XView::ApplyTemplate(const char* templateName) {
    XTemplateReader reader(templateName);
    reader.ApplyTo(this);
}

void XView::SetColorKey(bool on, const XColor& c) {
    transparent_ = on;
    setOpaque(!on);
    colorKey_ = c;
}

void XView::SetTransparent(bool on) {
    transparent_ = on;
    setOpaque(!on);
}

// Never null, so callers need no check: the view's own font, else the "medium" alias once there is
// a default style, else one built-in font shared by all views.
XFont* XView::Font() const {
    if (font_) return font_;
    if (DefaultGuiStyle())
        if (XFont* medium = XFontRegistry::FontByAlias("medium", true)) return medium;
    static XFont builtIn;
    return &builtIn;
}

XLookAndFeel* XView::GuiStyle() const {
    return guiStyle_ ? guiStyle_ : DefaultGuiStyle();
}

void XView::SetFont(XFont* font) {
    if (font == font_) return;
    font_ = font;
    FontChanged();
}

void XView::SetLabelTranslated(const char* text, int32 number) {
    XGuiApp* app = GetGuiApp();
    // Without a GUI application the text is used untranslated, and null becomes an empty label.
    std::string label = app ? app->TranslateText(TranslationContext(), text).CStr() : (text ? text : "");
    // The lowest placeholder "%1" to "%9" takes the number.
    size_t best = std::string::npos;
    // One past '9', so that "%9" still counts as lower.
    char lowest = '9' + 1;
    // Finds the first occurrence of the lowest placeholder: "%2 of %1" with 5 becomes "%2 of 5",
    // and "%1 %1" becomes "5 %1". Writing the test as i + 1 < size also holds for an empty label,
    // where size - 1 would wrap around.
    for (size_t i = 0; i + 1 < label.size(); ++i)
        if (label[i] == '%' && label[i + 1] >= '1' && label[i + 1] < lowest) {
            lowest = label[i + 1];
            best = i;
        }
    if (best != std::string::npos) label.replace(best, 2, std::to_string(number));
    label_ = label.c_str();
    LabelChanged();
}

void XView::SetLabelText(const XString& text) {
    label_ = text;
    LabelChanged();
}

// ---- geometry ------------------------------------------------------------------------------------

XRect XView::Frame() const {
    return ToXRect(getBounds());
}

void XView::SetFrame(const XRect& frame) {
    int32 width = Length(frame.left, frame.right), height = Length(frame.top, frame.bottom);
    // Only a view that is a desktop window has its size cut; one inside another view may be of any
    // size.
    if (isOnDesktop()) CutToWindowSize(width, height);
    setBounds(frame.left, frame.top, width, height);
}

void XView::MoveBy(int32 dx, int32 dy) {
    setTopLeftPosition(getX() + dx, getY() + dy);
}

void XView::MoveTo(const XPoint& p) {
    setTopLeftPosition(p.x, p.y);
}

void XView::ResizeTo(int32 width, int32 height) {
    width = std::max(0, width), height = std::max(0, height);
    if (isOnDesktop()) CutToWindowSize(width, height);
    setSize(width, height);
}

bool XView::CutToWindowSize(int32& width, int32& height) const {
    const juce::Point<int32> limit = XBackingSizeLimit();
    return XCutWindowSize(Name(), width, height, XPoint(limit.x, limit.y), kJuceBackingEdition);
}

XRect XView::Bounds(bool) {
    return XRect(0, 0, getWidth(), getHeight());
}

XRect XView::VisibleBounds() const {
    // The local bounds cut by every ancestor's area.
    juce::Rectangle<int> area = getLocalBounds();
    // Each ancestor's area is brought into this view's coordinates. For a view 40 wide at x = 80
    // in a parent 100 wide, the parent spans -80 to 20, which leaves 0 to 20 visible.
    for (const juce::Component* a = getParentComponent(); a && !area.isEmpty(); a = a->getParentComponent())
        area = area.getIntersection(getLocalArea(a, a->getLocalBounds()));
    return area.isEmpty() ? XRect(0, 0, 0, 0) : ToXRect(area);
}

void XView::ParentToLocalPoint(XPoint& p) const {
    p.x -= getX();
    p.y -= getY();
}

void XView::LocalToParentPoint(XPoint& p) const {
    p.x += getX();
    p.y += getY();
}

void XView::ParentToLocalRect(XRect& r) const {
    r.OffsetBy(-getX(), -getY());
}

void XView::LocalToScreenPoint(XPoint& p) const {
    const auto o = getScreenPosition();
    p.x += o.x;
    p.y += o.y;
}

void XView::ScreenToLocalPoint(XPoint& p) const {
    const auto o = getScreenPosition();
    p.x -= o.x;
    p.y -= o.y;
}

void XView::GetMouse(XPoint& where, int32& buttons) const {
    const juce::Point<int> mouse = juce::Desktop::getMousePosition();
    where = XPoint(mouse.x, mouse.y);
    ScreenToLocalPoint(where);
    // Read from the system now, not from the last event. Unlike the single code of ButtonOf,
    // buttons combines the bits: left and right together give 3.
    const juce::ModifierKeys mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    buttons =
        (mods.isLeftButtonDown() ? 1 : 0) | (mods.isRightButtonDown() ? 2 : 0) | (mods.isMiddleButtonDown() ? 4 : 0);
}

// ---- tree ----------------------------------------------------------------------------------------

XView* XView::RootView() {
    // Follows parentView_, which AddChild sets, not JUCE's parent; a window that went onto the
    // desktop is therefore its own root.
    XView* v = this;
    while (v->parentView_) v = v->parentView_;
    return v;
}

XView* XView::FindView(const char* name, bool deep) {
    if (!name) return nullptr;
    const juce::String wanted = ToJuceText(name);
    // Direct children are compared before any of them is searched inside, so a near match wins
    // over a deeper one. Kept windows are no children and are not found.
    for (juce::Component* c : getChildren())
        if (IsFrameworkView(c) && c->getName().equalsIgnoreCase(wanted)) return static_cast<XView*>(c);
    if (deep)
        for (juce::Component* c : getChildren())
            if (auto* v = dynamic_cast<XView*>(c))
                if (XView* found = v->FindView(name, true)) return found;
    return nullptr;
}

// The order matters: the child is shown and placed first, then linked, then attached, and Attached
// comes last, when the parent, the looper and the show rule are in place.
void XView::AddChild(XView* child) {
    if (!child || child == this) return;
    addAndMakeVisible(child);
    child->parentView_ = this;
    // JUCE made this call during addAndMakeVisible, when parentView_ was not set yet; repeating it
    // records the parent's size. For a child that has gone onto the desktop it clears parentView_
    // again.
    child->parentHierarchyChanged();
    child->Attach();
    if (child->getParentComponent() != this && child->MadeByTemplate()) {
        // Opened on the desktop, which took it off this view: it is kept, to go with this view.
        keptWindows_.emplace_back(child);
    }
    child->Attached();
}

// Windows deleted elsewhere give null and are left out, so the destructor deletes none twice. The
// result is a copy, which stays valid while the windows in it are destroyed.
std::vector<XView*> XView::KeptWindows() const {
    std::vector<XView*> windows;
    for (const auto& window : keptWindows_)
        if (XView* w = window.getComponent()) windows.push_back(w);
    return windows;
}

// Unlinks the child without deleting it; the caller has it afterwards.
void XView::RemoveChild(XView* child) {
    if (!child) return;
    // A kept window handed back is its taker's again.
    keptWindows_.erase(std::remove_if(keptWindows_.begin(), keptWindows_.end(),
                                      [child](const auto& w) { return w.getComponent() == child; }),
                       keptWindows_.end());
    // Done while the child is still in the tree, so a focused child hears of its loss before it is
    // taken out.
    RootView()->Container().ForgetView(child);
    // The last child, as a window's views go when it closes, is taken without a search
    // through its siblings.
    const int last = getNumChildComponents() - 1;
    const int at = last >= 0 && getChildComponent(last) == child ? last : getIndexOfChildComponent(child);
    // A negative index means that the child is not among JUCE's children, as with a kept window;
    // its link to this view is still cut below.
    if (at >= 0) removeChildComponent(at);
    child->parentView_ = nullptr;
}

void XView::Attach() {
    // RemoveChild leaves attached_ set, so a view that is added again is not registered as handler
    // and observer a second time.
    if (attached_) return;
    if (XApplication* app = GetApplication()) app->AddHandler(this);
    // The timeout, in milliseconds, holds for the whole process, so the first view to be attached
    // sets it for all.
    if (!gFirstAttachDone) {
        gFirstAttachDone = true;
        juce::MouseEvent::setDoubleClickTimeout(300);
    }
    attached_ = true;
    // Catches up for a show parameter that was set before the view was attached.
    if (showParam_) {
        showParam_->AddObserver(this, 0, false);
        ApplyShowRule();
    }
}

// ---- handler -------------------------------------------------------------------------------------

void XView::MessageReceived(XMessage* message) {
    // A close request only hides the view; it stays in the tree and can be shown again.
    if (message && message->What() == kXMsgCloseRequested) {
        Hide();
        return;
    }
    XHandler::MessageReceived(message);
}

void XView::ParamChanged(int32 code, XParam* source, int32) {
    // Only the show parameter counts here. When it goes away the pointer is dropped, so that
    // neither the destructor nor a later rule touches a deleted parameter; the view keeps the
    // visibility it had.
    if (!source || source != showParam_) return;
    if (code == kXParamChanged || code == kXParamChangedApproved)
        ApplyShowRule();
    else if (code == kXParamGoingAway)
        showParam_ = nullptr;
}

// ---- input ---------------------------------------------------------------------------------------

bool XView::KeyDown(int32, int32) {
    return false;
}

bool XView::MouseDown(const XPoint& p, int32 button) {
    // The right button looks for a context menu; other buttons climb to the parent. The point is
    // converted at each level: (5, 5) in a view at (20, 10) reaches the parent as (25, 15). A root
    // that is reached without a taker answers false.
    if (button == 2) return ShowContextMenu(p);
    if (!parentView_) return false;
    XPoint q = p;
    LocalToParentPoint(q);
    return parentView_->MouseDown(q, button);
}

bool XView::MouseMoved(const XPoint& p, int32 button) {
    if (!parentView_) return false;
    XPoint q = p;
    LocalToParentPoint(q);
    return parentView_->MouseMoved(q, button);
}

bool XView::MouseUp(const XPoint& p, int32 button) {
    if (!parentView_) return false;
    XPoint q = p;
    LocalToParentPoint(q);
    return parentView_->MouseUp(q, button);
}

bool XView::MouseWheel(const XPoint& p, int32 delta) {
    if (!parentView_ || delta == 0) return false;
    XPoint q = p;
    LocalToParentPoint(q);
    return parentView_->MouseWheel(q, delta);
}

// Acts as a left press without a release, and returns true for a visible view whatever MouseDown
// answered.
bool XView::Click(const XPoint& p) {
    if (!isVisible()) return false;
    MouseDown(p, 1);
    return true;
}

bool XView::ShowContextMenu(const XPoint& p) {
    // The nearest view upwards that has a menu opens it. The popper gets that view, not the one
    // that was clicked, and the point in screen coordinates.
    if (contextMenu_) {
        XPoint screen = p;
        LocalToScreenPoint(screen);
        if (gContextMenuPopper) gContextMenuPopper(contextMenu_, screen, this);
        return true;
    }
    if (!parentView_) return false;
    XPoint q = p;
    LocalToParentPoint(q);
    return parentView_->ShowContextMenu(q);
}

void XView::SetFocus(bool on) {
    if (on) {
        // The toolkit moves its keyboard focus only to a component that wants it.
        setWantsKeyboardFocus(true);
        grabKeyboardFocus();
    }
    // JUCE's keyboard focus decides which component is offered a key first; the root's focus view
    // decides where RouteKey sends it, so both are set.
    XViewContainer& root = RootView()->Container();
    if (on)
        root.SetFocusView(this);
    else if (root.FocusView() == this)
        root.SetFocusView(nullptr);
    focusChanged.Emit(this, on);
}

void XView::FocusSibling(bool backwards) {
    juce::Component* parent = getParentComponent();
    if (!parent) return;
    const int n = parent->getNumChildComponents();
    const int at = parent->getIndexOfChildComponent(this);
    if (n < 2 || at < 0) return;
    // Wraps at both ends: of three siblings, index 0 going backwards gives (0 + 2) % 3 = 2. Adding
    // n - 1 in place of subtracting 1 keeps the remainder from turning negative.
    parent->getChildComponent((at + (backwards ? n - 1 : 1)) % n)->grabKeyboardFocus();
}

void XView::Invalidate(const XRect& r) {
    if (!XOnGuiThread()) return;
    InvalidateRect(r);
}

void XView::InvalidateRect(const XRect& r) {
    // Calls from other threads are dropped, not queued, as JUCE components may be touched only on
    // the GUI thread.
    if (!XOnGuiThread() || !isVisible()) return;
    const int32 w = Length(r.left, r.right);
    const int32 h = Length(r.top, r.bottom);
    if (w == 0 || h == 0) return;
    repaint(r.left, r.top, w, h);
}

void XView::UpdateWindow() {
    if (!XOnGuiThread()) return;
    // Paints at once what repaint has only marked. A view that is in no window has no peer, and
    // nothing happens.
    if (juce::ComponentPeer* peer = getPeer()) peer->performAnyPendingRepaintsNow();
}

// ---- pulses --------------------------------------------------------------------------------------

void XView::StartPulse(int32 code, uint32 periodMs, bool oneShot) {
    if (XLooper* looper = Looper()) looper->AddPulse(this, code, periodMs, oneShot);
}

void XView::StopPulse(int32 code) {
    if (XLooper* looper = Looper()) looper->PostRemovePulse(this, code);
}

// ---- screens -------------------------------------------------------------------------------------

int32 XView::ScreenCount() {
    return static_cast<int32>(juce::Desktop::getInstance().getDisplays().displays.size());
}

XRect XView::ScreenArea(int32 index) {
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    // Must come first: with no display, even index 0 would be out of range below. Any other bad
    // index falls back to the first display.
    if (displays.isEmpty()) return kFallbackScreen;
    if (index < 0 || index >= displays.size()) index = 0;
    return ToXRect(displays.getReference(index).totalArea);
}

XRect XView::ScreenOf(XView* view) {
    if (!view) return kFallbackScreen;
    // The top left corner alone decides, so a window that spans two displays belongs to the one
    // that holds this corner.
    const auto at = view->getScreenPosition();
    for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
        if (d.totalArea.contains(at)) return ToXRect(d.totalArea);
    return kFallbackScreen;
}

// ---- swipes --------------------------------------------------------------------------------------

namespace {

// r in screen coordinates.
XRect OnScreen(const XView* v, XRect r) {
    const auto o = v->getScreenPosition();
    r.OffsetBy(o.x, o.y);
    return r;
}

// Edges included.
bool Meets(const XRect& a, const XRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Gathers visible swipeable views with the given name and a matching parameter. A match is not
// searched inside, and a hidden view is left out with all it contains. Every view gathered has a
// parameter, which SwipeStep relies on.
void CollectSwipeCandidates(XView* v, XParam* like, const char* key, std::vector<XView*>& out) {
    for (juce::Component* c : v->getChildren()) {
        auto* child = dynamic_cast<XView*>(c);
        if (!child || !child->isVisible()) continue;
        XParam* p = child->Param();
        if (child->IsSwipeable() && p && ParamsMatch(p, like) && std::strcmp(child->Name(), key) == 0)
            out.push_back(child);
        else
            CollectSwipeCandidates(child, like, key, out);
    }
}

}  // namespace

// Runs on the root at each drag step and gives the source's value to the matching views between
// the source and the pointer. Nothing happens without a source, a key or a parameter.
void XView::SwipeStep(const XPoint& screen) {
    XViewContainer& state = container_;
    XView* source = state.swipeSource_;
    if (!source) return;
    std::string key = source->Name();
    if (key.empty()) key = source->Label().CStr();
    XParam* like = source->Param();
    if (key.empty() || !like) return;
    // The value is taken once at the start of a swipe, so all views get the same one even if the
    // source's parameter changes on the way.
    if (state.swipeRestart_) {
        state.swipeValue_ = static_cast<float>(like->Value());
        state.swipeRestart_ = false;
        state.swept_.clear();
    }
    const XRect src = OnScreen(source, source->VisibleBounds());
    // While the pointer is over the source, edges included, the drag belongs to that view alone.
    if (screen.x >= src.left && screen.x <= src.right && screen.y >= src.top && screen.y <= src.bottom) return;

    std::vector<XView*> candidates;
    CollectSwipeCandidates(this, like, key.c_str(), candidates);
    const XRect srcOwn = source->VisibleBounds();
    bool decided = false;
    bool vertical = false;
    XRect band;
    for (XView* c : candidates) {
        if (c == source) continue;
        const XRect cs = OnScreen(c, c->VisibleBounds());
        if (!decided) {
            // The first usable candidate sets the direction for this step. With the source at (10,
            // 10) and a candidate at (60, 10) the distances are 50 and 0, so the swipe is
            // horizontal; one at (10, 60) makes it vertical.
            vertical = std::abs(cs.left - src.left) < std::abs(cs.top - src.top);
            if (!vertical) {
                if (screen.x >= src.left) {
                    if (screen.x < src.right) continue;  // the next candidate decides again
                    // The band reaches from the source to the pointer, so a fast drag also catches
                    // views it jumped over. With the source's right edge at 50 and the pointer at
                    // 120 it spans 51 to 121, and a view from 60 to 100 meets it.
                    band = XRect(src.right + 1, 0, screen.x + 1, 10000);
                } else {
                    band = XRect(screen.x, 0, src.left + 1, 10000);
                }
            } else if (screen.y >= src.top) {
                band = XRect(0, src.top, 10000, screen.y + 1);
            } else {
                band = XRect(0, screen.y, 10000, src.top);
            }
            decided = true;
        }
        // Each view recorded in this swipe is left alone until the swipe restarts.
        if (std::find(state.swept_.begin(), state.swept_.end(), c) != state.swept_.end()) continue;
        if (!Meets(cs, band)) continue;
        const XRect own = c->VisibleBounds();
        // Both rectangles are in their own view's coordinates, so for fully visible views this
        // compares widths or heights, not places.
        const bool lined = vertical ? own.left == srcOwn.left && own.right == srcOwn.right
                                    : own.top == srcOwn.top && own.bottom == srcOwn.bottom;
        if (!lined) continue;
        XParam* p = c->Param();
        const bool differs = static_cast<float>(p->Value()) != state.swipeValue_;
        if (differs) p->SetValue(state.swipeValue_, true);
        // In a horizontal swipe a view that already had the value is not recorded, so later steps
        // check it again; a vertical swipe records it at once.
        if (differs || vertical) state.swept_.push_back(c);
    }
}

}  // namespace juce_edition
